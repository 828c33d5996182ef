// Answers the dialogs the calling thread shows, one step per new dialog: a
// thread timer, run by the dialogs' own modal loops, finds the enabled
// visible dialog window, optionally runs an action, types a name into the
// file dialog, and sends the step's command. Tests drive modal dialogs this
// way without a user and without a second thread. One script at a time.
// A step that names a title waits for the dialog of that caption, shown by
// any thread of the process (a background job's message boxes). The dialog
// watch (dialog_watch.h) is told what the script answers next, so that it
// fails a test only on a dialog that no step is left for.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/dialog_watch.h"

namespace lmtest {

struct DialogStep {
    int command;                       // IDOK, IDYES, IDNO, IDCANCEL, ...; 0: the action answers
    std::string fileName;              // typed into a file dialog's name field first
    std::function<void(HWND)> before;  // run just before answering
    std::string title = "";            // when set: only a dialog of this caption, from any thread
};

// The text of a message box.
inline std::string messageBoxText(HWND box) {
    char text[1024] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    return text;
}

// The same in wide characters, for a text that names a character the code
// page cannot spell.
inline std::wstring messageBoxWideText(HWND box) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    return text;
}

class DialogScript {
public:
    explicit DialogScript(std::vector<DialogStep> steps) : steps_(std::move(steps)) {
        active() = this;
        tellWatch();
        timer_ = SetTimer(nullptr, 0, TICK_MS, tick);
    }
    // One dialog answered with a command.
    explicit DialogScript(int command) : DialogScript(std::vector<DialogStep>{{command, "", nullptr}}) {}
    ~DialogScript() { finish(); }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // Stops watching; true when every step was answered.
    bool finish() {
        if (timer_) KillTimer(nullptr, timer_);
        timer_ = 0;
        if (active() == this) {
            active() = nullptr;
            noteScriptStep(0, nullptr, nullptr);
        }
        return next_ == steps_.size();
    }
    size_t answered() const { return next_; }
    const std::vector<std::string>& titles() const { return titles_; }
    std::string title() const { return titles_.empty() ? std::string() : titles_.front(); }

private:
    // What the script waits for is a dialog whose loop is idle, not time: a
    // short period answers each dialog as soon as it is set up.
    static const UINT TICK_MS = 20;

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

    struct TitledSearch {
        const std::string* title;
        HWND found;
    };

    static BOOL CALLBACK findTitledDialog(HWND window, LPARAM param) {
        TitledSearch* search = reinterpret_cast<TitledSearch*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        char cls[16] = {};
        char title[256] = {};
        GetClassNameA(window, cls, sizeof cls);
        GetWindowTextA(window, title, sizeof title);
        if (pid == GetCurrentProcessId() && lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(window) &&
            IsWindowEnabled(window) && *search->title == title) {
            search->found = window;
            return FALSE;
        }
        return TRUE;
    }

    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        DialogScript* self = active();
        if (!self || self->next_ >= self->steps_.size()) return;
        HWND dialog = nullptr;
        const std::string& wanted = self->steps_[self->next_].title;
        if (wanted.empty()) {
            EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
        } else {
            TitledSearch search = {&wanted, nullptr};
            EnumWindows(findTitledDialog, reinterpret_cast<LPARAM>(&search));
            dialog = search.found;
        }
        if (!dialog || (dialog == self->last_ && IsWindow(dialog))) {
            self->seen_ = 0;
            return;
        }
        // A few ticks after it appeared, so that its set-up is done: a timer
        // comes only when its loop has nothing else to do.
        if (++self->seen_ < 3) return;
        self->seen_ = 0;
        const DialogStep& step = self->steps_[self->next_++];
        self->last_ = dialog;
        self->tellWatch();
        // However long the step's action takes, the dialog is being answered.
        noteScriptAnswering(dialog, true);
        char title[256] = {};
        GetWindowTextA(dialog, title, sizeof title);
        self->titles_.push_back(title);
        if (step.before) step.before(dialog);
        if (!step.fileName.empty()) {
            // The name field: a combo box in the explorer-style dialog, an edit in the old one.
            if (!SetDlgItemTextA(dialog, 1148, step.fileName.c_str()))
                SetDlgItemTextA(dialog, 1152, step.fileName.c_str());
        }
        if (step.command) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(step.command, BN_CLICKED), 0);
        noteScriptAnswering(dialog, false);
    }

    void tellWatch() const {
        noteScriptStep(thread_, next_ < steps_.size() ? &steps_[next_].title : nullptr, last_);
    }

    std::vector<DialogStep> steps_;
    size_t next_ = 0;
    int seen_ = 0;
    HWND last_ = nullptr;
    DWORD thread_ = GetCurrentThreadId();
    UINT_PTR timer_ = 0;
    std::vector<std::string> titles_;
};

// Answers one message box with a command and keeps its text.
struct AnsweredMessage {
    explicit AnsweredMessage(int command = IDOK)
        : script({{command, "", [this](HWND box) { text = messageBoxText(box); }}}) {}
    bool shown() const { return script.answered() == 1; }
    // The text, or a mark that no box came.
    std::string said() const { return shown() ? text : "<nothing was said>"; }
    std::string text;
    DialogScript script;
};

}  // namespace lmtest
