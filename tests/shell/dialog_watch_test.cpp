// The test programs' dialog watch: a message box or modal dialog that no
// DialogScript step answers is closed (Cancel, else No, else a lone OK; a
// dialog is cancelled) and fails the running test with its caption and text,
// so that the command that showed it returns and the test ends. A dialog its
// script is answering, however long the step's action takes, a modeless
// dialog and a dialog no one can answer (a job's progress, which ends itself)
// are left alone.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core/modeless_dialog.h"
#include "tests/core/test_window.h"
#include "tests/support/desktop_lock.h"
#include "tests/support/dialog_script.h"
#include "tests/support/dialog_watch.h"
#include "tests/support/message_pump.h"

namespace {

using lmtest::DialogScript;
using lmtest::DialogStep;

// Shorter than the programs' own few seconds, to keep these tests quick.
const DWORD LIMIT = 400;

struct ShortLimit {
    DWORD previous;
    ShortLimit() : previous(lmtest::setDialogWatchLimit(LIMIT)) {}
    ~ShortLimit() { lmtest::setDialogWatchLimit(previous); }
};

// Ends every dialog of this thread still open long after the limit, so that
// a watch that does not close one fails the test instead of holding it up.
class Backstop {
public:
    Backstop() : timer_(SetTimer(nullptr, 0, 40 * LIMIT, endDialogs)) { fired() = false; }
    ~Backstop() { KillTimer(nullptr, timer_); }
    Backstop(const Backstop&) = delete;
    Backstop& operator=(const Backstop&) = delete;
    static bool& fired() {
        static bool ended = false;
        return ended;
    }

private:
    static BOOL CALLBACK endDialog(HWND window, LPARAM) {
        char cls[16] = {};
        GetClassNameA(window, cls, sizeof cls);
        if (lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(window)) {
            EndDialog(window, -1);
            fired() = true;
        }
        return TRUE;
    }
    static void CALLBACK endDialogs(HWND, UINT, UINT_PTR, DWORD) {
        EnumThreadWindows(GetCurrentThreadId(), endDialog, 0);
    }
    UINT_PTR timer_;
};

// A dialog template in memory: a caption and, when asked for, an OK button.
std::vector<WORD> dialogTemplate(DWORD style, bool button) {
    std::vector<WORD> t;
    auto dword = [&t](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    auto text = [&t](const wchar_t* s) {
        for (; *s; ++s) t.push_back(static_cast<WORD>(*s));
        t.push_back(0);
    };
    dword(style);
    dword(0);
    for (WORD w : {static_cast<WORD>(button ? 1 : 0), WORD(10), WORD(10), WORD(160), WORD(60), WORD(0), WORD(0)})
        t.push_back(w);
    text(L"Unanswered dialog");
    if (button) {
        if (t.size() % 2) t.push_back(0);
        dword(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
        dword(0);
        for (WORD w : {WORD(55), WORD(35), WORD(50), WORD(14), WORD(IDOK), WORD(0xFFFF), WORD(0x0080)}) t.push_back(w);
        text(L"OK");
        t.push_back(0);
    }
    return t;
}

const DWORD MODAL_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// As the jobs' progress dialogs: no button, no close box.
const DWORD PROGRESS_STYLE = WS_POPUP | WS_CAPTION | DS_MODALFRAME;

// Ends with the command it gets, or by itself after lParam milliseconds.
INT_PTR CALLBACK plainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        if (lParam) SetTimer(dialog, 1, static_cast<UINT>(lParam), nullptr);
        return TRUE;
    case WM_TIMER:
        EndDialog(dialog, 7);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

INT_PTR runDialog(HWND owner, DWORD style, bool button, LPARAM endAfter = 0) {
    std::vector<WORD> t = dialogTemplate(style, button);
    return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), owner,
                                   plainDialogProc, endAfter);
}

// Runs show with every failure reported meanwhile, from any thread, kept
// apart from the test's own.
std::vector<testing::TestPartResult> failuresOf(const std::function<void()>& show) {
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter spy(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS,
                                                      &results);
        show();
    }
    std::vector<testing::TestPartResult> failures;
    for (int i = 0; i < results.size(); ++i) failures.push_back(results.GetTestPartResult(i));
    return failures;
}

const char* const CAPTION = "LMテスト";
const char* const TEXT = "保存できませんでした。\nもう一度お試しください。";

// An unanswered message box or dialog is closed, the command that showed it
// returns, and the test fails once, naming the caption and the text (as
// UTF-8, as the log is read).
TEST(DialogWatch, ClosesADialogNoOneAnswersAndFailsTheTestWithItsText) {
    lmtest::SharedDesktopLock desktop;  // the boxes stand on the screen for seconds
    ShortLimit limit;
    lmtest::TestWindow owner("LmDialogWatchOwner", nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200);
    const std::string caption = u8"\"LMテスト\"";
    const std::string text = u8"\"保存できませんでした。\nもう一度お試しください。\"";
    struct Case {
        const char* what;
        std::function<INT_PTR(HWND)> show;
        INT_PTR closedWith;
        std::vector<std::string> named;
    } cases[] = {
        {"OK alone", [](HWND o) { return MessageBoxA(o, TEXT, CAPTION, MB_OK | MB_ICONWARNING); }, IDOK,
         {caption, text, "IDOK"}},
        {"OK and Cancel", [](HWND o) { return MessageBoxA(o, TEXT, CAPTION, MB_OKCANCEL); }, IDCANCEL,
         {caption, text, "IDCANCEL"}},
        {"Yes and No", [](HWND o) { return MessageBoxA(o, TEXT, CAPTION, MB_YESNO | MB_ICONQUESTION); }, IDNO,
         {caption, text, "IDNO"}},
        {"Yes, No and Cancel", [](HWND o) { return MessageBoxA(o, TEXT, CAPTION, MB_YESNOCANCEL); }, IDCANCEL,
         {caption, text, "IDCANCEL"}},
        {"without an owner", [](HWND) { return MessageBoxA(nullptr, TEXT, CAPTION, MB_OK); }, IDOK,
         {caption, text, "IDOK"}},
        {"a modal dialog", [](HWND o) { return runDialog(o, MODAL_STYLE, true); }, IDCANCEL,
         {"\"Unanswered dialog\"", "IDCANCEL"}},
        {"after the script's last step",
         [](HWND o) {
             DialogScript script(IDOK);
             if (MessageBoxA(o, "first", "expected", MB_OK) != IDOK) return INT_PTR(0);
             return INT_PTR(MessageBoxA(o, TEXT, CAPTION, MB_OK));
         },
         IDOK, {caption, text}},
        {"while the script waits for another caption",
         [](HWND o) {
             DialogScript script({{IDOK, "", nullptr, "another caption"}});
             return INT_PTR(MessageBoxA(o, TEXT, CAPTION, MB_YESNO));
         },
         IDNO, {caption, text}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        INT_PTR result = 0;
        Backstop backstop;
        std::vector<testing::TestPartResult> failures = failuresOf([&] { result = c.show(owner.handle()); });
        EXPECT_FALSE(Backstop::fired()) << "the watch left it open";
        EXPECT_EQ(result, c.closedWith);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].type(), testing::TestPartResult::kNonFatalFailure);
        for (const std::string& name : c.named)
            EXPECT_NE(std::string(failures[0].message()).find(name), std::string::npos)
                << failures[0].message() << " names " << name;
    }
}

// Left open and unreported, each for three times the limit: a message box
// whose script's step action takes that long (pumping messages as it goes);
// a dialog with no button and no close box, until it ends itself; a modeless
// dialog in a program slot while its owner is disabled, and one whose owner
// is enabled.
TEST(DialogWatch, LeavesAloneWhatIsAnsweredModelessOrEndsItself) {
    lmtest::SharedDesktopLock desktop;
    ShortLimit limit;
    lmtest::TestWindow owner("LmDialogWatchOwner", nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200);
    lmtest::TestWindow other("LmDialogWatchOwner", nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 360, 40, 300, 200);
    auto waitThreeLimits = [] {
        const DWORD start = GetTickCount();
        lmtest::waitUntil([start] { return GetTickCount() - start >= 3 * LIMIT; });
    };
    Backstop backstop;

    int answer = 0;
    std::vector<testing::TestPartResult> failures = failuresOf([&] {
        DialogScript slow({{IDYES, "", [&](HWND) { waitThreeLimits(); }}});
        answer = MessageBoxA(owner.handle(), TEXT, CAPTION, MB_YESNO);
    });
    EXPECT_EQ(answer, IDYES) << "answered by its script";
    EXPECT_TRUE(failures.empty()) << failures[0].message();

    INT_PTR ended = 0;
    failures = failuresOf([&] { ended = runDialog(owner.handle(), PROGRESS_STYLE, false, 3 * LIMIT); });
    EXPECT_EQ(ended, 7) << "ended by itself";
    EXPECT_TRUE(failures.empty()) << failures[0].message();

    std::vector<WORD> t = dialogTemplate(MODAL_STYLE, true);
    const LPCDLGTEMPLATEA layout = reinterpret_cast<LPCDLGTEMPLATEA>(t.data());
    HWND tool = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), layout, owner.handle(), plainDialogProc, 0);
    HWND beside = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), layout, other.handle(), plainDialogProc, 0);
    ASSERT_TRUE(tool && beside);
    ShowWindow(tool, SW_SHOW);
    ShowWindow(beside, SW_SHOW);
    modelessDialogs[SLOT_DUMMY_FILE].setWindow(tool);
    // As a modal dialog of the owner would.
    EnableWindow(owner.handle(), FALSE);
    failures = failuresOf(waitThreeLimits);
    EnableWindow(owner.handle(), TRUE);
    modelessDialogs[SLOT_DUMMY_FILE].clearWindow();
    EXPECT_TRUE(failures.empty()) << failures[0].message();
    EXPECT_TRUE(IsWindow(tool) && IsWindowVisible(tool));
    EXPECT_TRUE(IsWindow(beside) && IsWindowVisible(beside));
    DestroyWindow(tool);
    DestroyWindow(beside);
    EXPECT_FALSE(Backstop::fired());
}

}  // namespace
