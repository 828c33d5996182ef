// Handles whatever messages are waiting for this thread's windows: the
// tests are no message loop.
#pragma once

#include <windows.h>

#include <functional>

namespace lmtest {

inline void pumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Far beyond what any state a test waits for takes on a loaded machine: a
// fault fails the test instead of holding up the whole run.
const DWORD STATE_WAIT_LIMIT = 300000;

// Runs step (by default: handles this thread's messages) until done() holds;
// false when it did not within the limit.
inline bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step = pumpMessages,
                      DWORD limit = STATE_WAIT_LIMIT) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= limit) return false;
        step();
        Sleep(5);
    }
    return true;
}

}  // namespace lmtest
