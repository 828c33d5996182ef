// The wheel direction the window procedure reads from WM_MOUSEWHEEL.
#include <gtest/gtest.h>

#include "shell/mouse_capture.h"

namespace {

TEST(MouseWheel, TurnedTowardTheUserIsANegativeDelta) {
    struct Case {
        unsigned long long wParam;
        int down;
    } cases[] = {
        {0xFF880000ull, 1},  // -120
        {0x00780000ull, 0},  // +120
        {0xFF880008ull, 1},  // -120 with Ctrl held
        {0x00780008ull, 0},
        {0x80000000ull, 1},
        {0x00000000ull, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MouseWheel::isRotatedDown(static_cast<WPARAM>(c.wParam)), c.down) << std::hex << c.wParam;
}

}  // namespace
