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
    // Beside the target, so that the final move stays on its volume ('/'
    // separates folders there too).
    char folder[PATH_SIZE];
    if (fileFolderOf(folder, target_) != 0) std::strcpy(folder, ".\\");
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
    if (fileFolderOf(folder, target) != 0) std::strcpy(folder, ".\\");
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

// --- Copies and moves ---------------------------------------------------------

// The size in 64 bits; 1 when it cannot be read.
static int wholeFileSize(const char* path, unsigned long long* size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 1;
    *size = static_cast<unsigned long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return 0;
}

// The source's bytes in out's temporary file, as many as the source holds.
// *readOnly gets the attributes the copy is to have once it is in place when
// they include read-only, else 0.
static int copyBeside(FileReplacement& out, const char* source, DWORD* readOnly) {
    *readOnly = 0;
    if (out.create() != 0) return 1;
    const char* copy = out.temporaryPath();
    if (!CopyFileA(source, copy, FALSE)) return 1;
    // The copy took the source's attributes: a read-only copy could not be
    // removed after a failure, so the attribute comes back only at the end.
    DWORD attributes = GetFileAttributesA(copy);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesA(copy, attributes & ~FILE_ATTRIBUTE_READONLY);
        *readOnly = attributes;
    }
    unsigned long long from = 0, to = 0;
    if (wholeFileSize(source, &from) != 0 || wholeFileSize(copy, &to) != 0 || from != to) return 1;
    return 0;
}

int copyFileVerified(const char* destination, const char* source, int replace) {
    // A file is never copied onto itself, by any of its names: the commit
    // would leave a move nothing to keep once it deletes the source.
    if (sameFile(destination, source)) return 1;
    FileReplacement out(destination);
    DWORD readOnly;
    if (copyBeside(out, source, &readOnly) != 0) return 1;
    if ((replace ? out.commitOverWritable() : out.commitAsNew()) != 0) return 1;
    if (readOnly) SetFileAttributesA(destination, readOnly);
    return 0;
}

// Through a checked copy beside the target: a copy that fails half-way (a
// full disk) must not leave a broken file in place of the old one.
int copyFile(const char* destination, const char* source) {
    if (copyFileVerified(destination, source, 1) == 0) return 0;
    char folder[PATH_SIZE];
    if (fileFolderOf(folder, destination) == 0) makeFolderPath(folder);
    return copyFileVerified(destination, source, 1);
}

int moveFile(const char* destination, const char* source) {
    // What the copy refuses: the file itself by any name, and a read-only
    // file or a folder in the way.
    if (sameFile(destination, source)) return 1;
    DWORD attributes = GetFileAttributesA(destination);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return 1;
    FileReplacement out(destination);
    DWORD readOnly;
    if (copyBeside(out, source, &readOnly) != 0) return 1;
    // The file in the way waits aside until the source is gone: a source
    // that cannot be deleted then leaves both files as they were.
    std::string aside;
    if (!moveAside(destination, aside)) return 1;
    if (out.commitAsNew() == 0) {
        if (readOnly) SetFileAttributesA(destination, readOnly);
        if (deleteFile(source, 0) == 0) {
            if (!aside.empty()) deleteFile(aside.c_str(), 0);
            return 0;
        }
        deleteFile(destination, 0);
    }
    if (!aside.empty()) MoveFileExA(aside.c_str(), destination, MOVEFILE_REPLACE_EXISTING);
    return 1;
}

// --- Whole-file rewriters ----------------------------------------------------

int replaceFileContents(const char* path, const void* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 1;
    FileReplacement out(path);
    out.write(data, 0, static_cast<unsigned int>(size));
    return out.commit();
}

// The current bytes of a file to be rewritten; a missing file has none.
static int readDestination(const char* path, std::vector<unsigned char>& bytes) {
    if (fileMissing(path)) {
        bytes.clear();
        return 0;
    }
    return readWholeFile(path, bytes);
}

int prependFile(const char* target, const char* head) {
    std::vector<unsigned char> front, back;
    if (readWholeFile(head, front) != 0 || readDestination(target, back) != 0) return 1;
    front.insert(front.end(), back.begin(), back.end());
    return replaceFileContents(target, front.data(), front.size());
}

int appendFileContents(const char* a, const char* b, int direction) {
    const char* destination = direction == 0 ? a : b;
    const char* source = direction == 0 ? b : a;
    std::vector<unsigned char> front, back;
    if (readWholeFile(source, back) != 0 || readDestination(destination, front) != 0) return 1;
    front.insert(front.end(), back.begin(), back.end());
    return replaceFileContents(destination, front.data(), front.size());
}

int startsWithUtf16Mark(const std::vector<unsigned char>& bytes) {
    return bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
}

// Bytes of the character at i: a lead byte takes the byte after it along
// when that is a trail byte (0x40-0x7E, 0x80-0xFC). A CR or LF after a lead
// byte is a line end of its own, never the character's second half.
static size_t charBytesAt(const std::vector<unsigned char>& text, size_t i) {
    if (!isLeadByte(text[i]) || i + 1 >= text.size()) return 1;
    const unsigned char trail = text[i + 1];
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC) ? 2 : 1;
}

int normalizeLineEnds(const char* path, int* fault) {
    std::vector<unsigned char> in;
    if (readWholeFile(path, in) != 0) return rewriteFailed(fault, REWRITE_NOT_READ);
    // UTF-16 line ends are two-byte units: the byte rule would break each of
    // them, and a CR put before the NUL of a LF unit shifts every character
    // after it by a byte. Without its mark such text still holds NUL bytes.
    if (startsWithUtf16Mark(in)) return rewriteFailed(fault, REWRITE_UTF16);
    if (!in.empty() && std::memchr(in.data(), 0, in.size())) return rewriteFailed(fault, REWRITE_NUL);
    std::vector<unsigned char> out;
    out.reserve(in.size() + in.size() / 8);
    bool changed = false;
    const size_t n = in.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = in[i];
        if (charBytesAt(in, i) == 2) {
            out.push_back(c);
            out.push_back(in[i + 1]);
            i += 2;
        } else if (c == '\r') {
            out.push_back('\r');
            out.push_back('\n');
            if (i + 1 < n && in[i + 1] == '\n') i += 2;
            else changed = true, ++i;
        } else if (c == '\n') {
            out.push_back('\r');
            out.push_back('\n');
            changed = true;
            ++i;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    if (!changed) return 0;
    if (replaceFileContents(path, out.data(), out.size()) != 0) return rewriteFailed(fault, REWRITE_NOT_WRITTEN);
    return 0;
}

int replaceInFile(const char* path, const char* find, const char* replacement, int* count, int* fault) {
    *count = 0;
    if (!find[0] || !replacement[0]) return 1;
    std::vector<unsigned char> in;
    if (readWholeFile(path, in) != 0) return rewriteFailed(fault, REWRITE_NOT_READ);
    // Replaced byte by byte, UTF-16 text would lose its characters; a NUL
    // byte says the file is no Shift_JIS text either.
    if (startsWithUtf16Mark(in)) return rewriteFailed(fault, REWRITE_UTF16);
    if (std::memchr(in.data(), 0, in.size())) return rewriteFailed(fault, REWRITE_NUL);
    std::vector<char> what(std::strlen(find) + 1), with(std::strlen(replacement) + 1);
    size_t whatLength = static_cast<size_t>(unescape(what.data(), find));
    size_t withLength = static_cast<size_t>(unescape(with.data(), replacement));
    if (whatLength == 0) return 1;

    std::vector<unsigned char> out;
    out.reserve(in.size());
    int replaced = 0;
    const size_t n = in.size();
    // Matches begin only at a character's first byte: a trail byte such as
    // the 0x41 of ア is no letter A. The match must end where a character
    // ends too: a find text ending in a lead byte never matches, not even a
    // lone one at the end of the file.
    for (size_t i = 0; i < n;) {
        bool match = i + whatLength <= n && std::memcmp(&in[i], what.data(), whatLength) == 0;
        if (match) {
            size_t end = i;
            while (end < i + whatLength) end += isLeadByte(in[end]) ? 2 : 1;
            match = end == i + whatLength;
        }
        if (match) {
            out.insert(out.end(), with.data(), with.data() + withLength);
            i += whatLength;
            ++replaced;
        } else {
            const size_t step = charBytesAt(in, i);
            out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                       in.begin() + static_cast<std::ptrdiff_t>(i + step));
            i += step;
        }
    }
    if (replaced == 0) return 0;
    if (replaceFileContents(path, out.data(), out.size()) != 0) return rewriteFailed(fault, REWRITE_NOT_WRITTEN);
    *count = replaced;
    return 0;
}
