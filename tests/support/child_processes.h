// Whether a test started another program: the programs this test program
// started that are still running, by file name. A started program that has
// already ended left what it does behind (the command-line recorder its
// record), so "none running, and no record" says that none was started,
// without waiting for one that might still come.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <string>

namespace lmtest {

// The running processes started by this one whose program file is named so.
inline int runningChildrenNamed(const std::string& path) {
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        std::string file = entry.szExeFile;
        file = file.substr(file.find_last_of("\\/") + 1);
        if (entry.th32ParentProcessID == GetCurrentProcessId() && lstrcmpiA(file.c_str(), name.c_str()) == 0)
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

}  // namespace lmtest
