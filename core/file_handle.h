// One Win32 file handle with absolute 32-bit offsets. Opening for writing never
// truncates; a file is replaced through FileReplacement (core/file_replacement.h).
#pragma once

struct _SYSTEMTIME;

class FileHandle {
public:
    // READ alone opens an existing file; any write access creates a missing one.
    enum Access { READ = 1, WRITE = 2, READ_WRITE = 3 };

    explicit FileHandle(const char* path = nullptr);
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // 0 success, 1 failure.
    int open(Access access);
    // A short read at the end of the file is success; *countRead is set only on success.
    int read(void* buffer, unsigned int offset, unsigned int size, unsigned int* countRead = nullptr);
    int write(const void* buffer, unsigned int offset, unsigned int size);
    // Low 32 bits of the size for a disk file, else 0.
    unsigned int size() const;
    // 1 while open on a file on disk; 0 for a device, a pipe or the console,
    // which a read may give nothing or keep waiting on.
    int isDiskFile() const;
    int lastWriteTime(_SYSTEMTIME* out) const;
    // The Win32 handle (INVALID_HANDLE_VALUE while closed).
    void* handle() const { return handle_; }
    int close();
    const char* path() const { return path_; }

private:
    char path_[260];
    void* handle_;
};
