// Every blend operation, run through the blit on seeded random surfaces, gives
// byte for byte what an independent integer re-implementation computed
// (tests/fixtures/blend/make_blend_fixtures.py wrote the cases and results).
#include <gtest/gtest.h>

#include "tests/surface/reference_cases.h"

namespace {

TEST(BlendOperations, MatchTheIndependentReferenceBitForBit) {
    std::vector<lmtest::RefCase> cases = lmtest::loadReferenceCases("blend/cases.bin");
    ASSERT_FALSE(cases.empty()) << "blend/cases.bin is missing or damaged";
    lmtest::replayReferenceCases(cases, 0);
}

}  // namespace
