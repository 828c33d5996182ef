#include "tests/support/fixtures.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "core/file_system.h"
#include "core/sjis_string.h"

namespace lmtest {

// Windows paths with backslashes, as the program's own path functions expect.
static std::string windowsPath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string fixturePath(const char* name) {
    return windowsPath(std::string(LM_FIXTURE_DIR) + "/" + name);
}

bool sameFolder(const std::string& a, const std::string& b) {
    FileIdentity ids[2];
    return readFileIdentity(a.c_str(), &ids[0]) == 0 && readFileIdentity(b.c_str(), &ids[1]) == 0 &&
           sameIdentity(ids[0], ids[1]);
}

namespace {

// The scratch folder lies in the build folder, as deep as the checkout: its
// paths would grow past the program's buffers in a deep one. Where the test
// command has made drive T: (the build folder), the same folder is named
// through it, whatever the depth; elsewhere by its whole path.
const std::string& scratchFolder() {
    static const std::string folder = [] {
        const std::string shortName = windowsPath(LM_TEST_SHORT_SCRATCH);
        return sameFolder(shortName, windowsPath(LM_TEST_SCRATCH)) ? shortName : windowsPath(LM_TEST_SCRATCH);
    }();
    return folder;
}

}  // namespace

std::string scratchPath(const char* name) {
    return scratchFolder() + "\\" + windowsPath(name);
}

void startInTheScratchFolder() {
    char current[MAX_PATH] = {};
    DWORD n = GetCurrentDirectoryA(sizeof current, current);
    if (n > 0 && n < sizeof current && sameFolder(current, scratchFolder()))
        SetCurrentDirectoryA(scratchFolder().c_str());
    // Taken as the program takes it as it starts.
    takeStartFolder();
}

StartedIn::StartedIn(const std::wstring& folder) {
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, previous_);
    if (n == 0 || n >= MAX_PATH) previous_[0] = 0;
    EXPECT_TRUE(SetCurrentDirectoryW(folder.c_str())) << "the test's start folder is not there";
    takeStartFolder();
}

StartedIn::StartedIn(const std::string& folder) : StartedIn(wideOfText(folder.c_str())) {}

StartedIn::~StartedIn() {
    if (previous_[0]) SetCurrentDirectoryW(previous_);
    takeStartFolder();
}

std::vector<unsigned char> readFixture(const char* name) {
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(fixturePath(name).c_str(), "rb");
    if (!f) return bytes;
    unsigned char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

std::vector<std::string> fileNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace lmtest
