/*
 * Makes, reads back and deletes test files by their wide names, and builds the names, drops and
 * shortcuts that refer to them. makeNameTrap empties its parent with deleteWideTree, makes the
 * folders and then writes each file with contents a test can tell apart. fileTreeOf walks such a
 * folder through addTree and readWide into a map sorted by path, which treeNames prints through
 * traceOf. Nothing is kept between calls.
 */
#include "tests/support/wide_names.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>

#include "core/file_system.h"

namespace lmtest {

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so a FileTree entry
// with no bytes can mean either.
std::vector<unsigned char> readWide(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    unsigned char block[4096];
    DWORD read = 0;
    while (ReadFile(file, block, sizeof block, &read, nullptr) && read > 0) bytes.insert(bytes.end(), block, block + read);
    CloseHandle(file);
    return bytes;
}

// below is empty at the top and ends in a backslash further down, so root + below + name is a full
// path and below + name the key: file b in folder a gets the key a\b. Folders add no entry of
// their own, so an empty one does not show in the tree.
void addTree(const std::wstring& root, const std::wstring& below, FileTree* tree) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((root + below + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            addTree(root, below + name + L"\\", tree);
            continue;
        }
        (*tree)[below + name] = readWide(root + below + name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

std::vector<std::wstring> unspellableNames(const wchar_t* extension) {
    std::vector<std::wstring> names;
    for (const UnspellableName& u : UNSPELLABLE_NAMES) {
        std::wstring name = u.name;
        // Cuts at the last dot, as a name may begin with dots: ..¥victim.bmp with .jpg becomes
        // ..¥victim.jpg.
        names.push_back(name.substr(0, name.rfind(L'.')) + extension);
    }
    return names;
}

std::wstring nameOfPathLength(const std::string& folder, size_t bytes, const std::wstring& extension) {
    // Each "表" takes two bytes in the code page and three in UTF-8, each 'x' one in both.
    const size_t fixed = folder.size() + extension.size();
    if (bytes <= fixed) return std::wstring();
    const size_t body = bytes - fixed;
    const size_t utf8Room = 255 - extension.size();
    if (body > utf8Room) return std::wstring();
    // k kanji and body - 2k 'x's take body bytes in the code page but body + k in UTF-8, so k may
    // not pass utf8Room - body. With a folder of 50 bytes, .bmp and bytes 259, body is 205 and
    // utf8Room 251: 46 kanji and 113 'x's give 50 + 92 + 113 + 4 = 259, and in UTF-8 a name of 138
    // + 113 + 4 = 255.
    const size_t kanji = std::min(body / 2, utf8Room - body);
    return std::wstring(kanji, L'\u8868') + std::wstring(body - 2 * kanji, L'x') + extension;
}

std::vector<unsigned char> numberedContents(int n) {
    const std::string text = "file " + std::to_string(n);
    return std::vector<unsigned char>(text.begin(), text.end());
}

std::string traceOf(const std::wstring& name) {
    std::string text;
    for (wchar_t c : name) {
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            // wchar_t has 16 bits on Windows, so a character above U+FFFF comes out as its two
            // surrogates: U+1F600 gives <U+D83D><U+DE00>.
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
            text += code;
        }
    }
    return text;
}

bool writeWideFile(const std::string& folder, const std::wstring& name, const std::vector<unsigned char>& bytes) {
    HANDLE file = CreateFileW((wideOf(folder) + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // Empty bytes need no write, as CREATE_ALWAYS has already left the file at length 0.
    bool whole = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                   written == bytes.size());
    CloseHandle(file);
    return whole;
}

bool deleteWideTree(const std::string& folder) {
    std::wstring root = wideOf(folder);
    if (!root.empty() && root.back() != L'\\') root += L'\\';
    std::vector<std::wstring> folders = {L""};
    std::vector<std::wstring> found;
    // The list grows while it is walked, so the loop goes by index, not by iterator. A subfolder
    // is added after its parent, which is why going backwards later removes the deepest first.
    for (size_t i = 0; i < folders.size(); ++i) {
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW((root + folders[i] + L"*").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folders[i] + name;
            // A link is left whole: removing it under Wine reaches what it names.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                folders.push_back(path + L"\\");
            } else {
                // DeleteFileW refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesW((root + path).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW((root + path).c_str());
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    // The deepest first.
    for (size_t i = folders.size(); i-- > 0;) RemoveDirectoryW((root + folders[i]).c_str());
    // Single failures above are passed over; what counts is whether the root is gone. A link left
    // in place or a file held open keeps its folders and gives false, a folder that was never
    // there gives true.
    return GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES;
}

std::string makeNameTrap(const std::string& parent, const std::wstring& unspellable, const std::wstring& extension,
                         const std::function<std::vector<unsigned char>(int)>& contents) {
    std::string root = parent;
    if (root.empty() || root.back() != '\\') root += '\\';
    deleteWideTree(root);
    makeFolderPath(root.c_str());
    if (!isFolderPath(root.c_str()) || !CreateDirectoryA((root + "names").c_str(), nullptr) ||
        !CreateDirectoryA((root + "names\\a").c_str(), nullptr))
        return "";
    for (int n = 0; n < TRAP_UNSPELLABLE; ++n)
        if (!writeWideFile(root, wideOf(TRAP_FILES[n]) + extension, contents(n))) return "";
    if (!writeWideFile(root + "names\\", unspellable, contents(TRAP_UNSPELLABLE))) return "";
    return root + "names\\";
}

FileTree fileTreeOf(const std::string& folder) { return fileTreeOf(wideOf(folder)); }

FileTree fileTreeOf(const std::wstring& folder) {
    FileTree tree;
    addTree(folder, std::wstring(), &tree);
    return tree;
}

HDROP makeWideDrop(const std::vector<std::wstring>& paths) {
    // One for the empty string that ends the list and one more to end each path: paths of 3 and 5
    // characters need 1 + 4 + 6 = 11.
    size_t chars = 1;
    for (const std::wstring& p : paths) chars += p.size() + 1;
    // GMEM_ZEROINIT supplies those terminators, as the loop below copies only the characters.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    if (!memory) return nullptr;
    DROPFILES* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    wchar_t* text = reinterpret_cast<wchar_t*>(header + 1);
    for (const std::wstring& p : paths) {
        std::copy(p.begin(), p.end(), text);
        text += p.size() + 1;
    }
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

bool makeShortcut(const std::string& linkPath, const std::wstring& target) {
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    bool saved = false;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->SetPath(target.c_str())) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        saved = SUCCEEDED(file->Save(wideOf(linkPath).c_str(), TRUE));
        file->Release();
    }
    link->Release();
    return saved;
}

std::vector<std::string> skippedLines(const SkippedNames& skipped) {
    std::vector<std::string> lines;
    for (const LeftOutNames& names : skipped) {
        std::string line = names.folder + ": " + std::to_string(names.unspellable);
        if (names.tooLong > 0) line += " + " + std::to_string(names.tooLong) + " too long";
        lines.push_back(line);
    }
    return lines;
}

std::string treeNames(const FileTree& tree) {
    std::string text;
    for (const auto& file : tree) text += traceOf(file.first) + "\n";
    return text;
}

}  // namespace lmtest
