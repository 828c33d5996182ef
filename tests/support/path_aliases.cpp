#include "tests/support/path_aliases.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstring>

#include "core/file_system.h"
#include "tests/support/fixtures.h"
#include "tests/support/wide_names.h"

namespace lmtest {

namespace {

typedef char* (CDECL* UnixNameFunction)(LPCWSTR);

// The Unix path Wine gives a Windows path, "" outside Wine.
std::string unixNameOf(const std::string& path) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    UnixNameFunction unixName =
        kernel ? reinterpret_cast<UnixNameFunction>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name"))) : nullptr;
    if (!unixName) return "";
    wchar_t wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH)) return "";
    char* name = unixName(wide);
    if (!name) return "";
    std::string result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

std::string withBackslashes(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// True when drive Y: is drive C: once more, as the test command makes it:
// through Z:, drive C: lies below the prefix, as deep as the checkout.
bool yIsDriveC() {
    static const bool same = sameFolder("C:\\", "Y:\\");
    return same;
}

}  // namespace

std::string twoDriveFolder(const char* name) {
    // lm32's and lm64's tests run at once in one prefix.
    std::string folder = std::string(sizeof(void*) == 8 ? "C:\\lm-tests\\64\\" : "C:\\lm-tests\\32\\") + name + "\\";
    // A test may leave names longer than the narrow calls reach.
    if (deleteFolder(folder.c_str(), 1) != 0) deleteWideTree(folder);
    if (makeFolderPath(folder.c_str()) != 0) {
        ADD_FAILURE() << "the test's own folder " << folder << " could not be made anew";
        return "";
    }
    return folder;
}

std::string unixPathOf(const std::string& path) { return unixNameOf(path); }

std::string otherDrivePath(const std::string& path) {
    if (path.size() < 3 || path[1] != ':') return "";
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    if (drive == 'C' && yIsDriveC()) return "Y" + path.substr(1);
    if (drive == 'Y' && yIsDriveC()) return "C" + path.substr(1);
    if (drive == 'C') {
        // Wine's unix name is UTF-8; the tests' names are ASCII.
        std::string unixPath = unixNameOf(path);
        if (unixPath.empty() || unixPath[0] != '/') return "";
        return "Z:" + withBackslashes(unixPath) + (path.back() == '\\' && unixPath.back() != '/' ? "\\" : "");
    }
    if (drive == 'Z') {
        std::string root = unixNameOf("C:\\");
        if (root.empty()) return "";
        if (root.back() != '/') root += '/';
        std::string zRoot = "Z:" + withBackslashes(root);
        if (path.size() < zRoot.size() || _strnicmp(path.c_str(), zRoot.c_str(), zRoot.size()) != 0) return "";
        return "C:\\" + path.substr(zRoot.size());
    }
    return "";
}

std::string otherLettersPath(const std::string& path) {
    std::string result = path;
    size_t last = result.find_last_of('\\', result.size() > 1 ? result.size() - 2 : 0);
    for (size_t i = last == std::string::npos ? 0 : last + 1; i < result.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(result[i]);
        if (c >= 0x80) return path;  // ASCII names only: no trail byte is touched
        if (std::islower(c)) result[i] = static_cast<char>(std::toupper(c));
        else if (std::isupper(c)) result[i] = static_cast<char>(std::tolower(c));
    }
    return result;
}

std::string shortNamePath(const std::string& path) {
    char shortName[MAX_PATH];
    DWORD n = GetShortPathNameA(path.c_str(), shortName, sizeof shortName);
    if (n == 0 || n >= sizeof shortName || path == shortName) return "";
    return shortName;
}

const char* aliasName(PathAlias alias) {
    switch (alias) {
    case ALIAS_SPELLED_ALIKE: return "spelled alike";
    case ALIAS_OTHER_LETTERS: return "in other letters";
    case ALIAS_SHORT_NAME: return "by the short name";
    case ALIAS_OTHER_DRIVE: return "by the other drive";
    default: return "?";
    }
}

std::string aliasOf(const std::string& path, PathAlias alias) {
    switch (alias) {
    case ALIAS_SPELLED_ALIKE: return path;
    case ALIAS_OTHER_LETTERS: return otherLettersPath(path);
    case ALIAS_SHORT_NAME: return shortNamePath(path);
    case ALIAS_OTHER_DRIVE: return otherDrivePath(path);
    default: return "";
    }
}

}  // namespace lmtest
