// The flips, rotations, stretches and resamplers, run through the blit on
// seeded random surfaces, give what an independent re-implementation computed
// (tests/fixtures/geometry/make_geometry_fixtures.py wrote the cases).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "surface/surface_engine.h"
#include "tests/surface/reference_cases.h"

namespace {

int channelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        most = std::max(most, d);
    }
    return most;
}

// Replays every case and reports the first pixel of each that differs from
// the reference by more than tolerance in a channel, then a count per operation.
void replayWithin(const char* fixture, int tolerance) {
    std::vector<lmtest::RefCase> cases = lmtest::loadReferenceCases(fixture, "LMBL", false);
    ASSERT_FALSE(cases.empty()) << fixture << " is missing or damaged";
    std::map<int, int> failuresByOp;
    for (const lmtest::RefCase& c : cases) {
        SurfaceEngine engine(0, 0, 32);
        ASSERT_TRUE(lmtest::replayReferenceCase(c, engine));
        const Surface* dst = engine.findSurface(c.request.dstId);
        ASSERT_NE(dst, nullptr);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            if (channelDistance(dst->pixels[i], c.expected[i]) > tolerance) {
                ++failuresByOp[c.request.operation & ~OP_CLIP];
                ADD_FAILURE() << "case " << c.name << ": pixel (" << i % dst->width << ", " << i / dst->width
                              << ") is " << std::hex << dst->pixels[i] << ", expected " << c.expected[i];
                break;
            }
        }
    }
    for (const auto& f : failuresByOp) ADD_FAILURE() << "operation " << f.first << ": " << f.second << " cases differ";
}

TEST(GeometryOperations, FlipsRotationsAndIntegerStretchesMatchTheReferenceBitForBit) {
    replayWithin("geometry/exact.bin", 0);
}

// Their weights come from double-precision sines and roots: one step either way.
TEST(GeometryOperations, BicubicAndLanczosMatchTheReferenceWithinOneStep) { replayWithin("geometry/kernels.bin", 1); }

// Both builds must give the same bytes: the resamplers' weights and the
// rotation's terms come from floating point. FNV-1a hashes of larger results
// than the reference cases hold, the same in lm32 and lm64.
uint64_t hashPixels(const Surface* s) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < static_cast<size_t>(s->width) * s->height; ++i) {
        h ^= s->pixels[i];
        h *= 1099511628211ull;
    }
    return h;
}

TEST(GeometryOperations, BothBuildsGiveTheSameBytes) {
    SurfaceEngine engine(0, 0, 32);
    ASSERT_EQ(engine.createSurface(2, 97, 61, 0), 0);
    Surface* src = engine.findSurface(2);
    uint32_t x = 2463534242u;
    for (int i = 0; i < 97 * 61; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        src->pixels[i] = x;
    }
    struct Case {
        int op, p1, p2, p3, width, height;
        uint64_t hash;
    } cases[] = {
        {OP_BILINEAR, 150, 77, 0, 150, 77, 11604237371879750379ull},
        {OP_BICUBIC, 150, 77, 0, 150, 77, 18400199581498933919ull},
        {OP_LANCZOS2, 41, 29, 0, 41, 29, 5467898998854385101ull},
        {OP_LANCZOS3, 150, 77, 0, 150, 77, 6893925132276953976ull},
        {OP_LANCZOS3, 41, 29, 0, 41, 29, 10082981498795672157ull},
        {OP_ROTATE, 3333, 48, 30, 120, 90, 3028187804524490836ull},
        {OP_ROTATE, -123457, 0, 61, 120, 90, 3333090071438070164ull},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(engine.createSurface(1, c.width, c.height, 1), 0);
        engine.blit(BlitRequest{1, 2, 0, 0, 0, 0, 97, 61, c.op, c.p1, c.p2, c.p3, 0, NO_BLEND});
        EXPECT_EQ(hashPixels(engine.findSurface(1)), c.hash) << "operation " << c.op << " p1 " << c.p1;
    }
}

}  // namespace
