// The window's scroll bars move by lines, pages, to the ends and with the thumb,
// stay inside their range, and turn navigation keys into scroll messages.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/scroll_bar.h"
#include "tests/core/test_window.h"

namespace {

// Drives two scroll bars on a real window and checks positions, return values and what the
// system's own bar shows. Requests reach a bar either by a direct onScroll call or through onKey,
// which sends scroll messages that the window procedure hands back to onScroll. A window procedure
// gets no fixture pointer, so the bars under test are shared with it through these two globals,
// which are null whenever no fixture is alive.
ScrollBar* horizontalBar = nullptr;
ScrollBar* verticalBar = nullptr;

// Scroll messages that arrive while no bar is registered, as during the window's creation, go to
// the default procedure.
LRESULT CALLBACK scrollWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HSCROLL && horizontalBar) {
        horizontalBar->onScroll(wParam);
        return 0;
    }
    if (message == WM_VSCROLL && verticalBar) {
        verticalBar->onScroll(wParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Members are built in declaration order, and the window must come first because both bars take
// its handle.
class ScrollBars : public testing::Test {
protected:
    ScrollBars()
        : window_("LmScrollTest", scrollWindowProc, WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL,
                  50, 50, 300, 200),
          horizontal_(window_.handle(), SB_HORZ), vertical_(window_.handle(), SB_VERT) {
        horizontalBar = &horizontal_;
        verticalBar = &vertical_;
    }
    ~ScrollBars() override {
        // Cleared before the members are destroyed, so that a late message cannot reach a bar that
        // is gone.
        horizontalBar = nullptr;
        verticalBar = nullptr;
        // The key state belongs to the thread and outlasts the fixture; a Ctrl left down would
        // change the next test's keys.
        setControl(false);
    }
    static void setControl(bool down) {
        BYTE keys[256];
        GetKeyboardState(keys);
        // The high bit of a key's byte means it is down. Only this thread's key table changes, not
        // the real keyboard.
        keys[VK_CONTROL] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    HWND window() const { return window_.handle(); }

    lmtest::TestWindow window_;
    ScrollBar horizontal_;
    ScrollBar vertical_;
};

struct ScrollCase {
    int start;
    WPARAM request;
    // What onScroll returns: 1 when the position moved, 0 when it stayed.
    int changed;
    int position;
};

TEST_F(ScrollBars, RequestsMoveByLinePageAndToTheEndsWithinTheRange) {
    // Total 1000, page 300: positions 0 to 700; line step 10, page step 250.
    const ScrollCase cases[] = {
        {0, SB_LINEDOWN, 1, 10},     {0, SB_LINEUP, 0, 0},         {350, SB_LINEUP, 1, 340},
        {0, SB_PAGEDOWN, 1, 250},    {600, SB_PAGEDOWN, 1, 700},   {100, SB_PAGEUP, 1, 0},
        {350, SB_TOP, 1, 0},         {350, SB_BOTTOM, 1, 700},     {700, SB_LINEDOWN, 0, 700},
        {700, SB_BOTTOM, 0, 700},    {0, SB_TOP, 0, 0},            {350, SB_ENDSCROLL, 0, 350},
        {350, MAKEWPARAM(SB_LINEDOWN, 99), 1, 360},
    };
    for (const ScrollCase& c : cases) {
        // Each row starts from its own position. A step past an end stops there: 600 + 250 gives
        // 700, and 100 - 250 gives 0. The row with 99 in the high word shows that a line request
        // looks at the low word alone.
        vertical_.setRange(1000, 300, 10, 250, c.start);
        EXPECT_EQ(vertical_.onScroll(c.request), c.changed) << c.start << " request " << c.request;
        EXPECT_EQ(vertical_.position(), c.position) << c.start << " request " << c.request;
        EXPECT_EQ(GetScrollPos(window(), SB_VERT), c.position) << "the bar shows the position";
    }
}

TEST_F(ScrollBars, ABarWhosePageCoversTheTotalIgnoresRequestsAndKeys) {
    vertical_.setRange(300, 300, 10, 100, 0);
    horizontal_.setRange(400, 400, 10, 100, 0);
    // The codes run from 0 to 8, so the thumb requests are included.
    for (WPARAM request = SB_LINEUP; request <= SB_ENDSCROLL; request++)
        EXPECT_EQ(vertical_.onScroll(request), 0) << request;
    const WPARAM keys[] = {VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN};
    for (WPARAM key : keys) {
        // 1 means the bar did not use the key.
        EXPECT_EQ(vertical_.onKey(key), 1) << key;
        EXPECT_EQ(horizontal_.onKey(key), 1) << key;
    }
    EXPECT_EQ(vertical_.position(), 0);
    EXPECT_EQ(vertical_.isScrollable(), 0);
    // Total minus page is 0 here, so a plain division for the percentage would have no valid
    // divisor.
    EXPECT_EQ(vertical_.positionPercent(), 0);
}

TEST_F(ScrollBars, OnePixelOfRangeStillScrollsThoughNotCountedScrollable) {
    vertical_.setRange(301, 300, 10, 100, 0);
    EXPECT_EQ(vertical_.isScrollable(), 0);
    // The line step of 10 is cut to the single pixel there is, and position 1 of 1 counts as 100
    // percent. isScrollable needs a range of at least 2, as 302 - 300 gives below.
    EXPECT_EQ(vertical_.onScroll(SB_LINEDOWN), 1);
    EXPECT_EQ(vertical_.position(), 1);
    EXPECT_EQ(vertical_.positionPercent(), 100);
    EXPECT_EQ(vertical_.onScroll(SB_PAGEUP), 1);
    EXPECT_EQ(vertical_.position(), 0);
    vertical_.setRange(302, 300, 10, 100, 0);
    EXPECT_EQ(vertical_.isScrollable(), 1);
}

TEST_F(ScrollBars, PositionPercentNeverPassesOneHundred) {
    const struct {
        int total, page, position, percent;
    } cases[] = {
        {1000, 300, 0, 0}, {1000, 300, 350, 50}, {1000, 300, 700, 100},
        {310, 300, 10, 100}, {310, 300, 5, 50}, {200, 300, 0, 0},
    };
    for (const auto& c : cases) {
        vertical_.setRange(c.total, c.page, 1, 1, c.position);
        // The percentage is taken of total minus page: 350 of 700 is 50, where 350 of the total
        // 1000 would be 35. A page larger than the total gives 0.
        EXPECT_EQ(vertical_.positionPercent(), c.percent) << c.total << "/" << c.page << "@" << c.position;
    }
}

TEST_F(ScrollBars, SetRangeKeepsThePositionInsideTheRange) {
    vertical_.setRange(1000, 300, 1, 1, 900);
    EXPECT_EQ(vertical_.position(), 700);
    vertical_.setRange(1000, 300, 1, 1, -5);
    EXPECT_EQ(vertical_.position(), 0);
}

TEST_F(ScrollBars, ThumbPositionBeyondSixteenBitsComesFromTheBar) {
    // A zoomed picture taller than 65535 pixels: the message's word holds only the low bits.
    vertical_.setRange(200000, 300, 10, 250, 0);
    const WPARAM requests[] = {SB_THUMBTRACK, SB_THUMBPOSITION};
    int target = 70000;
    for (WPARAM request : requests) {
        SCROLLINFO moved = {};
        moved.cbSize = sizeof moved;
        moved.fMask = SIF_POS;
        moved.nPos = target;
        SetScrollInfo(window(), SB_VERT, &moved, FALSE);  // where the user dragged the thumb
        EXPECT_EQ(vertical_.onScroll(MAKEWPARAM(request, target & 0xFFFF)), 1) << request;
        EXPECT_EQ(vertical_.position(), target) << request;
        // The two targets are 70000 and 135536, and both have 4464 as their low 16 bits. The
        // messages thus carry the same position word, and only the bar itself can tell them apart.
        target += 65536;
    }
}

// The result is onKey's return value, 0 for a key that was used; the other two numbers are where
// both bars must stand afterwards.
struct KeyCase {
    WPARAM key;
    bool ctrl;
    int result;
    int horizontal;
    int vertical;
};

TEST_F(ScrollBars, NavigationKeysBecomeScrollMessagesToTheWindow) {
    // Horizontal: total 1000, page 400 (0 to 600), line 10, page 300.
    // Vertical: total 2000, page 300 (0 to 1700), line 20, page 250. Both start at 500.
    const KeyCase cases[] = {
        {VK_NEXT, false, 0, 500, 750},  {VK_NEXT, true, 0, 600, 500},
        {VK_PRIOR, false, 0, 500, 250}, {VK_PRIOR, true, 0, 200, 500},
        {VK_END, false, 0, 600, 1700},  {VK_END, true, 0, 600, 1700},
        {VK_HOME, false, 0, 0, 0},      {VK_HOME, true, 0, 0, 0},
        {VK_LEFT, false, 0, 490, 500},  {VK_LEFT, true, 0, 0, 500},
        {VK_RIGHT, false, 0, 510, 500}, {VK_RIGHT, true, 0, 600, 500},
        {VK_UP, false, 0, 500, 480},    {VK_UP, true, 0, 500, 0},
        {VK_DOWN, false, 0, 500, 520},  {VK_DOWN, true, 0, 500, 1700},
        {'A', false, 1, 500, 500},      {VK_SPACE, true, 1, 500, 500},
    };
    for (const KeyCase& c : cases) {
        horizontal_.setRange(1000, 400, 10, 300, 500);
        vertical_.setRange(2000, 300, 20, 250, 500);
        setControl(c.ctrl);
        // Only the horizontal bar is asked, yet the vertical one moves too, since the key becomes
        // a message to the window. Ctrl with Page Down turns to the horizontal bar: 500 + 300
        // stops at 600. The positions are read at once, so the messages must be handled before
        // onKey returns.
        EXPECT_EQ(horizontal_.onKey(c.key), c.result) << c.key << (c.ctrl ? " with Ctrl" : "");
        EXPECT_EQ(horizontal_.position(), c.horizontal) << c.key << (c.ctrl ? " with Ctrl" : "");
        EXPECT_EQ(vertical_.position(), c.vertical) << c.key << (c.ctrl ? " with Ctrl" : "");
    }
}

TEST_F(ScrollBars, EveryScrollableBarSendsTheKeySoPageDownMovesTwicePerBar) {
    horizontal_.setRange(1000, 400, 10, 300, 0);
    vertical_.setRange(2000, 300, 20, 250, 0);
    setControl(false);
    // The window procedure asks both bars, horizontal first.
    EXPECT_EQ(horizontal_.onKey(VK_NEXT), 0);
    EXPECT_EQ(vertical_.onKey(VK_NEXT), 0);
    // Each bar sent its own page request to the vertical bar, 250 + 250. A bar without range would
    // have sent none.
    EXPECT_EQ(vertical_.position(), 500);
    EXPECT_EQ(horizontal_.position(), 0);
}

}  // namespace
