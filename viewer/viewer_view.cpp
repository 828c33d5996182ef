// The frame tick: every frame is composed in a surface (the view, or the
// Cut surface) through the surface engine and shown by WM_PAINT.
#include "viewer/viewer.h"

#include <cstdio>
#include <cstring>

#include "core/back_buffer.h"
#include "core/gdi_font.h"
#include "core/scroll_bar.h"
#include "shell/frame_timer.h"
#include "shell/input_state.h"
#include "shell/process_objects.h"
#include "surface/shape_drawer.h"
#include "surface/surface_engine.h"
#include "tools/tool_modes.h"
#include "viewer/effect_table.h"
#include "viewer/effect_work.h"
#include "viewer/menu_state.h"
#include "viewer/on_screen_display.h"

int Viewer::isAlphaCompositeView() const { return effectReadsAlphaChannel(previewedEffectOp()); }

void Viewer::startPanelAnimation(int index) { osd_->startAnimation(index); }

void Viewer::stopPanelAnimation(int index) { osd_->stopAnimation(index); }

void Viewer::drawBackground(int target, int zoomed) {
    SurfaceEngine* engine = surfaceEngine_.get();
    if (!engine) return;
    ViewState& vs = viewState_;
    if (effectLaysOverBackground(previewedEffectOp())) vs.flags |= VS_BACKGROUND_STALE;
    BackgroundFill fill = backgroundFill();
    // The fill stays from the last frame until something moved.
    if (fill.tileSurface < 0 || !engine->findSurface(fill.tileSurface)) {
        if (!(vs.flags & VS_BACKGROUND_STALE)) return;
    }
    paintBackground(*engine, target, fill, zoomed, vs.zoomX, vs.zoomY, zoomFilterFlags());
    vs.flags &= ~VS_BACKGROUND_STALE;
}

BackgroundFill Viewer::backgroundFill() const {
    BackgroundFill fill;
    for (int i = 0; i < 4; ++i) fill.color[i] = settings_.backgroundColor[i];
    fill.tileSurface = fillsBackground() ? -1 : SURFACE_BACKGROUND;
    return fill;
}

void Viewer::stretchZoomed(int target, int source, int x, int y) {
    SurfaceEngine& engine = *surfaceEngine_;
    const ViewState& vs = viewState_;
    int w = 0, h = 0;
    engine.getSize(source, &w, &h);
    BlitRequest r = blitRequest(target, source, x, y, w, h, OP_STRETCH);
    r.p1 = zoomedSize(vs.zoomX, vs.shownWidth);
    r.p2 = zoomedSize(vs.zoomY, vs.shownHeight);
    r.p4 = zoomFilterFlags();
    engine.stretchInClip(r);
}

void Viewer::lendAlphaChannel(int source, int w, int h, int op) {
    // A save's worker reads the picture, whose alpha the save merged already.
    if (!effectReadsAlphaChannel(op) || !pictureHasAlphaChannel() || (job_.saving && source == SURFACE_IMAGE)) return;
    BlitRequest r = blitRequest(source, SURFACE_ALPHA, 0, 0, w, h, OP_ALPHA_CHANNEL);
    r.p1 = 1;
    surfaceEngine_->blit(r);
}

bool Viewer::readyPreview(int source, int w, int h, int op) {
    SurfaceEngine& engine = *surfaceEngine_;
    const EffectRun run = effectRun(source);
    PreviewKey key = {};
    key.source = source;
    key.width = w;
    key.height = h;
    key.op = op;
    key.p1 = run.p1;
    key.p2 = run.p2;
    key.p3 = run.p3;
    key.p4 = run.p4;
    key.grayResult = run.grayResult;
    key.alphaChannel = run.alphaChannel;
    key.tileSurface = run.background.tileSurface;
    std::memcpy(key.background, run.background.color, sizeof key.background);
    auto takeGenerations = [&] {
        key.image = engine.generation(SURFACE_IMAGE);
        key.alpha = engine.generation(SURFACE_ALPHA);
        key.work = engine.generation(SURFACE_WORK);
        key.tile = key.tileSurface >= 0 ? engine.generation(key.tileSurface) : 0;
        key.preview = engine.generation(SURFACE_PREVIEW);
    };
    takeGenerations();
    // A job may write the picture while it runs: its frames make the effect anew.
    if (previewKept_ && !job_.worker && std::memcmp(&key, &previewKey_, sizeof key) == 0) return true;
    previewKept_ = 0;
    int pw = 0, ph = 0;
    if ((engine.getSize(SURFACE_PREVIEW, &pw, &ph) != 0 || pw != w || ph != h) &&
        engine.createSurface(SURFACE_PREVIEW, w, h, 0) != 0)
        return false;
    lendAlphaChannel(source, w, h, op);
    if (composeEffect(engine, source, SURFACE_PREVIEW, run) != 0) return false;
    // Making it wrote the picture's alpha bytes and the preview: the generations are taken after.
    takeGenerations();
    previewKey_ = key;
    previewKept_ = 1;
    return true;
}

void Viewer::composeView(int target, int source, int w, int h) {
    SurfaceEngine& engine = *surfaceEngine_;
    ViewState& vs = viewState_;
    const int offX = placement_.offsetX, offY = placement_.offsetY;
    int op = previewedEffectOp();
    const bool zoomed = vs.zoomX != ZOOM_100_PERCENT;
    if (op != 0) {
        // At 100 % an effect that makes each pixel from that pixel alone is
        // applied while composing, over the view's background when that is
        // a colour (the view's tiles start at its corner, OK's at the
        // picture's) and not on the alpha channel (which OK turns gray).
        // Every other effect is made for the whole picture first, as OK
        // makes it, and shown as the picture is.
        BackgroundFill fill = backgroundFill();
        const bool tiled = fill.tileSurface >= 0 && engine.findSurface(fill.tileSurface);
        const bool whileComposing = !zoomed && effectWorksPixelByPixel(op) && source != SURFACE_ALPHA &&
                                    !(tiled && effectLaysOverBackground(op));
        if (!whileComposing) {
            if (readyPreview(source, w, h, op)) source = SURFACE_PREVIEW;
            op = 0;
        } else {
            lendAlphaChannel(source, w, h, op);
        }
    }

    if (zoomed) {
        drawBackground(target, 1);
        stretchZoomed(target, source, offX, offY);
    } else {
        drawBackground(target, 0);
        // Under the picture, as OK's work starts: the background, or the
        // picture itself for an operation that does not lay it over that.
        if (op != 0 && !effectLaysOverBackground(op))
            engine.blit(blitRequest(target, source, offX, offY, w, h, OP_COPY | OP_CLIP));
        BlitRequest r = blitRequest(target, source, offX, offY, w, h, op | OP_CLIP);  // op 0 copies
        if (op != 0) {
            r.p1 = effectOperationP1(op, vs.effectP1);
            r.p2 = vs.effectP2;
            r.p3 = vs.effectP3;
            r.p4 = vs.effectP4;
        }
        engine.blit(r);
    }

    if (source == SURFACE_IMAGE) {
        std::uint32_t mask = hiddenChannelBits();
        if (mask) engine.maskOutBits(target, mask);
    }
}

// The same composition, but for where the view is on the zoomed picture.
bool Viewer::sameViewElsewhere(const ComposedKey& a, const ComposedKey& b) {
    ComposedKey moved = a;
    moved.offsetX = b.offsetX;
    moved.offsetY = b.offsetY;
    return std::memcmp(&moved, &b, sizeof moved) == 0;
}

bool Viewer::composeScrolled(int target, int source, const ComposedKey& key) {
    // Each pixel of the zoomed picture is the same wherever the view shows
    // it; the background, an effect's preview and hidden channels are left
    // to a whole composition.
    if (target != SURFACE_VIEW || !composedKept_ || key.op != 0 || key.hiddenBits != 0 ||
        key.zoomX == ZOOM_100_PERCENT || (key.filter & (STRETCH_EVEN | STRETCH_KEEP_ASPECT)))
        return false;
    if (!sameViewElsewhere(key, composedKey_)) return false;
    SurfaceEngine& engine = *surfaceEngine_;
    Surface* kept = engine.findSurface(SURFACE_COMPOSED);
    const int width = key.targetWidth, height = key.targetHeight;
    if (!kept || kept->width != width || kept->height != height) return false;
    const long long zoomedWidth = zoomedSize(key.zoomX, key.shownWidth);
    const long long zoomedHeight = zoomedSize(key.zoomY, key.shownHeight);
    auto covers = [&](long long x, long long y) {
        return x <= 0 && y <= 0 && x + zoomedWidth >= width && y + zoomedHeight >= height;
    };
    if (!covers(key.offsetX, key.offsetY) || !covers(composedKey_.offsetX, composedKey_.offsetY)) return false;
    const int dx = key.offsetX - composedKey_.offsetX, dy = key.offsetY - composedKey_.offsetY;
    if (dx <= -width || dx >= width || dy <= -height || dy >= height) return false;

    // Rows taken in the order that reads each before it is written over.
    const int keptWidth = width - (dx < 0 ? -dx : dx);
    const int firstRow = dy > 0 ? dy : 0, lastRow = dy < 0 ? height + dy : height;
    for (int i = 0; i < lastRow - firstRow; ++i) {
        const int y = dy > 0 ? lastRow - 1 - i : firstRow + i;
        std::uint32_t* row = kept->pixels + static_cast<size_t>(y) * width;
        const std::uint32_t* from = kept->pixels + static_cast<size_t>(y - dy) * width;
        std::memmove(row + (dx > 0 ? dx : 0), from + (dx < 0 ? -dx : 0), static_cast<size_t>(keptWidth) * 4);
    }
    // What came into view: the rows above or below, then the columns beside.
    struct Strip {
        int x, y, width, height;
    } strips[2] = {
        {0, dy > 0 ? 0 : height + dy, width, dy > 0 ? dy : -dy},
        {dx > 0 ? 0 : width + dx, firstRow, dx > 0 ? dx : -dx, lastRow - firstRow},
    };
    ClipRect& clip = engine.clipRect();
    const ClipRect view = clip;
    for (const Strip& strip : strips) {
        if (strip.width <= 0 || strip.height <= 0) continue;
        clip.set(strip.x, strip.y, strip.width, strip.height);
        stretchZoomed(SURFACE_COMPOSED, source, key.offsetX, key.offsetY);
    }
    clip = view;
    engine.blit(blitRequest(target, SURFACE_COMPOSED, 0, 0, width, height, OP_COPY));
    composedKey_ = key;
    return true;
}

void Viewer::tick(int target) {
    pollJob();
    ViewState& vs = viewState_;
    if (!(vs.flags & VS_OPEN) || !surfaceEngine_) return;
    SurfaceEngine& engine = *surfaceEngine_;

    float step = 1.0f;
    if (frameTimer) {
        frameTimer->tick();
        step = frameTimer->step();
    }
    pointer_.previousX = pointer_.x;
    pointer_.previousY = pointer_.y;
    if (input_) {
        POINT p = input_->cursorPosition();
        pointer_.x = p.x;
        pointer_.y = p.y;
    }
    int targetWidth = 0, targetHeight = 0;
    if (engine.getSize(target, &targetWidth, &targetHeight) != 0) return;

    int copyCursor = 0;
    if (input_) {
        int hit = osd_->hitTest(pointer_.x, pointer_.y);
        input_->update(hit);
        if (input_->isPressed(1, MOUSE_BIT_LEFT)) {
            pointer_.dragStartX = pointer_.x;
            pointer_.dragStartY = pointer_.y;
            pointer_.dragging = 1;
        } else if (input_->isReleased(1, MOUSE_BIT_LEFT)) {
            vs.flags |= VS_BACKGROUND_STALE;
            pointer_.dragging = 0;
        }
        copyCursor = input_->isPressed(1, MOUSE_BIT_RIGHT);
        // A button that ran a command ends the tick: the next one composes the new state.
        if ((input_->isPressed(1, MOUSE_BIT_MIDDLE) && runMouseAction(0)) ||
            (input_->isPressed(1, MOUSE_BIT_X1) && runMouseAction(1)) ||
            (input_->isPressed(1, MOUSE_BIT_X2) && runMouseAction(2)))
            return;
        input_->assignOwner(hit);
    }
    ViewPlacementInput in = {horizontalBar ? horizontalBar->position() : 0,
                             verticalBar ? verticalBar->position() : 0,
                             pointer_.x, pointer_.y, vs.zoomX, vs.zoomY, vs.shownWidth, vs.shownHeight,
                             targetWidth, targetHeight, (vs.flags & VS_FULL_SCREEN) != 0,
                             pointer_.dragging, pointer_.dragStartX, pointer_.dragStartY};
    placement_ = placeView(in);
    if (placement_.backgroundStale) vs.flags |= VS_BACKGROUND_STALE;
    // The right button copies where the cursor is in the picture.
    if (copyCursor) copyCursorInfo();
    const int offX = placement_.offsetX, offY = placement_.offsetY;
    osd_->advance(step);
    // Not from Cut's composition: the command goes on to change the picture
    // that a job started now would be reading.
    if (target == SURFACE_VIEW) startFaceDetection();

    int source = vs.shownChannel == SURFACE_ALPHA ? SURFACE_ALPHA : SURFACE_IMAGE;
    int w = 0, h = 0;
    if (engine.getSize(source, &w, &h) != 0) return;
    if (w < MIN_CLIENT_WIDTH || h < MIN_CLIENT_HEIGHT) vs.flags |= VS_BACKGROUND_STALE;
    // The composed view stays while nothing that feeds it changed; a job may
    // write the picture while it runs, so its frames always compose.
    BackgroundFill fill = backgroundFill();
    ComposedKey key = {};
    key.targetWidth = targetWidth;
    key.targetHeight = targetHeight;
    key.offsetX = placement_.offsetX;
    key.offsetY = placement_.offsetY;
    key.zoomX = vs.zoomX;
    key.zoomY = vs.zoomY;
    key.shownWidth = vs.shownWidth;
    key.shownHeight = vs.shownHeight;
    key.channel = source;
    key.filter = zoomFilterFlags();
    key.op = previewedEffectOp();
    key.p1 = vs.effectP1;
    key.p2 = vs.effectP2;
    key.p3 = vs.effectP3;
    key.p4 = vs.effectP4;
    key.alphaComposite = isAlphaCompositeView();
    key.tileSurface = fill.tileSurface;
    key.hiddenBits = source == SURFACE_IMAGE ? hiddenChannelBits() : 0;
    for (int i = 0; i < 4; ++i) key.background[i] = fill.color[i];
    auto takeGenerations = [&] {
        key.image = engine.generation(SURFACE_IMAGE);
        key.alpha = engine.generation(SURFACE_ALPHA);
        key.work = engine.generation(SURFACE_WORK);
        key.tile = fill.tileSurface >= 0 ? engine.generation(fill.tileSurface) : 0;
    };
    takeGenerations();
    int cw = 0, ch = 0;
    bool keep = target == SURFACE_VIEW && !job_.worker;
    if (keep && composedKept_ && std::memcmp(&key, &composedKey_, sizeof key) == 0 &&
        engine.getSize(SURFACE_COMPOSED, &cw, &ch) == 0 && cw == targetWidth && ch == targetHeight) {
        engine.blit(blitRequest(target, SURFACE_COMPOSED, 0, 0, cw, ch, OP_COPY));
        vs.flags &= ~VS_BACKGROUND_STALE;
    } else if (keep && composeScrolled(target, source, key)) {
        vs.flags &= ~VS_BACKGROUND_STALE;
    } else {
        // The same view composed a second time, here or scrolled: a surface of
        // a new size is made for it then, not for the first frame, which its
        // fresh pages would hold up longer than a composition takes.
        const bool again = composedKeyed_ && sameViewElsewhere(key, composedKey_);
        composedKept_ = 0;
        composedKeyed_ = 0;
        // A new composition paints the whole background, not only what moved.
        vs.flags |= VS_BACKGROUND_STALE;
        composeView(target, source, w, h);
        const bool sized = engine.getSize(SURFACE_COMPOSED, &cw, &ch) == 0 && cw == targetWidth && ch == targetHeight;
        if (keep && (sized || again)) {
            if (sized || engine.createSurface(SURFACE_COMPOSED, targetWidth, targetHeight, 0) == 0) {
                engine.blit(blitRequest(SURFACE_COMPOSED, target, 0, 0, targetWidth, targetHeight, OP_COPY));
                composedKept_ = 1;
            }
        }
        // Composing may write the picture's alpha bytes: the generations are taken after.
        takeGenerations();
        composedKey_ = key;
        composedKeyed_ = keep;
    }
    // Into every target: Cut's picture carries the markers too.
    drawFaceMarkers(target, offX, offY);
    if (target != SURFACE_VIEW) return;

    tickFallingObjects(step);
    if (showsGrid() && shapeDrawer_) {
        int extent = osd_->tween(6).value();
        shapeDrawer_->drawGrid(SURFACE_VIEW, offX, offY, vs.shownWidth, vs.shownHeight, vs.zoomX, vs.zoomY,
                               settings_.gridSpacing, settings_.gridDivisions, extent);
    }
    refreshHyperList();
    drawHyperList();
    drawOsd();
    if (job_.worker) drawJobProgress(SURFACE_VIEW);

    vs.flags |= VS_REPAINT;
    if (mainWindow) InvalidateRect(mainWindow, nullptr, FALSE);
}

void Viewer::paint(HWND) {
    if (!(viewState_.flags & VS_OPEN) || !backBuffer_ || !surfaceEngine_) return;
    if (viewState_.flags & VS_REPAINT) {
        Surface* view = surfaceEngine_->findSurface(SURFACE_VIEW);
        if (view) backBuffer_->drawPixels(view->pixels, view->width, view->height);
        GdiFont* font = osd_->font(0);
        if (showsFps() && font && backBuffer_->dc()) {
            HDC dc = backBuffer_->dc();
            HGDIOBJ old = SelectObject(dc, font->handle());
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, RGB(64, 64, 64));
            SetTextColor(dc, RGB(255, 255, 255));
            char text[64];
            std::snprintf(text, sizeof text, "FPS:%6.02f", frameTimer ? frameTimer->measuredFps() : 0.0f);
            TextOutA(dc, 0, 0, text, lstrlenA(text));
            SelectObject(dc, old);
        }
        viewState_.flags &= ~VS_REPAINT;
    }
    // Shown on every paint: a window uncovered between two frames is never left blank.
    backBuffer_->paint();
}
