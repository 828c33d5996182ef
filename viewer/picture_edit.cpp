/*
 * Runs an edit's work from a channel surface into SURFACE_WORK, swaps the two so the result takes
 * the channel's id, then deletes SURFACE_WORK, which by then holds the old pixels.
 */
#include "viewer/picture_edit.h"

#include "surface/surface_engine.h"

int readyWorkSurface(SurfaceEngine& engine, int width, int height, int clear) {
    Surface* work = engine.findSurface(SURFACE_WORK);
    if (!work || work->width != width || work->height != height)
        return engine.createSurface(SURFACE_WORK, width, height, clear) != 0 ? 1 : 0;
    // Without clear a reused surface keeps its earlier pixels, so the work must write every one.
    if (clear) engine.fillSurface(SURFACE_WORK, 0, 0, 0, 0);
    return 0;
}

static int editChannel(SurfaceEngine& engine, int channel, const PictureEdit& edit) {
    if (readyWorkSurface(engine, edit.width, edit.height, edit.clearWork) != 0) return EDIT_NO_MEMORY;
    if (edit.work(engine, channel, SURFACE_WORK, edit.params) != 0) return EDIT_WORK_FAILED;
    return engine.swapSurfaces(channel, SURFACE_WORK) != 0 ? EDIT_WORK_FAILED : EDIT_DONE;
}

int editPictureChannel(SurfaceEngine& engine, int channel, const PictureEdit& edit) {
    if (!edit.work || !engine.findSurface(channel)) return EDIT_WORK_FAILED;
    int result = editChannel(engine, channel, edit);
    engine.deleteSurface(SURFACE_WORK);
    return result;
}

int editPictureChannels(SurfaceEngine& engine, int withAlpha, const PictureEdit& edit) {
    int result = editPictureChannel(engine, SURFACE_IMAGE, edit);
    // The picture's pass deleted the work surface, so alpha needs a new one and can still end in
    // EDIT_NO_MEMORY with the picture already changed.
    if (result == EDIT_DONE && withAlpha) result = editPictureChannel(engine, SURFACE_ALPHA, edit);
    return result;
}
