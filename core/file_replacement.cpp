#include "core/file_replacement.h"

#include <windows.h>

#include <cstring>

#include "core/file_handle.h"
#include "core/file_system.h"
#include "core/sjis_string.h"

FileReplacement::FileReplacement(const char* target) : file_(nullptr), failed_(0) {
    target_[0] = 0;
    temp_[0] = 0;
    if (target && target[0] && std::strlen(target) < sizeof target_)
        std::strcpy(target_, target);
    else
        failed_ = 1;
}

FileReplacement::~FileReplacement() { discard(); }

int FileReplacement::create() {
    if (temp_[0] || failed_) return failed_;
    // Beside the target, so that the final move stays on its volume.
    char folder[PATH_SIZE];
    if (folderOf(folder, target_) != 0) std::strcpy(folder, ".\\");
    if (!GetTempFileNameA(folder, "lm", 0, temp_)) {
        makeFolderPath(folder);
        if (!GetTempFileNameA(folder, "lm", 0, temp_)) {
            temp_[0] = 0;
            failed_ = 1;
        }
    }
    return failed_;
}

int FileReplacement::write(const void* data, unsigned int offset, unsigned int size) {
    if (create() != 0) return 1;
    if (!file_) {
        file_ = new FileHandle(temp_);
        if (file_->open(FileHandle::WRITE) != 0) failed_ = 1;
    }
    if (!failed_ && size && file_->write(data, offset, size) != 0) failed_ = 1;
    return failed_;
}

int FileReplacement::close() {
    if (file_) {
        // Data the system still holds may fail only now (a full disk on a share).
        if (file_->close() != 0) failed_ = 1;
        delete file_;
        file_ = nullptr;
    }
    return failed_;
}

int FileReplacement::commit() { return commitReplacing(1); }

int FileReplacement::commitOverWritable() { return commitReplacing(0); }

int FileReplacement::commitReplacing(int readOnlyToo) {
    create();
    close();
    DWORD attributes = GetFileAttributesA(target_);
    bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly && !readOnlyToo) failed_ = 1;
    if (!failed_) {
        // A read-only target is replaced as well; it keeps that attribute when
        // the move fails.
        if (readOnly) SetFileAttributesA(target_, attributes & ~FILE_ATTRIBUTE_READONLY);
        if (MoveFileExA(temp_, target_, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            temp_[0] = 0;
            return 0;
        }
        if (readOnly) SetFileAttributesA(target_, attributes);
        failed_ = 1;
    }
    discard();
    return 1;
}

int FileReplacement::commitAsNew() {
    create();
    close();
    if (!failed_ && MoveFileExA(temp_, target_, MOVEFILE_WRITE_THROUGH)) {
        temp_[0] = 0;
        return 0;
    }
    failed_ = 1;
    discard();
    return 1;
}

void FileReplacement::discard() {
    delete file_;
    file_ = nullptr;
    if (temp_[0]) DeleteFileA(temp_);
    temp_[0] = 0;
}
