// The size and rotation commands run from records, as batch processing runs
// them, on a picture open in a viewer window: turns and flips of both
// channels with the angle in the title, resampling, canvas size, crop and
// trim with their undo steps, and records that would divide by zero refused
// with the picture left alone; automatic rotation by every Exif orientation
// of exiftool's fixtures, and a picture saved upright that is not turned again.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "resources/resource.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/geometry_records.h"
#include "viewer/menu_state.h"

namespace {

using lmtest::patternPixel;
using lmtest::ViewerWindow;

const int W = 50;
const int H = 30;

std::uint32_t rgb(SurfaceEngine& engine, int id, int x, int y) { return engine.getPixel(id, x, y) & 0xFFFFFF; }

// The alpha channel of writePatternPicture's pictures: gray x.
std::uint32_t alphaGray(int x) {
    std::uint32_t g = static_cast<std::uint32_t>(x & 0xFF);
    return g << 16 | g << 8 | g;
}

// A 50 x 30 pattern picture with an alpha channel (alpha = x), open.
struct GeometryWindow {
    ViewerWindow window;
    std::string path;
    explicit GeometryWindow(const char* name, int withAlpha = 1) : window(name) {
        path = lmtest::writePatternPicture(window.folder() + "picture.bmp", W, H, withAlpha);
    }
    int open() {
        state().flags &= ~VS_MODIFIED;
        return viewer().open(path.c_str(), -1, -1, nullptr);
    }
    Viewer& viewer() { return window.viewer(); }
    ViewState& state() { return window.state(); }
    SurfaceEngine& engine() { return window.engine(); }
    int width() {
        int w = 0, h = 0;
        engine().getSize(SURFACE_IMAGE, &w, &h);
        return w;
    }
    int height() {
        int w = 0, h = 0;
        engine().getSize(SURFACE_IMAGE, &w, &h);
        return h;
    }
    // Every pixel of both channels is where(x, y) of the original picture.
    void expectMapped(int width, int height, std::function<void(int x, int y, int* sx, int* sy)> where) {
        ASSERT_EQ(this->width(), width);
        ASSERT_EQ(this->height(), height);
        int wrong = 0, wrongAlpha = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int sx = 0, sy = 0;
                where(x, y, &sx, &sy);
                wrong += rgb(engine(), SURFACE_IMAGE, x, y) != patternPixel(sx, sy);
                wrongAlpha += rgb(engine(), SURFACE_ALPHA, x, y) != alphaGray(sx);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(wrongAlpha, 0);
    }
    void expectUnchanged() {
        expectMapped(W, H, [](int x, int y, int* sx, int* sy) { *sx = x, *sy = y; });
        EXPECT_EQ(viewer().undoCaptionCount(), 0);
        EXPECT_FALSE(state().flags & VS_MODIFIED);
    }
};

TEST(Rotation, FourLeftTurnsGiveThePictureBackAndTheTitleShowsTheAngle) {
    GeometryWindow w("rotate_four");
    ASSERT_EQ(w.open(), 0);
    for (int id : {IDM_EDIT_ROTATE_LEFT, IDM_EDIT_ROTATE_RIGHT, IDM_EDIT_ROTATE_180, IDM_EDIT_ROTATE_ANGLE,
                   IDM_EDIT_FLIP_HORIZONTAL, IDM_EDIT_FLIP_VERTICAL, IDM_EDIT_RESIZE, IDM_EDIT_CANVAS_SIZE,
                   IDM_EDIT_CROP, IDM_EDIT_TRIM, IDM_EDIT_JOIN, IDM_EDIT_SPLIT})
        EXPECT_TRUE(isCommandEnabled(id)) << id;
    EXPECT_FALSE(isCommandEnabled(IDM_EDIT_LOSSLESS_ROTATE)) << "a BMP file";

    const int angles[4] = {90, 180, 270, 0};
    for (int turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE(turn);
        w.viewer().onCommand(IDM_EDIT_ROTATE_LEFT);
        EXPECT_EQ(w.state().angle, angles[turn]);
        int width = turn % 2 ? W : H, height = turn % 2 ? H : W;
        EXPECT_EQ(w.state().imageWidth, width);
        EXPECT_EQ(w.state().shownHeight, height);
        std::string size = std::to_string(width) + "x" + std::to_string(height);
        std::string shown = angles[turn] ? size + " / " + std::to_string(angles[turn]) : size;
        EXPECT_EQ(w.window.title(), "* " + w.path + " (100.00% / " + shown + ") - " + LM_BUILD_TAG);
        if (turn == 0) {
            // A quarter turn to the left: the top row becomes the left column, read upwards.
            w.expectMapped(H, W, [](int x, int y, int* sx, int* sy) { *sx = W - 1 - y, *sy = x; });
        }
    }
    w.expectMapped(W, H, [](int x, int y, int* sx, int* sy) { *sx = x, *sy = y; });
    EXPECT_EQ(w.viewer().undoCaptionCount(), 4);
}

TEST(Rotation, AnglesTurnInsideTheCanvasOrSwapItsSides) {
    struct Case {
        int angle;
        int result, captions;
        int width, height, stateAngle;
    } cases[] = {
        {90, 0, 1, H, W, 90},     // from the dialog 90 is a quarter turn with the sides swapped
        {180, 0, 1, W, H, 180},
        {270, 0, 1, W, H, 270},   // any other angle turns inside the unchanged canvas
        {45, 0, 1, W, H, 45},
        {0, 0, 0, W, H, 0},       // nothing to do
        {360, 0, 0, W, H, 0},
        {361, 1, 0, W, H, 0},     // outside the dialog's range
    };
    GeometryWindow w("rotate_angle");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        ASSERT_EQ(w.open(), 0);
        AngleParams record = {c.angle};
        EXPECT_EQ(w.viewer().rotateByAngle(&record), c.result);
        EXPECT_EQ(w.viewer().undoCaptionCount(), c.captions);
        EXPECT_EQ(w.width(), c.width);
        EXPECT_EQ(w.height(), c.height);
        EXPECT_EQ(w.state().angle, c.stateAngle);
        EXPECT_EQ((w.state().flags & VS_MODIFIED) != 0, c.captions != 0);
        if (c.angle == 180)
            w.expectMapped(W, H, [](int x, int y, int* sx, int* sy) { *sx = W - 1 - x, *sy = H - 1 - y; });
        if (c.angle == 270) {
            // The corners leave the canvas; what they uncover is transparent black.
            EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 0, 0), 0u);
            EXPECT_EQ(w.engine().getPixel(SURFACE_ALPHA, W - 1, H - 1), 0u);
            EXPECT_NE(rgb(w.engine(), SURFACE_IMAGE, W / 2, H / 2), 0u);
        }
    }
}

TEST(Flip, FlipsBothChannelsAndRefusesAnotherDirection) {
    GeometryWindow w("flip");
    ASSERT_EQ(w.open(), 0);
    EXPECT_EQ(w.viewer().flipCanvas(0), 0);
    w.expectMapped(W, H, [](int x, int y, int* sx, int* sy) { *sx = W - 1 - x, *sy = y; });
    EXPECT_EQ(w.viewer().flipCanvas(1), 0);
    w.expectMapped(W, H, [](int x, int y, int* sx, int* sy) { *sx = W - 1 - x, *sy = H - 1 - y; });
    EXPECT_EQ(w.state().angle, 0);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 2);
    EXPECT_EQ(w.viewer().flipCanvas(2), 1);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 2);
}

TEST(Resize, ResamplesBothChannelsAndResetsTheView) {
    GeometryWindow w("resize");
    ASSERT_EQ(w.open(), 0);
    w.viewer().setZoom(51200, 51200);
    w.state().angle = 90;
    ResizeParams half = {W / 2, H / 2, 0};
    ASSERT_EQ(w.viewer().resizeImage(&half), 0);
    // Nearest pixel: every other pixel of every other row.
    w.expectMapped(W / 2, H / 2, [](int x, int y, int* sx, int* sy) { *sx = 2 * x, *sy = 2 * y; });
    EXPECT_EQ(w.state().zoomX, ZOOM_100_PERCENT);
    EXPECT_EQ(w.state().angle, 0);
    EXPECT_EQ(w.state().imageWidth, W / 2);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
    w.viewer().undo();
    w.expectUnchanged();

    // The same size, and records no dialog gives, leave the picture alone.
    for (ResizeParams record : {ResizeParams{W, H, 16}, ResizeParams{0, H, 16}, ResizeParams{W, 40000, 16},
                                ResizeParams{W * 2, H, 3}}) {
        SCOPED_TRACE(std::to_string(record.width) + "x" + std::to_string(record.height));
        ASSERT_EQ(w.open(), 0);
        EXPECT_EQ(w.viewer().resizeImage(&record), record.width == W && record.height == H ? 0 : 1);
        w.expectUnchanged();
    }
}

TEST(CanvasSize, EveryAnchorPlacesThePictureAndTheMarginsAreTransparentBlack) {
    GeometryWindow w("canvas");
    for (int anchor = 0; anchor < 9; ++anchor) {
        SCOPED_TRACE(anchor);
        ASSERT_EQ(w.open(), 0);
        // 51 x 33 rounded up to multiples of 4 and 6: 52 x 36.
        CanvasParams record = {W + 1, H + 3, 4, 6, anchor % 3, anchor / 3};
        ASSERT_EQ(w.viewer().resizeCanvas(&record), 0);
        int dx = (anchor % 3) * 1, dy = (anchor / 3) * 3;
        ASSERT_EQ(w.width(), 52);
        ASSERT_EQ(w.height(), 36);
        int wrong = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 52; ++x) {
                bool inside = x >= dx && x < dx + W && y >= dy && y < dy + H;
                std::uint32_t want = inside ? patternPixel(x - dx, y - dy) : 0;
                std::uint32_t got = inside ? rgb(w.engine(), SURFACE_IMAGE, x, y) : w.engine().getPixel(SURFACE_IMAGE, x, y);
                wrong += got != want;
                if (!inside) wrong += w.engine().getPixel(SURFACE_ALPHA, x, y) != 0;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
    }
    // Smaller than the picture with the bottom-right anchor: the bottom-right part stays.
    ASSERT_EQ(w.open(), 0);
    CanvasParams smaller = {20, 10, 1, 1, 2, 2};
    ASSERT_EQ(w.viewer().resizeCanvas(&smaller), 0);
    w.expectMapped(20, 10, [](int x, int y, int* sx, int* sy) { *sx = x + W - 20, *sy = y + H - 10; });

    // A multiple of 0 or an anchor of 3 from a damaged batch file.
    for (CanvasParams record : {CanvasParams{W + 1, H, 0, 1, 0, 0}, CanvasParams{W + 1, H, 1, 0, 0, 0},
                                CanvasParams{W + 1, H, 1, 1, 3, 0}}) {
        ASSERT_EQ(w.open(), 0);
        EXPECT_EQ(w.viewer().resizeCanvas(&record), 1);
        w.expectUnchanged();
    }
}

TEST(Crop, KeepsARectangleInsideThePictureAndRefusesTheRest) {
    struct Case {
        CropParams record;
        int result;
    } cases[] = {
        {{10, 5, 30, 20}, 0},
        {{W - 7, H - 4, 7, 4}, 0},
        {{0, 0, W, H}, 0},       // the whole picture: nothing to do
        {{-1, 0, 10, 10}, 1},
        {{W - 9, 0, 10, 10}, 1},
        {{0, H - 9, 10, 10}, 1},
        {{0, 0, 0, 10}, 1},
    };
    GeometryWindow w("crop");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.record.x) + "," + std::to_string(c.record.y));
        ASSERT_EQ(w.open(), 0);
        EXPECT_EQ(w.viewer().crop(&c.record), c.result);
        if (c.result != 0 || c.record.width == W) {
            w.expectUnchanged();
            continue;
        }
        w.expectMapped(c.record.width, c.record.height,
                       [&](int x, int y, int* sx, int* sy) { *sx = x + c.record.x, *sy = y + c.record.y; });
        EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
    }
}

// A picture with borders of one colour: 5 rows at the top, 9 at the bottom,
// 3 columns at the left, 7 at the right, around the pattern.
const std::uint32_t BORDER = 0x00406080;
const int TOP = 5, BOTTOM = 9, LEFT = 3, RIGHT = 7;

std::string writeBorderedPicture(const std::string& path) {
    SurfaceEngine engine(0, 0, 32);
    engine.createSurface(1, W, H, 1);
    Surface* s = engine.findSurface(1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool border = y < TOP || y >= H - BOTTOM || x < LEFT || x >= W - RIGHT;
            // The inner pattern never meets the border colour.
            s->pixels[y * W + x] = border ? BORDER : patternPixel(x, y) | 0x01000000u;
        }
    engine.saveSurface(1, path.c_str(), 24, nullptr);
    return path;
}

TEST(Trim, CutsTheBordersOfTheKeyColourFromTheSidesAsked) {
    struct Case {
        int sides;
        int color;
        int x, y, width, height;  // what is kept
    } cases[] = {
        {TRIM_SIDE_FLAGS & 0xF, static_cast<int>(BORDER), LEFT, TOP, W - LEFT - RIGHT, H - TOP - BOTTOM},
        // Equal amounts: the smaller border of the two.
        {1 | 2 | 0x100, static_cast<int>(BORDER), 0, TOP, W, H - 2 * TOP},
        {4 | 8 | 0x100, static_cast<int>(BORDER), LEFT, 0, W - 2 * LEFT, H},
        {8, static_cast<int>(BORDER), 0, 0, W - RIGHT, H},
    };
    GeometryWindow w("trim", 0);
    writeBorderedPicture(w.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sides);
        ASSERT_EQ(w.open(), 0);
        TrimParams record = {c.sides, c.color};
        ASSERT_EQ(w.viewer().trim(&record), 0);
        ASSERT_EQ(w.width(), c.width);
        ASSERT_EQ(w.height(), c.height);
        EXPECT_EQ(rgb(w.engine(), SURFACE_IMAGE, LEFT - c.x + 1, TOP - c.y + 1), patternPixel(LEFT + 1, TOP + 1));
        EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
        EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    }
    // No border of the key colour: nothing changes, no undo step, still unmodified.
    for (TrimParams record : {TrimParams{0xF, 0x123456}, TrimParams{0, static_cast<int>(BORDER)}}) {
        ASSERT_EQ(w.open(), 0);
        EXPECT_EQ(w.viewer().trim(&record), 0);
        EXPECT_EQ(w.width(), W);
        EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
        EXPECT_FALSE(isCommandEnabled(IDM_EDIT_UNDO));
        EXPECT_FALSE(w.state().flags & VS_MODIFIED);
    }
    TrimParams bad = {0x400, 0};
    ASSERT_EQ(w.open(), 0);
    EXPECT_EQ(w.viewer().trim(&bad), 1);
}

TEST(Trim, TheShownAlphaChannelDecidesAndBothChannelsAreCut) {
    GeometryWindow w("trim_alpha");
    ASSERT_EQ(w.open(), 0);
    w.viewer().selectChannel(1);
    ASSERT_TRUE(isAlphaChannelShown());
    // The alpha channel's first column is gray 0, the key.
    TrimParams record = {4, 0};
    ASSERT_EQ(w.viewer().trim(&record), 0);
    w.expectMapped(W - 1, H, [](int x, int y, int* sx, int* sy) { *sx = x + 1, *sy = y; });
}

// Exif orientations 1 to 8 written by exiftool on one picture: shown upright,
// marked modified with "キャンバスの回転" to undo, the angle in the view state.
TEST(AutoRotation, EveryExifOrientationIsTurnedUpright) {
    SurfaceEngine stored(0, 0, 32);
    ASSERT_EQ(stored.loadSurface(1, lmtest::fixturePath("viewer/geometry/orient_none.jpg").c_str(), nullptr, 0, 0,
                                 0, nullptr),
              0);
    const int SW = 48, SH = 32;
    struct Case {
        int orientation;
        int width, height, angle, steps;
        std::function<void(int, int, int*, int*)> where;  // shown (x, y) from stored
    } cases[] = {
        {0, SW, SH, 0, 0, [](int x, int y, int* sx, int* sy) { *sx = x, *sy = y; }},
        {1, SW, SH, 0, 0, [](int x, int y, int* sx, int* sy) { *sx = x, *sy = y; }},
        {2, SW, SH, 0, 1, [](int x, int y, int* sx, int* sy) { *sx = SW - 1 - x, *sy = y; }},
        {3, SW, SH, 180, 1, [](int x, int y, int* sx, int* sy) { *sx = SW - 1 - x, *sy = SH - 1 - y; }},
        {4, SW, SH, 0, 1, [](int x, int y, int* sx, int* sy) { *sx = x, *sy = SH - 1 - y; }},
        {5, SH, SW, 90, 2, [](int x, int y, int* sx, int* sy) { *sx = y, *sy = x; }},
        {6, SH, SW, 270, 1, [](int x, int y, int* sx, int* sy) { *sx = y, *sy = SH - 1 - x; }},
        {7, SH, SW, 270, 2, [](int x, int y, int* sx, int* sy) { *sx = SW - 1 - y, *sy = SH - 1 - x; }},
        {8, SH, SW, 90, 1, [](int x, int y, int* sx, int* sy) { *sx = SW - 1 - y, *sy = x; }},
    };
    ViewerWindow w("auto_rotate");
    w.viewer().setAutoRotate(1);
    EXPECT_TRUE(rotatesByExif());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        std::string name = c.orientation ? "orient_" + std::to_string(c.orientation) : std::string("orient_none");
        std::string path = w.folder() + name + ".jpg";
        CopyFileA(lmtest::fixturePath(("viewer/geometry/" + name + ".jpg").c_str()).c_str(), path.c_str(), FALSE);
        w.state().flags &= ~VS_MODIFIED;
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        int width = 0, height = 0;
        w.engine().getSize(SURFACE_IMAGE, &width, &height);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int sx = 0, sy = 0;
                c.where(x, y, &sx, &sy);
                wrong += rgb(w.engine(), SURFACE_IMAGE, x, y) != (stored.getPixel(1, sx, sy) & 0xFFFFFF);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(w.state().angle, c.angle);
        EXPECT_EQ(w.state().imageWidth, c.width);
        EXPECT_EQ(w.viewer().undoCaptionCount(), c.steps);
        EXPECT_EQ((w.state().flags & VS_MODIFIED) != 0, c.steps > 0);
        EXPECT_EQ(w.title().compare(0, 2, "* ") == 0, c.steps > 0) << w.title();
    }
    // Off: the file as stored.
    w.viewer().setAutoRotate(0);
    w.state().flags &= ~VS_MODIFIED;
    ASSERT_EQ(w.viewer().open((w.folder() + "orient_6.jpg").c_str(), -1, -1, nullptr), 0);
    EXPECT_EQ(w.state().imageWidth, SW);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
}

// Saved after the automatic turn, the file says orientation 1 and opens as it
// was saved; saved after the turn was undone, it keeps the camera's 6.
TEST(AutoRotation, APictureSavedUprightIsNotTurnedAgain) {
    ViewerWindow w("auto_rotate_save");
    w.viewer().setAutoRotate(1);
    std::string path = w.folder() + "camera.jpg";
    const SaveChoice jpeg = {FORMAT_JPEG, 1, 24, 0, 95};
    for (int undone = 0; undone < 2; ++undone) {
        SCOPED_TRACE(undone);
        // exiftool's big-endian file of 37 x 23, its Exif segment first, orientation 6.
        CopyFileA(lmtest::fixturePath("codecs/jpeg/exif_mm.jpg").c_str(), path.c_str(), FALSE);
        w.state().flags &= ~VS_MODIFIED;
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        ASSERT_EQ(w.state().imageWidth, 23);
        if (undone) {
            w.viewer().undo();
            ASSERT_EQ(w.state().imageWidth, 37);
            w.viewer().setModified(1);
        }
        ASSERT_EQ(w.viewer().save(&jpeg, 1), 0);
        EXPECT_EQ(lmtest::exifOrientationOf(path), undone ? 6 : 1);
        // The save reopened the file: it is shown as saved, once turned by the camera's orientation at most.
        w.state().flags &= ~VS_MODIFIED;
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        EXPECT_EQ(w.state().imageWidth, 23);
        EXPECT_EQ(w.state().imageHeight, 37);
        EXPECT_EQ(w.viewer().undoCaptionCount(), undone ? 1 : 0);
    }
}

}  // namespace
