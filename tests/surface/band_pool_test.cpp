// Work shared out in bands: every band runs once, a band that throws makes
// the call fail without stopping the others, and bands shared out from inside
// a band or by two threads at once all finish whole.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "surface/band_pool.h"

namespace {

TEST(BandPool, EveryBandRunsOnce) {
    for (int bands : {1, 2, 3, 8, 40}) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(bands));
        for (auto& r : runs) r = 0;
        for (int round = 0; round < 20; ++round)
            ASSERT_EQ(runInBands(bands, [&](int b) { ++runs[static_cast<size_t>(b)]; }), 0);
        for (int b = 0; b < bands; ++b) EXPECT_EQ(runs[static_cast<size_t>(b)], 20) << bands << " bands, band " << b;
    }
    EXPECT_EQ(runInBands(0, [](int) { FAIL() << "no band to run"; }), 0);
}

TEST(BandPool, AThrowingBandFailsTheCallAndTheOthersStillRun) {
    std::atomic<int> ran(0);
    EXPECT_EQ(runInBands(6, [&](int b) {
                  if (b == 2) throw std::runtime_error("band 2");
                  ++ran;
              }),
              1);
    EXPECT_EQ(ran, 5);
    // The helpers serve the next call as before.
    ran = 0;
    EXPECT_EQ(runInBands(6, [&](int) { ++ran; }), 0);
    EXPECT_EQ(ran, 6);
}

TEST(BandPool, BandsSharedOutFromInsideABandRunWhole) {
    std::atomic<int> inner(0);
    EXPECT_EQ(runInBands(4, [&](int) { EXPECT_EQ(runInBands(3, [&](int) { ++inner; }), 0); }), 0);
    EXPECT_EQ(inner, 12);
}

TEST(BandPool, CallsFromTwoThreadsAtOnceBothFinish) {
    std::atomic<long> sums[2] = {{0}, {0}};
    auto caller = [&](int which) {
        for (int round = 0; round < 200; ++round)
            runInBands(4, [&](int b) { sums[which] += b + 1; });
    };
    std::thread other(caller, 1);
    caller(0);
    other.join();
    EXPECT_EQ(sums[0], 200 * 10);
    EXPECT_EQ(sums[1], 200 * 10);
}

}  // namespace
