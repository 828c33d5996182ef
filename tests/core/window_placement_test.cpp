// Dialogs land on their owner and inside the work area; the menu wrapper reads
// and changes enable and check states.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/menu_bar.h"
#include "core/window_placement.h"
#include "tests/core/test_window.h"

namespace {

// The primary monitor's area without the taskbar. Its left and top need not be 0, so the tests add
// their offsets to these edges.
RECT workArea() {
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

RECT rectOf(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

// Turns the client area's (0,0) into screen coordinates, the same ones GetWindowRect uses.
POINT clientOrigin(HWND window) {
    POINT point = {0, 0};
    ClientToScreen(window, &point);
    return point;
}

// The owner's caption and borders keep its client origin apart from its window corner, so the two
// anchors give different results. Neither style has WS_VISIBLE, so the windows stay hidden.
const DWORD OWNER_STYLE = WS_OVERLAPPEDWINDOW;
const DWORD DIALOG_STYLE = WS_POPUP | WS_CAPTION;

TEST(PlaceWindow, PutsTheWindowAtTheOwnersClientOriginOrWindowCorner) {
    lmtest::TestWindow owner("LmPlaceOwner", nullptr, OWNER_STYLE, 100, 120, 400, 300);
    lmtest::TestWindow dialog("LmPlaceDialog", nullptr, DIALOG_STYLE, 0, 0, 200, 100);
    POINT origin = clientOrigin(owner.handle());
    RECT ownerRect = rectOf(owner.handle());

    placeWindow(owner.handle(), dialog.handle(), 0, 0, PLACE_CLIENT_ORIGIN);
    EXPECT_EQ(rectOf(dialog.handle()).left, origin.x);
    EXPECT_EQ(rectOf(dialog.handle()).top, origin.y);

    // The offsets count from the chosen anchor, here the owner's client origin.
    placeWindow(owner.handle(), dialog.handle(), 10, 20, PLACE_CLIENT_ORIGIN);
    EXPECT_EQ(rectOf(dialog.handle()).left, origin.x + 10);
    EXPECT_EQ(rectOf(dialog.handle()).top, origin.y + 20);

    // Without PLACE_CLIENT_ORIGIN the anchor is the corner of the whole window, caption and border
    // included.
    placeWindow(owner.handle(), dialog.handle(), 0, 0, 0);
    RECT placed = rectOf(dialog.handle());
    EXPECT_EQ(placed.left, ownerRect.left);
    EXPECT_EQ(placed.top, ownerRect.top);
    EXPECT_EQ(placed.right - placed.left, 200) << "moved, never resized";
    EXPECT_EQ(placed.bottom - placed.top, 100);
}

TEST(PlaceWindow, CentresOnTheClientAreaOrWindowIgnoringTheOffsets) {
    lmtest::TestWindow owner("LmPlaceOwner", nullptr, OWNER_STYLE, 300, 200, 400, 300);
    // The odd height makes the halving visible: (300 - 101) / 2 is 99, not 99.5.
    lmtest::TestWindow dialog("LmPlaceDialog", nullptr, DIALOG_STYLE, 0, 0, 200, 101);
    RECT client = {};
    GetClientRect(owner.handle(), &client);
    POINT origin = clientOrigin(owner.handle());
    RECT ownerRect = rectOf(owner.handle());

    // Offsets of 50 are passed, yet the expected positions do not contain them: PLACE_CENTRE
    // ignores both.
    placeWindow(owner.handle(), dialog.handle(), 50, 50, PLACE_CLIENT_ORIGIN | PLACE_CENTRE);
    // A client rectangle starts at (0,0), so its right and bottom are the width and height.
    EXPECT_EQ(rectOf(dialog.handle()).left, origin.x + (client.right - 200) / 2);
    EXPECT_EQ(rectOf(dialog.handle()).top, origin.y + (client.bottom - 101) / 2);

    placeWindow(owner.handle(), dialog.handle(), 50, 50, PLACE_CENTRE);
    // Centred on the whole window, the dialog lies 100 to the right of the owner's corner and 99
    // below it.
    EXPECT_EQ(rectOf(dialog.handle()).left, ownerRect.left + (400 - 200) / 2);
    EXPECT_EQ(rectOf(dialog.handle()).top, ownerRect.top + (300 - 101) / 2);

    // A dialog wider than its owner: the half difference truncates toward zero.
    lmtest::TestWindow wide("LmPlaceDialog", nullptr, DIALOG_STYLE, 0, 0, 501, 100);
    placeWindow(owner.handle(), wide.handle(), 0, 0, PLACE_CENTRE);
    // (400 - 501) / 2 is -50 when cut toward zero; rounding down would give -51.
    EXPECT_EQ(rectOf(wide.handle()).left, ownerRect.left - 50);
}

TEST(PlaceWindow, CentredWindowsStayInsideTheWorkArea) {
    RECT work = workArea();
    int workWidth = work.right - work.left;
    int workHeight = work.bottom - work.top;
    // The owner's middle lies near the lower right corner of the work area, so a dialog centred
    // there would reach past both edges and has to be pushed back.
    lmtest::TestWindow owner("LmPlaceOwner", nullptr, OWNER_STYLE, work.right - 150,
                             work.bottom - 100, 300, 200);
    lmtest::TestWindow dialog("LmPlaceDialog", nullptr, DIALOG_STYLE, 0, 0, 250, 180);
    placeWindow(owner.handle(), dialog.handle(), 0, 0, PLACE_CLIENT_ORIGIN | PLACE_CENTRE);
    EXPECT_EQ(rectOf(dialog.handle()).right, work.right);
    EXPECT_EQ(rectOf(dialog.handle()).bottom, work.bottom);

    // A window larger than the work area cannot fit on both sides. The left and top edges win,
    // which keeps the caption reachable.
    lmtest::TestWindow huge("LmPlaceDialog", nullptr, DIALOG_STYLE, 0, 0, workWidth + 100,
                            workHeight + 80);
    placeWindow(owner.handle(), huge.handle(), 0, 0, PLACE_CLIENT_ORIGIN | PLACE_CENTRE);
    EXPECT_EQ(rectOf(huge.handle()).left, work.left);
    EXPECT_EQ(rectOf(huge.handle()).top, work.top);
}

TEST(ClampWindowToWorkArea, MovesOnlyWindowsThatReachOutside) {
    RECT work = workArea();
    int workWidth = work.right - work.left;
    // Each case gives the starting rectangle, the expected return value (1 if the window was
    // moved) and the expected corner. In the second, a left edge at right - 150 with width 200
    // reaches 50 too far, so it moves to right - 200. The last is too wide and goes to the left
    // edge, while its top stays as it was.
    const struct {
        int x, y, width, height;
        int moved, left, top;
    } cases[] = {
        {work.left + 50, work.top + 60, 200, 100, 0, work.left + 50, work.top + 60},
        {work.right - 150, work.top + 60, 200, 100, 1, work.right - 200, work.top + 60},
        {work.left + 10, work.bottom - 30, 200, 100, 1, work.left + 10, work.bottom - 100},
        {work.left - 30, work.top - 40, 200, 100, 1, work.left, work.top},
        {work.left + 20, work.top + 5, workWidth + 100, 100, 1, work.left, work.top + 5},
    };
    for (const auto& c : cases) {
        lmtest::TestWindow window("LmClampTest", nullptr, DIALOG_STYLE, c.x, c.y, c.width, c.height);
        EXPECT_EQ(clampWindowToWorkArea(window.handle()), c.moved) << c.x << "," << c.y;
        RECT rect = rectOf(window.handle());
        EXPECT_EQ(rect.left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(rect.top, c.top) << c.x << "," << c.y;
        // The width must survive the move, even where it exceeds the work area.
        EXPECT_EQ(rect.right - rect.left, c.width);
    }
}

TEST(MenuBar, EnablesGreysAndChecksItemsById) {
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 40201, "one");
    AppendMenuA(popup, MF_STRING | MF_GRAYED, 40202, "two");
    AppendMenuA(popup, MF_STRING | MF_CHECKED, 40203, "three");
    // With MF_POPUP the id argument carries the submenu's handle. The popup then belongs to the
    // bar, and the bar to the window it is given to, so destroying the window frees both and the
    // test calls no DestroyMenu.
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "menu");
    lmtest::TestWindow window("LmMenuTest", nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, bar);
    MenuBar menu;
    menu.attach(window.handle());
    // attach() takes the menu from the window. The later checks mean nothing without the right
    // one, hence ASSERT.
    ASSERT_EQ(menu.handle(), bar);

    EXPECT_EQ(menu.isEnabled(40201), 1);
    EXPECT_EQ(menu.isEnabled(40202), 0);
    EXPECT_EQ(menu.isEnabled(49999), 0) << "a missing item is not enabled";
    menu.enable(40201, 0);
    EXPECT_EQ(menu.isEnabled(40201), 0);
    // Asks Windows directly, so the wrapper is not just confirming itself. MF_BYCOMMAND also finds
    // ids inside the popup.
    EXPECT_TRUE(GetMenuState(bar, 40201, MF_BYCOMMAND) & MF_GRAYED);
    menu.enable(40202, 1);
    EXPECT_EQ(menu.isEnabled(40202), 1);

    EXPECT_EQ(menu.isChecked(40203), 1);
    EXPECT_EQ(menu.isChecked(49999), 0);
    // The return value is the new state: 1 after the first toggle, 0 after the second.
    EXPECT_EQ(menu.toggleChecked(40201), 1);
    EXPECT_EQ(menu.toggleChecked(40201), 0);
    EXPECT_EQ(menu.isChecked(40201), 0);
    menu.setChecked(40201, 1);
    EXPECT_EQ(menu.isChecked(40201), 1);
    // Item 40201 was greyed above and not enabled since, so both states must be held side by side.
    EXPECT_EQ(menu.isEnabled(40201), 0) << "checking keeps the grey state";
    menu.setChecked(40203, 0);
    EXPECT_EQ(menu.isChecked(40203), 0);
}

}  // namespace
