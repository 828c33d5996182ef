// Answers the dialogs the calling thread shows, one step per new dialog: a
// thread timer, run by the dialogs' own modal loops, finds the enabled
// visible dialog window, optionally runs an action, types a name into the
// file dialog, and sends the step's command. One script at a time.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace lmtest {

struct DialogStep {
    int command;                   // IDOK, IDYES, IDNO, IDCANCEL, ...
    std::string fileName;          // typed into a file dialog's name field first
    std::function<void()> before;  // run just before answering
};

class DialogScript {
public:
    explicit DialogScript(std::vector<DialogStep> steps) : steps_(std::move(steps)) {
        active() = this;
        timer_ = SetTimer(nullptr, 0, 100, tick);
    }
    ~DialogScript() {
        if (timer_) KillTimer(nullptr, timer_);
        if (active() == this) active() = nullptr;
    }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    size_t answered() const { return next_; }
    const std::vector<std::string>& titles() const { return titles_; }

private:
    static DialogScript*& active() {
        static DialogScript* script = nullptr;
        return script;
    }

    static BOOL CALLBACK findDialog(HWND window, LPARAM param) {
        char cls[16] = {};
        GetClassNameA(window, cls, sizeof cls);
        if (lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(window) && IsWindowEnabled(window)) {
            *reinterpret_cast<HWND*>(param) = window;
            return FALSE;
        }
        return TRUE;
    }

    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        DialogScript* self = active();
        if (!self || self->next_ >= self->steps_.size()) return;
        HWND dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
        if (!dialog || (dialog == self->last_ && IsWindow(dialog))) {
            self->seen_ = 0;
            return;
        }
        // A few ticks after it appeared, so that its set-up is done.
        if (++self->seen_ < 3) return;
        self->seen_ = 0;
        const DialogStep& step = self->steps_[self->next_++];
        self->last_ = dialog;
        char title[256] = {};
        GetWindowTextA(dialog, title, sizeof title);
        self->titles_.push_back(title);
        if (step.before) step.before();
        if (!step.fileName.empty()) {
            // The name field: a combo box in the explorer-style dialog, an edit in the old one.
            if (!SetDlgItemTextA(dialog, 1148, step.fileName.c_str()))
                SetDlgItemTextA(dialog, 1152, step.fileName.c_str());
        }
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(step.command, BN_CLICKED), 0);
    }

    std::vector<DialogStep> steps_;
    size_t next_ = 0;
    int seen_ = 0;
    HWND last_ = nullptr;
    UINT_PTR timer_ = 0;
    std::vector<std::string> titles_;
};

}  // namespace lmtest
