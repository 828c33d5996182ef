// Face navigation: the faces of the open picture are found once by a
// background job and marked with red rectangles in every composed view. The
// 64-bit build has no detector: its menu item keeps the stored check mark and
// does nothing.
#include "viewer/viewer.h"

#include <cstdio>

#include "core/keyed_list.h"
#include "core/worker_thread.h"
#include "resources/resource.h"
#include "shell/process_objects.h"
#include "surface/shape_drawer.h"
#include "surface/surface_engine.h"
#include "viewer/menu_state.h"
#include "viewer/on_screen_display.h"

#if LM_BITS == 32
#include "faces/face_detector.h"
#include "faces/face_markers.h"
#endif

namespace {

#if LM_BITS == 32
const int FACE_MARKER_TWEEN = 5;
const std::uint32_t FACE_MARKER_COLOUR = 0xEE0000;

// What the job works on, fixed on the interface thread before it starts: the
// worker never walks the engine's surface list, which the tick may change.
struct FaceJobInput {
    const Surface* picture;
    KeyedList* faces;
    char cascadePath[PATH_SIZE];
};
FaceJobInput faceJobInput;

int detectFacesJob(int) {
    FaceDetectParams params = {1, 0, 1.11, 4, 0, 40, 40};
    return detectFaces(faceJobInput.picture, faceJobInput.cascadePath, faceJobInput.faces, &params) == 1 ? 1 : 0;
}
#endif

}  // namespace

void Viewer::toggleFaceNavigation() {
#if LM_BITS == 32
    if (!menuBar) return;
    if (toggleMark(IDM_VIEW_FACE_NAVIGATION)) {
        startPanelAnimation(FACE_MARKER_TWEEN);
        settings_.faceNavigation = 1;
    } else {
        stopPanelAnimation(FACE_MARKER_TWEEN);
        viewState_.flags |= VS_BACKGROUND_STALE;
        settings_.faceNavigation = 0;
    }
    settingsStore_->save();
#endif
}

void Viewer::startFaceDetection() {
#if LM_BITS == 32
    // One job at a time: a save keeps the slot until the tick collects it.
    if (faces_ || !navigatesFaces() || job_.worker || !surfaceEngine_) return;
    Surface* picture = surfaceEngine_->findSurface(SURFACE_IMAGE);
    if (!picture) return;
    faces_.reset(new KeyedList());
    faceJobInput.picture = picture;
    faceJobInput.faces = faces_.get();
    // Without a program folder the path is empty and finds no faces, as a
    // missing cascade does.
    programFilePath("fd\\haarcascade_frontalface_default.xml", faceJobInput.cascadePath);
    startJob(detectFacesJob, JOB_FACE_DETECTION);
#endif
}

KeyedList* Viewer::faceList() const { return faces_.get(); }

void Viewer::drawFaceMarkers(int target, int offsetX, int offsetY) {
#if LM_BITS == 32
    // The list grows on the worker: it is read only once the job is collected.
    if (!faces_ || (job_.worker && job_.kind == JOB_FACE_DETECTION) || !navigatesFaces() || !shapeDrawer_) return;
    Tween& tween = osd_->tween(FACE_MARKER_TWEEN);
    int percent = tween.isPlaying() ? tween.value() : 100;
    for (KeyedListNode* node = faces_->head(); node; node = node->next) {
        const FaceRect* face = static_cast<const FaceRect*>(node->data);
        if (!face) continue;
        TrimRect r = faceMarkerRect(*face, viewState_.zoomX, viewState_.zoomY, percent, offsetX, offsetY);
        shapeDrawer_->drawRectangle(target, r, FACE_MARKER_COLOUR);
    }
#endif
}

void Viewer::forgetFaces() {
#if LM_BITS == 32
    // The job reads the picture that is about to go: it ends first.
    if (job_.worker && job_.kind == JOB_FACE_DETECTION) {
        waitForWorker(job_.worker.get());
        pollJob();
    }
#endif
    faces_.reset();
}
