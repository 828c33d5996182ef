// The one application object of the viewer. It is made before the main
// window (settings, dialog defaults, view state), finished after it
// (surface engine, fonts, back buffer, input state, menu check marks) and
// deleted after the message loop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "core/sjis_string.h"
#include "shell/millisecond_clock.h"
#include "shell/settings.h"
#include "viewer/surface_ids.h"
#include "viewer/view_layout.h"
#include "viewer/view_state.h"

class BackBuffer;
class CameraTransfer;
class InputState;
class KeyedList;
class ListView;
class OnScreenDisplay;
class ShapeDrawer;
class SurfaceEngine;
class TextRenderer;
class WorkerThread;
struct PictureEdit;

// The size of a new picture: dialog 148 fills it, paste passes one.
struct NewImageRecord {
    std::int32_t width;
    std::int32_t height;
    std::int32_t bits;  // 24 or 32
};

// The view is never smaller than this client area.
const int MIN_CLIENT_WIDTH = 400;
const int MIN_CLIENT_HEIGHT = 300;

// Job kinds of the viewer's one background job.
const int JOB_SAVE = 0;
const int JOB_SAVE_AS = 1;
const int JOB_FACE_DETECTION = 2;

// What the save job writes besides the picture, fixed when it starts.
const int SAVE_WITH_ALPHA = 0x1;

// What is shown.
const int SOURCE_NONE = 0;
const int SOURCE_FILE = 1;
const int SOURCE_ARCHIVE_ENTRY = 2;

// How an edit ends: only the modified mark (the picture kept its size), or
// with the window fitted to the picture and the menus updated, or that and
// the view back at 100 % without rotation.
const int FINISH_MODIFIED = 0;
const int FINISH_REFIT = 1;
const int FINISH_RESET_VIEW = 2;

class Viewer {
public:
    // Loads the settings file below programFolder(), writing the defaults when
    // it is missing or not accepted. Every time the viewer reads (load times,
    // the input throttle, the job's progress) comes from clock.
    explicit Viewer(MillisecondClock clock = millisecondTime);
    // Waits for a background job that is still running before anything it
    // uses is freed; the settings are not saved here.
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // Once, after the main window, its menu and scroll bars exist. 0.
    int initAfterWindow();

    DialogDefaults& dialogDefaults() { return dialogDefaults_; }
    ViewState& viewState() { return viewState_; }
    SurfaceEngine* surfaceEngine() const { return surfaceEngine_.get(); }
    TextRenderer* textRenderer() const { return textRenderer_.get(); }
    KeyedList* plugins() const { return plugins_.get(); }
    SettingsStore* settingsStore() const { return settingsStore_.get(); }
    Settings& settings() { return settings_; }
    InputState* input() const { return input_.get(); }
    const char* pathToOpen() const { return pathToOpen_; }
    BackBuffer* backBuffer() const { return backBuffer_.get(); }
    OnScreenDisplay& osd() { return *osd_; }
    // The cursor in picture pixels and the full-screen centring of the last frame.
    const ViewPlacement& placement() const { return placement_; }

    int isModalOpen() const { return (viewState_.flags & VS_MODAL) ? 1 : 0; }
    void setModalOpen(int on);
    void resetViewState();
    void freeFolderList();
    void freePlugins();

    // Background work. isBusy is 1 while the viewer's job or the camera
    // transfer runs; pollJob collects a finished job's result.
    int isBusy() const;
    void pollJob();
    void finishJob(int result);
    // Starts job(argument) on a new worker thread as the viewer's one job; 1
    // when the thread cannot be made.
    int startJob(int (*job)(int), int kind, int argument = 0);

    // Mouse and key hooks of the window procedure; nothing before the input state exists.
    void onLeftButtonDown();
    void onLeftButtonUp();
    void onRightButtonDown();
    void onRightButtonUp();
    void onMiddleButtonDown();
    void onMiddleButtonUp();
    void onXButtonDown(WPARAM wParam);
    void onXButtonUp(WPARAM wParam);
    void onKeyDown(WPARAM wParam, LPARAM lParam);
    void onDropFiles(HDROP drop);

    // ---- the frame tick and composition (viewer/viewer_view.cpp) ----
    // target: SURFACE_VIEW, or SURFACE_CUT when Cut composes the view.
    void tick(int target);
    void paint(HWND window);
    void drawBackground(int target, int zoomed);
    int isAlphaCompositeView() const;
    void startPanelAnimation(int index);
    void stopPanelAnimation(int index);

    // ---- commands and menu state (viewer/viewer_commands.cpp) ----
    void onCommand(WPARAM wParam);
    // The development tools' items: their window opens with this viewer's
    // engine and text renderer.
    void onToolsCommand(int id);
    // -1 the build tag alone, 0 the picture's title, 1 marked modified.
    void updateTitle(int mode);
    void setModified(int flag);
    void markModified(int flag);
    void fitWindowToImage();
    void enableDocumentMenus();
    void disableDocumentMenus();
    void selectInitialChannel();
    void setNavigationLoop(int flag);
    void exit();
    void scrollToTopOrBottom(int action);

    // ---- opening, closing and navigation (viewer/viewer_document.cpp) ----
    // path "<dialog>" asks first; loadMode -1 opens a file. 0 opened, 1 when
    // nothing is open afterwards, 2 when the shown picture stayed (the dialog
    // was cancelled or the picture could not be closed).
    int open(const char* path, int archiveIndex, int loadMode, const void* record);
    int loadImage(const char* path, int loadMode);
    // 0 closed; 1 when the save asked for on closing failed and the picture stays.
    int closeImage(int shrink);
    void closeAll();
    // 0 a new picture is open, 1 failed, 2 cancelled.
    int newImage(const NewImageRecord* record);
    void openFirstFile();
    void openPreviousFile(int throttle);
    void openNextFile(int throttle);
    void openLastFile();
    void buildFolderList();
    // Pieces of NUL-terminated text in a zeroed buffer of size bytes; mode 0
    // the Open filter, 1 the Save As filter.
    void buildFileFilter(char* buffer, int size, int mode);

    // ---- saving and the background job (viewer/viewer_save.cpp) ----
    int save(const SaveChoice* record, int synchronous);
    int saveAs(int synchronous);
    int showImageFormatDialog(HWND owner, SaveChoice* record);
    void onSaveFinished(int result);
    void drawJobProgress(int target);
    // The save job's work, with the SAVE_ flags fixed when it started; 0
    // saved, 1 failed. It reads no menu: it runs on the worker thread.
    int runSaveJob(int flags);

    // ---- undo (viewer/viewer_undo.cpp) ----
    void takeUndoSnapshot(const char* caption);
    void popUndoCaption();
    void undo();
    void clearUndo();
    int undoCaptionCount() const;

    // ---- the editing pattern (viewer/viewer_edit.cpp) ----
    // Every editing command is the undo snapshot under its caption, the edit
    // of each channel of the picture, and one of the FINISH_ endings;
    // editPicture runs the three. A command that changes the view state
    // between them (the rotation angle) runs them one by one.
    int editPicture(const char* caption, const PictureEdit& edit, int finish);
    // The edit on the picture and, when it has one, its alpha channel. 1
    // when it failed: the picture and the view are put back from the
    // snapshot just taken and its caption is dropped.
    int editChannels(const PictureEdit& edit);
    // The picture's size goes into the view state (FINISH_REFIT and
    // FINISH_RESET_VIEW), the window is fitted, the menus follow the picture,
    // and the picture is marked modified.
    void finishEdit(int finish);

    // ---- view menu commands (viewer/view_commands.cpp) ----
    void toggleGrid();
    void selectChannel(int channel);
    void toggleChannelMask(int channel);
    void setInitialChannel(int channel);
    void setBackgroundMode(int mode);
    int chooseBackground(int mode);
    void toggleFullScreen(int mode);
    void toggleAlwaysOnTop();
    void refresh();
    void setAnchor(int anchor);
    void setPositionCorrection(int on);
    void zoomIn(int fine);
    void zoomOut(int fine);
    void setZoom(int x, int y);
    void showZoomDialog();
    void setZoomFilter(int filter);
    void checkZoomFilterItem();
    int zoomFilterFlags() const;
    void setAutoScaling(int which);
    void setZoomOnOpen(int mode);
    void initBackgroundMenu();
    void setBackgroundImage(const char* path);

    // ---- on-screen panels, markers and the hyper list (viewer/viewer_osd.cpp) ----
    void toggleFps();
    void toggleCursorInfo();
    void togglePip();
    void setPipContent(int content);  // 0 the whole picture, 1 around the cursor
    void toggleHistogram();
    void toggleFileInfo();
    void toggleCameraInfo();
    void toggleHyperList();
    void cycleMarker();
    void clearAllMarkers();
    // Each frame of the view, in this order.
    void refreshHyperList();
    void drawHyperList();
    void drawOsd();
    void buildCursorInfoPanel();
    void updateCursorInfoText();
    void buildPipPanel();
    void buildFileInfoPanel();
    void buildCameraInfoPanel();
    void buildMarkerList();
    void freeMarkerList();
    void closeHyperList();

    // ---- later commands ----
    void runMouseAction(int slot);
    void transferPhotos();
    void ejectCamera();
    void setAutoSync(int flag);
    void setTransferMethod(int method);
    CameraTransfer& cameraTransfer() { return *cameraTransfer_; }

private:
    // The window step of fitWindowToImage: what fitWindow decided, applied
    // to the scroll bars, the view surface, the back buffer and the window.
    void applyWindowFit(const WindowFit& fit);
    // Folder navigation: step +1 or -1 from the shown file, or from the far end.
    void walkFolder(int step, int fromEnd, int throttle);
    // 1 when a zoom or navigation step may run now (the input interval has
    // passed since the last load or step); a run takes the time stamp.
    int passInputThrottle();
    int saveNow(int kind, int flags);
    // The SAVE_ flags of a save starting now.
    int saveFlags() const;
    // The picture's surfaces and the fields undo restores, from the snapshot.
    void restoreSnapshot();

    // The viewer's one background job.
    struct Job {
        std::unique_ptr<WorkerThread> worker;  // non-null while a job runs
        std::uint32_t startTime;
        int kind;
        volatile int done;  // set by a save that wrote the shown file
        int nameWidth;      // of the name in the progress box
    };
    // The mouse as the frame tick last saw it.
    struct Pointer {
        int x, y;                  // client coordinates; -1 at start
        int previousX, previousY;  // one tick earlier; -2 at start
        int dragging;              // the left button drags the picture
        int dragStartX, dragStartY;
    };

    CharsetMode charset_;
    MillisecondClock clock_;
    std::unique_ptr<SettingsStore> settingsStore_;
    Settings settings_;
    DialogDefaults dialogDefaults_;
    ViewState viewState_;
    std::unique_ptr<KeyedList> plugins_;
    std::unique_ptr<KeyedList> archivePlugins_;
    std::unique_ptr<KeyedList> archiveEntries_;
    std::unique_ptr<KeyedList> folderList_;
    int currentFolderIndex_;
    int startFolderIndex_;
    char pathToOpen_[PATH_SIZE];
    int archiveEntryCount_;
    int currentArchiveIndex_;
    int startArchiveIndex_;
    int source_;
    std::uint32_t lastLoadTime_;
    Job job_;
    std::unique_ptr<CameraTransfer> cameraTransfer_;
    std::unique_ptr<BackBuffer> backBuffer_;
    std::unique_ptr<SurfaceEngine> surfaceEngine_;
    std::unique_ptr<TextRenderer> textRenderer_;
    std::unique_ptr<ShapeDrawer> shapeDrawer_;
    std::unique_ptr<InputState> input_;
    std::unique_ptr<OnScreenDisplay> osd_;
    std::unique_ptr<ListView> exifListView_;
    HWND effectDialog_;
    Pointer pointer_;
    ViewPlacement placement_;
    std::unique_ptr<KeyedList> undoCaptions_;
    ViewState undoViewState_;
    int closing_;  // set while closeImage runs its save question
    std::unique_ptr<KeyedList> faces_;
    std::unique_ptr<KeyedList> batchOperations_;
    std::unique_ptr<KeyedList> batchNames_;
};

// The one Viewer's surface engine, which the viewer's skinned dialogs draw
// with; null before the Viewer's second stage.
SurfaceEngine* viewerSurfaceEngine();

// 1 when a WM_DEVICECHANGE reports the arrival of the camera's volume.
int isCameraVolumeArrival(WPARAM wParam, LPARAM lParam, const char* cameraLocation);
