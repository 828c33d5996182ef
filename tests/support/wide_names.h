// Files whose names code page 932 cannot spell, made and read through the
// wide calls (the ANSI ones would hand over a look-alike, a backslash or a
// '?' in their place).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/file_system.h"

namespace lmtest {

// Names as the file system holds them, each with the plain name the ANSI
// calls turn it into where that names another file (empty where the name
// holds a '?' or a character no name may hold).
struct UnspellableName {
    const wchar_t* name;
    const char* lookAlike;
};
const UnspellableName UNSPELLABLE_NAMES[] = {
    {L"a\u00A5b.bmp", "a\\b.bmp"},             // yen sign: a file in folder "a"
    {L"..\u00A5victim.bmp", "..\\victim.bmp"},  // a file beside the folder
    {L"caf\u00E9.bmp", "cafe.bmp"},             // accented letter beside its plain sibling
    {L"caf\uAC00.bmp", ""},                     // Hangul: "caf?.bmp"
    {L"caf\u20A9.bmp", ""},                     // won sign
    {L"caf\U0001F600.bmp", ""},                 // an emoji, two wide characters
    {L"x\u00A6y.bmp", ""},                      // broken bar: "x|y.bmp"
};

// The characters JIS X 0208 has once and Unicode twice, as input methods
// outside Windows type them (U+301C WAVE DASH for 〜), and their JIS X 0208
// codes in the same order, two bytes each (0x815C's trail byte is a
// backslash). A text written as Shift_JIS takes them as those codes; a name
// refuses them, as U+301C names another file than U+FF5E.
const wchar_t JIS_ONCE[] = L"\u301C\u2016\u2212\u00A2\u00A3\u00AC\u2014";
const char JIS_ONCE_CODES[] = "\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA\x81\x5C";

// Texts a name field refuses, each with the first character it cannot
// hold: one of JIS_ONCE each, then look-alikes of other names.
struct RefusedName {
    const wchar_t* text;
    unsigned int refused;
};
const RefusedName REFUSED_NAMES[] = {
    {L"a\u301Cb.bin", 0x301C}, {L"a\u2016b.bin", 0x2016}, {L"a\u2212b.bin", 0x2212},
    {L"a\u00A2b.bin", 0xA2},   {L"a\u00A3b.bin", 0xA3},   {L"a\u00ACb.bin", 0xAC},
    {L"a\u2014b.bin", 0x2014}, {L"caf\u00E9", 0xE9},      {L"..\u00A5victim.bin", 0xA5},
    {L"a\u00A5b.bin", 0xA5},
};

inline std::wstring wideOf(const std::string& ansi) {
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? n : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &wide[0], n);
    wide.resize(wide.size() - 1);
    return wide;
}

inline void writeWideFile(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
    ASSERT_EQ(put, bytes.size());
}

inline void makeWideFolder(const std::wstring& path) {
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
}

// The whole contents of a file by its wide path; empty when it cannot be read.
inline std::string readWideFile(const std::wstring& path) {
    std::string bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

// The names of everything in a folder (given with a trailing backslash),
// folders too, as the file system holds them, sorted.
inline std::vector<std::wstring> wideNamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// The names of UNSPELLABLE_NAMES with another extension (".jpg").
std::vector<std::wstring> unspellableNames(const wchar_t* extension);
// A label of such a name for traces: its other characters as <U+XXXX>.
std::string traceOf(const std::wstring& name);

// A name of "表" (whose trail byte is a backslash) and 'x's, then extension,
// such that folder (Shift_JIS) + name is exactly bytes long in the code page:
// a path that just fits a path of the program (259) or just passes it. The
// Unix side under Wine holds no name of more than 255 bytes of UTF-8 (130
// "表" are kept cut to 85, without their extension), so the folder brings
// the rest. Empty where no name the system holds gives that length.
std::wstring nameOfPathLength(const std::string& folder, size_t bytes, const std::wstring& extension);

// "file n": contents a trap's file n is known by.
std::vector<unsigned char> numberedContents(int n);

// Writes bytes to folder (Shift_JIS, trailing backslash) + name; false when
// the file could not be made.
bool writeWideFile(const std::string& folder, const std::wstring& name, const std::vector<unsigned char>& bytes);
// Deletes a folder and everything below it through the wide calls (the
// program's own deletion would not find such names); true when it is gone.
bool deleteWideTree(const std::string& folder);

// The folder a test lists, parent + "names\\" (parent is emptied first,
// made where missing), holding the files "0", "caf1" and "cafe" and a
// subfolder "a" holding "b", with "victim" beside it in parent: the files
// the ANSI calls would make of the unspellable names. Each carries the
// extension and contents(n) of its own (n as in TRAP_FILES) so that a file
// read is known by its bytes; then the unspellable name in the folder with
// contents(TRAP_UNSPELLABLE). Returns the folder, "" when a file could not
// be made.
const char* const TRAP_FILES[] = {"names\\0", "names\\caf1", "names\\cafe", "names\\a\\b", "victim"};
const int TRAP_UNSPELLABLE = 5;
std::string makeNameTrap(const std::string& parent, const std::wstring& unspellable, const std::wstring& extension,
                         const std::function<std::vector<unsigned char>(int)>& contents);

// A drop as the shell makes it: the paths in wide characters, one after
// another, ended by an empty one; the receiver's DragFinish frees it. Null
// when no memory could be had.
HDROP makeWideDrop(const std::vector<std::wstring>& paths);

// A shortcut at linkPath to a target named in wide characters, saved through
// the shell-link interface as the shell saves one (COM must be initialised);
// false when it could not be made.
bool makeShortcut(const std::string& linkPath, const std::wstring& target);

// What a listing skipped, as "folder: count" lines ("folder: count + n too
// long" with names whose path does not fit).
std::vector<std::string> skippedLines(const SkippedNames& skipped);

// Every file below a folder (trailing backslash) by its path from there as
// the file system holds it ('\\' between folders), with its bytes: what a
// test compares before and after a command to see that nothing else was
// touched.
typedef std::map<std::wstring, std::vector<unsigned char>> FileTree;
FileTree fileTreeOf(const std::string& folder);
// The same for a folder the code page cannot name (trailing backslash).
FileTree fileTreeOf(const std::wstring& folder);
// The paths of a tree, one a line, for messages.
std::string treeNames(const FileTree& tree);

}  // namespace lmtest
