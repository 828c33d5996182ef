// Files whose names code page 932 cannot spell, made and read through the
// wide calls: the ANSI calls would hand such a name over converted (U+00A5
// as a backslash, an accented letter as the plain one, others as '?').
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lmtest {

// U+00A5 in the middle and after "..", an accented letter, names that turn
// into '?' (U+D55C, U+20A9) and a best-fit '|' (U+00A6); each with the
// extension given (".bmp").
std::vector<std::wstring> unspellableNames(const wchar_t* extension);
// A short label of such a name for traces: its code points as U+XXXX.
std::string traceOf(const std::wstring& name);

// Writes bytes to folder (Shift_JIS, trailing backslash) + name; false when
// the file could not be made.
bool writeWideFile(const std::string& folder, const std::wstring& name, const std::vector<unsigned char>& bytes);
// Makes folder + name; false when it could not be made.
bool makeWideFolder(const std::string& folder, const std::wstring& name);
// The bytes of folder + name; empty when it cannot be read.
std::vector<unsigned char> wideFileBytes(const std::string& folder, const std::wstring& name);

// Deletes a folder and everything below it through the wide calls (the
// program's own deletion would not find such names); true when it is gone.
bool deleteWideTree(const std::string& folder);

// The folder a test lists, parent + "names\\" (parent is emptied first),
// holding the files "0", "caf1" and "cafe" and a subfolder "a" holding "b",
// with "victim" beside it in parent: what the ANSI calls would have made of
// the unspellable names. Each carries the extension and contents(n) of its
// own (n as in TRAP_FILES) so that a file read is known by its bytes; then
// the unspellable name in the folder with contents(TRAP_UNSPELLABLE).
// Returns the folder, "" when a file could not be made.
const char* const TRAP_FILES[] = {"names\\0", "names\\caf1", "names\\cafe", "names\\a\\b", "victim"};
const int TRAP_UNSPELLABLE = 5;
std::string makeNameTrap(const std::string& parent, const std::wstring& unspellable, const std::wstring& extension,
                         const std::function<std::vector<unsigned char>(int)>& contents);

// Every file below a folder (trailing backslash) by its path from there as
// the file system holds it ('\\' between folders), with its bytes: what a
// test compares before and after a command to see that nothing else was
// touched.
typedef std::map<std::wstring, std::vector<unsigned char>> FileTree;
FileTree fileTreeOf(const std::string& folder);
// The paths of a tree, for messages.
std::string treeNames(const FileTree& tree);

}  // namespace lmtest
