// Parameters out of their ranges, as a damaged batch file can hold them: every
// colour, filter and effect operation finishes (no crash, no endless loop)
// and gives the result of the nearest value in range, or does nothing where
// no value makes sense.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "surface/surface_engine.h"

namespace {

// Surface ids. The blit goes from SRC to DST; SECOND is the id that the blinds cases pass in p1 as
// their other picture. The squeeze finds its other picture by itself, as the surface after the
// source, so run also fills SRC + 1.
const int DST = 1, SRC = 2, SECOND = 30;
// Some expected values in badCases follow from this size: mosaic block 16 is larger than both
// sides, blinds progress stops at W, and the widest outline is 5, half of 11 rounded down. Change
// those rows together with these numbers.
const int W = 15, H = 11;

// The xorshift sequence depends on the seed alone, so two engines filled with the same seeds start
// with identical pixels. Alpha is random too. The state must not start at 0, because shifts and
// xors would keep it there; seed 1 starts at 2654435762.
void fillRandom(SurfaceEngine& engine, int id, uint32_t seed) {
    engine.createSurface(id, W, H, 0);
    Surface* s = engine.findSurface(id);
    uint32_t x = seed * 2654435761u + 1;
    for (int i = 0; i < W * H; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s->pixels[i] = x;
    }
}

// One operation with its parameters in BlitRequest order. What p1 to p4 mean depends on op; p5
// holds the blend offset or NB. The tables fill this by position, so the field order must stay.
struct Params {
    int op, p1, p2, p3, p4, p5;
};

// The destination after one blit over the whole surfaces of a fresh engine.
std::vector<uint32_t> run(const Params& p) {
    // A new engine for each run keeps cached maps, tone curves and scratch surfaces of an earlier
    // case from influencing this one.
    SurfaceEngine engine(0, 0, 32);
    fillRandom(engine, DST, 1);
    fillRandom(engine, SRC, 2);
    fillRandom(engine, SRC + 1, 3);
    fillRandom(engine, SECOND, 4);
    // The return value is dropped: a case is judged by the destination's pixels alone.
    engine.blit(BlitRequest{DST, SRC, 0, 0, 0, 0, W, H, p.op, p.p1, p.p2, p.p3, p.p4, p.p5});
    const Surface* d = engine.findSurface(DST);
    // The pixels are copied out while the local engine still exists.
    return std::vector<uint32_t>(d->pixels, d->pixels + W * H);
}

const int NB = NO_BLEND;
// The int limits also catch arithmetic done before clamping: -INT_MIN, for example, does not fit
// in an int.
const int MIN = INT_MIN, MAX = INT_MAX;

// A pair of requests that must leave identical destinations.
struct BadCase {
    const char* what;
    Params bad;
    Params same;   // OP_NONE: the destination stays as it was
};

// Where the range has a limit, same holds it: balance 250, -9999, MIN becomes 100, -100, -100.
// Other rows use a value that already has the full effect, such as histogram offset 300, or
// another operation with the same result: noise levels above 256 add no noise and a key outside
// 0..255 matches no pixel, so both equal OP_COPY.
const BadCase badCases[] = {
    {"balance beyond -100..100", {OP_COLOR_BALANCE, 250, -9999, MIN, 0, NB}, {OP_COLOR_BALANCE, 100, -100, -100, 0, NB}},
    {"contrast bounds beyond 0..255", {OP_CONTRAST, -50, MAX, 0, 0, NB}, {OP_CONTRAST, 0, 255, 0, 0, NB}},
    {"contrast bounds both far below", {OP_CONTRAST, MIN, MIN, 0, 0, NB}, {OP_CONTRAST, 0, 0, 0, 0, NB}},
    {"histogram offset far below", {OP_HISTOGRAM_EQUALIZE, MIN, 0, 0, 0, NB}, {OP_HISTOGRAM_EQUALIZE, -300, 0, 0, 0, NB}},
    {"histogram offset far above", {OP_HISTOGRAM_EQUALIZE, MAX, 0, 0, 0, NB}, {OP_HISTOGRAM_EQUALIZE, 300, 0, 0, 0, NB}},
    {"brightness beyond -255..255", {OP_BRIGHTNESS, 1000, MIN, MAX, -999, NB}, {OP_BRIGHTNESS, 255, -255, 255, -255, NB}},
    {"gamma 0, negative and above 1000", {OP_GAMMA, 0, -5, 5000, 0, NB}, {OP_GAMMA, 1, 1, 1000, 0, NB}},
    {"gamma at the int limits", {OP_GAMMA, MIN, MAX, MIN, 0, NB}, {OP_GAMMA, 1, 1000, 1, 0, NB}},
    {"gray blend offset far above", {OP_GRAYSCALE, 0, 0, 0, 0, MAX}, {OP_GRAYSCALE, 0, 0, 0, 0, 510}},
    {"gray blend offset far below", {OP_GRAYSCALE, 2, 0, 0, 0, MIN}, {OP_GRAYSCALE, 2, 0, 0, 0, 0}},
    {"gray alpha mode unknown", {OP_GRAYSCALE, MIN, 0, 0, 0, NB}, {OP_NONE, 0, 0, 0, 0, NB}},
    {"hsv offsets at the int limits", {OP_HSV, MAX, MIN, 150, 0, NB}, {OP_HSV, 360, -100, 100, 0, NB}},
    {"posterize 1 level", {OP_POSTERIZE, 1, 0, 0, 0, NB}, {OP_POSTERIZE, 2, 0, 0, 0, NB}},
    {"posterize 0 levels", {OP_POSTERIZE, 0, 0, 0, 0, NB}, {OP_POSTERIZE, 2, 0, 0, 0, NB}},
    {"posterize negative levels", {OP_POSTERIZE, MIN, 0, 0, 0, NB}, {OP_POSTERIZE, 2, 0, 0, 0, NB}},
    {"posterize 1000 levels", {OP_POSTERIZE, 1000, 0, 0, 0, NB}, {OP_POSTERIZE, 255, 0, 0, 0, NB}},
    {"sepia colour beyond 0..255", {OP_SEPIA, 300, -20, MAX, 2, MAX}, {OP_SEPIA, 255, 0, 255, 2, 510}},
    {"sepia alpha mode unknown", {OP_SEPIA, 240, 200, 145, MAX, NB}, {OP_NONE, 0, 0, 0, 0, NB}},
    {"negative exposures", {OP_TONE_MAP, 0, -50, MIN, 200, NB}, {OP_TONE_MAP, 0, 0, 0, 200, NB}},
    {"tone curve kind unknown", {OP_TONE_MAP, MIN, 200, 200, 200, NB}, {OP_NONE, 0, 0, 0, 0, NB}},
    {"blur size 0 and endless passes", {OP_BLUR, 0, MAX, 0, 0, NB}, {OP_BLUR, 1, 32, 0, 0, NB}},
    {"blur size above 100, negative passes", {OP_BLUR, 500, -3, 0, 0, NB}, {OP_BLUR, 100, 0, 0, 0, NB}},
    {"blur at the int limits", {OP_BLUR, MIN, 1000, 0, 0, NB}, {OP_BLUR, 1, 32, 0, 0, NB}},
    {"squeeze progress above 100", {OP_SQUEEZE, 130, 1, 0, 0, NB}, {OP_SQUEEZE, 100, 1, 0, 0, NB}},
    {"squeeze progress negative", {OP_SQUEEZE, MIN, 0, 0, 0, NB}, {OP_SQUEEZE, 0, 0, 0, 0, NB}},
    {"colour key that no colour can equal", {OP_COLOR_KEY, MAX, MIN, -1, 0, NB}, {OP_COPY, 0, 0, 0, 0, NB}},
    {"displacement at the int limits", {OP_DISPLACEMENT_MAP, MIN, MAX, 0, 0, NB}, {OP_DISPLACEMENT_MAP, -100000, 100000, 0, 0, NB}},
    {"edge kernel and strength above", {OP_EDGE_DETECT, 9, 300, 0, 0, NB}, {OP_EDGE_DETECT, 6, 255, 0, 0, NB}},
    {"edge kernel and strength below", {OP_EDGE_DETECT, -1, MIN, 0, 0, NB}, {OP_EDGE_DETECT, 0, -255, 0, 0, NB}},
    {"edge kernel and strength at the top", {OP_EDGE_DETECT, MAX, MAX, 0, 0, NB}, {OP_EDGE_DETECT, 6, 255, 0, 0, NB}},
    {"filter kernel other than 0", {OP_FILTER, 7, 0, 0, 0, NB}, {OP_FILTER, 0, 0, 0, 0, NB}},
    {"outline width far above", {OP_OUTLINE, 300, -4, MAX, MAX, NB}, {OP_OUTLINE, 255, 0, 255, 5, NB}},
    {"outline width negative", {OP_OUTLINE, 10, 20, 30, MIN, NB}, {OP_COPY, 0, 0, 0, 0, NB}},
    {"lens deeper than the radius", {OP_LENS, MAX, 0, 0, 0, NB}, {OP_NONE, 0, 0, 0, 0, NB}},
    {"lens far negative", {OP_LENS, MIN, 0, 0, 0, NB}, {OP_NONE, 0, 0, 0, 0, NB}},
    {"mosaic block 0", {OP_MOSAIC, 0, 0, 0, 0, NB}, {OP_MOSAIC, 1, 0, 0, 0, NB}},
    {"mosaic block negative", {OP_MOSAIC, MIN, 0, 0, 0, NB}, {OP_MOSAIC, 1, 0, 0, 0, NB}},
    {"mosaic block beyond the picture", {OP_MOSAIC, MAX, 0, 0, 0, NB}, {OP_MOSAIC, 16, 0, 0, 0, NB}},
    {"noise levels above 256", {OP_NOISE, 999, 300, MAX, 0, NB}, {OP_COPY, 0, 0, 0, 0, NB}},
    {"raster axis unknown", {OP_RASTER, MAX, 16, 0, 0, NB}, {OP_NONE, 0, 0, 0, 0, NB}},
    {"red tint radius at the int limits", {OP_RED_RANGE_TINT, 0, 0, 0, MAX, NB}, {OP_RED_RANGE_TINT, 0, 0, 0, 10000000, NB}},
    {"red tint radius far negative", {OP_RED_RANGE_TINT, 0, 0, 0, MIN, NB}, {OP_RED_RANGE_TINT, 0, 0, 0, 10000000, NB}},
    {"sharpness far above", {OP_SHARPNESS, MAX, 0, 0, 0, NB}, {OP_SHARPNESS, 3000, 0, 0, 0, NB}},
    {"sharpness negative", {OP_SHARPNESS, -50, 1, 0, 0, NB}, {OP_SHARPNESS, 0, 1, 0, 0, NB}},
    {"blinds naming a missing surface", {OP_BLINDS, MIN, 0, 3, 0, NB}, {OP_NONE, 0, 0, 0, 0, NB}},
    {"blinds progress far above", {OP_BLINDS, SECOND, 1, MAX, 0, NB}, {OP_BLINDS, SECOND, 1, W, 0, NB}},
    {"convert between unknown formats", {OP_CONVERT_FORMAT, MIN, MAX, 0, 0, NB}, {OP_NONE, 0, 0, 0, 0, NB}},
};

TEST(EffectParameters, OutOfRangeValuesActAsTheNearestValueInRange) {
    for (const BadCase& c : badCases) {
        SCOPED_TRACE(c.what);
        // All four channels are compared. Against OP_NONE this proves the destination untouched,
        // since both runs fill it from seed 1.
        EXPECT_EQ(run(c.bad), run(c.same));
    }
}

// Where no result can be predicted, the operation must still finish and write
// only what it always writes.
TEST(EffectParameters, ExtremeValuesFinishWithoutHarm) {
    const Params runs[] = {
        {OP_RASTER, 0, MAX, MIN, 0, NB},   {OP_RASTER, 1, MIN, MAX, 0, NB}, {OP_POLAR, MAX, MIN, 0, 0, NB},
        {OP_POLAR, MIN, MAX, 0, 0, NB},    {OP_BLINDS, SECOND, 0, MIN, 0, NB}, {OP_DISPLACEMENT_MAP, MAX, MIN, 0, 0, NB},
        {OP_HISTOGRAM_EQUALIZE, MIN, 0, 0, 0, NB},
    };
    // The length is W * H by construction; the point is that run returns at all.
    for (const Params& p : runs) EXPECT_EQ(run(p).size(), size_t(W * H));
    // Negative noise levels are level 0: gray noise with alpha 0.
    for (uint32_t v : run(Params{OP_NOISE, -5, MIN, -1, 0, NB})) ASSERT_EQ(v, (v & 0xFF) * 0x010101u);
}

}  // namespace
