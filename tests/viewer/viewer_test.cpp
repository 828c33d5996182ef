// The Viewer's life: what construction reads and writes, the options a run
// chooses held by the next one, a background job
// that the destructor and the window's close wait for instead of cutting it
// short, and the window position kept from the normal placement.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/menu_bar.h"
#include "core/modeless_dialog.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "surface/surface_engine.h"
#include "tests/support/desktop_lock.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fixtures.h"
#include "tests/support/message_pump.h"
#include "tests/support/recorder_record.h"
#include "tests/support/unwritable_file.h"
#include "tests/support/wide_names.h"
#include "tests/viewer/viewer_window.h"
#include "tools/tool_windows.h"
#include "viewer/main_window.h"
#include "viewer/menu_state.h"
#include "viewer/on_screen_display.h"
#include "viewer/viewer.h"

namespace {

std::string useProgramFolder(const char* name) {
    std::string folder = lmtest::scratchPath((std::string("viewer_") + name + "\\").c_str());
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string file = folder + "savedata\\system.sav";
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(file.c_str());
    lstrcpynA(programFolderPath, folder.c_str(), sizeof programFolderPath);
    return folder;
}

int storedWindowX(const std::string& folder) {
    std::vector<unsigned char> bytes = lmtest::fileBytes(folder + "savedata\\system.sav");
    int x = 0;
    if (bytes.size() >= offsetof(Settings, windowX) + 4) std::memcpy(&x, &bytes[offsetof(Settings, windowX)], 4);
    return x;
}

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::pumpMessages;

// A job that runs until the test lets it end.
HANDLE jobGate = nullptr;
volatile LONG jobFinished = 0;
int gatedJob(int) {
    WaitForSingleObject(jobGate, 20000);
    InterlockedExchange(&jobFinished, 1);
    return 0;
}
// A job that takes longer than a worker's stop grace.
int slowJob(int) {
    Sleep(1500);
    InterlockedExchange(&jobFinished, 1);
    return 0;
}

TEST(Viewer, ConstructionWritesDefaultSettingsAndStartsWithNothingOpen) {
    std::string folder = useProgramFolder("construct");
    Viewer* viewer = new Viewer();
    EXPECT_EQ(lmtest::fileBytes(folder + "savedata\\system.sav").size(), 262144u);
    EXPECT_EQ(viewer->viewState().flags, 0u);
    EXPECT_EQ(viewer->viewState().zoomX, 25600);
    EXPECT_EQ(viewer->dialogDefaults().zoomY, 25600);
    EXPECT_EQ(viewer->dialogDefaults().resizeFilter, 1);
    // Nothing of the window's half exists yet; the hooks do nothing.
    EXPECT_EQ(viewer->surfaceEngine(), nullptr);
    EXPECT_EQ(viewer->textRenderer(), nullptr);
    EXPECT_EQ(viewer->input(), nullptr);
    viewer->onLeftButtonDown();
    viewer->onXButtonDown(0x10000);
    viewer->tick(0);
    EXPECT_EQ(viewer->isBusy(), 0);

    viewer->setModalOpen(1);
    EXPECT_EQ(viewer->isModalOpen(), 1);
    viewer->setModalOpen(0);
    EXPECT_EQ(viewer->isModalOpen(), 0);

    viewer->viewState().flags = VS_OPEN | VS_FULL_SCREEN;
    viewer->resetViewState();
    EXPECT_EQ(viewer->viewState().flags, 0u);

    // The destructor does not save the settings: closing the window does.
    int stored = storedWindowX(folder);
    viewer->settings().windowX = stored + 123;
    delete viewer;
    EXPECT_EQ(storedWindowX(folder), stored);
}

TEST(Viewer, DestructionWaitsForARunningJobInsteadOfKillingIt) {
    useProgramFolder("destroy_job");
    Viewer* viewer = new Viewer();
    jobFinished = 0;
    ASSERT_EQ(viewer->startJob(slowJob, JOB_SAVE), 0);
    EXPECT_EQ(viewer->isBusy(), 1);
    delete viewer;
    EXPECT_EQ(jobFinished, 1) << "the job was cut short";
}

TEST(Viewer, OptionsChosenInOneRunHoldInTheNext) {
    std::string background = lmtest::fixturePath("quad.png");
    {
        lmtest::ViewerWindow first("options_kept");
        Viewer& v = first.viewer();
        v.setNavigationLoop(0);
        v.toggleGrid();
        v.toggleChannelMask(1);
        v.setInitialChannel(1);
        v.setAnchor(0);
        v.setPositionCorrection(0);
        v.setZoomFilter(3);
        v.setAutoScaling(0);
        v.setAutoScaling(1);
        v.setZoomOnOpen(1);
        v.setBackgroundImage(background.c_str());
    }
    {
        lmtest::ViewerWindow second("options_kept", millisecondTime, lmtest::KEPT_SETTINGS);
        EXPECT_EQ(loopsFolderWalk(), 0);
        EXPECT_EQ(showsGrid(), 1);
        EXPECT_EQ(second.viewer().osd().tween(6).isPlaying(), 1) << "the grid fades in";
        EXPECT_EQ(hiddenChannelBits(), 0x00FF00u);
        EXPECT_EQ(startsInAlphaChannel(), 1);
        EXPECT_EQ(keepsWindowCentre(), 0);
        EXPECT_EQ(keepsWindowOnScreen(), 0);
        EXPECT_EQ(zoomFilterFlags(), STRETCH_LANCZOS2);
        EXPECT_EQ(enlargesSmallPictures(), 1);
        EXPECT_EQ(shrinksLargePictures(), 0);
        EXPECT_EQ(opensAtActualSize(), 0);
        EXPECT_EQ(fillsBackground(), 0);
        EXPECT_NE(second.engine().findSurface(SURFACE_BACKGROUND), nullptr) << "the background picture is loaded";
    }
    // The defaults of a first run, for comparison.
    lmtest::ViewerWindow fresh("options_fresh");
    EXPECT_EQ(loopsFolderWalk(), 1);
    EXPECT_EQ(showsGrid(), 0);
    EXPECT_EQ(hiddenChannelBits(), 0u);
    EXPECT_EQ(keepsWindowCentre(), 1);
    EXPECT_EQ(zoomFilterFlags(), STRETCH_BILINEAR);
    EXPECT_EQ(shrinksLargePictures(), 1);
    EXPECT_EQ(opensAtActualSize(), 1);
    EXPECT_EQ(fillsBackground(), 1);
}

// A main window of class KIB_LM driven by this test with its own Viewer.
struct MainWindowFixture {
    lmtest::SharedDesktopLock lock;  // the window comes to the front
    Viewer* viewer;
    explicit MainWindowFixture(const char* name) {
        useProgramFolder(name);
        registerMainWindowClass(GetModuleHandleA(nullptr));  // already registered by an earlier test: fine
        viewer = new Viewer();
        viewerInstance = viewer;
        createMainWindow(GetModuleHandleA(nullptr), 120, 90);
    }
    ~MainWindowFixture() {
        if (mainWindow && IsWindow(mainWindow)) DestroyWindow(mainWindow);
        pumpMessages();
        mainWindow = nullptr;
        viewerInstance = nullptr;
        delete viewer;
    }
};

TEST(MainWindow, CloseWaitsForTheViewersJobThenSavesThePosition) {
    MainWindowFixture fixture("close_job");
    std::string folder = programFolderPath;
    ASSERT_NE(mainWindow, nullptr);
    HWND window = mainWindow;
    int before = storedWindowX(folder);
    jobGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    jobFinished = 0;
    ASSERT_EQ(fixture.viewer->startJob(gatedJob, JOB_SAVE), 0);

    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    EXPECT_TRUE(IsWindow(window)) << "the window closed under a running job";
    EXPECT_EQ(isClosePending(), 1);
    EXPECT_EQ(storedWindowX(folder), before);

    SetEvent(jobGate);
    DWORD start = GetTickCount();
    while (IsWindow(window) && GetTickCount() - start < 20000) {
        fixture.viewer->tick(0);  // collects the job, then the kept close is sent again
        pumpMessages();
        Sleep(5);
    }
    EXPECT_FALSE(IsWindow(window)) << "the kept close did not follow the job's end";
    EXPECT_EQ(jobFinished, 1);
    EXPECT_EQ(isClosePending(), 0);
    EXPECT_EQ(storedWindowX(folder), 120);
    CloseHandle(jobGate);
}

TEST(MainWindow, CloseWaitsForAToolJob) {
    MainWindowFixture fixture("close_tool_job");
    HWND window = mainWindow;
    beginBackgroundJob();
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    EXPECT_TRUE(IsWindow(window));
    endBackgroundJob();
    pumpMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(backgroundJobCount(), 0);
}

// The tool windows still open when the program closes close as their close
// box would, while the main window is there to carry what they say: a
// settings file that cannot be written (held by another program) is named
// over the main window, and stays as it was; then the window goes.
TEST(MainWindow, ToolWindowsOpenAtTheCloseSayTheSettingsFileTheyCouldNotWrite) {
    MainWindowFixture fixture("close_tools");
    const std::string folder = programFolderPath;
    HWND window = mainWindow;
    const struct Tool {
        int (*open)();
        int slot;
        const char* file;
        const char* caption;
    } tools[] = {
        {openScriptCompileModule, SLOT_SCRIPT_COMPILE, "tool_nux32.sav", "Script Compile Module"},
        {openFilePackModule, SLOT_FILE_PACK, "tool_hbx32.sav", "HBX32"},
    };
    makeFolderPath((folder + "savedata\\").c_str());
    std::vector<std::unique_ptr<lmtest::UnwritableFile>> held;
    std::vector<DialogStep> steps;
    std::vector<std::string> said, expected;
    int spokenOverTheWindow = 0;
    for (const Tool& tool : tools) {
        ASSERT_EQ(tool.open(), 0);
        ASSERT_TRUE(modelessDialogs[tool.slot].isOpen());
        const std::string file = folder + "savedata\\" + tool.file;
        held.emplace_back(new lmtest::UnwritableFile(file, lmtest::Unwritable::HELD, "settings from before"));
        ASSERT_TRUE(held.back()->made());
        expected.push_back(settingsFileNotSavedText(file.c_str()));
        steps.push_back({IDOK, "",
                         [&](HWND box) {
                             said.push_back(lmtest::messageBoxText(box));
                             if (IsWindow(window) && GetWindow(box, GW_OWNER) == window) ++spokenOverTheWindow;
                         },
                         tool.caption});
    }
    pumpMessages();
    {
        DialogScript script(steps);
        SendMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(script.finish()) << script.answered() << " of the messages said";
    }
    pumpMessages();
    EXPECT_EQ(said, expected);
    for (size_t i = 0; i < said.size() && i < 2; ++i) {
        const std::string file = folder + "savedata\\" + tools[i].file;
        EXPECT_NE(said[i].find(file), std::string::npos) << said[i];
    }
    EXPECT_EQ(spokenOverTheWindow, 2);
    EXPECT_FALSE(IsWindow(window));
    for (const Tool& tool : tools) EXPECT_FALSE(modelessDialogs[tool.slot].isOpen());
    for (auto& file : held) {
        file->release();
        EXPECT_TRUE(file->keptAsItWas());
    }
}

TEST(MainWindow, PositionIsKeptFromTheNormalPlacementWhenMinimised) {
    MainWindowFixture fixture("minimised");
    HWND window = mainWindow;
    ShowWindow(window, SW_SHOWNORMAL);
    SetWindowPos(window, nullptr, 150, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pumpMessages();
    RECT rc;
    GetWindowRect(window, &rc);
    ShowWindow(window, SW_MINIMIZE);
    pumpMessages();
    int x = 0, y = 0;
    restoredWindowOrigin(window, &x, &y);
    EXPECT_EQ(x, rc.left);
    EXPECT_EQ(y, rc.top);
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    EXPECT_EQ(storedWindowX(programFolderPath), rc.left);
}

// WM_DROPFILES as the shell sends it: a DROPFILES block in global memory,
// freed by the handler's DragFinish.
HDROP makeDrop(const std::vector<std::string>& paths) {
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& p : paths) size += p.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    char* text = reinterpret_cast<char*>(drop + 1);
    for (const std::string& p : paths) {
        std::memcpy(text, p.c_str(), p.size() + 1);
        text += p.size() + 1;
    }
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

void touch(const std::string& path) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) std::fclose(f);
}

TEST(MainWindow, DroppedFolderOpensItsFirstFileAndTheNextItemStartsAFurtherCopy) {
    MainWindowFixture fixture("drop");
    std::string folder = programFolderPath;
    char currentFolder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof currentFolder, currentFolder);
    // The "further copy" is a recorder of its command line under the program's name.
    std::string copy = folder + (LM_BITS == 64 ? "lm64.exe" : "lm32.exe");
    ASSERT_TRUE(CopyFileA(LM_ARG_RECORDER_PATH, copy.c_str(), FALSE));
    std::string record = folder + "record.txt";
    DeleteFileA(record.c_str());
    SetEnvironmentVariableA("LM_RECORD_PATH", record.c_str());
    std::string dropped = folder + "dropped\\";
    CreateDirectoryA(dropped.c_str(), nullptr);
    CreateDirectoryA((dropped + "inner").c_str(), nullptr);
    touch(dropped + "inner\\picture.bmp");
    std::string second = folder + "second picture.bmp";
    touch(second);

    // Shift held: the first item becomes the background and the rest is ignored.
    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE shifted[256];
    std::memcpy(shifted, keys, sizeof keys);
    shifted[VK_SHIFT] = 0x80;
    SetKeyboardState(shifted);
    SendMessageA(mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({second})), 0);
    SetKeyboardState(keys);
    EXPECT_STREQ(fixture.viewer->pathToOpen(), "");

    SendMessageA(mainWindow, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(makeDrop({dropped.substr(0, dropped.size() - 1), second})), 0);
    EXPECT_EQ(std::string(fixture.viewer->pathToOpen()), dropped + "inner\\picture.bmp");

    std::vector<std::string> lines = lmtest::waitForRecord(record, copy);
    SetEnvironmentVariableA("LM_RECORD_PATH", nullptr);
    // Lines: program, current folder, raw command line, then the items.
    ASSERT_EQ(lines.size(), 4u) << lmtest::recordText(lines);
    EXPECT_EQ(lines[1] + "\\", folder) << "the copy starts in the program's folder";
    EXPECT_NE(lines[2].find("\"" + second + "\""), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], second) << "one item, the whole path";
    char now[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof now, now);
    EXPECT_STREQ(now, currentFolder) << "the current folder moved";
}

// Without a program folder a drop of several files opens the first and
// starts no further copy: never a program of the program's name found by
// its bare name (a recorder under that name waits in the start folder).
TEST(MainWindow, WithoutAProgramFolderADropStartsNoFurtherCopy) {
    MainWindowFixture fixture("drop_no_folder");
    const std::string folder = programFolderPath;
    const std::string start = folder + "start\\";
    CreateDirectoryA(start.c_str(), nullptr);
    const std::string copy = start + (LM_BITS == 64 ? "lm64.exe" : "lm32.exe");
    ASSERT_TRUE(CopyFileA(LM_ARG_RECORDER_PATH, copy.c_str(), FALSE));
    const std::string record = start + "record.txt";
    lmtest::clearRecord(record);
    SetEnvironmentVariableA("LM_RECORD_PATH", record.c_str());
    const std::string first = folder + "first.bmp", second = folder + "second.bmp";
    touch(first);
    touch(second);
    lmtest::StartedIn started(start);
    programFolderPath[0] = 0;

    SendMessageA(mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({first, second})), 0);
    EXPECT_EQ(std::string(fixture.viewer->pathToOpen()), first);
    EXPECT_EQ(lmtest::runningChildrenNamed(copy), 0) << "a further copy was started";
    EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES) << "a further copy was started";
    SetEnvironmentVariableA("LM_RECORD_PATH", nullptr);
}

// A dropped name the code page cannot spell is refused with the message that
// names its folder, and nothing is opened: never the look-alike its
// converted name reaches (a sibling, a file in a subfolder or beside the
// folder, a wildcard's match).
TEST(MainWindow, ADroppedNameTheCodePageCannotSpellIsRefusedNamingItsFolder) {
    MainWindowFixture fixture("drop_names");
    const std::string parent = std::string(programFolderPath) + "trap";
    for (const std::wstring& name : lmtest::unspellableNames(L".bmp")) {
        SCOPED_TRACE(lmtest::traceOf(name));
        const std::string folder = lmtest::makeNameTrap(parent, name, L".bmp", lmtest::numberedContents);
        ASSERT_FALSE(folder.empty());
        HDROP drop = lmtest::makeWideDrop({lmtest::wideOf(folder) + name});
        ASSERT_NE(drop, nullptr);
        lmtest::AnsweredMessage told;
        SendMessageA(mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        EXPECT_EQ(told.said(), unspellablePathText(folder.c_str()));
        EXPECT_STREQ(fixture.viewer->pathToOpen(), "");
    }
    lmtest::deleteWideTree(parent);
}

TEST(MainWindow, StoredPositionOffEveryScreenComesBack) {
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    struct Case {
        int x, y, moved;
    } cases[] = {
        {100, 100, 0},
        {-20, -10, 0},                       // partly visible: the user's choice
        {-30000, -30000, 1},
        {work.right + 50, work.bottom + 50, 1},
        {0x7FFFFF00, 5, 1},
        {static_cast<int>(CW_USEDEFAULT), static_cast<int>(CW_USEDEFAULT), 0},
    };
    int width = 0, height = 0;
    mainWindowSizeFor(400, 300, &width, &height);
    for (const Case& c : cases) {
        int x = c.x, y = c.y;
        EXPECT_EQ(bringPositionOnScreen(&x, &y, width, height), c.moved) << c.x << "," << c.y;
        if (c.moved) {
            EXPECT_GE(x, work.left);
            EXPECT_GE(y, work.top);
            EXPECT_LE(x + width, work.right);
            EXPECT_LE(y + height, work.bottom);
        } else {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
    }
}

}  // namespace
