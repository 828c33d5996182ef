// A tool mode started from a folder whose name the code page cannot hold, or
// holds in more bytes than a path has: its settings go to that folder,
// named by the file system's short names, or, where not even those fit,
// nowhere, which its report says. Never to the current folder, nor to a
// look-alike folder beside its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/messages.h"
#include "tests/program/own_folder.h"
#include "tests/program/program_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/wide_names.h"

namespace {

using lmtest::FileTree;
using lmtest::fileTreeOf;
using lmtest::wideOf;

std::vector<unsigned char> bytesOf(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

TEST(OwnFolder, AToolModeKeepsItsSettingsInItsOwnFolderOrNowhere) {
    const std::wstring root = lmtest::freshWideScratch("own_folder_modes");
    std::wstring kanji42;
    for (int i = 0; i < 42; ++i) kanji42 += L'\u8868';
    struct Row {
        const char* what;
        std::wstring folder;     // the program's, with a trailing backslash
        std::wstring lookAlike;  // the folder the ANSI calls name in its place, made empty
        bool keeps;              // settings kept in the folder; else nowhere, and said
        bool inLm32;             // a start of lm32 under emulation takes a minute
    };
    // Folders that are their own short forms, at the room the longest name
    // the program names below its folder needs: with it the path is 259
    // bytes (kept), or one more than a path holds (nothing kept, said).
    const std::string roomFolder = LM_BITS == 64 ? "C:\\LMROOM64\\" : "C:\\LMROOM32\\";
    ASSERT_TRUE(lmtest::deleteWideTree(roomFolder));
    const std::wstring roomRoot = wideOf(roomFolder);
    const size_t longestName = std::strlen("fd\\haarcascade_frontalface_default.xml");
    std::vector<Row> rows = {
        {"plain", root + L"plain\\", L"", true, false},
        {"room for the longest name", lmtest::folderOfLength(roomRoot, PATH_SIZE - 1 - longestName), L"", true, false},
        {"a byte short of room for the longest name",
         lmtest::folderOfLength(roomRoot, PATH_SIZE - longestName), L"", false, false},
        {"unspellable", root + L"LM\u00E9\\", root + L"LMe\\", true, true},
        {"three folders of 42 kanji", root + L"long\\" + kanji42 + L"\\" + kanji42 + L"\\" + kanji42 + L"\\", L"",
         true, false},
        {"no form within a path", lmtest::deepFolderWithoutAForm(root), L"", false, true},
    };
    for (const Row& row : rows) {
        const std::wstring& under = row.folder.compare(0, root.size(), root) == 0 ? root : roomRoot;
        lmtest::makeWideFolder(under);
        lmtest::makeWideFolders(under, row.folder.substr(under.size()));
        if (!row.lookAlike.empty()) lmtest::makeWideFolder(row.lookAlike);
    }
    // What makes each row what it says.
    for (int i : {1, 2}) {
        EXPECT_EQ(rows[i].folder.size(), static_cast<size_t>(PATH_SIZE - 1 - longestName + (i - 1)));
        EXPECT_EQ(lmtest::shortFormOf(rows[i].folder), rows[i].folder) << "a shorter form of the folder";
    }
    const std::wstring unspellableShort = lmtest::shortFormOf(rows[3].folder);
    EXPECT_TRUE(!unspellableShort.empty() && lmtest::isPlainAscii(unspellableShort))
        << "no short name for the folder: the system gives another form, and the row needs one";
    EXPECT_GT(lmtest::codePageBytes(rows[4].folder), 259u);
    EXPECT_LT(lmtest::codePageBytes(lmtest::shortFormOf(rows[4].folder)), 200u);
    EXPECT_GT(lmtest::codePageBytes(lmtest::shortFormOf(rows[5].folder)), 259u);
    EXPECT_LT(rows[5].folder.size() + 10, static_cast<size_t>(MAX_PATH));

    const std::string refusal = "[error] " + programFolderUnusableText() + "\n";
    // qemu-i386, which runs Wine's 32-bit half where the kernel cannot run
    // 32-bit programs, hands a debugger none of the program's debug events.
    const bool reported = !lmtest::onEmulatedProcessor();
    int number = 0;
    for (const Row& row : rows) {
        if (LM_BITS == 32 && !row.inLm32) continue;
        SCOPED_TRACE(row.what);
        const std::wstring program = lmtest::copyProgramIntoWide(row.folder);
        // The current folder: the file to convert, and the settings file a
        // path from there would reach.
        const std::wstring work = root + L"work" + std::to_wstring(++number) + L"\\";
        lmtest::makeWideFolder(work);
        lmtest::makeWideFolder(work + L"savedata");
        lmtest::writeWideFile(work + L"x.bin", "AB");
        lmtest::writeWideFile(work + L"savedata\\system.sav", lmtest::DECOY_SETTINGS);

        std::vector<std::string> lines;
        const long code = lmtest::runForReportW(program, L"x.bin /b2t", &lines, work);
        std::string report;
        for (const std::string& line : lines) report += line;

        EXPECT_EQ(code, 0) << report;
        const FileTree expectedWork = {{L"x.bin", bytesOf("AB")},
                                       {L"x.bin.txt", bytesOf("0x41, 0x42, ")},
                                       {L"savedata\\system.sav", bytesOf(lmtest::DECOY_SETTINGS)}};
        const FileTree workAfter = fileTreeOf(work);
        EXPECT_EQ(workAfter, expectedWork) << lmtest::treeNames(workAfter);
        const FileTree own = fileTreeOf(row.folder);
        std::vector<std::wstring> ownNames;
        for (const auto& file : own) ownNames.push_back(file.first);
        const std::wstring programName = wideOf(lmtest::programFileName());
        if (row.keeps) {
            EXPECT_EQ(ownNames, (std::vector<std::wstring>{programName, L"savedata\\system.sav"}))
                << lmtest::treeNames(own);
            auto settings = own.find(L"savedata\\system.sav");
            if (settings != own.end()) {
                EXPECT_EQ(settings->second.size(), 262144u);
            }
            EXPECT_EQ(report.find(refusal), std::string::npos) << report;
        } else {
            EXPECT_EQ(ownNames, std::vector<std::wstring>{programName}) << lmtest::treeNames(own);
            if (reported) {
                EXPECT_NE(report.find(refusal), std::string::npos) << report;
            }
        }
        if (!row.lookAlike.empty()) {
            EXPECT_TRUE(fileTreeOf(row.lookAlike).empty()) << "written in the look-alike folder";
        }
    }
    lmtest::deleteWideTree(roomFolder);
}

}  // namespace
