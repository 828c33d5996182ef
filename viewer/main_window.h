// The main window of class KIB_LM, its window procedure, and the one Viewer
// behind it.
#pragma once

#include <windows.h>

#include "shell/process_objects.h"

class Viewer;

// Posted by a background job whose settings save failed: the main window's
// thread says so (WM_APP + 1 is the camera's).
const UINT WM_SETTINGS_NOT_SAVED = WM_APP + 2;
// Posted by the viewer's job when it has ended: collected at once, also while
// the window is minimised or behind another and the frame tick stands still.
const UINT WM_VIEWER_JOB_ENDED = WM_APP + 3;

// The one Viewer; also in the main window's GWLP_USERDATA.
extern Viewer* viewerInstance;

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The program's message loop until WM_QUIT, which is left in msg, or until
// the main window is gone: with no message waiting it runs a frame tick while
// tickEnabled is set, else waits.
void runMessageLoop(HACCEL accelerators, MSG& msg);
// Registers KIB_LM; 0 on success, 1 on failure.
int registerMainWindowClass(HINSTANCE instance);
// Creates the main window with a 400x300 client area titled with the build
// tag at (x, y), CW_USEDEFAULT for a position never stored; null on failure.
HWND createMainWindow(HINSTANCE instance, int x, int y);

// Once the main window exists: the viewer behind it (GWLP_USERDATA), the menu
// bar, both scroll bars for the empty 400x300 view, then the viewer's second
// stage. releaseWindowParts deletes the bars and the menu bar again.
void attachWindowParts(Viewer* viewer);
void releaseWindowParts();

// The outer size of the main window for a client area of width x height.
void mainWindowSizeFor(int clientWidth, int clientHeight, int* width, int* height);
// The window's top-left corner in its normal (restored) placement, also
// while it is minimised or maximised.
void restoredWindowOrigin(HWND window, int* x, int* y);
// A stored position whose window of width x height would lie off every
// screen is moved inside the work area of the nearest screen; a position
// never stored (CW_USEDEFAULT) stays. 1 when it was moved.
int bringPositionOnScreen(int* x, int* y, int width, int height);
