// Answers the first dialog box the calling thread shows: a thread timer, run
// by the dialog's own modal message loop, finds the visible dialog window and
// sends it a command (IDCANCEL, IDOK, IDNO...). Tests drive modal dialogs this
// way without a user and without a second thread. One clicker at a time.
#pragma once

#include <windows.h>

#include <string>

class DialogClicker {
public:
    explicit DialogClicker(int command) : command_(command), seenTicks_(0), clicked_(false) {
        title_[0] = 0;
        active() = this;
        timer_ = SetTimer(nullptr, 0, 100, tick);
    }
    ~DialogClicker() { finish(); }
    DialogClicker(const DialogClicker&) = delete;
    DialogClicker& operator=(const DialogClicker&) = delete;

    // Stops watching; true when a dialog was found and answered.
    bool finish() {
        if (timer_) KillTimer(nullptr, timer_);
        timer_ = 0;
        if (active() == this) active() = nullptr;
        return clicked_;
    }
    std::string title() const { return title_; }

private:
    static DialogClicker*& active() {
        static DialogClicker* clicker = nullptr;
        return clicker;
    }

    static BOOL CALLBACK findDialog(HWND window, LPARAM param) {
        char cls[16] = {};
        GetClassNameA(window, cls, sizeof cls);
        if (lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(param) = window;
            return FALSE;
        }
        return TRUE;
    }

    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        DialogClicker* self = active();
        if (!self || self->clicked_) return;
        HWND dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
        // A few ticks after it appeared, so that its set-up is done.
        if (!dialog || ++self->seenTicks_ < 3) return;
        GetWindowTextA(dialog, self->title_, sizeof self->title_);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(self->command_, BN_CLICKED), 0);
        self->clicked_ = true;
    }

    int command_;
    int seenTicks_;
    bool clicked_;
    UINT_PTR timer_;
    char title_[256];
};
