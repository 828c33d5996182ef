// The View menu's commands: grid, channels, background, window, zoom.
#include "viewer/view_commands.h"

#include <cstdio>
#include <cstring>

#include "core/dialog_fields.h"
#include "core/file_system.h"
#include "core/modeless_dialog.h"
#include "core/window_placement.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "surface/operations.h"
#include "surface/surface_engine.h"
#include "viewer/menu_state.h"
#include "viewer/viewer.h"

// ---- zoom steps ----

static const int FINE_STEP = 2560;        // 10 %
static const int SMALL_STEP = 6400;       // 25 %, up to 100 %
static const int MIDDLE_STEP = 25600;     // 100 %, up to 800 %
static const int LARGE_STEP = 102400;     // 400 %, above 800 %
static const int EIGHT_HUNDRED = 204800;  // 800 %

static int roundDown(int zoom, int step) { return zoom / step * step; }

// Steps land on multiples of the step size instead of adding to an odd zoom: a fine step from
// 25700 gives 28160, or 110 %. The fine limit is tested on the unrounded sum, so the last zoom it
// accepts is 407040.
int zoomInStep(int zoom, int fine) {
    if (fine) {
        if (zoom + FINE_STEP > ZOOM_LARGEST) return -1;
        return roundDown(zoom, FINE_STEP) + FINE_STEP;
    }
    // 30 % (7680) goes to 50 %, not 55 %.
    if (zoom < ZOOM_100_PERCENT) return roundDown(zoom, SMALL_STEP) + SMALL_STEP;
    // Since 1600 % is itself a multiple of 400 %, a zoom just below it steps to exactly 409600 and
    // cannot pass it.
    if (zoom >= EIGHT_HUNDRED) {
        if (zoom >= ZOOM_LARGEST) return -1;
        return roundDown(zoom, LARGE_STEP) + LARGE_STEP;
    }
    return roundDown(zoom, MIDDLE_STEP) + MIDDLE_STEP;
}

int zoomOutStep(int zoom, int fine) {
    int step;
    if (fine) {
        // The lowest zoom a fine step accepts is 2816, or 11 %; it lands on 2560, and from there
        // the next step is refused.
        if (zoom - FINE_STEP < ZOOM_ONE_PERCENT) return -1;
        step = FINE_STEP;
    } else {
        if (zoom <= SMALL_STEP) return -1;
        // Each upper bound belongs to the finer step below it, so leaving 100 % goes to 75 % and
        // leaving 800 % to 700 %, the reverse of zooming in.
        step = zoom <= ZOOM_100_PERCENT ? SMALL_STEP : zoom <= EIGHT_HUNDRED ? MIDDLE_STEP : LARGE_STEP;
    }
    // A zoom between two steps first lands on the lower one.
    if (zoom % step != 0) return roundDown(zoom, step);
    return zoom - step;
}

void formatZoomPercent(int zoom, char* out, int size) {
    if (!out || size <= 0) return;
    // 25600 and 25601 both give "100", while 25728 gives "100.50".
    if ((zoom & 0xFF) == 0 || (zoom & 0xFF) == 1) std::snprintf(out, size, "%d", zoom / 256);
    else std::snprintf(out, size, "%.2f", zoom / 256.0);
}

// ---- the zoom dialog ----

static const SkinButton ZOOM_BUTTONS[] = {{SKIN_OK, SURFACE_SKIN + 1}, {SKIN_CANCEL, SURFACE_SKIN + 2}};
// Pictures 53 to 55 of the image archive: background, OK, Cancel.
static const DialogSkin ZOOM_SKIN = {SURFACE_SKIN, 3, 53, SURFACE_SKIN, ZOOM_BUTTONS, 2};

INT_PTR CALLBACK zoomDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (handleSkinMessage(dialog, message, wParam, lParam, ZOOM_SKIN, viewerSurfaceEngine(), &result)) return result;
    switch (message) {
    case WM_INITDIALOG: {
        // The pointer is kept for the OK branch, which writes through it, so the int must outlive
        // the dialog.
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        placeWindow(mainWindow, dialog, 0, 0, PLACE_CLIENT_ORIGIN | PLACE_CENTRE);
        const int* zoom = reinterpret_cast<const int*>(lParam);
        char text[32];
        formatZoomPercent(zoom ? *zoom : ZOOM_100_PERCENT, text, sizeof text);
        SetDlgItemTextA(dialog, IDC_ZOOM_VALUE, text);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        return skinStaticColors(reinterpret_cast<HDC>(wParam));
    case WM_COMMAND:
        if (handleSkinKeys(dialog, wParam)) return TRUE;
        if (LOWORD(wParam) == SKIN_OK) {
            // The field is clamped before it is read, so that the stored zoom stays in the range
            // of the zoom steps. The cast below drops what is under 1/256 percent: 33.33 becomes
            // 8532.
            clampFloatField(dialog, IDC_ZOOM_VALUE, 1.0f, 1600.0f);
            float percent = readFloatField(dialog, IDC_ZOOM_VALUE);
            int* zoom = reinterpret_cast<int*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
            if (zoom) *zoom = static_cast<int>(percent * 256.0f);
            EndDialog(dialog, DIALOG_OK);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

int runZoomDialog(HWND owner, int* zoom) {
    return runModalDialog(owner, IDD_ZOOM, zoomDialogProc, zoom);
}

// ---- helpers ----

// Surface the chosen background picture is loaded into first, so that a
// picture that does not load leaves the current background as it is.
static const int SURFACE_BACKGROUND_LOAD = 29;

static int isPictureSized(SurfaceEngine* engine, int id) {
    int w = 0, h = 0;
    return engine->getSize(id, &w, &h) == 0 && w > 0 && h > 0;
}

// Loads a picture into surface 19; 1 when it does not load (or has no
// pixels to tile), the surface then being gone.
static int loadBackgroundSurface(SurfaceEngine* engine, const char* path) {
    if (!engine || !path || !path[0]) return 1;
    if (engine->loadSurface(SURFACE_BACKGROUND, path, nullptr, 0, 0, 0, nullptr) == 0 &&
        isPictureSized(engine, SURFACE_BACKGROUND))
        return 0;
    // Removing what a failed load may have left keeps the mere existence of surface 19 a sign of a
    // usable picture, which setBackgroundMode relies on.
    engine->deleteSurface(SURFACE_BACKGROUND);
    return 1;
}

// Like loadBackgroundSurface, but a failure keeps the surface that was there.
static int replaceBackgroundSurface(SurfaceEngine* engine, const char* path) {
    if (!engine || !path || !path[0]) return 1;
    if (!engine->findSurface(SURFACE_BACKGROUND)) return loadBackgroundSurface(engine, path);
    int loaded = engine->loadSurface(SURFACE_BACKGROUND_LOAD, path, nullptr, 0, 0, 0, nullptr) == 0 &&
                 isPictureSized(engine, SURFACE_BACKGROUND_LOAD);
    if (loaded) {
        engine->swapSurfaces(SURFACE_BACKGROUND, SURFACE_BACKGROUND_LOAD);
        // The info is copied while surface 29 still exists; the deletion below takes it away
        // together with the old picture.
        engine->findSurface(SURFACE_BACKGROUND)->info = engine->findSurface(SURFACE_BACKGROUND_LOAD)->info;
    }
    engine->deleteSurface(SURFACE_BACKGROUND_LOAD);
    return loaded ? 0 : 1;
}

// ---- the commands ----

void Viewer::toggleGrid() {
    if (!menuBar) return;
    // toggleMark returns the new state, so the mark, the animation and the setting move together.
    if (toggleMark(IDM_VIEW_GRID)) {
        startPanelAnimation(6);
        settings_.showGrid = 1;
    } else {
        stopPanelAnimation(6);
        viewState_.flags |= VS_BACKGROUND_STALE;
        settings_.showGrid = 0;
    }
    settingsStore_->save();
}

void Viewer::selectChannel(int channel) {
    // The menu counts channels from 0, while the view state uses 1 and 2, the ids of the picture
    // and alpha surfaces.
    int shown = channel == 0 ? 1 : 2;
    if (viewState_.shownChannel == shown) return;
    markShownChannel(channel);
    viewState_.flags &= ~VS_PIP_BUILT;
    viewState_.shownChannel = shown;
}

void Viewer::toggleChannelMask(int channel) {
    static const int IDS[3] = {IDM_CHANNEL_SHOW_R, IDM_CHANNEL_SHOW_G, IDM_CHANNEL_SHOW_B};
    if (!menuBar || channel < 0 || channel > 2) return;
    settings_.showChannel[channel] = toggleMark(IDS[channel]);
    settingsStore_->save();
}

// An unchanged choice returns before the marks and the save; the other choice setters below follow
// the same pattern.
void Viewer::setInitialChannel(int channel) {
    if (settings_.initialChannel == channel) return;
    setChoiceMarks(channel, IDM_CHANNEL_INITIAL_RGB, IDM_CHANNEL_INITIAL_ALPHA);
    settings_.initialChannel = channel;
    settingsStore_->save();
}

void Viewer::setBackgroundMode(int mode) {
    if (settings_.backgroundMode == mode) return;
    // Picture mode needs a loaded surface 19. Without one the user is asked for a picture first,
    // and cancelling or a failed load leaves mode and marks as they were.
    if (mode == 1 && !(surfaceEngine_ && surfaceEngine_->findSurface(SURFACE_BACKGROUND)) &&
        chooseBackground(1) != 0)
        return;
    setChoiceMarks(mode, IDM_BACKGROUND_FILL, IDM_BACKGROUND_IMAGE);
    settings_.backgroundMode = mode;
    // chooseBackground may have saved already, but with the old mode.
    settingsStore_->save();
    viewState_.flags |= VS_BACKGROUND_STALE;
}

int Viewer::chooseBackground(int mode) {
    // Mode 1 asks for a picture, -1 for whatever kind is in use now, and another value for a
    // colour. Settings change only after the dialog and the load succeed, so a result of 1 means
    // they are as before.
    int picture = mode == 1 || (mode == -1 && !fillsBackground());
    if (picture) {
        char filter[8192] = {};
        buildFileFilter(filter, sizeof filter, 0);
        char file[PATH_SIZE] = "";
        setModalOpen(1);
        int chosen = chooseFile(mainWindow, 0, viewerMessage(29), file, filter, 1, nullptr, nullptr);
        // Cleared before the result is looked at, so that the early returns below cannot leave it
        // set.
        setModalOpen(0);
        if (chosen != 0) return 1;
        // The load comes before the path is stored, so the setting keeps its old path when the new
        // picture fails.
        if (replaceBackgroundSurface(surfaceEngine_.get(), file) != 0) return 1;
        lstrcpynA(settings_.backgroundPicture, file, sizeof settings_.backgroundPicture);
    } else {
        int red = 0, green = 0, blue = 0, alpha = 0;
        setModalOpen(1);
        int chosen = chooseColor(mainWindow, &red, &green, &blue, &alpha);
        setModalOpen(0);
        if (chosen != 0) return 1;
        settings_.backgroundColor[0] = static_cast<unsigned char>(red);
        settings_.backgroundColor[1] = static_cast<unsigned char>(green);
        settings_.backgroundColor[2] = static_cast<unsigned char>(blue);
        settings_.backgroundColor[3] = 0;
    }
    settingsStore_->save();
    viewState_.flags |= VS_BACKGROUND_STALE;
    return 0;
}

void Viewer::toggleFullScreen(int mode) {
    // An automatically chosen zoom belongs to the limits of the mode being left, so it goes back
    // to 100 % before the new fit. A zoom set by hand is reset too while either kind of automatic
    // scaling is on.
    if (shrinksLargePictures() || enlargesSmallPictures()) {
        viewState_.flags &= ~VS_FITTING;
        viewState_.zoomX = ZOOM_100_PERCENT;
        viewState_.zoomY = ZOOM_100_PERCENT;
    }
    if (viewState_.flags & VS_FULL_SCREEN) {
        viewState_.flags &= ~VS_FULL_SCREEN;
        if (mainWindow && menuHandle) SetMenu(mainWindow, menuHandle);
    } else {
        viewState_.flags |= VS_FULL_SCREEN;
        if (mainWindow) {
            // The menu lives on while it is off the window: the menu bar and
            // the accelerators still use it.
            HMENU menu = GetMenu(mainWindow);
            if (menu) menuHandle = menu;
            SetMenu(mainWindow, nullptr);
        }
    }
    // With mode 1 only the state and the menu change; the window is not fitted here.
    if (mode != 1) fitWindowToImage();
}

void Viewer::toggleAlwaysOnTop() {
    if (!menuBar) return;
    int on = toggleMark(IDM_WINDOW_ALWAYS_ON_TOP);
    // With no move and no size the zeros are ignored, and only the stacking order changes. Without
    // a window the setting is still saved.
    if (mainWindow)
        SetWindowPos(mainWindow, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    settings_.alwaysOnTop = on;
    settingsStore_->save();
}

void Viewer::refresh() {
    // Opening resets the view state that holds the path.
    char path[PATH_SIZE];
    int index = -1, loadMode = -1;
    if (source_ == SOURCE_ARCHIVE_ENTRY) {
        // An entry's name is text its archive gives, naming no file of ours:
        // the entry is read again from the archive by its index.
        lstrcpynA(path, viewState_.archivePath, sizeof path);
        // An index with load mode 0 is the same pair that "/a<n>" sets at startup; both stay -1
        // for a plain file.
        index = currentArchiveIndex_;
        loadMode = 0;
    } else {
        lstrcpynA(path, viewState_.path, sizeof path);
    }
    viewState_.flags |= VS_NAVIGATING;
    // Only a fitted picture clears the mark: after a refused close or a
    // failed open the next picture opens as a fresh one.
    if (open(path, index, loadMode, nullptr) != 0) viewState_.flags &= ~VS_NAVIGATING;
}

void Viewer::setAnchor(int anchor) {
    if (settings_.anchor == anchor) return;
    setChoiceMarks(anchor, IDM_WINDOW_ANCHOR_TOP_LEFT, IDM_WINDOW_ANCHOR_CENTRE);
    settings_.anchor = anchor;
    settingsStore_->save();
}

void Viewer::setPositionCorrection(int on) {
    if (settings_.keepOnScreen == on) return;
    setChoiceMarks(on, IDM_WINDOW_CORRECTION_OFF, IDM_WINDOW_CORRECTION_ON);
    settings_.keepOnScreen = on;
    settingsStore_->save();
}

void Viewer::zoomIn(int fine) {
    if (!isCommandEnabled(IDM_ZOOM_IN_STEP)) return;
    if (!passInputThrottle()) return;
    // The step starts from the horizontal zoom and is set on both axes, so differing zooms become
    // equal. A refused step, -1, leaves the zoom alone.
    int zoom = zoomInStep(viewState_.zoomX, fine);
    if (zoom >= 0) setZoom(zoom, zoom);
}

void Viewer::zoomOut(int fine) {
    if (!isCommandEnabled(IDM_ZOOM_OUT_STEP)) return;
    if (!passInputThrottle()) return;
    int zoom = zoomOutStep(viewState_.zoomX, fine);
    if (zoom >= 0) setZoom(zoom, zoom);
}

void Viewer::setZoom(int x, int y) {
    if (viewState_.zoomX == x && viewState_.zoomY == y) return;
    viewState_.zoomX = x;
    viewState_.zoomY = y;
    // The zoom is stored before the fit, and the dialogs are placed after it, because the fit may
    // change the main window they stand beside.
    fitWindowToImage();
    enableDocumentMenus();
    modelessDialogs[SLOT_EFFECT_DIALOG].placeBeside(mainWindow, 1, 0, 0);
    modelessDialogs[SLOT_FALLING_OBJECT].placeBeside(mainWindow, 1, 0, 0);
    viewState_.flags &= ~VS_PIP_BUILT;
}

void Viewer::showZoomDialog() {
    int zoom = viewState_.zoomX;
    setModalOpen(1);
    int result = runZoomDialog(mainWindow, &zoom);
    setModalOpen(0);
    if (result == 0) setZoom(zoom, zoom);
}

void Viewer::setZoomFilter(int filter) {
    if (settings_.zoomFilter == filter) return;
    settings_.zoomFilter = filter;
    // This reads the setting, so the new filter has to be stored first.
    checkZoomFilterItem();
    settingsStore_->save();
}

void Viewer::checkZoomFilterItem() { markZoomFilter(settings_.zoomFilter); }

// The :: picks the free function; without it the member would call itself forever.
int Viewer::zoomFilterFlags() const { return ::zoomFilterFlags(); }

void Viewer::setAutoScaling(int which) {
    if (!menuBar) return;
    // A which of 0 toggles enlarging, another value shrinking. The current zoom is not touched
    // here.
    if (which == 0) settings_.enlargeSmall = toggleMark(IDM_ZOOM_AUTO_ENLARGE_SMALL);
    else settings_.shrinkLarge = toggleMark(IDM_ZOOM_AUTO_SHRINK_LARGE);
    settingsStore_->save();
}

void Viewer::setZoomOnOpen(int mode) {
    if (settings_.zoomOnOpen == mode) return;
    setChoiceMarks(mode, IDM_ZOOM_ON_OPEN_ACTUAL, IDM_ZOOM_ON_OPEN_PREVIOUS);
    settings_.zoomOnOpen = mode;
    settingsStore_->save();
}

void Viewer::initBackgroundMenu() {
    // A picture that cannot be loaded falls back to filling. The stored path is kept and nothing
    // is saved here.
    if (settings_.backgroundMode != 0 && settings_.backgroundPicture[0] &&
        loadBackgroundSurface(surfaceEngine_.get(), settings_.backgroundPicture) == 0) {
        setChoiceMarks(1, IDM_BACKGROUND_FILL, IDM_BACKGROUND_IMAGE);
        return;
    }
    setChoiceMarks(0, IDM_BACKGROUND_FILL, IDM_BACKGROUND_IMAGE);
    settings_.backgroundMode = 0;
}

void Viewer::setBackgroundImage(const char* path) {
    // A path the settings field cannot hold whole would name another file.
    if (path && std::strlen(path) < sizeof settings_.backgroundPicture &&
        loadBackgroundSurface(surfaceEngine_.get(), path) == 0) {
        setChoiceMarks(1, IDM_BACKGROUND_FILL, IDM_BACKGROUND_IMAGE);
        settings_.backgroundMode = 1;
        lstrcpynA(settings_.backgroundPicture, path, sizeof settings_.backgroundPicture);
        settingsStore_->save();
        viewState_.flags |= VS_BACKGROUND_STALE;
        if (mainWindow) SetForegroundWindow(mainWindow);
        return;
    }
    // Reached for a null or too long path as well as a failed load. Filling takes over, while the
    // stored path is kept and nothing is saved.
    setChoiceMarks(0, IDM_BACKGROUND_FILL, IDM_BACKGROUND_IMAGE);
    settings_.backgroundMode = 0;
}
