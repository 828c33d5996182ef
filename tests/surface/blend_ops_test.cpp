// The documented results of single blend steps, the mask and cross-fade
// surfaces, requests whose rectangles do not fit their surfaces, and large
// row operations shared out to threads in bands of rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "surface/pixel_math.h"
#include "surface/surface_engine.h"

namespace {

// Further surfaces are numbered from SRC: SRC + 5 is a mask, SRC + 1 and SRC + 2 are the two
// pictures of a cross fade.
const int DST = 1, SRC = 2;

// Alpha comes first, unlike packPixel, which takes B, G, R, A. Nothing is masked, so each value
// must lie in 0..255: argb(4, 1, 2, 3) is 0x04010203.
uint32_t argb(int a, int r, int g, int b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// The size must be one the engine can make, as the surface is used without a check. Rows follow
// each other with no gap, so one index runs over them all.
void fillWith(SurfaceEngine& engine, int id, int width, int height, uint32_t value) {
    engine.createSurface(id, width, height, 0);
    Surface* s = engine.findSurface(id);
    for (int i = 0; i < width * height; ++i) s->pixels[i] = value;
}

// Both rectangles start at (0, 0). What p1 to p4 mean depends on op: a fill takes them as R, G, B
// and A, a translucent blend as the levels of R, G and B and a switch for alpha.
BlitRequest request(int op, int width, int height, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0) {
    return BlitRequest{DST, SRC, 0, 0, 0, 0, width, height, op, p1, p2, p3, p4, NO_BLEND};
}

struct OnePixel {
    const char* what;
    int op, p1, p2, p3, p4;
    uint32_t dst, src, expected;
};

// The values sit on the edges of rounding and clamping. At level 128 a source of 1 over 0 moves by
// -0.5, rounded down to -1, and gives 0. Adding 200 and 100 gives 300, held at 255; in the
// saturated add the same sum in blue must not carry into green. Alpha copy with offset -10 passes
// alpha 11 (sum 1) and holds back alpha 10 (sum 0). An add weight cut to 256 counts the source
// twice on black: 100 gives 200, and 200 gives 255.
const OnePixel onePixelCases[] = {
    {"translucent level 256 keeps the destination colour", OP_TRANSLUCENT, 256, 256, 256, 0,
     argb(200, 10, 20, 30), argb(90, 200, 100, 0), argb(0, 10, 20, 30)},
    {"translucent level 0 takes the source colour", OP_TRANSLUCENT, 0, 0, 0, 0, argb(200, 10, 20, 30),
     argb(90, 200, 100, 0), argb(0, 200, 100, 0)},
    {"translucent level 128 halves toward the floor", OP_TRANSLUCENT, 128, 128, 128, 1, argb(0, 0, 0, 0),
     argb(1, 1, 1, 1), argb(0, 0, 0, 0)},
    {"alpha blend of an opaque source is the source", OP_ALPHA_BLEND, 0, 0, 0, 0, argb(0, 9, 9, 9),
     argb(255, 1, 2, 3), argb(0, 1, 2, 3)},
    {"alpha blend of a clear source stops one short", OP_ALPHA_BLEND, 0, 0, 0, 0, argb(0, 255, 255, 255),
     argb(0, 0, 0, 0), argb(0, 254, 254, 254)},
    {"alpha offset -255 makes any source clear", OP_ALPHA_BLEND, -255, 0, 0, 0, argb(0, 255, 0, 100),
     argb(255, 0, 255, 100), argb(0, 254, 0, 100)},
    {"alpha offset 255 makes any source opaque", OP_ALPHA_BLEND, 255, 0, 0, 0, argb(0, 255, 0, 100),
     argb(0, 7, 8, 9), argb(0, 7, 8, 9)},
    {"alpha blend mode 2 ors the alphas", OP_ALPHA_BLEND, 0, 2, 0, 0, argb(0x0F, 0, 0, 0), argb(0xF0, 0, 0, 0),
     argb(0xFF, 0, 0, 0)},
    {"add with weight 0 saturates", OP_ADD, 0, 0, 0, 0, argb(7, 200, 200, 200), argb(0, 100, 100, 100),
     argb(7, 255, 255, 255)},
    {"subtract with weight 0 stops at 0", OP_SUBTRACT, 0, 0, 0, 0, argb(7, 100, 100, 100), argb(0, 200, 200, 200),
     argb(0, 0, 0, 0)},
    {"saturated add keeps channels apart", OP_ADD_SATURATE, 0, 0, 0, 0, 0x000000C8, 0x00000064, 0x000000FF},
    {"two-level: lightness 50 is above 49", OP_TWO_LEVEL, 49, 0, 0, 0, 0, argb(0, 255, 0, 0), 0x00FFFFFF},
    {"two-level: lightness 50 is not above 50", OP_TWO_LEVEL, 50, 0, 0, 0, 0x12345678, argb(0, 255, 0, 0), 0},
    {"two-level: a negative threshold gives black", OP_TWO_LEVEL, -1, 0, 0, 0, 0, argb(0, 255, 255, 255), 0},
    {"alpha channel mode 1 turns gray into alpha", OP_ALPHA_CHANNEL, 1, 0, 0, 0, argb(1, 2, 3, 4),
     argb(9, 8, 7, 6), argb(6, 2, 3, 4)},
    {"alpha channel mode 2 shows alpha as gray", OP_ALPHA_CHANNEL, 2, 0, 0, 0, argb(1, 2, 3, 4),
     argb(9, 8, 7, 6), argb(1, 9, 9, 9)},
    {"fill writes the packed colour", OP_FILL, 1, 2, 3, 4, 0, 0, argb(4, 1, 2, 3)},
    {"translucent colour at level 0 is the colour", OP_TRANSLUCENT_COLOR, 10, 20, 30, 0, argb(99, 1, 1, 1), 0,
     argb(0, 10, 20, 30)},
    {"alpha copy passes where offset plus alpha is positive", OP_ALPHA_COPY, -10, 0, 0, 0, 0x11111111,
     argb(11, 5, 5, 5), argb(11, 5, 5, 5)},
    {"alpha copy holds back where it is not", OP_ALPHA_COPY, -10, 0, 0, 0, 0x11111111, argb(10, 5, 5, 5),
     0x11111111},
    {"an out-of-range level acts as 256", OP_TRANSLUCENT, 100000, 100000, 100000, 0, argb(0, 10, 20, 30),
     argb(0, 200, 100, 0), argb(0, 10, 20, 30)},
    {"an out-of-range weight acts as 256", OP_ADD, 9999, 9999, 9999, 0, argb(0, 0, 0, 0), argb(0, 100, 100, 200),
     argb(0, 200, 200, 255)},
    {"an out-of-range colour acts as 255", OP_TRANSLUCENT_COLOR, 300, 300, -4, 0, 0, 0, argb(0, 255, 255, 0)},
};

// Each case gets an engine of its own, so no pixel is left over from the case before. One pixel is
// less than a four-pixel step; the steps are tested in WideBlendsMatchThePerPixelFormulas.
TEST(BlendOperations, EachOperationGivesItsResultOnOnePixel) {
    for (const OnePixel& c : onePixelCases) {
        SCOPED_TRACE(c.what);
        SurfaceEngine engine(0, 0, 32);
        fillWith(engine, DST, 1, 1, c.dst);
        fillWith(engine, SRC, 1, 1, c.src);
        engine.blit(request(c.op, 1, 1, c.p1, c.p2, c.p3, c.p4));
        EXPECT_EQ(engine.findSurface(DST)->pixels[0], c.expected) << std::hex << engine.findSurface(DST)->pixels[0];
    }
}

// The blends that run four pixels a step give what the per-pixel formulas
// give, on random colours with every alpha value, at odd widths and at starts
// that are not on a four-pixel boundary (the steps and the rest of each row).
TEST(BlendOperations, WideBlendsMatchThePerPixelFormulas) {
    struct Setting {
        int op, p1, p2, p3, p4;
    };
    // The alpha blends cover offsets of both signs up to the limits, with different p2 modes. Most
    // translucent settings have unequal levels for R, G and B, so that swapped channels would
    // show.
    const Setting settings[] = {
        {OP_ALPHA_BLEND, 0, 0, 0, 0},    {OP_ALPHA_BLEND, 0, 1, 0, 0},     {OP_ALPHA_BLEND, 0, 2, 0, 0},
        {OP_ALPHA_BLEND, 37, 0, 0, 0},   {OP_ALPHA_BLEND, -200, 1, 0, 0},  {OP_ALPHA_BLEND, 255, 2, 0, 0},
        {OP_ALPHA_BLEND, -255, 7, 0, 0}, {OP_ALPHA_BLEND, 1, 2, 0, 0},     {OP_ALPHA_BLEND, -1, 0, 0, 0},
        {OP_TRANSLUCENT, 128, 128, 128, 0}, {OP_TRANSLUCENT, 0, 77, 256, 1}, {OP_TRANSLUCENT, 255, 1, 200, 1},
    };
    // 1 and 3 are less than one step, 4 is exactly one, and 7, 13 and 258 leave 3, 1 and 2 pixels
    // over. At 258 the first row reads source columns 1 to 258, whose alphas run through all 256
    // values.
    const int widths[] = {1, 3, 4, 7, 13, 258};
    const int surfaceWidth = 264, rows = 3;
    // A fixed seed makes a failure repeatable. It must not be 0, as the shifts and XORs below
    // would then give 0 for ever. It runs on from case to case, so each gets new colours.
    uint32_t seed = 2463534242u;
    for (const Setting& c : settings) {
        for (int width : widths) {
            SurfaceEngine engine(0, 0, 32);
            engine.createSurface(DST, surfaceWidth, rows, 0);
            engine.createSurface(SRC, surfaceWidth, rows, 0);
            Surface* dst = engine.findSurface(DST);
            Surface* src = engine.findSurface(SRC);
            for (int i = 0; i < surfaceWidth * rows; ++i) {
                seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
                // Every alpha value appears in the source.
                src->pixels[i] = (seed & 0x00FFFFFFu) | uint32_t(i & 255) << 24;
                dst->pixels[i] = seed * 2654435761u;
            }
            // The blit writes over the destination, but the formulas below need its old pixels.
            std::vector<uint32_t> before(dst->pixels, dst->pixels + surfaceWidth * rows);
            const int dstX = 3, srcX = 1;
            engine.blit(BlitRequest{DST, SRC, dstX, 0, srcX, 0, width, rows, c.op, c.p1, c.p2, c.p3, c.p4, NO_BLEND});
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < surfaceWidth; ++x) {
                    // Outside the rectangle the old pixel is expected, so a step of four that
                    // writes past the end of a row's width fails too.
                    uint32_t d = before[y * surfaceWidth + x], want = d;
                    if (x >= dstX && x < dstX + width) {
                        // Destination column 3 reads source column 1, column 4 reads 2, and so on.
                        uint32_t s = src->pixels[y * surfaceWidth + x - dstX + srcX];
                        if (c.op == OP_ALPHA_BLEND) {
                            int w = alphaWeight(clampParam(c.p1, -255, 255), channelA(s));
                            // Any mode besides ALPHA_ZERO and ALPHA_KEEP ors the two alphas, which
                            // the setting with p2 = 7 relies on as well.
                            uint32_t alpha = c.p2 == ALPHA_ZERO ? 0 : c.p2 == ALPHA_KEEP ? d >> 24 : (d | s) >> 24;
                            want = packPixel(alphaBlend(channelB(s), channelB(d), w),
                                             alphaBlend(channelG(s), channelG(d), w),
                                             alphaBlend(channelR(s), channelR(d), w), static_cast<int>(alpha));
                        } else {
                            // Alpha has no level of its own: with p4 set it follows p1, the level
                            // of red, and without it the result is 0.
                            int a = c.p4 ? channelA(s) + translucentStep(c.p1, channelA(d) - channelA(s)) : 0;
                            want = packPixel(channelB(s) + translucentStep(c.p3, channelB(d) - channelB(s)),
                                             channelG(s) + translucentStep(c.p2, channelG(d) - channelG(s)),
                                             channelR(s) + translucentStep(c.p1, channelR(d) - channelR(s)), a);
                        }
                    }
                    ASSERT_EQ(dst->pixels[y * surfaceWidth + x], want)
                        << "operation " << c.op << " p1 " << c.p1 << " p2 " << c.p2 << ", width " << width << " at ("
                        << x << ", " << y << ")";
                }
            }
        }
    }
}

// The mask is found at the source's id plus p4, here 2 + 5 = 7. It is 3 x 1 over a 4 x 2 blend, so
// column 3 and the whole second row lie outside it and stay as they were. Within it only the B
// byte decides: 1 lets a pixel through even with alpha 0, and 0 holds it back even with the other
// bytes at 255. That leaves pixels 0 and 2 blended.
TEST(BlendOperations, AMaskSmallerThanTheSourceLimitsThePixelsProcessed) {
    SurfaceEngine engine(0, 0, 32);
    fillWith(engine, DST, 4, 2, argb(0x33, 0, 0, 0));
    fillWith(engine, SRC, 4, 2, argb(255, 200, 100, 50));
    fillWith(engine, SRC + 5, 3, 1, argb(0, 0, 0, 1));
    engine.findSurface(SRC + 5)->pixels[1] = argb(255, 255, 255, 0);  // B byte 0: held back
    engine.blit(request(OP_ALPHA_BLEND, 4, 2, 0, 0, 0, 5));
    const uint32_t* d = engine.findSurface(DST)->pixels;
    const uint32_t blended = argb(0x33, 200, 100, 50), untouched = argb(0x33, 0, 0, 0);
    const uint32_t expected[8] = {blended, untouched, blended, untouched, untouched, untouched, untouched, untouched};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d[i], expected[i]) << i;

    // Without the mask surface nothing happens at all.
    engine.deleteSurface(SRC + 5);
    fillWith(engine, DST, 4, 2, untouched);
    engine.blit(request(OP_SCREEN, 4, 2, 0, 0, 0, 5));
    // Fetched again, as fillWith has created the surface anew and the old pointer may no longer
    // hold.
    d = engine.findSurface(DST)->pixels;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d[i], untouched) << i;
}

// The request names SRC as its source, yet SRC is written: it becomes the mix of SRC + 1 and SRC +
// 2. Progress 0 gives the first whole and 255 the second whole, alpha included, so no rounding
// enters the expected values.
TEST(BlendOperations, CrossFadeBuildsItsWorkSurfaceFromBothNeighbours) {
    const int progresses[] = {0, 255};
    for (int progress : progresses) {
        SurfaceEngine engine(0, 0, 32);
        engine.clipRect().set(0, 0, 3, 2);
        fillWith(engine, DST, 3, 2, 0);
        fillWith(engine, SRC, 3, 2, 0);
        fillWith(engine, SRC + 1, 3, 2, argb(255, 1, 2, 3));
        // One pixel larger each way than the work surface: reading it with a row length of 3
        // instead of 4 would go astray.
        fillWith(engine, SRC + 2, 4, 3, argb(128, 4, 5, 6));
        engine.blit(request(OP_CROSS_FADE, 3, 2, progress));
        uint32_t want = progress == 0 ? argb(255, 1, 2, 3) : argb(128, 4, 5, 6);
        const Surface* work = engine.findSurface(SRC);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(work->pixels[i], want) << progress;
    }
}

// Rectangles that do not lie inside their surfaces are refused whole: the
// operations are also driven by batch files, whose values nobody checked.
TEST(BlendOperations, RectanglesOutsideTheirSurfacesChangeNothing) {
    struct Case {
        const char* what;
        BlitRequest r;
    };
    // Most cases miss by little: a copy at column 3 of width 2 ends at 5 on a surface of 4. The
    // cross fade's 4 x 4 fits DST, SRC and SRC + 1, but not SRC + 2, which is 3 x 3. The last two
    // name the surface id 99, which is not created.
    const Case cases[] = {
        {"copy past the destination's right edge", {DST, SRC, 3, 0, 0, 0, 2, 1, OP_COPY, 0, 0, 0, 0, NO_BLEND}},
        {"copy past the source's bottom", {DST, SRC, 0, 0, 0, 3, 1, 2, OP_COPY, 0, 0, 0, 0, NO_BLEND}},
        {"fill at a negative position", {DST, SRC, -1, 0, 0, 0, 2, 1, OP_FILL, 9, 9, 9, 9, NO_BLEND}},
        {"blend from a negative source position", {DST, SRC, 0, 0, 0, -1, 2, 2, OP_ALPHA_BLEND, 0, 0, 0, 0, NO_BLEND}},
        {"translucent colour far outside", {DST, SRC, 2000000000, 0, 0, 0, 1000000, 1, OP_TRANSLUCENT_COLOR, 1, 1,
                                            1, 1, NO_BLEND}},
        {"raster wider than the surfaces", {DST, SRC, 0, 0, 0, 0, 5, 4, OP_ALPHA_RASTER, 0, 2, 0, 0, NO_BLEND}},
        {"cross fade larger than its work surface", {DST, SRC, 0, 0, 0, 0, 4, 4, OP_CROSS_FADE, 0, 0, 0, 0,
                                                     NO_BLEND}},
        {"copy from a missing source", {DST, 99, 0, 0, 0, 0, 1, 1, OP_COPY, 0, 0, 0, 0, NO_BLEND}},
        {"blend onto a missing destination", {99, SRC, 0, 0, 0, 0, 1, 1, OP_ALPHA_BLEND, 0, 0, 0, 0, NO_BLEND}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceEngine engine(0, 0, 32);
        engine.clipRect().set(0, 0, 4, 4);
        fillWith(engine, DST, 4, 4, 0x01020304);
        fillWith(engine, SRC, 4, 4, 0xFFFFFFFF);
        fillWith(engine, SRC + 1, 4, 4, 0xFFFFFFFF);
        fillWith(engine, SRC + 2, 3, 3, 0xFFFFFFFF);
        // A refused request returns 1. The pixels are checked as well, since a blit that stopped
        // at the edge could have written part of the rectangle.
        EXPECT_EQ(engine.blit(c.r), 1);
        const Surface* d = engine.findSurface(DST);
        for (int i = 0; i < 16; ++i) ASSERT_EQ(d->pixels[i], 0x01020304u) << i;
    }
}

TEST(BlendOperations, CopyAndFillCoverWholeSurfacesAsOneRun) {
    SurfaceEngine engine(0, 0, 32);
    fillWith(engine, DST, 5, 3, 0);
    engine.createSurface(SRC, 5, 3, 0);
    Surface* s = engine.findSurface(SRC);
    // Pixel i carries its index in both the alpha and the blue byte, so pixel 14 is 0x0E00000E and
    // a shifted copy shows.
    for (int i = 0; i < 15; ++i) s->pixels[i] = 0x01000000u * i + i;
    // Source rows 0 and 1 go to rows 1 and 2, so row 0 stays 0 and d[5] must equal source pixel 0.
    engine.blit(BlitRequest{DST, SRC, 0, 1, 0, 0, 5, 2, OP_COPY, 0, 0, 0, 0, NO_BLEND});
    const uint32_t* d = engine.findSurface(DST)->pixels;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i], 0u);
    for (int i = 5; i < 15; ++i) EXPECT_EQ(d[i], s->pixels[i - 5]);
    // Surface 42 does not exist: a fill reads no source and must not be refused for the lack of
    // one.
    engine.blit(BlitRequest{DST, 42, 0, 0, 0, 0, 5, 3, OP_FILL, 0x11, 0x22, 0x33, 0x44, NO_BLEND});
    for (int i = 0; i < 15; ++i) EXPECT_EQ(d[i], 0x44112233u);
}

// The same seed gives the same pixels on surfaces of the same size. It must not be 0, which would
// fill the surface with zeros.
void fillNoise(Surface* s, uint32_t seed) {
    for (int i = 0; i < s->width * s->height; ++i) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        s->pixels[i] = seed;
    }
}

// A row operation large enough to be shared out in bands gives what it gives
// one row at a time, each too small to be shared: no row is lost or done twice.
TEST(BlendOperations, RowOperationsInBandsGiveTheBytesOfSingleRows) {
    struct Setting {
        int op, p1, p2, p3, p4;
    };
    // The alpha blend and the translucent blend mix in the old destination, so a row done twice
    // would come out different from a row done once.
    const Setting settings[] = {
        {OP_ALPHA_BLEND, 0, 2, 0, 0}, {OP_TRANSLUCENT, 77, 128, 200, 1}, {OP_BRIGHTNESS, 40, -30, 7, -9},
        {OP_HSV, 20, -10, 5, 0},      {OP_INVERT, 0, 0, 0, 0},
    };
    // Two million pixels: several bands even for the cheapest operation.
    const int width = 2048, height = 1024, WHOLE = 3;
    for (const Setting& c : settings) {
        SurfaceEngine engine(0, 0, 32);
        ASSERT_EQ(engine.createSurface(SRC, width, height, 0), 0);
        ASSERT_EQ(engine.createSurface(DST, width, height, 0), 0);
        ASSERT_EQ(engine.createSurface(WHOLE, width, height, 0), 0);
        fillNoise(engine.findSurface(SRC), 2463534242u);
        fillNoise(engine.findSurface(DST), 362436069u);
        // The same seed as for DST: both destinations must start equal, or the results could
        // differ without any fault in the bands.
        fillNoise(engine.findSurface(WHOLE), 362436069u);
        ASSERT_EQ(engine.blit(BlitRequest{WHOLE, SRC, 0, 0, 0, 0, width, height, c.op, c.p1, c.p2, c.p3, c.p4,
                                          NO_BLEND}),
                  0);
        // Each call moves one row to its own place, so the 1024 calls together cover what the
        // single call on WHOLE did.
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(engine.blit(BlitRequest{DST, SRC, 0, y, 0, y, width, 1, c.op, c.p1, c.p2, c.p3, c.p4, NO_BLEND}),
                      0);
        const uint32_t* whole = engine.findSurface(WHOLE)->pixels;
        const uint32_t* rows = engine.findSurface(DST)->pixels;
        for (int i = 0; i < width * height; ++i)
            ASSERT_EQ(whole[i], rows[i]) << "operation " << c.op << " at (" << i % width << ", " << i / width << ")";
    }
}

// On one surface the rows keep their order: moved down a row, each row reads
// the one the operation has just written.
TEST(BlendOperations, RowOperationsOnOneSurfaceGoInOrder) {
    // Four million pixels: bands on two surfaces.
    const int width = 2048, height = 2048;
    SurfaceEngine engine(0, 0, 32);
    ASSERT_EQ(engine.createSurface(DST, width, height, 0), 0);
    Surface* s = engine.findSurface(DST);
    fillNoise(s, 2463534242u);
    std::vector<uint32_t> want(s->pixels, s->pixels + width * height);
    // Works in place from the top, so each row inverts the row just made, not the old noise. All
    // rows thus come from row 0: odd ones hold it inverted, even ones as it was, with alpha kept.
    // Bands running side by side would break this, since the first row of a band could read a row
    // not yet written.
    for (int y = 1; y < height; ++y)
        for (int x = 0; x < width; ++x) want[y * width + x] = want[(y - 1) * width + x] ^ 0x00FFFFFFu;
    // One row fewer than the surface has, as the target starts at row 1: 1 + 2047 = 2048 just
    // fits.
    ASSERT_EQ(engine.blit(BlitRequest{DST, DST, 0, 1, 0, 0, width, height - 1, OP_INVERT, 0, 0, 0, 0, NO_BLEND}), 0);
    for (int i = 0; i < width * height; ++i) ASSERT_EQ(s->pixels[i], want[i]) << "at (" << i % width << ", " << i / width << ")";
}

}  // namespace
