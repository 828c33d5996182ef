#include "core/file_system.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "core/sjis_string.h"

int makeFolderPath(const char* path) {
    char work[PATH_SIZE];
    size_t n = std::strlen(path);
    if (n == 0 || n >= sizeof work) return 1;
    std::memcpy(work, path, n + 1);
    // One trailing backslash is dropped; a trail byte 0x5C is not a separator.
    const char* last = nullptr;
    for (const char* p = work; *p; p += (isLeadByte(static_cast<unsigned char>(*p)) && p[1]) ? 2 : 1)
        last = p;
    if (last && *last == '\\' && last == work + n - 1) work[n - 1] = 0;
    for (char* p = work; *p;) {
        if (isLeadByte(static_cast<unsigned char>(*p)) && p[1]) {
            p += 2;
            continue;
        }
        if (*p == '\\' && p != work) {
            *p = 0;
            CreateDirectoryA(work, nullptr);
            *p = '\\';
        }
        ++p;
    }
    return CreateDirectoryA(work, nullptr) ? 0 : 1;
}

int fileMissing(const char* path) { return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES ? 1 : 0; }

static HANDLE createNew(const char* path) {
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

int createEmptyFile(const char* path) {
    HANDLE h = createNew(path);
    if (h == INVALID_HANDLE_VALUE) {
        char folder[PATH_SIZE];
        if (folderOf(folder, path) == 0) makeFolderPath(folder);
        h = createNew(path);
    }
    if (h == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(h);
    return 0;
}

static void clearReadOnly(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
}

int deleteFile(const char* path, int toRecycleBin) {
    clearReadOnly(path);
    if (!toRecycleBin) return DeleteFileA(path) ? 0 : 1;
    // The shell takes a list of paths ended by two NULs.
    char list[PATH_SIZE + 2] = {};
    size_t n = std::strlen(path);
    if (n >= PATH_SIZE) return 1;
    std::memcpy(list, path, n);
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = list;
    op.fFlags = FOF_ALLOWUNDO | FOF_SILENT;
    return SHFileOperationA(&op) == 0 && !op.fAnyOperationsAborted ? 0 : 1;
}
