// Surfaces from picture files and memory (ImageMagick's files and its
// decodings), surfaces saved as BMP (byte for byte the files ImageMagick reads
// back as the picture, tests/fixtures/surface_io/make_surface_io_fixtures.sh),
// copies, swaps, fills, the automatic trim and the queries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/image_file.h"
#include "surface/surface_engine.h"
#include "tests/support/fixtures.h"

namespace {

// Copies the bytes as they lie, so on a little-endian machine B, G, R, A become the word
// 0xAARRGGBB that surfaces hold. Bytes beyond the last whole group of four are dropped.
std::vector<uint32_t> rawPixels(const char* fixture) {
    std::vector<unsigned char> bytes = lmtest::readFixture(fixture);
    std::vector<uint32_t> px(bytes.size() / 4);
    if (!px.empty()) std::memcpy(px.data(), bytes.data(), px.size() * 4);
    return px;
}

// Takes a copy, so the result stays valid after the surface is replaced or deleted. A missing id
// and a surface without pixels both give an empty vector; tests that must tell them apart ask
// findSurface.
std::vector<uint32_t> pixelsOf(SurfaceEngine& engine, int id) {
    Surface* s = engine.findSurface(id);
    if (!s) return {};
    // Rows follow each other without padding, so width * height words are the whole picture.
    return std::vector<uint32_t>(s->pixels, s->pixels + static_cast<size_t>(s->width) * s->height);
}

// Copies as many words as the vector holds, so the caller must pass width * height of them. The
// assertion inside ends only this helper and not the test that called it.
void makeSurface(SurfaceEngine& engine, int id, int width, int height, const std::vector<uint32_t>& pixels) {
    ASSERT_EQ(engine.createSurface(id, width, height, 0), 0);
    if (!pixels.empty()) std::memcpy(engine.findSurface(id)->pixels, pixels.data(), pixels.size() * 4);
}

// Gives an empty vector when the file can't be opened, which lets a test use it to show that
// nothing was written.
std::vector<unsigned char> readFile(const std::string& path) {
    std::vector<unsigned char> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    unsigned char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the expression so that the file is closed even after a short write;
    // its result counts because buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// ---- loading ----

TEST(SurfaceLoading, ImageMagicksBmpGivesItsPixelsAndPictureInfo) {
    SurfaceEngine engine(0, 0, 32);
    std::string path = lmtest::fixturePath("surface_io/magick24.bmp");
    // Path given, no memory buffer, offset and length 0, descriptive texts wanted, and no image
    // file of the caller's.
    ASSERT_EQ(engine.loadSurface(1, path.c_str(), nullptr, 0, 0, 1, nullptr), 0);
    int w = 0, h = 0;
    ASSERT_EQ(engine.getSize(1, &w, &h), 0);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(pixelsOf(engine, 1), rawPixels("surface_io/magick24.bgra"));   // alpha 255: no alpha in the file
    EXPECT_EQ(reinterpret_cast<uintptr_t>(engine.getPixels(1)) % 32, 0u);
    const PictureInfo* info = engine.getPictureInfo(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->formatId, FORMAT_BMP);
    EXPECT_EQ(info->width, 5);
    // The info keeps the file's own depth, although the surface holds 32 bits per pixel.
    EXPECT_EQ(info->bitsPerPixel, 24);
    EXPECT_STRNE(info->pixelFormat, "");   // described
}

TEST(SurfaceLoading, MemoryBuffersAndFileOffsetsGiveTheSamePicture) {
    std::vector<unsigned char> bmp = lmtest::readFixture("surface_io/expected32.bmp");
    ASSERT_FALSE(bmp.empty());
    std::vector<uint32_t> picture = rawPixels("surface_io/picture5x3.bgra");
    SurfaceEngine engine(0, 0, 32);
    // From memory, without descriptive texts.
    ASSERT_EQ(engine.loadSurface(1, nullptr, bmp.data(), 0, static_cast<int>(bmp.size()), 0, nullptr), 0);
    EXPECT_EQ(pixelsOf(engine, 1), picture);
    EXPECT_STREQ(engine.getPictureInfo(1)->pixelFormat, "");
    // From a file whose picture starts 7 bytes in.
    std::vector<unsigned char> padded(7, 0xA5);
    // The seven junk bytes in front mean that a loader ignoring the offset would not find a BMP
    // header where it looks.
    padded.insert(padded.end(), bmp.begin(), bmp.end());
    std::string path = lmtest::scratchPath("offset7.bin");
    ASSERT_TRUE(writeFile(path, padded));
    // An offset of 7 with length 0 reads the picture from there to the end of the file.
    ASSERT_EQ(engine.loadSurface(2, path.c_str(), nullptr, 7, 0, 0, nullptr), 0);
    EXPECT_EQ(pixelsOf(engine, 2), picture);
    std::remove(path.c_str());
}

// Opening over a picture keeps its block for a new one of about its size
// (the first writes to a fresh block cost more than a photo's decode), and
// the new picture is all there is in it, as a fresh open gives it; a much
// smaller picture gets a block of its own.
TEST(SurfaceLoading, APictureOpenedOverAnotherReusesItsBlockWhenItFits) {
    std::vector<unsigned char> png = lmtest::readFixture("surface_io/gradient640x480.png");
    ASSERT_FALSE(png.empty());
    const int length = static_cast<int>(png.size());
    // A second engine that never held another picture supplies the pixels to compare with.
    SurfaceEngine fresh(0, 0, 32);
    ASSERT_EQ(fresh.loadSurface(1, nullptr, png.data(), 0, length, 0, nullptr), 0);

    SurfaceEngine engine(0, 0, 32);
    // The block for 640 x 500 has (320000 + 8) * 4 = 1280032 bytes and the 640 x 480 picture needs
    // 1228832, so it fits with little to spare.
    ASSERT_EQ(engine.createSurface(1, 640, 500, 0), 0);
    Surface* old = engine.findSurface(1);
    // Fills the old picture with one odd value, so any pixel the decoder did not set would differ
    // from the fresh load.
    for (int i = 0; i < 640 * 500; ++i) old->pixels[i] = 0xDEADBEEFu;
    const unsigned char* block = old->rawPixels;
    ASSERT_EQ(engine.loadSurface(1, nullptr, png.data(), 0, length, 0, nullptr), 0);
    const Surface* s = engine.findSurface(1);
    // The same raw address shows the block was reused; the pixel comparison below shows that
    // nothing of the old picture is left in it.
    EXPECT_EQ(s->rawPixels, block);
    EXPECT_EQ(s->width, 640);
    EXPECT_EQ(s->height, 480);
    EXPECT_EQ(pixelsOf(engine, 1), pixelsOf(fresh, 1));

    std::vector<unsigned char> bmp = lmtest::readFixture("surface_io/expected32.bmp");
    ASSERT_FALSE(bmp.empty());
    ASSERT_EQ(engine.loadSurface(1, nullptr, bmp.data(), 0, static_cast<int>(bmp.size()), 0, nullptr), 0);
    EXPECT_NE(engine.findSurface(1)->rawPixels, block);
    // The 5 x 3 picture needs only (15 + 8) * 4 = 92 bytes, so holding it in the large block would
    // waste more than a megabyte.
    EXPECT_EQ(engine.findSurface(1)->pixelBlockSize, (5u * 3u + 8u) * 4u);
    EXPECT_EQ(pixelsOf(engine, 1), rawPixels("surface_io/picture5x3.bgra"));
}

// A picture decoded apart from the engine becomes the surface loadSurface
// would have made, over what the id held; a picture past 64 megapixels
// (here 8200x8200, a few KB of PNG) is left to the open, which holds its
// claim against the data first.
TEST(SurfaceLoading, APictureDecodedApartIsWhatAnOpenGivesAndOnlyAPhotosSize) {
    // The black picture has 8200 * 8200 = 67240000 pixels, above 64 mega whether that is counted
    // in millions or in units of 2^20 (67108864), so decodePicture turns it down.
    struct Case {
        const char* fixture;
        int result;
    } cases[] = {
        {"surface_io/magick24.bmp", 0},
        {"surface_io/gradient640x480.png", 0},
        {"surface_io/black8200.png", 1},
        {"surface_io/picture5x3.bgra", 1},   // no codec reads it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string path = lmtest::fixturePath(c.fixture);
        DecodedPicture picture;
        // Junk in the structure beforehand means a failed decode has to clear the fields itself; a
        // leftover pointer would otherwise look like a picture.
        std::memset(&picture, 0xA5, sizeof picture);
        ASSERT_EQ(decodePicture(path.c_str(), 1, &picture), c.result);
        SurfaceEngine engine(0, 0, 32);
        if (c.result != 0) {
            EXPECT_EQ(picture.raw, nullptr);
            EXPECT_EQ(picture.bytes, 0u);
            // A picture without a block can't be adopted, so the failed decode may be passed on
            // without a check and simply fails again.
            EXPECT_EQ(engine.adoptPicture(1, &picture), 1);
            continue;
        }
        // The usual way of opening the same file supplies the expected size, pixels and info.
        SurfaceEngine opened(0, 0, 32);
        ASSERT_EQ(opened.loadSurface(1, path.c_str(), nullptr, 0, 0, 1, nullptr), 0);
        // The id already holds a 7 x 7 surface, so adopting has to replace it and not just add
        // one.
        ASSERT_EQ(engine.createSurface(1, 7, 7, 1), 0);
        ASSERT_EQ(engine.adoptPicture(1, &picture), 0);
        // The block now belongs to the engine; the emptied pointer keeps the caller from releasing
        // or adopting it a second time.
        EXPECT_EQ(picture.raw, nullptr);
        const Surface* s = engine.findSurface(1);
        const Surface* o = opened.findSurface(1);
        EXPECT_EQ(s->width, o->width);
        EXPECT_EQ(s->height, o->height);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s->pixels) % 32, 0u);
        EXPECT_EQ(s->pixelBlockSize, (static_cast<size_t>(o->width) * o->height + 8) * 4);
        EXPECT_EQ(pixelsOf(engine, 1), pixelsOf(opened, 1));
        // Compares the info byte by byte, unused tails of the texts included, so both ways must
        // leave those bytes alike.
        EXPECT_EQ(std::memcmp(&s->info, &o->info, sizeof s->info), 0);
    }
}

TEST(SurfaceLoading, AGivenImageFileIsUsedAndStaysTheCallers) {
    SurfaceEngine engine(0, 0, 32);
    // Created with its describe flag set, while the load below passes 0, so the two disagree and
    // the result shows which one counts.
    ImageFile file(1);
    std::string path = lmtest::fixturePath("surface_io/magick24.bmp");
    ASSERT_EQ(engine.loadSurface(1, path.c_str(), nullptr, 0, 0, 0, &file), 0);
    // The load must not close an image file it was given; its info is still there for the caller
    // afterwards.
    ASSERT_NE(file.getInfo(), nullptr);   // still open, still ours
    EXPECT_EQ(file.formatId(), FORMAT_BMP);
    // Its describe flag, not the argument, decides the texts.
    EXPECT_STRNE(engine.getPictureInfo(1)->pixelFormat, "");
}

TEST(SurfaceLoading, APictureNoCodecAcceptsLeavesNoSurfaceUnderTheId) {
    SurfaceEngine engine(0, 0, 32);
    const char words[] = "Only words here, no picture at all; not even a header of one.";
    std::vector<unsigned char> notAPicture(words, words + sizeof words);
    // A surface exists under the id beforehand, so the failed load is seen to remove it and not to
    // leave the old picture on show.
    ASSERT_EQ(engine.createSurface(1, 4, 4, 1), 0);
    EXPECT_EQ(engine.loadSurface(1, nullptr, notAPicture.data(), 0, static_cast<int>(notAPicture.size()), 1,
                                 nullptr),
              1);
    EXPECT_EQ(engine.findSurface(1), nullptr);
    ASSERT_EQ(engine.createSurface(2, 4, 4, 1), 0);
    std::string missing = lmtest::scratchPath("no such picture.bmp");
    // A path that can't be opened must end the same way as data that no codec accepts: result 1
    // and no surface.
    EXPECT_EQ(engine.loadSurface(2, missing.c_str(), nullptr, 0, 0, 1, nullptr), 1);
    EXPECT_EQ(engine.findSurface(2), nullptr);
}

// ---- saving ----

TEST(SurfaceSaving, WithoutOptionsWritesTheBmpsImageMagickReadsBack) {
    SurfaceEngine engine(0, 0, 32);
    makeSurface(engine, 1, 5, 3, rawPixels("surface_io/picture5x3.bgra"));
    struct {
        int bits;
        const char* expected;
    } cases[] = {{24, "surface_io/expected24.bmp"}, {32, "surface_io/expected32.bmp"}};
    for (const auto& c : cases) {
        std::string path = lmtest::scratchPath(c.bits == 24 ? "saved24.bmp" : "saved32.bmp");
        // Removes a file left by an earlier run, which could otherwise satisfy the comparison
        // although nothing was saved now.
        std::remove(path.c_str());
        EXPECT_EQ(engine.saveSurface(1, path.c_str(), c.bits, nullptr), 0);
        // Compares the whole file, header and row padding included, and not only the pixels.
        EXPECT_EQ(readFile(path), lmtest::readFixture(c.expected)) << c.bits;
        std::remove(path.c_str());
    }
    // The surface is not changed by a save.
    EXPECT_EQ(pixelsOf(engine, 1), rawPixels("surface_io/picture5x3.bgra"));
}

TEST(SurfaceSaving, OtherBitsMissingIdsAndPathsTooLongWriteNothing) {
    SurfaceEngine engine(0, 0, 32);
    makeSurface(engine, 1, 5, 3, rawPixels("surface_io/picture5x3.bgra"));
    std::string path = lmtest::scratchPath("not written.bmp");
    std::remove(path.c_str());
    // Without options only 24 and 32 bits have a format, so 16 fails before a file is created.
    EXPECT_EQ(engine.saveSurface(1, path.c_str(), 16, nullptr), 1);
    EXPECT_EQ(engine.saveSurface(9, path.c_str(), 24, nullptr), 1);
    // One look covers both calls above, as they were given the same path; readFile returns nothing
    // for a file that does not exist.
    EXPECT_TRUE(readFile(path).empty());
    // The file name alone has 304 characters, more than the 260 that Windows' MAX_PATH allows for
    // a whole path.
    std::string tooLong = lmtest::scratchPath((std::string(300, 'x') + ".bmp").c_str());
    EXPECT_EQ(engine.saveSurface(1, tooLong.c_str(), 24, nullptr), 1);
}

TEST(SurfaceSaving, CallersOptionsChooseTheFormatAndGetTheByteCount) {
    SurfaceEngine engine(0, 0, 32);
    makeSurface(engine, 1, 5, 3, rawPixels("surface_io/picture5x3.bgra"));
    // The picture as a 24-bit BMP with a plain 54-byte header takes 54 + 3 * 16 = 102 bytes, since
    // each row of 15 bytes is padded to 16; 200 leaves room.
    std::vector<unsigned char> memory(200, 0);
    SaveOptions options;
    std::memset(&options, 0, sizeof options);
    // Puts unusable text in the path field, so the save would go wrong if it were read instead of
    // the argument.
    std::strcpy(options.path, "ignored: the argument is the path");
    options.formatId = FORMAT_BMP;
    options.saveFormat = 5;
    options.toMemory = 1;
    // The output goes into the caller's own memory, which has to outlive the save.
    options.memoryOut = memory.data();
    // Without options 16 bits would fail; with them the bits are not looked at.
    EXPECT_EQ(engine.saveSurface(1, "", 16, &options), 0);
    std::vector<unsigned char> expected = lmtest::readFixture("surface_io/expected24.bmp");
    // Has to hold before the next line, which uses the count to cut the result out of the buffer.
    ASSERT_EQ(options.bytesWritten, static_cast<int>(expected.size()));
    EXPECT_EQ(std::vector<unsigned char>(memory.begin(), memory.begin() + options.bytesWritten), expected);
}

// ---- copies, swaps and fills ----

TEST(SurfaceUtilities, DuplicateCopiesPixelsAndPictureInfo) {
    SurfaceEngine engine(0, 0, 32);
    std::string path = lmtest::fixturePath("surface_io/magick24.bmp");
    ASSERT_EQ(engine.loadSurface(1, path.c_str(), nullptr, 0, 0, 1, nullptr), 0);
    // The destination id comes first and the source second.
    EXPECT_EQ(engine.duplicateSurface(17, 1), 0);
    EXPECT_EQ(pixelsOf(engine, 17), pixelsOf(engine, 1));
    EXPECT_EQ(std::memcmp(engine.getPictureInfo(17), engine.getPictureInfo(1), sizeof(PictureInfo)), 0);
    // The copy has pixels of its own, so changing one surface later does not touch the other.
    EXPECT_NE(engine.getPixels(17), engine.getPixels(1));
    // Onto itself: nothing to do, the surface stays.
    std::vector<uint32_t> before = pixelsOf(engine, 1);
    EXPECT_EQ(engine.duplicateSurface(1, 1), 0);
    EXPECT_EQ(pixelsOf(engine, 1), before);
    // A missing source fails before a destination is made, so id 18 stays unused.
    EXPECT_EQ(engine.duplicateSurface(18, 99), 1);
    EXPECT_EQ(engine.findSurface(18), nullptr);
}

TEST(SurfaceUtilities, SwapExchangesPixelsAndSizesAndDropsTheMapCaches) {
    SurfaceEngine engine(0, 0, 32);
    makeSurface(engine, 1, 2, 1, {1, 2});
    makeSurface(engine, 2, 1, 3, {7, 8, 9});
    // Only the first surface's info is marked, which shows below whether the info moves with the
    // pixels or stays.
    engine.findSurface(1)->info.formatId = FORMAT_BMP;
    // Both surfaces get an auxiliary block, because the swap must drop both: each was built for
    // pixels that are now under the other id.
    ASSERT_EQ(engine.allocateAuxBuffer(engine.findSurface(1), 64), 0);
    ASSERT_EQ(engine.allocateAuxBuffer(engine.findSurface(2), 64), 0);
    EXPECT_EQ(engine.swapSurfaces(1, 2), 0);
    Surface* a = engine.findSurface(1);
    Surface* b = engine.findSurface(2);
    EXPECT_EQ(a->width, 1);
    EXPECT_EQ(a->height, 3);
    EXPECT_EQ(pixelsOf(engine, 1), (std::vector<uint32_t>{7, 8, 9}));
    EXPECT_EQ(pixelsOf(engine, 2), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(a->info.formatId, FORMAT_BMP);   // PictureInfo stays with the id
    EXPECT_EQ(b->info.formatId, 0);
    EXPECT_EQ(a->aux, nullptr);
    EXPECT_EQ(b->aux, nullptr);
    EXPECT_EQ(a->auxBlockSize, 0u);
    // A swap with one id missing changes nothing it could complete and reports 1.
    EXPECT_EQ(engine.swapSurfaces(1, 5), 1);
}

TEST(SurfaceUtilities, WholeSurfaceFillsChangeOnlyTheirChannels) {
    // 0, 1 and 3 pixels: the odd counts the wide paths must get right.
    for (int width : {0, 1, 3, 8}) {
        SurfaceEngine engine(0, 0, 32);
        std::vector<uint32_t> start(static_cast<size_t>(width));
        // All four channels differ from each other and from pixel to pixel, so a fill that touches
        // the wrong channel or skips a pixel shows. Up to eight pixels no channel carries into the
        // next.
        for (int i = 0; i < width; ++i) start[i] = 0x80402010u + i * 0x01010101u;
        makeSurface(engine, 1, width, 1, start);
        engine.setAlpha(1, 0x1FF);   // low 8 bits
        for (int i = 0; i < width; ++i) EXPECT_EQ(engine.getPixel(1, i, 0), (start[i] & 0x00FFFFFF) | 0xFF000000u);
        // Only the low 8 bits count, so 0x101 is red 1; the alpha of 255 set before must survive.
        engine.fillRgb(1, 0x101, 2, 3);
        for (int i = 0; i < width; ++i) EXPECT_EQ(engine.getPixel(1, i, 0), 0xFF010203u);
        // Clears the bits that are set in the mask: 0xFF010203 without 0x00FF00FF leaves
        // 0xFF000200.
        engine.maskOutBits(1, 0x00FF00FF);
        for (int i = 0; i < width; ++i) EXPECT_EQ(engine.getPixel(1, i, 0), 0xFF000200u);
        // The arguments run red, green, blue, alpha, which gives the word 0x04010203.
        engine.fillSurface(1, 1, 2, 3, 4);
        EXPECT_EQ(pixelsOf(engine, 1), std::vector<uint32_t>(static_cast<size_t>(width), 0x04010203u));
    }
    // fillPixels: byte fills for 0 and all bits, word fills otherwise.
    uint32_t words[5] = {9, 9, 9, 9, 9};
    SurfaceEngine::fillPixels(words, 2, 2, 0xFFFFFFFFu);
    EXPECT_EQ(words[3], 0xFFFFFFFFu);
    EXPECT_EQ(words[4], 9u);
    SurfaceEngine::fillPixels(words, 2, 2, 0x12345678u);
    EXPECT_EQ(words[0], 0x12345678u);
    SurfaceEngine::fillPixels(words, 2, 2, 0);
    EXPECT_EQ(words[3], 0u);
    EXPECT_EQ(words[4], 9u);
    // Missing ids are ignored.
    SurfaceEngine engine(0, 0, 32);
    // There is nothing to check afterwards: the four calls pass when they return without touching
    // a surface.
    engine.fillSurface(3, 1, 2, 3, 4);
    engine.fillRgb(3, 1, 2, 3);
    engine.setAlpha(3, 0);
    engine.maskOutBits(3, 0xFF);
}

// A fill of many pixels is shared out in bands: every pixel
// is written, whatever the count, and nothing past either end.
TEST(SurfaceUtilities, LargeFillsWriteEveryPixelAndNothingBeyond) {
    // A margin of 1024 words on each side catches a band that starts too early or runs too long.
    const size_t GUARD = 1024;
    // The counts include one pixel, a small odd number and two of several million. (3 << 20) + 7 =
    // 3145735 is odd, so bands of equal size can't cover it and the remainder must still be
    // filled.
    for (size_t count : {size_t(1), size_t(1023), size_t(4u << 20), size_t((3u << 20) + 7)}) {
        SCOPED_TRACE(count);
        std::vector<uint32_t> block(count + 2 * GUARD, 0xC0FFEEu);
        // The block is reused between values, so each fill has to overwrite the one before. 0 and
        // all bits set have equal bytes, while 0x12345678 needs whole words.
        for (uint32_t value : {0x12345678u, 0u, 0xFFFFFFFFu}) {
            SurfaceEngine::fillWords(block.data() + GUARD, count, value);
            // Counting the wrong pixels gives one message for a bad fill where a check on each
            // pixel could print millions.
            size_t wrong = 0;
            for (size_t i = 0; i < count; ++i) wrong += block[GUARD + i] != value;
            EXPECT_EQ(wrong, 0u) << std::hex << value;
            for (size_t i = 0; i < GUARD; ++i) {
                ASSERT_EQ(block[i], 0xC0FFEEu) << i;
                ASSERT_EQ(block[GUARD + count + i], 0xC0FFEEu) << i;
            }
        }
    }
}

// ---- automatic trim ----

const uint32_t KEY = 0x00FFFFFF, INK = 0x00000000;

// A w x h picture of key colour with ink in the rectangle (x, y, iw, ih).
void keyedPicture(SurfaceEngine& engine, int w, int h, int x, int y, int iw, int ih) {
    // Starts with key colour everywhere; the loop below then gives each ink pixel the value column
    // + 16 * row, unique while the picture is at most 16 wide, so a pixel tells where it came
    // from.
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, KEY);
    for (int j = y; j < y + ih; ++j)
        for (int i = x; i < x + iw; ++i) px[static_cast<size_t>(j) * w + i] = INK + static_cast<uint32_t>(i + 16 * j);
    makeSurface(engine, 1, w, h, px);
}

TEST(AutoTrim, CutsTheNamedKeyBordersAndKeepsTheRest) {
    SurfaceEngine engine(0, 0, 32);
    keyedPicture(engine, 10, 8, 2, 1, 7, 5);   // borders: left 2, right 1, top 1, bottom 2
    // Values of -1 can't come out of a trim, so they show whether the rectangle was written.
    TrimRect r = {-1, -1, -1, -1};
    EXPECT_EQ(engine.autoTrim(1, TRIM_TOP | TRIM_BOTTOM | TRIM_LEFT | TRIM_RIGHT, KEY, &r), 0);
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 1);
    EXPECT_EQ(r.width, 7);
    EXPECT_EQ(r.height, 5);
    int w = 0, h = 0;
    engine.getSize(1, &w, &h);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    // The new corner is the old pixel (2, 1): 2 + 16 * 1 = 18.
    EXPECT_EQ(engine.getPixel(1, 0, 0), INK + 2 + 16);
    // The opposite corner (6, 4) was (8, 5) before the trim, so it holds 8 + 16 * 5 = 88.
    EXPECT_EQ(engine.getPixel(1, 6, 4), INK + 8 + 16 * 5);
    EXPECT_EQ(engine.findSurface(-2), nullptr);   // the scratch surface is gone

    keyedPicture(engine, 10, 8, 2, 1, 7, 5);
    // With only the left side named, two columns go and the key borders at the top, right and
    // bottom stay: 10 - 2 = 8 wide and still 8 high.
    EXPECT_EQ(engine.autoTrim(1, TRIM_LEFT, KEY, &r), 0);   // one side only
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.width, 8);
    EXPECT_EQ(r.height, 8);
}

TEST(AutoTrim, EvenCutsTakeTheSmallerAmountFromBothSides) {
    SurfaceEngine engine(0, 0, 32);
    keyedPicture(engine, 12, 9, 3, 1, 4, 4);   // left 3, right 5, top 1, bottom 4
    TrimRect r;
    EXPECT_EQ(engine.autoTrim(1, TRIM_LEFT | TRIM_RIGHT | TRIM_TOP | TRIM_BOTTOM | TRIM_EVEN, KEY, &r), 0);
    EXPECT_EQ(r.x, 3);
    // The left border is 3 and the right 5, so 3 go from each side: 12 - 6 = 6.
    EXPECT_EQ(r.width, 12 - 6);
    EXPECT_EQ(r.y, 1);
    // Top 1 and bottom 4 give 1 from each side: 9 - 2 = 7.
    EXPECT_EQ(r.height, 9 - 2);
}

TEST(AutoTrim, AllKeyPicturesEmptyOutAndPicturesWithoutBordersStayUntouched) {
    SurfaceEngine engine(0, 0, 32);
    // The fives show below that a trim with nothing to do leaves the caller's rectangle alone.
    TrimRect r = {5, 5, 5, 5};
    makeSurface(engine, 1, 4, 3, std::vector<uint32_t>(12, KEY));
    // Top = H and bottom = 0: a negative height, nothing to trim.
    EXPECT_EQ(engine.autoTrim(1, TRIM_TOP | TRIM_BOTTOM, KEY, &r), 2);
    // Result 2 means nothing was trimmed, and then the rectangle is not written.
    EXPECT_EQ(r.x, 5);
    // The top alone: every row goes, the picture is left empty.
    EXPECT_EQ(engine.autoTrim(1, TRIM_TOP, KEY, &r), 0);
    int w = -1, h = -1;
    engine.getSize(1, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 0);
    // No key border: untouched.
    keyedPicture(engine, 5, 5, 0, 0, 5, 5);
    // Taken before the call because a trim would replace the surface's pixels.
    std::vector<uint32_t> before = pixelsOf(engine, 1);
    EXPECT_EQ(engine.autoTrim(1, TRIM_TOP | TRIM_BOTTOM | TRIM_LEFT | TRIM_RIGHT | TRIM_EVEN, KEY, &r), 2);
    EXPECT_EQ(pixelsOf(engine, 1), before);
    // A missing surface gives 1, distinct from the 2 for a picture without borders.
    EXPECT_EQ(engine.autoTrim(42, TRIM_TOP, KEY, &r), 1);
}

// ---- queries ----

TEST(SurfaceQueries, ColoursIgnoreAlphaAndHistogramsCountEveryChannel) {
    SurfaceEngine engine(0, 0, 32);
    // Six pixels with three colours once alpha is ignored: FF0000 three times, 000001 twice and
    // 020304 once.
    makeSurface(engine, 1, 3, 2, {0x00FF0000, 0xFFFF0000, 0x12FF0000, 0x00000001, 0x80000001, 0x01020304});
    EXPECT_EQ(engine.countColors(1), 3);
    EXPECT_EQ(engine.countColors(5), 0);
    uint32_t r[256], g[256], b[256], a[256];
    // Preset to 9, more than any count six pixels can reach, so a peak that is not written shows.
    HistogramPeaks peaks = {9, 9, 9, 9};
    ASSERT_EQ(engine.computeHistograms(1, r, g, b, a, &peaks), 0);
    EXPECT_EQ(r[0xFF], 3u);
    EXPECT_EQ(r[0], 2u);
    EXPECT_EQ(r[2], 1u);
    EXPECT_EQ(b[1], 2u);
    EXPECT_EQ(b[0], 3u);
    EXPECT_EQ(a[0], 2u);
    EXPECT_EQ(a[0xFF], 1u);
    EXPECT_EQ(peaks.red, 3u);
    // A peak is the largest count in its channel, not the value where it lies: green is 0 in five
    // of the six pixels.
    EXPECT_EQ(peaks.green, 5u);
    EXPECT_EQ(peaks.blue, 3u);
    // Alpha 0 occurs twice and the other four values once each.
    EXPECT_EQ(peaks.alpha, 2u);
    EXPECT_EQ(engine.computeHistograms(5, r, g, b, a, &peaks), 1);
}

TEST(SurfaceQueries, MissingIdsAndPointsOffTheSurfaceAnswerNothing) {
    SurfaceEngine engine(0, 0, 32);
    makeSurface(engine, 1, 2, 2, {1, 2, 3, 4});
    // Pixels run row by row, so (1, 1) in a surface of width 2 is the fourth.
    EXPECT_EQ(engine.getPixel(1, 1, 1), 4u);
    // Column 2 is the first one outside. The answer has all bits set, which is also what an opaque
    // white pixel holds.
    EXPECT_EQ(engine.getPixel(1, 2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(engine.getPixel(1, 0, -1), 0xFFFFFFFFu);
    EXPECT_EQ(engine.getPixel(8, 0, 0), 0xFFFFFFFFu);
    // Arbitrary values that must survive, since a failed size query does not write its outputs.
    int w = 77, h = 88;
    EXPECT_EQ(engine.getSize(8, &w, &h), 1);
    EXPECT_EQ(w, 77);
    EXPECT_EQ(h, 88);
    EXPECT_EQ(engine.getPixels(8), nullptr);
    EXPECT_EQ(engine.getPictureInfo(8), nullptr);
}

}  // namespace
