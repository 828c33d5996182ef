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
    std::string folder;
    PROCESS_INFORMATION pi;
    HWND window = lmtest::startWithFirstPicture("program_start", &folder, &pi);
    ASSERT_NE(window, nullptr);
    lmtest::expectFirstPictureShown(window, folder);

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
