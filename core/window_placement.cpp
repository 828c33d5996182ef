/*
 * Computes a position from the owner's rectangle or from the window's own and applies it with
 * SetWindowPos, leaving the size alone. Both public functions measure against the same
 * SPI_GETWORKAREA rectangle and move nothing when it cannot be read. They share no state, so the
 * order of calls does not matter.
 */
#include "core/window_placement.h"

void placeWindow(HWND owner, HWND window, int dx, int dy, int flags) {
    if (!owner) owner = GetDesktopWindow();
    RECT reference = {};
    POINT point = {0, 0};
    if (flags & PLACE_CLIENT_ORIGIN) {
        // A client rectangle starts at 0, 0, so its place on the screen has to come from
        // ClientToScreen.
        GetClientRect(owner, &reference);
        ClientToScreen(owner, &point);
    } else {
        GetWindowRect(owner, &reference);
        point.x = reference.left;
        point.y = reference.top;
    }
    if (flags & PLACE_CENTRE) {
        RECT own = {};
        GetWindowRect(window, &own);
        int width = own.right - own.left;
        int height = own.bottom - own.top;
        // A window wider than its owner gives a negative half here and sticks out equally on both
        // sides.
        point.x += ((reference.right - reference.left) - width) / 2;
        point.y += ((reference.bottom - reference.top) - height) / 2;
        RECT work;
        if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return;
        if (point.x + width > work.right) point.x = work.right - width;
        if (point.y + height > work.bottom) point.y = work.bottom - height;
        // Left and top win, so a window larger than the work area sits at its corner.
        if (point.x < work.left) point.x = work.left;
        if (point.y < work.top) point.y = work.top;
        dx = 0;
        dy = 0;
    }
    SetWindowPos(window, HWND_TOP, point.x + dx, point.y + dy, 0, 0, SWP_NOSIZE);
}

// The new start of a span [low, high) kept inside [workLow, workHigh).
static int clampSpan(int low, int high, int workLow, int workHigh) {
    if (low < workLow) return workLow;
    if (high > workHigh) {
        // Moved back by the overhang: a span 1800 to 2200 with workHigh 1920 overhangs by 280 and
        // starts at 1520.
        int moved = low - (high - workHigh);
        return moved < workLow ? workLow : moved;
    }
    return low;
}

int clampWindowToWorkArea(HWND window) {
    RECT work;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return 0;
    RECT own;
    if (!GetWindowRect(window, &own)) return 0;
    int x = clampSpan(own.left, own.right, work.left, work.right);
    int y = clampSpan(own.top, own.bottom, work.top, work.bottom);
    if (x == own.left && y == own.top) return 0;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
}
