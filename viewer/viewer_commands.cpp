// The command dispatcher and the menu state around it: which items an open
// picture enables, the title with the modified mark, and sizing the window
// to the zoomed picture.
#include "viewer/viewer.h"

#include <algorithm>
#include <cstdio>

#include "core/back_buffer.h"
#include "core/menu_bar.h"
#include "core/scroll_bar.h"
#include "core/window_placement.h"
#include "resources/resource.h"
#include "shell/process_objects.h"
#include "surface/surface_engine.h"
#include "viewer/about_dialog.h"

namespace {

const int EFFECT_ITEMS[] = {
    IDM_EFFECT_BRIGHTNESS, IDM_EFFECT_CONTRAST, IDM_EFFECT_HUE_SATURATION, IDM_EFFECT_SHARPNESS,
    IDM_EFFECT_GAMMA, IDM_EFFECT_COLOR_BALANCE, IDM_EFFECT_GRAYSCALE, IDM_EFFECT_INVERT,
    IDM_EFFECT_THRESHOLD, IDM_EFFECT_POSTERIZE, IDM_EFFECT_EQUALIZE, IDM_EFFECT_SEPIA,
    IDM_EFFECT_TONE_MAPPING, IDM_EFFECT_DISPLACEMENT, IDM_EFFECT_LENS, IDM_EFFECT_POLAR,
    IDM_EFFECT_RASTER, IDM_EFFECT_FILL, IDM_EFFECT_OUTLINE, IDM_EFFECT_BLUR, IDM_EFFECT_MOSAIC,
    IDM_EFFECT_NOISE, IDM_EFFECT_EDGE_DETECT, IDM_EFFECT_FILTER, IDM_EFFECT_BLEND,
    IDM_EFFECT_BLEND_ADD, IDM_EFFECT_BLEND_SUBTRACT, IDM_EFFECT_ALPHA, IDM_EFFECT_ALPHA_ADD,
    IDM_EFFECT_ALPHA_SUBTRACT, IDM_EFFECT_ALPHA_COPY, IDM_EFFECT_ALPHA_INVERT,
    IDM_EFFECT_ALPHA_ROTATE, IDM_EFFECT_ALPHA_RASTER, IDM_EFFECT_COLOR_KEY,
};

// Commands whose work this program does not have yet (the effects too): they stay grey.
const int UNAVAILABLE_COMMANDS[] = {
    IDM_FILE_RECYCLE, IDM_FILE_DELETE, IDM_FILE_RENAME, IDM_FILE_COPY_TO_FOLDER,
    IDM_FILE_MOVE_TO_FOLDER, IDM_FILE_PROPERTIES, IDM_FILE_INFO, IDM_FILE_CAMERA_INFO,
    IDM_FILE_BATCH,
    IDM_EDIT_RESIZE, IDM_EDIT_CANVAS_SIZE, IDM_EDIT_CROP, IDM_EDIT_TRIM, IDM_EDIT_ROTATE_LEFT,
    IDM_EDIT_ROTATE_180, IDM_EDIT_ROTATE_RIGHT, IDM_EDIT_ROTATE_ANGLE, IDM_EDIT_FLIP_HORIZONTAL,
    IDM_EDIT_FLIP_VERTICAL, IDM_EDIT_AUTO_ROTATE_OFF, IDM_EDIT_AUTO_ROTATE_EXIF, IDM_EDIT_JOIN,
    IDM_EDIT_SPLIT, IDM_ALPHA_NEW, IDM_ALPHA_DELETE, IDM_ALPHA_IMPORT, IDM_ALPHA_SWAP_RGB,
    IDM_ALPHA_INVERT, IDM_EDIT_LOSSLESS_ROTATE,
    IDM_CLIPBOARD_CUT, IDM_CLIPBOARD_COPY, IDM_CLIPBOARD_PASTE, IDM_RIGHT_CLICK_XY,
    IDM_RIGHT_CLICK_RGB_DECIMAL, IDM_RIGHT_CLICK_RGB_HEX,
    IDM_VIEW_FPS, IDM_VIEW_CURSOR_INFO, IDM_VIEW_PIP, IDM_VIEW_PIP_WHOLE, IDM_VIEW_PIP_CURSOR,
    IDM_VIEW_HISTOGRAM, IDM_VIEW_FILE_INFO, IDM_VIEW_CAMERA_INFO, IDM_VIEW_MARKER_SET,
    IDM_VIEW_MARKER_CLEAR_ALL, IDM_VIEW_FACE_NAVIGATION, IDM_VIEW_HYPER_LIST,
    IDM_TOOL_DUMMY_FILE_GENERATOR, IDM_TOOL_FALLING_OBJECT, IDM_TOOL_FILE_PACK,
    IDM_TOOL_FONT_CONVERT, IDM_TOOL_PATH_GENERATOR, IDM_TOOL_SCRIPT_COMPILE,
    IDM_TOOL_LST_GENERATOR, IDM_EXTERNAL_IMAGE_EDITOR_1, IDM_EXTERNAL_IMAGE_EDITOR_2,
    IDM_EXTERNAL_BINARY_EDITOR, IDM_CLEAN_MAC_FILES, IDM_MONITOR_ADJUSTMENT,
    IDM_CAMERA_TRANSFER, IDM_CAMERA_EJECT, IDM_CAMERA_AUTO_SYNC_OFF, IDM_CAMERA_AUTO_SYNC_ON,
    IDM_CAMERA_TRANSFER_COPY, IDM_CAMERA_TRANSFER_MOVE, IDM_KEY_ASSIGNMENT, IDM_PREFERENCES,
    IDM_HELP_MANUAL, IDM_HELP_HOME_PAGE, IDM_HELP_PLUGINS,
};

int isUnavailable(int id) {
    for (int unavailable : UNAVAILABLE_COMMANDS)
        if (unavailable == id) return 1;
    for (int effect : EFFECT_ITEMS)
        if (effect == id) return 1;
    return 0;
}

// Items that need an open picture, greyed when it closes.
const int DOCUMENT_ITEMS[] = {
    IDM_FILE_OPEN_FIRST, IDM_FILE_OPEN_PREVIOUS, IDM_FILE_OPEN_NEXT, IDM_FILE_OPEN_LAST,
    IDM_FILE_CLOSE, IDM_FILE_CLOSE_ALL, IDM_FILE_SAVE, IDM_FILE_SAVE_AS, IDM_FILE_RECYCLE,
    IDM_FILE_DELETE, IDM_FILE_RENAME, IDM_FILE_COPY_TO_FOLDER, IDM_FILE_MOVE_TO_FOLDER,
    IDM_FILE_PROPERTIES, IDM_FILE_INFO, IDM_FILE_CAMERA_INFO, IDM_EDIT_RESIZE,
    IDM_EDIT_CANVAS_SIZE, IDM_EDIT_CROP, IDM_EDIT_TRIM, IDM_EDIT_ROTATE_LEFT, IDM_EDIT_ROTATE_180,
    IDM_EDIT_ROTATE_RIGHT, IDM_EDIT_ROTATE_ANGLE, IDM_EDIT_FLIP_HORIZONTAL,
    IDM_EDIT_FLIP_VERTICAL, IDM_EDIT_JOIN, IDM_EDIT_SPLIT, IDM_ALPHA_NEW, IDM_ALPHA_DELETE,
    IDM_ALPHA_IMPORT, IDM_ALPHA_SWAP_RGB, IDM_ALPHA_INVERT, IDM_EDIT_LOSSLESS_ROTATE,
    IDM_CLIPBOARD_CUT, IDM_CLIPBOARD_COPY, IDM_VIEW_MARKER_SET, IDM_VIEW_MARKER_CLEAR_ALL,
    IDM_CHANNEL_RGB, IDM_CHANNEL_ALPHA, IDM_ZOOM_IN, IDM_ZOOM_OUT, IDM_ZOOM_IN_STEP,
    IDM_ZOOM_OUT_STEP, IDM_ZOOM_ACTUAL, IDM_ZOOM_SPECIFY, IDM_WINDOW_FULL_SCREEN,
    IDM_WINDOW_REFRESH, IDM_EXTERNAL_IMAGE_EDITOR_1, IDM_EXTERNAL_IMAGE_EDITOR_2,
    IDM_EXTERNAL_BINARY_EDITOR,
};

// Enabled after every load (the alpha items, lossless rotation and the
// archive-entry exceptions follow their own rules).
const int OPEN_ITEMS[] = {
    IDM_FILE_OPEN_FIRST, IDM_FILE_OPEN_PREVIOUS, IDM_FILE_OPEN_NEXT, IDM_FILE_OPEN_LAST,
    IDM_FILE_CLOSE, IDM_FILE_CLOSE_ALL, IDM_FILE_SAVE_AS, IDM_FILE_RECYCLE, IDM_FILE_DELETE,
    IDM_FILE_RENAME, IDM_FILE_COPY_TO_FOLDER, IDM_FILE_MOVE_TO_FOLDER, IDM_FILE_PROPERTIES,
    IDM_FILE_INFO, IDM_FILE_CAMERA_INFO, IDM_EDIT_RESIZE, IDM_EDIT_CANVAS_SIZE, IDM_EDIT_CROP,
    IDM_EDIT_TRIM, IDM_EDIT_ROTATE_LEFT, IDM_EDIT_ROTATE_180, IDM_EDIT_ROTATE_RIGHT,
    IDM_EDIT_ROTATE_ANGLE, IDM_EDIT_FLIP_HORIZONTAL, IDM_EDIT_FLIP_VERTICAL, IDM_EDIT_JOIN,
    IDM_EDIT_SPLIT, IDM_ALPHA_IMPORT,
    IDM_CLIPBOARD_CUT, IDM_CLIPBOARD_COPY, IDM_VIEW_MARKER_SET, IDM_VIEW_MARKER_CLEAR_ALL,
    IDM_CHANNEL_RGB, IDM_ZOOM_IN, IDM_ZOOM_OUT, IDM_ZOOM_IN_STEP, IDM_ZOOM_OUT_STEP,
    IDM_ZOOM_ACTUAL, IDM_ZOOM_SPECIFY, IDM_WINDOW_FULL_SCREEN, IDM_WINDOW_REFRESH,
    IDM_EXTERNAL_IMAGE_EDITOR_1, IDM_EXTERNAL_IMAGE_EDITOR_2, IDM_EXTERNAL_BINARY_EDITOR,
};


int isChecked(int id) { return menuBar && menuBar->isChecked(id); }

long long zoomed64(int zoom, int size) { return static_cast<long long>(zoom) * size / ZOOM_100_PERCENT; }

}  // namespace

void Viewer::enableMenu(int id, int on) {
    if (!menuBar) return;
    menuBar->enable(id, on && !isUnavailable(id));
}

void Viewer::onCommand(WPARAM wParam) {
    int id = LOWORD(wParam);
    if (isBusy() || isModalOpen()) return;
    if (!menuBar || !menuBar->isEnabled(id)) return;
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
    case IDM_FILE_EXIT: exit(); break;
    case IDM_EDIT_UNDO: undo(); break;
    case IDM_VIEW_GRID: toggleGrid(); break;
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
    case IDM_HELP_ABOUT:
        setModalOpen(1);
        runAboutDialog(mainWindow);
        setModalOpen(0);
        break;
    default:
        break;
    }
}

void Viewer::updateTitle(int mode) {
    if (!mainWindow) return;
    if (mode < 0) {
        SetWindowTextA(mainWindow, LM_BUILD_TAG);
        return;
    }
    const ViewState& vs = viewState_;
    char title[1024];
    const char* mark = mode == 1 ? "* " : "";
    double zoom = vs.zoomX / 256.0;
    if (vs.angle == 0)
        std::snprintf(title, sizeof title, "%s%s (%.2f%% / %dx%d) - %s", mark, vs.path, zoom, vs.imageWidth,
                      vs.imageHeight, LM_BUILD_TAG);
    else
        std::snprintf(title, sizeof title, "%s%s (%.2f%% / %dx%d / %d) - %s", mark, vs.path, zoom,
                      vs.imageWidth, vs.imageHeight, vs.angle, LM_BUILD_TAG);
    SetWindowTextA(mainWindow, title);
}

void Viewer::setModified(int flag) {
    // A picture without a file of its own (new, archive entry) saves only through Save As.
    enableMenu(IDM_FILE_SAVE, flag && viewState_.archivePath[0] == 0);
    markModified(flag);
}

void Viewer::markModified(int flag) {
    updateTitle(flag ? 1 : 0);
    if (flag) viewState_.flags |= VS_MODIFIED;
    else viewState_.flags &= ~VS_MODIFIED;
    viewState_.flags &= ~VS_FILE_PANEL_BUILT;
    histogramSource_ = -1;
}

void Viewer::disableDocumentMenus() {
    for (int id : DOCUMENT_ITEMS) enableMenu(id, 0);
    for (int id : EFFECT_ITEMS) enableMenu(id, 0);
    for (int id : UNAVAILABLE_COMMANDS) enableMenu(id, 0);
    enableMenu(IDM_EDIT_UNDO, 0);
    if (menuBar) {
        menuBar->setChecked(IDM_CHANNEL_RGB, 0);
        menuBar->setChecked(IDM_CHANNEL_ALPHA, 0);
    }
}

void Viewer::enableDocumentMenus() {
    const ViewState& vs = viewState_;
    for (int id : OPEN_ITEMS) enableMenu(id, 1);
    const PictureInfo* info = surfaceEngine_ ? surfaceEngine_->getPictureInfo(SURFACE_IMAGE) : nullptr;
    enableMenu(IDM_EDIT_LOSSLESS_ROTATE, info && info->formatId == 4 && info->width % 8 == 0);
    enableMenu(IDM_ALPHA_NEW, !vs.imageHasAlpha);
    enableMenu(IDM_ALPHA_DELETE, vs.imageHasAlpha);
    enableMenu(IDM_ALPHA_SWAP_RGB, vs.imageHasAlpha);
    enableMenu(IDM_ALPHA_INVERT, vs.imageHasAlpha);
    enableMenu(IDM_CHANNEL_ALPHA, vs.imageHasAlpha);
    for (int id : EFFECT_ITEMS) enableMenu(id, 1);
    if (vs.archivePath[0]) {
        if (source_ != SOURCE_ARCHIVE_ENTRY) {
            const int navigation[] = {IDM_FILE_OPEN_FIRST, IDM_FILE_OPEN_PREVIOUS, IDM_FILE_OPEN_NEXT,
                                      IDM_FILE_OPEN_LAST, IDM_VIEW_MARKER_SET, IDM_VIEW_MARKER_CLEAR_ALL,
                                      IDM_WINDOW_REFRESH};
            for (int id : navigation) enableMenu(id, 0);
        }
        const int fileItems[] = {IDM_FILE_SAVE, IDM_FILE_RECYCLE, IDM_FILE_DELETE, IDM_FILE_RENAME,
                                 IDM_FILE_COPY_TO_FOLDER, IDM_FILE_MOVE_TO_FOLDER, IDM_FILE_PROPERTIES,
                                 IDM_EDIT_LOSSLESS_ROTATE, IDM_EXTERNAL_IMAGE_EDITOR_1,
                                 IDM_EXTERNAL_IMAGE_EDITOR_2, IDM_EXTERNAL_BINARY_EDITOR};
        for (int id : fileItems) enableMenu(id, 0);
    }
}

void Viewer::selectInitialChannel() {
    ViewState& vs = viewState_;
    int alpha = vs.imageHasAlpha && isChecked(IDM_CHANNEL_INITIAL_ALPHA);
    if (menuBar) {
        menuBar->setChecked(IDM_CHANNEL_ALPHA, alpha);
        menuBar->setChecked(IDM_CHANNEL_RGB, !alpha);
    }
    vs.shownChannel = alpha ? SURFACE_ALPHA : SURFACE_IMAGE;
}

void Viewer::setNavigationLoop(int flag) {
    flag = flag ? 1 : 0;
    if (flag == settings_.loop) return;
    if (menuBar) {
        menuBar->setChecked(IDM_FILE_LOOP_ON, flag);
        menuBar->setChecked(IDM_FILE_LOOP_OFF, !flag);
    }
    settings_.loop = flag;
    settingsStore_->save();
}

void Viewer::exit() {
    if (mainWindow) SendMessageA(mainWindow, WM_CLOSE, 0, 0);
}

void Viewer::scrollToTopOrBottom(int action) {
    if (isBusy() || isModalOpen() || !verticalBar) return;
    if (action == 13) verticalBar->onScroll(SB_TOP);
    else if (action == 14) verticalBar->onScroll(SB_BOTTOM);
}

void Viewer::fitWindowToImage() {
    ViewState& vs = viewState_;
    vs.flags &= ~VS_REPAINT;
    const DWORD frameStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const int fullScreen = (vs.flags & VS_FULL_SCREEN) != 0;
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const int vBar = GetSystemMetrics(SM_CXVSCROLL), hBar = GetSystemMetrics(SM_CYHSCROLL);
    RECT work = {0, 0, screenW, screenH};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    long long limitW = 0, limitH = 0;
    long long zw = 0, zh = 0, cw = 0, ch = 0, outerW = 0, outerH = 0;
    DWORD style = frameStyle;
    for (int pass = 0; pass < 3; ++pass) {
        zw = zoomed64(vs.zoomX, vs.shownWidth);
        zh = zoomed64(vs.zoomY, vs.shownHeight);
        cw = std::max<long long>(zw, MIN_CLIENT_WIDTH);
        ch = std::max<long long>(zh, MIN_CLIENT_HEIGHT);
        style = frameStyle;
        if (fullScreen) {
            if (screenW < cw || screenH < ch) {
                if (screenW < cw) cw = screenW - vBar;
                if (screenH < ch) ch = screenH - hBar;
            }
            limitW = screenW;
            limitH = screenH;
        } else {
            limitW = (work.right - work.left) - 2LL * GetSystemMetrics(SM_CXDLGFRAME);
            limitH = (work.bottom - work.top) - 2LL * GetSystemMetrics(SM_CYDLGFRAME) -
                     GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYMENU);
            if (cw > limitW) cw = limitW - vBar;
            if (ch > limitH) ch = limitH - hBar;
        }
        outerW = cw;
        outerH = ch;
        if (ch < zh) {
            style |= WS_VSCROLL;
            outerW += vBar;
        }
        if (cw < zw) {
            style |= WS_HSCROLL;
            outerH += hBar;
        }
        if (vs.flags & VS_FITTING) break;
        vs.flags |= VS_FITTING;
        long long zoom = 0;
        if (isChecked(IDM_ZOOM_AUTO_SHRINK_LARGE) && (cw < zw || ch < zh) && zw > 0 && zh > 0) {
            zoom = std::min((cw + vBar) * ZOOM_100_PERCENT / zw, (ch + hBar) * ZOOM_100_PERCENT / zh);
        } else if (isChecked(IDM_ZOOM_AUTO_ENLARGE_SMALL) && zw >= MIN_CLIENT_WIDTH && zh >= MIN_CLIENT_HEIGHT &&
                   (cw < limitW || ch < limitH)) {
            zoom = std::min(limitW * ZOOM_100_PERCENT / cw, limitH * ZOOM_100_PERCENT / ch);
        } else {
            break;
        }
        // Kept inside the range the zoom commands use.
        zoom = std::max<long long>(256, std::min<long long>(zoom, 409600));
        vs.zoomX = vs.zoomY = static_cast<int>(zoom);
    }
    if (cw < 1) cw = 1;
    if (ch < 1) ch = 1;

    // Scroll bars keep their relative position; a new one starts centred.
    auto setBar = [](ScrollBar* bar, long long total, long long page, int lineStep, int pageStep) {
        if (!bar) return;
        long long position = 0;
        if (total > page) {
            int percent = bar->isScrollable() ? bar->positionPercent() : 50;
            position = (total - page) * percent / 100;
        }
        bar->setRange(static_cast<int>(std::max<long long>(total, 1)), static_cast<int>(page), lineStep,
                      pageStep, static_cast<int>(position));
    };
    int spacing = settings_.gridSpacing > 0 ? settings_.gridSpacing : 1;
    int divisions = settings_.gridDivisions > 0 ? settings_.gridDivisions : 1;
    int pageStep = static_cast<int>(zoomed64(vs.zoomX, spacing));
    int lineStep = pageStep / divisions;
    setBar(horizontalBar, zw, cw, lineStep, pageStep);
    setBar(verticalBar, zh, ch, lineStep, pageStep);

    long long viewW = cw, viewH = ch;
    if (fullScreen) {
        viewW = screenW - (ch < zh ? vBar : 0);
        viewH = screenH - (cw < zw ? hBar : 0);
    }
    if (surfaceEngine_) {
        surfaceEngine_->createSurface(SURFACE_VIEW, static_cast<int>(viewW), static_cast<int>(viewH), 0);
        const unsigned char* c = settings_.backgroundColor;
        surfaceEngine_->fillSurface(SURFACE_VIEW, c[0], c[1], c[2], c[3]);
        surfaceEngine_->clipRect().set(0, 0, static_cast<int>(viewW), static_cast<int>(viewH));
    }
    vs.flags |= VS_BACKGROUND_STALE;
    if (backBuffer_) {
        backBuffer_->release();
        backBuffer_->create(static_cast<int>(viewW), static_cast<int>(viewH), 32, 0, 0);
    }

    if (mainWindow) {
        LONG_PTR current = GetWindowLongPtrA(mainWindow, GWL_STYLE);
        DWORD windowStyle = fullScreen ? (style & ~frameStyle) : style;
        LONG_PTR kept = current & ~static_cast<LONG_PTR>(frameStyle | WS_VSCROLL | WS_HSCROLL);
        SetWindowLongPtrA(mainWindow, GWL_STYLE, kept | windowStyle);
        HWND order = isChecked(IDM_WINDOW_ALWAYS_ON_TOP) ? HWND_TOPMOST : HWND_TOP;
        RECT now = {};
        GetWindowRect(mainWindow, &now);
        int x = 0, y = 0, width = screenW, height = screenH;
        if (!fullScreen) {
            RECT rc = {0, 0, static_cast<LONG>(outerW), static_cast<LONG>(outerH)};
            AdjustWindowRectEx(&rc, frameStyle, TRUE, 0);
            width = rc.right - rc.left;
            height = rc.bottom - rc.top;
            x = now.left;
            y = now.top;
            if (!(vs.flags & VS_NAVIGATING) && isChecked(IDM_WINDOW_ANCHOR_CENTRE)) {
                x += ((now.right - now.left) - width) / 2;
                y += ((now.bottom - now.top) - height) / 2;
            }
        }
        SetWindowPos(mainWindow, order, x, y, width, height, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    }

    // Refitting keeps the modified mark: zoom and full screen change no pixel.
    updateTitle((vs.flags & VS_MODIFIED) ? 1 : 0);
    vs.flags &= ~VS_NAVIGATING;
    if (mainWindow) {
        SetForegroundWindow(mainWindow);
        if (!fullScreen && isChecked(IDM_WINDOW_CORRECTION_ON)) clampWindowToWorkArea(mainWindow);
    }
    windowSpot_ = HotSpot{0, 0, static_cast<int>(outerW), static_cast<int>(outerH), 1, 1};
    hotSpots_.setSpots(&windowSpot_, 1);
    hotSpots_.enableAll(1);
}
