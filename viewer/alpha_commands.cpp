// The alpha channel commands: the channel is a gray picture of the
// picture's size kept apart in SURFACE_ALPHA; these make, drop, import,
// invert it and exchange it with the colour picture.
#include "viewer/viewer.h"

#include "core/file_system.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "surface/surface_engine.h"
#include "viewer/effect_records.h"
#include "viewer/menu_state.h"

namespace {

const int IMPORT_FILTER_SIZE = 8192;

// The undo captions, which are also the commands' names in batch lists.
const char NEW_CAPTION[] = "αチャンネル操作 - 新規作成";
const char DELETE_CAPTION[] = "αチャンネル操作 - 削除";
const char SWAP_CAPTION[] = "αチャンネル操作 - RGB チャンネルと入れ替え";
const char INVERT_CAPTION[] = "αチャンネル操作 - 階調の反転";

// The whole of a channel through one operation into another; p1 0.
void wholeChannel(SurfaceEngine& engine, int target, int source, int operation) {
    int width = 0, height = 0;
    if (engine.getSize(source, &width, &height) != 0) return;
    engine.blit(blitRequest(target, source, 0, 0, width, height, operation));
}

}  // namespace

void Viewer::showAlphaChannelState(int hasAlpha) {
    enableAlphaChannelCommands(hasAlpha);
    // Displacement mapping and the alpha compositing items need the channel.
    enableEffectMenus((viewState_.flags & VS_OPEN) != 0);
    if (!hasAlpha) {
        markShownChannel(0);
        viewState_.shownChannel = SURFACE_IMAGE;
    }
}

int Viewer::newAlphaChannel(int snapshot) {
    if (!surfaceEngine_) return 1;
    SurfaceEngine& engine = *surfaceEngine_;
    int width = 0, height = 0;
    if (engine.getSize(SURFACE_IMAGE, &width, &height) != 0) return 1;
    // A channel the picture has is in the snapshot and is painted over. One
    // it lacks is made before the snapshot, which leaves it out: a channel
    // that the memory cannot hold leaves the undo step before.
    int aw = 0, ah = 0;
    int paintOver = pictureHasAlphaChannel() && engine.getSize(SURFACE_ALPHA, &aw, &ah) == 0 && aw == width &&
                    ah == height;
    if (!paintOver && engine.createSurface(SURFACE_ALPHA, width, height, 0) != 0) {
        showEditFailure(editNotDoneText(pictureNoMemoryText(width, height), 0));
        return 1;
    }
    if (snapshot && takeUndoSnapshot(NEW_CAPTION) != 0) {
        if (!paintOver) engine.deleteSurface(SURFACE_ALPHA);
        return 1;
    }
    // Opaque: white in every colour byte.
    engine.fillSurface(SURFACE_ALPHA, 255, 255, 255, 0);
    viewState_.imageHasAlpha = 1;
    showAlphaChannelState(1);
    if (snapshot) setModified(1);
    return 0;
}

int Viewer::deleteAlphaChannel(int snapshot) {
    if (!surfaceEngine_) return 1;
    if (snapshot && takeUndoSnapshot(DELETE_CAPTION) != 0) return 1;
    surfaceEngine_->deleteSurface(SURFACE_ALPHA);
    viewState_.imageHasAlpha = 0;
    showAlphaChannelState(0);
    if (snapshot) setModified(1);
    return 0;
}

int Viewer::chooseAlphaImportFile(HWND owner, AlphaImportRecord* record) {
    if (!record) return 1;
    record->path[0] = 0;
    char filter[IMPORT_FILTER_SIZE] = {};
    buildFileFilter(filter, sizeof filter, 0);
    setModalOpen(1);
    int chosen = chooseFile(owner, 0, viewerMessage(24), record->path, filter, 1, nullptr, nullptr);
    setModalOpen(0);
    return chosen == 0 ? 0 : 1;
}

int Viewer::importAlphaChannel(const AlphaImportRecord* record) {
    AlphaImportRecord chosen;
    if (!record) {
        if (chooseAlphaImportFile(mainWindow, &chosen) != 0) return 2;
        record = &chosen;
    }
    if (checkAlphaImportRecord(*record) != 0 || !surfaceEngine_ || !(viewState_.flags & VS_OPEN)) return 1;
    SurfaceEngine& engine = *surfaceEngine_;
    if (loadPicture(SURFACE_WORK, record->path, 0) != 0) return 1;
    int width = 0, height = 0, loadedWidth = 0, loadedHeight = 0;
    engine.getSize(SURFACE_IMAGE, &width, &height);
    engine.getSize(SURFACE_WORK, &loadedWidth, &loadedHeight);
    if (loadedWidth != width || loadedHeight != height) {
        engine.deleteSurface(SURFACE_WORK);
        setModalOpen(1);
        showViewerMessage(mainWindow, 25);
        setModalOpen(0);
        return 1;
    }
    // As for a new channel: one the picture lacks is made before the snapshot.
    int made = 0;
    if (!engine.findSurface(SURFACE_ALPHA)) {
        if (engine.createSurface(SURFACE_ALPHA, width, height, 0) != 0) {
            engine.deleteSurface(SURFACE_WORK);
            showEditFailure(editNotDoneText(pictureNoMemoryText(width, height), 0));
            return 1;
        }
        made = 1;
    }
    if (takeUndoSnapshot(viewerMessage(24)) != 0) {
        if (made) engine.deleteSurface(SURFACE_ALPHA);
        engine.deleteSurface(SURFACE_WORK);
        return 1;
    }
    viewState_.imageHasAlpha = 1;
    wholeChannel(engine, SURFACE_ALPHA, SURFACE_WORK, OP_GRAYSCALE);
    engine.setAlpha(SURFACE_ALPHA, 0);
    engine.deleteSurface(SURFACE_WORK);
    showAlphaChannelState(1);
    setModified(1);
    return 0;
}

int Viewer::swapAlphaWithRgb() {
    if (!surfaceEngine_ || !surfaceEngine_->findSurface(SURFACE_ALPHA)) return 1;
    SurfaceEngine& engine = *surfaceEngine_;
    if (takeUndoSnapshot(SWAP_CAPTION) != 0) return 1;
    engine.swapSurfaces(SURFACE_ALPHA, SURFACE_IMAGE);
    // The former colour picture is the alpha channel now: a gray picture.
    wholeChannel(engine, SURFACE_ALPHA, SURFACE_ALPHA, OP_GRAYSCALE);
    setModified(1);
    return 0;
}

int Viewer::invertAlphaChannel() {
    // Nothing to do for a picture without one (a batch over a folder meets such pictures).
    if (!surfaceEngine_ || !surfaceEngine_->findSurface(SURFACE_ALPHA)) return 0;
    if (takeUndoSnapshot(INVERT_CAPTION) != 0) return 1;
    wholeChannel(*surfaceEngine_, SURFACE_ALPHA, SURFACE_ALPHA, OP_INVERT);
    setModified(1);
    return 0;
}
