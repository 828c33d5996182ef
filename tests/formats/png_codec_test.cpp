// PNG decoding of PngSuite and other tools' files against ImageMagick's
// reading (gamma, 16-bit scaling, gray palettes), saving, damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "formats/png_codec.h"
#include "tests/formats/codec_test_support.h"

namespace {

using codectest::Bytes;

std::string scratch(const char* name) {
    makeFolderPath(lmtest::scratchPath("png\\").c_str());
    return lmtest::scratchPath((std::string("png/") + name).c_str());
}

// Base names of a .png and its .pam reference. The test also reads the names: a leading i means
// the file is interlaced, and 16 anywhere allows a difference of one step, so a new entry must fit
// both rules.
const char* const SUITE[] = {
    "basn0g01", "basn0g02", "basn0g04", "basn0g08", "basn0g16", "basn2c08", "basn2c16", "basn3p01",
    "basn3p02", "basn3p04", "basn3p08", "basn4a08", "basn4a16", "basn6a08", "basn6a16", "ftbbn0g04",
    "ftbrn2c08", "ftbbn3p08", "ftp0n3p08", "ibasn0g01", "ibasn0g02", "ibasn0g04", "ibasn3p01", "ibasn3p02",
    "ibasn3p04", "ibasn0g08", "ibasn0g16", "ibasn2c08", "ibasn2c16", "ibasn3p08", "ibasn4a08", "ibasn4a16",
    "ibasn6a08", "ibasn6a16", "srgb_gamma10", "pal1_9wide", "pal4_depth8",
};

TEST(PngCodec, DecodesLikeTheReferencesFromFileAndMemory) {
    for (const char* name : SUITE) {
        SCOPED_TRACE(name);
        std::string png = std::string("codecs/png/") + name + ".png";
        codectest::Reference ref = codectest::fixtureReference((std::string("codecs/png/") + name + ".pam").c_str());
        ASSERT_GT(ref.width, 0);
        Bytes file = lmtest::readFixture(png.c_str());
        for (int memory = 0; memory < 2; ++memory) {
            PictureInfo info = {};
            PngCodec codec(&info, 1);
            int opened = memory ? codec.open(nullptr, file.data(), 0, static_cast<int>(file.size()))
                                : codec.open(lmtest::fixturePath(png.c_str()).c_str(), nullptr, 0, 0);
            ASSERT_EQ(opened, 0);
            EXPECT_EQ(info.formatId, FORMAT_PNG);
            ASSERT_EQ(info.width, ref.width);
            ASSERT_EQ(info.height, ref.height);
            EXPECT_STREQ(info.extra, name[0] == 'i' ? "Interlace" : "");
            EXPECT_STREQ(info.compression, "ZIP");
            // The fill helps pixels that decode leaves unwritten show up as differences instead of
            // passing for black.
            Bytes pixels(static_cast<size_t>(info.width) * info.height * 4, 0xCD);
            codec.decode(pixels.data());
            // libpng's 16-to-8 gamma table may land one step off the exact value.
            EXPECT_LE(codectest::maxDifference(pixels, ref), std::strstr(name, "16") ? 1 : 0);
        }
    }
}

// What open should report for one fixture. bits counts the whole pixel, so 16-bit gray with alpha
// has 32; saveFormat is the matching save choice, 0 for 24-bit RGB and 1 for 32-bit with alpha,
// and -1 for the other layouts listed.
struct InfoCase {
    const char* name;
    int colorModel, channels, hasAlpha, saveFormat, bits;
    const char* pixelFormat;
};

// Gray without alpha is reported as a one-channel palette, with 2 to the power of the depth as its
// colour count: 1 bit gives 2, 16 bits give 65536.
const InfoCase INFO_CASES[] = {
    {"basn0g01", COLOR_PALETTE, 1, 0, -1, 1, "Palette Gray (2 colors)"},
    {"basn0g16", COLOR_PALETTE, 1, 0, -1, 16, "Palette Gray (65536 colors)"},
    {"basn2c08", COLOR_RGB, 3, 0, 0, 24, "8:8:8 RGB (24 bit)"},
    {"basn2c16", COLOR_RGB, 3, 0, -1, 48, "16:16:16 RGB (48 bit)"},
    {"basn3p04", COLOR_PALETTE, 1, 0, -1, 4, "Palette RGB (16 colors)"},
    {"pal4_depth8", COLOR_PALETTE, 1, 0, -1, 8, "Palette RGB (256 colors)"},
    {"basn4a08", COLOR_GRAY, 2, 1, -1, 16, "Gray Alpha (256 colors)"},
    {"basn4a16", COLOR_GRAY, 2, 1, -1, 32, "Gray Alpha (65536 colors)"},
    {"basn6a08", COLOR_RGB, 4, 1, 1, 32, "8:8:8:8 ARGB (32 bit)"},
    {"basn6a16", COLOR_RGB, 4, 1, -1, 64, "16:16:16:16 ARGB (64 bit)"},
    {"ftbbn3p08", COLOR_PALETTE, 1, 0, -1, 8, "Palette RGB (256 colors)"},  // tRNS: still opaque
};

TEST(PngCodec, DescribesEachColourTypeAndDepth) {
    for (const InfoCase& c : INFO_CASES) {
        SCOPED_TRACE(c.name);
        PictureInfo info = {};
        PngCodec codec(&info, 1);
        ASSERT_EQ(codec.open(lmtest::fixturePath((std::string("codecs/png/") + c.name + ".png").c_str()).c_str(),
                             nullptr, 0, 0),
                  0);
        EXPECT_EQ(info.colorModel, c.colorModel);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.hasAlpha, c.hasAlpha);
        EXPECT_EQ(info.saveFormat, c.saveFormat);
        EXPECT_EQ(info.bitsPerPixel, c.bits);
        EXPECT_STREQ(info.pixelFormat, c.pixelFormat);
        EXPECT_STREQ(info.shortName, "PNG");
        EXPECT_STREQ(info.extension, "*.png");
        // With hasAlpha 0 decode must still fill the fourth byte, and with 255. The palette file
        // with tRNS comes through here too.
        if (!c.hasAlpha) {
            Bytes pixels(static_cast<size_t>(info.width) * info.height * 4);
            codec.decode(pixels.data());
            for (size_t i = 3; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 255);
        }
    }
    PictureInfo info = {};
    // The second constructor argument turns the descriptive text on; with 0 these strings stay
    // empty while the numbers are filled in. The fixture is interlaced, so extra would otherwise
    // read Interlace.
    PngCodec quiet(&info, 0);
    ASSERT_EQ(quiet.open(lmtest::fixturePath("codecs/png/ibasn2c08.png").c_str(), nullptr, 0, 0), 0);
    EXPECT_STREQ(info.pixelFormat, "");
    EXPECT_STREQ(info.extra, "");
    EXPECT_EQ(info.bitsPerPixel, 24);
}

// Without sRGB, gAMA 1.0 marks the samples as linear, and converting them for display raises the
// midtones; at an exponent of 1/2.2, 128 becomes about 186. With an sRGB chunk gAMA must give way,
// so no byte of plain may lie below its partner in srgb.
TEST(PngCodec, GammaFollowsTheSrgbChunkBeforeGama) {
    // The same pixels with gAMA 1.0: brighter midtones without an sRGB chunk.
    Bytes plain(32 * 32 * 4), srgb(32 * 32 * 4);
    PngCodec a(nullptr, 0), b(nullptr, 0);
    ASSERT_EQ(a.open(lmtest::fixturePath("codecs/png/basn2c08.png").c_str(), nullptr, 0, 0), 0);
    ASSERT_EQ(b.open(lmtest::fixturePath("codecs/png/srgb_gamma10.png").c_str(), nullptr, 0, 0), 0);
    a.decode(plain.data());
    b.decode(srgb.data());
    int brighter = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        ASSERT_GE(plain[i], srgb[i]);
        brighter += plain[i] > srgb[i];
    }
    // Of the 4096 bytes 1024 are alpha, which gamma leaves alone, so the count has to come from
    // the 3072 colour bytes.
    EXPECT_GT(brighter, 1000);
}

// Each channel follows its own formula, so swapped channels or rows show. Alpha varies too and
// wraps at 256: at (28, 16) 448 is stored as 192.
Bytes testPicture(int width, int height) {
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 9), p[1] = static_cast<unsigned char>(y * 13);
            p[2] = static_cast<unsigned char>(x ^ y), p[3] = static_cast<unsigned char>(x * y);
        }
    return pixels;
}

TEST(PngCodec, SavedFilesReadBackWithTheSamePixels) {
    makeFolderPath(lmtest::scratchPath("written\\").c_str());
    const int width = 29, height = 17;
    Bytes pixels = testPicture(width, height);
    for (int format = 0; format <= 1; ++format) {
        SCOPED_TRACE(format);
        std::string path = lmtest::scratchPath(format ? "written/saved_rgba.png" : "written/saved_rgb.png");
        SaveOptions options = {};
        std::strcpy(options.path, path.c_str());
        options.formatId = FORMAT_PNG;
        options.saveFormat = format;
        PngCodec writer(nullptr, 0);
        ASSERT_EQ(writer.save(pixels.data(), width, height, &options), 0);
        PictureInfo info = {};
        PngCodec reader(&info, 1);
        ASSERT_EQ(reader.open(path.c_str(), nullptr, 0, 0), 0);
        EXPECT_EQ(info.saveFormat, format);
        EXPECT_EQ(info.hasAlpha, format);
        Bytes back(pixels.size());
        reader.decode(back.data());
        // Format 0 stores no alpha, so the fourth byte must read 255 while the colours still
        // match.
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(back[i], (i % 4 == 3 && format == 0) ? 255 : pixels[i]) << i;
    }
    SaveOptions options = {};
    std::strcpy(options.path, scratch("bad_format.png").c_str());
    options.saveFormat = 2;
    PngCodec writer(nullptr, 0);
    EXPECT_EQ(writer.save(pixels.data(), width, height, &options), 1);
    EXPECT_FALSE(codectest::fileExists(options.path));
}

// Fixes the CRC of the chunk at pos after its body was changed.
void fixCrc(Bytes& file, size_t pos);

// CRC-32 as PNG defines it, one bit at a time from the low end: the register starts as all ones
// and is complemented at the end. The ASCII digits 123456789 give 0xCBF43926.
uint32_t crc32Of(const unsigned char* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// pos is the chunk's length field, which must be intact because n is read from it. The CRC covers
// the four type bytes and the body but not the length, and follows the body in big-endian order.
// For the header chunk at 8 with n = 13 it covers bytes 12 to 28 and is stored at 29 to 32.
void fixCrc(Bytes& file, size_t pos) {
    size_t n = static_cast<size_t>(file[pos]) << 24 | file[pos + 1] << 16 | file[pos + 2] << 8 | file[pos + 3];
    uint32_t c = crc32Of(file.data() + pos + 4, n + 4);
    for (int i = 0; i < 4; ++i) file[pos + 8 + n + i] = static_cast<unsigned char>(c >> (24 - 8 * i));
}

// The signature takes 8 bytes, length and type 8 more, so width starts at 16 and height at 20,
// both big-endian. The CRC is redone so that the size itself, not a stale checksum, is what open
// must refuse.
Bytes withSize(const Bytes& good, uint32_t width, uint32_t height) {
    Bytes file = good;
    for (int i = 0; i < 4; ++i) {
        file[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
        file[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    fixCrc(file, 8);
    return file;
}

TEST(PngCodec, RefusesDamagedFiles) {
    Bytes good = lmtest::readFixture("codecs/png/basn6a08.png");
    ASSERT_GT(good.size(), 100u);
    std::vector<std::pair<const char*, Bytes>> cases = {
        {"3 bytes", Bytes(good.begin(), good.begin() + 3)},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"header cut", Bytes(good.begin(), good.begin() + 20)},
        {"data cut", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"width 40000", withSize(good, 40000, 32)},
        {"height 0", withSize(good, 32, 0)},
        {"30000 x 30000 from 200 bytes", withSize(good, 30000, 30000)},
    };
    Bytes badCrc = good;
    badCrc[17] ^= 1;
    cases.push_back({"header CRC", badCrc});
    Bytes badData = good;
    for (size_t i = 70; i < 120 && i < badData.size(); ++i) badData[i] = static_cast<unsigned char>(i * 37);
    cases.push_back({"data scrambled", badData});
    Bytes badType = good;
    // Byte 25 is the colour type; PNG defines 0, 2, 3, 4 and 6, so 5 is invalid even with a good
    // CRC.
    badType[25] = 5;
    fixCrc(badType, 8);
    cases.push_back({"colour type 5", badType});
    Bytes palette16 = lmtest::readFixture("codecs/png/basn3p08.png");
    // Byte 24 is the bit depth, which PNG limits to 8 for palette pictures.
    palette16[24] = 16;
    fixCrc(palette16, 8);
    cases.push_back({"palette of depth 16", palette16});

    for (auto& c : cases) {
        SCOPED_TRACE(c.first);
        PictureInfo info = {};
        PngCodec codec(&info, 1);
        EXPECT_EQ(codec.open(nullptr, c.second.data(), 0, static_cast<int>(c.second.size())), 1);
        EXPECT_EQ(info.formatId, FORMAT_NONE);
        std::string path = scratch("damaged.png");
        ASSERT_TRUE(codectest::writeBytes(path, c.second));
        PngCodec fromFile(&info, 1);
        EXPECT_EQ(fromFile.open(path.c_str(), nullptr, 0, 0), 1);
    }
}

TEST(PngCodec, ReadsAtAnOffset) {
    Bytes file = lmtest::readFixture("codecs/png/basn3p04.png");
    // 0x89 is the first byte of the PNG signature, so a read at 0 gets a right first byte and a
    // wrong second one.
    Bytes padded(77, 0x89);
    padded.insert(padded.end(), file.begin(), file.end());
    std::string path = scratch("offset.bin");
    ASSERT_TRUE(codectest::writeBytes(path, padded));
    PictureInfo info = {};
    PngCodec codec(&info, 0);
    ASSERT_EQ(codec.open(path.c_str(), nullptr, 77, 0), 0);
    EXPECT_EQ(info.width, 32);
    PngCodec atZero(&info, 0);
    EXPECT_EQ(atZero.open(path.c_str(), nullptr, 0, 0), 1);
}

}  // namespace
