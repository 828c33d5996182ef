// The development-tools menu: each id opens its tool window, the LST
// generator runs at once.
#include "tools/tool_modes.h"

#include "core/menu_bar.h"
#include "core/modeless_dialog.h"
#include "resources/resource.h"
#include "shell/process_objects.h"
#include "tools/tool_windows.h"

static ViewerServices services = {};

void setViewerServices(const ViewerServices& s) { services = s; }

const ViewerServices& viewerServices() { return services; }

int openToolWindow(int menuId, SurfaceEngine& engine, TextRenderer&) {
    switch (menuId) {
    case IDM_TOOL_DUMMY_FILE_GENERATOR: return openDummyFileGenerator();
    case IDM_TOOL_FALLING_OBJECT: return openFallingObjectController(engine);
    case IDM_TOOL_FILE_PACK: return openFilePackModule();
    case IDM_TOOL_FONT_CONVERT: return openFontConvertModule();
    case IDM_TOOL_PATH_GENERATOR: return openPathGenerator();
    case IDM_TOOL_SCRIPT_COMPILE: return openScriptCompileModule();
    case IDM_TOOL_LST_GENERATOR:
        runLstGenerator();
        return 0;
    default: return -1;
    }
}

int openToolDialog(int slot, int dialogId, DLGPROC procedure, LPARAM parameter) {
    HWND open = modelessDialogs[slot].window();
    if (open && IsWindow(open)) {
        ShowWindow(open, SW_SHOWNORMAL);
        SetForegroundWindow(open);
        return 0;
    }
    HINSTANCE instance = appInstance ? appInstance : GetModuleHandleA(nullptr);
    HWND window = CreateDialogParamA(instance, MAKEINTRESOURCEA(dialogId), mainWindow, procedure, parameter);
    if (!window) return 1;
    ShowWindow(window, SW_SHOW);
    return 0;
}

void registerToolWindow(HWND window, int slot, int menuId) {
    modelessDialogs[slot].setWindow(window);
    if (menuBar) menuBar->enable(menuId, 0);
}

void closeToolWindow(HWND window, int slot, int menuId) {
    if (menuBar) menuBar->enable(menuId, 1);
    if (modelessDialogs[slot].window() == window) modelessDialogs[slot].clearWindow();
    DestroyWindow(window);
}
