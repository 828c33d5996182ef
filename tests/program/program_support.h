// Starting the program as a user would and finding its windows.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/window_shot.h"

namespace lmtest {

// The program's file name in its own folder: lm32.exe or lm64.exe.
const char* programFileName();
// Starts a program with arguments (the program path is quoted here); 0 on failure.
int startProgram(const std::string& program, const std::string& arguments, PROCESS_INFORMATION* out);
// The first visible top-level window of the class in the process, or null after the timeout.
HWND waitForWindowOfClass(DWORD pid, const char* windowClass, DWORD timeoutMs);
// A visible KIB_LM window of a process other than the given one, or null after the timeout.
HWND waitForOtherProgramWindow(DWORD exceptPid, DWORD timeoutMs);
// A visible, enabled dialog of the process other than except, or null after the timeout.
HWND waitForDialog(DWORD pid, HWND except, DWORD timeoutMs);
// 1 when the window is gone before the timeout.
int waitForWindowGone(HWND window, DWORD timeoutMs);
// Waits for the process to end (killing it after the timeout) and gives its exit code, or -1.
long waitForExit(const PROCESS_INFORMATION& pi, DWORD timeoutMs);
// An emptied folder below the scratch folder, with a trailing backslash.
std::string freshScratchFolder(const char* name);

}  // namespace lmtest
