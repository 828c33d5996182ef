// The document state a closed picture leaves, the dialog choices a run
// starts with, and the wheel direction the window procedure reads.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/mouse_capture.h"
#include "viewer/view_state.h"

namespace {

TEST(ViewState, ResetLeavesNothingOpenAtFullZoom) {
    ViewState state;
    // The record starts as non-zero garbage, so a checked field that the reset skipped would keep
    // 0xA5 bytes and fail instead of passing as a lucky zero.
    std::memset(&state, 0xA5, sizeof state);
    resetViewStateRecord(state);
    EXPECT_EQ(state.flags, 0u);
    // Zoom counts 256 to the percent, so 100 % is 100 * 256 = 25600, not 0 like the other fields.
    EXPECT_EQ(state.zoomX, 25600);
    EXPECT_EQ(state.zoomY, 25600);
    EXPECT_EQ(state.path[0], 0);
    EXPECT_EQ(state.savePath[0], 0);
    EXPECT_EQ(state.dialogOwner, nullptr);
    EXPECT_EQ(state.dialogRecord, nullptr);
    EXPECT_EQ(state.effectOp, 0);
    EXPECT_EQ(state.saveChoice.quality, 0);
    EXPECT_EQ(state.settingsCopy.magic[0], 0);
}

TEST(ViewState, DialogDefaultsOfTheRunsStart) {
    DialogDefaults d;
    std::memset(&d, 0x5A, sizeof d);
    setDialogDefaults(d);
    const int expected[16] = {1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 25600, 25600};
    // Reading the record as 16 ints in a row ties the test to field order and size: a field
    // inserted or moved shifts every later index.
    const int* values = reinterpret_cast<const int*>(&d);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(values[i], expected[i]) << "index " << i;
}

TEST(MouseWheel, TurnedTowardTheUserIsANegativeDelta) {
    struct Case {
        // The signed high word is the delta and the low word holds key flags: 0xFF880008 gives
        // 0xFF88 = -120, whatever the 8 says. 0x8000 is the lowest delta, -32768, and a delta of 0
        // is not down.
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
