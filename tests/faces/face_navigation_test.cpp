// Face navigation in the viewer: the view's tick starts one detection per
// picture, the markers go into the view and into Cut's picture once the job
// is collected and never while a save holds the job slot, the option switched
// off and on again only replays the animation, closing the picture (while
// the job runs, too) frees the list, and every edit of the picture forgets
// its faces, which the next frame looks for again.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "core/keyed_list.h"
#include "faces/face_detector.h"
#include "faces/face_markers.h"
#include "resources/resource.h"
#include "surface/surface_engine.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/geometry_records.h"
#include "viewer/menu_state.h"
#include "viewer/on_screen_display.h"
#include "viewer/viewer.h"

namespace {

const std::uint32_t MARKER_RED = 0xEE0000;

// Ticks the view until the job is collected; false after a minute.
bool tickUntilIdle(Viewer& v) {
    for (int i = 0; i < 6000 && v.isBusy(); ++i) {
        Sleep(10);
        v.tick(SURFACE_VIEW);
    }
    return !v.isBusy();
}

struct FaceWindow {
    lmtest::ViewerWindow window;
    Viewer& v;
    explicit FaceWindow(const char* name, bool withCascade) : window(name), v(window.viewer()) {
        std::string fd = window.folder() + "fd\\";
        CreateDirectoryA(fd.c_str(), nullptr);
        std::string cascade = fd + "haarcascade_frontalface_default.xml";
        SetFileAttributesA(cascade.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(cascade.c_str());
        if (withCascade) CopyFileA(LM_FACE_CASCADE, cascade.c_str(), FALSE);
        v.toggleFaceNavigation();
    }
    // The top-left corner of the first face's marker in a view of the picture.
    std::uint32_t markerCorner(int id) {
        const FaceRect* face = static_cast<const FaceRect*>(v.faceList()->head()->data);
        return window.engine().getPixel(id, face->x + v.placement().offsetX, face->y + v.placement().offsetY) &
               0xFFFFFF;
    }
};

TEST(FaceNavigation, MarksTheFacesOfTheOpenPictureInTheViewAndInCut) {
    FaceWindow w("faces_nav", true);
    Viewer& v = w.v;
    ASSERT_EQ(navigatesFaces(), 1);
    EXPECT_EQ(v.settings().faceNavigation, 1);
    ASSERT_EQ(v.open(LM_FACE_SAMPLE_PHOTO, -1, -1, nullptr), 0);
    EXPECT_EQ(v.faceList(), nullptr);

    // Cut's composition never starts the job: Cut goes on to change the picture.
    int width = 0, height = 0;
    ASSERT_EQ(w.window.engine().getSize(SURFACE_VIEW, &width, &height), 0);
    ASSERT_EQ(w.window.engine().createSurface(SURFACE_CUT, width, height, 1), 0);
    v.tick(SURFACE_CUT);
    EXPECT_EQ(v.faceList(), nullptr);
    EXPECT_EQ(v.isBusy(), 0);

    v.tick(SURFACE_VIEW);
    ASSERT_NE(v.faceList(), nullptr);
    ASSERT_TRUE(tickUntilIdle(v));
    ASSERT_GE(v.faceList()->count(), 1);
    EXPECT_EQ(v.osd().tween(5).isPlaying(), 1) << "the markers shrink onto the faces";

    // At the animation's end the marker lies on the face, in the view and in Cut's picture.
    v.stopPanelAnimation(5);
    v.tick(SURFACE_VIEW);
    EXPECT_EQ(w.markerCorner(SURFACE_VIEW), MARKER_RED);
    v.tick(SURFACE_CUT);
    EXPECT_EQ(w.markerCorner(SURFACE_CUT), MARKER_RED);

    // Off: no markers. On again: the same list, no second detection, the animation again.
    KeyedList* list = v.faceList();
    v.toggleFaceNavigation();
    EXPECT_EQ(v.settings().faceNavigation, 0);
    v.tick(SURFACE_VIEW);
    EXPECT_NE(w.markerCorner(SURFACE_VIEW), MARKER_RED);
    v.toggleFaceNavigation();
    v.tick(SURFACE_VIEW);
    EXPECT_EQ(v.isBusy(), 0);
    EXPECT_EQ(v.faceList(), list);
    EXPECT_EQ(v.osd().tween(5).isPlaying(), 1);

    v.closeImage(1);
    EXPECT_EQ(v.faceList(), nullptr);
}

TEST(FaceNavigation, ClosingThePictureWhileItsFacesAreSoughtEndsTheJobFirst) {
    FaceWindow w("faces_close", true);
    Viewer& v = w.v;
    ASSERT_EQ(v.open(LM_FACE_SAMPLE_PHOTO, -1, -1, nullptr), 0);
    v.tick(SURFACE_VIEW);
    ASSERT_EQ(v.isBusy(), 1);
    EXPECT_EQ(v.closeImage(1), 0);
    EXPECT_EQ(v.isBusy(), 0);
    EXPECT_EQ(v.faceList(), nullptr);
    EXPECT_EQ(w.window.engine().findSurface(SURFACE_IMAGE), nullptr);
}

int waitingSave(int) {
    Sleep(300);
    return 0;
}

// The save holds the viewer's one job slot: the detection waits for it
// instead of putting its worker in the save's place.
TEST(FaceNavigation, ARunningSaveKeepsTheJobSlotUntilItIsCollected) {
    FaceWindow w("faces_after_save", true);
    Viewer& v = w.v;
    ASSERT_EQ(v.open(LM_FACE_SAMPLE_PHOTO, -1, -1, nullptr), 0);
    ASSERT_EQ(v.startJob(waitingSave, JOB_SAVE), 0);
    v.tick(SURFACE_VIEW);
    EXPECT_EQ(v.faceList(), nullptr);
    ASSERT_TRUE(tickUntilIdle(v));
    v.tick(SURFACE_VIEW);
    ASSERT_NE(v.faceList(), nullptr);
    ASSERT_TRUE(tickUntilIdle(v));
    EXPECT_GE(v.faceList()->count(), 1);
}

// Without the cascade beside the program the option still switches on;
// the job ends with 1: an empty list, no animation, no message.
TEST(FaceNavigation, WithoutTheCascadeNothingIsMarked) {
    FaceWindow w("faces_no_cascade", false);
    Viewer& v = w.v;
    ASSERT_EQ(navigatesFaces(), 1);
    v.stopPanelAnimation(5);
    ASSERT_EQ(v.open(LM_FACE_SAMPLE_PHOTO, -1, -1, nullptr), 0);
    v.tick(SURFACE_VIEW);
    ASSERT_TRUE(tickUntilIdle(v));
    ASSERT_NE(v.faceList(), nullptr);
    EXPECT_EQ(v.faceList()->count(), 0);
    EXPECT_EQ(v.osd().tween(5).isPlaying(), 0);
}

// A face of the picture shown, put into the list as the detector puts its finds.
const FaceRect PLANTED_FACE = {10, 12, 40, 30};

// Where the view shows the top-left corner of the planted face's marker now.
std::uint32_t plantedMarkerCorner(FaceWindow& w) {
    const ViewState& vs = w.v.viewState();
    TrimRect r = faceMarkerRect(PLANTED_FACE, vs.zoomX, vs.zoomY, 100, w.v.placement().offsetX,
                                w.v.placement().offsetY);
    return w.window.engine().getPixel(SURFACE_VIEW, r.x, r.y) & 0xFFFFFF;
}

// The faces of a picture are those of its pixels: after any edit no marker
// of the picture before is drawn, and the next frame looks for faces in the
// edited picture. (Without the cascade each search ends at once with none:
// the face of the picture before is planted in its list.)
TEST(FaceNavigation, EveryEditOfThePictureForgetsItsFaces) {
    FaceWindow w("faces_edits", false);
    Viewer& v = w.v;
    v.stopPanelAnimation(5);
    const std::string shown = lmtest::writePatternPicture(w.window.folder() + "faces.bmp", 120, 90);
    const std::string other = lmtest::writePatternPicture(w.window.folder() + "other.bmp", 50, 90);
    struct Edit {
        const char* name;
        std::function<int()> before;  // makes what the edit needs, before the faces are found
        std::function<int()> edit;
    };
    const ResizeParams resize = {60, 45, 0};
    const CanvasParams canvas = {160, 120, 1, 1, 1, 1};
    const CropParams crop = {5, 5, 100, 70};
    const AngleParams angle = {30};
    const JoinParams join = lmtest::joinRecord(JOIN_FILE, other, JOIN_RIGHT);
    const int INVERT_EFFECT = 7;
    const Edit edits[] = {
        {"quarter turn", nullptr, [&] { return v.rotateCanvas(90); }},
        {"half turn", nullptr, [&] { return v.rotateCanvas(180); }},
        {"flip", nullptr, [&] { return v.flipCanvas(1); }},
        {"turn by an angle", nullptr, [&] { return v.rotateByAngle(&angle); }},
        {"resize", nullptr, [&] { return v.resizeImage(&resize); }},
        {"canvas size", nullptr, [&] { return v.resizeCanvas(&canvas); }},
        {"crop", nullptr, [&] { return v.crop(&crop); }},
        {"effect", nullptr, [&] { return v.effectCommand(INVERT_EFFECT, 1); }},
        {"join", nullptr, [&] { return v.join(&join); }},
        {"paste",
         [&] {
             lmtest::putBitmap(30, 20, 32, [](int, int) { return 0x123456u; });
             return 0;
         },
         [&] { return v.pasteFromClipboard(); }},
        {"cut", nullptr, [&] { return v.cutToClipboard(); }},
        {"alpha swapped with the colours", [&] { return v.newAlphaChannel(1); }, [&] { return v.swapAlphaWithRgb(); }},
        {"undo", [&] { return v.rotateCanvas(90); },
         [&] {
             v.undo();
             return 0;
         }},
    };
    lmtest::ClipboardEmptied emptied;
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        v.setModified(0);
        ASSERT_EQ(v.open(shown.c_str(), -1, -1, nullptr), 0);
        if (e.before) ASSERT_EQ(e.before(), 0);
        v.tick(SURFACE_VIEW);
        ASSERT_TRUE(tickUntilIdle(v));
        ASSERT_NE(v.faceList(), nullptr);
        void* face = allocBlock(sizeof(FaceRect));
        ASSERT_NE(face, nullptr);
        *static_cast<FaceRect*>(face) = PLANTED_FACE;
        v.faceList()->append(face);
        v.tick(SURFACE_VIEW);
        ASSERT_EQ(plantedMarkerCorner(w), MARKER_RED) << "the marker of the picture before";

        ASSERT_EQ(e.edit(), 0);
        EXPECT_EQ(v.faceList(), nullptr) << "the faces of the picture before are kept";
        v.tick(SURFACE_VIEW);
        EXPECT_EQ(v.isBusy(), 1) << "no search in the edited picture";
        ASSERT_TRUE(tickUntilIdle(v));
        v.tick(SURFACE_VIEW);
        ASSERT_NE(v.faceList(), nullptr);
        EXPECT_EQ(v.faceList()->count(), 0);
        EXPECT_NE(plantedMarkerCorner(w), MARKER_RED) << "a marker of the picture before is drawn";
    }
}

}  // namespace
