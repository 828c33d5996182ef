// The main window of class KIB_LM, its window procedure and the
// process-wide objects of the viewer.
#pragma once

#include <windows.h>

class FrameTimer;
class MenuBar;
class MouseCapture;
class MouseWheel;
class ScrollBar;
class Viewer;

extern HINSTANCE appInstance;
extern HWND mainWindow;
extern Viewer* viewerInstance;
// While set, the idle tick keeps running when the main window is not active
// (effect dialog, falling-object preview).
extern int keepRunning;
// The loop's idle switch: 1 runs a frame tick and sleeps 1 ms when no message waits.
extern int tickEnabled;
// The program's folder with a trailing backslash; every data path is built on it.
extern char programFolderPath[260];
extern HMENU menuHandle;
extern MenuBar* menuBar;
extern ScrollBar* horizontalBar;
extern ScrollBar* verticalBar;
extern FrameTimer* frameTimer;
extern MouseCapture mouseCapture;
extern MouseWheel mouseWheel;

const char* programFolder();
void setKeepRunning(int flag);

// Closing waits for background work: a WM_CLOSE that arrives while a job
// runs is kept and sent again when the last job has ended. Tool windows
// bracket their jobs with these two; the viewer's own job and the camera
// transfer are seen through Viewer::isBusy.
void beginBackgroundJob();
void endBackgroundJob();
int backgroundJobCount();
// Posts the kept WM_CLOSE once nothing runs any more.
void retryPendingClose();
int isClosePending();

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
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
