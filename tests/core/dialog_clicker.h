// Answers the first dialog box this process shows: a helper thread waits for
// a visible top-level dialog window and sends it a command (IDCANCEL, IDOK...),
// so that tests can drive modal dialogs without a user.
#pragma once

#include <windows.h>

#include <string>

class DialogClicker {
public:
    explicit DialogClicker(int command, DWORD timeoutMs = 20000)
        : command_(command), timeoutMs_(timeoutMs), clicked_(0) {
        title_[0] = 0;
        thread_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
    }
    ~DialogClicker() { finish(); }
    DialogClicker(const DialogClicker&) = delete;
    DialogClicker& operator=(const DialogClicker&) = delete;

    // Waits for the helper thread; true when it found and answered a dialog.
    bool finish() {
        if (thread_) {
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
            thread_ = nullptr;
        }
        return clicked_ != 0;
    }
    std::string title() const { return title_; }

private:
    static BOOL CALLBACK findDialog(HWND window, LPARAM param) {
        HWND* found = reinterpret_cast<HWND*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        char cls[16] = {};
        GetClassNameA(window, cls, sizeof cls);
        if (pid == GetCurrentProcessId() && lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(window)) {
            *found = window;
            return FALSE;
        }
        return TRUE;
    }

    static DWORD WINAPI run(void* param) {
        DialogClicker* self = static_cast<DialogClicker*>(param);
        DWORD start = GetTickCount();
        while (GetTickCount() - start < self->timeoutMs_) {
            HWND dialog = nullptr;
            EnumWindows(findDialog, reinterpret_cast<LPARAM>(&dialog));
            if (dialog) {
                Sleep(300);  // let the dialog finish its set-up
                GetWindowTextA(dialog, self->title_, sizeof self->title_);
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(self->command_, BN_CLICKED), 0);
                self->clicked_ = 1;
                return 0;
            }
            Sleep(50);
        }
        return 0;
    }

    int command_;
    DWORD timeoutMs_;
    volatile LONG clicked_;
    char title_[256];
    HANDLE thread_;
};
