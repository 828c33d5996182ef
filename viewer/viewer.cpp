#include "viewer/viewer.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/back_buffer.h"
#include "core/command_line.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/list_view.h"
#include "core/open_questions.h"
#include "core/worker_thread.h"
#include "formats/picture_plugin.h"
#include "shell/frame_timer.h"
#include "shell/input_state.h"
#include "shell/messages.h"
#include "surface/shape_drawer.h"
#include "surface/surface_engine.h"
#include "surface/text_renderer.h"
#include "viewer/camera_transfer.h"
#include "viewer/main_window.h"
#include "viewer/menu_state.h"
#include "viewer/on_screen_display.h"

namespace {

// No entry of the message table says this; the file's path goes between.
const char SETTINGS_NOT_SAVED[] = "設定ファイルに書き込めませんでした。\n";
const char SETTINGS_KEPT[] = "\n\n変更した設定は終了するまで有効で、次に設定を保存できたときに書き込まれます。";

// A run of failed settings saves is said once, by the main window's thread.
int tellSettingsNotSaved(void* context) {
    Viewer* viewer = static_cast<Viewer*>(context);
    // Without a window (the tool modes) there is no one to tell; the next
    // failure tries again.
    if (!viewer || !mainWindow || !IsWindow(mainWindow)) return 0;
    if (GetWindowThreadProcessId(mainWindow, nullptr) != GetCurrentThreadId())
        return PostMessageA(mainWindow, WM_SETTINGS_NOT_SAVED, 0, 0) ? 1 : 0;
    viewer->saySettingsNotSaved();
    return 1;
}

}  // namespace

Viewer::Viewer(MillisecondClock clock)
    : clock_(clock ? clock : millisecondTime), currentFolderIndex_(-1), startFolderIndex_(-1),
      archiveEntryCount_(0), currentArchiveIndex_(-1), startArchiveIndex_(-1), source_(SOURCE_NONE),
      lastLoadTime_(0), job_(), cameraTransfer_(new CameraTransfer()), osd_(new OnScreenDisplay()),
      fileShell_{deleteFile, showFileProperties}, effectDialog_(nullptr), pointer_{-1, -1, -2, -2, 0, 0, 0}, placement_(), closing_(0) {
    charset_.setMode(0);
    InitCommonControls();
    pathToOpen_[0] = 0;
    job_.startTime = 0;
    job_.kind = 0;
    job_.done = 0;
    job_.saving = 0;
    job_.alphaMerged = 0;
    job_.nameWidth = 0;
    settingsStore_.reset(new SettingsStore(programFolder(), &settings_));
    settingsStore_->load();
    settingsStore_->setSaveFailureNotice(tellSettingsNotSaved, this);
    resetViewState();
    resetViewStateRecord(undoViewState_);
    setDialogDefaults(dialogDefaults_);
}

Viewer::~Viewer() {
    // A job on its way may be writing a file, and it works on the surfaces.
    waitForWorker(job_.worker.get());
    if (job_.worker) endBackgroundJob();
    job_.worker.reset();
    takeStartPicture(nullptr);
    cameraTransfer_.reset();
    faces_.reset();
    clearUndo();
    freeFolderList();
    freePlugins();
    // The rest goes in the order it was made backwards; the settings were
    // saved when the window closed.
}

int Viewer::initAfterWindow() {
    osd_->attach(mainWindow);

    input_.reset(new InputState(clock_));
    input_->attach(mainWindow);
    input_->bind(1, INPUT_DEVICE_MOUSE, 0);
    input_->setRepeat(1, MOUSE_BIT_LEFT, 500, 0);
    input_->reset();

    backBuffer_.reset(new BackBuffer(mainWindow));
    surfaceEngine_.reset(new SurfaceEngine(0, 0, 32));
    shapeDrawer_.reset(new ShapeDrawer(*surfaceEngine_));
    textRenderer_.reset(new TextRenderer(512));
    markOptionsFromSettings(settings_);
    if (settings_.showGrid) startPanelAnimation(6);
    initBackgroundMenu();
    disableDocumentMenus();
    updateTitle(-1);
    pointer_.dragging = 0;
    return 0;
}

void Viewer::saySettingsNotSaved() {
    char path[PATH_SIZE] = {};
    settingsStore_->settingsFilePath(path);
    std::string text = std::string(SETTINGS_NOT_SAVED) + path + SETTINGS_KEPT;
    // Over the dialog whose change it was (the preferences), else over the window.
    HWND owner = GetActiveWindow();
    setModalOpen(1);
    showMessageBox(owner ? owner : mainWindow, text.c_str(), messageCaption(), messageKindStyle(MESSAGE_FAILURE));
    setModalOpen(0);
}

SurfaceEngine* viewerSurfaceEngine() { return viewerInstance ? viewerInstance->surfaceEngine() : nullptr; }

void Viewer::setModalOpen(int on) {
    if (on) ++modalDepth_;
    else if (modalDepth_ > 0) --modalDepth_;
    if (modalDepth_ > 0) viewState_.flags |= VS_MODAL;
    else viewState_.flags &= ~VS_MODAL;
    // A camera that arrived meanwhile is transferred once the last one is closed.
    if (!on && modalDepth_ == 0) cameraTransfer_->resumeSync();
}

void Viewer::resetViewState() {
    resetViewStateRecord(viewState_);
    if (modalDepth_ > 0) viewState_.flags |= VS_MODAL;
}

void Viewer::freeFolderList() {
    folderList_.reset();
    osd_->forgetMarkers();
}

void Viewer::freePlugins() {
#if LM_BITS == 32
    freeArchiveEntries();
    unloadPlugins(plugins_.get());
#endif
    plugins_.reset();
}

int Viewer::passInputThrottle() {
    std::uint32_t now = clock_();
    // An interval of 0 or less (a damaged settings file) never throttles.
    int interval = settings_.inputInterval;
    if (interval > 0 && now - lastLoadTime_ < static_cast<std::uint32_t>(interval)) return 0;
    lastLoadTime_ = now;
    return 1;
}

int Viewer::isBusy() const { return (job_.worker || cameraTransfer_->isRunning()) ? 1 : 0; }

void Viewer::pollJob() {
    if (!job_.worker) return;
    int result = job_.worker->poll();
    if (result == POLL_RUNNING) return;
    finishJob(result);
}

void Viewer::finishJob(int result) {
    job_.worker.reset();
    if (frameTimer) frameTimer->reset(0.0f);
    if (job_.kind == JOB_SAVE || job_.kind == JOB_SAVE_AS) {
        endSave(result);
        onSaveFinished(result);
    } else if (job_.kind == JOB_FACE_DETECTION && result != 1) startPanelAnimation(5);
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
    UINT count = droppedFileCount(drop);
    std::string refused;  // the folder of the first item whose name cannot be spelled
    bool anyRefused = false;
    for (UINT i = 0; i < count; ++i) {
        char path[PATH_SIZE] = {};
        // A longer path would be cut, a name the code page cannot spell
        // converted: either would name another file.
        const int read = droppedFile(drop, i, path);
        if (read == PATH_UNSPELLABLE && !anyRefused) {
            anyRefused = true;
            refused = path;
        }
        if (read != 0) continue;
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
            CommandLine arguments;
            if (programFilePath(LM_BITS == 64 ? "lm64.exe" : "lm32.exe", program) == 0 &&
                arguments.addPath(path) == 0)
                runProgram(program, arguments, 0, nullptr);
        }
    }
    DragFinish(drop);
    if (anyRefused) tellUnusable(unspellablePathText(refused.c_str()));
}
