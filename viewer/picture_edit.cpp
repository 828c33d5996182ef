#include "viewer/picture_edit.h"

#include "surface/surface_engine.h"

static int editChannel(SurfaceEngine& engine, int channel, const PictureEdit& edit) {
    if (engine.createSurface(SURFACE_WORK, edit.width, edit.height, edit.clearWork) != 0) return 1;
    if (edit.work(engine, channel, SURFACE_WORK, edit.params) != 0) return 1;
    return engine.swapSurfaces(channel, SURFACE_WORK);
}

int editPictureChannel(SurfaceEngine& engine, int channel, const PictureEdit& edit) {
    if (!edit.work || !engine.findSurface(channel)) return 1;
    int result = editChannel(engine, channel, edit);
    engine.deleteSurface(SURFACE_WORK);
    return result;
}

int editPictureChannels(SurfaceEngine& engine, int withAlpha, const PictureEdit& edit) {
    int result = editPictureChannel(engine, SURFACE_IMAGE, edit);
    if (result == 0 && withAlpha) result = editPictureChannel(engine, SURFACE_ALPHA, edit);
    return result;
}
