// The viewer as a user drives it, in one run of the program: a PNG opened
// from the command line, Next through a JPEG, past a damaged file to a BMP
// and back with Previous, each checked by its title and by the colours on
// the screen; Save As of a picture with an alpha channel (read back by
// ImageMagick on the Linux side); a new picture, which counts as modified,
// and the close question answered No.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "resources/resource.h"
#include "tests/program/program_support.h"
#include "tests/support/desktop_lock.h"

namespace {

using lmtest::Rgb;
using lmtest::titleAtFullSize;
using lmtest::waitForTitle;
using lmtest::windowText;

const DWORD STEP_TIMEOUT = 120000;

// A dialog of the process other than except, answered with a command after
// a name typed into a file dialog's name field.
HWND answerDialog(DWORD pid, HWND except, int command, const std::string& fileName = "") {
    HWND dialog = lmtest::waitForDialog(pid, except, STEP_TIMEOUT);
    if (!dialog) return nullptr;
    Sleep(700);
    if (!fileName.empty() && !SetDlgItemTextA(dialog, 1148, fileName.c_str()))
        SetDlgItemTextA(dialog, 1152, fileName.c_str());
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
    return dialog;
}

TEST(ViewerRoad, OpenWalkSaveAndCloseAsAUserWould) {
    // The screen is read: no other test program's window may come in front meanwhile.
    lmtest::SharedDesktopLock lock;
    std::string folder;
    PROCESS_INFORMATION pi;
    HWND window = lmtest::startWithFirstPicture("program_road", &folder, &pi);
    ASSERT_NE(window, nullptr);
    lmtest::expectFirstPictureShown(window, folder);

    PostMessageA(window, WM_COMMAND, IDM_FILE_OPEN_NEXT, 0);
    EXPECT_TRUE(waitForTitle(window, titleAtFullSize(folder + "b.jpg", 200, 150), STEP_TIMEOUT)) << windowText(window);
    lmtest::expectQuadrants(window, lmtest::ROAD_QUADRANTS, 12, "b.jpg");

    // The damaged c.png is passed over.
    Sleep(200);
    PostMessageA(window, WM_COMMAND, IDM_FILE_OPEN_NEXT, 0);
    EXPECT_TRUE(waitForTitle(window, titleAtFullSize(folder + "d.bmp", 200, 150), STEP_TIMEOUT)) << windowText(window);
    const Rgb turned[4] = {{255, 255, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    lmtest::expectQuadrants(window, turned, 0, "d.bmp");

    Sleep(200);
    PostMessageA(window, WM_COMMAND, IDM_FILE_OPEN_PREVIOUS, 0);
    EXPECT_TRUE(waitForTitle(window, titleAtFullSize(folder + "b.jpg", 200, 150), STEP_TIMEOUT)) << windowText(window);

    // e.png has an alpha ramp; Save As writes it to e_saved.png through both dialogs.
    Sleep(200);
    PostMessageA(window, WM_COMMAND, IDM_FILE_OPEN_LAST, 0);
    EXPECT_TRUE(waitForTitle(window, titleAtFullSize(folder + "e.png", 64, 48), STEP_TIMEOUT)) << windowText(window);
    PostMessageA(window, WM_COMMAND, IDM_FILE_SAVE_AS, 0);
    HWND chooser = answerDialog(pi.dwProcessId, nullptr, IDOK, folder + "e_saved.png");
    EXPECT_NE(chooser, nullptr) << "no Save As dialog";
    EXPECT_NE(answerDialog(pi.dwProcessId, chooser, IDOK), nullptr) << "no format dialog";
    DWORD start = GetTickCount();
    while (GetFileAttributesA((folder + "e_saved.png").c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetTickCount() - start < STEP_TIMEOUT)
        Sleep(100);
    Sleep(1000);

    // A new picture counts as modified: closing asks, and No lets it go.
    PostMessageA(window, WM_COMMAND, IDM_FILE_NEW, 0);
    HWND dialog = answerDialog(pi.dwProcessId, nullptr, IDOK);
    EXPECT_NE(dialog, nullptr) << "no New dialog";
    // Its size is the clipboard bitmap's, when there is one.
    EXPECT_TRUE(waitForTitle(window, "* <新規作成> (100.00% / ", STEP_TIMEOUT, true)) << windowText(window);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_NE(answerDialog(pi.dwProcessId, dialog, IDNO), nullptr) << "no save question";
    long code = lmtest::waitForExit(pi, STEP_TIMEOUT);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0);
}

}  // namespace
