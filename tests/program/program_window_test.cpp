// The program as a user starts it: its window appears with the build tag and
// a 400x300 client area, and the Exit command closes it and ends the process
// with 0.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "resources/resource.h"

namespace {

struct FoundWindow {
    DWORD pid;
    HWND window;
};

BOOL CALLBACK findProgramWindow(HWND window, LPARAM param) {
    auto* found = reinterpret_cast<FoundWindow*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (pid == found->pid && std::string(cls) == "KIB_LM" && IsWindowVisible(window)) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

HWND waitForWindow(DWORD pid, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        FoundWindow found = {pid, nullptr};
        EnumWindows(findProgramWindow, reinterpret_cast<LPARAM>(&found));
        if (found.window) return found.window;
        Sleep(50);
    }
    return nullptr;
}

TEST(ProgramWindow, OpensWithBuildTagAndEndsOnExitCommand) {
    std::string commandLine = std::string("\"") + LM_PROGRAM_PATH + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &si, &pi))
        << "cannot start " << LM_PROGRAM_PATH;

    HWND window = waitForWindow(pi.dwProcessId, 20000);
    if (!window) TerminateProcess(pi.hProcess, 1);
    ASSERT_NE(window, nullptr) << "no visible KIB_LM window appeared";

    char title[64] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, LM_BUILD_TAG);
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 400);
    EXPECT_EQ(client.bottom - client.top, 300);

    PostMessageA(window, WM_COMMAND, IDM_FILE_EXIT, 0);
    DWORD waited = WaitForSingleObject(pi.hProcess, 20000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "program did not end after the Exit command";
    DWORD exitCode = 99;
    GetExitCodeProcess(pi.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

}  // namespace
