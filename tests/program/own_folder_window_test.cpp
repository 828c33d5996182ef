// The viewer started from a folder that no path of the code page can name:
// it says so once, over its window, runs on the default settings though the
// current folder holds a settings file, and writes nothing anywhere.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/messages.h"
#include "shell/settings.h"
#include "tests/program/own_folder.h"
#include "tests/program/program_support.h"
#include "tests/support/desktop_lock.h"
#include "tests/support/dialog_script.h"
#include "tests/support/wide_names.h"

namespace {

const DWORD EXIT_TIMEOUT = 120000;

// Waits for the process to end; a message box that comes instead fails the
// test at once (and ends the process) with its text.
long exitWithoutABox(const PROCESS_INFORMATION& pi) {
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
        HWND box = lmtest::waitForDialog(pi.dwProcessId, nullptr, 0);
        if (box || GetTickCount() - start >= EXIT_TIMEOUT) {
            ADD_FAILURE() << (box ? "a box after the first: " + lmtest::messageBoxText(box) : "no end");
            TerminateProcess(pi.hProcess, 99);
            WaitForSingleObject(pi.hProcess, 5000);
            return 99;
        }
    }
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    return static_cast<long>(code);
}

TEST(OwnFolderWindow, WithoutAFolderTheViewerSaysSoOnceReadsNoSettingsAndKeepsNothing) {
    lmtest::SharedDesktopLock lock;
    const std::wstring root = lmtest::freshWideScratch("own_folder_window");
    const std::wstring folder = lmtest::deepFolderWithoutAForm(root);
    ASSERT_GT(lmtest::codePageBytes(lmtest::shortFormOf(folder)), 259u);
    const std::wstring program = lmtest::copyProgramIntoWide(folder);

    // The current folder holds a settings file that places the window.
    const std::string work = lmtest::scratchPath("own_folder_window") + "\\work\\";
    CreateDirectoryA(work.c_str(), nullptr);
    Settings decoy;
    SettingsStore writer(work.c_str(), &decoy);
    writer.setDefaults();
    decoy.windowX = 317;
    decoy.windowY = 211;
    ASSERT_EQ(writer.save(), 0);
    const lmtest::FileTree workBefore = lmtest::fileTreeOf(work);

    PROCESS_INFORMATION pi;
    ASSERT_TRUE(lmtest::startProgramIn(program, std::wstring(), lmtest::wideOf(work), &pi));
    HWND window = lmtest::waitForWindowOfClass(pi.dwProcessId, "KIB_LM", lmtest::START_TIMEOUT);
    HWND box = nullptr;
    if (window) {
        RECT placed = {};
        GetWindowRect(window, &placed);
        EXPECT_FALSE(placed.left == 317 && placed.top == 211) << "placed by the current folder's settings";
        // A close asked at once (as another copy's Close All asks it) waits
        // for the word, which comes before the program reads any message;
        // without one the program just ends. The close box's command would
        // be dropped by the window the word disables.
        PostMessageA(window, WM_CLOSE, 0, 0);
        const DWORD start = GetTickCount();
        while (!box && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT &&
               GetTickCount() - start < lmtest::START_TIMEOUT)
            box = lmtest::waitForDialog(pi.dwProcessId, nullptr, 50);
    }
    EXPECT_NE(window, nullptr) << "no visible KIB_LM window appeared";
    EXPECT_NE(box, nullptr) << "nothing said that the program keeps nothing";
    if (box) {
        EXPECT_EQ(lmtest::messageBoxText(box), programFolderUnusableText());
        EXPECT_EQ(lmtest::windowText(box), messageCaption());
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(lmtest::waitForWindowGone(box, EXIT_TIMEOUT));
    }
    const long code = window ? exitWithoutABox(pi) : lmtest::waitForExit(pi, 0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0);

    EXPECT_EQ(lmtest::fileTreeOf(work), workBefore) << "the current folder's files were written";
    std::vector<std::wstring> own;
    for (const auto& file : lmtest::fileTreeOf(folder)) own.push_back(file.first);
    EXPECT_EQ(own, std::vector<std::wstring>{lmtest::wideOf(lmtest::programFileName())});
}

}  // namespace
