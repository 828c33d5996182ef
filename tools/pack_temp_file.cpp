/*
 * Carries one file from open through write to commit, or to discard. temp_ is non-empty while a
 * temporary file is this object's to delete, and file_ is non-null while it can be written. Commit
 * empties temp_, so the destructor's discard then deletes nothing.
 */
#include "tools/pack_temp_file.h"

#include <windows.h>

#include <cstring>

#include "core/file_handle.h"
#include "core/sjis_string.h"

PackTempFile::PackTempFile(const char* target) : file_(nullptr) {
    std::memset(target_, 0, sizeof target_);
    std::memset(temp_, 0, sizeof temp_);
    std::strncpy(target_, target, sizeof target_ - 1);
}

PackTempFile::~PackTempFile() { discard(); }

// The same replace step as replaceFileContents: a temporary name in the
// target's folder, so that the final move never crosses volumes.
int PackTempFile::open() {
    discard();
    char folder[PATH_SIZE];
    if (folderOf(folder, target_) != 0) std::strcpy(folder, ".\\");
    // With 0 as its number the call also creates the file, so from here temp_ names something to
    // delete.
    if (!GetTempFileNameA(folder, "lm", 0, temp_)) {
        temp_[0] = 0;
        return 1;
    }
    file_ = new FileHandle(temp_);
    if (file_->open(GENERIC_WRITE) != 0) {
        discard();
        return 1;
    }
    return 0;
}

int PackTempFile::write(const void* bytes, uint32_t offset, uint32_t size) {
    if (!file_) return 1;
    return size ? file_->write(bytes, offset, size) : 0;
}

int PackTempFile::close() {
    // Closing twice is no failure while the file still waits; commit relies on this after an
    // earlier close.
    if (!file_) return temp_[0] ? 0 : 1;
    int failed = file_->close() != 0 ? 1 : 0;
    delete file_;
    file_ = nullptr;
    return failed;
}

int PackTempFile::commit() {
    if (!temp_[0]) return 1;
    int failed = close();
    if (!failed) {
        DWORD attributes = GetFileAttributesA(target_);
        // MoveFileExA does not replace a read-only file, so the attribute has to go first.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesA(target_, attributes & ~FILE_ATTRIBUTE_READONLY);
        failed = MoveFileExA(temp_, target_, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : 1;
    }
    if (failed) DeleteFileA(temp_);
    temp_[0] = 0;
    return failed;
}

void PackTempFile::discard() {
    delete file_;  // closes it
    file_ = nullptr;
    if (temp_[0]) DeleteFileA(temp_);
    temp_[0] = 0;
}
