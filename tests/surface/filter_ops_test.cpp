// The documented results of the filter and effect operations, their agreement
// with ImageMagick's Laplacian filters, the coordinate-map caches, the random
// noise and the engine's scratch surfaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "surface/pixel_math.h"
#include "surface/surface_engine.h"
#include "tests/support/fixtures.h"

namespace {

const int DST = 1, SRC = 2;

uint32_t argb(int a, int r, int g, int b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

void fillWith(SurfaceEngine& engine, int id, int width, int height, uint32_t value) {
    engine.createSurface(id, width, height, 0);
    Surface* s = engine.findSurface(id);
    for (int i = 0; i < width * height; ++i) s->pixels[i] = value;
}

void fillRandom(SurfaceEngine& engine, int id, int width, int height, uint32_t seed) {
    engine.createSurface(id, width, height, 0);
    Surface* s = engine.findSurface(id);
    uint32_t x = seed * 2654435761u + 1;
    for (int i = 0; i < width * height; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s->pixels[i] = x;
    }
}

std::vector<uint32_t> pixelsOf(SurfaceEngine& engine, int id) {
    const Surface* s = engine.findSurface(id);
    return std::vector<uint32_t>(s->pixels, s->pixels + static_cast<size_t>(s->width) * s->height);
}

BlitRequest request(int op, int width, int height, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0) {
    return BlitRequest{DST, SRC, 0, 0, 0, 0, width, height, op, p1, p2, p3, p4, NO_BLEND};
}

std::vector<uint32_t> readRaw(const char* name) {
    std::vector<unsigned char> bytes = lmtest::readFixture(name);
    std::vector<uint32_t> pixels(bytes.size() / 4);
    if (!pixels.empty()) std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    return pixels;
}

// Kernel pairs 4 to 6 have no vertical kernel: with strength 1 each inner
// channel is the kernel's response clamped to 0..255, which is what
// ImageMagick's correlation writes (tests/fixtures/effects/make_im_fixtures.sh).
TEST(FilterOperations, LaplacianEdgesMatchImageMagick) {
    const int w = 24, h = 16;
    std::vector<uint32_t> source = readRaw("effects/im_source.bgra");
    ASSERT_EQ(source.size(), size_t(w * h));
    const struct {
        int kernel;
        const char* fixture;
    } cases[] = {{4, "effects/im_laplace4.bgra"}, {5, "effects/im_laplace8.bgra"}, {6, "effects/im_laplace_diagonal.bgra"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<uint32_t> expected = readRaw(c.fixture);
        ASSERT_EQ(expected.size(), source.size());
        SurfaceEngine engine(0, 0, 32);
        fillWith(engine, DST, w, h, 0x5A5A5A5Au);
        engine.createSurface(SRC, w, h, 0);
        std::memcpy(engine.findSurface(SRC)->pixels, source.data(), source.size() * 4);
        engine.blit(request(OP_EDGE_DETECT, w, h, c.kernel, 1));
        const uint32_t* out = engine.findSurface(DST)->pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool inner = x > 0 && y > 0 && x < w - 1 && y < h - 1;
                ASSERT_EQ(out[y * w + x], inner ? expected[y * w + x] : 0x5A5A5A5Au) << x << ", " << y;
            }
    }
}

TEST(FilterOperations, SobelSeesOnlyRisingEdgesAndStrengthZeroClearsColours) {
    SurfaceEngine engine(0, 0, 32);
    engine.createSurface(SRC, 4, 3, 0);
    Surface* src = engine.findSurface(SRC);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) src->pixels[y * 4 + x] = x < 2 ? argb(40, 0, 0, 0) : argb(41, 255, 255, 255);
    fillWith(engine, DST, 4, 3, 0x11111111u);
    engine.blit(request(OP_EDGE_DETECT, 4, 3, 3, 1));
    // Inner pixels (1, 1) and (2, 1): gx = 1020 clamps to 255, gy = 0.
    EXPECT_EQ(engine.findSurface(DST)->pixels[5], argb(40, 255, 255, 255));
    EXPECT_EQ(engine.findSurface(DST)->pixels[6], argb(41, 255, 255, 255));
    EXPECT_EQ(engine.findSurface(DST)->pixels[0], 0x11111111u);
    // The reversed edge answers negatively: 0.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) src->pixels[y * 4 + x] = x < 2 ? argb(40, 255, 255, 255) : argb(41, 0, 0, 0);
    engine.blit(request(OP_EDGE_DETECT, 4, 3, 3, 1));
    EXPECT_EQ(engine.findSurface(DST)->pixels[5], argb(40, 0, 0, 0));
    engine.blit(request(OP_EDGE_DETECT, 4, 3, 3, 0));
    EXPECT_EQ(engine.findSurface(DST)->pixels[5], argb(40, 0, 0, 0));
    EXPECT_EQ(engine.findSurface(DST)->pixels[6], argb(41, 0, 0, 0));
}

// Operations documented to leave the colours of the rectangle as they were.
TEST(FilterOperations, NeutralSettingsCopyTheColours) {
    const struct {
        const char* what;
        int op, p1, p2, p3;
        bool alphaZero;   // the operation writes alpha 0
    } cases[] = {
        {"mosaic of 1-pixel blocks", OP_MOSAIC, 1, 0, 0, false},
        {"noise at level 256", OP_NOISE, 256, 256, 256, false},
        {"raster rows with amplitude 0", OP_RASTER, 0, 0, 33, false},
        {"raster columns with amplitude 0", OP_RASTER, 1, 0, 33, false},
        {"sharpness 100 on eight neighbours", OP_SHARPNESS, 100, 0, 0, true},
        {"sharpness 100 on four neighbours", OP_SHARPNESS, 100, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceEngine engine(0, 0, 32);
        fillWith(engine, DST, 17, 17, 0);
        fillRandom(engine, SRC, 17, 17, 3);
        int side = 13;
        BlitRequest r = request(c.op, side, side, c.p1, c.p2, c.p3);
        r.dstX = r.dstY = 17 - side;
        engine.blit(r);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                uint32_t s = *pixelAt(engine.findSurface(SRC), x, y);
                uint32_t d = *pixelAt(engine.findSurface(DST), 17 - side + x, 17 - side + y);
                ASSERT_EQ(d, c.alphaZero ? (s & 0x00FFFFFFu) : s) << x << ", " << y;
            }
    }
}

TEST(FilterOperations, OutlineBordersAreAtMostHalfTheShorterSide) {
    SurfaceEngine engine(0, 0, 32);
    fillWith(engine, DST, 40, 110, argb(1, 1, 1, 1));
    fillWith(engine, SRC, 30, 100, argb(200, 9, 9, 9));
    BlitRequest r = request(OP_OUTLINE, 30, 100, 250, 10, 20, 40);
    r.dstX = 5;
    r.dstY = 7;
    engine.blit(r);
    const Surface* d = engine.findSurface(DST);
    // The left and right strips are 15 wide each: every column is border.
    for (int y = 7; y < 107; ++y)
        for (int x = 5; x < 35; ++x) ASSERT_EQ(*pixelAt(d, x, y), argb(0, 250, 10, 20)) << x << ", " << y;
    EXPECT_EQ(*pixelAt(d, 4, 50), argb(1, 1, 1, 1));
    EXPECT_EQ(*pixelAt(d, 35, 50), argb(1, 1, 1, 1));
    // Narrower borders leave the copied inside.
    r.p4 = 2;
    engine.blit(r);
    EXPECT_EQ(*pixelAt(d, 7, 9), argb(200, 9, 9, 9));
    EXPECT_EQ(*pixelAt(d, 6, 50), argb(0, 250, 10, 20));
    EXPECT_EQ(*pixelAt(d, 20, 105), argb(0, 250, 10, 20));
}

TEST(FilterOperations, LensOfDepthZeroFillsTheCircleWithTheCentrePixel) {
    SurfaceEngine engine(0, 0, 32);
    fillWith(engine, DST, 20, 20, 0);
    fillRandom(engine, SRC, 20, 20, 9);
    engine.blit(request(OP_LENS, 20, 20, 0));
    uint32_t centre = *pixelAt(engine.findSurface(SRC), 10, 10);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            int i = y - 10, j = x - 10;
            ASSERT_EQ(*pixelAt(engine.findSurface(DST), x, y), i * i + j * j < 100 ? centre : 0u) << x << ", " << y;
        }
}

// The map depends on the depth, the radius (half the rectangle's width) and
// the source's size; a clipped preview must not leave its smaller map for the
// full-size apply, and a polar map in the same block must not pass for one.
TEST(FilterOperations, LensMapCacheIsKeyedOnEverythingTheMapDependsOn) {
    auto fullApply = [](SurfaceEngine& engine) {
        fillWith(engine, DST, 32, 32, 0);
        engine.blit(request(OP_LENS, 32, 32, 6));
        return pixelsOf(engine, DST);
    };
    SurfaceEngine fresh(0, 0, 32);
    fillRandom(fresh, SRC, 32, 32, 4);
    std::vector<uint32_t> expected = fullApply(fresh);

    SurfaceEngine engine(0, 0, 32);
    fillRandom(engine, SRC, 32, 32, 4);
    fillWith(engine, DST, 32, 32, 0);
    engine.clipRect().set(0, 0, 20, 32);
    BlitRequest preview = request(OP_LENS | OP_CLIP, 32, 32, 6);
    engine.blit(preview);
    EXPECT_NE(engine.findSurface(SRC)->aux, nullptr);
    EXPECT_EQ(fullApply(engine), expected) << "the clipped preview's map was used for the full apply";

    // The same request again reuses the map.
    const unsigned char* map = engine.findSurface(SRC)->aux;
    EXPECT_EQ(fullApply(engine), expected);
    EXPECT_EQ(engine.findSurface(SRC)->aux, map);

    // A polar map in the same block is not taken for a lens map, nor the other way round.
    BlitRequest polar = request(OP_POLAR, 32, 32, 6, 16);
    engine.blit(polar);
    EXPECT_EQ(fullApply(engine), expected);
    // And back: the polar map is rebuilt, not read from the lens map.
    SurfaceEngine freshPolar(0, 0, 32);
    fillRandom(freshPolar, SRC, 32, 32, 4);
    fillWith(freshPolar, DST, 32, 32, 0);
    freshPolar.blit(polar);
    fillWith(engine, DST, 32, 32, 0);
    engine.blit(polar);
    EXPECT_EQ(pixelsOf(engine, DST), pixelsOf(freshPolar, DST));
}

TEST(FilterOperations, LensNeedsTwoRadiiOfSourceRows) {
    SurfaceEngine engine(0, 0, 32);
    fillWith(engine, DST, 20, 20, 0x01020304u);
    fillRandom(engine, SRC, 20, 8, 5);
    engine.blit(request(OP_LENS, 20, 8, 3));
    for (uint32_t p : pixelsOf(engine, DST)) ASSERT_EQ(p, 0x01020304u);
}

// Rows beyond 32767 keep their place: a surface 2 wide and 40,000 high, the
// centre at its top-left corner, so that row i lies at distance i.
TEST(FilterOperations, PolarMapHoldsCoordinatesOfTallSurfaces) {
    const int h = 40000;
    SurfaceEngine engine(0, 0, 32);
    engine.createSurface(SRC, 2, h, 0);
    Surface* src = engine.findSurface(SRC);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 2; ++x) src->pixels[y * 2 + x] = static_cast<uint32_t>(y) << 1 | static_cast<uint32_t>(x);
    fillWith(engine, DST, 2, h, 0xFFFFFFFFu);
    engine.blit(request(OP_POLAR, 2, h, 0, 0));
    const Surface* dst = engine.findSurface(DST);
    for (int y = 1; y < h; ++y) ASSERT_EQ(dst->pixels[y * 2] >> 1, static_cast<uint32_t>(y)) << y;
}

TEST(FilterOperations, PolarMapFollowsTheCentre) {
    SurfaceEngine engine(0, 0, 32);
    fillRandom(engine, SRC, 23, 17, 6);
    fillWith(engine, DST, 23, 17, 0);
    engine.blit(request(OP_POLAR, 23, 17, 11, 8));
    engine.blit(request(OP_POLAR, 23, 17, 3, 15));
    SurfaceEngine fresh(0, 0, 32);
    fillRandom(fresh, SRC, 23, 17, 6);
    fillWith(fresh, DST, 23, 17, 0);
    fresh.blit(request(OP_POLAR, 23, 17, 3, 15));
    EXPECT_EQ(pixelsOf(engine, DST), pixelsOf(fresh, DST));
}

// Operations that read around a pixel or through a map, run with the source
// as their destination, give what they give into a second surface.
TEST(FilterOperations, InPlaceRunsReadTheSourceAsItWas) {
    const struct {
        const char* what;
        int op, p1, p2, p3;
    } cases[] = {
        {"edge detection", OP_EDGE_DETECT, 3, 2, 0},     {"smoothing filter", OP_FILTER, 0, 0, 0},
        {"sharpness, eight", OP_SHARPNESS, 900, 0, 0},   {"sharpness, four", OP_SHARPNESS, 0, 1, 0},
        {"lens", OP_LENS, 4, 0, 0},                      {"lens, negative depth", OP_LENS, -7, 0, 0},
        {"polar", OP_POLAR, 5, 12, 0},                   {"raster rows", OP_RASTER, 0, 6, 10},
        {"raster columns", OP_RASTER, 1, 7, 0},          {"raster columns upward", OP_RASTER, 1, -7, 0},
        {"mosaic", OP_MOSAIC, 4, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceEngine engine(0, 0, 32);
        // The second surface starts as a copy, so that what an operation
        // leaves alone is the same in both.
        fillRandom(engine, SRC, 18, 18, 8);
        fillRandom(engine, DST, 18, 18, 8);
        std::vector<uint32_t> before = pixelsOf(engine, SRC);
        engine.blit(request(c.op, 18, 18, c.p1, c.p2, c.p3));
        BlitRequest self = request(c.op, 18, 18, c.p1, c.p2, c.p3);
        self.dstId = SRC;
        engine.blit(self);
        ASSERT_NE(pixelsOf(engine, SRC), before);
        EXPECT_EQ(pixelsOf(engine, SRC), pixelsOf(engine, DST));
    }
}

TEST(FilterOperations, NoiseMixesOneRandomGrayPerPixel) {
    SurfaceEngine engine(0, 0, 32);
    fillRandom(engine, SRC, 64, 64, 10);
    fillWith(engine, DST, 64, 64, 0xFFFFFFFFu);
    // Level 0: gray noise with alpha 0, every value about as likely.
    engine.blit(request(OP_NOISE, 64, 64, 0, 0, 0));
    std::set<uint32_t> grays;
    long long sum = 0;
    for (uint32_t p : pixelsOf(engine, DST)) {
        ASSERT_EQ(p, (p & 0xFF) * 0x010101u);
        grays.insert(p);
        sum += p & 0xFF;
    }
    EXPECT_GT(grays.size(), 240u);
    EXPECT_NEAR(static_cast<double>(sum) / 4096.0, 127.5, 8.0);
    std::vector<uint32_t> first = pixelsOf(engine, DST);
    engine.blit(request(OP_NOISE, 64, 64, 0, 0, 0));
    EXPECT_NE(pixelsOf(engine, DST), first) << "a second run draws new numbers";

    // Green and blue at level 0 show the noise n; red is n + T[level][s - n].
    const int levels[] = {1, 100, 128, 255};
    for (int level : levels) {
        engine.blit(request(OP_NOISE, 64, 64, level, 0, 0));
        const Surface* src = engine.findSurface(SRC);
        const Surface* dst = engine.findSurface(DST);
        for (int i = 0; i < 64 * 64; ++i) {
            uint32_t d = dst->pixels[i];
            int n = channelB(d);
            ASSERT_EQ(channelG(d), n);
            ASSERT_EQ(channelA(d), 0);
            ASSERT_EQ(channelR(d), n + translucentStep(level, channelR(src->pixels[i]) - n)) << level;
        }
    }
}

TEST(FilterOperations, DisplacementReadsACopyOfTheDestinationKeptAsScratch) {
    SurfaceEngine engine(0, 0, 32);
    fillRandom(engine, DST, 9, 7, 11);
    fillWith(engine, SRC, 9, 7, argb(128, 0, 0, 0));
    std::vector<uint32_t> before = pixelsOf(engine, DST);
    engine.blit(request(OP_DISPLACEMENT_MAP, 9, 7, 100, 100));
    EXPECT_EQ(pixelsOf(engine, DST), before) << "alpha 128 moves nothing";
    ASSERT_NE(engine.findSurface(-2), nullptr);
    // The scratch copy is refreshed: a changed destination moves its new pixels.
    fillWith(engine, DST, 9, 7, argb(1, 2, 3, 4));
    fillWith(engine, SRC, 9, 7, argb(255, 0, 0, 0));   // m = 127: everything from the far corner
    *pixelAt(engine.findSurface(DST), 8, 6) = argb(9, 9, 9, 9);
    engine.blit(request(OP_DISPLACEMENT_MAP, 9, 7, 100, 100));
    for (uint32_t p : pixelsOf(engine, DST)) ASSERT_EQ(p, argb(9, 9, 9, 9));
    // The scratch surface itself is never a side of the operation.
    BlitRequest self = request(OP_DISPLACEMENT_MAP, 9, 7, 100, 100);
    self.srcId = -2;
    fillWith(engine, DST, 9, 7, argb(1, 2, 3, 4));
    engine.blit(self);
    EXPECT_EQ(engine.findSurface(DST)->pixels[0], argb(1, 2, 3, 4));
}

TEST(FilterOperations, ColourKeyNeverCopiesTheKeyWhateverItsAlpha) {
    SurfaceEngine engine(0, 0, 32);
    engine.createSurface(SRC, 4, 1, 0);
    uint32_t* s = engine.findSurface(SRC)->pixels;
    s[0] = argb(0, 10, 20, 30);
    s[1] = argb(255, 10, 20, 30);
    s[2] = argb(77, 10, 20, 31);
    s[3] = argb(200, 0, 0, 0);
    fillWith(engine, DST, 4, 1, argb(5, 5, 5, 5));
    engine.blit(request(OP_COLOR_KEY, 4, 1, 10, 20, 30, 0));
    EXPECT_EQ(pixelsOf(engine, DST), (std::vector<uint32_t>{argb(5, 5, 5, 5), argb(5, 5, 5, 5), s[2], s[3]}));
    fillWith(engine, DST, 4, 1, argb(5, 5, 5, 5));
    engine.blit(request(OP_COLOR_KEY, 4, 1, 10, 20, 30, 1));
    EXPECT_EQ(pixelsOf(engine, DST),
              (std::vector<uint32_t>{argb(5, 5, 5, 5), argb(5, 5, 5, 5), argb(5, 10, 20, 31), argb(5, 0, 0, 0)}));
}

TEST(FilterOperations, BlurUsesAndRemovesItsScratchSurfaceAndKeepsTheSourceAlpha) {
    SurfaceEngine engine(0, 0, 32);
    fillRandom(engine, SRC, 30, 20, 12);
    fillWith(engine, DST, 30, 20, 0);
    engine.blit(request(OP_BLUR, 30, 20, 10, 2));
    EXPECT_EQ(engine.findSurface(-1), nullptr);
    const Surface* src = engine.findSurface(SRC);
    const Surface* dst = engine.findSurface(DST);
    int changed = 0;
    for (int i = 0; i < 600; ++i) {
        ASSERT_EQ(dst->pixels[i] >> 24, src->pixels[i] >> 24);
        changed += (dst->pixels[i] & 0xFFFFFF) != (src->pixels[i] & 0xFFFFFF);
    }
    EXPECT_GT(changed, 500);
    // 1 percent of 30 x 20 is under one pixel: the shrunk picture keeps one
    // pixel each way, so every colour is the one colour it holds.
    engine.blit(request(OP_BLUR, 30, 20, 1, 0));
    for (int i = 0; i < 600; ++i) ASSERT_EQ(dst->pixels[i] & 0xFFFFFF, dst->pixels[0] & 0xFFFFFF);
    // The scratch id is never a side of the operation.
    BlitRequest scratch = request(OP_BLUR, 30, 20, 10, 0);
    fillWith(engine, -1, 30, 20, 7);
    scratch.dstId = -1;
    EXPECT_EQ(engine.blit(scratch), 1);
    EXPECT_EQ(engine.findSurface(-1)->pixels[0], 7u);
}

TEST(FilterOperations, TransitionsNeedTheirOtherSurfaces) {
    SurfaceEngine engine(0, 0, 32);
    fillWith(engine, DST, 10, 6, 0x01010101u);
    fillRandom(engine, SRC, 10, 6, 13);
    // No surface after the source: the squeeze does nothing.
    EXPECT_EQ(engine.blit(request(OP_SQUEEZE, 10, 6, 30, 1)), 1);
    // Blinds with a second surface of another size do nothing.
    fillRandom(engine, 30, 11, 6, 14);
    EXPECT_EQ(engine.blit(request(OP_BLINDS, 10, 6, 30, 0, 3)), 1);
    for (uint32_t p : pixelsOf(engine, DST)) ASSERT_EQ(p, 0x01010101u);
    // With the squeeze's neighbour at progress 0 the source is copied; at 100
    // the left half is the source's, the right half the neighbour's.
    fillRandom(engine, SRC + 1, 10, 6, 15);
    engine.blit(request(OP_SQUEEZE, 10, 6, 0, 0));
    EXPECT_EQ(pixelsOf(engine, DST), pixelsOf(engine, SRC));
    engine.blit(request(OP_SQUEEZE, 10, 6, 100, 0));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(*pixelAt(engine.findSurface(DST), x, y), *pixelAt(engine.findSurface(x < 5 ? SRC : SRC + 1), x, y));
}

}  // namespace
