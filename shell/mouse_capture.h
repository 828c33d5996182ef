// The main window's mouse capture while the left button is held, and the
// direction of a wheel turn.
#pragma once

#include <windows.h>

class MouseCapture {
public:
    MouseCapture() : cursor_(nullptr), captured_(0) {}
    // Restores the arrow cursor and releases a capture still held.
    ~MouseCapture();
    MouseCapture(const MouseCapture&) = delete;
    MouseCapture& operator=(const MouseCapture&) = delete;

    // on = 1 captures the mouse for the window (releasing an earlier capture
    // first); on = 0 releases the capture this object holds.
    void set(HWND window, int on);
    int isCaptured() const { return captured_; }

private:
    HCURSOR cursor_;  // never set by the program
    int captured_;
};

class MouseWheel {
public:
    // 1 when the wheel of WM_MOUSEWHEEL's wParam was turned toward the user.
    static int isRotatedDown(WPARAM wParam);
};
