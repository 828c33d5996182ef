// JAB pictures: a file assembled by another zlib, the writer's files from a
// JPEG and a BMP, broken alpha planes and damaged headers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "formats/jab_codec.h"
#include "tests/formats/codec_test_support.h"

namespace {

using codectest::Bytes;

// Checks the JAB codec by reading a fixture in several ways, damaging copies of it and joining a
// JPEG with a BMP. The layout the tests rely on is a 64-byte header with little-endian fields, the
// JPEG stream right behind it, then the alpha chunk, with the two lengths at bytes 32 and 36. Most
// tests go through decodeJab, which opens a file held in memory and decodes it into a prefilled
// buffer. Expected pixels are BGRA, built from separate colour and alpha references. Files under
// scratch are overwritten by later cases, so each case writes its own before reading.
std::string scratch(const char* name) {
    makeFolderPath(lmtest::scratchPath("jab\\").c_str());
    return lmtest::scratchPath((std::string("jab/") + name).c_str());
}

// The colours djpeg decodes and the alpha plane ImageMagick extracted.
Bytes expectedPixels(const char* jpegReference) {
    codectest::Reference colours = codectest::fixtureReference(jpegReference);
    codectest::Reference alpha = codectest::fixtureReference("codecs/jab/card_alpha.pgm");
    // The alpha plane sets the size, so the colour reference must hold at least as many pixels: 37
    // x 23 gives 851 pixels and 3404 bytes.
    Bytes pixels(static_cast<size_t>(alpha.width) * alpha.height * 4);
    for (size_t i = 0; i < pixels.size() / 4; ++i) {
        colours.bgra(i, &pixels[i * 4]);
        // Alpha is stored after the colours, so whatever bgra leaves in the fourth byte does not
        // survive.
        pixels[i * 4 + 3] = alpha.samples[i];
    }
    return pixels;
}

// Passes back the result of open through the pointer and returns an empty buffer when that is not
// 0. The result of decoding is not reported, so callers have to judge it from the pixels.
Bytes decodeJab(const Bytes& file, PictureInfo& info, int* result) {
    info = PictureInfo();
    JabCodec codec(&info, 1);
    *result = codec.open(nullptr, file.data(), 0, static_cast<int>(file.size()));
    if (*result != 0) return Bytes();
    // The 0xCD fill marks bytes that decode never wrote; the tests with a bad JPEG stream depend
    // on finding it intact.
    Bytes pixels(static_cast<size_t>(info.width) * info.height * 4, 0xCD);
    codec.decode(pixels.data());
    return pixels;
}

TEST(JabCodec, ReadsAFileFromAnotherZlibFromFileMemoryAndOffset) {
    Bytes file = lmtest::readFixture("codecs/jab/card.jab");
    ASSERT_GT(file.size(), 64u);
    Bytes expected = expectedPixels("codecs/jpeg/ycbcr.pnm");
    Bytes padded(40, 0x4A);
    padded.insert(padded.end(), file.begin(), file.end());
    std::string atOffset = scratch("offset.bin");
    ASSERT_TRUE(codectest::writeBytes(atOffset, padded));
    // Road 0 opens by path, road 1 from memory with an explicit length, and road 2 by path at
    // offset 40, just past the padding.
    for (int road = 0; road < 3; ++road) {
        SCOPED_TRACE(road);
        PictureInfo info = {};
        JabCodec codec(&info, 1);
        int opened = road == 0   ? codec.open(lmtest::fixturePath("codecs/jab/card.jab").c_str(), nullptr, 0, 0)
                     : road == 1 ? codec.open(nullptr, file.data(), 0, static_cast<int>(file.size()))
                                 : codec.open(atOffset.c_str(), nullptr, 40, 0);
        ASSERT_EQ(opened, 0);
        EXPECT_EQ(info.formatId, FORMAT_JAB);
        EXPECT_EQ(info.width, 37);
        EXPECT_EQ(info.height, 23);
        EXPECT_EQ(info.bitsPerPixel, 32);
        EXPECT_EQ(info.channels, 4);
        EXPECT_EQ(info.saveFormat, 0);
        EXPECT_EQ(info.colorModel, COLOR_RGB);
        EXPECT_EQ(info.hasAlpha, 1);
        EXPECT_STREQ(info.pixelFormat, "8:8:8:8 RGB (32 bit)");
        EXPECT_STREQ(info.shortName, "JPEG and BMP");
        EXPECT_STREQ(info.extension, "*.jab");
        Bytes pixels(expected.size());
        codec.decode(pixels.data());
        EXPECT_EQ(pixels, expected);
    }
}

// Stores the low byte first whatever the host's byte order: 850 (0x352) becomes 52 03 00 00. The
// four bytes must already exist in the file.
void put32(Bytes& file, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t get32(const Bytes& file, size_t at) {
    // The top byte is widened to unsigned before the shift, because as a plain int a value of 0x80
    // or more would reach the sign bit.
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<uint32_t>(file[at + 3]) << 24;
}

TEST(JabCodec, AnAlphaPlaneOfTheWrongSizeLeavesThePictureOpaque) {
    const Bytes good = lmtest::readFixture("codecs/jab/card.jab");
    // The alpha chunk starts where the JPEG ends, so the JPEG length is added to the 64 bytes of
    // header.
    const size_t chunk = 64 + get32(good, 32);
    std::vector<Bytes> broken;
    Bytes fewer = good;
    put32(fewer, chunk + 8, 37 * 23 - 1);  // the chunk's raw size
    broken.push_back(fewer);
    Bytes more = good;
    put32(more, chunk + 8, 37 * 23 + 1);
    broken.push_back(more);
    Bytes scrambled = good;
    // The chunk's first 18 bytes, raw size included, stay as they were, so here it is the packed
    // data that fail and not a size check.
    for (size_t i = chunk + 18; i < scrambled.size(); ++i) scrambled[i] = static_cast<unsigned char>(i * 13);
    broken.push_back(scrambled);
    Bytes noChunk = good;
    put32(noChunk, 36, 4);  // shorter than a chunk header
    broken.push_back(noChunk);
    for (size_t n = 0; n < broken.size(); ++n) {
        SCOPED_TRACE(n);
        PictureInfo info;
        int result = -1;
        Bytes pixels = decodeJab(broken[n], info, &result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(info.hasAlpha, 1);
        // Starting at 3 in steps of 4 visits just the alpha bytes. The picture still reports alpha
        // although its plane was unusable.
        for (size_t i = 3; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 255) << i;
    }
    // A JPEG stream that does not open leaves the output as it was.
    Bytes badJpeg = good;
    // This wipes the JPEG's start marker but not the JAB header, so open still succeeds and the
    // failure shows only in decode.
    std::memset(&badJpeg[64], 0, 40);
    PictureInfo info;
    int result = -1;
    Bytes pixels = decodeJab(badJpeg, info, &result);
    ASSERT_EQ(result, 0);
    for (unsigned char b : pixels) ASSERT_EQ(b, 0xCD);
    // So does a stream whose frame claims 32767x32767 pixels, far more than its
    // few hundred bytes could code: refused before anything is allocated for it.
    Bytes claiming = good;
    size_t frame = 0;
    // Looks for the baseline frame marker FF C0 inside the JPEG part. Stopping 8 bytes before the
    // chunk keeps the writes to frame + 8 within the stream, and 0 means not found.
    for (size_t i = 64; i + 8 < chunk && !frame; ++i)
        if (claiming[i] == 0xFF && claiming[i + 1] == 0xC0) frame = i;
    ASSERT_GT(frame, 0u);
    // In a JPEG frame the height is at +5 and the width at +7, high byte first, so 7F FF reads as
    // 32767. The JAB header keeps its 37 x 23.
    claiming[frame + 5] = claiming[frame + 7] = 0x7F;
    claiming[frame + 6] = claiming[frame + 8] = 0xFF;
    pixels = decodeJab(claiming, info, &result);
    ASSERT_EQ(result, 0);
    for (unsigned char b : pixels) ASSERT_EQ(b, 0xCD);
}

TEST(JabCodec, RefusesDamagedHeaders) {
    const Bytes good = lmtest::readFixture("codecs/jab/card.jab");
    std::vector<std::pair<const char*, Bytes>> cases;
    // Each case starts from a fresh copy of the good file, so one field is wrong at a time.
    auto with = [&](const char* what, size_t at, uint32_t v) {
        Bytes file = good;
        put32(file, at, v);
        cases.push_back({what, file});
    };
    with("magic", 0, 0x0042414B);  // "KAB\0"
    with("version", 4, 0x00020000);
    with("word at 16", 16, 1);
    with("width 0", 8, 0);
    with("width 40000", 8, 40000);
    with("height 0", 12, 0);
    with("32767 x 32767 from 1 KB", 8, 32767);
    // Changes the case just added: FF 7F in the low bytes of the height makes 32767, as its upper
    // bytes are already zero for 23.
    cases.back().second[12] = 0xFF, cases.back().second[13] = 0x7F;
    // Adding the 64 header bytes to this length passes the largest signed 32-bit value, so the
    // bounds check must hold there too.
    with("JPEG past the end", 32, 0x7FFFFFF0u);
    // The whole file's size cannot fit behind the header and the JPEG.
    with("alpha past the end", 36, static_cast<uint32_t>(good.size()));
    cases.push_back({"header only", Bytes(good.begin(), good.begin() + 64)});
    cases.push_back({"cut short", Bytes(good.begin(), good.end() - 1)});
    for (auto& c : cases) {
        SCOPED_TRACE(c.first);
        PictureInfo info;
        int result = -1;
        decodeJab(c.second, info, &result);
        EXPECT_EQ(result, 1);
        std::string path = scratch("damaged.jab");
        ASSERT_TRUE(codectest::writeBytes(path, c.second));
        JabCodec fromFile(&info, 1);
        EXPECT_EQ(fromFile.open(path.c_str(), nullptr, 0, 0), 1);
    }
}

TEST(JabCodec, WritesTheJpegByteForByteAndTheBmpAlpha) {
    struct Case {
        const char* jpeg;
        const char* bmp;
        int opaque;
    } cases[] = {{"codecs/jpeg/ycbcr.jpg", "codecs/jab/card_rgba32.bmp", 0},
                 {"codecs/jpeg/ycbcr.jpg", "codecs/jab/card_rgb24.bmp", 1}};
    Bytes expected = expectedPixels("codecs/jpeg/ycbcr.pnm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bmp);
        SaveOptions options = {};
        std::string path = scratch("saved.jab");
        std::strcpy(options.path, path.c_str());
        std::strcpy(options.jabJpegPath, lmtest::fixturePath(c.jpeg).c_str());
        std::strcpy(options.jabBmpPath, lmtest::fixturePath(c.bmp).c_str());
        options.formatId = FORMAT_JAB;
        JabCodec writer(nullptr, 0);
        // No pixels and no size are passed: the picture comes entirely from the two files named in
        // the options.
        ASSERT_EQ(writer.save(nullptr, 0, 0, &options), 0);
        Bytes file = codectest::readBytes(path);
        Bytes jpeg = lmtest::readFixture(c.jpeg);
        ASSERT_GT(file.size(), 64 + jpeg.size());
        EXPECT_EQ(get32(file, 32), jpeg.size());
        EXPECT_EQ(Bytes(file.begin() + 64, file.begin() + 64 + jpeg.size()), jpeg);
        // Header, JPEG and alpha chunk account for every byte, with no padding between them or at
        // the end.
        EXPECT_EQ(file.size(), 64 + jpeg.size() + get32(file, 36));
        PictureInfo info;
        int result = -1;
        Bytes pixels = decodeJab(file, info, &result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(info.hasAlpha, 1);
        // Each fourth byte is alpha. The 24-bit BMP has none to give, so 255 is expected there,
        // while the colours match in both cases.
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], (i % 4 == 3 && c.opaque) ? 255 : expected[i]) << i;
    }
}

TEST(JabCodec, TakesItsSizeFromTheBmpWhateverTheJpeg) {
    SaveOptions options = {};
    options.toMemory = 1;
    Bytes memory(65536);
    options.memoryOut = memory.data();
    std::strcpy(options.jabJpegPath, lmtest::fixturePath("red16x8.jpg").c_str());
    std::strcpy(options.jabBmpPath, lmtest::fixturePath("codecs/jab/card_rgba32.bmp").c_str());
    JabCodec writer(nullptr, 0);
    ASSERT_EQ(writer.save(nullptr, 0, 0, &options), 0);
    ASSERT_GT(options.bytesWritten, 64);
    // Only the first bytesWritten bytes belong to the file; the rest of the buffer is unused.
    Bytes file(memory.begin(), memory.begin() + options.bytesWritten);
    PictureInfo info;
    int result = -1;
    Bytes pixels = decodeJab(file, info, &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(info.width, 37);
    ASSERT_EQ(info.height, 23);
    codectest::Reference alpha = codectest::fixtureReference("codecs/jab/card_alpha.pgm");
    // The 16x8 red stream at the top left, opaque black beyond it, the BMP's alpha everywhere.
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            const unsigned char* p = &pixels[(static_cast<size_t>(y) * 37 + x) * 4];
            if (x < 16 && y < 8) {
                // Byte 2 is red. JPEG is lossy, so a threshold is used instead of exactly 255.
                EXPECT_GT(p[2], 240) << x << "," << y;
            } else {
                EXPECT_EQ(p[0] | p[1] | p[2], 0) << x << "," << y;
            }
            ASSERT_EQ(p[3], alpha.samples[static_cast<size_t>(y) * 37 + x]);
        }
}

TEST(JabCodec, SaveFailsWithoutUsableInputs) {
    struct Case {
        const char* jpeg;
        const char* bmp;
    } cases[] = {{"codecs/jpeg/missing.jpg", "codecs/jab/card_rgb24.bmp"},
                 {"codecs/jpeg/ycbcr.jpg", "codecs/jab/missing.bmp"},
                 {"codecs/jpeg/ycbcr.jpg", "codecs/jab/card_palette.bmp"},
                 {"codecs/jpeg/ycbcr.jpg", "codecs/png/basn6a08.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bmp);
        SaveOptions options = {};
        std::string path = scratch("refused.jab");
        // Removes what an earlier case or run may have left, or the check that a refused save
        // creates no file could fail on an old one.
        deleteFile(path.c_str(), 0);
        std::strcpy(options.path, path.c_str());
        std::strcpy(options.jabJpegPath, lmtest::fixturePath(c.jpeg).c_str());
        std::strcpy(options.jabBmpPath, lmtest::fixturePath(c.bmp).c_str());
        JabCodec writer(nullptr, 0);
        EXPECT_EQ(writer.save(nullptr, 0, 0, &options), 1);
        EXPECT_FALSE(codectest::fileExists(path));
    }
}

}  // namespace
