// The documented results of the colour operations, their agreement with
// ImageMagick where it has the same operation, the caches of their tables and
// the conversions between pixel formats.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "surface/color_ops.h"
#include "surface/surface_engine.h"
#include "tests/support/fixtures.h"

namespace {

// Runs colour operations through SurfaceEngine::blit on small surfaces and compares the resulting
// pixels with values from four places: tables written here, fixture files, a second engine, and
// rgbToHsl with hslToRgb applied to one pixel at a time. Most tests create and fill source surface
// 2 and destination surface 1, blit, then read the destination back. An engine keeps lookup tables
// between blits, so the table-driven tests build a new engine for each case. The cache test shares
// one engine on purpose, to show that old tables do not leak into later results.
const int DST = 1, SRC = 2;

// Each channel must lie in 0..255, since a larger one spills into its neighbour: a red of 256
// would set the lowest alpha bit. The casts come before the shifts because an alpha above 127
// shifted by 24 does not fit a signed int.
uint32_t argb(int a, int r, int g, int b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Writes width * height pixels as one run, which relies on rows without padding. The surface is
// looked up after createSurface, so the pointer belongs to the size just asked for, also when the
// id was in use before.
void fillWith(SurfaceEngine& engine, int id, int width, int height, uint32_t value) {
    engine.createSurface(id, width, height, 0);
    Surface* s = engine.findSurface(id);
    for (int i = 0; i < width * height; ++i) s->pixels[i] = value;
}

// Covers the rectangle from (0, 0) in both surfaces. The operation is passed without OP_CLIP: the
// engines here are built with size 0 x 0, and their empty clip rectangle would reject a clipped
// request. The caller must therefore keep width and height within both surfaces.
BlitRequest request(int op, int width, int height, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0,
                    int p5 = NO_BLEND) {
    return BlitRequest{DST, SRC, 0, 0, 0, 0, width, height, op, p1, p2, p3, p4, p5};
}

// The destination is given as well as the source, because several operations keep its alpha, blend
// with it or leave it unchanged.
struct OnePixel {
    const char* what;
    int op, p1, p2, p3, p4, p5;
    uint32_t dst, src, expected;
};

// Source and destination alphas mostly differ, so the expected alpha tells whether it was kept,
// taken over or cleared. Results are cut, not rounded: balance 100 turns 64 into sqrt(64 / 255) *
// 255 = 127.7, stored as 127, and balance -100 turns 128 into 128 * 128 / 255 = 64.3, stored as
// 64. Hue is limited, not wrapped: green at 120 plus 400 stops at 360, which is red, instead of
// coming round to 160.
const OnePixel onePixelCases[] = {
    {"balance 0 keeps the colours and clears alpha", OP_COLOR_BALANCE, 0, 0, 0, 0, NO_BLEND, argb(9, 9, 9, 9),
     argb(77, 10, 200, 255), argb(0, 10, 200, 255)},
    {"balance 100 is a square root, -100 a square", OP_COLOR_BALANCE, 100, -100, 0, 0, NO_BLEND, 0,
     argb(0, 64, 128, 0), argb(0, 127, 64, 0)},
    {"contrast 0..255 keeps the colours and clears alpha", OP_CONTRAST, 0, 255, 0, 0, NO_BLEND, 0,
     argb(5, 0, 128, 255), argb(0, 0, 128, 255)},
    {"contrast with low above high puts every channel at high", OP_CONTRAST, 100, 50, 0, 0, NO_BLEND, 0,
     argb(5, 0, 128, 255), argb(0, 50, 50, 50)},
    {"brightness 255 makes white and keeps alpha", OP_BRIGHTNESS, 255, 255, 255, 0, NO_BLEND, 0, argb(77, 1, 2, 3),
     argb(77, 255, 255, 255)},
    {"brightness -255 makes black and keeps alpha", OP_BRIGHTNESS, -255, -255, -255, 0, NO_BLEND, 0,
     argb(77, 1, 2, 3), argb(77, 0, 0, 0)},
    {"gamma 100 over an opaque source keeps its colours and the destination alpha", OP_GAMMA, 100, 100, 100, 0,
     NO_BLEND, argb(9, 1, 2, 3), argb(255, 10, 20, 30), argb(9, 10, 20, 30)},
    {"gamma of a clear source stops one step short of the destination", OP_GAMMA, 100, 100, 100, 0, NO_BLEND,
     argb(9, 255, 0, 0), argb(0, 0, 0, 0), argb(9, 254, 0, 0)},
    {"gray of red, mode 0", OP_GRAYSCALE, 0, 0, 0, 0, NO_BLEND, argb(9, 1, 2, 3), argb(200, 255, 0, 0),
     argb(0, 150, 150, 150)},
    {"gray keeps the destination alpha in mode 1", OP_GRAYSCALE, 1, 0, 0, 0, NO_BLEND, argb(9, 1, 2, 3),
     argb(200, 0, 255, 0), argb(9, 76, 76, 76)},
    {"gray ors the alphas in mode 2", OP_GRAYSCALE, 2, 0, 0, 0, NO_BLEND, argb(0x0F, 1, 2, 3),
     argb(0xF0, 0, 0, 255), argb(0xFF, 27, 27, 27)},
    {"gray in an unknown alpha mode writes nothing", OP_GRAYSCALE, 3, 0, 0, 0, NO_BLEND, argb(9, 1, 2, 3),
     argb(200, 0, 0, 255), argb(9, 1, 2, 3)},
    {"gray blended with offset 255 over an opaque source is the gray", OP_GRAYSCALE, 0, 0, 0, 0, 255,
     argb(9, 1, 2, 3), argb(255, 255, 0, 0), argb(0, 150, 150, 150)},
    {"hue 400 comes to 360 and turns green red", OP_HSV, 400, 0, 0, 0, NO_BLEND, 0, argb(9, 0, 255, 0),
     argb(0, 255, 0, 0)},
    {"hsv 0 keeps a pure colour", OP_HSV, 0, 0, 0, 0, NO_BLEND, 0, argb(9, 0, 0, 255), argb(0, 0, 0, 255)},
    {"lightness -100 makes black", OP_HSV, 0, 0, -100, 0, NO_BLEND, 0, argb(9, 40, 200, 90), argb(0, 0, 0, 0)},
    {"saturation -100 makes gray", OP_HSV, 0, -100, 0, 0, NO_BLEND, 0, argb(9, 255, 0, 0), argb(0, 127, 127, 127)},
    {"invert keeps the source alpha", OP_INVERT, 0, 0, 0, 0, NO_BLEND, argb(1, 1, 1, 1), argb(7, 0, 100, 255),
     argb(7, 255, 155, 0)},
    {"posterize 41 keeps 0 and 255", OP_POSTERIZE, 41, 0, 0, 0, NO_BLEND, 0, argb(5, 0, 255, 0),
     argb(5, 0, 255, 0)},
    {"posterize 2 splits at 128", OP_POSTERIZE, 2, 0, 0, 0, NO_BLEND, 0, argb(5, 127, 128, 0), argb(5, 0, 255, 0)},
    {"posterize 8 keeps white white", OP_POSTERIZE, 8, 0, 0, 0, NO_BLEND, 0, argb(5, 255, 255, 255),
     argb(5, 255, 255, 255)},
    {"sepia of white is the reference colour", OP_SEPIA, 240, 200, 145, 0, NO_BLEND, argb(9, 1, 2, 3),
     argb(255, 255, 255, 255), argb(0, 240, 200, 145)},
    {"sepia in an unknown alpha mode writes nothing", OP_SEPIA, 240, 200, 145, 7, NO_BLEND, argb(9, 1, 2, 3),
     argb(255, 255, 255, 255), argb(9, 1, 2, 3)},
    {"the sine curve keeps 0 and 255", OP_TONE_MAP, 1, 0, 0, 0, NO_BLEND, 0, argb(6, 0, 255, 0),
     argb(6, 0, 255, 0)},
    {"exposure 0 makes black", OP_TONE_MAP, 0, 0, 0, 0, NO_BLEND, 0, argb(6, 255, 255, 255), argb(6, 0, 0, 0)},
    {"a curve kind other than 0 and 1 writes nothing", OP_TONE_MAP, 2, 50, 50, 50, NO_BLEND, argb(6, 1, 2, 3),
     argb(6, 255, 255, 255), argb(6, 1, 2, 3)},
};

TEST(ColorOperations, EachOperationGivesItsResultOnOnePixel) {
    for (const OnePixel& c : onePixelCases) {
        SCOPED_TRACE(c.what);
        SurfaceEngine engine(0, 0, 32);
        fillWith(engine, DST, 1, 1, c.dst);
        fillWith(engine, SRC, 1, 1, c.src);
        // The return value is ignored; the cases that write nothing are checked by the destination
        // keeping its old pixel.
        engine.blit(request(c.op, 1, 1, c.p1, c.p2, c.p3, c.p4, c.p5));
        EXPECT_EQ(engine.findSurface(DST)->pixels[0], c.expected) << std::hex << engine.findSurface(DST)->pixels[0];
    }
}

TEST(ColorOperations, HistogramOfOneColourPutsTheSplitJustBelowIt) {
    // Luminance 100: u = 100 + p1 - 1, so 100 lies above the split for p1 = 0
    // (it becomes 128) and below it for p1 = 10: (0x7F000 / 108 * 100) >> 12.
    const struct {
        int p1;
        // For p1 = 10, 520192 / 108 is 4816 in whole numbers, and 4816 * 100 >> 12 is 117. For p1
        // = -1000 the result is that of a split held at 1: 520192 / 253 is 2056, 98 * 2056 >> 12
        // is 49, and 128 + 49 gives 177.
        int expected;
    } cases[] = {{0, 128}, {10, 117}, {-1000, 128 + ((98 * (0x7F000 / 253)) >> 12)}};
    for (const auto& c : cases) {
        SurfaceEngine engine(0, 0, 32);
        fillWith(engine, DST, 4, 3, 0);
        fillWith(engine, SRC, 4, 3, argb(33, 100, 100, 100));
        engine.blit(request(OP_HISTOGRAM_EQUALIZE, 4, 3, c.p1));
        // Index 5 lies in the second row of the 4 x 3 surface, so more than the first row has to
        // be processed. Alpha 33 comes from the source, as the destination was filled with 0.
        EXPECT_EQ(engine.findSurface(DST)->pixels[5], argb(33, c.expected, c.expected, c.expected)) << c.p1;
    }
}

// Bytes left over after the last whole group of four are dropped, so callers compare the size
// before using the pixels. The copy is skipped for an empty vector, whose data() may be null. On a
// little-endian machine B, G, R, A bytes read this way give the same layout as argb.
std::vector<uint32_t> readRaw(const char* name) {
    std::vector<unsigned char> bytes = lmtest::readFixture(name);
    std::vector<uint32_t> pixels(bytes.size() / 4);
    if (!pixels.empty()) std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    return pixels;
}

// 24x16 random B, G, R, A bytes and ImageMagick's results
// (tests/fixtures/effects/make_im_fixtures.sh).
TEST(ColorOperations, InversionAndBrightnessMatchImageMagick) {
    const int w = 24, h = 16;
    std::vector<uint32_t> source = readRaw("effects/im_source.bgra");
    // Must hold before the copy below, which writes source.size() pixels into a surface of w * h.
    ASSERT_EQ(source.size(), size_t(w * h));
    const struct {
        const char* fixture;
        BlitRequest r;
    } cases[] = {
        {"effects/im_negate.bgra", request(OP_INVERT, w, h)},
        {"effects/im_brightness.bgra", request(OP_BRIGHTNESS, w, h, 30, -50, 0, -20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<uint32_t> expected = readRaw(c.fixture);
        ASSERT_EQ(expected.size(), source.size());
        SurfaceEngine engine(0, 0, 32);
        engine.createSurface(DST, w, h, 1);
        engine.createSurface(SRC, w, h, 0);
        std::memcpy(engine.findSurface(SRC)->pixels, source.data(), source.size() * 4);
        // The run into a separate destination has to come first, because the in-place run
        // overwrites the source.
        engine.blit(c.r);
        EXPECT_EQ(std::memcmp(engine.findSurface(DST)->pixels, expected.data(), expected.size() * 4), 0);
        // In place, as the channel commands run them.
        engine.blit(BlitRequest{SRC, SRC, 0, 0, 0, 0, w, h, c.r.operation, c.r.p1, c.r.p2, c.r.p3, c.r.p4, NO_BLEND});
        EXPECT_EQ(std::memcmp(engine.findSurface(SRC)->pixels, expected.data(), expected.size() * 4), 0);
    }
}

// A few pixels through one engine in turn, each compared with a fresh engine.
std::vector<uint32_t> runOnFreshOrShared(SurfaceEngine& engine, int op, int p1, int p2, int p3, int p4) {
    // Black and white reach both ends of a lookup table, and the mixed colours use a different
    // entry for each channel.
    const uint32_t colours[] = {argb(255, 0, 0, 0), argb(255, 255, 255, 255), argb(9, 10, 130, 250),
                                argb(0, 77, 77, 77), argb(128, 200, 30, 100)};
    // Cleared on every call, since an operation such as gamma keeps the destination alpha and
    // would otherwise carry it over from the previous step.
    fillWith(engine, DST, 5, 1, 0);
    engine.createSurface(SRC, 5, 1, 0);
    std::memcpy(engine.findSurface(SRC)->pixels, colours, sizeof colours);
    engine.blit(request(op, 5, 1, p1, p2, p3, p4));
    const uint32_t* out = engine.findSurface(DST)->pixels;
    // Returned as a copy, because the pixels belong to the engine and the next call on it replaces
    // them.
    return std::vector<uint32_t>(out, out + 5);
}

TEST(ColorOperations, CachedTablesFollowTheirParameters) {
    // Each step on one engine must give what a fresh engine gives: the sine
    // curves are not kept for the exposure of the same values, a changed
    // channel is rebuilt, and the posterize table follows its level count.
    const int steps[][5] = {
        {OP_TONE_MAP, 1, 50, 50, 50},   {OP_TONE_MAP, 0, 50, 50, 50},   {OP_TONE_MAP, 0, 50, 60, 70},
        {OP_TONE_MAP, 0, 50, 60, 900},  {OP_TONE_MAP, 1, 50, 60, 900},  {OP_TONE_MAP, 0, 50, 60, 900},
        {OP_POSTERIZE, 4, 0, 0, 0},     {OP_POSTERIZE, 8, 0, 0, 0},     {OP_POSTERIZE, 4, 0, 0, 0},
        {OP_GAMMA, 250, 40, 1000, 0},   {OP_COLOR_BALANCE, 30, -70, 100, 0},
    };
    // Lives across all steps, so each one meets the tables left by those before it; the engine to
    // compare with is new in every step.
    SurfaceEngine shared(0, 0, 32);
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "operation " << s[0] << " (" << s[1] << ", " << s[2] << ", " << s[3]
                                        << ", " << s[4] << ")");
        SurfaceEngine fresh(0, 0, 32);
        EXPECT_EQ(runOnFreshOrShared(shared, s[0], s[1], s[2], s[3], s[4]),
                  runOnFreshOrShared(fresh, s[0], s[1], s[2], s[3], s[4]));
    }
    // The last posterize step used 4 levels after one with 8, and the gamma and balance steps that
    // follow must not disturb the count.
    EXPECT_EQ(shared.lazyTables().posterizeLevels, 4);
    EXPECT_NE(shared.lazyTables().gamma[0], 255) << "the gamma table stays built";
}

TEST(ColorOperations, FormatConversionsWidenAndPackWholeBuffers) {
    SurfaceEngine engine(0, 0, 32);
    // Source 2x2 holds four 16-bit 5:5:5 words in its first 8 bytes.
    engine.createSurface(SRC, 2, 2, 1);
    // Used again for the in-place case further down, which works because SRC is not created a
    // second time in this test.
    unsigned char* in = reinterpret_cast<unsigned char*>(engine.findSurface(SRC)->pixels);
    // Red, green, blue and white at full strength. Five bits widen by a shift of three, so 31
    // becomes 248 and not 255.
    const uint16_t words[4] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
    std::memcpy(in, words, sizeof words);
    // The filler has a non-zero alpha byte, so the zero alphas expected below show that widening
    // from 16 bits writes that byte.
    fillWith(engine, DST, 2, 2, 0xAAAAAAAAu);
    // p1 is the depth to convert to and p2 the depth to convert from. All four pixels are
    // converted although the rectangle is 1 x 1: the rectangle is ignored, but blit rejects a size
    // of zero or less.
    engine.blit(BlitRequest{DST, SRC, 0, 0, 0, 0, 1, 1, OP_CONVERT_FORMAT, 32, 16, 0, 0, NO_BLEND});
    const uint32_t* out = engine.findSurface(DST)->pixels;
    EXPECT_EQ(out[0], argb(0, 248, 0, 0));
    EXPECT_EQ(out[1], argb(0, 0, 248, 0));
    EXPECT_EQ(out[2], argb(0, 0, 0, 248));
    EXPECT_EQ(out[3], argb(0, 248, 248, 248));

    // 32 to 24 and back: colours survive, the alpha bytes of the widened
    // buffer are left as they were.
    const uint32_t colours[4] = {argb(1, 10, 20, 30), argb(2, 40, 50, 60), argb(3, 70, 80, 90), argb(4, 1, 2, 3)};
    std::memcpy(engine.findSurface(SRC)->pixels, colours, sizeof colours);
    // Four pixels of 3 bytes take 12 bytes, exactly what a 3 x 1 surface of 32-bit pixels holds.
    fillWith(engine, 3, 3, 1, 0);
    engine.blit(BlitRequest{3, SRC, 0, 0, 0, 0, 1, 1, OP_CONVERT_FORMAT, 24, 32, 0, 0, NO_BLEND});
    const unsigned char* packed = reinterpret_cast<const unsigned char*>(engine.findSurface(3)->pixels);
    // Packed pixels are stored blue first: argb(1, 10, 20, 30) becomes 30, 20, 10, and its alpha
    // is dropped.
    EXPECT_EQ(std::vector<unsigned char>(packed, packed + 6), (std::vector<unsigned char>{30, 20, 10, 60, 50, 40}));
    fillWith(engine, DST, 2, 2, 0xEE000000u);
    engine.blit(BlitRequest{DST, 3, 0, 0, 0, 0, 1, 1, OP_CONVERT_FORMAT, 32, 24, 0, 0, NO_BLEND});
    // Fetched again, because fillWith has created the destination anew since the last read.
    out = engine.findSurface(DST)->pixels;
    // The 3x1 surface holds 3 packed pixels.
    EXPECT_EQ(out[0], argb(0xEE, 10, 20, 30));
    EXPECT_EQ(out[2], argb(0xEE, 70, 80, 90));
    // The pixel count comes from the source's 3 x 1 size, not from its 12 bytes, so the fourth
    // pixel keeps its filler.
    EXPECT_EQ(out[3], 0xEE000000u);

    // Widened in place, the buffer gives what a second buffer gets.
    std::memcpy(in, words, sizeof words);
    // The 8 bytes of words grow to 16 in the same buffer. Writing pixel 0 first would cover words
    // 0 and 1 before word 1 had been read, and the error would carry through to the last pixel
    // checked below.
    engine.blit(BlitRequest{SRC, SRC, 0, 0, 0, 0, 1, 1, OP_CONVERT_FORMAT, 32, 16, 0, 0, NO_BLEND});
    const uint32_t* self = engine.findSurface(SRC)->pixels;
    EXPECT_EQ(self[0], argb(0, 248, 0, 0));
    EXPECT_EQ(self[3], argb(0, 248, 248, 248));

    // A destination too small for the converted pixels is left alone; so is
    // an unknown pair of formats.
    fillWith(engine, 4, 1, 1, 0x12345678u);
    // The source has four pixels and the destination room for one.
    engine.blit(BlitRequest{4, SRC, 0, 0, 0, 0, 1, 1, OP_CONVERT_FORMAT, 32, 24, 0, 0, NO_BLEND});
    engine.blit(BlitRequest{4, 4, 0, 0, 0, 0, 1, 1, OP_CONVERT_FORMAT, 32, 8, 0, 0, NO_BLEND});
    EXPECT_EQ(engine.findSurface(4)->pixels[0], 0x12345678u);
}

// OP_HSV of one pixel through the conversions one at a time.
uint32_t hsvOfPixel(uint32_t s, int dh, int ds, int dl) {
    // The limit is applied to the signed sum, before the cast to 16 bits. Hue 10 with offset -40
    // is -30 and becomes 0; cast first it would wrap to 65506 and end up at 360.
    auto limit = [](int v, int lo, int hi) { return static_cast<uint16_t>(v < lo ? lo : (v > hi ? hi : v)); };
    uint16_t h, sat, l;
    rgbToHsl(s & 0x00FFFFFFu, h, sat, l);
    uint32_t out = 0;
    hslToRgb(limit(h + dh, 0, 360), limit(sat + ds, 0, 100), limit(l + dl, 0, 100), out);
    return out;
}

// OP_HSV runs four pixels a step in single precision; every lane must round
// as the conversions do, at odd widths and starts off a four-pixel boundary,
// with grays (no hue) and pure colours among random ones.
TEST(ColorOperations, HsvOfManyPixelsMatchesTheConversionsOneAtATime) {
    // Small shifts are mixed with offsets that push hue, saturation or lightness past either
    // limit, up to 1000 and down to -1000.
    const int offsets[][3] = {{0, 0, 0},     {30, 20, -10},  {200, -50, 40}, {359, 100, -100},
                              {-40, 7, -7},  {1000, -3, 70}, {-1000, 1000, 0}, {120, 0, 51}};
    // With four pixels to a step, 1 is only a remainder, 5 is one step and one left over, 8 is
    // whole steps, and 131 is 32 steps and three left over.
    const int widths[] = {1, 5, 8, 131};
    // The blits are not clipped, so the surface must hold the widest run: 3 + 131 = 134 source
    // columns and 2 + 131 = 133 destination columns fit in 136.
    const int surfaceWidth = 136, rows = 40;
    // Fixed, so each run sees the same pixels. It must not be 0, as the shifts and exclusive ors
    // below would then yield 0 for ever.
    uint32_t seed = 88172645u;
    SurfaceEngine engine(0, 0, 32);
    engine.createSurface(SRC, surfaceWidth, rows, 0);
    Surface* src = engine.findSurface(SRC);
    for (int i = 0; i < surfaceWidth * rows; ++i) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        uint32_t c = seed;
        // The three overrides are tested in turn and a later one wins: pixel 77 divides by 7 and
        // by 11 and ends up with two equal channels, not gray.
        if (i % 7 == 0) c = (seed & 0xFF000000u) | (seed & 0xFF) * 0x010101u;              // gray
        // Blue is copied into green and red becomes 0, so two channels tie for the largest value.
        if (i % 11 == 0) c = (seed & 0xFF0000FFu) | (seed & 0xFF) << 8;                      // two equal
        // The shift is 0, 8 or 16, which sets just blue, green or red to 255.
        if (i % 13 == 0) c = 0xFFu << (8 * (seed % 3)) | (seed & 0xFF000000u);                // primary
        src->pixels[i] = c;
    }
    for (const auto& o : offsets) {
        for (int width : widths) {
            engine.createSurface(DST, surfaceWidth, rows, 1);
            Surface* dst = engine.findSurface(DST);
            // The two starts differ, so skipping the same number of pixels cannot bring source and
            // destination to a four-pixel boundary together.
            const int dstX = 2, srcX = 3;
            engine.blit(BlitRequest{DST, SRC, dstX, 0, srcX, 0, width, rows, OP_HSV, o[0], o[1], o[2], 0, NO_BLEND});
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Rows are surfaceWidth pixels apart, whatever the width of the blit.
                    uint32_t s = src->pixels[y * surfaceWidth + srcX + x];
                    ASSERT_EQ(dst->pixels[y * surfaceWidth + dstX + x], hsvOfPixel(s, o[0], o[1], o[2]))
                        << std::hex << "source " << s << std::dec << ", offsets " << o[0] << " " << o[1] << " "
                        << o[2] << ", width " << width << " at (" << x << ", " << y << ")";
                }
            }
        }
    }

    // A destination one pixel to the right of its source in the same row reads
    // each pixel after the one before it was changed, as one pixel at a time does.
    std::vector<uint32_t> row(src->pixels, src->pixels + surfaceWidth);
    engine.blit(BlitRequest{SRC, SRC, 1, 0, 0, 0, surfaceWidth - 1, 1, OP_HSV, 30, 20, -10, 0, NO_BLEND});
    // row[x - 1] is already converted when it is used, so pixel x is pixel 0 converted x times.
    // Loading four source pixels at once would pick up neighbours not yet changed and fail here.
    for (int x = 1; x < surfaceWidth; ++x) {
        row[x] = hsvOfPixel(row[x - 1], 30, 20, -10);
        ASSERT_EQ(src->pixels[x], row[x]) << x;
    }
}

TEST(ColorSpace, ConversionsOfThePrimariesAndGrays) {
    const struct {
        uint32_t colour;
        // Hue is in degrees, saturation and lightness in percent. Black, white and gray have no
        // hue and are expected to report 0.
        int hue, saturation, lightness;
    } cases[] = {
        {0xFF0000, 0, 100, 50},   {0x00FF00, 120, 100, 50}, {0x0000FF, 240, 100, 50}, {0xFFFF00, 60, 100, 50},
        {0x000000, 0, 0, 0},      {0xFFFFFF, 0, 0, 100},    {0x808080, 0, 0, 50},     {0xFF00FF, 300, 100, 50},
    };
    for (const auto& c : cases) {
        uint16_t h, s, l;
        rgbToHsl(c.colour, h, s, l);
        EXPECT_EQ(h, c.hue) << std::hex << c.colour;
        EXPECT_EQ(s, c.saturation) << std::hex << c.colour;
        EXPECT_EQ(l, c.lightness) << std::hex << c.colour;
        // Grays are not converted back, since whole percents lose detail: 0x80 has lightness 50,
        // and half of 255 is cut to 127.
        if (c.saturation == 100) {
            // Starts as junk in all four bytes, so the comparison also shows that hslToRgb clears
            // the top byte.
            uint32_t back = 0xDEADBEEF;
            hslToRgb(h, s, l, back);
            EXPECT_EQ(back, c.colour);
        }
    }
    // Between the bounds 0 and 1 the channel rises over the first 60 degrees, so 30 gives half of
    // 255, cut to 127. It is still full at 179 and has fallen to the lower bound at 240.
    EXPECT_EQ(hueToChannel(0.0f, 1.0f, 30), 127);
    EXPECT_EQ(hueToChannel(0.0f, 1.0f, 179), 255);
    EXPECT_EQ(hueToChannel(0.0f, 1.0f, 240), 0);
}

}  // namespace
