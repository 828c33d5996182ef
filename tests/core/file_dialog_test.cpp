// Shell dialogs: the file and folder choosers and the recycle-bin question,
// answered from the dialog's own message loop. These are the only tests that
// show the shell's choosers (the features' tests answer them through
// lmtest::ChooserScript); each answer waits for the state it needs: the
// dialog up, a name typed into its name field, the folder tree showing the
// start folder selected.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "core/file_system.h"
#include "core/sjis_string.h"
#include "tests/support/chooser_script.h"
#include "tests/support/desktop_lock.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fixtures.h"
#include "tests/support/message_pump.h"
#include "tests/support/path_aliases.h"
#include "tests/support/wide_names.h"

namespace {

const char LIST_FILTER[] = "List File (*.lst)\0*.lst\0All Files (*.*)\0*.*\0";

// An emptied scratch folder, with its trailing backslash.
std::string freshFolder(const char* name) {
    std::string folder = lmtest::scratchPath(name) + "\\";
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    return folder;
}

// The text of the folder tree's selected item, as the tree holds it; empty
// when none is selected.
std::wstring selectedFolderName(HWND chooser) {
    HWND tree = FindWindowExA(chooser, nullptr, WC_TREEVIEWA, nullptr);
    HTREEITEM item = tree ? TreeView_GetSelection(tree) : nullptr;
    wchar_t text[MAX_PATH] = {};
    TVITEMW entry = {};
    entry.mask = TVIF_TEXT;
    entry.hItem = item;
    entry.pszText = text;
    entry.cchTextMax = MAX_PATH;
    if (!item || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&entry))) return std::wstring();
    return text;
}

// Types a name into a file chooser's name field as the user would, in wide
// characters: a combo box in the explorer-style dialog, an edit in the old one.
void typeName(HWND chooser, const std::wstring& name) {
    if (!SetDlgItemTextW(chooser, 1148, name.c_str())) SetDlgItemTextW(chooser, 1152, name.c_str());
}

TEST(FileDialogs, OpenGivesTheFileNamedAndCancelGivesTwo) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's shell dialogs are unreliable on an emulated processor";
    lmtest::ShellChoosers shell;
    std::string folder = freshFolder("file_dialog_open");
    std::string wanted = folder + "game.lst";
    ASSERT_EQ(createEmptyFile(wanted.c_str()), 0);
    char file[PATH_SIZE] = "";
    {
        lmtest::DialogScript ok({{IDOK, wanted, nullptr}});
        int rc = chooseFile(nullptr, 0, "select file.", file, LIST_FILTER, 1, nullptr, folder.c_str());
        ASSERT_TRUE(ok.finish()) << "no dialog appeared";
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(ok.title(), "select file.");
    }
    EXPECT_EQ(lstrcmpiA(file, wanted.c_str()), 0) << file;

    for (int save : {0, 1}) {
        SCOPED_TRACE(save);
        char start[PATH_SIZE] = "start.lst";
        lmtest::DialogScript cancel(IDCANCEL);
        int rc = chooseFile(nullptr, save, "select file.", start, LIST_FILTER, 1, save ? "lst" : nullptr, nullptr);
        ASSERT_TRUE(cancel.finish()) << "no dialog appeared";
        EXPECT_EQ(rc, 2);
    }
}

// A name without an extension gets the default one; an existing file is
// replaced only after the dialog's question is answered Yes.
TEST(FileDialogs, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's shell dialogs are unreliable on an emulated processor";
    lmtest::ShellChoosers shell;
    std::string folder = freshFolder("file_dialog_save");
    std::string existing = folder + "old.lst";
    ASSERT_EQ(createEmptyFile(existing.c_str()), 0);
    {
        char file[PATH_SIZE] = "";
        lmtest::DialogScript ok({{IDOK, folder + "new", nullptr}});
        int rc = chooseFile(nullptr, 1, "save file.", file, LIST_FILTER, 1, "lst", folder.c_str());
        ASSERT_TRUE(ok.finish()) << "no dialog appeared";
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(lstrcmpiA(file, (folder + "new.lst").c_str()), 0) << file;
    }
    {
        // No to the question goes back to the dialog, which is then cancelled.
        char file[PATH_SIZE] = "";
        std::string question;
        lmtest::DialogScript no({{IDOK, existing, nullptr},
                                 {IDNO, "", [&](HWND box) { question = lmtest::messageBoxText(box); }},
                                 {IDCANCEL, "", nullptr}});
        int rc = chooseFile(nullptr, 1, "save file.", file, LIST_FILTER, 1, "lst", folder.c_str());
        ASSERT_TRUE(no.finish()) << no.answered() << " dialogs answered";
        EXPECT_EQ(rc, 2);
        EXPECT_FALSE(question.empty()) << "no question was asked";
    }
    char file[PATH_SIZE] = "";
    lmtest::DialogScript yes({{IDOK, existing, nullptr}, {IDYES, "", nullptr}});
    int rc = chooseFile(nullptr, 1, "save file.", file, LIST_FILTER, 1, "lst", folder.c_str());
    ASSERT_TRUE(yes.finish()) << yes.answered() << " dialogs answered";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(lstrcmpiA(file, existing.c_str()), 0) << file;
}

// The chooser opens at the initial folder: OK, pressed once the tree shows
// it selected, gives it with a trailing backslash; Cancel gives 2 and leaves
// the path alone.
TEST(FileDialogs, FolderChooserStartsAtTheInitialFolderAndAddsABackslash) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's shell dialogs are unreliable on an emulated processor";
    lmtest::ShellChoosers shell;
    // A folder Wine's chooser walks to: it shows no hidden folders, and in a
    // fresh prefix its tree may never show a folder below Z:\ selected.
    char folder[PATH_SIZE];
    ASSERT_NE(GetWindowsDirectoryA(folder, sizeof folder), 0u);
    char name[PATH_SIZE];
    ASSERT_EQ(fileNameOf(name, folder, 0), 0);
    char path[PATH_SIZE] = "";
    bool shown = false;
    std::string seen;
    const std::wstring wanted = lmtest::wideOf(name);
    {
        lmtest::DialogScript ok({{0, "", [&](HWND chooser) {
                                      shown = lmtest::waitUntil([&] {
                                          return lstrcmpiW(selectedFolderName(chooser).c_str(), wanted.c_str()) == 0;
                                      });
                                      seen = lmtest::traceOf(selectedFolderName(chooser));
                                      PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(shown ? IDOK : IDCANCEL, BN_CLICKED), 0);
                                  }}});
        int rc = chooseFolder(nullptr, "コピー先のフォルダーを選択してください。", path, folder);
        ASSERT_TRUE(ok.finish()) << "no dialog appeared";
        ASSERT_TRUE(shown) << "the folder tree never showed " << folder << " selected (it shows \"" << seen << "\")";
        EXPECT_EQ(rc, 0);
    }
    EXPECT_EQ(lstrcmpiA(path, (std::string(folder) + "\\").c_str()), 0) << path;

    lmtest::DialogScript cancel(IDCANCEL);
    char untouched[PATH_SIZE] = "as before";
    EXPECT_EQ(chooseFolder(nullptr, "select path.", untouched, nullptr), 2);
    EXPECT_TRUE(cancel.finish());
    EXPECT_STREQ(untouched, "as before");
}

// A name the code page cannot spell, typed beside its look-alike ("cafe.lst"
// for "café.lst"), is refused with the message that names its folder, and
// the chooser is asked again from there: never the look-alike, which Open
// would read and Save would write over.
TEST(FileDialogs, ANameTheCodePageCannotSpellIsRefusedAndAskedAgain) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's shell dialogs are unreliable on an emulated processor";
    lmtest::ShellChoosers shell;
    // The program's own deletion cannot reach the names an earlier run left.
    lmtest::deleteWideTree(lmtest::scratchPath("file_dialog_names"));
    const std::string folder = freshFolder("file_dialog_names");
    const std::wstring wideFolder = lmtest::wideOf(folder);
    struct Case {
        int save;
        const wchar_t* name;
        const char* lookAlike;
        bool exists;  // a save names a new file: no replace question
    };
    const Case cases[] = {
        {0, L"caf\u00E9.lst", "cafe.lst", true},
        {1, L"caf\u00E9 new.lst", "cafe new.lst", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save ? "save" : "open");
        ASSERT_EQ(createEmptyFile((folder + c.lookAlike).c_str()), 0);
        if (c.exists) lmtest::writeWideFile(wideFolder + c.name, "own");
        char file[PATH_SIZE] = "";
        std::string said;
        lmtest::DialogScript script({{IDOK, "", [&](HWND chooser) { typeName(chooser, wideFolder + c.name); }},
                                     {IDOK, "", [&](HWND box) { said = lmtest::messageBoxText(box); }},
                                     {IDCANCEL, "", nullptr}});
        const int rc = chooseFile(nullptr, c.save, "select file.", file, LIST_FILTER, 1, c.save ? "lst" : nullptr,
                                  folder.c_str());
        EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
        EXPECT_EQ(rc, 2) << file;
        EXPECT_EQ(said, unspellablePathText(folder.c_str()));
    }
    lmtest::deleteWideTree(folder);
}

// So with a folder: "cafe" is never given for "café". The folders lie on
// drive C:, whose tree the chooser walks to.
TEST(FileDialogs, AFolderTheCodePageCannotSpellIsRefusedAndAskedAgain) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's shell dialogs are unreliable on an emulated processor";
    lmtest::ShellChoosers shell;
    const std::string parent = lmtest::twoDriveFolder("folder dialog names");
    ASSERT_FALSE(parent.empty());
    ASSERT_EQ(makeFolderPath((parent + "cafe\\").c_str()), 0);
    const std::wstring name = L"caf\u00E9", wanted = lmtest::wideOf(parent) + name;
    lmtest::makeWideFolder(wanted);
    bool shown = false;
    std::string seen, said;
    char path[PATH_SIZE] = "as before";
    {
        lmtest::DialogScript script(
            {{0, "",
              [&](HWND chooser) {
                  SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(wanted.c_str()));
                  shown = lmtest::waitUntil([&] { return selectedFolderName(chooser) == name; });
                  seen = lmtest::traceOf(selectedFolderName(chooser));
                  PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(shown ? IDOK : IDCANCEL, BN_CLICKED), 0);
              }},
             {IDOK, "", [&](HWND box) { said = lmtest::messageBoxText(box); }},
             {IDCANCEL, "", nullptr}});
        const int rc = chooseFolder(nullptr, "select path.", path, parent.c_str());
        ASSERT_TRUE(shown) << "the folder tree never showed the folder selected (it shows \"" << seen << "\")";
        EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
        EXPECT_EQ(rc, 2);
    }
    EXPECT_EQ(said, unspellablePathText(parent.c_str()));
    EXPECT_STREQ(path, "as before");
    lmtest::deleteWideTree(parent);
}

TEST(FileDialogs, RecycleBinDeleteCancelledByTheUserIsNoSuccess) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's shell dialogs are unreliable on an emulated processor";
    lmtest::SharedDesktopLock desktop;  // the shell's question comes up on the shared screen
    std::string path = lmtest::scratchPath("recycle_me.txt");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, "keep me", 7, &put, nullptr);
    CloseHandle(h);
    lmtest::DialogScript no(IDNO);
    int rc = deleteFile(path.c_str(), 1);
    bool asked = no.finish();
    if (!asked) GTEST_SKIP() << "the shell asked nothing";
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(fileSizeOf(path.c_str()), 7u);
}

TEST(FileDialogs, RecycleBinDeleteTakesNoWildcard) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's shell dialogs are unreliable on an emulated processor";
    lmtest::SharedDesktopLock desktop;  // a question would come up on the shared screen
    // What the ANSI calls make of a name the code page cannot spell ("caf?")
    // matches its siblings.
    std::string folder = lmtest::scratchPath("recycle_wildcard");
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    for (const char* name : {"\\cafe.txt", "\\caf1.txt"}) {
        HANDLE h = CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        WriteFile(h, "keep me", 7, &put, nullptr);
        CloseHandle(h);
    }
    lmtest::DialogScript no(IDNO);
    EXPECT_EQ(deleteFile((folder + "\\caf?.txt").c_str(), 1), 1);
    EXPECT_EQ(deleteFile((folder + "\\*").c_str(), 1), 1);
    EXPECT_FALSE(no.finish()) << "the shell was asked to delete";
    EXPECT_EQ(fileSizeOf((folder + "\\cafe.txt").c_str()), 7u);
    EXPECT_EQ(fileSizeOf((folder + "\\caf1.txt").c_str()), 7u);
}

}  // namespace
