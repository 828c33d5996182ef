// Every blend operation, run through the blit on seeded random surfaces, gives
// byte for byte what an independent integer re-implementation computed
// (tests/fixtures/blend/make_blend_fixtures.py wrote the cases and results).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "surface/surface_engine.h"
#include "tests/surface/reference_cases.h"

namespace {

TEST(BlendOperations, MatchTheIndependentReferenceBitForBit) {
    std::vector<lmtest::RefCase> cases = lmtest::loadReferenceCases("blend/cases.bin", "LMBL", false);
    ASSERT_FALSE(cases.empty()) << "blend/cases.bin is missing or damaged";
    std::map<int, int> failuresByOp;
    for (const lmtest::RefCase& c : cases) {
        SurfaceEngine engine(0, 0, 32);
        ASSERT_TRUE(lmtest::replayReferenceCase(c, engine));
        const Surface* dst = engine.findSurface(c.request.dstId);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            if (dst->pixels[i] != c.expected[i]) {
                ++failuresByOp[c.request.operation & ~OP_CLIP];
                ADD_FAILURE() << "case " << c.name << ": pixel (" << i % dst->width << ", " << i / dst->width
                              << ") is " << std::hex << dst->pixels[i] << ", expected " << c.expected[i];
                break;
            }
        }
    }
    for (const auto& f : failuresByOp) ADD_FAILURE() << "operation " << f.first << ": " << f.second << " cases differ";
}

}  // namespace
