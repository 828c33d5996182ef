/*
 * Wraps one Win32 file handle for a path set at construction; the same object can be opened,
 * closed and opened again. INVALID_HANDLE_VALUE marks the closed state, in which reads and writes
 * fail. Reads and writes seek to their own offset first, so none depends on where an earlier call
 * left the file position.
 */
#include "core/file_handle.h"

#include <windows.h>

#include <cstring>

FileHandle::FileHandle(const char* path) : handle_(INVALID_HANDLE_VALUE) {
    std::memset(path_, 0, sizeof path_);
    if (path) {
        std::strncpy(path_, path, sizeof path_ - 1);
    }
}

// The result of this close is lost; a writer that must know whether closing succeeded calls
// close() itself first.
FileHandle::~FileHandle() { close(); }

int FileHandle::open(Access access) {
    close();
    DWORD rights = (access & READ ? GENERIC_READ : 0) | (access & WRITE ? GENERIC_WRITE : 0);
    DWORD disposition = access == READ ? OPEN_EXISTING : OPEN_ALWAYS;
    // A reader shares delete: a file another program has just put in place by
    // a rename stays open for delete a moment after its new name appears.
    DWORD sharing = access == READ ? FILE_SHARE_READ | FILE_SHARE_DELETE : FILE_SHARE_READ;
    handle_ = CreateFileA(path_, rights, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle_ == INVALID_HANDLE_VALUE ? 1 : 0;
}

static void seekTo(HANDLE handle, unsigned int offset) {
    // With a high half given, the low half is taken as unsigned. Without it, an offset of
    // 0x80000000 or more would count as negative and the seek would fail.
    LONG high = 0;
    SetFilePointer(handle, static_cast<LONG>(offset), &high, FILE_BEGIN);
}

int FileHandle::read(void* buffer, unsigned int offset, unsigned int size, unsigned int* countRead) {
    if (handle_ == INVALID_HANDLE_VALUE) return 1;
    seekTo(handle_, offset);
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, size, &got, nullptr)) return 1;
    if (countRead) *countRead = got;
    return 0;
}

int FileHandle::write(const void* buffer, unsigned int offset, unsigned int size) {
    if (handle_ == INVALID_HANDLE_VALUE) return 1;
    seekTo(handle_, offset);
    DWORD put = 0;
    // A write that stores fewer bytes than asked counts as a failure.
    if (!WriteFile(handle_, buffer, size, &put, nullptr) || put != size) return 1;
    return 0;
}

unsigned int FileHandle::size() const {
    if (!isDiskFile()) return 0;
    return GetFileSize(handle_, nullptr);
}

int FileHandle::isDiskFile() const {
    return handle_ != INVALID_HANDLE_VALUE && GetFileType(handle_) == FILE_TYPE_DISK ? 1 : 0;
}

int FileHandle::lastWriteTime(SYSTEMTIME* out) const {
    // Zeroed first, so a failure leaves no stale date in out.
    std::memset(out, 0, sizeof *out);
    FILETIME written, local;
    if (handle_ == INVALID_HANDLE_VALUE || !GetFileTime(handle_, nullptr, nullptr, &written))
        return 1;
    SYSTEMTIME st;
    // The file system's UTC time is turned into local time before it is split into fields.
    if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &st)) return 1;
    *out = st;
    return 0;
}

int FileHandle::close() {
    // Closing twice is harmless, which lets open() and the destructor call this in any state.
    if (handle_ == INVALID_HANDLE_VALUE) return 0;
    if (!CloseHandle(handle_)) return 1;
    handle_ = INVALID_HANDLE_VALUE;
    return 0;
}
