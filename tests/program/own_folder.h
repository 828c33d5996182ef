// Copies of the program in folders whose names the code page cannot hold,
// or holds in more bytes than a path has, each started in a current folder
// of its own that holds what a path taken from there would reach.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/sjis_string.h"
#include "tests/program/program_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/wide_names.h"

namespace lmtest {

// What a current folder holds where the program's settings would be if the
// program took its folder to be the current one. Not a settings record:
// a start that read it would write its defaults over it.
const char DECOY_SETTINGS[] = "not the program's settings";

// An emptied scratch folder, as the system names it, with a trailing backslash.
inline std::wstring freshWideScratch(const char* name) {
    const std::string folder = scratchPath(name) + "\\";
    deleteWideTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return wideOf(folder);
}

// Makes every folder of below (each ending with a backslash) under root.
inline void makeWideFolders(const std::wstring& root, const std::wstring& below) {
    for (size_t end = below.find(L'\\'); end != std::wstring::npos; end = below.find(L'\\', end + 1))
        makeWideFolder(root + below.substr(0, end));
}

// The file system's short form of a path; empty where it gives none.
inline std::wstring shortFormOf(const std::wstring& path) {
    wchar_t out[1024] = {};
    const DWORD n = GetShortPathNameW(path.c_str(), out, 1024);
    return n > 0 && n < 1024 ? std::wstring(out, n) : std::wstring();
}

// Bytes the code page spells a text in.
inline size_t codePageBytes(const std::wstring& text) {
    return static_cast<size_t>(
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr));
}

inline bool isPlainAscii(const std::wstring& text) {
    for (wchar_t c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Folders of five kanji below root until even the short form of the deepest
// passes a path's 259 bytes, while its whole name is short enough to start
// a program from: a folder with no form the code page can hold in a path.
inline std::wstring deepFolderWithoutAForm(const std::wstring& root) {
    std::wstring below = L"deep\\";
    makeWideFolders(root, below);
    while (codePageBytes(shortFormOf(root + below)) < static_cast<size_t>(PATH_SIZE) && below.size() < 400) {
        below += L"\u8868\u8868\u8868\u8868\u8868\\";
        makeWideFolders(root, below);
    }
    return root + below;
}

// A folder of names that are their own short forms below root (a folder
// named so, with its trailing backslash), bytes long with its trailing
// backslash: no shorter form of it leaves more room.
inline std::wstring folderOfLength(const std::wstring& root, size_t bytes) {
    std::wstring folder = root;
    while (folder.size() + 11 <= bytes) folder += L"ROOMROOM\\";
    if (bytes - folder.size() == 10) folder += L"ROOM\\";
    if (bytes > folder.size() + 1) folder += std::wstring(bytes - folder.size() - 1, L'R') + L"\\";
    return folder;
}

// A copy of the program in a folder; its path.
inline std::wstring copyProgramIntoWide(const std::wstring& folder) {
    const std::wstring program = folder + wideOf(programFileName());
    CopyFileW(wideOf(LM_PROGRAM_PATH).c_str(), program.c_str(), FALSE);
    return program;
}

}  // namespace lmtest
