// The documented results of the flips, rotations and resamplers, ImageMagick's
// flips and quarter turns of the same pictures, pictures too wide for 32-bit
// positions, and parameters out of their ranges.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "surface/surface_engine.h"
#include "tests/support/fixtures.h"

namespace {

// Exercises the engine's geometric blits on small surfaces whose results can be worked out by hand
// or compared with stored pictures. A test builds its own engine, fills surfaces through
// makeSurface, runs a BlitRequest, usually one from request, and reads the destination back with
// pixel or pixelsOf. Surfaces have to exist before the blit and before any read, as the readers
// use the looked-up pointer unchecked. Destinations start with known pixels, so a pixel the
// operation left alone can be told from one it wrote. The table-driven tests take a new engine per
// case, so nothing carries over from one case to the next.
const int DST = 1, SRC = 2;

// Channels must lie in 0 to 255, since nothing is masked: a red of 256 would spill into the alpha
// bits.
uint32_t argb(int a, int r, int g, int b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// A surface holding the given pixels, or numbered ones (pixel i = i * 0x01030507 + 1).
void makeSurface(SurfaceEngine& engine, int id, int width, int height, const std::vector<uint32_t>& pixels = {}) {
    // A fatal assertion returns only from this helper, so the calling test runs on after a failure
    // here.
    ASSERT_EQ(engine.createSurface(id, width, height, 0), 0);
    Surface* s = engine.findSurface(id);
    size_t count = static_cast<size_t>(width) * height;
    // The multiplier is odd, so numbered pixels are distinct for all 32-bit indices, and a pixel
    // fetched from the wrong place shows up. A non-empty list must hold at least width * height
    // entries, because it is indexed without a check.
    for (size_t i = 0; i < count; ++i) s->pixels[i] = pixels.empty() ? uint32_t(i) * 0x01030507u + 1 : pixels[i];
}

// Returns a copy, so a result can be kept while the surface is blitted to or created again.
std::vector<uint32_t> pixelsOf(SurfaceEngine& engine, int id) {
    Surface* s = engine.findSurface(id);
    return std::vector<uint32_t>(s->pixels, s->pixels + static_cast<size_t>(s->width) * s->height);
}

uint32_t pixel(SurfaceEngine& engine, int id, int x, int y) {
    Surface* s = engine.findSurface(id);
    return s->pixels[static_cast<size_t>(y) * s->width + x];
}

// Both positions stay at (0, 0), and width and height give the source rectangle. The meaning of p1
// to p4 depends on the operation: stretches take the target size in p1 and p2, rotations the angle
// in hundredths of a degree in p1 and the centre in p2 and p3.
BlitRequest request(int op, int width, int height, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0) {
    return BlitRequest{DST, SRC, 0, 0, 0, 0, width, height, op, p1, p2, p3, p4, NO_BLEND};
}

TEST(Stretch, AtTheSameSizeCopiesTheRectangle) {
    for (int filter : {0, int(STRETCH_BILINEAR)}) {
        SurfaceEngine engine(0, 0, 32);
        makeSurface(engine, SRC, 9, 7);
        makeSurface(engine, DST, 5, 4, std::vector<uint32_t>(20, 0));
        BlitRequest r = request(OP_STRETCH, 5, 4, 5, 4, 0, filter);
        // The 5 x 4 rectangle then covers columns 3 to 7 and rows 2 to 5 of the 9 x 7 source, so a
        // blit that ignored the source position would fail.
        r.srcX = 3;
        r.srcY = 2;
        engine.blit(r);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(pixel(engine, DST, x, y), pixel(engine, SRC, 3 + x, 2 + y)) << "filter " << filter;
    }
}

TEST(Stretch, NearestRepeatsEachSourcePixelWithoutHalfPixelOffset) {
    SurfaceEngine engine(0, 0, 32);
    makeSurface(engine, SRC, 2, 1, {0x11111111, 0x22222222});
    makeSurface(engine, DST, 4, 1, {0, 0, 0, 0});
    // Each step is half a source pixel: positions 0, 0.5, 1 and 1.5 round down to 0, 0, 1 and 1.
    engine.blit(request(OP_STRETCH, 2, 1, 4, 1));
    EXPECT_EQ(pixelsOf(engine, DST), (std::vector<uint32_t>{0x11111111, 0x11111111, 0x22222222, 0x22222222}));
}

TEST(Bilinear, TwoByTwoToFourByFourHasTwoPixelBandsAndMeansInside) {
    SurfaceEngine engine(0, 0, 32);
    const uint32_t p00 = argb(10, 0, 100, 255), p10 = argb(21, 255, 0, 0), p01 = argb(30, 7, 8, 9),
                   p11 = argb(41, 1, 1, 1);
    makeSurface(engine, SRC, 2, 2, {p00, p10, p01, p11});
    makeSurface(engine, DST, 4, 4, std::vector<uint32_t>(16, 0));
    engine.blit(request(OP_BILINEAR, 2, 2, 4, 4));
    // Inner pixel (1, 1): weights 8 and 8, the floor of the mean of the four.
    auto mean = [&](int shift) {
        // Shifts bind tighter than &, so each term is one channel. The alphas add up to 10 + 21 +
        // 30 + 41 = 102 and give 25; rounding 25.5 up would give 26 and fail.
        return ((p00 >> shift & 255) + (p10 >> shift & 255) + (p01 >> shift & 255) + (p11 >> shift & 255)) / 4;
    };
    EXPECT_EQ(pixel(engine, DST, 1, 1), uint32_t(mean(24) << 24 | mean(16) << 16 | mean(8) << 8 | mean(0)));
    // Both bands (columns and rows 2 and 3): the pixel at the position, (1, 1).
    EXPECT_EQ(pixel(engine, DST, 2, 2), p11);
    EXPECT_EQ(pixel(engine, DST, 3, 3), p11);
    // Right band, inner row 1, at column 1: vertical only, p10 + floor((p11 - p10) * 8 / 16).
    uint32_t expected = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int a = p10 >> shift & 255, c = p11 >> shift & 255;
        int d = c - a;
        // Division truncates toward zero, so a negative difference is negated, halved rounding up,
        // and negated back to get the floor: -3 gives -2, not -1. Red goes from 255 to 1 here, so
        // d is -254 and v is 128.
        int v = a + (d >= 0 ? d / 2 : -((-d + 1) / 2));
        expected |= uint32_t(v) << shift;
    }
    EXPECT_EQ(pixel(engine, DST, 2, 1), expected);
    // Bottom band, row 1, column 1: along the row with the 8-bit weight 128.
    expected = 0;
    // Both products are added before the single shift, so rounding happens once: alpha is (128 *
    // 30 + 128 * 41) >> 8 = 35.
    for (int shift = 0; shift < 32; shift += 8)
        expected |= uint32_t(((128 * (p01 >> shift & 255)) + 128 * (p11 >> shift & 255)) >> 8) << shift;
    EXPECT_EQ(pixel(engine, DST, 1, 2), expected);
}

TEST(Bicubic, AtAWholeSourcePositionTheDirectNeighboursWeighNothing) {
    // 1:1 at (2, 2): the centre weighs 4096, its four direct neighbours 0, the
    // diagonals -436 each; with centre and diagonals 100 the result is 100
    // whatever the direct neighbours hold.
    SurfaceEngine engine(0, 0, 32);
    std::vector<uint32_t> px(25, argb(100, 100, 100, 100));
    // In a row-major 5 x 5 picture the centre is index 12, and these are the pixels above, left,
    // right and below it. Their channels are at the extremes, so even a small weight on them would
    // tend to move the result off 100.
    for (int i : {7, 11, 13, 17}) px[i] = argb(255, 255, 0, 255);
    makeSurface(engine, SRC, 5, 5, px);
    makeSurface(engine, DST, 5, 5, std::vector<uint32_t>(25, 0));
    engine.blit(request(OP_BICUBIC, 5, 5, 5, 5));
    EXPECT_EQ(pixel(engine, DST, 2, 2), argb(100, 100, 100, 100));
}

TEST(Rotate, ByZeroAboutTheOriginCopiesTheOverlapAndLeavesTheRest) {
    SurfaceEngine engine(0, 0, 32);
    makeSurface(engine, SRC, 4, 3);
    makeSurface(engine, DST, 6, 2, std::vector<uint32_t>(12, 0xABABABAB));
    // The 1 x 1 rectangle does not limit a rotation: all four source columns are expected in the
    // destination, and columns 4 and 5 keep their filler because no source pixel lies there.
    engine.blit(request(OP_ROTATE, 1, 1, 0, 0, 0));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(pixel(engine, DST, x, y), x < 4 ? pixel(engine, SRC, x, y) : 0xABABABABu) << x << "," << y;
}

TEST(Rotate, HalfTurnAboutFiveFiveMirrorsAroundTenMinusX) {
    SurfaceEngine engine(0, 0, 32);
    makeSurface(engine, SRC, 10, 10);
    makeSurface(engine, DST, 10, 10, std::vector<uint32_t>(100, 0xABABABAB));
    // OP_CLIP is ignored: the rotation scans the whole destination.
    engine.clipRect().set(0, 0, 1, 1);
    // 18000 hundredths is 180 degrees, and pixel (5, 5) maps to itself. Destination column 0 would
    // need source column 10, one past the last, so column 0 and likewise row 0 keep the filler.
    engine.blit(request(OP_ROTATE | OP_CLIP, 3, 3, 18000, 5, 5));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(pixel(engine, DST, x, y), x == 0 || y == 0 ? 0xABABABABu : pixel(engine, SRC, 10 - x, 10 - y))
                << x << "," << y;
}

TEST(AlphaRotate, BlendsBySourceAlphaAndKeepsTheDestinationAlpha) {
    SurfaceEngine engine(0, 0, 32);
    makeSurface(engine, SRC, 1, 1, {argb(128, 200, 0, 100)});
    makeSurface(engine, DST, 1, 1, {argb(7, 0, 200, 100)});
    // Red is 200 + (-25400 >> 8) = 200 - 100 = 100, because the shift rounds -99.2 down; green is
    // 25400 >> 8 = 99. Blue is 100 on both sides and stays so.
    engine.blit(request(OP_ALPHA_ROTATE, 1, 1, 0, 0, 0, 0));
    // x + floor((d - x) * (255 - 128) / 256) per channel.
    EXPECT_EQ(pixel(engine, DST, 0, 0), argb(7, 200 + (-200 * 127 >> 8), 0 + (200 * 127 >> 8), 100));
}

struct DoesNothing {
    const char* what;
    BlitRequest r;
};

TEST(Geometry, UnknownDirectionsAndQuarterTurnsDoNothing) {
    const DoesNothing cases[] = {
        {"flip 3", request(OP_FLIP, 4, 3, 3)},
        {"flip -1", request(OP_FLIP, 4, 3, -1)},
        {"quarter turn 180", request(OP_ROTATE_90, 4, 3, 180)},
        {"quarter turn 0", request(OP_ROTATE_90, 4, 3, 0)},
        {"quarter turn -90", request(OP_ROTATE_90, 4, 3, -90)},
    };
    for (const DoesNothing& c : cases) {
        SurfaceEngine engine(0, 0, 32);
        // A 4 x 3 rectangle fits these 4 x 4 surfaces both upright and turned, so only the unknown
        // parameter can be the reason that nothing is drawn.
        makeSurface(engine, SRC, 4, 4);
        makeSurface(engine, DST, 4, 4, std::vector<uint32_t>(16, 0x5A5A5A5A));
        engine.blit(c.r);
        EXPECT_EQ(pixelsOf(engine, DST), std::vector<uint32_t>(16, 0x5A5A5A5A)) << c.what;
    }
}

// ---- ImageMagick's flips and turns of the same pictures ----

std::vector<uint32_t> rawPicture(const char* name) {
    std::vector<unsigned char> bytes = lmtest::readFixture(name);
    std::vector<uint32_t> px(bytes.size() / 4);
    // Copying four bytes per pixel on a little-endian machine turns B, G, R, A into 0xAARRGGBB,
    // the layout argb builds. Leftover bytes that do not fill a pixel are dropped.
    if (!px.empty()) std::memcpy(px.data(), bytes.data(), px.size() * 4);
    return px;
}

struct MagickCase {
    const char* expected;   // fixture made by ImageMagick
    int op;
    // For OP_FLIP, 0 mirrors left to right, 1 top to bottom and 2 both ways; for OP_ROTATE_90, 90
    // turns counter-clockwise and 270 clockwise.
    int p1;
    bool turned;            // destination is height x width
};

TEST(Geometry, FlipsAndQuarterTurnsMatchImageMagick) {
    const MagickCase cases[] = {
        {"geometry/picture7x5.flop", OP_FLIP, 0, false},
        {"geometry/picture7x5.flip", OP_FLIP, 1, false},
        {"geometry/picture7x5.flipflop", OP_FLIP, 2, false},
        {"geometry/picture7x5.ccw", OP_ROTATE_90, 90, true},
        {"geometry/picture7x5.cw", OP_ROTATE_90, 270, true},
    };
    std::vector<uint32_t> picture = rawPicture("geometry/picture7x5.bgra");
    // This must come before makeSurface, which would take an empty picture as a request for
    // numbered pixels and would read past the end of a short one.
    ASSERT_EQ(picture.size(), 35u);
    for (const MagickCase& c : cases) {
        SurfaceEngine engine(0, 0, 32);
        makeSurface(engine, SRC, 7, 5, picture);
        makeSurface(engine, DST, c.turned ? 5 : 7, c.turned ? 7 : 5, std::vector<uint32_t>(35, 0));
        engine.blit(request(c.op, 7, 5, c.p1));
        EXPECT_EQ(pixelsOf(engine, DST), rawPicture(c.expected)) << c.expected;
    }
}

TEST(Geometry, QuarterTurnByAngleMatchesImageMagick) {
    // 9000 hundredths about the centre of an odd square: C = 0 and S = 32768,
    // destination (x, y) takes source (8 - y, x), ImageMagick's -rotate -90.
    std::vector<uint32_t> square = rawPicture("geometry/square9.bgra");
    ASSERT_EQ(square.size(), 81u);
    SurfaceEngine engine(0, 0, 32);
    makeSurface(engine, SRC, 9, 9, square);
    makeSurface(engine, DST, 9, 9, std::vector<uint32_t>(81, 0));
    // Destination (0, 0) takes source (8, 0), so the top right corner moves to the top left. The
    // square turns onto itself about (4, 4), so no destination pixel is left unwritten.
    engine.blit(request(OP_ROTATE, 9, 9, 9000, 4, 4));
    EXPECT_EQ(pixelsOf(engine, DST), rawPicture("geometry/square9.ccw"));
}

TEST(Geometry, FlipInPlaceMirrorsTheWholeRectangle) {
    SurfaceEngine engine(0, 0, 32);
    std::vector<uint32_t> picture = rawPicture("geometry/picture7x5.bgra");
    ASSERT_EQ(picture.size(), 35u);
    makeSurface(engine, DST, 7, 5, picture);
    BlitRequest r = request(OP_FLIP, 7, 5, 2);
    // With one surface as source and destination, a plain forward copy would fail: the last pixel
    // (6, 4) needs the original (0, 0), which has been overwritten by then.
    r.srcId = DST;
    engine.blit(r);
    EXPECT_EQ(pixelsOf(engine, DST), rawPicture("geometry/picture7x5.flipflop"));
}

// ---- positions beyond 32 bits ----

TEST(Geometry, HalfTurnOfARowWiderThan32BitPositionsMirrorsIt) {
    // 65536 * 40000 and 32768 * x pass 2^31: the terms are 64-bit.
    const int width = 80001;
    SurfaceEngine engine(0, 0, 32);
    makeSurface(engine, SRC, width, 1);
    makeSurface(engine, DST, width, 1, std::vector<uint32_t>(width, 0));
    // The centre is the middle of the 80001 pixels, so destination x takes source 80000 - x and
    // the whole row is covered.
    engine.blit(request(OP_ROTATE, 1, 1, 18000, 40000, 0));
    Surface* src = engine.findSurface(SRC);
    Surface* dst = engine.findSurface(DST);
    int wrong = 0;
    // Mismatches are summed so that a broken rotation gives one failure rather than up to 80001 of
    // them.
    for (int x = 0; x < width; ++x) wrong += dst->pixels[x] != src->pixels[width - 1 - x];
    EXPECT_EQ(wrong, 0);
}

TEST(Geometry, StretchOfASourceOverAMillionPixelsWideSteps64Bit) {
    // width * 4096 passes 2^32: the step is 550000 source pixels, not a wrapped one.
    const int width = 1100000;
    for (int filter : {0, int(STRETCH_BILINEAR)}) {
        SurfaceEngine engine(0, 0, 32);
        makeSurface(engine, SRC, width, 1);
        makeSurface(engine, DST, 2, 1, {0, 0});
        // 1100000 * 4096 is 4505600000; wrapped to 32 bits it would be 210632704, and half of that
        // leads to source pixel 25712 instead of 550000.
        engine.blit(request(OP_STRETCH, width, 1, 2, 1, 0, filter));
        EXPECT_EQ(pixel(engine, DST, 0, 0), pixel(engine, SRC, 0, 0)) << filter;
        // Bilinear: bottom band (one-row source), weight 0 along the row.
        EXPECT_EQ(pixel(engine, DST, 1, 0), pixel(engine, SRC, 550000, 0)) << filter;
    }
}

// ---- parameters out of range ----

struct BadRequest {
    const char* what;
    BlitRequest r;
    bool unchanged;         // the destination stays as it was
    BlitRequest same;       // else: gives what this request gives
};

// Fills the last field of cases marked unchanged; the loop moves on before it would be blitted.
BlitRequest none() { return BlitRequest{}; }

TEST(Geometry, ParametersOutOfRangeEndInADefinedResult) {
    const BadRequest cases[] = {
        {"stretch to width 0", request(OP_STRETCH, 4, 4, 0, 4), true, none()},
        {"stretch to height 0", request(OP_STRETCH, 4, 4, 4, 0), true, none()},
        {"stretch to a negative width", request(OP_STRETCH, 4, 4, -4, 4), true, none()},
        {"stretch beyond the destination", request(OP_STRETCH, 4, 4, INT_MAX, 4), true, none()},
        {"stretch of a source beyond the source", request(OP_STRETCH, 7, 4, 4, 4), true, none()},
        {"bilinear to a negative size", request(OP_BILINEAR, 4, 4, -1, -1), true, none()},
        {"bilinear to width 0", request(OP_BILINEAR, 4, 4, 0, 4), true, none()},
        {"bicubic to height 0", request(OP_BICUBIC, 4, 4, 4, 0), true, none()},
        {"Lanczos-2 beyond the destination", request(OP_LANCZOS2, 4, 4, 4, INT_MAX), true, none()},
        {"Lanczos-3 to INT_MIN", request(OP_LANCZOS3, 4, 4, INT_MIN, INT_MIN), true, none()},
        {"alpha stretch to width 0", request(OP_ALPHA_STRETCH, 4, 4, 0, 4), true, none()},
        {"flip of a rectangle beyond the source", request(OP_FLIP, 5, 4, 0), true, none()},
        {"quarter turn into a destination too small", request(OP_ROTATE_90, 6, 4, 90), true, none()},
        {"quarter turn of a rectangle beyond the source", request(OP_ROTATE_90, 4, INT_MAX, 270), true, none()},
        {"rotation about a far centre", request(OP_ROTATE, 1, 1, 4500, INT_MAX, INT_MIN), true, none()},
        {"rotation from a far destination position",
         BlitRequest{DST, SRC, INT_MIN, INT_MAX, 0, 0, 1, 1, OP_ROTATE, 3000, 0, 0, 0, NO_BLEND}, true, none()},
        {"alpha offset above 255 is 255", request(OP_ALPHA_STRETCH, 4, 4, 4, 4, INT_MAX), false,
         request(OP_ALPHA_STRETCH, 4, 4, 4, 4, 255)},
        {"alpha offset below -255 is -255", request(OP_ALPHA_STRETCH, 4, 4, 4, 4, INT_MIN, STRETCH_BILINEAR), false,
         request(OP_ALPHA_STRETCH, 4, 4, 4, 4, -255, STRETCH_BILINEAR)},
        {"rotation alpha offset above 255 is 255", request(OP_ALPHA_ROTATE, 1, 1, 1000, 2, 2, INT_MAX), false,
         request(OP_ALPHA_ROTATE, 1, 1, 1000, 2, 2, 255)},
        {"rotation alpha offset below -255 is -255", request(OP_ALPHA_ROTATE, 1, 1, 1000, 2, 2, -70000), false,
         request(OP_ALPHA_ROTATE, 1, 1, 1000, 2, 2, -255)},
        {"angle INT_MIN is an angle", request(OP_ROTATE, 1, 1, INT_MIN, 2, 2), false,
         request(OP_ROTATE, 1, 1, INT_MIN, 2, 2)},
    };
    for (const BadRequest& c : cases) {
        SurfaceEngine engine(0, 0, 32);
        // The source is wider than the destination, so a 6 x 4 rectangle fits the source yet,
        // turned to 4 x 6, has too many rows for the destination.
        makeSurface(engine, SRC, 6, 4);
        std::vector<uint32_t> before(16);
        // The channels stay in range up to i = 15, which gives alpha 240, red 240 and green 45,
        // and all 16 pixels differ.
        for (int i = 0; i < 16; ++i) before[i] = argb(i * 16, 255 - i, i * 3, 77);
        makeSurface(engine, DST, 4, 4, before);
        engine.blit(c.r);
        if (c.unchanged) {
            EXPECT_EQ(pixelsOf(engine, DST), before) << c.what;
            continue;
        }
        std::vector<uint32_t> got = pixelsOf(engine, DST);
        // The alpha operations blend with what the destination holds, so the second request has to
        // start from the same pixels as the first. The first result is already held as a copy in
        // got.
        makeSurface(engine, DST, 4, 4, before);
        engine.blit(c.same);
        EXPECT_EQ(got, pixelsOf(engine, DST)) << c.what;
    }
}

}  // namespace
