#include "tests/program/program_support.h"

#include <cstdio>
#include <vector>

#include "tests/support/fixtures.h"

namespace lmtest {

const char* programFileName() { return LM_BITS == 64 ? "lm64.exe" : "lm32.exe"; }

int startProgram(const std::string& program, const std::string& arguments, PROCESS_INFORMATION* out) {
    std::string commandLine = "\"" + program + "\"";
    if (!arguments.empty()) commandLine += " " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    *out = PROCESS_INFORMATION{};
    return CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, out)
               ? 1
               : 0;
}

namespace {

struct Search {
    DWORD pid;
    bool otherThanPid;
    const char* windowClass;
    HWND except;       // a window that does not count
    bool enabledOnly;  // a dialog with a dialog of its own open is disabled
    HWND window;
};

BOOL CALLBACK findWindow(HWND window, LPARAM param) {
    Search* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    bool pidMatches = search->otherThanPid ? pid != search->pid : pid == search->pid;
    if (pidMatches && window != search->except && std::string(cls) == search->windowClass &&
        IsWindowVisible(window) && (!search->enabledOnly || IsWindowEnabled(window))) {
        search->window = window;
        return FALSE;
    }
    return TRUE;
}

HWND waitFor(Search search, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        search.window = nullptr;
        EnumWindows(findWindow, reinterpret_cast<LPARAM>(&search));
        if (search.window || GetTickCount() - start >= timeoutMs) return search.window;
        Sleep(50);
    }
}

}  // namespace

HWND waitForWindowOfClass(DWORD pid, const char* windowClass, DWORD timeoutMs) {
    return waitFor(Search{pid, false, windowClass, nullptr, false, nullptr}, timeoutMs);
}

HWND waitForOtherProgramWindow(DWORD exceptPid, DWORD timeoutMs) {
    return waitFor(Search{exceptPid, true, "KIB_LM", nullptr, false, nullptr}, timeoutMs);
}

HWND waitForDialog(DWORD pid, HWND except, DWORD timeoutMs) {
    return waitFor(Search{pid, false, "#32770", except, true, nullptr}, timeoutMs);
}

int waitForWindowGone(HWND window, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (IsWindow(window)) {
        if (GetTickCount() - start >= timeoutMs) return 0;
        Sleep(50);
    }
    return 1;
}

long waitForExit(const PROCESS_INFORMATION& pi, DWORD timeoutMs) {
    if (WaitForSingleObject(pi.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, 5000);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return static_cast<long>(code);
}

std::string freshScratchFolder(const char* name) {
    std::string folder = scratchPath(name);
    if (folder.back() != '\\') folder += '\\';
    std::vector<std::string> stack{folder};
    std::vector<std::string> folders;
    while (!stack.empty()) {
        std::string dir = stack.back();
        stack.pop_back();
        folders.push_back(dir);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            std::string n = found.cFileName;
            if (n == "." || n == "..") continue;
            std::string path = dir + n;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                stack.push_back(path + "\\");
            } else {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryA(it->c_str());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

}  // namespace lmtest
