// Where a face's marker lands in the view: zoomed with the picture, grown
// about the face's centre while the animation plays, at the picture's offset.
#include <gtest/gtest.h>

#include <climits>

#include "faces/face_detector.h"
#include "faces/face_markers.h"
#include "surface/surface_engine.h"

namespace {

// One face in picture pixels and the marker expected for it in view pixels.
struct MarkerCase {
    const char* what;
    FaceRect face;
    // A zoom of 25600 is 100 %, so 51200 doubles an axis. percent scales the zoomed face about its
    // centre and is 100 once the animation is over; the offsets are added unscaled by it.
    int zoomX, zoomY, percent, offsetX, offsetY;
    TrimRect expected;
};

// At zoom 51200 and 200 percent, x 10 and width 40 become 20 and 80; the width then grows by 80 to
// 160, half of it to the left, giving x -20. In the last row 60000 * 819200 overflows 32 bits
// before the division by 25600 gives 1920000.
const MarkerCase MARKER_CASES[] = {
    {"100 %, animation over: the face itself", {10, 20, 40, 50}, 25600, 25600, 100, 0, 0, {10, 20, 40, 50}},
    {"the picture's offset moves it", {10, 20, 40, 50}, 25600, 25600, 100, 30, -7, {40, 13, 40, 50}},
    {"200 %: twice the face", {10, 20, 40, 50}, 51200, 51200, 100, 0, 0, {20, 40, 80, 100}},
    {"200 % at the animation's start: four times, same centre", {10, 20, 40, 50}, 51200, 51200, 200, 0, 0,
     {-20, -10, 160, 200}},
    {"half-way through the animation", {100, 100, 40, 40}, 25600, 25600, 150, 5, 5, {95, 95, 60, 60}},
    {"each axis its own zoom", {10, 20, 40, 50}, 51200, 25600, 100, 0, 0, {20, 20, 80, 50}},
    {"50 %: integer halves", {11, 21, 41, 51}, 12800, 12800, 100, 0, 0, {5, 10, 20, 25}},
    {"odd growth: the extra pixel goes right and down", {0, 0, 41, 41}, 25600, 25600, 200, 0, 0,
     {-20, -20, 82, 82}},
    {"3200 % far into a wide picture stays in 64 bits", {60000, 0, 100, 100}, 819200, 819200, 100, 0, 0,
     {1920000, 0, 3200, 3200}},
};

TEST(FaceMarkers, LandOnTheZoomedFaceAndShrinkOntoItsCentre) {
    for (const MarkerCase& c : MARKER_CASES) {
        SCOPED_TRACE(c.what);
        TrimRect r = faceMarkerRect(c.face, c.zoomX, c.zoomY, c.percent, c.offsetX, c.offsetY);
        // EXPECT lets a wrong side be reported together with the others, and the remaining rows
        // still run.
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

}  // namespace
