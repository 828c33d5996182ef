// A lock on what the test programs running at the same time in one Wine
// session share: the clipboard, the window list, the foreground window and
// the screen, which tests read back. The test command gives each program
// (and each part of one) a session of its own, where no other holds it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

namespace lmtest {

// Tests that use the clipboard, list windows, need the foreground or show
// windows on the screen hold it.
class SharedDesktopLock {
public:
    SharedDesktopLock() : mutex_(CreateMutexA(nullptr, FALSE, "lm_test_shared_desktop")) {
        // Abandoned by a program that died holding it: ours now.
        DWORD waited = mutex_ ? WaitForSingleObject(mutex_, 600000) : WAIT_FAILED;
        held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        if (!held_)
            ADD_FAILURE() << "the lock lm_test_shared_desktop on the clipboard and the windows was not had "
                             "within 600 s: the test runs beside another program's windows";
    }
    ~SharedDesktopLock() {
        if (held_) ReleaseMutex(mutex_);
        if (mutex_) CloseHandle(mutex_);
    }
    SharedDesktopLock(const SharedDesktopLock&) = delete;
    SharedDesktopLock& operator=(const SharedDesktopLock&) = delete;

private:
    HANDLE mutex_;
    bool held_;
};

}  // namespace lmtest
