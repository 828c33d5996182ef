// The main window of class KIB_LM and the process-wide window state.
#pragma once
#include <windows.h>

extern HINSTANCE appInstance;
extern HWND mainWindow;
extern int tickEnabled;

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers KIB_LM; 0 on success, 1 on failure.
int registerMainWindowClass(HINSTANCE instance);
// Creates the main window with a 400x300 client area titled with the build tag; null on failure.
HWND createMainWindow(HINSTANCE instance, int x, int y);
