// Program entry: the Viewer, the command line and its tool modes, the main
// window, the message loop and the teardown.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "core/command_line.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/menu_bar.h"
#include "core/modeless_dialog.h"
#include "core/process_end.h"
#include "core/scroll_bar.h"
#include "resources/resource.h"
#include "shell/frame_timer.h"
#include "shell/messages.h"
#include "tools/message_text.h"
#include "tools/tool_modes.h"
#include "viewer/main_window.h"
#include "viewer/startup_options.h"
#include "viewer/viewer.h"

// The tool modes run without a window and end the process with their result.
static int runToolMode(const StartupOptions& options, const KeyedList& items) {
    const char* item0 = startupItem(items, 0);
    switch (options.toolMode) {
    case TOOL_MODE_SCRIPT_COMPILE:
        return compileFromCommandLine(item0, std::atoi(startupItem(items, 2)));
    case TOOL_MODE_PACK:
        return packFromCommandLine(item0, std::atoi(startupItem(items, 2)), startupItem(items, 3));
    case TOOL_MODE_BINARY_TO_TEXT:
        return convertBinaryToText(item0);
    default:
        return 1;
    }
}

static int programMain(HINSTANCE instance, int showCommand) {
    appInstance = instance;
    mainWindow = nullptr;
    // Without a folder it can name, the program keeps nothing (never in the
    // current folder) and says so once.
    const int noFolder = moduleFolder(nullptr, programFolderPath, PROGRAM_NAME_ROOM) != 0;

    // The settings file is read (or made with the defaults) in the tool modes too.
    viewerInstance = new Viewer();

    // The items as the system holds them: an item the code page cannot spell
    // is refused, never opened as the look-alike the ANSI line holds.
    KeyedList items;
    std::string refusedFolder;
    const int refused = spellProgramArguments(GetCommandLineW(), &items, &refusedFolder) == PATH_UNSPELLABLE;
    StartupOptions options = readStartupOptions(items);
    if (noFolder && options.toolMode != TOOL_MODE_NONE) traceText("[error] %s\n", programFolderUnusableText().c_str());
    if (refused && options.toolMode != TOOL_MODE_NONE) {
        traceText("[error] %s\n", unspellablePathText(refusedFolder.c_str()).c_str());
        items.clear();
        delete viewerInstance;
        viewerInstance = nullptr;
        return 1;
    }
    if (refused) items.clear();
    if (options.toolMode != TOOL_MODE_NONE) {
        int result = runToolMode(options, items);
        items.clear();
        delete viewerInstance;
        viewerInstance = nullptr;
        return result;
    }

    if (items.count() > 0 && options.loadMode == -1) viewerInstance->startPictureDecode(startupItem(items, 0));
    if (registerMainWindowClass(instance) != 0) {
        delete viewerInstance;
        viewerInstance = nullptr;
        return 0;
    }
    Settings& settings = viewerInstance->settings();
    int x = settings.windowX, y = settings.windowY;
    int width = 0, height = 0;
    mainWindowSizeFor(400, 300, &width, &height);
    bringPositionOnScreen(&x, &y, width, height);
    if (!createMainWindow(instance, x, y)) {
        delete viewerInstance;
        viewerInstance = nullptr;
        return 0;
    }

    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCEL));
    ShowWindow(mainWindow, showCommand);
    UpdateWindow(mainWindow);
    attachWindowParts(viewerInstance);

    if (items.count() > 0) {
        if (options.fullScreen) viewerInstance->toggleFullScreen(0);
        // The first item is opened whatever it is, a switch too.
        viewerInstance->openFromCommandLine(startupItem(items, 0), options.archiveIndex, options.loadMode);
    } else {
        viewerInstance->open("", -1, -1, nullptr);
        if (refused) viewerInstance->tellUnusable(unspellablePathText(refusedFolder.c_str()));
    }
    if (noFolder) viewerInstance->tellUnusable(programFolderUnusableText());
    items.clear();

    MSG msg = {};
    runMessageLoop(accelerators, msg);

    releaseWindowParts();
    delete frameTimer;
    frameTimer = nullptr;
    delete viewerInstance;
    viewerInstance = nullptr;
    return static_cast<int>(msg.wParam);
}

// How long the program's other threads may take to be gone at its end.
const unsigned long THREADS_END_LIMIT = 5000;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    noteProcessStart();
    // First, before any window or chooser: a chooser moves the current folder
    // while it is open, and every relative name is the start folder's.
    takeStartFolder();
    const int result = programMain(instance, showCommand);
    // The process ends with no other thread of its own alive or on its way
    // out: Wine's emulated 32-bit half dies of one.
    endProcessThreads(THREADS_END_LIMIT, nullptr);
    return result;
}
