#include "core/file_system.h"

#include <windows.h>
#include <winternl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/file_handle.h"
#include "core/keyed_list.h"
#include "core/open_questions.h"
#include "core/sjis_string.h"

// A path given in the code page as the wide calls take it; false when it
// does not convert.
static bool widePath(const char* path, std::vector<wchar_t>& out) {
    const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (n <= 0) return false;
    out.resize(static_cast<size_t>(n));
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, out.data(), n) == n;
}

static std::wstring wideText(const char* text) {
    std::vector<wchar_t> wide;
    if (!text || !widePath(text, wide)) return std::wstring();
    return std::wstring(wide.data());
}

// A folder the system names in wide characters, spelled with its trailing
// backslash where the code page spells it exactly and room bytes more still
// fit a path.
static int spellRoomyFolder(const wchar_t* folder, char* out, size_t room) {
    char spelled[PATH_SIZE];
    if (spellSystemPath(folder, spelled, sizeof spelled) != 0) return 1;
    const size_t n = std::strlen(spelled);
    if (n == 0 || spelled[n - 1] != '\\' || n + room >= static_cast<size_t>(PATH_SIZE)) return 1;
    std::memcpy(out, spelled, n + 1);
    return 0;
}

int moduleFolder(const char* moduleName, char* out, size_t room) {
    out[0] = 0;
    HMODULE module = GetModuleHandleA(moduleName);
    if (moduleName && !module) return 1;
    // The wide name whole: the ANSI one would be a look-alike of another
    // folder, or cut.
    std::vector<wchar_t> wide(32768);
    const DWORD n = GetModuleFileNameW(module, wide.data(), static_cast<DWORD>(wide.size()));
    if (n == 0 || n >= wide.size()) return 1;
    std::wstring folder(wide.data(), n);
    const size_t end = folder.find_last_of(L"\\/");
    if (end == std::wstring::npos) return 1;
    folder.resize(end + 1);
    if (spellRoomyFolder(folder.c_str(), out, room) == 0) return 0;
    // The same folder by the file system's short names, where it has them.
    const DWORD shortLength = GetShortPathNameW(folder.c_str(), nullptr, 0);
    if (shortLength == 0) return 1;
    std::vector<wchar_t> shortForm(shortLength + 1, 0);
    const DWORD got = GetShortPathNameW(folder.c_str(), shortForm.data(), shortLength + 1);
    if (got == 0 || got > shortLength) return 1;
    return spellRoomyFolder(shortForm.data(), out, room);
}

int makeFolderPath(const char* path) {
    char work[PATH_SIZE];
    size_t n = std::strlen(path);
    if (n == 0 || n >= sizeof work) return 1;
    std::memcpy(work, path, n + 1);
    // One trailing backslash is dropped; a trail byte 0x5C is not a separator.
    const char* last = nullptr;
    for (const char* p = work; *p; p += (isLeadByte(static_cast<unsigned char>(*p)) && p[1]) ? 2 : 1)
        last = p;
    if (last && *last == '\\' && last == work + n - 1) work[n - 1] = 0;
    for (char* p = work; *p;) {
        if (isLeadByte(static_cast<unsigned char>(*p)) && p[1]) {
            p += 2;
            continue;
        }
        if (*p == '\\' && p != work) {
            *p = 0;
            CreateDirectoryA(work, nullptr);
            *p = '\\';
        }
        ++p;
    }
    return CreateDirectoryA(work, nullptr) ? 0 : 1;
}

int fileMissing(const char* path) { return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES ? 1 : 0; }

int isNotFolder(const char* path) { return GetFileAttributesA(path) == FILE_ATTRIBUTE_DIRECTORY ? 0 : 1; }

int isFolderPath(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int isDeviceName(const char* path) {
    if (!path) return 0;
    // The system's rule: the last part, after a drive's "X:" too, up to its
    // first '.' or ':', without the blanks at its end.
    const char* name = path;
    if (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':') name = path + 2;
    for (const char* p = name; *p;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (isLeadByte(c) && p[1]) {
            p += 2;
            continue;
        }
        ++p;
        if (c == '\\' || c == '/') name = p;
    }
    size_t n = 0;
    for (const char* p = name; *p && *p != '.' && *p != ':';) {
        const size_t step = isLeadByte(static_cast<unsigned char>(*p)) && p[1] ? 2 : 1;
        p += step;
        n += step;
    }
    while (n > 0 && name[n - 1] == ' ') --n;
    auto is = [name](const char* device) { return _strnicmp(name, device, 3) == 0; };
    if (n == 3) return is("CON") || is("PRN") || is("AUX") || is("NUL") ? 1 : 0;
    if (n == 4) return (is("COM") || is("LPT")) && name[3] >= '1' && name[3] <= '9' ? 1 : 0;
    return 0;
}

static HANDLE createNew(const char* path) {
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

int createEmptyFile(const char* path) {
    HANDLE h = createNew(path);
    if (h == INVALID_HANDLE_VALUE) {
        char folder[PATH_SIZE];
        if (folderOf(folder, path) == 0) makeFolderPath(folder);
        h = createNew(path);
    }
    if (h == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(h);
    return 0;
}

static void clearReadOnly(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
}

static int deleteClearedFile(const char* path, int toRecycleBin);

int deleteFile(const char* path, int toRecycleBin) {
    DWORD attributes = GetFileAttributesA(path);
    clearReadOnly(path);
    int result = deleteClearedFile(path, toRecycleBin);
    // A file that is still there (held open elsewhere, a declined question)
    // gets back what was cleared for the delete.
    if (result != 0 && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !fileMissing(path))
        SetFileAttributesA(path, attributes);
    return result;
}

// A '?' or '*' of the path's own characters (never a trail byte).
static bool holdsWildcard(const char* path) { return findChar(path, "?") >= 0 || findChar(path, "*") >= 0; }

static int deleteClearedFile(const char* path, int toRecycleBin) {
    if (!toRecycleBin) return DeleteFileA(path) ? 0 : 1;
    // The shell takes a wildcard as one: it names no file of ours.
    if (holdsWildcard(path)) return 1;
    // The shell takes a list of paths ended by two NULs, and keeps undo
    // information (the recycle bin) only for full paths; made whole in wide
    // characters, the start folder is the one the system holds.
    std::vector<wchar_t> wide;
    std::wstring whole;
    if (!widePath(path, wide) || wholeSystemName(wide.data(), &whole) != 0) return 1;
    std::vector<wchar_t> list(whole.begin(), whole.end());
    list.resize(list.size() + 2, 0);
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = list.data();
    op.fFlags = FOF_ALLOWUNDO | FOF_SILENT;
    // The shell may ask whether to delete.
    QuestionHold question;
    int rc = SHFileOperationW(&op);
    // A cancelled confirmation is no deletion, and neither is a file still there.
    if (op.fAnyOperationsAborted || rc == ERROR_CANCELLED) return 2;
    if (rc != 0 || !fileMissing(path)) return 1;
    return 0;
}

int renameInPlace(const char* destination, const char* source) {
    if (!MoveFileExA(source, destination, 0)) return 1;
    char wanted[PATH_SIZE], stored[PATH_SIZE], folder[PATH_SIZE], between[PATH_SIZE];
    if (fileNameOf(wanted, destination, 0) != 0 || storedFileName(destination, stored) != 0) return 1;
    if (lstrcmpA(wanted, stored) == 0) return 0;
    // Some file systems (Wine's among them) take a name that differs in case
    // alone for the file itself and keep the old one: the file goes through
    // a free name beside it.
    if (folderOf(folder, destination) != 0 || !GetTempFileNameA(folder, "lm", 0, between)) return 1;
    if (!MoveFileExA(destination, between, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(between);
        return 1;
    }
    if (MoveFileExA(between, destination, 0)) return 0;
    MoveFileExA(between, source, 0);
    return 1;
}

namespace {

enum IdentityResult { IDENTITY_READ, IDENTITY_MISSING, IDENTITY_UNKNOWN };

// Folders too: the identity of a new file's folder stands for the file. A
// relative name is the start folder's.
IdentityResult identityOf(const char* given, FileIdentity* id) {
    std::memset(id, 0, sizeof *id);
    char path[PATH_SIZE];
    if (wholePathOf(given, path, sizeof path) != 0) return IDENTITY_UNKNOWN;
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return IDENTITY_MISSING;
        return fileMissing(path) ? IDENTITY_MISSING : IDENTITY_UNKNOWN;
    }
    // Each answered by the file system from the open file alone.
    IO_STATUS_BLOCK io;
    FILE_INTERNAL_INFORMATION index;
    FILE_FS_SIZE_INFORMATION volume;
    FILE_BASIC_INFO basic;
    IdentityResult result = IDENTITY_UNKNOWN;
    if (NT_SUCCESS(NtQueryInformationFile(h, &io, &index, sizeof index, FileInternalInformation)) &&
        NT_SUCCESS(NtQueryVolumeInformationFile(h, &io, &volume, sizeof volume, FileFsSizeInformation)) &&
        GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
        id->volumeSize = static_cast<unsigned long long>(volume.TotalAllocationUnits.QuadPart) *
                         volume.SectorsPerAllocationUnit * volume.BytesPerSector;
        id->index = static_cast<unsigned long long>(index.IndexNumber.QuadPart);
        id->created = basic.CreationTime.QuadPart;
        result = IDENTITY_READ;
    }
    CloseHandle(h);
    return result;
}

// The full path, short names in it made long where the file is there.
bool fullPathOf(const char* path, char* out) {
    char full[PATH_SIZE];
    if (wholePathOf(path, full, sizeof full) != 0) return false;
    std::vector<wchar_t> wide;
    wchar_t longPath[PATH_SIZE];
    DWORD n = widePath(full, wide) ? GetLongPathNameW(wide.data(), longPath, PATH_SIZE) : 0;
    if (n == 0 || n >= static_cast<DWORD>(PATH_SIZE) || spellSystemPath(longPath, out, PATH_SIZE) != 0)
        std::strcpy(out, full);
    return true;
}

// A name with ASCII letters in one case and every byte of another character
// made alike: two names the file system takes for one always share it.
std::string nameKey(const char* name) {
    std::string key;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (isLeadByte(c) && p[1]) {
            key += "\x01\x01";  // a trail byte may look like a letter
            ++p;
        } else {
            key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c >= 0x80 ? 0x01 : c);
        }
    }
    return key;
}

}  // namespace

int readFileIdentity(const char* path, FileIdentity* id) { return identityOf(path, id) == IDENTITY_READ ? 0 : 1; }

int sameIdentity(const FileIdentity& a, const FileIdentity& b) {
    return a.volumeSize == b.volumeSize && a.index == b.index && a.created == b.created;
}

int sameFile(const char* a, const char* b) {
    if (!a || !b || !a[0] || !b[0]) return 0;
    char fullA[PATH_SIZE], fullB[PATH_SIZE];
    if (!fullPathOf(a, fullA) || !fullPathOf(b, fullB)) return samePath(a, b);
    FileIdentity idA, idB;
    IdentityResult ra = identityOf(fullA, &idA), rb = identityOf(fullB, &idB);
    if (ra == IDENTITY_READ && rb == IDENTITY_READ) return sameIdentity(idA, idB) ? 1 : 0;
    if ((ra == IDENTITY_MISSING) != (rb == IDENTITY_MISSING)) return 0;
    if (ra == IDENTITY_UNKNOWN || rb == IDENTITY_UNKNOWN) return samePath(fullA, fullB);
    // Neither is there: the same name in one folder.
    char nameA[PATH_SIZE], nameB[PATH_SIZE], folderA[PATH_SIZE], folderB[PATH_SIZE];
    if (fileNameOf(nameA, fullA, 0) != 0 || fileNameOf(nameB, fullB, 0) != 0 || !samePath(nameA, nameB) ||
        folderOf(folderA, fullA) != 0 || folderOf(folderB, fullB) != 0)
        return samePath(fullA, fullB);
    if (!nameA[0]) return samePath(fullA, fullB);
    FileIdentity folderIdA, folderIdB;
    if (identityOf(folderA, &folderIdA) == IDENTITY_READ && identityOf(folderB, &folderIdB) == IDENTITY_READ)
        return sameIdentity(folderIdA, folderIdB) ? 1 : 0;
    return samePath(fullA, fullB);
}

namespace {

// What any two names of one file agree on, as a key: an existing file's
// size and last write; for a file not there, its name in the full path as
// the file system makes it (dots and spaces at the end dropped, "/" a
// separator), with ASCII letters in one case and every byte of another
// character made alike (two names the file system takes for one always
// share it). Empty when the file is there but cannot be looked at: such a
// path is asked of sameFile against every other.
std::string signOf(const std::string& given) {
    char path[PATH_SIZE];
    if (wholePathOf(given.c_str(), path, sizeof path) != 0) return std::string();
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        std::string sign(1, 'T');
        sign.append(reinterpret_cast<const char*>(&data.nFileSizeHigh), sizeof data.nFileSizeHigh);
        sign.append(reinterpret_cast<const char*>(&data.nFileSizeLow), sizeof data.nFileSizeLow);
        sign.append(reinterpret_cast<const char*>(&data.ftLastWriteTime), sizeof data.ftLastWriteTime);
        return sign;
    }
    char name[PATH_SIZE];
    if (!fileMissing(path) || fileNameOf(name, path, 0) != 0) return std::string();
    return "M" + nameKey(name);
}

}  // namespace

int firstSharedFile(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    // The paths seen so far (the inputs, then the outputs before), by sign;
    // those without one are asked about with every path.
    std::unordered_map<std::string, std::vector<const std::string*>> bySign;
    std::vector<const std::string*> seen, unsigned_;
    auto remember = [&](const std::string& path, const std::string& sign) {
        seen.push_back(&path);
        if (sign.empty()) unsigned_.push_back(&path);
        else bySign[sign].push_back(&path);
    };
    for (const std::string& path : inputs) remember(path, signOf(path));
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string& output = outputs[i];
        const std::string sign = signOf(output);
        const std::vector<const std::string*>* groups[2] = {&seen, nullptr};
        if (!sign.empty()) {
            auto found = bySign.find(sign);
            groups[0] = &unsigned_;
            groups[1] = found == bySign.end() ? nullptr : &found->second;
        }
        for (const std::vector<const std::string*>* group : groups)
            if (group)
                for (const std::string* other : *group)
                    if (sameFile(output.c_str(), other->c_str())) return static_cast<int>(i);
        remember(output, sign);
    }
    return -1;
}

int storedFileName(const char* path, char* name) {
    // A wildcard names no file: the search would answer with any that matches.
    if (holdsWildcard(path)) return 1;
    std::vector<wchar_t> wide;
    if (!widePath(path, wide)) return 1;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide.data(), &found);
    if (search == INVALID_HANDLE_VALUE) return 1;
    FindClose(search);
    char spelled[2 * MAX_PATH + 1];
    if (spellSystemName(found.cFileName, spelled, sizeof spelled) != 0 ||
        std::strlen(spelled) >= static_cast<size_t>(PATH_SIZE))
        return 1;
    std::strcpy(name, spelled);
    return 0;
}

void FileSet::add(const char* path) {
    FileIdentity id;
    IdentityResult result = identityOf(path, &id);
    if (result == IDENTITY_MISSING) return;
    Entry entry;
    char full[PATH_SIZE], folder[PATH_SIZE], name[PATH_SIZE];
    entry.path = fullPathOf(path, full) ? full : path;
    entry.folder = folderOf(folder, entry.path.c_str()) == 0 ? folder : "";
    entry.name = storedFileName(entry.path.c_str(), name) == 0 ? name : "";
    entry.index = id.index;
    entry.indexed = result == IDENTITY_READ ? 1 : 0;
    const size_t at = entries_.size();
    entries_.push_back(entry);
    if (entry.indexed) byIndex_.emplace(entry.index, at);
    else unindexed_.push_back(at);
    if (!entry.name.empty() && !entry.folder.empty()) byName_.emplace(nameKey(entry.name.c_str()), at);
}

// Whether the file of that index, on the volume read with id, is the
// entry's: where the entry's path still names its file, as sameFile tells;
// where that file was moved or another took its place, by the volume its
// folder lies on now.
bool FileSet::stillHolds(const Entry& entry, const FileIdentity& id) const {
    FileIdentity now;
    IdentityResult result = identityOf(entry.path.c_str(), &now);
    if (result == IDENTITY_READ && now.index == entry.index) return sameIdentity(now, id);
    return !entry.folder.empty() && identityOf(entry.folder.c_str(), &now) == IDENTITY_READ &&
           now.volumeSize == id.volumeSize;
}

int FileSet::holds(const char* path) const {
    // A path that names nothing is never one of the files that were there.
    FileIdentity id;
    IdentityResult result = identityOf(path, &id);
    if (result == IDENTITY_MISSING) return 0;
    if (result == IDENTITY_READ) {
        auto range = byIndex_.equal_range(id.index);
        for (auto it = range.first; it != range.second; ++it)
            if (stillHolds(entries_[it->second], id)) return 1;
    }
    // Without an identity on either side only a compare with each file tells.
    if (result == IDENTITY_UNKNOWN) {
        for (const Entry& entry : entries_)
            if (sameFile(path, entry.path.c_str())) return 1;
    } else {
        for (size_t at : unindexed_)
            if (sameFile(path, entries_[at].path.c_str())) return 1;
    }
    // The place of a path that was given: the same name in the same folder.
    char full[PATH_SIZE], folder[PATH_SIZE], name[PATH_SIZE];
    if (!fullPathOf(path, full) || folderOf(folder, full) != 0 || storedFileName(full, name) != 0) return 0;
    auto range = byName_.equal_range(nameKey(name));
    for (auto it = range.first; it != range.second; ++it) {
        const Entry& entry = entries_[it->second];
        if (samePath(name, entry.name.c_str()) && sameFile(folder, entry.folder.c_str())) return 1;
    }
    return 0;
}

int deleteFolder(const char* path, int recursive) {
    if (isLinkPath(path)) return 1;
    if (RemoveDirectoryA(path)) return 0;
    if (recursive) {
        char folder[PATH_SIZE];
        size_t n = std::strlen(path);
        if (n < sizeof folder) {
            std::memcpy(folder, path, n + 1);
            if (addTrailingBackslash(folder) == 0) {
                KeyedList entries;
                listFolder(folder, nullptr, nullptr, &entries, LIST_DIRS | LIST_FILES | LIST_RECURSE);
                // Contents follow their folder, so the last entry goes first.
                for (int key = entries.count() - 1; key >= 0; --key) {
                    const FileEntry* entry = static_cast<const FileEntry*>(entries.find(key));
                    if (!entry || isLinkPath(entry->path)) continue;
                    clearReadOnly(entry->path);
                    if (entry->isFolder) RemoveDirectoryA(entry->path);
                    else DeleteFileA(entry->path);
                }
            }
        }
    }
    clearReadOnly(path);
    return RemoveDirectoryA(path) ? 0 : 1;
}

// The path the system gives the file or folder it opens for path (with the
// "\\?\" it puts in front), as it holds it; 1 when it gives none that fits.
static int finalPathOf(const wchar_t* path, std::wstring& out) {
    HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    wchar_t final[PATH_SIZE];
    DWORD n = GetFinalPathNameByHandleW(h, final, PATH_SIZE, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (n == 0 || n >= static_cast<DWORD>(PATH_SIZE)) return 1;
    out = final;
    return 0;
}

int isLinkPath(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return 1;
    // Wine marks a link to a folder, not one to a file.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
    // A file kept under its own name opens as its folder's file of that name;
    // through a link, as the file the link names. Compared as the system
    // holds the names: a link may name a file the code page cannot spell.
    char full[PATH_SIZE], folder[PATH_SIZE];
    std::vector<wchar_t> wideFull, wideFolder;
    if (wholePathOf(path, full, sizeof full) != 0 || folderOf(folder, full) != 0 || !widePath(full, wideFull) ||
        !widePath(folder, wideFolder))
        return 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wideFull.data(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    FindClose(search);
    std::wstring opened, expected;
    if (finalPathOf(wideFull.data(), opened) != 0 || finalPathOf(wideFolder.data(), expected) != 0) return 0;
    if (expected.empty() || expected.back() != L'\\') expected += L'\\';
    expected += found.cFileName;
    return CompareStringOrdinal(expected.c_str(), -1, opened.c_str(), -1, TRUE) == CSTR_EQUAL ? 0 : 1;
}

int showFileProperties(const char* path) {
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_INVOKEIDLIST;
    info.lpVerb = "properties";
    info.lpFile = path;
    info.nShow = SW_SHOW;
    return ShellExecuteExA(&info) ? 0 : 1;
}

int makeTempFileName(const char* prefix, char* out) {
    out[0] = 0;
    wchar_t wide[PATH_SIZE];
    DWORD n = GetTempPathW(PATH_SIZE, wide);
    if (n == 0 || n >= static_cast<DWORD>(PATH_SIZE)) return 1;
    char folder[PATH_SIZE];
    if (spellSystemPath(wide, folder, sizeof folder) != 0) return 1;
    if (!GetTempFileNameA(folder, prefix, 0, out)) {
        out[0] = 0;
        return 1;
    }
    return 0;
}

unsigned int fileSizeOf(const char* path) {
    FileHandle file(path);
    if (file.open(FileHandle::READ) != 0) return 0;
    return file.size();
}

int fileTimeOf(const char* path, SYSTEMTIME* out) {
    std::memset(out, 0, sizeof *out);
    FileHandle file(path);
    if (file.open(FileHandle::READ) != 0) return 1;
    return file.lastWriteTime(out);
}

bool tryResize(std::vector<unsigned char>& bytes, uint64_t n) {
    bytes.clear();
    if (n > bytes.max_size()) return false;
    try {
        bytes.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        bytes.clear();
        return false;
    }
    return true;
}

int readWholeFile(const char* path, std::vector<unsigned char>& bytes, unsigned int offset, uint64_t maxBytes) {
    bytes.clear();
    if (!path) return 1;
    FileHandle file(path);
    if (file.open(FileHandle::READ) != 0) return 1;
    unsigned int size = file.size();
    if (offset > size) return 1;
    uint64_t count = size - offset;
    if (count > maxBytes) count = maxBytes;
    if (!tryResize(bytes, count)) return 1;
    unsigned int got = 0;
    if (count && (file.read(bytes.data(), offset, static_cast<unsigned int>(count), &got) != 0 || got != count)) {
        bytes.clear();
        return 1;
    }
    return 0;
}

namespace {

// A file open to read from its start, closed with its owner.
struct ReadHandle {
    HANDLE h;
    explicit ReadHandle(const char* path)
        : h(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
    ~ReadHandle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;
};

}  // namespace

int sameFileBytes(const char* a, const char* b) {
    ReadHandle fileA(a), fileB(b);
    LARGE_INTEGER sizeA, sizeB;
    if (fileA.h == INVALID_HANDLE_VALUE || fileB.h == INVALID_HANDLE_VALUE || !GetFileSizeEx(fileA.h, &sizeA) ||
        !GetFileSizeEx(fileB.h, &sizeB) || sizeA.QuadPart != sizeB.QuadPart)
        return 0;
    // Sizes past 4 GB too (a camera's films): read in pieces from the start.
    const DWORD PIECE = 64 * 1024;
    std::vector<unsigned char> bytesA, bytesB;
    if (!tryResize(bytesA, PIECE) || !tryResize(bytesB, PIECE)) return 0;
    for (long long left = sizeA.QuadPart; left > 0;) {
        const DWORD n = left < PIECE ? static_cast<DWORD>(left) : PIECE;
        DWORD gotA = 0, gotB = 0;
        if (!ReadFile(fileA.h, bytesA.data(), n, &gotA, nullptr) || gotA != n ||
            !ReadFile(fileB.h, bytesB.data(), n, &gotB, nullptr) || gotB != n ||
            std::memcmp(bytesA.data(), bytesB.data(), n) != 0)
            return 0;
        left -= n;
    }
    return 1;
}

static ChooserStandIn chooserStandIn = {nullptr, nullptr};

ChooserStandIn setChooserStandIn(ChooserStandIn standIn) {
    ChooserStandIn replaced = chooserStandIn;
    chooserStandIn = standIn;
    return replaced;
}

// Where a chooser starts: a relative name made whole against the start
// folder, since the dialog would take it from the current folder of the
// moment (another chooser's); one that cannot be made whole as given.
static std::wstring wholeStartText(const std::wstring& text) {
    std::wstring whole;
    return !text.empty() && wholeSystemName(text.c_str(), &whole) == 0 ? whole : text;
}

int chooseFile(HWND owner, int save, const char* title, char* file, const char* filter, int filterIndex,
               const char* defaultExtension, const char* initialFolder) {
    QuestionHold question;
    if (chooserStandIn.answer) {
        ChooserQuestion question = {0, save, owner, title, filter, filterIndex, defaultExtension, initialFolder};
        return chooserStandIn.answer(chooserStandIn.context, question, file);
    }
    // The dialog in wide characters: the ANSI one would hand over a name the
    // code page cannot spell converted into another one.
    std::wstring wideFilter;
    if (filter) {
        for (const char* part = filter; *part; part += std::strlen(part) + 1) {
            wideFilter += wideText(part);
            wideFilter += L'\0';
        }
        wideFilter += L'\0';
    }
    const std::wstring wideTitle = wideText(title), wideExtension = wideText(defaultExtension);
    std::wstring start = wholeStartText(wideText(initialFolder));
    bool fromStart = initialFolder != nullptr;
    std::vector<wchar_t> chosen(PATH_SIZE, 0);
    const std::wstring startFile = wholeStartText(wideText(file));
    if (startFile.size() < chosen.size()) std::copy(startFile.begin(), startFile.end(), chosen.begin());
    for (;;) {
        OPENFILENAMEW ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter ? wideFilter.c_str() : nullptr;
        ofn.nFilterIndex = filterIndex;
        ofn.lpstrFile = chosen.data();
        ofn.nMaxFile = static_cast<DWORD>(chosen.size());
        ofn.lpstrTitle = title ? wideTitle.c_str() : nullptr;
        ofn.lpstrDefExt = defaultExtension ? wideExtension.c_str() : nullptr;
        ofn.lpstrInitialDir = fromStart ? start.c_str() : nullptr;
        // The chooser leaves the current folder where it was: a relative name
        // in a field names the same file before and after.
        ofn.Flags = (save ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST
                          : OFN_HIDEREADONLY | OFN_PATHMUSTEXIST) |
                    OFN_NOCHANGEDIR;
        if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn))) return CommDlgExtendedError() == 0 ? 2 : 1;
        char spelled[PATH_SIZE];
        const int rc = spellSystemPath(chosen.data(), spelled, sizeof spelled);
        if (rc == 0) {
            std::strcpy(file, spelled);
            return 0;
        }
        if (rc != PATH_UNSPELLABLE) return 1;
        // Another name is chosen from where that one lay.
        showMessageBox(owner, unspellablePathText(spelled).c_str(), LM_BUILD_TAG, MB_OK | MB_ICONEXCLAMATION);
        start = wideText(spelled);
        fromStart = !start.empty();
        std::fill(chosen.begin(), chosen.end(), L'\0');
    }
}

static int CALLBACK selectInitialFolder(HWND dialog, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data)
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

// The shell's folder dialog: 0 with the folder (PATH_SIZE bytes), 2
// cancelled, 1 failed. A folder the code page cannot spell is refused with a
// message and the dialog shown again from the deepest folder that can.
static int shellFolderDialog(HWND owner, const char* title, const char* initialFolder, char* folder) {
    const std::wstring wideTitle = wideText(title);
    std::wstring start = wholeStartText(wideText(initialFolder && initialFolder[0] ? initialFolder : nullptr));
    for (;;) {
        wchar_t display[MAX_PATH];
        wchar_t path[MAX_PATH] = {};
        BROWSEINFOW info = {};
        info.hwndOwner = owner;
        info.pszDisplayName = display;
        info.lpszTitle = title ? wideTitle.c_str() : nullptr;
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        info.lpfn = selectInitialFolder;
        info.lParam = reinterpret_cast<LPARAM>(start.empty() ? nullptr : start.c_str());
        // The folder dialog wants COM in an apartment on this thread.
        HRESULT com = CoInitialize(nullptr);
        LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
        BOOL ok = chosen && SHGetPathFromIDListW(chosen, path);
        if (chosen) CoTaskMemFree(chosen);
        if (SUCCEEDED(com)) CoUninitialize();
        if (!chosen) return 2;
        if (!ok) return 1;
        const int rc = spellSystemPath(path, folder, PATH_SIZE);
        if (rc != PATH_UNSPELLABLE) return rc;
        showMessageBox(owner, unspellablePathText(folder).c_str(), LM_BUILD_TAG, MB_OK | MB_ICONEXCLAMATION);
        start = wideText(folder);
        folder[0] = 0;
    }
}

int chooseFolder(HWND owner, const char* title, char* path, const char* initialFolder) {
    char folder[PATH_SIZE] = "";
    int rc;
    QuestionHold question;
    if (chooserStandIn.answer) {
        ChooserQuestion question = {1, 0, owner, title, nullptr, 0, nullptr, initialFolder};
        rc = chooserStandIn.answer(chooserStandIn.context, question, folder);
    } else {
        rc = shellFolderDialog(owner, title, initialFolder, folder);
    }
    if (rc != 0) return rc;
    if (std::strlen(folder) + 1 >= static_cast<size_t>(PATH_SIZE) || addTrailingBackslash(folder) != 0) return 1;
    std::strcpy(path, folder);
    return 0;
}

// --- Folder listings ---------------------------------------------------------

static FileEntry* newEntry(const char* path, const char* nameSource, int isFolder) {
    FileEntry* entry = static_cast<FileEntry*>(allocBlock(sizeof(FileEntry)));
    std::memset(entry, 0, sizeof *entry);
    std::strcpy(entry->path, path);
    stripExtension(entry->name, nameSource, 0);
    entry->hash = hashString(entry->path);
    entry->isFolder = isFolder;
    return entry;
}

// Orders the entries under keys first to first + count - 1 by name or path.
// A stable sort by lstrcmpA: the same order as swapping neighbours only when
// the first compares greater.
static void sortEntries(KeyedList* list, int first, int count, bool byName) {
    if (count < 2) return;
    std::vector<KeyedListNode*> nodes;
    std::vector<void*> blocks;
    KeyedListNode* node = nullptr;
    for (int key = first; key < first + count; ++key) {
        // The keys lie in list order, so each search starts where the last ended.
        KeyedListNode* found = node ? list->findNode(key, node) : nullptr;
        node = found ? found : list->findNode(key, nullptr);
        if (!node) return;
        nodes.push_back(node);
        blocks.push_back(node->data);
    }
    std::stable_sort(blocks.begin(), blocks.end(), [byName](void* a, void* b) {
        const FileEntry* x = static_cast<const FileEntry*>(a);
        const FileEntry* y = static_cast<const FileEntry*>(b);
        return byName ? lstrcmpA(x->name, y->name) < 0 : lstrcmpA(x->path, y->path) < 0;
    });
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->data = blocks[i];
}

int addFileEntry(KeyedList* list, const char* path, int flags) {
    if (std::strlen(path) >= static_cast<size_t>(PATH_SIZE)) return 1;
    list->append(newEntry(path, path, 0));
    if (flags & LIST_SORT_BY_NAME) sortEntries(list, 0, list->count(), true);
    return 0;
}

static bool extensionListed(const char* name, const KeyedList* extensions) {
    char extension[PATH_SIZE];
    extensionOf(extension, name, 1);
    for (int key = 0; key < extensions->count(); ++key) {
        const char* wanted = static_cast<const char*>(extensions->find(key));
        if (wanted && std::strcmp(wanted, extension) == 0) return true;
    }
    return false;
}

int spellSystemName(const wchar_t* name, char* out, size_t size) {
    if (size == 0) return 1;
    out[0] = 0;
    if (!name) return 1;
    const int wideLength = lstrlenW(name);
    if (wideLength == 0) return 0;
    // Best fit would turn U+00A5 into a backslash and an accented letter into
    // its plain sibling; a default character reads back as a wildcard.
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, wideLength, out,
                                      static_cast<int>(size > INT_MAX ? INT_MAX : size), nullptr, &usedDefault);
    if (n <= 0 || usedDefault || static_cast<size_t>(n) >= size) {
        out[0] = 0;
        return 1;
    }
    out[n] = 0;
    // What the flag still lets through shows as a name that reads back as
    // another.
    std::vector<wchar_t> back(static_cast<size_t>(wideLength) + 1);
    const int m = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out, n, back.data(), wideLength + 1);
    if (m != wideLength || std::memcmp(back.data(), name, sizeof(wchar_t) * wideLength) != 0) {
        out[0] = 0;
        return 1;
    }
    return 0;
}

namespace {

// The characters JIS X 0208 has once and Unicode twice, each with the
// sibling that code page 932 spells with the same JIS X 0208 code.
const wchar_t JIS_TEXT_SIBLINGS[][2] = {
    {0x301C, 0xFF5E},  // wave dash: 0x8160
    {0x2016, 0x2225},  // double vertical line: 0x8161
    {0x2212, 0xFF0D},  // minus sign: 0x817C
    {0x00A2, 0xFFE0},  // cent sign: 0x8191
    {0x00A3, 0xFFE1},  // pound sign: 0x8192
    {0x00AC, 0xFFE2},  // not sign: 0x81CA
    {0x2014, 0x2015},  // em dash: 0x815C
};

std::wstring withTextSiblings(const wchar_t* text) {
    std::wstring siblings = text ? text : L"";
    for (wchar_t& c : siblings)
        for (const auto& pair : JIS_TEXT_SIBLINGS)
            if (c == pair[0]) c = pair[1];
    return siblings;
}

}  // namespace

unsigned int shiftJisSiblingOf(unsigned int character) {
    for (const auto& pair : JIS_TEXT_SIBLINGS)
        if (character == pair[0]) return pair[1];
    return 0;
}

int spellShiftJisText(const wchar_t* text, char* out, size_t size) {
    if (!text) return spellSystemName(text, out, size);
    return spellSystemName(withTextSiblings(text).c_str(), out, size);
}

unsigned int firstUnspellableChar(const wchar_t* text, int asText) {
    if (!text) return 0;
    const std::wstring whole = asText ? withTextSiblings(text) : std::wstring(text);
    char spelled[16];
    for (size_t i = 0; i < whole.size();) {
        size_t n = 1;
        if (whole[i] >= 0xD800 && whole[i] < 0xDC00 && i + 1 < whole.size() && whole[i + 1] >= 0xDC00 &&
            whole[i + 1] < 0xE000)
            n = 2;
        const std::wstring one = whole.substr(i, n);
        if (spellSystemName(one.c_str(), spelled, sizeof spelled) != 0) {
            if (n == 1) return text[i];
            return 0x10000 + ((static_cast<unsigned int>(text[i]) - 0xD800) << 10) +
                   (static_cast<unsigned int>(text[i + 1]) - 0xDC00);
        }
        i += n;
    }
    return 0;
}

int spellSystemPath(const wchar_t* path, char* out, size_t size) {
    if (size == 0) return 1;
    out[0] = 0;
    if (!path) return 1;
    const size_t length = static_cast<size_t>(lstrlenW(path));
    std::vector<char> spelled(2 * length + 1);
    if (spellSystemName(path, spelled.data(), spelled.size()) == 0) {
        const size_t n = std::strlen(spelled.data());
        if (n >= size) return 1;
        std::memcpy(out, spelled.data(), n + 1);
        return 0;
    }
    // The folders from the first on, as far as each can be spelled.
    std::wstring prefix;
    for (size_t i = 0; i < length; ++i) {
        prefix += path[i];
        if (path[i] != L'\\' && path[i] != L'/') continue;
        if (spellSystemName(prefix.c_str(), spelled.data(), spelled.size()) != 0) break;
        const size_t n = std::strlen(spelled.data());
        if (n >= size) break;
        std::memcpy(out, spelled.data(), n + 1);
        out[n - 1] = '\\';
    }
    return PATH_UNSPELLABLE;
}

namespace {

// Set once as the program starts (and by the test programs as they start),
// read by any thread after.
std::wstring startFolder;

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The drive ("C:") or share ("\\server\share") the start folder lies on;
// empty when it names neither.
std::wstring startRoot() {
    if (startFolder.size() >= 2 && startFolder[1] == L':') return startFolder.substr(0, 2);
    if (startFolder.size() < 2 || !isSeparator(startFolder[0]) || !isSeparator(startFolder[1])) return std::wstring();
    // Past the server's name and the share's.
    size_t end = 2;
    for (int part = 0; part < 2 && end != std::wstring::npos; ++part) {
        end = startFolder.find_first_of(L"\\/", end + (part ? 1 : 0));
    }
    return end == std::wstring::npos ? startFolder : startFolder.substr(0, end);
}

bool sameDriveLetter(wchar_t a, wchar_t b) { return (a | 0x20) == (b | 0x20); }

}  // namespace

int takeStartFolder() {
    std::vector<wchar_t> folder(32768);
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    startFolder.clear();
    if (n == 0 || n >= folder.size()) return 1;
    startFolder.assign(folder.data(), n);
    if (!isSeparator(startFolder.back())) startFolder += L'\\';
    return 0;
}

std::wstring startSystemFolder() { return startFolder; }

int wholeSystemName(const wchar_t* name, std::wstring* out) {
    out->clear();
    if (!name || !name[0]) return 1;
    std::wstring joined;
    const bool letter = (name[0] | 0x20) >= L'a' && (name[0] | 0x20) <= L'z' && name[1] == L':';
    if (isSeparator(name[0]) && isSeparator(name[1])) {
        joined = name;  // a share, or the system's own forms ("\\?\", "\\.\")
    } else if (letter && isSeparator(name[2])) {
        joined = name;
    } else if (letter) {
        // A drive's own folder of the moment is the current folder's kind:
        // the start folder on its drive, the root on another.
        if (!startFolder.empty() && startFolder[1] == L':' && sameDriveLetter(name[0], startFolder[0]))
            joined = startFolder + (name + 2);
        else
            joined = std::wstring(name, 2) + L"\\" + (name + 2);
    } else if (isSeparator(name[0])) {
        const std::wstring root = startRoot();
        if (root.empty()) return 1;
        joined = root + name;
    } else {
        if (startFolder.empty()) return 1;
        joined = startFolder + name;
    }
    // A whole name: the system folds it without a look at the current folder.
    wchar_t whole[PATH_SIZE];
    const DWORD n = GetFullPathNameW(joined.c_str(), PATH_SIZE, whole, nullptr);
    if (n == 0 || n >= static_cast<DWORD>(PATH_SIZE)) return 1;
    out->assign(whole, n);
    return 0;
}

int wholePathOf(const char* path, char* out, size_t size) {
    if (size == 0) return 1;
    out[0] = 0;
    std::vector<wchar_t> wide;
    std::wstring whole;
    if (!path || !path[0] || !widePath(path, wide) || wholeSystemName(wide.data(), &whole) != 0) return 1;
    return spellSystemPath(whole.c_str(), out, size);
}

int programPathOf(const char* program, char* out, size_t size) {
    if (size == 0) return 1;
    out[0] = 0;
    if (!program || !program[0]) return 1;
    char folder[PATH_SIZE];
    if (folderOf(folder, program) == 0 || std::strchr(program, '/') || std::strchr(program, ':'))
        return wholePathOf(program, out, size) == 0 ? 0 : 1;
    // The system's search for a program it starts, with the start folder
    // where the system would read the current one.
    std::vector<wchar_t> wide;
    if (!widePath(program, wide)) return 1;
    std::wstring places;
    std::vector<wchar_t> own(32768);
    DWORD n = GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
    if (n > 0 && n < own.size()) {
        std::wstring module(own.data(), n);
        const size_t end = module.find_last_of(L"\\/");
        if (end != std::wstring::npos) places += module.substr(0, end) + L";";
    }
    if (!startFolder.empty()) places += startFolder + L";";
    wchar_t system[PATH_SIZE];
    n = GetSystemDirectoryW(system, PATH_SIZE);
    if (n > 0 && n < static_cast<DWORD>(PATH_SIZE)) places += std::wstring(system, n) + L";";
    n = GetWindowsDirectoryW(system, PATH_SIZE);
    if (n > 0 && n < static_cast<DWORD>(PATH_SIZE)) {
        places += std::wstring(system, n) + L"\\System;";
        places += std::wstring(system, n) + L";";
    }
    // PATH's whole folders: a relative one would be the current folder's.
    n = GetEnvironmentVariableW(L"PATH", own.data(), static_cast<DWORD>(own.size()));
    const std::wstring path = n > 0 && n < own.size() ? std::wstring(own.data(), n) : std::wstring();
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find(L';', at);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring place = path.substr(at, end - at);
        const bool drive = place.size() >= 3 && place[1] == L':' && isSeparator(place[2]);
        if (drive || (place.size() >= 3 && isSeparator(place[0]) && isSeparator(place[1]))) places += place + L";";
        at = end + 1;
    }
    wchar_t found[PATH_SIZE];
    n = SearchPathW(places.c_str(), wide.data(), L".exe", PATH_SIZE, found, nullptr);
    if (n == 0 || n >= static_cast<DWORD>(PATH_SIZE)) return 1;
    return spellSystemPath(found, out, size) == 0 ? 0 : 1;
}

std::string unspellablePathText(const char* folder) {
    if (!folder || !folder[0]) return "名前に使えない文字があるため、このファイルまたはフォルダーは使用できません。";
    return std::string("次のフォルダーにあるファイルまたはフォルダーは、名前に使えない文字があるため使用できません。\n") +
           folder;
}

unsigned int droppedFileCount(HDROP drop) { return DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0); }

int droppedFile(HDROP drop, unsigned int index, char* out) {
    out[0] = 0;
    const UINT n = DragQueryFileW(drop, index, nullptr, 0);
    if (n == 0) return 1;
    std::vector<wchar_t> wide(static_cast<size_t>(n) + 1, 0);
    if (DragQueryFileW(drop, index, wide.data(), n + 1) != n) return 1;
    return spellSystemPath(wide.data(), out, PATH_SIZE);
}

// Whether a name left out is one the listing asked for: a folder it lists
// or walks, a file of an extension asked for (ASCII case folded, as
// extensionListed does).
static bool leftOutWanted(const WIN32_FIND_DATAW& found, const KeyedList* extensions, int flags) {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return (flags & (LIST_DIRS | LIST_RECURSE)) != 0;
    if (!(flags & LIST_FILES)) return false;
    if (!extensions) return true;
    const wchar_t* dot = std::wcsrchr(found.cFileName, L'.');
    std::wstring extension = dot ? dot : L"";
    for (wchar_t& c : extension)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    for (int key = 0; key < extensions->count(); ++key) {
        const char* wanted = static_cast<const char*>(extensions->find(key));
        if (wanted && wideText(wanted) == extension) return true;
    }
    return false;
}

int listFolder(const char* folder, const char* extension, const KeyedList* extensions, KeyedList* out, int flags,
               SkippedNames* skipped) {
    const int first = out->count();
    KeyedList single;
    if (extension && !extensions) {
        single.appendText(extension);
        extensions = &single;
    }
    size_t folderLength = std::strlen(folder);
    // A folder that fits is looked into even where none of its names will:
    // they are counted.
    if (folderLength >= static_cast<size_t>(PATH_SIZE)) return 0;
    std::vector<wchar_t> pattern;
    if (!widePath(folder, pattern)) return 0;
    pattern.back() = L'*';
    pattern.push_back(0);

    int added = 0;
    int unspellable = 0, tooLong = 0;
    // This folder's count goes before those of its subfolders.
    const size_t skippedAt = skipped ? skipped->size() : 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.data(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const wchar_t* wideName = found.cFileName;
            if (lstrcmpW(wideName, L".") == 0 || lstrcmpW(wideName, L"..") == 0) continue;
            // Never a converted look-alike: it would name another file.
            char name[2 * MAX_PATH + 1];
            if (spellSystemName(wideName, name, sizeof name) != 0) {
                if (leftOutWanted(found, extensions, flags)) ++unspellable;
                continue;
            }
            // A name that does not fit a path after its folder cannot be used.
            size_t nameLength = std::strlen(name);
            if (folderLength + nameLength >= static_cast<size_t>(PATH_SIZE)) {
                if (leftOutWanted(found, extensions, flags)) ++tooLong;
                continue;
            }
            char path[PATH_SIZE];
            std::memcpy(path, folder, folderLength);
            std::memcpy(path + folderLength, name, nameLength + 1);
            bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            bool wanted = isFolder ? (flags & LIST_DIRS) != 0
                                   : (flags & LIST_FILES) && (!extensions || extensionListed(name, extensions));
            if (wanted) {
                out->put(first + added, newEntry(path, name, isFolder ? 1 : 0));
                ++added;
            }
            if (isFolder && (flags & LIST_RECURSE) && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                // What lies inside a folder whose path with its backslash
                // does not fit cannot be named either.
                if (folderLength + nameLength + 1 >= static_cast<size_t>(PATH_SIZE)) {
                    ++tooLong;
                    continue;
                }
                std::strcpy(path + folderLength + nameLength, "\\");
                int before = out->count();
                listFolder(path, nullptr, extensions, out, flags, skipped);
                added += out->count() - before;
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    if (skipped && (unspellable > 0 || tooLong > 0)) {
        auto same = std::find_if(skipped->begin(), skipped->end(),
                                 [folder](const LeftOutNames& names) { return names.folder == folder; });
        if (same != skipped->end()) {
            same->unspellable += unspellable;
            same->tooLong += tooLong;
        } else {
            skipped->insert(skipped->begin() + skippedAt, LeftOutNames{folder, unspellable, tooLong});
        }
    }
    if (flags & LIST_SORT_BY_NAME) sortEntries(out, first, added, true);
    else if (flags & LIST_SORT_BY_PATH) sortEntries(out, first, added, false);
    return 0;
}

int listFolderWithDirs(const char* folder, KeyedList* out, int flags, SkippedNames* skipped) {
    return listFolder(folder, nullptr, nullptr, out, flags | LIST_DIRS, skipped);
}
