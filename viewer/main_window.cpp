#include "viewer/main_window.h"

#include "resources/resource.h"

HINSTANCE appInstance = nullptr;
HWND mainWindow = nullptr;
int tickEnabled = 0;

static HMENU menuHandle = nullptr;

static const char MAIN_WINDOW_CLASS[] = "KIB_LM";
static const DWORD MAIN_WINDOW_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        DragAcceptFiles(window, TRUE);
        menuHandle = LoadMenuA(appInstance, MAKEINTRESOURCEA(IDR_MENU));
        SetMenu(window, menuHandle);
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_SIZE:
        tickEnabled = (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) ? 0 : 1;
        break;
    case WM_ACTIVATE:
        tickEnabled = (wParam == WA_ACTIVE || wParam == WA_CLICKACTIVE) ? 1 : 0;
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDM_FILE_EXIT) PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    case WM_CLOSE:
        SetMenu(window, nullptr);
        if (menuHandle) DestroyMenu(menuHandle);
        menuHandle = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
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
    RECT rc = {0, 0, 400, 300};
    AdjustWindowRectEx(&rc, MAIN_WINDOW_STYLE, TRUE, 0);
    mainWindow = CreateWindowExA(0, MAIN_WINDOW_CLASS, LM_BUILD_TAG, MAIN_WINDOW_STYLE, x, y,
                                 rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr, instance,
                                 nullptr);
    return mainWindow;
}
