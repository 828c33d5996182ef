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

void closeToolWindowsBeforeExit() {
    // Destroyed with the main window they would still save, with no one left to tell of a failure.
    const int slots[] = {SLOT_SCRIPT_COMPILE, SLOT_FILE_PACK};
    for (int slot : slots) {
        HWND window = modelessDialogs[slot].window();
        if (window) SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    }
}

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
