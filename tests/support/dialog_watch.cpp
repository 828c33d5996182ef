#include "tests/support/dialog_watch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/modeless_dialog.h"
#include "tests/support/fixtures.h"

// The failure is added from the watch's own thread, while the test's thread
// waits in the dialog's loop.
#if !GTEST_IS_THREADSAFE
#error "the dialog watch reports failures from a thread of its own"
#endif

namespace lmtest {
namespace {

const DWORD PASS_INTERVAL = 250;
// Natively; an emulated processor has EMULATED_FACTOR times each.
const DWORD WAIT_LIMIT = 4000;   // unanswered in all, while its thread is idle
const DWORD PROBE_LIMIT = 250;   // for the dialog's thread to give its caption
const DWORD CLOSE_LIMIT = 2000;  // for the dialog to go once closed
const DWORD EMULATED_FACTOR = 5;

// The control of a message box that holds its text.
const int MESSAGE_TEXT_ID = 0xFFFF;

struct ScriptStep {
    bool waiting = false;
    DWORD thread = 0;
    std::string title;
    HWND answered = nullptr;
    std::vector<HWND> answering;
};

struct WatchState {
    std::mutex lock;
    ScriptStep script;
    DWORD limit = WAIT_LIMIT;
    DWORD factor = 1;
    HANDLE stop = nullptr;
    HANDLE ready = nullptr;    // set after the first pass
    HANDLE thread = nullptr;
};

WatchState& watchState() {
    static WatchState state;
    return state;
}

struct Watched {
    HWND dialog;
    DWORD waited;  // idle and unanswered, in milliseconds
    bool reported;
    bool seen;     // in this pass
};

bool isDialog(HWND window) {
    char cls[16] = {};
    GetClassNameA(window, cls, sizeof cls);
    return lstrcmpA(cls, "#32770") == 0;
}

bool isModeless(HWND dialog) {
    for (int slot = 0; slot < MODELESS_SLOT_COUNT; ++slot)
        if (modelessDialogs[slot].window() == dialog) return true;
    HWND owner = GetWindow(dialog, GW_OWNER);
    return owner && IsWindowEnabled(owner);
}

// A button or a close box; without either only its own job ends it.
bool canBeAnswered(HWND dialog) {
    if (GetWindowLongA(dialog, GWL_STYLE) & WS_SYSMENU) return true;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[16] = {};
        GetClassNameA(child, cls, sizeof cls);
        if (lstrcmpiA(cls, "Button") == 0) return true;
    }
    return false;
}

BOOL CALLBACK collectWaitingDialog(HWND window, LPARAM param) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && isDialog(window) && IsWindowVisible(window) && IsWindowEnabled(window) &&
        !isModeless(window) && canBeAnswered(window))
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

// A window's text as its own thread gives it: false when that thread is busy
// (not waiting in a message loop) and did not answer in time.
bool textOf(HWND window, DWORD timeout, std::string* text) {
    char buffer[1024] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                             SMTO_BLOCK | SMTO_ABORTIFHUNG, timeout, &copied))
        return false;
    *text = buffer;
    return true;
}

bool expectedByScript(const ScriptStep& script, HWND dialog, const std::string& caption) {
    if (std::find(script.answering.begin(), script.answering.end(), dialog) != script.answering.end()) return true;
    if (!script.waiting || dialog == script.answered) return false;
    if (script.title.empty()) return GetWindowThreadProcessId(dialog, nullptr) == script.thread;
    return caption == script.title;
}

bool isMessageBox(HWND dialog) { return GetDlgItem(dialog, MESSAGE_TEXT_ID) != nullptr; }

bool shows(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    return button && IsWindowVisible(button);
}

// Cancel where there is one, then No, then a lone OK; a dialog is cancelled.
int closingCommand(HWND dialog) {
    if (!isMessageBox(dialog) || shows(dialog, IDCANCEL)) return IDCANCEL;
    if (shows(dialog, IDNO)) return IDNO;
    return IDOK;
}

const char* commandName(int command) {
    switch (command) {
    case IDOK: return "IDOK";
    case IDNO: return "IDNO";
    default: return "IDCANCEL";
    }
}

// The log is read as UTF-8; the dialogs' texts are Shift_JIS.
std::string readable(const std::string& text) {
    int wide = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (wide <= 0) return text;
    std::vector<wchar_t> units(wide);
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, units.data(), wide);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, units.data(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return text;
    std::vector<char> utf8(bytes);
    WideCharToMultiByte(CP_UTF8, 0, units.data(), -1, utf8.data(), bytes, nullptr, nullptr);
    return utf8.data();
}

bool stillOpen(HWND dialog) { return IsWindow(dialog) && IsWindowVisible(dialog); }

// The failure goes to the running test before the dialog is closed: once it
// is, the test's thread goes on and may end the test.
void closeUnanswered(HWND dialog, const std::string& caption, bool reported, DWORD factor) {
    const bool box = isMessageBox(dialog);
    const int command = closingCommand(dialog);
    if (!reported) {
        std::string text;
        if (box) textOf(GetDlgItem(dialog, MESSAGE_TEXT_ID), PROBE_LIMIT * factor, &text);
        ADD_FAILURE() << "the " << (box ? "message box" : "dialog") << " \"" << readable(caption) << "\""
                      << (box ? " saying \"" + readable(text) + "\"" : std::string())
                      << " waited for an answer that no DialogScript step gives; closed with "
                      << commandName(command);
    }
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
    const DWORD start = GetTickCount();
    while (stillOpen(dialog) && GetTickCount() - start < CLOSE_LIMIT * factor) Sleep(20);
    if (stillOpen(dialog) && !reported)
        ADD_FAILURE() << "the dialog \"" << readable(caption) << "\" stayed open after " << commandName(command);
}

void watchPass(std::vector<Watched>& watched, DWORD elapsed) {
    std::vector<HWND> waiting;
    EnumWindows(collectWaitingDialog, reinterpret_cast<LPARAM>(&waiting));
    ScriptStep script;
    DWORD limit, factor;
    {
        std::lock_guard<std::mutex> hold(watchState().lock);
        script = watchState().script;
        limit = watchState().limit;
        factor = watchState().factor;
    }
    for (Watched& w : watched) w.seen = false;
    for (HWND dialog : waiting) {
        auto found = std::find_if(watched.begin(), watched.end(), [&](const Watched& w) { return w.dialog == dialog; });
        if (found == watched.end()) found = watched.insert(watched.end(), Watched{dialog, 0, false, false});
        found->seen = true;
        std::string caption;
        // A thread at work on something else does not wait for an answer.
        if (!textOf(dialog, PROBE_LIMIT * factor, &caption)) continue;
        if (expectedByScript(script, dialog, caption)) {
            found->waited = 0;
            continue;
        }
        found->waited += elapsed;
        if (found->waited < limit) continue;
        found->waited = 0;
        closeUnanswered(dialog, caption, found->reported, factor);
        found->reported = true;
    }
    watched.erase(std::remove_if(watched.begin(), watched.end(), [](const Watched& w) { return !w.seen; }),
                  watched.end());
}

DWORD WINAPI watchDialogs(void*) {
    std::vector<Watched> watched;
    watchPass(watched, 0);
    SetEvent(watchState().ready);
    DWORD last = GetTickCount();
    while (WaitForSingleObject(watchState().stop, PASS_INTERVAL) == WAIT_TIMEOUT) {
        const DWORD now = GetTickCount();
        // A pass the watch came late to counts as two at most: the whole
        // process was held up, the dialog's thread as much as this one.
        const DWORD elapsed = std::min<DWORD>(now - last, 2 * PASS_INTERVAL);
        last = now;
        watchPass(watched, elapsed);
    }
    return 0;
}

}  // namespace

void startDialogWatch() {
    WatchState& state = watchState();
    if (state.thread) return;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        state.factor = onEmulatedProcessor() ? EMULATED_FACTOR : 1;
        state.limit = WAIT_LIMIT * state.factor;
    }
    state.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The tests start once the watch has made its first pass: where Wine's
    // 32-bit half is emulated, a thread a test starts while the watch's own
    // thread is still starting has crashed the program.
    state.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    state.thread = CreateThread(nullptr, 0, watchDialogs, nullptr, 0, nullptr);
    if (state.thread) WaitForSingleObject(state.ready, 60000);
}

void stopDialogWatch() {
    WatchState& state = watchState();
    if (!state.thread) return;
    SetEvent(state.stop);
    // Its end, not only its last pass: the test entry waits for every
    // thread to be gone before the process ends (core/process_end.h).
    WaitForSingleObject(state.thread, INFINITE);
    CloseHandle(state.thread);
    CloseHandle(state.stop);
    CloseHandle(state.ready);
    state.thread = nullptr;
    state.stop = nullptr;
    state.ready = nullptr;
}

DWORD setDialogWatchLimit(DWORD milliseconds) {
    std::lock_guard<std::mutex> hold(watchState().lock);
    DWORD previous = watchState().limit;
    watchState().limit = milliseconds;
    return previous;
}

void noteScriptStep(DWORD thread, const std::string* title, HWND answered) {
    std::lock_guard<std::mutex> hold(watchState().lock);
    ScriptStep& script = watchState().script;
    script.waiting = title != nullptr;
    script.thread = thread;
    script.title = title ? *title : std::string();
    script.answered = answered;
}

void noteScriptAnswering(HWND dialog, bool on) {
    std::lock_guard<std::mutex> hold(watchState().lock);
    std::vector<HWND>& answering = watchState().script.answering;
    if (on) {
        answering.push_back(dialog);
    } else {
        auto found = std::find(answering.begin(), answering.end(), dialog);
        if (found != answering.end()) answering.erase(found);
    }
}

}  // namespace lmtest
