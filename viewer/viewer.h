// The one application object of the viewer. It is made before the main
// window (settings, dialog defaults, view state), finished after it
// (surface engine, fonts, back buffer, input state, menu check marks) and
// deleted after the message loop.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/sjis_string.h"
#include "viewer/hot_spot_list.h"
#include "viewer/settings.h"
#include "viewer/tween.h"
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

    // Dialog skins: pictures of the embedded image archive in surfaces 40-57,
    // each dialog's client-sized background and button drawing in 70-77.
    int loadSkin(int firstSurface, int count, int firstEntry);
    void freeSkin(int firstSurface, int count);
    void paintSkinBackground(HWND dialog, HDC dc, int backgroundSurface, int pictureSurface);
    void drawSkinButton(HWND dialog, const DRAWITEMSTRUCT* item, int buttonSurface, int stripSurface);

    // Frame tick, painting, commands and the document. The first two lines
    // of tick (job poll, nothing without a picture) are here; the rest of
    // these arrive with the view, the dispatcher and the open road.
    void tick(int target);
    void paint(HWND window);
    void onCommand(WPARAM wParam);
    int open(const char* path, int archiveIndex, int loadMode, const void* record);
    void closeImage(int shrink);
    void toggleFullScreen(int mode);
    void runMouseAction(int slot);
    void setBackgroundImage(const char* path);
    void clearUndo();
    void initBackgroundMenu();
    void checkZoomFilterItem();
    void onSaveFinished(int result);
    void startPanelAnimation(int index);
    void transferPhotos();
    void ejectCamera();

private:
    void setMenuChecksFromSettings();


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
    int histogramSource_;
    int histogramMask_;
    std::uint32_t histogram_[4][256];
    std::uint32_t histogramMax_[4];
    KeyedList* batchOperations_;
    KeyedList* batchNames_;
    KeyedList* faces_;
};

// 1 when a WM_DEVICECHANGE reports the arrival of the camera's volume.
int isCameraVolumeArrival(WPARAM wParam, LPARAM lParam, const char* cameraLocation);
