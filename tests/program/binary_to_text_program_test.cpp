// "/b2t" as a user runs it: the program writes the file's bytes as text
// beside it without a window and ends with 0, or with -1 for a file it cannot
// read. Both run at once: each start is slow where lm32 runs under emulation.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "tests/program/program_support.h"

namespace {

TEST(BinaryToTextMode, WritesTheTextBesideTheFileAndEndsWithTheResult) {
    std::string folder = lmtest::freshScratchFolder("b2t_mode");
    std::string program = lmtest::copyProgramInto(folder);
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 17; ++i) bytes.push_back(static_cast<unsigned char>(0xF0 + i));
    ASSERT_EQ(replaceFileContents((folder + "data.bin").c_str(), bytes.data(), bytes.size()), 0);

    PROCESS_INFORMATION runs[2];
    ASSERT_TRUE(lmtest::startProgram(program, folder + "data.bin /b2t", &runs[0]));
    ASSERT_TRUE(lmtest::startProgram(program, folder + "missing.bin /b2t", &runs[1]));
    DWORD codes[2] = {99, 99};
    for (int i = 0; i < 2; ++i) {
        // A timeout's own -1 would pass for the failure's.
        EXPECT_EQ(WaitForSingleObject(runs[i].hProcess, lmtest::START_TIMEOUT), WAIT_OBJECT_0) << "run " << i;
        if (!GetExitCodeProcess(runs[i].hProcess, &codes[i]) || codes[i] == STILL_ACTIVE)
            TerminateProcess(runs[i].hProcess, 99);
        CloseHandle(runs[i].hThread);
        CloseHandle(runs[i].hProcess);
    }
    EXPECT_EQ(codes[0], 0u);
    EXPECT_EQ(static_cast<int>(codes[1]), -1);

    std::vector<unsigned char> text;
    ASSERT_EQ(readWholeFile((folder + "data.bin.txt").c_str(), text), 0);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, \r\n"
              "0x00, ");
    EXPECT_EQ(GetFileAttributesA((folder + "missing.bin.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
