// A file a command cannot write or read: a folder of its name, or the file
// held open by another program that shares it with no one.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/file_system.h"

namespace lmtest {

// What keeps a tool from writing a file: a folder of that name, or the file
// held open by another program that shares it with no one.
enum class Unwritable { FOLDER, HELD };

inline const char* unwritableName(Unwritable how) {
    return how == Unwritable::FOLDER ? "a folder of that name" : "held by another program";
}

// Makes the file unwritable in that way while it lives: the held file
// with the bytes given first. A file or an empty folder of that name from
// before goes first.
class UnwritableFile {
public:
    UnwritableFile(const std::string& path, Unwritable how, const std::string& bytes)
        : path_(path), how_(how), bytes_(bytes) {
        DeleteFileA(path.c_str());
        RemoveDirectoryA(path.c_str());
        if (how == Unwritable::FOLDER) {
            made_ = CreateDirectoryA(path.c_str(), nullptr) != 0;
            return;
        }
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        held_ = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        made_ = held_ != INVALID_HANDLE_VALUE;
    }
    ~UnwritableFile() {
        release();
        if (how_ == Unwritable::FOLDER) RemoveDirectoryA(path_.c_str());
    }
    UnwritableFile(const UnwritableFile&) = delete;
    UnwritableFile& operator=(const UnwritableFile&) = delete;

    bool made() const { return made_; }
    // Lets the held file go, so that it can be read again; the folder stays
    // until the object goes.
    void release() {
        if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
        held_ = INVALID_HANDLE_VALUE;
    }
    // After release: the folder is still a folder, the held file has the
    // bytes it was given.
    bool keptAsItWas() const {
        if (how_ == Unwritable::HELD) {
            std::vector<unsigned char> held;
            return readWholeFile(path_.c_str(), held) == 0 && std::string(held.begin(), held.end()) == bytes_;
        }
        DWORD attributes = GetFileAttributesA(path_.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

private:
    std::string path_;
    Unwritable how_;
    std::string bytes_;
    HANDLE held_ = INVALID_HANDLE_VALUE;
    bool made_ = false;
};

}  // namespace lmtest
