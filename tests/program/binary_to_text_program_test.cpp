// "/b2t" as a user runs it: the program writes the file's bytes as text
// beside it without a window and ends with 0, or with -1 for a file it cannot
// read; a path with blanks is given with every item in quotes. All run at
// once: each start is slow where lm32 runs under emulation.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "tests/program/program_support.h"

namespace {

// The run's exit code; 99 (not the failure's -1) when it did not end, or
// showed a window (the viewer's, or a message of its own) instead of ending.
DWORD exitWithoutAWindow(const PROCESS_INFORMATION& run) {
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(run.hProcess, 50) == WAIT_TIMEOUT) {
        if (lmtest::waitForWindowOfClass(run.dwProcessId, "KIB_LM", 0) ||
            lmtest::waitForDialog(run.dwProcessId, nullptr, 0) || GetTickCount() - start >= lmtest::START_TIMEOUT) {
            TerminateProcess(run.hProcess, 99);
            WaitForSingleObject(run.hProcess, 5000);
            return 99;
        }
    }
    DWORD code = 99;
    GetExitCodeProcess(run.hProcess, &code);
    return code;
}

TEST(BinaryToTextMode, WritesTheTextBesideTheFileAndEndsWithTheResult) {
    std::string folder = lmtest::freshScratchFolder("b2t_mode");
    std::string program = lmtest::copyProgramInto(folder);
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 17; ++i) bytes.push_back(static_cast<unsigned char>(0xF0 + i));
    ASSERT_EQ(replaceFileContents((folder + "data.bin").c_str(), bytes.data(), bytes.size()), 0);

    // After a quoted path the items end at the first one without quotes,
    // so the switch is quoted too.
    const std::string blanks = folder + "My Dir\\";
    ASSERT_TRUE(CreateDirectoryA(blanks.c_str(), nullptr));
    ASSERT_EQ(replaceFileContents((blanks + "v.bin").c_str(), bytes.data(), 3), 0);

    PROCESS_INFORMATION runs[3];
    ASSERT_TRUE(lmtest::startProgram(program, folder + "data.bin /b2t", &runs[0]));
    ASSERT_TRUE(lmtest::startProgram(program, folder + "missing.bin /b2t", &runs[1]));
    ASSERT_TRUE(lmtest::startProgram(program, "\"" + blanks + "v.bin\" \"/b2t\"", &runs[2]));
    DWORD codes[3];
    for (int i = 0; i < 3; ++i) {
        codes[i] = exitWithoutAWindow(runs[i]);
        CloseHandle(runs[i].hThread);
        CloseHandle(runs[i].hProcess);
    }
    EXPECT_EQ(codes[0], 0u);
    EXPECT_EQ(static_cast<int>(codes[1]), -1);
    EXPECT_EQ(codes[2], 0u);
    std::vector<unsigned char> quoted;
    ASSERT_EQ(readWholeFile((blanks + "v.bin.txt").c_str(), quoted), 0);
    EXPECT_EQ(std::string(quoted.begin(), quoted.end()), "0xF0, 0xF1, 0xF2, ");

    std::vector<unsigned char> text;
    ASSERT_EQ(readWholeFile((folder + "data.bin.txt").c_str(), text), 0);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, \r\n"
              "0x00, ");
    EXPECT_EQ(GetFileAttributesA((folder + "missing.bin.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
