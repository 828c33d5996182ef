#include "core/process_end.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/sjis_string.h"

namespace {

const DWORD POLL_MS = 10;

std::mutex& keptLock() {
    static std::mutex lock;
    return lock;
}

std::vector<void (*)()>& keptEnds() {
    static std::vector<void (*)()> ends;
    return ends;
}

// Host threads that are not the process's own, counted at start.
int hostExtra = 0;

bool underWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The process's threads as the host counts them: Wine shows the host's
// /proc on drive Z:. -1 where there is no such view.
int hostThreadCount() {
    if (!underWine()) return -1;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA("Z:\\proc\\self\\task\\*", &found);
    if (find == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    do {
        if (found.cFileName[0] >= '0' && found.cFileName[0] <= '9') ++count;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return count;
}

struct OtherThread {
    DWORD id;
    bool ours;          // started by the program (or its C runtime), not by a system library
    std::string start;  // "<module>+0x<offset>"
};

// Where a thread started, and whether that is the program's own code. A
// thread of the C runtime's _beginthreadex (std::thread's too) starts there.
void describeStart(OtherThread* t) {
    typedef LONG(WINAPI * QueryThread)(HANDLE, int, void*, ULONG, ULONG*);
    const int START_ADDRESS = 9;  // ThreadQuerySetWin32StartAddress
    QueryThread query = reinterpret_cast<QueryThread>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, t->id);
    void* start = nullptr;
    if (thread && query) query(thread, START_ADDRESS, &start, sizeof start, nullptr);
    if (thread) CloseHandle(thread);
    t->ours = true;
    t->start = "?";
    HMODULE module = nullptr;
    if (!start || !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      static_cast<const char*>(start), &module))
        return;
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    const char* name = path + fileNamePart(path, nullptr);
    t->ours = module == GetModuleHandleA(nullptr) || lstrcmpiA(name, "msvcrt.dll") == 0 ||
              lstrcmpiA(name, "ucrtbase.dll") == 0;
    char text[MAX_PATH + 24];
    std::snprintf(text, sizeof text, "%s+0x%lx", name,
                  static_cast<unsigned long>(static_cast<const char*>(start) - reinterpret_cast<const char*>(module)));
    t->start = text;
}

// This process's threads but the caller's.
std::vector<OtherThread> otherThreads() {
    std::vector<OtherThread> threads;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return threads;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentThreadId(), process = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) {
            threads.push_back(OtherThread{entry.th32ThreadID, true, std::string()});
            describeStart(&threads.back());
        }
    CloseHandle(snapshot);
    return threads;
}

}  // namespace

void noteProcessStart() {
    const int host = hostThreadCount();
    if (host >= 0) hostExtra = host - 1 - static_cast<int>(otherThreads().size());
    if (hostExtra < 0) hostExtra = 0;
}

void keepUntilProcessEnd(void (*end)()) {
    std::lock_guard<std::mutex> hold(keptLock());
    keptEnds().push_back(end);
}

bool endProcessThreads(unsigned long limitMs, std::string* alive) {
    std::vector<void (*)()> ends;
    {
        std::lock_guard<std::mutex> hold(keptLock());
        ends.swap(keptEnds());
    }
    for (void (*end)() : ends) end();
    // The system's own threads (an RPC listener, a pool's worker) are not
    // the program's to end; a thread that has left Windows but not yet the
    // host is waited for, whoever started it.
    const DWORD start = GetTickCount();
    for (;;) {
        const std::vector<OtherThread> others = otherThreads();
        int ours = 0;
        for (const OtherThread& t : others) ours += t.ours;
        const int host = hostThreadCount();
        const int leaving = host < 0 ? 0 : host - 1 - hostExtra - static_cast<int>(others.size());
        if (ours == 0 && leaving <= 0) return true;
        if (GetTickCount() - start >= limitMs) {
            if (alive) {
                alive->clear();
                for (const OtherThread& t : others) {
                    if (!t.ours) continue;
                    if (!alive->empty()) *alive += ", ";
                    *alive += "thread " + std::to_string(t.id) + " from " + t.start;
                }
                if (leaving > 0) {
                    if (!alive->empty()) *alive += ", ";
                    *alive += std::to_string(leaving) + " on its way out of the host system";
                }
            }
            return false;
        }
        Sleep(POLL_MS);
    }
}
