// One of a window's two standard scroll bars, with its line and page steps.
#pragma once

#include <windows.h>

class ScrollBar {
public:
    // bar: SB_HORZ or SB_VERT.
    ScrollBar(HWND window, int bar);

    // Range 0 to total - 1; the position is kept within 0 to total - page.
    void setRange(int total, int page, int lineStep, int pageStep, int position);
    // request: the wParam of WM_HSCROLL or WM_VSCROLL. 1 when the position changed.
    int onScroll(WPARAM request);
    // Turns a navigation key into scroll messages to the window. 0 when handled, else 1.
    int onKey(WPARAM virtualKey);
    int isScrollable() const;
    // Position as a percentage of the scrollable range, 0 to 100.
    int positionPercent() const;
    int position() const { return info_.nPos; }
    int total() const { return info_.nMax + 1; }
    int page() const { return static_cast<int>(info_.nPage); }

private:
    HWND window_;
    int bar_;
    SCROLLINFO info_;
    int lineStep_;
    int pageStep_;
};
