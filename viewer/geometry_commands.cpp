// The Edit menu's size and rotation commands: quarter and half turns, turns
// by any angle, flips, automatic rotation by the camera's Exif orientation,
// resampling, canvas size, crop and trim. Each runs from its dialog or from a
// record through the editing pattern.
#include "viewer/viewer.h"

#include "resources/resource.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "surface/surface_engine.h"
#include "viewer/geometry_records.h"
#include "viewer/geometry_work.h"
#include "viewer/menu_state.h"
#include "viewer/record_dialog.h"

namespace {

// Turns and flips share this caption.
const char ROTATE_CAPTION[] = "キャンバスの回転";
const char RESIZE_CAPTION[] = "画像解像度";
const char CANVAS_CAPTION[] = "キャンバス サイズ";
const char CROP_CAPTION[] = "切り抜き";
const char TRIM_CAPTION[] = "トリミング";

}  // namespace

// Turns the picture and both records and wraps the total angle. A turn that leaves the total
// unchanged, such as 360, returns 0 without an edit; 1 means no picture, a refused size or a
// failed edit.
int Viewer::rotateCanvas(int angle) {
    ViewState& vs = viewState_;
    if (angle == 0) return 0;
    int turned = vs.angle + angle;
    // One correction is enough while the stored angle is 0 to 359 and the turn is at most 360
    // either way: 270 + 180 = 450 becomes 90, and 0 - 90 becomes 270.
    if (turned >= 360) turned -= 360;
    else if (turned < 0) turned += 360;
    if (turned == vs.angle) return 0;
    int width = 0, height = 0;
    if (!surfaceEngine_ || surfaceEngine_->getSize(SURFACE_IMAGE, &width, &height) != 0) return 1;
    // A quarter turn swaps the sides; any other keeps the canvas.
    int quarter = angle == 90 || angle == -90;
    if (refuseLargePicture(quarter ? height : width, quarter ? width : height)) return 1;

    // The general case: the angle goes in hundredths of a degree, 30 as 3000, about the centre,
    // 320, 240 for a 640 x 480 picture. The work is cleared first because a slanted picture leaves
    // corners of the canvas uncovered.
    WholeBlit blit = {OP_ROTATE, angle * 100, width >> 1, height >> 1, 0};
    PictureEdit edit = {width, height, 1, blitWholeChannel, &blit};
    int finish = FINISH_MODIFIED;
    // The special cases replace the general blit. A quarter turn fills its swapped canvas
    // completely, so nothing needs clearing; -90 is passed as 270.
    if (quarter) {
        blit = WholeBlit{OP_ROTATE_90, angle == 90 ? 90 : 270, 0, 0, 0};
        edit = PictureEdit{height, width, 0, blitWholeChannel, &blit};
        finish = FINISH_REFIT;
    } else if (angle == 180) {
        // A half turn equals mirroring along both axes, so it is done as a flip. The 2 is a mode
        // that flipCanvas does not accept as a direction.
        blit = WholeBlit{OP_FLIP, 2, 0, 0, 0};
        edit.clearWork = 0;
    }
    if (beginEdit(ROTATE_CAPTION, edit.width, edit.height) != 0) return 1;
    // The angle is stored only once beginEdit has agreed, so an edit refused there leaves it as it
    // was.
    vs.angle = turned;
    if (editChannels(edit) != 0) return 1;
    finishEdit(finish);
    return 0;
}

// Mirrors the picture on a canvas of the same size. The flip writes every pixel, so the work is
// not cleared, and the stored angle stays as it is.
int Viewer::flipCanvas(int direction) {
    if (direction != 0 && direction != 1) return 1;
    int width = 0, height = 0;
    if (!surfaceEngine_ || surfaceEngine_->getSize(SURFACE_IMAGE, &width, &height) != 0) return 1;
    WholeBlit blit = {OP_FLIP, direction, 0, 0, 0};
    return editPicture(ROTATE_CAPTION, PictureEdit{width, height, 0, blitWholeChannel, &blit}, FINISH_REFIT);
}

void Viewer::setAutoRotate(int on) {
    setStoredChoice(settings_.autoRotate, on, IDM_EDIT_AUTO_ROTATE_OFF, IDM_EDIT_AUTO_ROTATE_EXIF);
}

void Viewer::autoRotateFromExif() {
    ExifTurn turn = exifTurnFor(fileOrientation());
    // Each step's undo snapshot keeps the orientation its pixels still need.
    ViewState& vs = viewState_;
    // A negative flip means none is needed. If the flip fails the turn is not tried, since the
    // turn alone would leave the picture in a wrong orientation.
    if (turn.flip >= 0) {
        if (flipCanvas(turn.flip) != 0) return;
        vs.savedOrientation = turn.afterFlip;
    }
    // Exif orientation 1 is upright. It is stored only after the turn succeeded; otherwise the
    // value after the flip still describes the pixels.
    if (turn.angle != 0 && rotateCanvas(turn.angle) == 0) vs.savedOrientation = 1;
}

// Returns 2 when neither the record nor the dialog gives parameters, 1 on failure and 0 when done,
// also when the size is already right. The other commands taking a record answer alike. The
// dialog's choice lives in chosen, which must outlast the use of record.
int Viewer::resizeImage(const ResizeParams* record) {
    ResizeParams chosen;
    record = recordOrDialog(*this, record, &chosen, &Viewer::showResizeDialog);
    if (!record) return 2;
    int width = 0, height = 0;
    if (checkResizeParams(*record) != 0 || !surfaceEngine_ ||
        surfaceEngine_->getSize(SURFACE_IMAGE, &width, &height) != 0)
        return 1;
    if (record->width == width && record->height == height) return 0;
    if (refuseLargePicture(record->width, record->height)) return 1;
    WholeBlit blit = {OP_STRETCH, record->width, record->height, 0, record->filter};
    return editPicture(RESIZE_CAPTION, PictureEdit{record->width, record->height, 0, blitWholeChannel, &blit},
                       FINISH_RESET_VIEW);
}

// The plan is made before any size check because the new size comes from the record and the
// picture together. The work is cleared, as a larger canvas has areas the copied region does not
// reach.
int Viewer::resizeCanvas(const CanvasParams* record) {
    CanvasParams chosen;
    record = recordOrDialog(*this, record, &chosen, &Viewer::showCanvasSizeDialog);
    if (!record) return 2;
    int width = 0, height = 0;
    CanvasPlan plan;
    if (!surfaceEngine_ || surfaceEngine_->getSize(SURFACE_IMAGE, &width, &height) != 0 ||
        planCanvas(*record, width, height, &plan) != 0)
        return 1;
    if (plan.width == width && plan.height == height) return 0;
    if (refuseLargePicture(plan.width, plan.height)) return 1;
    return editPicture(CANVAS_CAPTION, PictureEdit{plan.width, plan.height, 1, copyRegionChannel, &plan.copy},
                       FINISH_RESET_VIEW);
}

int Viewer::crop(const CropParams* record) {
    CropParams chosen;
    record = recordOrDialog(*this, record, &chosen, &Viewer::showCropDialog);
    if (!record) return 2;
    int width = 0, height = 0;
    if (!surfaceEngine_ || surfaceEngine_->getSize(SURFACE_IMAGE, &width, &height) != 0) return 1;
    // A crop of the picture's full size counts as done before planCrop sees the record.
    if (record->width == width && record->height == height) return 0;
    RegionCopy kept;
    if (planCrop(*record, width, height, &kept) != 0) return 1;
    return editPicture(CROP_CAPTION, PictureEdit{kept.width, kept.height, 1, copyRegionChannel, &kept},
                       FINISH_RESET_VIEW);
}

int Viewer::trim(const TrimParams* record) {
    TrimParams chosen;
    record = recordOrDialog(*this, record, &chosen, &Viewer::showTrimDialog);
    if (!record) return 2;
    if (!surfaceEngine_ || checkTrimParams(*record) != 0) return 1;
    // The borders are found on the channel shown, then both channels are cut alike.
    TrimRect kept = {};
    // The alpha channel is searched only when it is both shown and present; otherwise the image
    // is.
    int shown = isAlphaChannelShown() && pictureHasAlphaChannel() ? SURFACE_ALPHA : SURFACE_IMAGE;
    int width = 0, height = 0;
    if (surfaceEngine_->getSize(shown, &width, &height) != 0) return 1;
    int found = findTrimRect(*surfaceEngine_, shown, *record, &kept);
    // A result of 2 ends the command as a success with the picture untouched; other nonzero
    // results are failures.
    if (found == 2) return 0;
    if (found != 0) {
        // The record was checked: the copy the borders are sought on could not be had.
        showEditFailure(editNotDoneText(pictureNoMemoryText(width, height), 0));
        return 1;
    }
    // The kept rectangle moves to the corner of a canvas of its own size: one of 600 x 400 at 10,
    // 20 is read from there and written at 0, 0.
    RegionCopy copy = {kept.x, kept.y, kept.width, kept.height, 0, 0};
    return editPicture(TRIM_CAPTION, PictureEdit{kept.width, kept.height, 1, copyRegionChannel, &copy},
                       FINISH_RESET_VIEW);
}

// The angle takes the same path as the fixed turns, so 180 entered here also becomes a flip.
int Viewer::rotateByAngle(const AngleParams* record) {
    AngleParams chosen;
    record = recordOrDialog(*this, record, &chosen, &Viewer::showRotateAngleDialog);
    if (!record) return 2;
    if (checkAngleParams(*record) != 0) return 1;
    return rotateCanvas(record->angle);
}
