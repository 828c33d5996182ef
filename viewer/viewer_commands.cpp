// The command dispatcher and the menu state around it: which items an open
// picture enables, the title with the modified mark, and sizing the window
// to the zoomed picture.
#include "viewer/viewer.h"

#include <cstdio>

#include "core/back_buffer.h"
#include "core/scroll_bar.h"
#include "core/window_placement.h"
#include "resources/resource.h"
#include "shell/process_objects.h"
#include "surface/surface_engine.h"
#include "tools/tool_modes.h"
#include "viewer/about_dialog.h"
#include "viewer/effect_table.h"
#include "viewer/information_dialogs.h"
#include "viewer/main_window.h"
#include "viewer/menu_state.h"
#include "viewer/on_screen_display.h"
#include "viewer/plugin_dialogs.h"
#include "viewer/preferences_dialog.h"

// Turns a menu id into a call on the viewer and drops ids that arrive while a job runs, a modal
// dialog is open or the item is disabled. Ids the switch does not list go to the effect table
// first and then to the tool windows, which call back into the viewer through a set of plain
// functions. The title, the menu state and the window size follow from viewState_, whose flags
// carry facts from one call to the next. A window fit gathers metrics, lets fitWindow decide,
// stores the zoom and only then applies the result, because the title prints the stored zoom.
void Viewer::onCommand(WPARAM wParam) {
    // The high word tells a menu click from an accelerator key; dropping it sends both down the
    // same path.
    int id = LOWORD(wParam);
    if (isBusy() || isModalOpen()) return;
    if (!isCommandEnabled(id)) return;
    switch (id) {
    case IDM_FILE_NEW: newImage(nullptr); break;
    case IDM_FILE_OPEN_IMAGE: open("<dialog>", -1, -1, nullptr); break;
    case IDM_FILE_OPEN_FIRST: openFirstFile(); break;
    case IDM_FILE_OPEN_PREVIOUS: openPreviousFile(1); break;
    case IDM_FILE_OPEN_NEXT: openNextFile(1); break;
    case IDM_FILE_OPEN_LAST: openLastFile(); break;
    case IDM_FILE_LOOP_OFF: setNavigationLoop(0); break;
    case IDM_FILE_LOOP_ON: setNavigationLoop(1); break;
    case IDM_FILE_CLOSE: closeImage(1); break;
    case IDM_FILE_CLOSE_ALL: closeAll(); break;
    case IDM_FILE_SAVE: save(nullptr, 0); break;
    case IDM_FILE_SAVE_AS: saveAs(0); break;
    case IDM_FILE_RECYCLE: deleteCurrentFile(1); break;
    case IDM_FILE_DELETE: deleteCurrentFile(0); break;
    case IDM_FILE_RENAME: renameFile(); break;
    case IDM_FILE_COPY_TO_FOLDER: copyToFolder(); break;
    case IDM_FILE_MOVE_TO_FOLDER: moveToFolder(); break;
    case IDM_FILE_PROPERTIES: openFileProperties(); break;
    case IDM_FILE_BATCH: batchProcess(); break;
    case IDM_FILE_INFO:
        // The dialog pumps messages, so onCommand can be entered again before it returns. The flag
        // makes the guard at the top drop such commands, and it has to be cleared afterwards or
        // later commands would be dropped too. The other bracketed dialogs below rely on the same
        // pair of calls.
        setModalOpen(1);
        runFileInfoDialog(mainWindow, this);
        setModalOpen(0);
        break;
    case IDM_FILE_CAMERA_INFO:
        setModalOpen(1);
        runCameraInfoDialog(mainWindow, this);
        setModalOpen(0);
        break;
    case IDM_FILE_EXIT: exit(); break;
    case IDM_EDIT_RESIZE: resizeImage(nullptr); break;
    case IDM_EDIT_CANVAS_SIZE: resizeCanvas(nullptr); break;
    case IDM_EDIT_CROP: crop(nullptr); break;
    case IDM_EDIT_TRIM: trim(nullptr); break;
    // Positive angles turn counter-clockwise, so left is 90 and right is -90.
    case IDM_EDIT_ROTATE_LEFT: rotateCanvas(90); break;
    case IDM_EDIT_ROTATE_180: rotateCanvas(180); break;
    case IDM_EDIT_ROTATE_RIGHT: rotateCanvas(-90); break;
    case IDM_EDIT_ROTATE_ANGLE: rotateByAngle(nullptr); break;
    case IDM_EDIT_FLIP_HORIZONTAL: flipCanvas(0); break;
    case IDM_EDIT_FLIP_VERTICAL: flipCanvas(1); break;
    case IDM_EDIT_AUTO_ROTATE_OFF: setAutoRotate(0); break;
    case IDM_EDIT_AUTO_ROTATE_EXIF: setAutoRotate(1); break;
    case IDM_EDIT_JOIN: join(nullptr); break;
    case IDM_EDIT_SPLIT: split(nullptr); break;
    case IDM_EDIT_LOSSLESS_ROTATE: losslessRotate(nullptr); break;
    case IDM_EDIT_UNDO: undo(); break;
    case IDM_ALPHA_NEW: newAlphaChannel(1); break;
    case IDM_ALPHA_DELETE: deleteAlphaChannel(1); break;
    case IDM_ALPHA_IMPORT: importAlphaChannel(nullptr); break;
    case IDM_ALPHA_SWAP_RGB: swapAlphaWithRgb(); break;
    case IDM_ALPHA_INVERT: invertAlphaChannel(); break;
    case IDM_CLIPBOARD_CUT: cutToClipboard(); break;
    case IDM_CLIPBOARD_COPY: copyToClipboard(); break;
    case IDM_CLIPBOARD_PASTE: pasteFromClipboard(); break;
    case IDM_RIGHT_CLICK_XY: setRightClickOption(0); break;
    case IDM_RIGHT_CLICK_RGB_DECIMAL: setRightClickOption(1); break;
    case IDM_RIGHT_CLICK_RGB_HEX: setRightClickOption(2); break;
    case IDM_VIEW_FPS: toggleFps(); break;
    case IDM_VIEW_CURSOR_INFO: toggleCursorInfo(); break;
    case IDM_VIEW_PIP: togglePip(); break;
    case IDM_VIEW_PIP_WHOLE: setPipContent(0); break;
    case IDM_VIEW_PIP_CURSOR: setPipContent(1); break;
    case IDM_VIEW_HISTOGRAM: toggleHistogram(); break;
    case IDM_VIEW_FILE_INFO: toggleFileInfo(); break;
    case IDM_VIEW_CAMERA_INFO: toggleCameraInfo(); break;
    case IDM_VIEW_FACE_NAVIGATION: toggleFaceNavigation(); break;
    case IDM_VIEW_MARKER_SET: cycleMarker(); break;
    case IDM_VIEW_MARKER_CLEAR_ALL: clearAllMarkers(); break;
    case IDM_VIEW_GRID: toggleGrid(); break;
    case IDM_VIEW_HYPER_LIST: toggleHyperList(); break;
    case IDM_CHANNEL_RGB: selectChannel(0); break;
    case IDM_CHANNEL_ALPHA: selectChannel(1); break;
    case IDM_CHANNEL_SHOW_R: toggleChannelMask(0); break;
    case IDM_CHANNEL_SHOW_G: toggleChannelMask(1); break;
    case IDM_CHANNEL_SHOW_B: toggleChannelMask(2); break;
    case IDM_CHANNEL_INITIAL_RGB: setInitialChannel(0); break;
    case IDM_CHANNEL_INITIAL_ALPHA: setInitialChannel(1); break;
    case IDM_BACKGROUND_FILL: setBackgroundMode(0); break;
    case IDM_BACKGROUND_IMAGE: setBackgroundMode(1); break;
    case IDM_BACKGROUND_CHOOSE: chooseBackground(-1); break;
    case IDM_WINDOW_FULL_SCREEN: toggleFullScreen(0); break;
    case IDM_WINDOW_ALWAYS_ON_TOP: toggleAlwaysOnTop(); break;
    case IDM_WINDOW_REFRESH: refresh(); break;
    case IDM_WINDOW_ANCHOR_TOP_LEFT: setAnchor(0); break;
    case IDM_WINDOW_ANCHOR_CENTRE: setAnchor(1); break;
    case IDM_WINDOW_CORRECTION_OFF: setPositionCorrection(0); break;
    case IDM_WINDOW_CORRECTION_ON: setPositionCorrection(1); break;
    case IDM_ZOOM_IN: zoomIn(0); break;
    case IDM_ZOOM_IN_STEP: zoomIn(1); break;
    case IDM_ZOOM_ACTUAL: setZoom(ZOOM_100_PERCENT, ZOOM_100_PERCENT); break;
    case IDM_ZOOM_OUT_STEP: zoomOut(1); break;
    case IDM_ZOOM_OUT: zoomOut(0); break;
    case IDM_ZOOM_SPECIFY: showZoomDialog(); break;
    case IDM_ZOOM_FILTER_NEAREST: setZoomFilter(0); break;
    case IDM_ZOOM_FILTER_BILINEAR: setZoomFilter(1); break;
    case IDM_ZOOM_FILTER_BICUBIC: setZoomFilter(2); break;
    case IDM_ZOOM_FILTER_LANCZOS2: setZoomFilter(3); break;
    case IDM_ZOOM_FILTER_LANCZOS3: setZoomFilter(4); break;
    case IDM_ZOOM_AUTO_ENLARGE_SMALL: setAutoScaling(0); break;
    case IDM_ZOOM_AUTO_SHRINK_LARGE: setAutoScaling(1); break;
    case IDM_ZOOM_ON_OPEN_ACTUAL: setZoomOnOpen(0); break;
    case IDM_ZOOM_ON_OPEN_PREVIOUS: setZoomOnOpen(1); break;
    case IDM_CAMERA_TRANSFER: transferPhotos(); break;
    case IDM_CAMERA_EJECT: ejectCamera(); break;
    case IDM_CAMERA_AUTO_SYNC_OFF: setAutoSync(0); break;
    case IDM_CAMERA_AUTO_SYNC_ON: setAutoSync(1); break;
    case IDM_CAMERA_TRANSFER_COPY: setTransferMethod(0); break;
    case IDM_CAMERA_TRANSFER_MOVE: setTransferMethod(1); break;
    case IDM_EXTERNAL_IMAGE_EDITOR_1: launchExternalApp(1); break;
    case IDM_EXTERNAL_IMAGE_EDITOR_2: launchExternalApp(2); break;
    case IDM_EXTERNAL_BINARY_EDITOR: launchExternalApp(3); break;
    case IDM_CLEAN_MAC_FILES: cleanMacFiles(); break;
    case IDM_MONITOR_ADJUSTMENT: showMonitorAdjustment(); break;
    case IDM_KEY_ASSIGNMENT:
        setModalOpen(1);
        runKeyAssignmentDialog(mainWindow, this);
        setModalOpen(0);
        break;
    case IDM_PREFERENCES:
        setModalOpen(1);
        runPreferencesDialog(mainWindow, this);
        setModalOpen(0);
        break;
    case IDM_HELP_MANUAL: openManual(); break;
    case IDM_HELP_HOME_PAGE: openHomePage(); break;
#if LM_BITS == 32
    case IDM_HELP_PLUGINS: runPluginDialog(mainWindow, this); break;
#endif
    case IDM_HELP_ABOUT:
        setModalOpen(1);
        runAboutDialog(mainWindow);
        setModalOpen(0);
        break;
    default:
        // A negative index means the id belongs to no effect, which leaves it to the tool windows.
        if (effectIndexOfMenu(id) >= 0) effectCommand(effectIndexOfMenu(id), 0);
        else onToolsCommand(id);
        break;
    }
}

namespace {

// What the tool windows may ask of the viewer. Nothing is opened or closed
// while a job works on the picture or a modal dialog of the viewer is open.
int isViewerFree() { return viewerInstance && !viewerInstance->isCommandUnderWay(); }

// Returns 1 without opening anything when the path is null or empty, when it equals the marker
// that the Open command passes to ask for a file, or when the viewer is not free. Otherwise the
// result is the one open() gives.
int openPictureForTools(const char* path) {
    // "<dialog>" would ask for a file instead; no file has that name.
    if (!path || !path[0] || lstrcmpA(path, "<dialog>") == 0 || !isViewerFree()) return 1;
    return viewerInstance->open(path, -1, -1, nullptr);
}

// Does nothing while the viewer is not free, and the caller is not told; it can ask isBusyForTools
// first.
void closePictureForTools() {
    if (isViewerFree()) viewerInstance->closeImage(1);
}

// Without a viewer the buffer stays as the caller passed it, so it should hold a valid string
// beforehand.
void buildOpenFilterForTools(char* buffer, int size) {
    if (viewerInstance) viewerInstance->buildFileFilter(buffer, size, 0);
}

// The conditional covers both tests: a missing viewer or a null path gives 1. Unlike opening, this
// does not ask whether the viewer is free.
int loadWithPluginsForTools(int id, const char* path) {
    return viewerInstance && path ? viewerInstance->loadPictureWithPlugins(id, path, 1) : 1;
}

// A missing viewer counts as busy too, since isViewerFree needs an instance.
int isBusyForTools() { return isViewerFree() ? 0 : 1; }

int checkPictureForTools(const char* path) { return viewerInstance ? viewerInstance->checkPictureFile(path) : 1; }

}  // namespace

// Both the engine and the text renderer are handed on by reference, so the command is ignored
// until both exist. The callbacks are installed before the window opens, so a tool can use them
// from its very first message.
void Viewer::onToolsCommand(int id) {
    if (!surfaceEngine_ || !textRenderer_) return;
    setViewerServices(
        ViewerServices{openPictureForTools, closePictureForTools, buildOpenFilterForTools, loadWithPluginsForTools,
                       isBusyForTools, checkPictureForTools});
    openToolWindow(id, *surfaceEngine_, *textRenderer_);
}

// A negative mode shows the build tag alone, 1 puts the modified mark in front of the path, and
// any other value shows the path without it. The angle is added only when it is not 0. A text
// longer than the buffer is cut at its end, so a very long path costs the zoom and the build tag
// first.
void Viewer::updateTitle(int mode) {
    if (!mainWindow) return;
    if (mode < 0) {
        SetWindowTextA(mainWindow, LM_BUILD_TAG);
        return;
    }
    const ViewState& vs = viewState_;
    char title[1024];
    const char* mark = mode == 1 ? "* " : "";
    // Zoom is kept as a percentage times 256: 25600 prints as 100.00 and 12800 as 50.00. Only the
    // horizontal zoom is shown.
    double zoom = vs.zoomX / 256.0;
    if (vs.angle == 0)
        std::snprintf(title, sizeof title, "%s%s (%.2f%% / %dx%d) - %s", mark, vs.path, zoom, vs.imageWidth,
                      vs.imageHeight, LM_BUILD_TAG);
    else
        std::snprintf(title, sizeof title, "%s%s (%.2f%% / %dx%d / %d) - %s", mark, vs.path, zoom,
                      vs.imageWidth, vs.imageHeight, vs.angle, LM_BUILD_TAG);
    SetWindowTextA(mainWindow, title);
}

// Sets the Save item as well as the mark; markModified alone leaves that item as it was.
void Viewer::setModified(int flag) {
    // A picture without a file of its own (new, archive entry) saves only through Save As.
    enableCommand(IDM_FILE_SAVE, flag && viewState_.archivePath[0] == 0);
    markModified(flag);
}

// Clearing the mark also drops the built file panel and overview and the histogram, but keeps the
// faces. The on-screen display must already exist, as osd_ is used without a test.
void Viewer::markModified(int flag) {
    updateTitle(flag ? 1 : 0);
    if (flag) viewState_.flags |= VS_MODIFIED;
    else viewState_.flags &= ~VS_MODIFIED;
    // Every edit marks the picture: the faces found in it before are gone,
    // and the next frame looks for them in the edited one.
    if (flag) forgetFaces();
    // The file panel and the overview show the edited picture.
    viewState_.flags &= ~(VS_FILE_PANEL_BUILT | VS_PIP_BUILT);
    osd_->invalidateHistogram();
}

void Viewer::disableDocumentMenus() {
    disableDocumentCommands();
    enableEffectMenus(0);
}

// Meant for an open picture: what gets enabled depends on its alpha channel, its format and
// whether it came from an archive.
void Viewer::enableDocumentMenus() {
    const ViewState& vs = viewState_;
    const PictureInfo* info = surfaceEngine_ ? surfaceEngine_->getPictureInfo(SURFACE_IMAGE) : nullptr;
    // Lossless work is offered for a JPEG whose width is a multiple of 8: 1600 leaves no remainder
    // and passes, 1604 leaves 4 and does not. Without an engine or picture info the test stops
    // early and gives 0.
    int lossless = info && info->formatId == FORMAT_JPEG && info->width % 8 == 0;
    enableDocumentCommands(vs.imageHasAlpha, lossless, vs.archivePath[0] != 0, source_ == SOURCE_ARCHIVE_ENTRY);
    enableEffectMenus(1);
}

// Starts in the alpha channel only if the picture has one and the setting asks for it. The menu
// mark and the shown channel are set from the same value so that they agree.
void Viewer::selectInitialChannel() {
    ViewState& vs = viewState_;
    int alpha = vs.imageHasAlpha && startsInAlphaChannel();
    markShownChannel(alpha);
    vs.shownChannel = alpha ? SURFACE_ALPHA : SURFACE_IMAGE;
}

// Serves settings with two values, shown as a pair of menu items. The field is a reference to the
// setting itself and is changed before the store is told to save.
void Viewer::setStoredChoice(int& field, int value, int first, int second) {
    // Any nonzero value becomes 1, so passing 5 to a field that holds 1 counts as no change.
    value = value ? 1 : 0;
    // An unchanged value returns before the marks are touched, so this cannot be used to draw the
    // marks for settings just loaded.
    if (value == field) return;
    setChoiceMarks(value, first, second);
    field = value;
    settingsStore_->save();
}

void Viewer::setNavigationLoop(int flag) { setStoredChoice(settings_.loop, flag, IDM_FILE_LOOP_OFF, IDM_FILE_LOOP_ON); }

// SendMessage returns only after the window has handled WM_CLOSE, so the window may already be
// gone when this comes back.
void Viewer::exit() {
    if (mainWindow) SendMessageA(mainWindow, WM_CLOSE, 0, 0);
}

// Action 13 goes to the top and 14 to the bottom; others are ignored. The busy and modal tests are
// repeated because this does not pass through onCommand.
void Viewer::scrollToTopOrBottom(int action) {
    if (isBusy() || isModalOpen() || !verticalBar) return;
    if (action == 13) verticalBar->onScroll(SB_TOP);
    else if (action == 14) verticalBar->onScroll(SB_BOTTOM);
}

// Collects everything fitWindow needs into one structure, so the decision itself is made from
// plain numbers. It can be entered again through the camera orientation step at its end.
void Viewer::fitWindowToImage() {
    ViewState& vs = viewState_;
    vs.flags &= ~VS_REPAINT;
    const DWORD frameStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    WindowFitInput in = {};
    in.zoomX = vs.zoomX;
    in.zoomY = vs.zoomY;
    in.shownWidth = vs.shownWidth;
    in.shownHeight = vs.shownHeight;
    in.fullScreen = (vs.flags & VS_FULL_SCREEN) != 0;
    // Set further down once a fit has scaled the picture, so the next fit learns that the current
    // zoom already comes from scaling.
    in.alreadyScaled = (vs.flags & VS_FITTING) != 0;
    in.shrinkLarge = shrinksLargePictures();
    in.enlargeSmall = enlargesSmallPictures();
    in.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    in.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Preset to the whole screen, which remains the answer if the work area cannot be read.
    RECT work = {0, 0, in.screenWidth, in.screenHeight};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    in.workWidth = work.right - work.left;
    in.workHeight = work.bottom - work.top;
    in.verticalBarWidth = GetSystemMetrics(SM_CXVSCROLL);
    in.horizontalBarHeight = GetSystemMetrics(SM_CYHSCROLL);
    in.dialogFrameWidth = GetSystemMetrics(SM_CXDLGFRAME);
    in.dialogFrameHeight = GetSystemMetrics(SM_CYDLGFRAME);
    in.captionHeight = GetSystemMetrics(SM_CYCAPTION);
    in.menuHeight = GetSystemMetrics(SM_CYMENU);
    in.gridSpacing = settings_.gridSpacing;
    in.gridDivisions = settings_.gridDivisions;
    // A bar that scrolls keeps its relative position; a new one starts centred.
    in.horizontalPercent = horizontalBar && horizontalBar->isScrollable() ? horizontalBar->positionPercent() : 50;
    in.verticalPercent = verticalBar && verticalBar->isScrollable() ? verticalBar->positionPercent() : 50;
    // Without a window the position and size stay 0 from the initialisation above.
    if (mainWindow) {
        RECT now = {};
        GetWindowRect(mainWindow, &now);
        in.windowX = now.left;
        in.windowY = now.top;
        in.windowWidth = now.right - now.left;
        in.windowHeight = now.bottom - now.top;
    }
    // Adjusting an empty client area leaves just the frame, with left and top negative. A result
    // of {-3, -45, 3, 3} gives 3, 45, 3 and 3 after the signs are turned. TRUE counts one row of
    // menu in the top part.
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, frameStyle, TRUE, 0);
    in.frameLeft = -frame.left;
    in.frameTop = -frame.top;
    in.frameRight = frame.right;
    in.frameBottom = frame.bottom;
    // Has to be read before applyWindowFit, which clears VS_NAVIGATING.
    in.keepCentre = !(vs.flags & VS_NAVIGATING) && keepsWindowCentre();
    WindowFit fit = fitWindow(in);
    // Stored before applyWindowFit, whose title update reads the zoom from here.
    vs.zoomX = fit.zoomX;
    vs.zoomY = fit.zoomY;
    if (fit.scaled) vs.flags |= VS_FITTING;
    applyWindowFit(fit);
    // Once per picture: its camera's orientation, whose turns fit the window again.
    if (!(vs.flags & VS_EXIF_ROTATED) && rotatesByExif()) {
        // Set before the turn, because turning fits the window again and would otherwise come back
        // to this step without end.
        vs.flags |= VS_EXIF_ROTATED;
        autoRotateFromExif();
    }
}

// Brings the bars, view surface, back buffer and window to one computed size, in that order. Each
// of these may be missing and is then skipped, but osd_ must exist.
void Viewer::applyWindowFit(const WindowFit& fit) {
    ViewState& vs = viewState_;
    const DWORD frameStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const int fullScreen = (vs.flags & VS_FULL_SCREEN) != 0;
    auto setBar = [](ScrollBar* bar, const ScrollRange& r) {
        if (bar) bar->setRange(r.total, r.page, r.lineStep, r.pageStep, r.position);
    };
    setBar(horizontalBar, fit.horizontal);
    setBar(verticalBar, fit.vertical);
    if (surfaceEngine_) {
        // The view surface is made anew at the new size, filled with the background colour, and
        // the clip rectangle is set to match, so drawing is bounded by the new size and not the
        // last one.
        surfaceEngine_->createSurface(SURFACE_VIEW, fit.viewWidth, fit.viewHeight, 0);
        const unsigned char* c = settings_.backgroundColor;
        surfaceEngine_->fillSurface(SURFACE_VIEW, c[0], c[1], c[2], c[3]);
        surfaceEngine_->clipRect().set(0, 0, fit.viewWidth, fit.viewHeight);
    }
    vs.flags |= VS_BACKGROUND_STALE;
    if (backBuffer_) {
        // The old buffer is released first, since its size belongs to the previous fit.
        backBuffer_->release();
        backBuffer_->create(fit.viewWidth, fit.viewHeight, 32, 0, 0);
    }

    if (mainWindow) {
        DWORD style = frameStyle | (fit.verticalBar ? WS_VSCROLL : 0) | (fit.horizontalBar ? WS_HSCROLL : 0);
        LONG_PTR current = GetWindowLongPtrA(mainWindow, GWL_STYLE);
        // Full screen drops the caption, system menu and minimise box but keeps the scroll bars
        // the fit asked for.
        DWORD windowStyle = fullScreen ? (style & ~frameStyle) : style;
        // Clears the bits decided here and keeps the rest, such as visibility. Without this a
        // scroll bar from the previous fit would survive in the style.
        LONG_PTR kept = current & ~static_cast<LONG_PTR>(frameStyle | WS_VSCROLL | WS_HSCROLL);
        SetWindowLongPtrA(mainWindow, GWL_STYLE, kept | windowStyle);
        HWND order = staysOnTop() ? HWND_TOPMOST : HWND_TOP;
        // SWP_FRAMECHANGED makes Windows recompute the frame; a style changed through
        // SetWindowLongPtr does not fully take effect without it.
        SetWindowPos(mainWindow, order, fit.windowX, fit.windowY, fit.windowWidth, fit.windowHeight,
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    }

    // Refitting keeps the modified mark: zoom and full screen change no pixel.
    updateTitle((vs.flags & VS_MODIFIED) ? 1 : 0);
    // Holds for one fit only: the next one may keep the window centre again unless navigation sets
    // the flag anew.
    vs.flags &= ~VS_NAVIGATING;
    if (mainWindow) {
        SetForegroundWindow(mainWindow);
        // Comes after SetWindowPos because it works on the window where it now stands. Full screen
        // is left out, as its window may cover more than the work area.
        if (!fullScreen && keepsWindowOnScreen()) clampWindowToWorkArea(mainWindow);
    }
    osd_->setWindowSpot(fit.outerWidth, fit.outerHeight);
}
