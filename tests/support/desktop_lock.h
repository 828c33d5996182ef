// A lock on what the test programs running at the same time (lm32 and
// lm64) share: the clipboard, the window list and the foreground window.
#pragma once

#include <windows.h>

namespace lmtest {

// Tests that use the clipboard, list windows or need the foreground hold it.
class SharedDesktopLock {
public:
    SharedDesktopLock() : mutex_(CreateMutexA(nullptr, FALSE, "lm_test_shared_desktop")) {
        if (mutex_) WaitForSingleObject(mutex_, 600000);
    }
    ~SharedDesktopLock() {
        if (mutex_) {
            ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
    }
    SharedDesktopLock(const SharedDesktopLock&) = delete;
    SharedDesktopLock& operator=(const SharedDesktopLock&) = delete;

private:
    HANDLE mutex_;
};

}  // namespace lmtest
