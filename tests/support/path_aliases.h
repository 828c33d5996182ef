// Other names of one file, for tests of "is this output its own input": the
// path in other letters, by its short name, and through another drive.
#pragma once
#include <string>

namespace lmtest {

// A new empty folder (with a trailing backslash) on drive C:, Wine's prefix,
// which drive Z: (the Unix root) also reaches; removed and made again on
// every call. Empty, with a failure that names it, when it cannot be made.
std::string twoDriveFolder(const char* name);
// The same file or folder through the other drive: a C: path by Y: where the
// test command has made Y: drive C: once more (short at any depth of the
// checkout), else by Z:; a Y: path, or a Z: path that lies in the prefix's
// drive_c, by C:. Empty when there is none.
std::string otherDrivePath(const std::string& path);
// The Unix path Wine gives a Windows path (on any drive), "" outside Wine.
std::string unixPathOf(const std::string& path);
// The path with the ASCII letters of its last part in the other case.
std::string otherLettersPath(const std::string& path);
// The system's short name of an existing file or folder (the whole path made
// short); empty when the system gives none that differs from the path.
std::string shortNamePath(const std::string& path);

enum PathAlias { ALIAS_SPELLED_ALIKE, ALIAS_OTHER_LETTERS, ALIAS_SHORT_NAME, ALIAS_OTHER_DRIVE, ALIAS_COUNT };
const char* aliasName(PathAlias alias);
// path (an existing file in a twoDriveFolder) named one of the ways above;
// empty when the system has no such name.
std::string aliasOf(const std::string& path, PathAlias alias);

}  // namespace lmtest
