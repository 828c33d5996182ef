// One Win32 file handle with absolute 32-bit offsets. Opening for writing never
// truncates; writers that replace a file delete it first.
#pragma once

#include <windows.h>

class FileHandle {
public:
    explicit FileHandle(const char* path = nullptr);
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // access: GENERIC_READ, GENERIC_WRITE or both. 0 success, 1 failure.
    int open(DWORD access);
    // A short read at the end of the file is success; *countRead is set only on success.
    int read(void* buffer, unsigned int offset, unsigned int size, unsigned int* countRead = nullptr);
    int write(const void* buffer, unsigned int offset, unsigned int size);
    // Low 32 bits of the size for a disk file, else 0.
    unsigned int size() const;
    int lastWriteTime(SYSTEMTIME* out) const;
    HANDLE handle() const { return handle_; }
    int close();
    const char* path() const { return path_; }

private:
    char path_[260];
    HANDLE handle_;
};
