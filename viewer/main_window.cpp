#include "viewer/main_window.h"

#include <shellapi.h>

#include "core/menu_bar.h"
#include "core/modeless_dialog.h"
#include "core/scroll_bar.h"
#include "resources/resource.h"
#include "shell/frame_timer.h"
#include "shell/mouse_capture.h"
#include "shell/settings.h"
#include "tools/tool_modes.h"
#include "viewer/camera_transfer.h"
#include "viewer/menu_state.h"
#include "viewer/viewer.h"

Viewer* viewerInstance = nullptr;

static const char MAIN_WINDOW_CLASS[] = "KIB_LM";
static const DWORD MAIN_WINDOW_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

void mainWindowSizeFor(int clientWidth, int clientHeight, int* width, int* height) {
    RECT rc = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&rc, MAIN_WINDOW_STYLE, TRUE, 0);
    *width = rc.right - rc.left;
    *height = rc.bottom - rc.top;
}

void restoredWindowOrigin(HWND window, int* x, int* y) {
    RECT rc = {};
    GetWindowRect(window, &rc);
    *x = rc.left;
    *y = rc.top;
    if (!IsIconic(window) && !IsZoomed(window)) return;
    // A minimised window sits far off screen; its normal placement is given
    // in coordinates of the work area of its screen.
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement)) return;
    RECT normal = placement.rcNormalPosition;
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromRect(&normal, MONITOR_DEFAULTTOPRIMARY);
    int dx = 0, dy = 0;
    if (monitor && GetMonitorInfoA(monitor, &info)) {
        dx = info.rcWork.left - info.rcMonitor.left;
        dy = info.rcWork.top - info.rcMonitor.top;
    }
    *x = normal.left + dx;
    *y = normal.top + dy;
}

int bringPositionOnScreen(int* x, int* y, int width, int height) {
    if (*x == static_cast<int>(CW_USEDEFAULT) || *y == static_cast<int>(CW_USEDEFAULT)) return 0;
    // 64-bit sums: a damaged settings file may hold any value.
    long long left = *x, top = *y;
    RECT rc;
    rc.left = static_cast<LONG>(left < -0x40000000LL ? -0x40000000LL : left > 0x40000000LL ? 0x40000000LL : left);
    rc.top = static_cast<LONG>(top < -0x40000000LL ? -0x40000000LL : top > 0x40000000LL ? 0x40000000LL : top);
    rc.right = rc.left + width;
    rc.bottom = rc.top + height;
    if (MonitorFromRect(&rc, MONITOR_DEFAULTTONULL)) return 0;
    RECT work = {};
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    HMONITOR nearest = MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST);
    if (nearest && GetMonitorInfoA(nearest, &info)) {
        work = info.rcWork;
    } else if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
        *x = *y = static_cast<int>(CW_USEDEFAULT);
        return 1;
    }
    // Past the right or bottom edge back to it, then a window left of or
    // above the area to its edge (a window larger than the area sits at its
    // top-left corner).
    LONG nx = rc.left, ny = rc.top;
    if (nx + width > work.right) nx = work.right - width;
    if (ny + height > work.bottom) ny = work.bottom - height;
    if (nx < work.left) nx = work.left;
    if (ny < work.top) ny = work.top;
    *x = nx;
    *y = ny;
    return 1;
}

// Stores the window's position in the settings and writes the file; x, y
// (read when the close began) stand for a window no longer there.
static void saveWindowPosition(HWND window, int x, int y) {
    if (!viewerInstance) return;
    if (IsWindow(window)) restoredWindowOrigin(window, &x, &y);
    Settings& settings = viewerInstance->settings();
    settings.windowX = x;
    settings.windowY = y;
    viewerInstance->settingsStore()->save();
}

// Set while a close runs its own road (the save question, its Save As).
static int closeUnderWay = 0;

// 1 when the picture could not be closed (its save failed): the window stays.
static int onClose(HWND window) {
    int x = 0, y = 0;
    restoredWindowOrigin(window, &x, &y);
    if (viewerInstance && viewerInstance->closeImage(1) != 0) return 1;
    closeToolWindowsBeforeExit();
    SetMenu(window, nullptr);
    if (menuHandle) DestroyMenu(menuHandle);
    menuHandle = nullptr;
    saveWindowPosition(window, x, y);
    return 0;
}

static void onDeviceChange(WPARAM wParam, LPARAM lParam) {
    Viewer* viewer = viewerInstance;
    if (!viewer || !syncsCameraOnArrival()) return;
    if (!isCameraVolumeArrival(wParam, lParam, viewer->settings().cameraLocation)) return;
    // Transferred, ejected and the first photo opened once nothing else runs.
    viewer->cameraTransfer().requestSync();
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Viewer* viewer = viewerInstance;
    switch (message) {
    case WM_CREATE:
        DragAcceptFiles(window, TRUE);
        menuHandle = LoadMenuA(appInstance, MAKEINTRESOURCEA(IDR_MENU));
        SetMenu(window, menuHandle);
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_MOVE:
        modelessDialogs[SLOT_EFFECT_DIALOG].placeBeside(mainWindow, 1, 0, 0);
        modelessDialogs[SLOT_FALLING_OBJECT].placeBeside(mainWindow, 1, 0, 0);
        break;
    case WM_SIZE:
        tickEnabled = (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) ? 0 : 1;
        break;
    case WM_ACTIVATE:
        if (keepRunning) {
            tickEnabled = 1;
        } else {
            tickEnabled = (wParam == WA_ACTIVE || wParam == WA_CLICKACTIVE) ? 1 : 0;
            if (frameTimer) frameTimer->reset(0.0f);
        }
        break;
    case WM_PAINT:
        if (viewer) viewer->paint(window);
        break;
    case WM_CLOSE: {
        // A close asked inside the close's own questions asks for what is
        // already under way.
        if (closeUnderWay) return 0;
        // Long work is never cut short nor its result left unread, and no
        // question is taken with the window unanswered: the close waits for
        // the end of every bracket and the answer of every question (what
        // holds the close is what carries it out).
        if (closeMustWait()) {
            holdCloseUntilJobsEnd();
            return 0;
        }
        closeUnderWay = 1;
        int kept = onClose(window);
        closeUnderWay = 0;
        if (kept) return 0;
        break;
    }
    case WM_KEYDOWN: {
        int horizontal = horizontalBar ? horizontalBar->onKey(wParam) : 1;
        int vertical = verticalBar ? verticalBar->onKey(wParam) : 1;
        if (horizontal == 0 || vertical == 0) return 0;
        if (viewer) viewer->onKeyDown(wParam, lParam);
        break;
    }
    case WM_COMMAND:
        if (viewer) viewer->onCommand(wParam);
        break;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        ScrollBar* bar = message == WM_HSCROLL ? horizontalBar : verticalBar;
        if (bar && bar->onScroll(wParam) && viewer) viewer->tick(0);
        break;
    }
    case WM_LBUTTONDOWN:
        mouseCapture.set(mainWindow, 1);
        if (viewer) viewer->onLeftButtonDown();
        break;
    case WM_LBUTTONUP:
        mouseCapture.set(nullptr, 0);
        if (viewer) viewer->onLeftButtonUp();
        break;
    case WM_RBUTTONDOWN:
        if (viewer) viewer->onRightButtonDown();
        break;
    case WM_RBUTTONUP:
        if (viewer) viewer->onRightButtonUp();
        break;
    case WM_MBUTTONDOWN:
        if (viewer) viewer->onMiddleButtonDown();
        break;
    case WM_MBUTTONUP:
        if (viewer) viewer->onMiddleButtonUp();
        break;
    case WM_XBUTTONDOWN:
        if (viewer) viewer->onXButtonDown(wParam);
        break;
    case WM_XBUTTONUP:
        if (viewer) viewer->onXButtonUp(wParam);
        break;
    case WM_MOUSEWHEEL:
        if (viewer) {
            int slot = MouseWheel::isRotatedDown(wParam) ? 4 : 3;
            if (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) slot += 2;
            viewer->runMouseAction(slot);
        }
        break;
    case WM_DEVICECHANGE:
        onDeviceChange(wParam, lParam);
        break;
    case WM_CAMERA_SYNC:
        if (viewer) viewer->cameraTransfer().runWaitingSync(*viewer);
        return 0;
    case WM_VIEWER_JOB_ENDED:
        // A close the job held goes on from here.
        if (viewer) viewer->pollJob();
        return 0;
    case WM_SETTINGS_NOT_SAVED:
        if (viewer) viewer->saySettingsNotSaved();
        return 0;
    case WM_ENTERSIZEMOVE:
        // Half transparent while it is moved.
        SetWindowLongPtrA(window, GWL_EXSTYLE,
                          GetWindowLongPtrA(window, GWL_EXSTYLE) | WS_EX_LAYERED);
        SetLayeredWindowAttributes(window, 0, 128, LWA_ALPHA);
        return 0;
    case WM_EXITSIZEMOVE:
        SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA);
        SetWindowLongPtrA(window, GWL_EXSTYLE,
                          GetWindowLongPtrA(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
        return 0;
    case WM_DROPFILES:
        if (viewer) viewer->onDropFiles(reinterpret_cast<HDROP>(wParam));
        else DragFinish(reinterpret_cast<HDROP>(wParam));
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void runMessageLoop(HACCEL accelerators, MSG& msg) {
    const HWND window = mainWindow;
    for (;;) {
        // A menu or move loop open when the window went may have taken the
        // WM_QUIT of its WM_DESTROY: the program ends with its window anyway.
        if (!IsWindow(window)) {
            if (!PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
                msg = MSG();
                msg.message = WM_QUIT;
            }
            return;
        }
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (GetMessageA(&msg, nullptr, 0, 0) <= 0) return;
            // Accelerators act only while the main window is in front.
            if (GetForegroundWindow() == mainWindow && accelerators &&
                TranslateAcceleratorA(mainWindow, accelerators, &msg))
                continue;
            if (routeModelessDialogMessage(&msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (tickEnabled) {
            if (viewerInstance) viewerInstance->tick(0);
            Sleep(1);
        } else {
            WaitMessage();
        }
    }
}

int registerMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = mainWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDR_ICON));
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = MAIN_WINDOW_CLASS;
    return RegisterClassExA(&wc) ? 0 : 1;
}

HWND createMainWindow(HINSTANCE instance, int x, int y) {
    int width = 0, height = 0;
    mainWindowSizeFor(400, 300, &width, &height);
    mainWindow = CreateWindowExA(0, MAIN_WINDOW_CLASS, LM_BUILD_TAG, MAIN_WINDOW_STYLE, x, y, width,
                                 height, nullptr, nullptr, instance, nullptr);
    return mainWindow;
}

void attachWindowParts(Viewer* viewer) {
    SetWindowLongPtrA(mainWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(viewer));
    menuBar = new MenuBar();
    menuBar->attach(mainWindow);
    horizontalBar = new ScrollBar(mainWindow, SB_HORZ);
    verticalBar = new ScrollBar(mainWindow, SB_VERT);
    horizontalBar->setRange(400, 400, 0, 0, 0);
    verticalBar->setRange(300, 300, 0, 0, 0);
    if (viewer) viewer->initAfterWindow();
}

void releaseWindowParts() {
    delete horizontalBar;
    horizontalBar = nullptr;
    delete verticalBar;
    verticalBar = nullptr;
    delete menuBar;
    menuBar = nullptr;
}
