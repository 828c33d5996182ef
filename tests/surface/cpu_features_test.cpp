// The 32-bit build's processor feature test; the 64-bit build has none and
// keeps its processor flags at 0.
#include <gtest/gtest.h>

#include <cstring>

#include "surface/cpu_features.h"
#include "surface/surface_engine.h"

namespace {

#if LM_BITS == 32

// EAX, EBX, ECX, EDX of leaf 0 for a vendor text and a highest leaf.
void leafZero(const char* vendor, unsigned int highest, unsigned int out[4]) {
    out[0] = highest;
    std::memcpy(&out[1], vendor, 4);
    std::memcpy(&out[3], vendor + 4, 4);
    std::memcpy(&out[2], vendor + 8, 4);
}

TEST(CpuFeatures, VendorsAndFeatureBitsAreDecoded) {
    // EDX 23, 25, 26 and ECX 0, 9, 19, 20.
    const unsigned int all[4] = {0, 0, 1u << 0 | 1u << 9 | 1u << 19 | 1u << 20, 1u << 23 | 1u << 25 | 1u << 26};
    const unsigned int mmxOnly[4] = {0, 0, 0, 1u << 23};
    struct Case {
        const char* vendor;
        const unsigned int* leaf1;
        int expectedVendor;
        const char* name;
        unsigned int features;
    } cases[] = {
        {"GenuineIntel", all, 0, "Intel", 0x7F},
        {"AuthenticAMD", mmxOnly, 1, "AMD", CPU_MMX},
        {"CyrixInstead", all, -1, "Unknown", 0x7F},   // any other vendor still gets its bits
    };
    for (const Case& c : cases) {
        unsigned int leaf0[4];
        leafZero(c.vendor, 1, leaf0);
        CpuInfo info;
        std::memset(&info, 0xCC, sizeof info);
        EXPECT_EQ(decodeCpuId(leaf0, c.leaf1, &info), 0) << c.vendor;
        EXPECT_EQ(info.vendor, c.expectedVendor) << c.vendor;
        EXPECT_STREQ(info.vendorName, c.name);
        EXPECT_EQ(info.features, c.features) << c.vendor;
    }
}

TEST(CpuFeatures, NoLeafBeyondZeroLeavesTheFeaturesOut) {
    unsigned int leaf0[4];
    leafZero("GenuineIntel", 0, leaf0);
    const unsigned int leaf1[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    CpuInfo info;
    EXPECT_EQ(decodeCpuId(leaf0, leaf1, &info), 1);
    EXPECT_EQ(info.features, 0u);
    EXPECT_EQ(info.vendor, 0);
}

TEST(CpuFeatures, ThisProcessorOffersMmxAndTheEngineNotesIt) {
    // The program is built for SSE2, so the processor it runs on has MMX.
    CpuInfo info;
    ASSERT_EQ(detectCpu(&info), 0);
    EXPECT_TRUE(info.features & CPU_MMX);
    EXPECT_TRUE(info.features & CPU_SSE2);
    SurfaceEngine engine(0, 0, 32);
    EXPECT_EQ(engine.processorFlags(), 1u);
}

#else

TEST(CpuFeatures, TheSixtyFourBitEngineHasNoProcessorFlags) {
    SurfaceEngine engine(0, 0, 32);
    EXPECT_EQ(engine.processorFlags(), 0u);
}

#endif

}  // namespace
