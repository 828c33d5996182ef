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
#include "shell/messages.h"
#include "tests/program/program_support.h"
#include "tests/support/desktop_lock.h"
#include "tests/support/message_pump.h"

namespace {

using lmtest::Rgb;
using lmtest::titleAtFullSize;
using lmtest::waitForTitle;
using lmtest::windowText;

const DWORD STEP_TIMEOUT = 120000;

// A dialog of the process other than except, answered with a command. It is
// shown only once its set-up is done, and the command waits behind whatever
// that set-up posted.
HWND answerDialog(DWORD pid, HWND except, int command) {
    HWND dialog = lmtest::waitForDialog(pid, except, STEP_TIMEOUT);
    if (dialog) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
    return dialog;
}

// A step through the folder or the zoom, once the picture shown has been
// loaded for longer than the wheel interval (50 ms): one sooner is dropped.
void stepAfterTheWheelInterval(HWND window, int command) {
    Sleep(200);
    PostMessageA(window, WM_COMMAND, command, 0);
}

// The program's Save As through the shell's file dialog, as a user answers
// it: the name typed, OK once the name field holds it, and the dialog gone.
bool saveAsThroughTheFileDialog(DWORD pid, const std::string& path) {
    HWND chooser = nullptr;
    if (!lmtest::waitUntil(
            [&] {
                chooser = lmtest::waitForDialog(pid, nullptr, 0);
                return chooser && windowText(chooser) == viewerMessage(1);
            },
            [] { Sleep(50); })) {
        ADD_FAILURE() << "no Save As dialog";
        return false;
    }
    // The name field: a combo box in the explorer-style dialog, an edit in the old one.
    int field = GetDlgItem(chooser, 1148) ? 1148 : 1152;
    bool typed = lmtest::waitUntil(
        [&] {
            SetDlgItemTextA(chooser, field, path.c_str());
            char text[MAX_PATH] = {};
            GetDlgItemTextA(chooser, field, text, sizeof text);
            return path == text;
        },
        [] { Sleep(50); });
    EXPECT_TRUE(typed) << "the name field never held " << path;
    PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    bool closed = lmtest::waitUntil([&] { return !IsWindow(chooser); }, [] { Sleep(50); });
    EXPECT_TRUE(closed) << "the Save As dialog stayed open with " << path;
    return typed && closed;
}

TEST(ViewerRoad, OpenWalkSaveAndCloseAsAUserWould) {
    // The screen is read: no other test program's window may come in front meanwhile.
    lmtest::SharedDesktopLock lock;
    std::string folder;
    PROCESS_INFORMATION pi;
    HWND window = lmtest::startWithFirstPicture("program_road", &folder, &pi);
    ASSERT_NE(window, nullptr);
    lmtest::expectFirstPictureShown(window, folder);

    stepAfterTheWheelInterval(window, IDM_FILE_OPEN_NEXT);
    EXPECT_TRUE(waitForTitle(window, titleAtFullSize(folder + "b.jpg", 200, 150), STEP_TIMEOUT)) << windowText(window);
    lmtest::expectQuadrants(window, lmtest::ROAD_QUADRANTS, 12, "b.jpg");

    // The damaged c.png is passed over.
    stepAfterTheWheelInterval(window, IDM_FILE_OPEN_NEXT);
    EXPECT_TRUE(waitForTitle(window, titleAtFullSize(folder + "d.bmp", 200, 150), STEP_TIMEOUT)) << windowText(window);
    const Rgb turned[4] = {{255, 255, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    lmtest::expectQuadrants(window, turned, 0, "d.bmp");

    stepAfterTheWheelInterval(window, IDM_FILE_OPEN_PREVIOUS);
    EXPECT_TRUE(waitForTitle(window, titleAtFullSize(folder + "b.jpg", 200, 150), STEP_TIMEOUT)) << windowText(window);

    // e.png has an alpha ramp; Save As writes it to e_saved.png through both
    // dialogs. Zoomed first: the viewer drops commands while the save runs,
    // and 100 % asked for until the title shows it says that it has ended.
    PostMessageA(window, WM_COMMAND, IDM_FILE_OPEN_LAST, 0);
    const std::string shownE = titleAtFullSize(folder + "e.png", 64, 48);
    EXPECT_TRUE(waitForTitle(window, shownE, STEP_TIMEOUT)) << windowText(window);
    stepAfterTheWheelInterval(window, IDM_ZOOM_IN);
    EXPECT_TRUE(lmtest::waitUntil([&] { return windowText(window) != shownE; }, [] { Sleep(50); }))
        << windowText(window);
    PostMessageA(window, WM_COMMAND, IDM_FILE_SAVE_AS, 0);
    ASSERT_TRUE(saveAsThroughTheFileDialog(pi.dwProcessId, folder + "e_saved.png"));
    EXPECT_NE(answerDialog(pi.dwProcessId, nullptr, IDOK), nullptr) << "no format dialog";
    EXPECT_TRUE(lmtest::waitUntil(
        [&] {
            PostMessageA(window, WM_COMMAND, IDM_ZOOM_ACTUAL, 0);
            return windowText(window) == shownE;
        },
        [] { Sleep(100); }))
        << windowText(window);
    EXPECT_NE(GetFileAttributesA((folder + "e_saved.png").c_str()), INVALID_FILE_ATTRIBUTES);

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
