#include "viewer/viewer.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "core/back_buffer.h"
#include "core/command_line.h"
#include "core/file_system.h"
#include "core/gdi_font.h"
#include "core/keyed_list.h"
#include "core/menu_bar.h"
#include "core/worker_thread.h"
#include "resources/resource.h"
#include "shell/frame_timer.h"
#include "shell/input_state.h"
#include "shell/messages.h"
#include "surface/shape_drawer.h"
#include "surface/surface_engine.h"
#include "surface/text_renderer.h"
#include "viewer/main_window.h"

static void deleteList(KeyedList*& list) {
    delete list;
    list = nullptr;
}

Viewer::Viewer()
    : settingsStore_(nullptr), plugins_(nullptr), archivePlugins_(nullptr),
      archiveEntries_(nullptr), folderList_(nullptr), markerList_(nullptr),
      currentFolderIndex_(-1), startFolderIndex_(-1), archiveEntryCount_(0),
      currentArchiveIndex_(-1), startArchiveIndex_(-1), source_(SOURCE_NONE), jobStartTime_(0),
      jobKind_(0), jobDone_(0), jobNameWidth_(0), job_(nullptr), transferJob_(nullptr),
      transferDialog_(nullptr), lastLoadTime_(0), backBuffer_(nullptr), osdFonts_(),
      surfaceEngine_(nullptr), textRenderer_(nullptr), shapeDrawer_(nullptr),
      exifListView_(nullptr), effectDialog_(nullptr), dragging_(0), dragStartX_(0),
      dragStartY_(0), windowSpot_(), input_(nullptr), previousCursorX_(-2),
      previousCursorY_(-2), cursorX_(-1), cursorY_(-1), cursorImageX_(0), cursorImageY_(0),
      centringX_(0), centringY_(0), undoCaptions_(nullptr), closing_(0), histogramSource_(-1),
      histogramMask_(-1), histogram_(), histogramMax_(), batchOperations_(nullptr),
      batchNames_(nullptr), faces_(nullptr) {
    charset_.setMode(0);
    InitCommonControls();
    pathToOpen_[0] = 0;
    settingsStore_ = new SettingsStore(programFolder(), &settings_);
    settingsStore_->load();
    resetViewState();
    resetViewStateRecord(undoViewState_);
    setDialogDefaults(dialogDefaults_);
}

// Waits for a job on its way: it may be writing a file, and it works on the
// surfaces. Messages sent to this thread by the job are handled meanwhile.
static void waitForJob(WorkerThread* job) {
    if (!job) return;
    while (job->poll() == POLL_RUNNING) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(5);
    }
}

Viewer::~Viewer() {
    waitForJob(job_);
    waitForJob(transferJob_);
    if (job_) endBackgroundJob();
    delete job_;
    job_ = nullptr;
    delete transferJob_;
    transferJob_ = nullptr;

    deleteList(faces_);
    clearUndo();
    freeFolderList();
    freePlugins();
    deleteList(archivePlugins_);
    deleteList(archiveEntries_);
    deleteList(batchOperations_);
    deleteList(batchNames_);
    delete shapeDrawer_;
    shapeDrawer_ = nullptr;
    delete textRenderer_;
    textRenderer_ = nullptr;
    for (GdiFont*& font : osdFonts_) {
        if (font) font->destroy();
        delete font;
        font = nullptr;
    }
    if (backBuffer_) backBuffer_->release();
    delete backBuffer_;
    backBuffer_ = nullptr;
    delete surfaceEngine_;
    surfaceEngine_ = nullptr;
    delete input_;
    input_ = nullptr;
    // The settings were saved when the window closed.
    delete settingsStore_;
    settingsStore_ = nullptr;
}

int Viewer::initAfterWindow() {
    hotSpots_.init(mainWindow, nullptr, nullptr);
    windowSpot_ = HotSpot{0, 0, 0, 0, 0, 1};
    hotSpots_.setSpots(&windowSpot_, 1);
    hotSpots_.enableAll(0);

    input_ = new InputState();
    input_->attach(mainWindow);
    input_->bind(1, INPUT_DEVICE_MOUSE, 0);
    input_->setRepeat(1, MOUSE_BIT_LEFT, 500, 0);
    input_->reset();

    HDC dc = GetDC(mainWindow);
    for (int i = 0; i < 3; ++i) {
        const OsdFontPreset* preset = osdFontPreset(i);
        osdFonts_[i] = new GdiFont(this, 0);
        osdFonts_[i]->create(dc, preset->face, preset->points, preset->weight, preset->italic,
                             preset->pitchAndFamily, 0, SHIFTJIS_CHARSET);
    }
    if (dc) ReleaseDC(mainWindow, dc);

    backBuffer_ = new BackBuffer(mainWindow);
    surfaceEngine_ = new SurfaceEngine(0, 0, 32);
    shapeDrawer_ = new ShapeDrawer(*surfaceEngine_);
    textRenderer_ = new TextRenderer(512);
    setMenuChecksFromSettings();
    disableDocumentMenus();
    updateTitle(-1);
    dragging_ = 0;
    return 0;
}

void Viewer::setMenuChecksFromSettings() {
    if (!menuBar) return;
    const Settings& s = settings_;
    auto radio = [](int value, int first, int second) {
        menuBar->setChecked(first, value == 0);
        menuBar->setChecked(second, value != 0);
    };
    radio(s.loop, IDM_FILE_LOOP_OFF, IDM_FILE_LOOP_ON);
    radio(s.autoRotate, IDM_EDIT_AUTO_ROTATE_OFF, IDM_EDIT_AUTO_ROTATE_EXIF);
    menuBar->setChecked(IDM_RIGHT_CLICK_XY, s.rightClick[0] != 0);
    menuBar->setChecked(IDM_RIGHT_CLICK_RGB_DECIMAL, s.rightClick[1] != 0);
    menuBar->setChecked(IDM_RIGHT_CLICK_RGB_HEX, s.rightClick[2] != 0);
    menuBar->setChecked(IDM_VIEW_FPS, s.showFps != 0);
    menuBar->setChecked(IDM_VIEW_CURSOR_INFO, s.showCursorInfo != 0);
    menuBar->setChecked(IDM_VIEW_PIP, s.showPip != 0);
    radio(s.pipContent, IDM_VIEW_PIP_WHOLE, IDM_VIEW_PIP_CURSOR);
    menuBar->setChecked(IDM_VIEW_HISTOGRAM, s.showHistogram != 0);
    menuBar->setChecked(IDM_VIEW_FILE_INFO, s.showFileInfo != 0);
    menuBar->setChecked(IDM_VIEW_CAMERA_INFO, s.showCameraInfo != 0);
    menuBar->setChecked(IDM_VIEW_FACE_NAVIGATION, s.faceNavigation != 0);
    menuBar->setChecked(IDM_VIEW_GRID, s.showGrid != 0);
    if (s.showGrid) startPanelAnimation(6);
    menuBar->setChecked(IDM_VIEW_HYPER_LIST, s.showHyperList != 0);
    menuBar->setChecked(IDM_CHANNEL_SHOW_R, s.showChannel[0] != 0);
    menuBar->setChecked(IDM_CHANNEL_SHOW_G, s.showChannel[1] != 0);
    menuBar->setChecked(IDM_CHANNEL_SHOW_B, s.showChannel[2] != 0);
    radio(s.initialChannel, IDM_CHANNEL_INITIAL_RGB, IDM_CHANNEL_INITIAL_ALPHA);
    initBackgroundMenu();
    menuBar->setChecked(IDM_WINDOW_ALWAYS_ON_TOP, s.alwaysOnTop != 0);
    radio(s.anchor, IDM_WINDOW_ANCHOR_TOP_LEFT, IDM_WINDOW_ANCHOR_CENTRE);
    radio(s.keepOnScreen, IDM_WINDOW_CORRECTION_OFF, IDM_WINDOW_CORRECTION_ON);
    checkZoomFilterItem();
    menuBar->setChecked(IDM_ZOOM_AUTO_ENLARGE_SMALL, s.enlargeSmall != 0);
    menuBar->setChecked(IDM_ZOOM_AUTO_SHRINK_LARGE, s.shrinkLarge != 0);
    radio(s.zoomOnOpen, IDM_ZOOM_ON_OPEN_ACTUAL, IDM_ZOOM_ON_OPEN_PREVIOUS);
    radio(s.autoSync, IDM_CAMERA_AUTO_SYNC_OFF, IDM_CAMERA_AUTO_SYNC_ON);
    radio(s.transferMethod, IDM_CAMERA_TRANSFER_COPY, IDM_CAMERA_TRANSFER_MOVE);
}

SurfaceEngine* viewerSurfaceEngine() { return viewerInstance ? viewerInstance->surfaceEngine() : nullptr; }

void Viewer::setModalOpen(int on) {
    if (on) viewState_.flags |= VS_MODAL;
    else viewState_.flags &= ~VS_MODAL;
}

void Viewer::resetViewState() { resetViewStateRecord(viewState_); }

void Viewer::freeFolderList() {
    deleteList(folderList_);
    deleteList(markerList_);
}

void Viewer::freePlugins() { deleteList(plugins_); }

int Viewer::passInputThrottle() {
    std::uint32_t now = timeGetTime();
    // An interval of 0 or less (a damaged settings file) never throttles.
    int interval = settings_.inputInterval;
    if (interval > 0 && now - lastLoadTime_ < static_cast<std::uint32_t>(interval)) return 0;
    lastLoadTime_ = now;
    return 1;
}

int Viewer::isBusy() const { return (job_ || transferJob_) ? 1 : 0; }

void Viewer::pollJob() {
    if (!job_) return;
    int result = job_->poll();
    if (result == POLL_RUNNING) return;
    finishJob(result);
}

void Viewer::finishJob(int result) {
    delete job_;
    job_ = nullptr;
    if (frameTimer) frameTimer->reset(0.0f);
    if (jobKind_ == JOB_SAVE || jobKind_ == JOB_SAVE_AS) onSaveFinished(result);
    else if (jobKind_ == JOB_FACE_DETECTION && result != 1) startPanelAnimation(5);
    // A close kept while the job ran goes on now.
    endBackgroundJob();
}

void Viewer::onLeftButtonDown() {
    if (input_) input_->setMouseButton(0, 128);
}
void Viewer::onLeftButtonUp() {
    if (input_) input_->setMouseButton(0, 0);
}
void Viewer::onRightButtonDown() {
    if (input_) input_->setMouseButton(1, 128);
}
void Viewer::onRightButtonUp() {
    if (input_) input_->setMouseButton(1, 0);
}
void Viewer::onMiddleButtonDown() {
    if (input_) input_->setMouseButton(2, 128);
}
void Viewer::onMiddleButtonUp() {
    if (input_) input_->setMouseButton(2, 0);
}
void Viewer::onXButtonDown(WPARAM wParam) {
    if (input_) input_->onXButtonDown(wParam);
}
void Viewer::onXButtonUp(WPARAM wParam) {
    if (input_) input_->onXButtonUp(wParam);
}
void Viewer::onKeyDown(WPARAM, LPARAM) {}

// The first file below a dropped folder, its subfolders included; 1 when there is none.
static int firstFileBelow(char* path) {
    char folder[PATH_SIZE];
    lstrcpynA(folder, path, sizeof folder);
    if (addTrailingBackslash(folder) != 0) return 1;
    KeyedList files;
    listFolder(folder, nullptr, nullptr, &files, LIST_FILES | LIST_RECURSE);
    if (!files.head() || !files.head()->data) return 1;
    lstrcpynA(path, static_cast<const FileEntry*>(files.head()->data)->path, PATH_SIZE);
    return 0;
}

void Viewer::onDropFiles(HDROP drop) {
    // Nothing is opened while a job works on the picture or a dialog is up.
    if (isBusy() || isModalOpen()) {
        DragFinish(drop);
        return;
    }
    freeFolderList();
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[PATH_SIZE] = {};
        UINT length = DragQueryFileA(drop, i, path, sizeof path);
        // A longer path would be cut: it is no file of ours.
        if (length == 0 || length >= sizeof path) continue;
        DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            firstFileBelow(path) != 0)
            continue;
        if (GetKeyState(VK_SHIFT) < 0) {
            setBackgroundImage(path);
            break;
        }
        if (i == 0) {
            open(path, -1, -1, nullptr);
        } else {
            char program[PATH_SIZE];
            std::snprintf(program, sizeof program, "%s%s", programFolder(),
                          LM_BITS == 64 ? "lm64.exe" : "lm32.exe");
            CommandLine arguments;
            if (arguments.addPath(path) == 0) runProgram(program, arguments, 0, nullptr);
        }
    }
    DragFinish(drop);
}
