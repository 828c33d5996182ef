// Folder creation, new files and deletion, on Shift_JIS paths.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/file_handle.h"
#include "core/file_system.h"
#include "tests/support/fixtures.h"

namespace {

TEST(FileSystem, MakeFolderPathCreatesNestedFoldersOnce) {
    std::string root = lmtest::scratchPath("fs_ソ_tree");
    std::string nested = root + "\\b\\c\\";
    RemoveDirectoryA((root + "\\b\\c").c_str());
    RemoveDirectoryA((root + "\\b").c_str());
    RemoveDirectoryA(root.c_str());
    EXPECT_EQ(makeFolderPath(nested.c_str()), 0);
    EXPECT_EQ(fileMissing((root + "\\b\\c").c_str()), 0);
    EXPECT_EQ(makeFolderPath(nested.c_str()), 1);  // already there
}

TEST(FileSystem, CreateEmptyFileMakesFoldersAndRefusesAnExistingFile) {
    std::string path = lmtest::scratchPath("fs_new\\deeper\\ソ.bin");
    deleteFile(path.c_str(), 0);
    EXPECT_EQ(createEmptyFile(path.c_str()), 0);
    EXPECT_EQ(fileMissing(path.c_str()), 0);
    EXPECT_EQ(createEmptyFile(path.c_str()), 1);
    EXPECT_EQ(deleteFile(path.c_str(), 0), 0);
    EXPECT_EQ(fileMissing(path.c_str()), 1);
    EXPECT_EQ(deleteFile(path.c_str(), 0), 1);
}

TEST(FileSystem, DeleteFileRemovesReadOnlyFiles) {
    std::string path = lmtest::scratchPath("fs_readonly.bin");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
    ASSERT_EQ(createEmptyFile(path.c_str()), 0);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(deleteFile(path.c_str(), 0), 0);
    EXPECT_EQ(fileMissing(path.c_str()), 1);
}

}  // namespace
