// Hit tests against the list of rectangles: half-open edges, disabled spots,
// and the previous and current hit.
#include <gtest/gtest.h>

#include "shell/hot_spot_list.h"

namespace {

TEST(HotSpotList, FirstEnabledSpotHoldingThePointIsHit) {
    HotSpot spots[] = {
        {0, 0, 400, 300, 1, 1},
        {100, 100, 10, 10, 1, 0},
        {-50, -50, 20, 20, 1, 1},
    };
    HotSpotList list;
    list.init(nullptr, nullptr, nullptr);
    list.setSpots(spots, 3);
    // The right and bottom edges lie outside a spot: spot 0 spans x 0 to 399, so 399 hits and 400
    // misses, and spot 2 spans -50 to -31. Point (105, 105) lies in spots 0 and 1, and the earlier
    // one wins.
    const struct {
        int x, y, hit;
    } cases[] = {
        {0, 0, 0},     {399, 299, 0}, {400, 10, -1}, {10, 300, -1}, {105, 105, 0},
        {-50, -50, 2}, {-31, -31, 2}, {-30, -40, -1}, {-1, 0, -1},
    };
    for (auto c : cases) EXPECT_EQ(list.hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;

    // The list works on this very array, so clearing the flag here takes effect without another
    // setSpots.
    spots[0].enabled = 0;
    EXPECT_EQ(list.hitTest(105, 105), 1);
    list.enableAll(0);
    EXPECT_EQ(list.hitTest(105, 105), -1);
    list.enableAll(1);
    EXPECT_EQ(list.hitTest(105, 105), 0);
}

TEST(HotSpotList, KeepsThePreviousAndCurrentHit) {
    HotSpot spots[] = {{0, 0, 10, 10, 1, 1}, {20, 0, 10, 10, 1, 1}};
    HotSpotList list;
    list.init(nullptr, nullptr, nullptr);
    list.setSpots(spots, 2);
    EXPECT_EQ(list.currentHit(), -1);
    list.hitTest(5, 5);
    EXPECT_EQ(list.previousHit(), -1);
    EXPECT_EQ(list.currentHit(), 0);
    list.hitTest(25, 5);
    EXPECT_EQ(list.previousHit(), 0);
    EXPECT_EQ(list.currentHit(), 1);
    // A hit test shifts the pair even when the pointer stays on the same spot.
    list.hitTest(25, 6);
    EXPECT_EQ(list.previousHit(), 1);
    list.hitTest(15, 5);
    EXPECT_EQ(list.previousHit(), 1);
    EXPECT_EQ(list.currentHit(), -1);
    list.setSpots(spots, 2);
    EXPECT_EQ(list.previousHit(), -1);
}

TEST(HotSpotList, SpotsAtTheEdgeOfTheIntRangeDoNotWrap) {
    // The right edge, 2147485000, does not fit an int, and x minus left for the second point would
    // wrap to 649, inside the width of 2000.
    HotSpot spots[] = {{2147483000, 0, 2000, 10, 1, 1}};
    HotSpotList list;
    list.init(nullptr, nullptr, nullptr);
    list.setSpots(spots, 1);
    EXPECT_EQ(list.hitTest(2147483600, 5), 0);
    EXPECT_EQ(list.hitTest(-2147483647, 5), -1);
    list.setSpots(nullptr, 5);
    EXPECT_EQ(list.hitTest(0, 0), -1);
}

}  // namespace
