// Shell dialogs: the file and folder choosers and the recycle-bin question,
// answered from the dialog's own message loop. These are the only tests that
// show the shell's choosers (the features' tests answer them through
// lmtest::ChooserScript); each answer comes once the dialog's loop is idle,
// its set-up done: the folder tree then shows the start folder selected.
// None of them moves the current folder.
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

// The current folder made an emptied folder of the test's own while in
// scope: a chooser leaves it where it was, whatever folder it showed.
class StartFolder {
public:
    explicit StartFolder(const char* name) : folder_(freshFolder(name)) {
        GetCurrentDirectoryA(sizeof kept_, kept_);
        SetCurrentDirectoryA(folder_.c_str());
    }
    ~StartFolder() { SetCurrentDirectoryA(kept_); }
    StartFolder(const StartFolder&) = delete;
    StartFolder& operator=(const StartFolder&) = delete;
    // True while the current folder is the start folder.
    bool kept() const {
        char now[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof now, now);
        return lstrcmpiA((std::string(now) + "\\").c_str(), folder_.c_str()) == 0;
    }

private:
    std::string folder_;
    char kept_[MAX_PATH] = {};
};

HWND folderTree(HWND chooser) { return FindWindowExA(chooser, nullptr, WC_TREEVIEWA, nullptr); }

// The text of a tree item, as the tree holds it; empty for none.
std::wstring itemText(HWND tree, HTREEITEM item) {
    wchar_t text[MAX_PATH] = {};
    TVITEMW entry = {};
    entry.mask = TVIF_TEXT;
    entry.hItem = item;
    entry.pszText = text;
    entry.cchTextMax = MAX_PATH;
    if (!tree || !item || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&entry))) return std::wstring();
    return text;
}

// The text of the folder tree's selected item; empty when none is selected.
std::wstring selectedFolderName(HWND chooser) {
    HWND tree = folderTree(chooser);
    return itemText(tree, tree ? TreeView_GetSelection(tree) : nullptr);
}

// Opens the selected folder in the tree and selects its child of that name,
// as a user's clicks would. The chooser's own walk to a path given to it
// later compares each folder's times as it listed them with their times
// now, so a folder whose access time moved since (the tree's own listing
// moves it) would never be reached that way.
bool selectChildOfSelection(HWND chooser, const std::wstring& name) {
    HWND tree = folderTree(chooser);
    HTREEITEM parent = tree ? TreeView_GetSelection(tree) : nullptr;
    if (!parent) return false;
    TreeView_Expand(tree, parent, TVE_EXPAND);
    for (HTREEITEM item = TreeView_GetChild(tree, parent); item; item = TreeView_GetNextSibling(tree, item))
        if (itemText(tree, item) == name) return TreeView_SelectItem(tree, item) != FALSE;
    return false;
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
    StartFolder start("file_dialog_open_start");
    char file[PATH_SIZE] = "";
    {
        lmtest::DialogScript ok({{IDOK, wanted, nullptr}});
        int rc = chooseFile(nullptr, 0, "select file.", file, LIST_FILTER, 1, nullptr, folder.c_str());
        ASSERT_TRUE(ok.finish()) << "no dialog appeared";
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(ok.title(), "select file.");
    }
    EXPECT_EQ(lstrcmpiA(file, wanted.c_str()), 0) << file;
    EXPECT_TRUE(start.kept()) << "the current folder moved to the file's";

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
        StartFolder start("file_dialog_save_start");
        char file[PATH_SIZE] = "";
        lmtest::DialogScript ok({{IDOK, folder + "new", nullptr}});
        int rc = chooseFile(nullptr, 1, "save file.", file, LIST_FILTER, 1, "lst", folder.c_str());
        ASSERT_TRUE(ok.finish()) << "no dialog appeared";
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(lstrcmpiA(file, (folder + "new.lst").c_str()), 0) << file;
        EXPECT_TRUE(start.kept()) << "the current folder moved to the file's";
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
    StartFolder start("file_dialog_folder_start");
    {
        // The chooser walks to its start folder while it is set up: the
        // tree shows it selected before the dialog's loop is first idle.
        lmtest::DialogScript ok({{0, "", [&](HWND chooser) {
                                      seen = lmtest::traceOf(selectedFolderName(chooser));
                                      shown = lstrcmpiW(selectedFolderName(chooser).c_str(), wanted.c_str()) == 0;
                                      PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(shown ? IDOK : IDCANCEL, BN_CLICKED), 0);
                                  }}});
        int rc = chooseFolder(nullptr, "コピー先のフォルダーを選択してください。", path, folder);
        ASSERT_TRUE(ok.finish()) << "no dialog appeared";
        ASSERT_TRUE(shown) << "the folder tree never showed " << folder << " selected (it shows \"" << seen << "\")";
        EXPECT_EQ(rc, 0);
    }
    EXPECT_EQ(lstrcmpiA(path, (std::string(folder) + "\\").c_str()), 0) << path;
    EXPECT_TRUE(start.kept()) << "the current folder moved to the folder chosen";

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

// So with a folder: "cafe" is never given for "café". The chooser starts at
// their folder and "café" is clicked in its tree. Their folder lies right
// below C:\: the chooser's walk to a folder deeper down reads the folders on
// the way, which moves their access times before it compares them with what
// it listed, and may then stop short of the start folder.
TEST(FileDialogs, AFolderTheCodePageCannotSpellIsRefusedAndAskedAgain) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's shell dialogs are unreliable on an emulated processor";
    lmtest::ShellChoosers shell;
    // lm32's and lm64's tests may run at once in one prefix.
    const std::string parent = sizeof(void*) == 8 ? "C:\\lm-folder-names-64\\" : "C:\\lm-folder-names-32\\";
    ASSERT_TRUE(lmtest::deleteWideTree(parent));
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
                  selectChildOfSelection(chooser, name);
                  shown = selectedFolderName(chooser) == name;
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
