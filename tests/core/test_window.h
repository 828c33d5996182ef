// Small top-level windows for the tests that need one; destroyed with the object.
#pragma once

#include <windows.h>

#include "tests/support/desktop_lock.h"
#include "tests/support/message_pump.h"

namespace lmtest {

class TestWindow {
public:
    TestWindow(const char* className, WNDPROC proc, DWORD style, int x, int y, int width,
               int height, HMENU menu = nullptr) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = proc ? proc : DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = className;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&wc);  // a second registration of the same class fails harmlessly
        window_ = CreateWindowExA(0, className, "test", style, x, y, width, height, nullptr, menu,
                                  GetModuleHandleA(nullptr), nullptr);
    }
    ~TestWindow() {
        if (window_ && IsWindow(window_)) DestroyWindow(window_);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND handle() const { return window_; }

private:
    HWND window_;
};

}  // namespace lmtest
