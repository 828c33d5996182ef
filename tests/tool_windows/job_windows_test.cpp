// A tool window whose job ends while another window's job runs its loops
// above the job's own: the window cannot show its result before those loops
// end. Meanwhile it takes no click without a word: it stays disabled and its
// caption says that its result follows; once the other work is done its
// result comes, under its own caption again, and the window takes clicks.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "tests/support/dialog_script.h"
#include "tests/support/window_shot.h"
#include "tests/tool_windows/tool_window_desk.h"
#include "tests/viewer/dialog_controls.h"
#include "tools/tool_window_frame.h"
#include "tools/tool_windows.h"

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::messageBoxText;
using lmtest::windowTitle;
using lmtest::writeText;

namespace {

// Each window's work that ends with a result to show, quickly: the pack of
// a list with a faulty line, the conversion to a font file named as its
// own sheet, the compile of a script with an error.
struct WindowWork {
    int slot;
    int (*open)();
    int button;
    const char* caption;   // the window's own
    const char* progress;  // its job's progress dialog
    const char* result;    // the caption of the box or dialog with its result
    int answer;            // the button that closes it
    const char* shot;      // of the window while it waits, for a person to look at
    std::function<void(HWND, const std::string&)> fill;
    std::function<std::string(HWND)> shown;           // what the result says
    std::function<std::string(const std::string&)> expected;
    std::vector<DialogStep> during;  // the job's own boxes while it runs
};

std::string listText(HWND dialog) {
    std::string lines;
    for (const std::string& line : lmtest::listBoxItems(dialog, IDC_PACK_ERRORS)) lines += line + "\n";
    return lines;
}

WindowWork filePack() {
    return {SLOT_FILE_PACK, openFilePackModule, IDC_PACK_PACK, "File Pack Module HBX32", "Pack ...", "HBX32 - Result",
            IDC_PACK_RESULT_CLOSE, "pack_result_follows.bmp",
            [](HWND window, const std::string& folder) {
                writeText(folder + "noise0.bin", "zero");
                writeText(folder + "bad.lst", "\"noise0.bin\",\r\nnoise1.bin\r\n");
                SetDlgItemTextA(window, IDC_PACK_LIST, (folder + "bad.lst").c_str());
                SetDlgItemTextA(window, IDC_PACK_DAT, (folder + "bad.dat").c_str());
                SetDlgItemTextA(window, IDC_PACK_EXPORT, folder.c_str());
            },
            listText,
            [](const std::string&) { return std::string("lst: ファイル名の書式 (行頭) が間違っています。[noise1.bin]\n"); },
            {}};
}

WindowWork fontConvert() {
    return {SLOT_FONT_CONVERT, openFontConvertModule, IDOK, "Font Convert Module ZEQ32", "Convert ...", "ZEQ32", IDOK,
            "font_result_follows.bmp",
            [](HWND window, const std::string& folder) {
                SetDlgItemTextA(window, IDC_FONT_FACE, "IPAGothic");
                SetDlgItemTextA(window, IDC_FONT_OUTPUT, (folder + "font.bmp").c_str());
                CheckDlgButton(window, IDC_FONT_EXPORT_BMP, BST_CHECKED);
            },
            messageBoxText, [](const std::string& folder) { return sameFileRefusal((folder + "font.bmp").c_str()); },
            {}};
}

WindowWork scriptCompile() {
    return {SLOT_SCRIPT_COMPILE, openScriptCompileModule, IDC_SCRIPT_COMPILE, "Script Compile Module NUX32",
            "Compile ...", "Script Compile Module", IDOK, "compile_result_follows.bmp",
            [](HWND window, const std::string& folder) {
                writeText(folder + "bad.txt", "foo\r\n");
                SetDlgItemTextA(window, IDC_SCRIPT_ROOT, folder.c_str());
                HWND list = GetDlgItem(window, IDC_SCRIPT_FILES);
                SendMessageA(list, LB_SETSEL, TRUE,
                             SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>("bad.txt")));
                SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_SCRIPT_FILES, LBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(list));
            },
            messageBoxText, [](const std::string&) { return std::string("コンパイルに失敗しました。"); },
            // The compiler's report comes from the job's thread before the job ends.
            {{IDOK, "", nullptr, "コンパイル エラー"}}};
}

// A job's progress dialog still showing.
bool progressShown(const char* caption) {
    HWND dialog = FindWindowA("#32770", caption);
    return dialog && IsWindowVisible(dialog);
}

TEST(JobWindows, AJobThatEndsUnderAnotherJobsLoopKeepsItsWindowDisabledAndSaysItsResultFollows) {
    struct Case {
        const char* what;
        WindowWork waiting;  // its job ends first
        WindowWork above;    // its loops run above the other job's
    };
    const Case cases[] = {
        {"File Pack under Font Convert", filePack(), fontConvert()},
        {"Font Convert under File Pack", fontConvert(), filePack()},
        {"Script Compile under Font Convert", scriptCompile(), fontConvert()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lmtest::ToolWindowDesk desk("job_windows");
        HWND waiting = lmtest::openToolWindow(c.waiting.open, c.waiting.slot);
        HWND above = lmtest::openToolWindow(c.above.open, c.above.slot);
        ASSERT_TRUE(waiting && above);
        const std::string waitingFolder = desk.path("waiting\\"), aboveFolder = desk.path("above\\");
        CreateDirectoryA(waitingFolder.c_str(), nullptr);
        CreateDirectoryA(aboveFolder.c_str(), nullptr);
        c.waiting.fill(waiting, waitingFolder);
        c.above.fill(above, aboveFolder);
        ASSERT_STREQ(windowTitle(waiting).c_str(), c.waiting.caption);

        bool ended = false, enabledWhileWaiting = true;
        std::string captionWhileWaiting, captionAtResult, aboveSaid, waitingSaid;
        std::vector<DialogStep> steps = c.waiting.during;
        // Inside the other window's result, whose loops lie above the job's.
        steps.push_back({c.above.answer, "",
                         [&](HWND box) {
                             aboveSaid = c.above.shown(box);
                             ended = lmtest::waitUntil([&] { return !progressShown(c.waiting.progress); },
                                                       lmtest::pumpMessages, 30000);
                             enabledWhileWaiting = IsWindowEnabled(waiting) != FALSE;
                             captionWhileWaiting = windowTitle(waiting);
                             // In front for the shot; a click could not bring it there.
                             SetWindowPos(waiting, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                             RedrawWindow(waiting, nullptr, nullptr,
                                          RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
                             lmtest::saveWindowShot(waiting, lmtest::toolShotPath(c.waiting.shot));
                         },
                         c.above.result});
        steps.push_back({c.waiting.answer, "",
                         [&](HWND box) {
                             waitingSaid = c.waiting.shown(box);
                             captionAtResult = windowTitle(waiting);
                         },
                         c.waiting.result});
        {
            DialogScript script(steps);
            // The other window's click waits in the queue: the first loop that
            // runs, the job's own, handles it, before the job's end can come.
            PostMessageA(above, WM_COMMAND, MAKEWPARAM(c.above.button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(above, c.above.button)));
            lmtest::pressButton(waiting, c.waiting.button);
            lmtest::pumpMessages();
            EXPECT_TRUE(script.finish()) << script.answered() << " of " << steps.size() << " dialogs answered";
        }
        EXPECT_EQ(aboveSaid, c.above.expected(aboveFolder));
        EXPECT_TRUE(ended) << "the job did not end under the other's loop";
        EXPECT_FALSE(enabledWhileWaiting) << "the window took clicks while its result waited";
        EXPECT_EQ(captionWhileWaiting, std::string(c.waiting.caption) + " - " + JOB_RESULT_FOLLOWS);
        EXPECT_EQ(waitingSaid, c.waiting.expected(waitingFolder));
        EXPECT_EQ(captionAtResult, c.waiting.caption);
        EXPECT_TRUE(IsWindowEnabled(waiting));
        EXPECT_EQ(windowTitle(waiting), c.waiting.caption);
        EXPECT_TRUE(IsWindowEnabled(above));
        lmtest::pressButton(waiting, IDCANCEL);
        lmtest::pressButton(above, IDCANCEL);
    }
}

}  // namespace
