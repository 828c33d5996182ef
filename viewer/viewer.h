// The one application object of the viewer. It is made before the main
// window (settings, dialog defaults, view state), finished after it
// (surface engine, fonts, back buffer, input state, menu check marks) and
// deleted after the message loop.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/sjis_string.h"
#include "shell/hot_spot_list.h"
#include "shell/settings.h"
#include "shell/tween.h"
#include "viewer/view_state.h"

class BackBuffer;
class GdiFont;
class InputState;
class KeyedList;
class ListView;
class ShapeDrawer;
class SurfaceEngine;
class TextRenderer;
class WorkerThread;

const int PANEL_TWEEN_COUNT = 10;

// Surface ids the viewer keeps its pictures under.
const int SURFACE_VIEW = 0;           // the window-sized view
const int SURFACE_IMAGE = 1;          // the picture
const int SURFACE_ALPHA = 2;          // its alpha channel as a gray picture
const int SURFACE_WORK = 3;
const int SURFACE_SECOND = 4;
const int SURFACE_PREVIEW = 5;        // the effect preview stage
const int SURFACE_CUT = 14;
const int SURFACE_UNDO_IMAGE = 17;
const int SURFACE_UNDO_ALPHA = 18;
const int SURFACE_BACKGROUND = 19;    // the background picture
const int SURFACE_PROGRESS_TEXT = 20; // 20 the job's name, 21 its time
const int SURFACE_SPRITE = 30;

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

// What is shown.
const int SOURCE_NONE = 0;
const int SOURCE_FILE = 1;
const int SOURCE_ARCHIVE_ENTRY = 2;

class Viewer {
public:
    // Loads the settings file below programFolder(), writing the defaults when
    // it is missing or not accepted.
    Viewer();
    // Waits for a background job that is still running before anything it
    // uses is freed; the settings are not saved here.
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // Once, after the main window, its menu and scroll bars exist. 0.
    int initAfterWindow();

    DialogDefaults& dialogDefaults() { return dialogDefaults_; }
    ViewState& viewState() { return viewState_; }
    SurfaceEngine* surfaceEngine() const { return surfaceEngine_; }
    TextRenderer* textRenderer() const { return textRenderer_; }
    KeyedList* plugins() const { return plugins_; }
    SettingsStore* settingsStore() const { return settingsStore_; }
    Settings& settings() { return settings_; }
    InputState* input() const { return input_; }
    const char* pathToOpen() const { return pathToOpen_; }
    BackBuffer* backBuffer() const { return backBuffer_; }
    GdiFont* osdFont(int n) const { return n >= 0 && n < 3 ? osdFonts_[n] : nullptr; }
    Tween& tween(int n) { return tweens_[n]; }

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
    // Starts job(0) on a new worker thread as the viewer's one job; 1 when
    // the thread cannot be made.
    int startJob(int (*job)(int), int kind);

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
    // The menu item, unless its command is not available in this program yet.
    void enableMenu(int id, int on);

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
    // The save job's work on the worker thread; 0 saved, 1 failed.
    int runSaveJob();

    // ---- undo (viewer/viewer_undo.cpp) ----
    void takeUndoSnapshot(const char* caption);
    void popUndoCaption();
    void undo();
    void clearUndo();
    int undoCaptionCount() const;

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

    // ---- later commands ----
    void runMouseAction(int slot);
    void transferPhotos();
    void ejectCamera();

private:
    void setMenuChecksFromSettings();
    // Folder navigation: step +1 or -1 from the shown file, or from the far end.
    void walkFolder(int step, int fromEnd, int throttle);
    // 1 when a zoom or navigation step may run now (the input interval has
    // passed since the last load or step); a run takes the time stamp.
    int passInputThrottle();
    int saveNow(int kind);


    CharsetMode charset_;
    SettingsStore* settingsStore_;
    Settings settings_;
    DialogDefaults dialogDefaults_;
    ViewState viewState_;
    KeyedList* plugins_;
    KeyedList* archivePlugins_;
    KeyedList* archiveEntries_;
    KeyedList* folderList_;
    KeyedList* markerList_;
    int currentFolderIndex_;
    int startFolderIndex_;
    char pathToOpen_[PATH_SIZE];
    int archiveEntryCount_;
    int currentArchiveIndex_;
    int startArchiveIndex_;
    int source_;
    std::uint32_t jobStartTime_;
    int jobKind_;
    volatile int jobDone_;
    int jobNameWidth_;
    WorkerThread* job_;
    WorkerThread* transferJob_;
    HWND transferDialog_;
    std::uint32_t lastLoadTime_;
    BackBuffer* backBuffer_;
    GdiFont* osdFonts_[3];
    SurfaceEngine* surfaceEngine_;
    TextRenderer* textRenderer_;
    ShapeDrawer* shapeDrawer_;
    Tween tweens_[PANEL_TWEEN_COUNT];
    ListView* exifListView_;
    HWND effectDialog_;
    int dragging_;
    int dragStartX_;
    int dragStartY_;
    HotSpotList hotSpots_;
    HotSpot windowSpot_;  // the one rectangle of hotSpots_
    InputState* input_;
    int previousCursorX_;
    int previousCursorY_;
    int cursorX_;
    int cursorY_;
    int cursorImageX_;
    int cursorImageY_;
    int centringX_;
    int centringY_;
    KeyedList* undoCaptions_;
    ViewState undoViewState_;
    int closing_;  // set while closeImage runs its save question
    int histogramSource_;
    int histogramMask_;
    std::uint32_t histogram_[4][256];
    std::uint32_t histogramMax_[4];
    KeyedList* batchOperations_;
    KeyedList* batchNames_;
    KeyedList* faces_;
};

// The one Viewer's surface engine, which the viewer's skinned dialogs draw
// with; null before the Viewer's second stage.
SurfaceEngine* viewerSurfaceEngine();

// 1 when a WM_DEVICECHANGE reports the arrival of the camera's volume.
int isCameraVolumeArrival(WPARAM wParam, LPARAM lParam, const char* cameraLocation);
