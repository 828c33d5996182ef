/* A picture plug-in for the tests: an archive extractor for "TSTA" files.
   Layout: "TSTA", a mode byte, the entry count (2 bytes, little endian), a
   reserved byte; then per entry a folder (16 bytes), a name (16 bytes), the
   size (4 bytes, little endian) and the bytes. An entry's position is the
   offset of its folder.
   The mode steers the answers:
   0 good; 1 no closing record; 2 folder and name fields without a NUL;
   3 a block that ends inside a record, without a closing record;
   4 GetArchiveInfo gives 0 and a null handle; 5 GetFile to memory gives 0
   and a null handle; 6 GetFile to memory gives 2 with the whole entry;
   7 GetFile to memory hands out half of the entry; 8 the records claim ten
   times the entry's size; 9 GetFile to a folder fails; 10 GetArchiveInfo
   gives 1; 11 GetFile to a folder writes the first half of the entry and
   fails.
   12 GetFile to a folder writes the entry to <destination>\<folder><name>:
   its folder text and its name joined directly, as a real plug-in does.
   13 an entry with a folder text holds a name longer than the record's
   field: its name padded with 'x' to 199 bytes, which is all the listing
   shows (with a NUL, and no folder), then "\.." once more than the folder
   text's number and "\<name>". GetFile to a folder writes it under that
   whole name, which climbs that many levels above the destination; 14 the
   same with 200 bytes listed and no NUL. Entries without a folder text are
   plain. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "test_plugin.h"

#define RECORD 428

/* Built again without GetFileInfo for the test of a refused extractor. */
#ifndef TYPE_TEXT
#define TYPE_TEXT "00AM"
#endif

typedef struct {
    unsigned char* bytes;
    DWORD size;
} File;

static int readFile(const char* path, File* out) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD size = GetFileSize(file, NULL), got = 0;
    out->bytes = (unsigned char*)LocalAlloc(LMEM_FIXED, size ? size : 1);
    if (out->bytes && !ReadFile(file, out->bytes, size, &got, NULL)) got = 0;
    CloseHandle(file);
    out->size = got;
    if (!out->bytes || got < 8 || memcmp(out->bytes, "TSTA", 4) != 0) {
        if (out->bytes) LocalFree(out->bytes);
        return 1;
    }
    return 0;
}

/* The name the long-name modes list for the entry at at: its name padded
   with 'x' to 199 bytes (mode 13) or 200 (mode 14). */
static void longName(const File* f, DWORD at, char* out) {
    int length = f->bytes[4] == 13 ? 199 : 200;
    memset(out, 'x', length);
    out[length] = 0;
    for (int n = 0; n < 16 && f->bytes[at + 16 + n]; n++) out[n] = (char)f->bytes[at + 16 + n];
}

/* Writes the entry under the whole name the long-name modes hold for it.
   The path is made whole by the system first, as it would be for a name of
   any length. */
static int writeLongName(const File* f, DWORD at, const char* destination, const unsigned char* bytes, DWORD size) {
    char listed[201], name[17] = {0}, whole[1024];
    longName(f, at, listed);
    memcpy(name, f->bytes + at + 16, 16);
    int n = snprintf(whole, sizeof whole, "%s%s%s", destination,
                     destination[0] && destination[strlen(destination) - 1] != '\\' ? "\\" : "", listed);
    for (int i = 0; i <= f->bytes[at] - '0'; i++) n += snprintf(whole + n, sizeof whole - n, "\\..");
    snprintf(whole + n, sizeof whole - n, "\\%s", name);
    WCHAR wide[1024], full[1024];
    if (!MultiByteToWideChar(CP_ACP, 0, whole, -1, wide, 1024) || !GetFullPathNameW(wide, 1024, full, NULL)) return 1;
    HANDLE file = CreateFileW(full, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    int result = WriteFile(file, bytes, size, &written, NULL) && written == size ? 0 : 1;
    CloseHandle(file);
    return result;
}

static DWORD le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((DWORD)p[3] << 24); }

/* The offset of the entry after the one at at, or 0 when the file ends first. */
static DWORD nextEntry(const File* f, DWORD at) {
    DWORD size = le32(f->bytes + at + 32);
    if (size > f->size - at - 36) return 0;
    at += 36 + size;
    return at + 36 <= f->size ? at : 0;
}

__declspec(dllexport) int WINAPI GetPluginInfo(int number, LPSTR buffer, int size) {
    static const char* const texts[4] = {TYPE_TEXT, "Test archive extractor", "*.tsta", "Test archive"};
    return answerInfo(texts, number, buffer, size);
}

__declspec(dllexport) int WINAPI IsSupported(LPCSTR name, DWORD fileOrData) { return startsWithMagic(fileOrData, "TSTA"); }

__declspec(dllexport) int WINAPI GetArchiveInfo(LPCSTR path, long length, unsigned int flag, HLOCAL* records) {
    File f;
    if (readFile(path, &f)) return 1;
    int mode = f.bytes[4], count = f.bytes[5] | f.bytes[6] << 8;
    if (mode == 10) {
        LocalFree(f.bytes);
        return 1;
    }
    if (mode == 4) {
        LocalFree(f.bytes);
        *records = NULL;
        return 0;
    }
    SIZE_T blockSize = (SIZE_T)RECORD * (count + 1);
    if (mode == 1) blockSize = (SIZE_T)RECORD * count;
    if (mode == 3) blockSize = (SIZE_T)RECORD * count + 100;
    unsigned char* block = (unsigned char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, blockSize);
    DWORD at = f.size >= 8 + 36 ? 8 : 0;
    for (int i = 0; i < count && at; i++, at = nextEntry(&f, at)) {
        unsigned char* r = block + i * RECORD;
        DWORD size = le32(f.bytes + at + 32);
        memcpy(r, "stored", 6);
        memcpy(r + 8, &at, 4);
        memcpy(r + 12, &size, 4);
        if (mode == 8) size *= 10;
        memcpy(r + 16, &size, 4);
        memcpy(r + 24, f.bytes + at, 16);
        memcpy(r + 224, f.bytes + at + 16, 16);
        if (mode == 2) {
            memset(r + 24, 'D', 200);
            memset(r + 224, 'N', 200);
        }
        if ((mode == 13 || mode == 14) && f.bytes[at]) {
            char listed[201];
            longName(&f, at, listed);
            memset(r + 24, 0, 200);
            memcpy(r + 224, listed, 200);
        }
    }
    if (mode == 3) memset(block + RECORD * count, 'x', 100);
    LocalFree(f.bytes);
    *records = block;
    return 0;
}

#ifndef NO_FILE_INFO
__declspec(dllexport) int WINAPI GetFileInfo(LPCSTR path, long length, LPCSTR name, unsigned int flag,
                                             void* record) {
    return 1;
}
#endif

__declspec(dllexport) int WINAPI GetFile(LPCSTR path, long position, LPSTR destination, unsigned int flag,
                                         FARPROC progress, long user) {
    File f;
    if (readFile(path, &f)) return 1;
    int mode = f.bytes[4];
    DWORD at = (DWORD)position;
    int result = 1;
    if (at >= 8 && at + 36 <= f.size && le32(f.bytes + at + 32) <= f.size - at - 36) {
        DWORD size = le32(f.bytes + at + 32);
        const unsigned char* bytes = f.bytes + at + 36;
        if (flag & 0x100) {
            HLOCAL* out = (HLOCAL*)destination;
            if (mode == 5) {
                *out = NULL;
                result = 0;
            } else {
                DWORD handed = mode == 7 ? size / 2 : size;
                HLOCAL block = LocalAlloc(LMEM_MOVEABLE, handed ? handed : 1);
                memcpy(LocalLock(block), bytes, handed);
                LocalUnlock(block);
                *out = block;
                result = mode == 6 ? 2 : 0;
            }
        } else if ((mode == 13 || mode == 14) && f.bytes[at]) {
            result = writeLongName(&f, at, destination, bytes, size);
        } else if (mode != 9) {
            char name[17] = {0}, target[MAX_PATH];
            memcpy(name, f.bytes + at + 16, 16);
            snprintf(target, sizeof target, "%s%s%s", destination,
                     destination[0] && destination[strlen(destination) - 1] != '\\' ? "\\" : "", name);
            if (mode == 12) {
                char folder[17] = {0};
                memcpy(folder, f.bytes + at, 16);
                snprintf(target, sizeof target, "%s%s%s%s", destination,
                         destination[0] && destination[strlen(destination) - 1] != '\\' ? "\\" : "", folder, name);
            }
            HANDLE file = CreateFileA(target, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
            if (file != INVALID_HANDLE_VALUE) {
                DWORD written = 0, writing = mode == 11 ? size / 2 : size;
                if (WriteFile(file, bytes, writing, &written, NULL) && written == size) result = 0;
                CloseHandle(file);
            }
        }
    }
    LocalFree(f.bytes);
    return result;
}
