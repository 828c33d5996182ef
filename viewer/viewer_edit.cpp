// The pattern every editing command follows: the undo snapshot under the
// command's caption, the pixel work on each channel of the picture, then the
// window fitted to the result, the menus and the modified mark.
#include "viewer/viewer.h"

#include "core/open_questions.h"
#include "formats/codec_support.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "surface/surface_engine.h"
#include "viewer/menu_state.h"
#include "viewer/picture_edit.h"

int Viewer::editPicture(const char* caption, const PictureEdit& edit, int finish) {
    if (beginEdit(caption, edit.width, edit.height) != 0) return 1;
    if (editChannels(edit) != 0) return 1;
    finishEdit(finish);
    return 0;
}

int Viewer::beginEdit(const char* caption, int width, int height) {
    if (!surfaceEngine_) return 1;
    // Had before the snapshot replaces the step before: an edit that the
    // memory cannot hold leaves that step to undo.
    if (surfaceEngine_->createSurface(SURFACE_WORK, width, height, 0) != 0) {
        showEditFailure(editNotDoneText(pictureNoMemoryText(width, height), 0));
        return 1;
    }
    if (takeUndoSnapshot(caption) != 0) {
        surfaceEngine_->deleteSurface(SURFACE_WORK);
        return 1;
    }
    return 0;
}

int Viewer::editChannels(const PictureEdit& edit) {
    if (!surfaceEngine_) return 1;
    SurfaceEngine& engine = *surfaceEngine_;
    int withAlpha = pictureHasAlphaChannel();
    int result = editPictureChannels(engine, withAlpha, edit);
    if (result == EDIT_DONE) return 0;
    // A channel may already hold its result: the picture goes back to what
    // it was before the edit (when the snapshot holds all of it).
    if (engine.findSurface(SURFACE_UNDO_IMAGE) && (!withAlpha || engine.findSurface(SURFACE_UNDO_ALPHA)))
        restoreSnapshot();
    dropFailedSnapshot();
    // A later channel's work surface is had only after the snapshot: the
    // step before cannot be kept for it.
    showEditFailure(editNotDoneText(
        result == EDIT_NO_MEMORY ? pictureNoMemoryText(edit.width, edit.height) : pictureWorkFailedText(),
        snapshotReplacedStep_));
    return 1;
}

void Viewer::dropFailedSnapshot() {
    // An edit that did not happen leaves no undo step, and the snapshot of
    // the one before it is gone.
    popUndoCaption();
    enableCommand(IDM_EDIT_UNDO, 0);
}

void Viewer::finishEdit(int finish) {
    ViewState& vs = viewState_;
    if (finish != FINISH_MODIFIED && surfaceEngine_) {
        int width = 0, height = 0;
        if (surfaceEngine_->getSize(SURFACE_IMAGE, &width, &height) == 0) {
            vs.imageWidth = vs.shownWidth = width;
            vs.imageHeight = vs.shownHeight = height;
        }
        if (finish == FINISH_RESET_VIEW) {
            vs.angle = 0;
            vs.zoomX = vs.zoomY = ZOOM_100_PERCENT;
        }
        fitWindowToImage();
        enableDocumentMenus();
    }
    setModified(1);
}

int Viewer::refuseLargePicture(int width, int height) {
    if (width <= MAX_PICTURE_SIDE && height <= MAX_PICTURE_SIDE) return 0;
    showEditFailure(pictureTooLargeText());
    return 1;
}

void Viewer::showEditFailure(const std::string& text) {
    if (batchRunning_) return;
    setModalOpen(1);
    showMessageBox(mainWindow, text.c_str(), messageCaption(), messageKindStyle(MESSAGE_FAILURE));
    setModalOpen(0);
}
