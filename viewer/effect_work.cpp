/*
 * Renders one effect in two stages. composeEffect gives every pixel of the work surface a base,
 * the background or a copy of the source, and then blits the operation from the source over it.
 * applyEffectWork wraps that for one channel: it lends the source other alpha bytes where the
 * operation reads them, composes, and puts the old bytes back whether or not the operation
 * succeeded.
 */
#include "viewer/effect_work.h"

#include <cstdint>
#include <memory>
#include <new>

#include "surface/surface_engine.h"
#include "viewer/effect_table.h"
#include "viewer/view_layout.h"

void paintBackground(SurfaceEngine& engine, int target, const BackgroundFill& fill, int zoomed, int zoomX,
                     int zoomY, int stretchFlags) {
    Surface* t = engine.findSurface(target);
    if (!t) return;
    Surface* tile = fill.tileSurface >= 0 ? engine.findSurface(fill.tileSurface) : nullptr;
    if (!tile) {
        engine.fillSurface(target, fill.color[0], fill.color[1], fill.color[2], fill.color[3]);
        return;
    }
    // The clip belongs to the engine and is shared, so it is saved here and restored at the end.
    // It cuts the last tiles at the right and bottom: 128 pixel tiles on a target 300 wide start
    // at 0, 128 and 256, and the third reaches 84 pixels too far.
    ClipRect& clip = engine.clipRect();
    clip.save();
    clip.set(0, 0, t->width, t->height);
    int tw = tile->width, th = tile->height;
    int op = OP_COPY | OP_CLIP;
    if (zoomed) {
        tw = zoomedSize(zoomX, tile->width);
        th = zoomedSize(zoomY, tile->height);
        op = OP_STRETCH | OP_CLIP;
    }
    // A tile under one pixel would never cover the target.
    if (tw < 1) tw = 1;
    if (th < 1) th = 1;
    for (int y = 0; y < t->height; y += th) {
        for (int x = 0; x < t->width; x += tw) {
            BlitRequest r = blitRequest(target, fill.tileSurface, x, y, tile->width, tile->height, op);
            if (zoomed) {
                // The request keeps the tile's own size as the area read; the stretched size
                // travels in p1 and p2.
                r.p1 = tw;
                r.p2 = th;
                r.p4 = stretchFlags;
            }
            engine.blit(r);
        }
    }
    clip.restore();
}

namespace {

// The alpha bytes of a surface, kept while an operation borrows them; empty
// when the memory cannot hold them.
std::unique_ptr<unsigned char[]> keepAlphaBytes(const Surface& s) {
    size_t count = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    std::unique_ptr<unsigned char[]> kept(new (std::nothrow) unsigned char[count]);
    // Alpha is the top byte of a pixel. A failed allocation skips the loop and returns null, which
    // the caller must test.
    if (kept)
        for (size_t i = 0; i < count; ++i) kept[i] = static_cast<unsigned char>(s.pixels[i] >> 24);
    return kept;
}

void putAlphaBytesBack(Surface& s, const unsigned char* kept) {
    size_t count = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    // Only the top byte changes: 0x80 put into 0xFFFF8040 gives 0x80FF8040. The surface must still
    // have the size it had when the bytes were kept.
    for (size_t i = 0; i < count; ++i) s.pixels[i] = (s.pixels[i] & 0xFFFFFFu) | static_cast<std::uint32_t>(kept[i]) << 24;
}

}  // namespace

int composeEffect(SurfaceEngine& engine, int source, int work, const EffectRun& run) {
    int width = 0, height = 0;
    if (engine.getSize(source, &width, &height) != 0 || !engine.findSurface(work)) return 1;
    if (effectLaysOverBackground(run.op))
        paintBackground(engine, work, run.background, 0, 0, 0, 0);
    else
        engine.blit(blitRequest(work, source, 0, 0, width, height, OP_COPY));
    BlitRequest r = blitRequest(work, source, 0, 0, width, height, run.op);
    r.p1 = run.p1;
    r.p2 = run.p2;
    r.p3 = run.p3;
    r.p4 = run.p4;
    // An operation that declines leaves the work half made (the background
    // alone, for some): no result.
    if (engine.blit(r) != 0) return 1;
    if (run.grayResult) engine.blit(blitRequest(work, work, 0, 0, width, height, OP_GRAYSCALE));
    return 0;
}

int applyEffectWork(SurfaceEngine& engine, int source, int work, const void* params) {
    const EffectRun* run = static_cast<const EffectRun*>(params);
    int width = 0, height = 0;
    if (!run || engine.getSize(source, &width, &height) != 0 || !engine.findSurface(work)) return 1;
    // The channel lends its alpha bytes to an operation that reads them and
    // gets its own back: the undo snapshot may copy it afterwards.
    std::unique_ptr<unsigned char[]> keptAlpha;
    if (effectReadsAlphaChannel(run->op)) {
        keptAlpha = keepAlphaBytes(*engine.findSurface(source));
        // Nothing has been changed yet, so giving up here needs no restoring.
        if (!keptAlpha) return 1;
        if (run->alphaChannel >= 0 && engine.findSurface(run->alphaChannel)) {
            BlitRequest r = blitRequest(source, run->alphaChannel, 0, 0, width, height, OP_ALPHA_CHANNEL);
            r.p1 = 1;
            engine.blit(r);
        } else {
            engine.setAlpha(source, 255);
        }
    }
    int result = composeEffect(engine, source, work, *run);
    // Reached after a declined operation too. The pointer is null when the operation reads no
    // alpha, as nothing was lent.
    if (keptAlpha) putAlphaBytesBack(*engine.findSurface(source), keptAlpha.get());
    return result;
}
