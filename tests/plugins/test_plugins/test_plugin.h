/* What both test plug-ins answer alike: the four info texts, whether a file
   (by its handle) or bytes in memory start with the plug-in's magic, and the
   count of calls in progress. */
#pragma once

#include <windows.h>
#include <string.h>

/* The bytes of a file's head that a plug-in is handed in memory and may read. */
#define HEAD_BYTES 2048

static int answerInfo(const char* const texts[4], int number, LPSTR buffer, int size) {
    if (number < 0 || number > 3 || size <= 0) return 0;
    lstrcpynA(buffer, texts[number], size);
    return lstrlenA(buffer);
}

/* Whether the n bytes at p can all be read: a head that cannot be read in
   full is refused, so that a host that hands over less fails here instead
   of crashing. */
static int isReadable(const unsigned char* p, SIZE_T n) {
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    while (n > 0) {
        MEMORY_BASIC_INFORMATION m;
        if (!VirtualQuery(p, &m, sizeof m) || m.State != MEM_COMMIT || !(m.Protect & readable) ||
            (m.Protect & PAGE_GUARD))
            return 0;
        SIZE_T left = (SIZE_T)((const unsigned char*)m.BaseAddress + m.RegionSize - p);
        if (left >= n) return 1;
        p += left;
        n -= left;
    }
    return 1;
}

/* Handles are small numbers; data pointers lie above 64 KB. Bytes in memory
   are read as a whole head, as plug-ins do. */
static int startsWithMagic(DWORD fileOrData, const char magic[4]) {
    unsigned char head[4];
    if (!(fileOrData & 0xFFFF0000)) {
        DWORD got = 0;
        if (!ReadFile((HANDLE)(ULONG_PTR)fileOrData, head, 4, &got, NULL) || got != 4) return 0;
        return memcmp(head, magic, 4) == 0;
    }
    const void* data = (const void*)(ULONG_PTR)fileOrData;
    if (!isReadable((const unsigned char*)data, HEAD_BYTES)) return 0;
    return memcmp(data, magic, 4) == 0;
}

/* The calls in progress and the most there ever were at once: a host that
   calls from two threads at the same time shows here. */
static volatile LONG callsNow, callsMost;

static inline void enterCall(void) {
    LONG now = InterlockedIncrement(&callsNow);
    LONG most = callsMost;
    while (most < now) {
        LONG seen = InterlockedCompareExchange(&callsMost, now, most);
        if (seen == most) break;
        most = seen;
    }
}

static inline void leaveCall(void) { InterlockedDecrement(&callsNow); }

__declspec(dllexport) int WINAPI TestMostCallsAtOnce(void) { return (int)callsMost; }
