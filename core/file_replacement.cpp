#include "core/file_replacement.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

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

// Moves an existing target to a free name beside it (aside stays empty when
// there is none). false when it is there and cannot be moved: held open by a
// program that does not share it, or not to be read at all.
static bool moveAside(const char* target, std::string& aside) {
    aside.clear();
    if (GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    char folder[PATH_SIZE], name[PATH_SIZE];
    if (folderOf(folder, target) != 0) std::strcpy(folder, ".\\");
    if (!GetTempFileNameA(folder, "lm", 0, name)) return false;
    if (!MoveFileExA(target, name, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(name);
        return false;
    }
    aside = name;
    return true;
}

int commitTogether(const std::vector<FileReplacement*>& files, const char** failed) {
    // A folder of a target's name would move aside as easily as a file.
    for (FileReplacement* f : files) {
        DWORD attributes = GetFileAttributesA(f->target());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            *failed = f->target();
            return 1;
        }
    }
    const size_t count = files.size();
    std::vector<std::string> aside(count);
    size_t placed = 0;
    while (placed < count && moveAside(files[placed]->target(), aside[placed]) && files[placed]->commit() == 0)
        ++placed;
    if (placed == count) {
        for (const std::string& old : aside)
            if (!old.empty()) deleteFile(old.c_str(), 0);
        return 0;
    }
    *failed = files[placed]->target();
    for (size_t i = placed + 1; i-- > 0;) {
        if (!aside[i].empty()) MoveFileExA(aside[i].c_str(), files[i]->target(), MOVEFILE_REPLACE_EXISTING);
        else if (i < placed) DeleteFileA(files[i]->target());
    }
    return 1;
}
