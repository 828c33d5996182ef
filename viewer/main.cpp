// Program entry: the main window and the message loop.
#include <windows.h>

#include "resources/resource.h"
#include "viewer/main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    appInstance = instance;
    if (registerMainWindowClass(instance) != 0) return 0;
    if (!createMainWindow(instance, CW_USEDEFAULT, CW_USEDEFAULT)) return 0;
    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCEL));
    ShowWindow(mainWindow, showCommand);
    UpdateWindow(mainWindow);

    MSG msg;
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (GetMessageA(&msg, nullptr, 0, 0) <= 0) break;
            if (GetForegroundWindow() == mainWindow && accelerators &&
                TranslateAcceleratorA(mainWindow, accelerators, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (tickEnabled) {
            Sleep(1);
        } else {
            WaitMessage();
        }
    }
    return static_cast<int>(msg.wParam);
}
