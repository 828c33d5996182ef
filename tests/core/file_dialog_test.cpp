// The common file and folder choosers, answered by a helper thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "core/file_system.h"
#include "core/sjis_string.h"
#include "tests/core/dialog_clicker.h"

namespace {

// The folder chooser goes first: under the 32-bit build in emulation, a
// folder chooser opened after a file chooser in the same process has crashed
// inside the emulated shell.
TEST(FileDialogs, FolderChooserStartsAtTheInitialFolderAndAddsABackslash) {
    // A folder Wine's chooser can walk to (it shows no hidden folders).
    char folder[PATH_SIZE];
    ASSERT_NE(GetWindowsDirectoryA(folder, sizeof folder), 0u);
    char path[PATH_SIZE] = "";
    {
        DialogClicker ok(IDOK);
        int rc = chooseFolder(nullptr, "コピー先のフォルダーを選択してください。", path, folder);
        ASSERT_TRUE(ok.finish()) << "no dialog appeared";
        EXPECT_EQ(rc, 0);
    }
    EXPECT_EQ(lstrcmpiA(path, (std::string(folder) + "\\").c_str()), 0) << path;

    DialogClicker cancel(IDCANCEL);
    char untouched[PATH_SIZE] = "as before";
    EXPECT_EQ(chooseFolder(nullptr, "select path.", untouched, nullptr), 2);
    EXPECT_TRUE(cancel.finish());
    EXPECT_STREQ(untouched, "as before");
}

TEST(FileDialogs, CancelledFileChoosersReturnTwo) {
    const char filter[] = "List File (*.lst)\0*.lst\0All Files (*.*)\0*.*\0";
    for (int save : {0, 1}) {
        SCOPED_TRACE(save);
        char file[PATH_SIZE] = "start.lst";
        DialogClicker cancel(IDCANCEL);
        int rc = chooseFile(nullptr, save, "select file.", file, filter, 1, save ? "lst" : nullptr, nullptr);
        ASSERT_TRUE(cancel.finish()) << "no dialog appeared";
        EXPECT_EQ(rc, 2);
        EXPECT_EQ(cancel.title(), "select file.");
    }
}

}  // namespace
