// One real start of the program with a picture, which both builds run: the
// picture named on the command line is shown with its title and its colours
// on the screen, the close box ends the program with 0, and the settings file
// it leaves beside itself has the record's size.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/program/program_support.h"
#include "tests/support/desktop_lock.h"

namespace {

const DWORD EXIT_TIMEOUT = 120000;

TEST(ProgramStart, ShowsAPictureFromTheCommandLineAndEndsWithZero) {
    // The screen is read: no other test program's window may come in front meanwhile.
    lmtest::SharedDesktopLock lock;
    std::string folder = lmtest::copyRoadPictures("program_start");
    std::string program = lmtest::copyProgramInto(folder);
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(lmtest::startProgram(program, "\"" + folder + "a.png\"", &pi));
    HWND window = lmtest::waitForWindowOfClass(pi.dwProcessId, "KIB_LM", lmtest::START_TIMEOUT);
    if (!window) TerminateProcess(pi.hProcess, 1);
    ASSERT_NE(window, nullptr);

    std::string title = lmtest::titleAtFullSize(folder + "a.png", 200, 150);
    EXPECT_TRUE(lmtest::waitForTitle(window, title, lmtest::START_TIMEOUT)) << lmtest::windowText(window);
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 300);
    const lmtest::Rgb quadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    lmtest::expectQuadrants(window, quadrants, 0, "a.png");

    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    long code = lmtest::waitForExit(pi, EXIT_TIMEOUT);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0);
    WIN32_FILE_ATTRIBUTE_DATA settings = {};
    ASSERT_TRUE(GetFileAttributesExA((folder + "savedata\\system.sav").c_str(), GetFileExInfoStandard, &settings));
    EXPECT_EQ(settings.nFileSizeHigh, 0u);
    EXPECT_EQ(settings.nFileSizeLow, 262144u);
}

}  // namespace
