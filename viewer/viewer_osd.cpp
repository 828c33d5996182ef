// The on-screen panels, the markers and the hyper list over the view, and
// their View menu commands. Each panel is built once into surfaces and
// laid over the view every frame, fading in through its animation.
#include "viewer/viewer.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "formats/exif_reader.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "surface/shape_drawer.h"
#include "surface/surface_engine.h"
#include "surface/text_renderer.h"
#include "viewer/menu_state.h"
#include "viewer/on_screen_display.h"

namespace {

const std::uint32_t WHITE = 0xFFFFFF;
const int FRAME_ALPHA = 128;
const int NO_SHOOTING_INFORMATION = 28;
const int STAR_SIZE = 16;

// A mark flipped and stored at once; 1 when it is on afterwards.
int flipOption(int id, std::int32_t* field, SettingsStore* store) {
    *field = toggleMark(id);
    if (store) store->save();
    return *field;
}

// A panel's item: on, the panel fades in; off, what it covered is drawn again.
void togglePanel(Viewer& viewer, int id, std::int32_t* field, int panel) {
    // The marks live in the menu bar, so without one there is no state to flip.
    if (!menuBar) return;
    if (flipOption(id, field, viewer.settingsStore())) {
        viewer.startPanelAnimation(panel);
    } else {
        viewer.stopPanelAnimation(panel);
        viewer.viewState().flags |= VS_BACKGROUND_STALE;
    }
}

// Source and target are the same surface, since a fill reads no other. The colour is split into
// bytes for the blit: 0xFF8040 gives 255, 128 and 64.
BlitRequest fillRequest(int id, int x, int y, int width, int height, std::uint32_t rgb, int alpha) {
    BlitRequest r = blitRequest(id, id, x, y, width, height, OP_FILL);
    r.p1 = static_cast<int>((rgb >> 16) & 0xFF);
    r.p2 = static_cast<int>((rgb >> 8) & 0xFF);
    r.p3 = static_cast<int>(rgb & 0xFF);
    r.p4 = alpha;
    return r;
}

void drawFrameLines(SurfaceEngine& engine, int id, int panel) {
    FrameLine lines[3];
    int count = panelFrameLines(panel, lines);
    for (int i = 0; i < count; ++i)
        engine.blit(fillRequest(id, lines[i].x, lines[i].y, lines[i].width, lines[i].height, lines[i].rgb,
                                FRAME_ALPHA));
}

// A panel's half-transparent black frame with its edge lines; with textId,
// the clear text layer of the same size.
void makeFrame(SurfaceEngine& engine, int id, int panel, int textId) {
    // Only the width and height are used here, so the view size can be given as 0; drawOsd asks
    // again with the real size for the position.
    PanelPlace size = panelPlace(panel, 0, 0, 0);
    engine.createSurface(id, size.width, size.height, 0);
    engine.fillSurface(id, 0, 0, 0, FRAME_ALPHA);
    drawFrameLines(engine, id, panel);
    if (textId >= 0) engine.createSurface(textId, size.width, size.height, 1);
}

// A built panel laid over the view, faded by its animation's offset.
void overlay(SurfaceEngine& engine, int id, const PanelPlace& place, int fade) {
    BlitRequest r = blitRequest(SURFACE_VIEW, id, place.x, place.y, place.width, place.height,
                                OP_ALPHA_BLEND | OP_CLIP);
    // The same built surface serves every frame of the fade; only this value changes from one to
    // the next.
    r.p1 = fade;
    engine.blit(r);
}

// A panel's frame, then its text layer (the next id).
void overlayWithText(SurfaceEngine& engine, int frameId, const PanelPlace& place, int fade) {
    // Relies on the text layer having the id right after its frame. Both get the same place and
    // fade, so they move as one, and the text must come second to lie on top.
    overlay(engine, frameId, place, fade);
    overlay(engine, frameId + 1, place, fade);
}

// The cursor panel's text layer drawn anew for the cursor at (x, y).
void writeCursorText(SurfaceEngine& engine, TextRenderer* renderer, HFONT font, const ViewPlacement& at, int x,
                     int y) {
    // Cleared to full transparency first, or the old digits would show through the new ones.
    engine.fillSurface(SURFACE_CURSOR_PANEL + 1, 0, 0, 0, 0);
    int w = 0, h = 0;
    engine.getSize(SURFACE_VIEW, &w, &h);
    int inside = x >= 0 && y >= 0 && x < w && y < h;
    char position[40], colour[40];
    // The position is that of the picture's pixel, but the colour is read from the view, as
    // displayed at the pointer. Outside the view no pixel is read and 0 is passed along with the
    // inside flag.
    cursorInfoTexts(at.cursorImageX, at.cursorImageY, inside ? engine.getPixel(SURFACE_VIEW, x, y) : 0, inside,
                    position, colour);
    if (!renderer) return;
    SurfaceText text(*renderer);
    text.setFont(font);
    if (text.begin(engine, SURFACE_CURSOR_PANEL + 1) != 0) return;
    text.draw(8, 6, position, WHITE, 0);
    text.draw(146, 6, colour, WHITE, 0);
}

}  // namespace

// ---- View menu commands ----

void Viewer::toggleFps() {
    if (!menuBar) return;
    flipOption(IDM_VIEW_FPS, &settings_.showFps, settingsStore_.get());
}

void Viewer::toggleCursorInfo() {
    togglePanel(*this, IDM_VIEW_CURSOR_INFO, &settings_.showCursorInfo, PANEL_CURSOR_INFO);
}

void Viewer::togglePip() {
    if (!menuBar) return;
    if (flipOption(IDM_VIEW_PIP, &settings_.showPip, settingsStore_.get())) {
        // Makes drawOsd build the panel afresh, as the picture may have changed while it was
        // hidden.
        viewState_.flags &= ~VS_PIP_BUILT;
        startPanelAnimation(PANEL_PIP);
    } else {
        stopPanelAnimation(PANEL_PIP);
    }
}

void Viewer::setPipContent(int content) {
    // Any nonzero value counts as 1, so the comparison below recognises a choice already in force,
    // which then neither restarts the animation nor saves the settings.
    content = content ? 1 : 0;
    if (!menuBar || settings_.pipContent == content) return;
    setChoiceMarks(content, IDM_VIEW_PIP_WHOLE, IDM_VIEW_PIP_CURSOR);
    startPanelAnimation(PANEL_PIP);
    settings_.pipContent = content;
    settingsStore_->save();
    // The built panel still shows the other content; clearing the flag has the next drawOsd build
    // it again.
    viewState_.flags &= ~VS_PIP_BUILT;
}

void Viewer::toggleHistogram() {
    togglePanel(*this, IDM_VIEW_HISTOGRAM, &settings_.showHistogram, PANEL_HISTOGRAM);
}

void Viewer::toggleFileInfo() { togglePanel(*this, IDM_VIEW_FILE_INFO, &settings_.showFileInfo, PANEL_FILE_INFO); }

void Viewer::toggleCameraInfo() {
    togglePanel(*this, IDM_VIEW_CAMERA_INFO, &settings_.showCameraInfo, PANEL_CAMERA_INFO);
}

// ---- the panels ----

void Viewer::drawOsd() {
    ViewState& vs = viewState_;
    if (!(vs.flags & VS_OPEN) || !surfaceEngine_) return;
    SurfaceEngine& engine = *surfaceEngine_;
    int w = 0, h = 0;
    // Without a view surface there is nothing to draw on and no size to place the panels by.
    if (engine.getSize(SURFACE_VIEW, &w, &h) != 0) return;
    const PictureInfo* info = engine.getPictureInfo(SURFACE_IMAGE);
    const int jpeg = info && info->formatId == FORMAT_JPEG;

    // The panels share one pattern: ask for the place, build the surfaces when the built flag is
    // missing, then lay them over the view. Clearing a flag is thus all another method has to do
    // to have its panel redrawn. Later panels cover earlier ones where they overlap.
    PanelPlace place = panelPlace(PANEL_HISTOGRAM, w, h, jpeg);
    if (showsHistogram() && place.shown) {
        if (!(vs.flags & VS_HISTOGRAM_BUILT)) {
            makeFrame(engine, SURFACE_HISTOGRAM, PANEL_HISTOGRAM, -1);
            vs.flags |= VS_HISTOGRAM_BUILT;
        }
        const int alphaView = vs.shownChannel == SURFACE_ALPHA;
        const std::uint32_t hidden = hiddenChannelBits();
        // Called on every frame, unlike the frame surface, which is built once; the shown channel
        // and the hidden ones decide what is counted.
        osd_->refreshHistogram(engine, alphaView ? SURFACE_ALPHA : SURFACE_IMAGE, alphaView, hidden);
        Tween& grow = osd_->tween(PANEL_HISTOGRAM);
        int fade = 0;
        float scale = 100.0f;
        // While the animation plays, the panel fades and the bars grow together: a fraction of
        // 0.25 gives a scale of 25. Once it has ended, the panel has no fade offset and the bars
        // stand at 100.
        if (grow.isPlaying()) {
            fade = grow.value();
            scale = grow.fraction() * 100.0f;
        }
        overlay(engine, SURFACE_HISTOGRAM, place, fade);
        HistogramBars bars;
        histogramBars(osd_->histogram(), osd_->histogramMaxima(), alphaView, hidden, scale, &bars);
        // Measured up from the bottom of the view, so the bars follow the panel when the window
        // height changes. They are drawn straight into the view after the frame, one column for
        // each of the 256 levels, and are not part of the built surface.
        const int baseline = h - HISTOGRAM_BASELINE_UP;
        if (bars.drawn && shapeDrawer_)
            for (int i = 0; i < 256; ++i)
                shapeDrawer_->drawLine(SURFACE_VIEW, HISTOGRAM_BAR_X + i, histogramBarTop(baseline, bars.value[i], scale),
                                       HISTOGRAM_BAR_X + i, baseline, bars.colour);
    }

    if (showsCursorInfo()) {
        if (!(vs.flags & VS_CURSOR_PANEL_BUILT)) buildCursorInfoPanel();
        // Must come before the panel is laid over the view: the text takes its colour from the
        // view, and with the pointer over this panel it would otherwise read the panel itself.
        updateCursorInfoText();
        place = panelPlace(PANEL_CURSOR_INFO, w, h, jpeg);
        overlayWithText(engine, SURFACE_CURSOR_PANEL, place, osd_->fade(PANEL_CURSOR_INFO));
    }

    place = panelPlace(PANEL_PIP, w, h, jpeg);
    if (showsPip() && place.shown) {
        // Showing the area around the cursor, the panel is out of date as soon as the pointer
        // moves. Showing the whole picture, it is not, and stays built.
        if (pipShowsCursorArea() && (pointer_.x != pointer_.previousX || pointer_.y != pointer_.previousY))
            vs.flags &= ~VS_PIP_BUILT;
        if (!(vs.flags & VS_PIP_BUILT)) {
            buildPipPanel();
            vs.flags |= VS_PIP_BUILT;
        }
        overlay(engine, SURFACE_PIP, place, osd_->tween(PANEL_PIP).value());
    }

    if (showsFileInfo()) {
        if (!(vs.flags & VS_FILE_PANEL_BUILT)) buildFileInfoPanel();
        place = panelPlace(PANEL_FILE_INFO, w, h, jpeg);
        overlayWithText(engine, SURFACE_FILE_PANEL, place, osd_->fade(PANEL_FILE_INFO));
    }

    place = panelPlace(PANEL_CAMERA_INFO, w, h, jpeg);
    if (showsCameraInfo() && place.shown) {
        if (!(vs.flags & VS_CAMERA_PANEL_BUILT)) buildCameraInfoPanel();
        overlayWithText(engine, SURFACE_CAMERA_PANEL, place, osd_->fade(PANEL_CAMERA_INFO));
    }
}

void Viewer::buildCursorInfoPanel() {
    if (!surfaceEngine_) return;
    // Makes the frame and, under the next id, the text layer that writeCursorText needs.
    makeFrame(*surfaceEngine_, SURFACE_CURSOR_PANEL, PANEL_CURSOR_INFO, SURFACE_CURSOR_PANEL + 1);
    // The text is there from the start, before the cursor first moves.
    writeCursorText(*surfaceEngine_, textRenderer_.get(), osd_->fontHandle(1), placement_, pointer_.x, pointer_.y);
    viewState_.flags |= VS_CURSOR_PANEL_BUILT;
}

void Viewer::updateCursorInfoText() {
    // While the pointer rests, the text stays as it was last written; the first text comes from
    // buildCursorInfoPanel, so this early return does not leave the panel empty.
    if (!surfaceEngine_ || (pointer_.x == pointer_.previousX && pointer_.y == pointer_.previousY)) return;
    writeCursorText(*surfaceEngine_, textRenderer_.get(), osd_->fontHandle(1), placement_, pointer_.x, pointer_.y);
}

void Viewer::buildPipPanel() {
    if (!surfaceEngine_) return;
    SurfaceEngine& engine = *surfaceEngine_;
    PanelPlace size = panelPlace(PANEL_PIP, 0, 0, 0);
    if (engine.createSurface(SURFACE_PIP, size.width, size.height, 0) != 0) return;
    const unsigned char* c = settings_.backgroundColor;
    engine.fillSurface(SURFACE_PIP, c[0], c[1], c[2], 255);
    // Follows the view: with the alpha channel on show, the small picture is the gray alpha
    // surface too.
    int source = viewState_.shownChannel == SURFACE_ALPHA ? SURFACE_ALPHA : SURFACE_IMAGE;
    int w = 0, h = 0;
    if (engine.getSize(source, &w, &h) == 0) {
        if (!pipShowsCursorArea()) {
            // The whole picture is scaled to the size the layout gives; w and h are the source
            // size here, and the target size goes in r.p1 and r.p2.
            PipLayout at = pipWholePicture(w, h);
            BlitRequest r = blitRequest(SURFACE_PIP, source, at.dstX, at.dstY, w, h, OP_STRETCH);
            r.p1 = at.dstWidth;
            r.p2 = at.dstHeight;
            r.p4 = STRETCH_BILINEAR;
            engine.blit(r);
        } else {
            // The area around the cursor is copied pixel for pixel, without scaling. Near an edge
            // of the picture the background filled above shows where the copy does not reach.
            PipLayout at = pipAroundCursor(w, h, placement_.cursorImageX, placement_.cursorImageY);
            ClipRect& clip = engine.clipRect();
            // The clip rectangle belongs to the engine and is used by other blits with OP_CLIP,
            // among them the one that lays the panels over the view, so it has to be put back
            // after this copy.
            clip.save();
            clip.set(1, 1, 279, 208);
            BlitRequest r = blitRequest(SURFACE_PIP, source, at.dstX, at.dstY, at.srcWidth, at.srcHeight,
                                        OP_COPY | OP_CLIP);
            r.srcX = at.srcX;
            r.srcY = at.srcY;
            // The layout can leave nothing to copy, and then the panel shows the background alone.
            if (at.srcWidth > 0 && at.srcHeight > 0) engine.blit(r);
            clip.restore();
        }
    }
    // The copied pixels bring their own alpha, which loadImage sets to 0 for pictures with an
    // alpha channel; blended like that, the panel would be invisible. The edge lines come after
    // this, on top of the picture.
    engine.setAlpha(SURFACE_PIP, 255);
    drawFrameLines(engine, SURFACE_PIP, PANEL_PIP);
}

void Viewer::buildFileInfoPanel() {
    if (!surfaceEngine_) return;
    SurfaceEngine& engine = *surfaceEngine_;
    const ViewState& vs = viewState_;
    FilePanelInput in = {};
    in.path = vs.path;
    in.archiveEntry = source_ == SOURCE_ARCHIVE_ENTRY;
    in.info = engine.getPictureInfo(SURFACE_IMAGE);
    in.modified = (vs.flags & VS_MODIFIED) != 0;
    in.imageWidth = vs.imageWidth;
    in.imageHeight = vs.imageHeight;
    in.imageBits = vs.imageBits;
    // The markers are kept by the place in the list, as the position is shown.
    int markerIndex = -1;
    // When the picture has no place in a list, markerIndex stays -1 and no stars are drawn.
    if (shownPlace(&in.index, &in.count) == 0) markerIndex = in.index;
    FilePanelTexts texts;
    filePanelTexts(in, &texts);

    const int textId = SURFACE_FILE_PANEL + 1;
    makeFrame(engine, SURFACE_FILE_PANEL, PANEL_FILE_INFO, textId);
    if (textRenderer_) {
        SurfaceText text(*textRenderer_);
        text.setFont(osd_->fontHandle(2));
        if (text.begin(engine, textId) == 0) {
            int fit = text.fit(6, 6, texts.title);
            // A title too long for the panel is ended at the last character that fits.
            if (fit >= 0 && fit < lstrlenA(texts.title)) texts.title[fit] = 0;
            text.draw(6, 6, texts.title, texts.titleColour, 0);
        }
        text.setFont(osd_->fontHandle(1));
        // Each font needs its own begin on the same layer, so the title is finished before the
        // smaller lines are started.
        if (text.begin(engine, textId) == 0) {
            text.draw(6, 33, texts.format, WHITE, 0);
            text.draw(6, 51, texts.pixelFormat, WHITE, 0);
            text.draw(6, 69, texts.size, WHITE, 0);
            if (texts.position[0]) text.draw(9, 90, texts.position, WHITE, 0);
        }
    }
    int stars = markerIndex >= 0 ? osd_->marker(markerIndex) : -1;
    // Only 1 and 2 draw stars, at x 216 and, for the second, 248.
    if (stars == 1 || stars == 2) {
        for (int i = 0; i < stars; ++i) {
            int x = 216 + 32 * i;
            // Two blits per star: the first brings the colours, the second works on the alpha
            // channel. The layer starts out clear and is later blended by its alpha, so colour
            // alone would not show.
            engine.blit(blitRequest(textId, SURFACE_MARKER_STAR, x, 90, STAR_SIZE, STAR_SIZE, OP_ALPHA_BLEND));
            BlitRequest alpha = blitRequest(textId, SURFACE_MARKER_STAR, x, 90, STAR_SIZE, STAR_SIZE, OP_ALPHA_CHANNEL);
            alpha.p1 = 3;
            engine.blit(alpha);
        }
    }
    // Set even when no text could be drawn, so that a missing renderer does not lead to a rebuild
    // on every frame.
    viewState_.flags |= VS_FILE_PANEL_BUILT;
}

void Viewer::buildCameraInfoPanel() {
    if (!surfaceEngine_) return;
    SurfaceEngine& engine = *surfaceEngine_;
    const int textId = SURFACE_CAMERA_PANEL + 1;
    makeFrame(engine, SURFACE_CAMERA_PANEL, PANEL_CAMERA_INFO, textId);
    // The rows the camera information dialog shows: a file's, or an archive entry's through the plug-ins.
    KeyedList rows;
    ExifReader reader;
    readExifEntries(reader, &rows);
    CameraPanelTexts texts;
    cameraPanelTexts(rows, &texts);
    // Set before the early returns below; otherwise a picture without camera data would have its
    // entries read again on every frame.
    viewState_.flags |= VS_CAMERA_PANEL_BUILT;
    if (!textRenderer_) return;
    SurfaceText text(*textRenderer_);
    text.setFont(osd_->fontHandle(2));
    if (text.begin(engine, textId) != 0) return;
    // With no rows at all, a single message takes the place of the make, the model and the lines.
    if (texts.rowCount == 0) {
        text.draw(4, 4, viewerMessage(NO_SHOOTING_INFORMATION), WHITE, 0);
        return;
    }
    int x = 0;
    if (texts.hasMake) {
        x = text.draw(4, 4, texts.make, WHITE, 0);
        // A make whose text ends at 150 is treated as ending at 112: the area from 116 on, 112
        // wide, is wiped to clear, and the model is drawn at 112 + 4 = 116. A short make keeps its
        // own end, and without a make x is 0 and the model starts at 4.
        if (x > 112) {
            // A long make is cut off where the model begins.
            x = 112;
            engine.blit(fillRequest(textId, 116, 0, 112, 26, 0, 0));
        }
    }
    if (texts.hasModel) text.draw(x + 4, 4, texts.model, WHITE, 0);
    text.setFont(osd_->fontHandle(1));
    if (text.begin(engine, textId) != 0) return;
    for (int i = 0; i < texts.lineCount; ++i) {
        text.draw(6, texts.lines[i].y, texts.lines[i].name, WHITE, 0);
        text.draw(118, texts.lines[i].y, texts.lines[i].value, WHITE, 0);
    }
}

// ---- markers ----

void Viewer::buildMarkerList() {
    freeMarkerList();
    // One marker per picture of the walk: the entries of the archive or the files of the folder
    // list. Without a list the count is 0.
    int count = source_ == SOURCE_ARCHIVE_ENTRY ? archiveEntryCount_ : (folderList_ ? folderList_->count() : 0);
    osd_->buildMarkers(count);
    SurfaceEngine* engine = surfaceEngine_.get();
    // The star pictures do not depend on the folder, so they are loaded only when one of the two
    // surfaces is missing.
    if (engine && (!engine->findSurface(SURFACE_MARKER_STAR) || !engine->findSurface(SURFACE_MARKER_STAR + 1)))
        loadSkin(*engine, SURFACE_MARKER_STAR, 2, 0);
}

void Viewer::freeMarkerList() { osd_->forgetMarkers(); }

void Viewer::cycleMarker() {
    int index = -1;
    if (source_ == SOURCE_FILE) {
        // Built again when it is missing or belongs to another folder.
        buildFolderList();
        index = currentFolderIndex_;
    } else if (source_ == SOURCE_ARCHIVE_ENTRY) {
        // Built only when there are none yet, because building again would drop the marks already
        // set.
        if (!osd_->hasMarkers()) buildMarkerList();
        index = currentArchiveIndex_;
    }
    // A negative answer means no marker was changed, as for a new picture without a source, whose
    // index is still -1.
    if (osd_->cycleMarker(index) < 0) return;
    viewState_.flags &= ~VS_FILE_PANEL_BUILT;
    // A change of marker is visible only in the file panel. Going through the command shows it the
    // same way as the menu does, with its mark and the stored setting.
    if (!showsFileInfo()) onCommand(IDM_VIEW_FILE_INFO);
}

void Viewer::clearAllMarkers() {
    osd_->clearMarkers();
    // The stars are drawn into the built panel, so it has to be built again to lose them.
    viewState_.flags &= ~VS_FILE_PANEL_BUILT;
}

// ---- hyper list ----

void Viewer::toggleHyperList() {
    if (!menuBar) return;
    if (showsHyperList()) {
        settings_.showHyperList = 0;
        settingsStore_->save();
        closeHyperList();
        return;
    }
    setMark(IDM_VIEW_HYPER_LIST, 1);
    // The setting has to be on before refreshHyperList is called, which returns at once while the
    // list is not shown.
    settings_.showHyperList = 1;
    settingsStore_->save();
    refreshHyperList();
}

// Turns the list off altogether, menu mark included. For a mere change of folder refreshHyperList
// closes only the list itself, so the mark stays.
void Viewer::closeHyperList() {
    stopPanelAnimation(HYPER_LIST_TWEEN);
    if (surfaceEngine_) osd_->hyperList().close(*surfaceEngine_);
    setMark(IDM_VIEW_HYPER_LIST, 0);
}

void Viewer::refreshHyperList() {
    const ViewState& vs = viewState_;
    if (!(vs.flags & VS_OPEN) || !surfaceEngine_ || !showsHyperList()) return;
    SurfaceEngine& engine = *surfaceEngine_;
    HyperList& list = osd_->hyperList();
    // Files only: an archive entry or a picture without a file keeps the list it had.
    if (source_ == SOURCE_FILE && !vs.archivePath[0]) {
        char folder[PATH_SIZE] = {};
        folderOf(folder, vs.path);
        // Built when missing and again for the folder of a picture opened from elsewhere.
        if (!engine.findSurface(SURFACE_HYPER_STRIP) || !samePath(folder, list.folder().c_str())) {
            list.close(engine);
            startPanelAnimation(HYPER_LIST_TWEEN);
            // Makes sure the folder list belongs to the shown file before its paths are taken; the
            // strip then holds the same files in the same order as the walk.
            buildFolderList();
            std::vector<std::string> paths;
            // The paths are copied out, so the list of names handed over does not depend on
            // folderList_, which a later open may rebuild.
            for (KeyedListNode* node = folderList_ ? folderList_->head() : nullptr; node; node = node->next)
                if (node->data) paths.push_back(static_cast<const FileEntry*>(node->data)->path);
            // Pictures the codecs refuse go to the plug-ins, which the worker loads for itself.
            const char* pluginFolder = nullptr;
#if LM_BITS == 32
            if (!isToolPathMissing(0)) pluginFolder = settings_.pluginFolder;
#endif
            list.start(paths, folder, pluginFolder);
            int w = 0, h = 0;
            engine.getSize(SURFACE_VIEW, &w, &h);
            // The existence of this surface is what tells the next call that the list is built,
            // together with the folder name compared above.
            engine.createSurface(SURFACE_HYPER_STRIP, HYPER_STRIP_WIDTH, h, 0);
            engine.fillSurface(SURFACE_HYPER_STRIP, 0, 0, 0, FRAME_ALPHA);
            // The cells come in on the frames after this one.
            return;
        }
    }
    // On the frames after the start, this takes in the cells that have become ready, so the strip
    // fills up bit by bit.
    list.collect(engine);
}

void Viewer::drawHyperList() {
    if (!(viewState_.flags & VS_OPEN) || !surfaceEngine_ || !showsHyperList()) return;
    SurfaceEngine& engine = *surfaceEngine_;
    Surface* strip = engine.findSurface(SURFACE_HYPER_STRIP);
    int w = 0, h = 0;
    if (!strip || engine.getSize(SURFACE_VIEW, &w, &h) != 0) return;
    // The strip follows the view's height when another picture resized the window.
    if (strip->height != h) {
        // Made anew rather than stretched; the strip is only a plain half-transparent ground, and
        // the cells are separate surfaces that stay as they are.
        engine.createSurface(SURFACE_HYPER_STRIP, HYPER_STRIP_WIDTH, h, 0);
        engine.fillSurface(SURFACE_HYPER_STRIP, 0, 0, 0, FRAME_ALPHA);
    }
    // The animation slides the strip in: its value and the view width give the left edge, and the
    // cells below are placed from the same x.
    int x = hyperListX(osd_->tween(HYPER_LIST_TWEEN).value(), w);
    engine.blit(blitRequest(SURFACE_VIEW, SURFACE_HYPER_STRIP, x, 0, HYPER_STRIP_WIDTH, h, OP_ALPHA_BLEND | OP_CLIP));
    const std::vector<int>& cells = osd_->hyperList().cells();
    // The column of cells scrolls with the pointer: its height in the view decides where the first
    // cell starts, which may be above the top edge.
    int y = hyperListFirstY(static_cast<int>(cells.size()), h, pointer_.y);
    for (int index : cells) {
        // Cells run downwards, so the first one below the view ends the loop. One wholly above the
        // top is not drawn but still moves y on by a step, which keeps the cells after it in their
        // places.
        if (y >= h) break;
        if (y + HYPER_CELL_HEIGHT > 0)
            engine.blit(blitRequest(SURFACE_VIEW, hyperListCellId(index), x + HYPER_CELL_INDENT, y, HYPER_CELL_WIDTH,
                                    HYPER_CELL_HEIGHT, OP_ALPHA_BLEND | OP_CLIP));
        y += HYPER_CELL_STEP;
    }
}
