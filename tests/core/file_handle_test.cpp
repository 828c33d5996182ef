// FileHandle never truncates, reads at absolute offsets and reports failures.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/file_handle.h"
#include "tests/support/fixtures.h"

namespace {

// Runs FileHandle against real files in the scratch folder. Tests that create a file delete any
// leftover first, because bytes past a shorter write stay in place. The open, read, write and
// lastWriteTime calls give 0 on success and 1 on failure, so a short read shows only in its byte
// count.
TEST(FileHandle, WritingOverALongerFileKeepsItsTail) {
    std::string path = lmtest::scratchPath("fh_keep.bin");
    DeleteFileA(path.c_str());
    {
        FileHandle f(path.c_str());
        ASSERT_EQ(f.open(FileHandle::WRITE), 0);
        ASSERT_EQ(f.write("0123456789ABCDEFGHIJ", 0, 20), 0);
    }
    {
        FileHandle f(path.c_str());
        ASSERT_EQ(f.open(FileHandle::READ_WRITE), 0);
        ASSERT_EQ(f.write("abcdefghij", 0, 10), 0);
        EXPECT_EQ(f.size(), 20u);
    }
    FileHandle f(path.c_str());
    ASSERT_EQ(f.open(FileHandle::READ), 0);
    char buf[32] = {};
    // No read here can return 99 bytes, so a count left unset would show.
    unsigned int got = 99;
    ASSERT_EQ(f.read(buf, 0, sizeof buf, &got), 0);
    EXPECT_EQ(got, 20u);
    EXPECT_EQ(std::string(buf, got), "abcdefghijABCDEFGHIJ");
    // Offsets count from the start, not from where the last read ended: ten lower-case bytes, then
    // A at 10, so 15 is F.
    ASSERT_EQ(f.read(buf, 15, 4, &got), 0);
    EXPECT_EQ(std::string(buf, got), "FGHI");
    // An offset equal to the size succeeds with zero bytes.
    ASSERT_EQ(f.read(buf, 20, 4, &got), 0);
    EXPECT_EQ(got, 0u);
    SYSTEMTIME st;
    EXPECT_EQ(f.lastWriteTime(&st), 0);
    EXPECT_GE(st.wYear, 2000);
}

TEST(FileHandle, MissingFileFailsToOpenForReading) {
    FileHandle f(lmtest::scratchPath("no_such_file.bin").c_str());
    EXPECT_EQ(f.open(FileHandle::READ), 1);
    char buf[4];
    EXPECT_EQ(f.read(buf, 0, 4), 1);
    EXPECT_EQ(f.size(), 0u);
    SYSTEMTIME st;
    EXPECT_EQ(f.lastWriteTime(&st), 1);
    // st starts uninitialized, so a zero year shows that the failed call cleared it.
    EXPECT_EQ(st.wYear, 0);
}

// As a rename leaves a file for a moment after its new name appears: open
// for delete by the program that put it there.
TEST(FileHandle, AFileJustRenamedIntoPlaceCanBeRead) {
    std::string path = lmtest::scratchPath("fh_renamed.bin");
    // MoveFileA fails when the new name already exists.
    DeleteFileA(path.c_str());
    std::string part = path + ".part";
    {
        FileHandle f(part.c_str());
        ASSERT_EQ(f.open(FileHandle::WRITE), 0);
        ASSERT_EQ(f.write("whole", 0, 5), 0);
    }
    // While this DELETE handle is open, another open succeeds only if it shares delete access too.
    HANDLE renaming = CreateFileA(part.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(renaming, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(MoveFileA(part.c_str(), path.c_str()));
    FileHandle f(path.c_str());
    EXPECT_EQ(f.open(FileHandle::READ), 0);
    char buf[8] = {};
    unsigned int got = 0;
    EXPECT_EQ(f.read(buf, 0, sizeof buf, &got), 0);
    EXPECT_EQ(std::string(buf, got), "whole");
    f.close();
    CloseHandle(renaming);
}

TEST(FileHandle, OffsetsPastTheEndReadNothingAndWritesExtend) {
    std::string path = lmtest::scratchPath("fh_past_end.bin");
    DeleteFileA(path.c_str());
    FileHandle f(path.c_str());
    ASSERT_EQ(f.open(FileHandle::READ_WRITE), 0);
    ASSERT_EQ(f.write("abc", 0, 3), 0);
    char buf[8] = {};
    // Offsets are unsigned 32-bit: 2 GB and beyond are offsets, not negative moves.
    for (unsigned int offset : {4u, 100u, 0x80000000u, 0xFFFFFFF0u}) {
        unsigned int got = 99;
        EXPECT_EQ(f.read(buf, offset, 4, &got), 0) << offset;
        EXPECT_EQ(got, 0u) << offset;
    }
    // One byte at offset 6 of a 3-byte file makes the size 7, and bytes 3 to 5 read as zeros.
    ASSERT_EQ(f.write("z", 6, 1), 0);
    EXPECT_EQ(f.size(), 7u);
    unsigned int got = 0;
    ASSERT_EQ(f.read(buf, 0, 8, &got), 0);
    // The explicit length keeps the string from ending at its first zero byte.
    EXPECT_EQ(std::string(buf, got), std::string("abc\0\0\0z", 7));
}

}  // namespace
