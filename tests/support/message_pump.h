// Handles whatever messages are waiting for this thread's windows: the
// tests are no message loop.
#pragma once

#include <windows.h>

namespace lmtest {

inline void pumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace lmtest
