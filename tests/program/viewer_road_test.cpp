// The viewer as a user drives it, in one run of the program: a PNG opened
// from the command line, Next through a JPEG, past a damaged file to a BMP
// and back with Previous, each checked by its title and by the colours on
// the screen; Save As of a picture with an alpha channel (read back by
// ImageMagick on the Linux side); a new picture, which counts as modified,
// and the close question answered No.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "resources/resource.h"
#include "tests/program/program_support.h"
#include "tests/support/desktop_lock.h"
#include "tests/support/fixtures.h"

namespace {

const DWORD START_TIMEOUT = 240000;  // lm32 runs under emulation here
const DWORD STEP_TIMEOUT = 120000;

std::string windowText(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The whole title, or only its beginning.
bool waitForTitle(HWND window, const std::string& title, DWORD timeoutMs, bool prefix = false) {
    DWORD start = GetTickCount();
    while (prefix ? windowText(window).compare(0, title.size(), title) != 0 : windowText(window) != title) {
        if (GetTickCount() - start >= timeoutMs || !IsWindow(window)) return false;
        Sleep(50);
    }
    return true;
}

std::string titleOf(const std::string& path, int width, int height) {
    char text[1024];
    std::snprintf(text, sizeof text, "%s (100.00%% / %dx%d) - %s", path.c_str(), width, height, LM_BUILD_TAG);
    return text;
}

struct Rgb {
    int r, g, b;
};

// The screen colour at a point of the window's client area.
Rgb screenColour(HWND window, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(window, &p);
    HDC dc = GetDC(nullptr);
    COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(nullptr, dc);
    return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
}

// The four quadrant colours of a 200 x 150 picture at the client's top-left,
// within a tolerance for JPEG.
void expectQuadrants(HWND window, const Rgb (&colours)[4], int tolerance, const char* what) {
    SetForegroundWindow(window);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Sleep(1500);  // a few frames, also where the program runs emulated
    const POINT centres[4] = {{50, 37}, {150, 37}, {50, 112}, {150, 112}};
    for (int i = 0; i < 4; ++i) {
        Rgb got = screenColour(window, centres[i].x, centres[i].y);
        EXPECT_LE(std::abs(got.r - colours[i].r), tolerance) << what << " quadrant " << i;
        EXPECT_LE(std::abs(got.g - colours[i].g), tolerance) << what << " quadrant " << i;
        EXPECT_LE(std::abs(got.b - colours[i].b), tolerance) << what << " quadrant " << i;
    }
}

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

std::string copyRoadFolder() {
    std::string folder = lmtest::freshScratchFolder("program_road");
    for (const char* name : {"a.png", "b.jpg", "c.png", "d.bmp", "e.png"}) {
        std::string from = lmtest::fixturePath((std::string("viewer/road/") + name).c_str());
        CopyFileA(from.c_str(), (folder + name).c_str(), FALSE);
    }
    return folder;
}

TEST(ViewerRoad, OpenWalkSaveAndCloseAsAUserWould) {
    // The screen is read: no other test program's window may come in front meanwhile.
    lmtest::SharedDesktopLock lock;
    std::string folder = copyRoadFolder();
    std::string program = folder + lmtest::programFileName();
    CopyFileA(LM_PROGRAM_PATH, program.c_str(), FALSE);
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(lmtest::startProgram(program, "\"" + folder + "a.png\"", &pi));
    HWND window = lmtest::waitForWindowOfClass(pi.dwProcessId, "KIB_LM", START_TIMEOUT);
    if (!window) TerminateProcess(pi.hProcess, 1);
    ASSERT_NE(window, nullptr);

    const Rgb quadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    const Rgb turned[4] = {{255, 255, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    EXPECT_TRUE(waitForTitle(window, titleOf(folder + "a.png", 200, 150), START_TIMEOUT)) << windowText(window);
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 300);
    expectQuadrants(window, quadrants, 0, "a.png");

    PostMessageA(window, WM_COMMAND, IDM_FILE_OPEN_NEXT, 0);
    EXPECT_TRUE(waitForTitle(window, titleOf(folder + "b.jpg", 200, 150), STEP_TIMEOUT)) << windowText(window);
    expectQuadrants(window, quadrants, 12, "b.jpg");

    // The damaged c.png is passed over.
    Sleep(200);
    PostMessageA(window, WM_COMMAND, IDM_FILE_OPEN_NEXT, 0);
    EXPECT_TRUE(waitForTitle(window, titleOf(folder + "d.bmp", 200, 150), STEP_TIMEOUT)) << windowText(window);
    expectQuadrants(window, turned, 0, "d.bmp");

    Sleep(200);
    PostMessageA(window, WM_COMMAND, IDM_FILE_OPEN_PREVIOUS, 0);
    EXPECT_TRUE(waitForTitle(window, titleOf(folder + "b.jpg", 200, 150), STEP_TIMEOUT)) << windowText(window);

    std::string skipped = folder + "save-skipped.txt";
    if (lmtest::onEmulatedProcessor()) {
        // Wine's file dialogs hang on an emulated processor: the save is checked in lm64.
        if (FILE* f = std::fopen(skipped.c_str(), "w")) std::fclose(f);
    } else {
        // e.png has an alpha ramp; Save As writes it to e_saved.png through both dialogs.
        Sleep(200);
        PostMessageA(window, WM_COMMAND, IDM_FILE_OPEN_LAST, 0);
        EXPECT_TRUE(waitForTitle(window, titleOf(folder + "e.png", 64, 48), STEP_TIMEOUT)) << windowText(window);
        PostMessageA(window, WM_COMMAND, IDM_FILE_SAVE_AS, 0);
        HWND chooser = answerDialog(pi.dwProcessId, nullptr, IDOK, folder + "e_saved.png");
        EXPECT_NE(chooser, nullptr) << "no Save As dialog";
        EXPECT_NE(answerDialog(pi.dwProcessId, chooser, IDOK), nullptr) << "no format dialog";
        DWORD start = GetTickCount();
        while (GetFileAttributesA((folder + "e_saved.png").c_str()) == INVALID_FILE_ATTRIBUTES &&
               GetTickCount() - start < STEP_TIMEOUT)
            Sleep(100);
        Sleep(1000);
    }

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
