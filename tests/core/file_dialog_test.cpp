// Shell dialogs: the file and folder choosers and the recycle-bin question,
// answered from the dialog's own message loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "core/file_system.h"
#include "core/sjis_string.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fixtures.h"

namespace {

// Every test that opens a shell dialog is here, the folder chooser first.
TEST(FileDialogs, FolderChooserStartsAtTheInitialFolderAndAddsABackslash) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's shell dialogs are unreliable on an emulated processor";
    // A folder Wine's chooser can walk to (it shows no hidden folders).
    char folder[PATH_SIZE];
    ASSERT_NE(GetWindowsDirectoryA(folder, sizeof folder), 0u);
    char path[PATH_SIZE] = "";
    {
        lmtest::DialogScript ok(IDOK);
        int rc = chooseFolder(nullptr, "コピー先のフォルダーを選択してください。", path, folder);
        ASSERT_TRUE(ok.finish()) << "no dialog appeared";
        EXPECT_EQ(rc, 0);
    }
    EXPECT_EQ(lstrcmpiA(path, (std::string(folder) + "\\").c_str()), 0) << path;

    lmtest::DialogScript cancel(IDCANCEL);
    char untouched[PATH_SIZE] = "as before";
    EXPECT_EQ(chooseFolder(nullptr, "select path.", untouched, nullptr), 2);
    EXPECT_TRUE(cancel.finish());
    EXPECT_STREQ(untouched, "as before");
}

TEST(FileDialogs, CancelledFileChoosersReturnTwo) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's shell dialogs are unreliable on an emulated processor";
    const char filter[] = "List File (*.lst)\0*.lst\0All Files (*.*)\0*.*\0";
    for (int save : {0, 1}) {
        SCOPED_TRACE(save);
        char file[PATH_SIZE] = "start.lst";
        lmtest::DialogScript cancel(IDCANCEL);
        int rc = chooseFile(nullptr, save, "select file.", file, filter, 1, save ? "lst" : nullptr, nullptr);
        ASSERT_TRUE(cancel.finish()) << "no dialog appeared";
        EXPECT_EQ(rc, 2);
        EXPECT_EQ(cancel.title(), "select file.");
    }
}

TEST(FileDialogs, RecycleBinDeleteCancelledByTheUserIsNoSuccess) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's shell dialogs are unreliable on an emulated processor";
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

}  // namespace
