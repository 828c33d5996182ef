// The flips, rotations, stretches and resamplers, run through the blit on
// seeded random surfaces, give what an independent re-implementation computed
// (tests/fixtures/geometry/make_geometry_fixtures.py wrote the cases).
#include <gtest/gtest.h>

#include "tests/surface/reference_cases.h"

namespace {

TEST(GeometryOperations, FlipsRotationsAndIntegerStretchesMatchTheReferenceBitForBit) {
    std::vector<lmtest::RefCase> cases = lmtest::loadReferenceCases("geometry/exact.bin");
    ASSERT_FALSE(cases.empty()) << "geometry/exact.bin is missing or damaged";
    lmtest::replayReferenceCases(cases, 0);
}

// Their weights come from double-precision sines and roots: one step either way.
TEST(GeometryOperations, BicubicAndLanczosMatchTheReferenceWithinOneStep) {
    std::vector<lmtest::RefCase> cases = lmtest::loadReferenceCases("geometry/kernels.bin");
    ASSERT_FALSE(cases.empty()) << "geometry/kernels.bin is missing or damaged";
    lmtest::replayReferenceCases(cases, 1);
}

}  // namespace
