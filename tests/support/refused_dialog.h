// A dialog that cannot be shown, as when the desktop has no room for another
// window: while a NextDialogRefused is in scope, the next dialog window (a
// message box or a dialog box, class #32770) that the calling thread makes
// is refused as it is made, so MessageBox and DialogBox fail. Later ones
// come up as usual.
#pragma once

#include <windows.h>

namespace lmtest {

class NextDialogRefused {
public:
    NextDialogRefused() : hook_(SetWindowsHookExA(WH_CBT, refuse, nullptr, GetCurrentThreadId())) {
        refused() = 0;
    }
    ~NextDialogRefused() {
        if (hook_) UnhookWindowsHookEx(hook_);
    }
    NextDialogRefused(const NextDialogRefused&) = delete;
    NextDialogRefused& operator=(const NextDialogRefused&) = delete;
    // How many were refused since the last one was put in scope: 0 or 1.
    static int& refused() {
        static int count = 0;
        return count;
    }

private:
    static LRESULT CALLBACK refuse(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND && refused() == 0) {
            char cls[16] = {};
            GetClassNameA(reinterpret_cast<HWND>(wParam), cls, sizeof cls);
            if (lstrcmpA(cls, "#32770") == 0) {
                ++refused();
                return 1;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    HHOOK hook_;
};

}  // namespace lmtest
