/* What both test plug-ins answer alike: the four info texts, and whether a
   file (by its handle) or bytes in memory start with the plug-in's magic. */
#pragma once

#include <windows.h>
#include <string.h>

static int answerInfo(const char* const texts[4], int number, LPSTR buffer, int size) {
    if (number < 0 || number > 3 || size <= 0) return 0;
    lstrcpynA(buffer, texts[number], size);
    return lstrlenA(buffer);
}

/* Handles are small numbers; data pointers lie above 64 KB. */
static int startsWithMagic(DWORD fileOrData, const char magic[4]) {
    unsigned char head[4];
    if (!(fileOrData & 0xFFFF0000)) {
        DWORD got = 0;
        if (!ReadFile((HANDLE)(ULONG_PTR)fileOrData, head, 4, &got, NULL) || got != 4) return 0;
        return memcmp(head, magic, 4) == 0;
    }
    return memcmp((const void*)(ULONG_PTR)fileOrData, magic, 4) == 0;
}
