/*
 * Keeps a scroll bar's range, page and position in info_ and mirrors them to the window's bar.
 * setRange must come first to give the limits and steps; onScroll then moves the position within
 * them, while onKey changes nothing itself and only sends the window scroll messages.
 */
#include "core/scroll_bar.h"

#include <cstring>

ScrollBar::ScrollBar(HWND window, int bar) : window_(window), bar_(bar), lineStep_(0), pageStep_(0) {
    std::memset(&info_, 0, sizeof info_);
    info_.cbSize = sizeof info_;
}

void ScrollBar::setRange(int total, int page, int lineStep, int pageStep, int position) {
    int largest = total - page;
    // The upper limit comes before the lower one because largest is negative when the page exceeds
    // the total. Total 100 and page 30 turn position 90 into 70; total 10 and page 30 give -20,
    // then 0.
    if (position > largest) position = largest;
    if (position < 0) position = 0;
    info_.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info_.nMin = 0;
    info_.nMax = total - 1;
    info_.nPage = static_cast<UINT>(page < 0 ? 0 : page);
    info_.nPos = position;
    lineStep_ = lineStep;
    pageStep_ = pageStep;
    SetScrollInfo(window_, bar_, &info_, TRUE);
}

int ScrollBar::onScroll(WPARAM request) {
    int total = info_.nMax + 1;
    int page = static_cast<int>(info_.nPage);
    int code = LOWORD(request);
    // Codes past SB_BOTTOM, such as SB_ENDSCROLL, ask for no movement.
    if (page >= total || code > SB_BOTTOM) return 0;
    int largest = total - page;
    // Wider than int, so adding a large step cannot overflow before the limits are applied.
    long long position = info_.nPos;
    switch (code) {
    case SB_LINEUP: position -= lineStep_; break;
    case SB_LINEDOWN: position += lineStep_; break;
    case SB_PAGEUP: position -= pageStep_; break;
    case SB_PAGEDOWN: position += pageStep_; break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = largest; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The message carries only 16 bits of the thumb; the bar has all 32.
        SCROLLINFO track;
        std::memset(&track, 0, sizeof track);
        track.cbSize = sizeof track;
        track.fMask = SIF_TRACKPOS;
        if (!GetScrollInfo(window_, bar_, &track)) return 0;
        position = track.nTrackPos;
        break;
    }
    default: break;
    }
    if (position > largest) position = largest;
    if (position < 0) position = 0;
    if (position == info_.nPos) return 0;
    info_.nPos = static_cast<int>(position);
    info_.fMask = SIF_POS;
    SetScrollInfo(window_, bar_, &info_, TRUE);
    return 1;
}

int ScrollBar::onKey(WPARAM virtualKey) {
    // This bar's own range decides, even for keys that go to the other bar.
    if (static_cast<int>(info_.nPage) >= info_.nMax + 1) return 1;
    int ctrl = GetKeyState(VK_CONTROL) < 0;
    UINT message = WM_VSCROLL;
    int code = 0;
    switch (virtualKey) {
    case VK_PRIOR: message = ctrl ? WM_HSCROLL : WM_VSCROLL; code = SB_PAGEUP; break;
    case VK_NEXT: message = ctrl ? WM_HSCROLL : WM_VSCROLL; code = SB_PAGEDOWN; break;
    case VK_END:
        // Home and End move both bars: the horizontal message goes out here, the vertical one
        // through the shared send at the end.
        SendMessageA(window_, WM_HSCROLL, SB_BOTTOM, 0);
        message = WM_VSCROLL; code = SB_BOTTOM;
        break;
    case VK_HOME:
        SendMessageA(window_, WM_HSCROLL, SB_TOP, 0);
        message = WM_VSCROLL; code = SB_TOP;
        break;
    case VK_LEFT: message = WM_HSCROLL; code = ctrl ? SB_TOP : SB_LINEUP; break;
    case VK_RIGHT: message = WM_HSCROLL; code = ctrl ? SB_BOTTOM : SB_LINEDOWN; break;
    case VK_UP: message = WM_VSCROLL; code = ctrl ? SB_TOP : SB_LINEUP; break;
    case VK_DOWN: message = WM_VSCROLL; code = ctrl ? SB_BOTTOM : SB_LINEDOWN; break;
    default: return 1;
    }
    SendMessageA(window_, message, static_cast<WPARAM>(code), 0);
    return 0;
}

int ScrollBar::isScrollable() const {
    return static_cast<int>(info_.nPage) < info_.nMax ? 1 : 0;
}

int ScrollBar::positionPercent() const {
    // Total 100, page 30 and position 35 give a range of 70 and 50 percent. A page that covers
    // everything returns 0 before the division.
    long long range = static_cast<long long>(info_.nMax) + 1 - info_.nPage;
    if (range <= 0) return 0;
    return static_cast<int>(static_cast<long long>(info_.nPos) * 100 / range);
}
