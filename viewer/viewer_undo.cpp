// The one-level undo: a snapshot of the picture surfaces and the view state
// taken before each edit, and the edits' captions, only counted.
#include "viewer/viewer.h"

#include <cstring>

#include "core/keyed_list.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "surface/surface_engine.h"
#include "viewer/menu_state.h"

namespace {
const size_t CAPTION_SIZE = 128;
}

int Viewer::takeUndoSnapshot(const char* caption) {
    if (!surfaceEngine_ || !surfaceEngine_->findSurface(SURFACE_IMAGE)) return 1;
    SurfaceEngine& engine = *surfaceEngine_;
    // The copies of the step before go first: their memory serves the new ones.
    snapshotReplacedStep_ = isCommandEnabled(IDM_EDIT_UNDO);
    engine.deleteSurface(SURFACE_UNDO_IMAGE);
    engine.deleteSurface(SURFACE_UNDO_ALPHA);
    int withAlpha = pictureHasAlphaChannel() && engine.findSurface(SURFACE_ALPHA);
    if (engine.duplicateSurface(SURFACE_UNDO_IMAGE, SURFACE_IMAGE) != 0 ||
        (withAlpha && engine.duplicateSurface(SURFACE_UNDO_ALPHA, SURFACE_ALPHA) != 0)) {
        // Never an Undo that cannot undo: the edit is not done.
        engine.deleteSurface(SURFACE_UNDO_IMAGE);
        enableCommand(IDM_EDIT_UNDO, 0);
        showEditFailure(editNotDoneText(undoCopyNoMemoryText(), snapshotReplacedStep_));
        return 1;
    }
    if (!undoCaptions_) undoCaptions_.reset(new KeyedList());
    char* block = static_cast<char*>(allocBlock(CAPTION_SIZE));
    if (block) {
        std::memset(block, 0, CAPTION_SIZE);
        lstrcpynA(block, caption ? caption : "", static_cast<int>(CAPTION_SIZE));
        undoCaptions_->append(block);
    }
    undoViewState_ = viewState_;
    enableCommand(IDM_EDIT_UNDO, 1);
    return 0;
}

void Viewer::popUndoCaption() {
    if (!undoCaptions_ || undoCaptions_->count() == 0) return;
    int last = undoCaptions_->count() - 1;
    if (!undoCaptions_->findNode(last)) return;
    undoCaptions_->remove(last);
    undoCaptions_->renumber(0);
}

int Viewer::undoCaptionCount() const { return undoCaptions_ ? undoCaptions_->count() : 0; }

void Viewer::restoreSnapshot() {
    SurfaceEngine& engine = *surfaceEngine_;
    ViewState& vs = viewState_;
    const ViewState& before = undoViewState_;
    vs.shownWidth = before.shownWidth;
    vs.shownHeight = before.shownHeight;
    vs.angle = before.angle;
    vs.zoomX = before.zoomX;
    vs.zoomY = before.zoomY;
    vs.imageWidth = before.imageWidth;
    vs.imageHeight = before.imageHeight;
    vs.imageBits = before.imageBits;
    vs.imageHasAlpha = before.imageHasAlpha;
    vs.savedOrientation = before.savedOrientation;
    engine.deleteSurface(SURFACE_IMAGE);
    engine.deleteSurface(SURFACE_ALPHA);
    engine.duplicateSurface(SURFACE_IMAGE, SURFACE_UNDO_IMAGE);
    if (vs.imageHasAlpha && engine.findSurface(SURFACE_UNDO_ALPHA))
        engine.duplicateSurface(SURFACE_ALPHA, SURFACE_UNDO_ALPHA);
    else
        vs.imageHasAlpha = 0;
}

void Viewer::undo() {
    if (!undoCaptions_ || !surfaceEngine_) return;
    // The snapshot's picture must still be there: without it nothing is touched.
    if (!surfaceEngine_->findSurface(SURFACE_UNDO_IMAGE)) return;
    // Undo may leave the picture unmarked: the faces go here, before the picture.
    forgetFaces();
    restoreSnapshot();
    // The alpha items, the compositing items and the channel view follow the restored picture.
    showAlphaChannelState(viewState_.imageHasAlpha);
    fitWindowToImage();
    // With the effect items, each by the needs of its effect (the lens a square).
    enableDocumentMenus();
    popUndoCaption();
    setModified(undoCaptionCount() > 0 ? 1 : 0);
    enableCommand(IDM_EDIT_UNDO, 0);
}

void Viewer::clearUndo() { undoCaptions_.reset(); }
