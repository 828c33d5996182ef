/*
 * Keeps a flag beside the system's mouse capture, so that a release is asked for only after a
 * capture made here, and reads a wheel turn's direction.
 */
#include "shell/mouse_capture.h"

#include <cstdint>

MouseCapture::~MouseCapture() {
    if (cursor_) {
        SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));  // IDC_ARROW
        DestroyCursor(cursor_);
        cursor_ = nullptr;
    }
    set(nullptr, 0);
}

void MouseCapture::set(HWND window, int on) {
    if (on) {
        if (captured_) ReleaseCapture();
        SetCapture(window);
        captured_ = 1;
    } else {
        if (captured_) ReleaseCapture();
        captured_ = 0;
    }
}

int MouseWheel::isRotatedDown(WPARAM wParam) {
    // The signed wheel delta is the high word, so its sign is the sign of the low 32 bits:
    // 0xFF880000, a delta of -120, gives 1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam)) < 0 ? 1 : 0;
}
