// The on-screen panels, the markers and the hyper list on a real main
// window: what each panel lays over the composed view at 400 x 300 and at
// 401 x 301, the histogram of a known picture, the picture-in-picture of the
// whole picture and around the cursor, the camera panel for JPEG photos
// only, markers kept per file, the toggles and their stored settings, and
// a hyper list of 2,000 pictures made without holding up the frames.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/menu_bar.h"
#include "resources/resource.h"
#include "shell/settings.h"
#include "surface/surface_engine.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/hyper_list.h"
#include "viewer/on_screen_display.h"
#include "viewer/surface_ids.h"

namespace {

using lmtest::patternPixel;
using lmtest::ViewerWindow;

const int PANEL_ITEMS[PANEL_COUNT] = {IDM_VIEW_CURSOR_INFO, IDM_VIEW_PIP, IDM_VIEW_HISTOGRAM, IDM_VIEW_FILE_INFO,
                                      IDM_VIEW_CAMERA_INFO};

// rgb laid over the pixel under it with OP_ALPHA_BLEND's weight alpha.
std::uint32_t over(std::uint32_t under, std::uint32_t rgb, int alpha) {
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        int x = static_cast<int>((rgb >> shift) & 0xFF), d = static_cast<int>((under >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(x + (((d - x) * (255 - alpha)) >> 8)) << shift;
    }
    return out;
}
std::uint32_t frameOver(std::uint32_t under) { return over(under, 0x000000, 128); }
// A transparent pixel laid over: one step short of the pixel under it.
std::uint32_t clear(std::uint32_t under) { return over(under, 0x000000, 0); }

void showPanels(ViewerWindow& w, int on) {
    for (int id : PANEL_ITEMS) w.check(id, on);
}

// The cursor at client coordinates of the main window.
void putCursor(int x, int y) {
    POINT p = {x, y};
    ClientToScreen(mainWindow, &p);
    SetCursorPos(p.x, p.y);
}

// Pixels of surface id in the rectangle that are not fully transparent.
int litPixels(ViewerWindow& w, int id, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (w.engine().getPixel(id, x, y) >> 24) ++n;
    return n;
}

// The settings as the file holds them.
Settings storedSettings() {
    Settings stored;
    SettingsStore store(programFolderPath, &stored);
    store.load();
    return stored;
}

TEST(OsdView, PanelsAppearOnlyWhereTheViewIsLargeEnough) {
    struct Size {
        int w, h;
        int large;
    } sizes[] = {{400, 300, 0}, {401, 301, 1}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        ViewerWindow w(size.large ? "osd_401" : "osd_400");
        std::string path = lmtest::writePatternPicture(w.folder() + "p.bmp", size.w, size.h);
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        showPanels(w, 1);
        putCursor(-20, -20);
        w.viewer().tick(SURFACE_VIEW);
        int W = 0, H = 0;
        w.engine().getSize(SURFACE_VIEW, &W, &H);
        ASSERT_EQ(W, size.w);
        ASSERT_EQ(H, size.h);
        // Cursor panel, below its text: the black frame over the picture, always.
        EXPECT_EQ(w.viewPixel(W - 140, 21), clear(frameOver(patternPixel(W - 140, 21))));
        // File panel, inside below its texts: always.
        EXPECT_EQ(w.viewPixel(275, H - 6), clear(frameOver(patternPixel(275, H - 6))));
        // Picture-in-picture, its bottom row (gray at half): only above 400 x 300.
        std::uint32_t pip = size.large ? over(patternPixel(W - 10, 241), 0x808080, 128) : patternPixel(W - 10, 241);
        EXPECT_EQ(w.viewPixel(W - 10, 241), pip);
        // Histogram, its top row (white at half) left of the bars: likewise.
        std::uint32_t top = size.large ? over(patternPixel(5, H - 240), 0xFFFFFF, 128) : patternPixel(5, H - 240);
        EXPECT_EQ(w.viewPixel(5, H - 240), top);
        // No camera panel for a BMP: its corner shows the picture.
        EXPECT_EQ(w.viewPixel(W - 5, H - 5), patternPixel(W - 5, H - 5));
        EXPECT_EQ(w.viewPixel(100, 30), patternPixel(100, 30));
    }
}

TEST(OsdView, PanelsFadeInFromTransparent) {
    ViewerWindow w("osd_fade");
    std::string path = lmtest::writePatternPicture(w.folder() + "p.bmp", 500, 400);
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    w.viewer().onCommand(IDM_VIEW_FILE_INFO);
    ASSERT_TRUE(menuBar->isChecked(IDM_VIEW_FILE_INFO));
    // The animation starts at -255: the frame is not seen yet.
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_EQ(w.viewPixel(275, 394), clear(clear(patternPixel(275, 394))));
    // Played to its end (the frame step stands still for a second after a reset).
    w.viewer().osd().advance(16.0f);
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_EQ(w.viewPixel(275, 394), clear(frameOver(patternPixel(275, 394))));
}

// A picture whose red is 10 in the left half, 200 and 250 in the quarters
// of the right half, with green and blue 0; with alpha x & 255 when asked.
std::string histogramPicture(const std::string& path, int w, int h) {
    SurfaceEngine engine(0, 0, 32);
    engine.createSurface(1, w, h, 1);
    std::uint32_t* p = engine.getPixels(1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int red = x < w / 2 ? 10 : (y < h / 2 ? 200 : 250);
            p[y * w + x] = static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(x & 0xFF) << 24;
        }
    engine.saveSurface(1, path.c_str(), 32, nullptr);
    return path;
}

TEST(OsdView, HistogramOfAKnownPictureInTheShownChannelsColours) {
    ViewerWindow w("osd_histogram");
    const int W = 402, H = 302;
    ASSERT_EQ(w.viewer().open(histogramPicture(w.folder() + "h.bmp", W, H).c_str(), -1, -1, nullptr), 0);
    ASSERT_EQ(w.state().imageHasAlpha, 1);
    w.check(IDM_VIEW_HISTOGRAM, 1);
    putCursor(-20, -20);
    const int baseline = H - 131;
    // The bar of bin i stands at x 12 + i from the baseline up to its top.
    auto column = [&](int bin, int top, std::uint32_t colour) {
        int x = 12 + bin;
        for (int y = top; y <= baseline; ++y) EXPECT_EQ(w.viewPixel(x, y), colour) << "bin " << bin << " y " << y;
        EXPECT_NE(w.viewPixel(x, top - 1), colour) << "above bin " << bin;
    };
    // All channels shown: white bars, total = 151 x 302 + 2 x 121,604 (the red, green and blue maxima).
    w.viewer().tick(SURFACE_VIEW);
    const long long n = static_cast<long long>(W) * H, half = n / 2;
    const long long total = half + n + n;
    column(0, baseline - static_cast<int>(2 * n * 100 / total), 0xFFFFFF);
    column(10, baseline - static_cast<int>(half * 100 / total), 0xFFFFFF);
    column(200, baseline - static_cast<int>(n / 4 * 100 / total), 0xFFFFFF);
    column(1, baseline, 0xFFFFFF);  // an empty bin is a dot on the baseline
    // Red hidden: cyan, green and blue alone.
    w.check(IDM_CHANNEL_SHOW_R, 0);
    w.viewer().tick(SURFACE_VIEW);
    column(0, baseline - 100, 0x00FFFF);
    column(10, baseline, 0x00FFFF);
    // Blue alone: blue.
    w.check(IDM_CHANNEL_SHOW_G, 0);
    w.viewer().tick(SURFACE_VIEW);
    column(0, baseline - 100, 0x0000FF);
    // Nothing shown: no bar, the frame over the (masked) picture.
    w.check(IDM_CHANNEL_SHOW_B, 0);
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_EQ(w.viewPixel(12, baseline), frameOver(0));
    // The alpha view: its gray 0-255 across, then 0-145 again; white bars.
    w.check(IDM_CHANNEL_SHOW_R, 1);
    w.check(IDM_CHANNEL_SHOW_G, 1);
    w.check(IDM_CHANNEL_SHOW_B, 1);
    w.viewer().selectChannel(1);
    w.viewer().tick(SURFACE_VIEW);
    column(0, baseline - 100, 0xFFFFFF);
    column(145, baseline - 100, 0xFFFFFF);
    column(146, baseline - 50, 0xFFFFFF);
}

TEST(OsdView, PipShowsTheWholePictureOrTheAreaAroundTheCursor) {
    ViewerWindow w("osd_pip");
    // Four flat quadrants, four times the panel's inside.
    const int W = 1116, H = 832;
    const std::uint32_t colours[4] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    std::string path = w.folder() + "quad.bmp";
    {
        SurfaceEngine engine(0, 0, 32);
        engine.createSurface(1, W, H, 1);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                engine.getPixels(1)[y * W + x] = colours[(y >= H / 2) * 2 + (x >= W / 2)];
        engine.saveSurface(1, path.c_str(), 24, nullptr);
    }
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    w.check(IDM_VIEW_PIP, 1);
    w.viewer().tick(SURFACE_VIEW);
    SurfaceEngine& e = w.engine();
    // 279 x 208 at (1, 1); inside opaque, the edges at half alpha.
    EXPECT_EQ(e.getPixel(SURFACE_PIP, 1 + 70, 1 + 52), 0xFF000000u | colours[0]);
    EXPECT_EQ(e.getPixel(SURFACE_PIP, 1 + 209, 1 + 52), 0xFF000000u | colours[1]);
    EXPECT_EQ(e.getPixel(SURFACE_PIP, 1 + 70, 1 + 156), 0xFF000000u | colours[2]);
    EXPECT_EQ(e.getPixel(SURFACE_PIP, 1 + 209, 1 + 156), 0xFF000000u | colours[3]);
    EXPECT_EQ(e.getPixel(SURFACE_PIP, 0, 100), 0x80FFFFFFu);
    EXPECT_EQ(e.getPixel(SURFACE_PIP, 100, 0), 0x80FFFFFFu);
    EXPECT_EQ(e.getPixel(SURFACE_PIP, 100, 209), 0x80808080u);

    // Around the cursor: the picture at 100 % from the cursor's picture pixel.
    std::string small = lmtest::writePatternPicture(w.folder() + "p.bmp", 500, 400);
    ASSERT_EQ(w.viewer().open(small.c_str(), -1, -1, nullptr), 0);
    w.viewer().setPipContent(1);
    EXPECT_TRUE(menuBar->isChecked(IDM_VIEW_PIP_CURSOR));
    EXPECT_FALSE(menuBar->isChecked(IDM_VIEW_PIP_WHOLE));
    EXPECT_EQ(storedSettings().pipContent, 1);
    ASSERT_EQ(w.viewer().placement().offsetX, 0);
    putCursor(200, 150);
    w.viewer().tick(SURFACE_VIEW);
    ASSERT_EQ(w.viewer().placement().cursorImageX, 200);
    EXPECT_EQ(e.getPixel(SURFACE_PIP, 1, 1), 0xFF000000u | patternPixel(61, 46));
    EXPECT_EQ(e.getPixel(SURFACE_PIP, 101, 51), 0xFF000000u | patternPixel(161, 96));
    // The cursor moves: the panel follows.
    putCursor(300, 250);
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_EQ(e.getPixel(SURFACE_PIP, 1, 1), 0xFF000000u | patternPixel(161, 146));
    // Near the corner the window moves inside the panel, the background beside it.
    putCursor(10, 5);
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_EQ(e.getPixel(SURFACE_PIP, 130, 100), 0xFF000000u | patternPixel(0, 0));
    EXPECT_EQ(e.getPixel(SURFACE_PIP, 129, 100), 0xFF0000FFu);
}

TEST(OsdView, HistogramAndPipFollowAnEditOfThePicture) {
    ViewerWindow w("osd_edit");
    std::string path = lmtest::writePatternPicture(w.folder() + "p.bmp", 558, 416);
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    w.check(IDM_VIEW_HISTOGRAM, 1);
    w.check(IDM_VIEW_PIP, 1);
    w.viewer().tick(SURFACE_VIEW);
    // An edit: every pixel one colour; the counts and the overview are taken again.
    w.engine().fillSurface(SURFACE_IMAGE, 0x12, 0x34, 0x56, 0);
    w.viewer().setModified(1);
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_EQ(w.viewer().osd().histogram()[0][0x12], 558u * 416u);
    EXPECT_EQ(w.viewer().osd().histogram()[2][0x56], 558u * 416u);
    EXPECT_EQ(w.engine().getPixel(SURFACE_PIP, 100, 100), 0xFF123456u);
}

TEST(OsdView, CursorPanelShowsItsTextBeforeTheCursorMoves) {
    ViewerWindow w("osd_cursor");
    std::string path = lmtest::writePatternPicture(w.folder() + "p.bmp", 500, 400);
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    putCursor(100, 100);
    w.viewer().tick(SURFACE_VIEW);
    w.viewer().tick(SURFACE_VIEW);
    // Switched on while the cursor stands still.
    w.check(IDM_VIEW_CURSOR_INFO, 1);
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_GT(litPixels(w, SURFACE_CURSOR_PANEL + 1, 0, 0, 280, 24), 40);
}

TEST(OsdView, CameraPanelIsForJpegPhotosInALargeEnoughView) {
    struct Case {
        const char* fixture;
        int shown;
    } cases[] = {
        {"viewer/osd/camera.jpg", 1},
        {"viewer/osd/plain.jpg", 1},   // "撮影情報 なし"
        {"viewer/osd/exif.png", 0},    // Exif in a PNG: no panel
        {"viewer/osd/small.jpg", 0},   // 400 x 300
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ViewerWindow w("osd_camera");
        ASSERT_EQ(w.viewer().open(lmtest::fixturePath(c.fixture).c_str(), -1, -1, nullptr), 0);
        w.check(IDM_VIEW_CAMERA_INFO, 1);
        w.viewer().tick(SURFACE_VIEW);
        int W = 0, H = 0;
        w.engine().getSize(SURFACE_VIEW, &W, &H);
        std::uint32_t picture = w.engine().getPixel(SURFACE_IMAGE, W - 5, H - 5) & 0xFFFFFF;
        EXPECT_EQ(w.viewPixel(W - 5, H - 5), c.shown ? clear(frameOver(picture)) : picture);
        if (!c.shown) continue;
        // Something is written in the heading line.
        EXPECT_GT(litPixels(w, SURFACE_CAMERA_PANEL + 1, 0, 0, 116, 26), 20);
    }
}

TEST(OsdView, ALongMakeIsCutOffWhereTheModelBegins) {
    ViewerWindow w("osd_camera_make");
    ASSERT_EQ(w.viewer().open(lmtest::fixturePath("viewer/osd/longmake.jpg").c_str(), -1, -1, nullptr), 0);
    w.check(IDM_VIEW_CAMERA_INFO, 1);
    w.viewer().tick(SURFACE_VIEW);
    // The make reaches past 112 (it fills its first 112 columns), the model
    // " K1" is drawn from 116, and the rest of the make is gone.
    auto lit = [&](int x0, int x1) { return litPixels(w, SURFACE_CAMERA_PANEL + 1, x0, 0, x1, 26); };
    EXPECT_GT(lit(90, 112), 10);
    EXPECT_GT(lit(116, 145), 5);
    EXPECT_EQ(lit(150, 228), 0);
}

// Where the file panel's first and second star go in its text layer.
std::uint32_t starAlpha(ViewerWindow& w, int star) {
    return w.engine().getPixel(SURFACE_FILE_PANEL + 1, 216 + 32 * star + 8, 90 + 8) >> 24;
}

TEST(OsdView, MarkersCycleAndStayWithTheirFiles) {
    ViewerWindow w("osd_markers");
    std::vector<std::string> files;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        files.push_back(lmtest::writePatternPicture(w.folder() + name, 64, 48));
    Viewer& v = w.viewer();
    v.settings().inputInterval = 0;
    ASSERT_EQ(v.open(files[0].c_str(), -1, -1, nullptr), 0);
    EXPECT_TRUE(menuBar->isEnabled(IDM_VIEW_MARKER_SET));
    EXPECT_FALSE(menuBar->isChecked(IDM_VIEW_FILE_INFO));
    // M: one star, and the file panel is switched on to show it.
    v.onCommand(IDM_VIEW_MARKER_SET);
    EXPECT_TRUE(menuBar->isChecked(IDM_VIEW_FILE_INFO));
    EXPECT_EQ(v.osd().marker(0), 1);
    ASSERT_NE(w.engine().findSurface(SURFACE_MARKER_STAR), nullptr);
    ASSERT_NE(w.engine().findSurface(SURFACE_MARKER_STAR + 1), nullptr);
    const std::uint32_t star = w.engine().getPixel(SURFACE_MARKER_STAR, 8, 8) >> 24;
    ASSERT_GT(star, 0u);
    v.tick(SURFACE_VIEW);
    EXPECT_EQ(starAlpha(w, 0), star);
    EXPECT_EQ(starAlpha(w, 1), 0u);
    v.onCommand(IDM_VIEW_MARKER_SET);
    v.tick(SURFACE_VIEW);
    EXPECT_EQ(starAlpha(w, 0), star);
    EXPECT_EQ(starAlpha(w, 1), star);
    // The next file has none of its own; one press gives it one.
    v.openNextFile(0);
    v.tick(SURFACE_VIEW);
    EXPECT_EQ(starAlpha(w, 0), 0u);
    v.onCommand(IDM_VIEW_MARKER_SET);
    v.tick(SURFACE_VIEW);
    EXPECT_EQ(starAlpha(w, 0), star);
    EXPECT_EQ(v.osd().marker(1), 1);
    // Back on the first: its two stars are kept; a third press removes them.
    v.openPreviousFile(0);
    v.tick(SURFACE_VIEW);
    EXPECT_EQ(starAlpha(w, 1), star);
    v.onCommand(IDM_VIEW_MARKER_SET);
    v.tick(SURFACE_VIEW);
    EXPECT_EQ(v.osd().marker(0), 0);
    EXPECT_EQ(starAlpha(w, 0), 0u);
    EXPECT_EQ(starAlpha(w, 1), 0u);
    // Ctrl+M clears every file's.
    v.onCommand(IDM_VIEW_MARKER_CLEAR_ALL);
    EXPECT_EQ(v.osd().marker(1), 0);
}

TEST(OsdView, MarkersOfAnotherFolderAreNotShownForThePictureOpened) {
    ViewerWindow w("osd_markers_folders");
    std::string first = w.folder() + "one\\", second = w.folder() + "two\\";
    CreateDirectoryA(first.c_str(), nullptr);
    CreateDirectoryA(second.c_str(), nullptr);
    std::string a = lmtest::writePatternPicture(first + "a.bmp", 64, 48);
    std::string b = lmtest::writePatternPicture(second + "b.bmp", 64, 48);
    Viewer& v = w.viewer();
    ASSERT_EQ(v.open(a.c_str(), -1, -1, nullptr), 0);
    v.onCommand(IDM_VIEW_MARKER_SET);
    v.tick(SURFACE_VIEW);
    ASSERT_GT(starAlpha(w, 0), 0u);
    // Opened as from the Open dialog: the folder list is still the first folder's.
    ASSERT_EQ(v.open(b.c_str(), -1, -1, nullptr), 0);
    v.tick(SURFACE_VIEW);
    EXPECT_EQ(starAlpha(w, 0), 0u);
    // M marks the picture shown, in the list of its own folder.
    v.onCommand(IDM_VIEW_MARKER_SET);
    v.tick(SURFACE_VIEW);
    EXPECT_GT(starAlpha(w, 0), 0u);
    EXPECT_EQ(v.osd().marker(0), 1);
}

TEST(OsdView, PanelTogglesFadeInAndAreStored) {
    ViewerWindow w("osd_toggles");
    std::string path = lmtest::writePatternPicture(w.folder() + "p.bmp", 500, 400);
    Viewer& v = w.viewer();
    ASSERT_EQ(v.open(path.c_str(), -1, -1, nullptr), 0);
    struct Case {
        int id;
        int tween;
        std::int32_t Settings::*field;
        int staleWhenOff;
    } cases[] = {
        {IDM_VIEW_CURSOR_INFO, 0, &Settings::showCursorInfo, 1},
        {IDM_VIEW_PIP, 1, &Settings::showPip, 0},
        {IDM_VIEW_HISTOGRAM, 2, &Settings::showHistogram, 1},
        {IDM_VIEW_FILE_INFO, 3, &Settings::showFileInfo, 1},
        {IDM_VIEW_CAMERA_INFO, 4, &Settings::showCameraInfo, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(menuBar->isEnabled(c.id));
        v.onCommand(c.id);
        EXPECT_TRUE(menuBar->isChecked(c.id));
        EXPECT_EQ(storedSettings().*c.field, 1);
        EXPECT_TRUE(v.osd().tween(c.tween).isPlaying());
        v.viewState().flags &= ~VS_BACKGROUND_STALE;
        v.onCommand(c.id);
        EXPECT_FALSE(menuBar->isChecked(c.id));
        EXPECT_EQ(storedSettings().*c.field, 0);
        EXPECT_FALSE(v.osd().tween(c.tween).isPlaying());
        EXPECT_EQ((v.viewState().flags & VS_BACKGROUND_STALE) != 0, c.staleWhenOff == 1);
    }
    v.onCommand(IDM_VIEW_FPS);
    EXPECT_TRUE(menuBar->isChecked(IDM_VIEW_FPS));
    EXPECT_EQ(storedSettings().showFps, 1);
    // The content in force changes nothing; the other one rebuilds and fades in again.
    v.viewState().flags |= VS_PIP_BUILT;
    v.onCommand(IDM_VIEW_PIP_WHOLE);
    EXPECT_TRUE(v.viewState().flags & VS_PIP_BUILT);
    EXPECT_FALSE(v.osd().tween(PANEL_PIP).isPlaying());
    v.onCommand(IDM_VIEW_PIP_CURSOR);
    EXPECT_FALSE(v.viewState().flags & VS_PIP_BUILT);
    EXPECT_TRUE(v.osd().tween(PANEL_PIP).isPlaying());
    EXPECT_TRUE(menuBar->isChecked(IDM_VIEW_PIP_CURSOR));
    EXPECT_EQ(storedSettings().pipContent, 1);
}

// Ticks until the hyper list has taken in every cell (at most a minute).
int tickUntilCollected(ViewerWindow& w) {
    int ticks = 0;
    HyperList& list = w.viewer().osd().hyperList();
    DWORD start = GetTickCount();
    do {
        w.viewer().tick(SURFACE_VIEW);
        lmtest::pumpMessages();
        Sleep(1);
        ++ticks;
    } while (list.pending() > 0 && GetTickCount() - start < 60000);
    return ticks;
}

TEST(HyperListView, TwoThousandPicturesAreMadeAsideWithIdsOfTheirOwn) {
    ViewerWindow w("hyper_large");
    const int count = 2000;
    std::string folder = w.folder() + "many\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    {
        SurfaceEngine engine(0, 0, 32);
        engine.createSurface(1, 8, 6, 0);
        for (int i = 0; i < count; ++i) {
            SurfaceEngine::fillPixels(engine.getPixels(1), 8, 6, static_cast<std::uint32_t>(i) * 0x010203u);
            char name[32];
            wsprintfA(name, "p%04d.bmp", i);
            engine.saveSurface(1, (folder + name).c_str(), 24, nullptr);
        }
    }
    // A damaged file among them gets no cell.
    HANDLE damaged = CreateFileA((folder + "p0003x.png").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(damaged, "not a picture", 13, &written, nullptr);
    CloseHandle(damaged);
    // The font converter's glyph sheet, which 900 cells from 101 up would reach.
    SurfaceEngine& e = w.engine();
    e.createSurface(1000, 4, 4, 0);
    SurfaceEngine::fillPixels(e.getPixels(1000), 4, 4, 0x5A5A5A5Au);

    Viewer& v = w.viewer();
    ASSERT_EQ(v.open((folder + "p0049.bmp").c_str(), -1, -1, nullptr), 0);
    v.onCommand(IDM_VIEW_HYPER_LIST);
    EXPECT_TRUE(menuBar->isChecked(IDM_VIEW_HYPER_LIST));
    EXPECT_EQ(storedSettings().showHyperList, 1);
    HyperList& list = v.osd().hyperList();
    // The command decoded nothing itself: the cells come from the worker, frame by frame.
    EXPECT_EQ(list.entryCount(), count + 1);
    EXPECT_EQ(list.cells().size(), 0u);
    EXPECT_EQ(e.findSurface(hyperListCellId(0)), nullptr);
    ASSERT_NE(e.findSurface(SURFACE_HYPER_STRIP), nullptr);
    int ticks = tickUntilCollected(w);
    ASSERT_EQ(list.pending(), 0);
    EXPECT_GT(ticks, 1) << "the frames went on while the cells were made";
    ASSERT_EQ(list.cells().size(), static_cast<size_t>(count));
    // Entry 4 is the damaged file (sorted by name): no cell; the others all have theirs.
    EXPECT_EQ(e.findSurface(hyperListCellId(4)), nullptr);
    for (int index : list.cells()) {
        Surface* cell = e.findSurface(hyperListCellId(index));
        ASSERT_NE(cell, nullptr) << index;
        EXPECT_EQ(cell->width, HYPER_CELL_WIDTH);
    }
    for (int id = 101; id <= 1000; id += 101) EXPECT_EQ(e.findSurface(id), nullptr) << id;
    EXPECT_EQ(e.getPixel(1000, 3, 3), 0x5A5A5A5Au);
    // Entry 5 is p0004.bmp: its colour fills its thumbnail.
    EXPECT_EQ(e.getPixel(hyperListCellId(5), 16, 16), 0xFF000000u | 4u * 0x010203u);

    // Slid in, the cursor at the top: the strip at W - 224, the first cell at (W - 208, 4).
    v.osd().advance(16.0f);
    v.osd().advance(16.0f);
    putCursor(100, 0);
    v.tick(SURFACE_VIEW);
    int W = 0, H = 0;
    e.getSize(SURFACE_VIEW, &W, &H);
    EXPECT_EQ(w.viewPixel(W - 208 + 16, 4 + 16), e.getPixel(hyperListCellId(0), 16, 16) & 0xFFFFFF);
    EXPECT_EQ(w.viewPixel(W - 208 + 16, 44 + 16), e.getPixel(hyperListCellId(1), 16, 16) & 0xFFFFFF);
    // The strip, left of the cells, over the background.
    EXPECT_EQ(w.viewPixel(W - 220, 2), frameOver(0x0000FF));

    // Switched off: strip and cells are gone.
    v.onCommand(IDM_VIEW_HYPER_LIST);
    EXPECT_FALSE(menuBar->isChecked(IDM_VIEW_HYPER_LIST));
    EXPECT_EQ(storedSettings().showHyperList, 0);
    EXPECT_EQ(e.findSurface(SURFACE_HYPER_STRIP), nullptr);
    EXPECT_EQ(e.findSurface(hyperListCellId(0)), nullptr);
    EXPECT_EQ(e.getPixel(1000, 3, 3), 0x5A5A5A5Au);
}

TEST(HyperListView, ListFollowsTheFolderOfThePictureShown) {
    ViewerWindow w("hyper_folders");
    std::string first = w.folder() + "one\\", second = w.folder() + "two\\";
    CreateDirectoryA(first.c_str(), nullptr);
    CreateDirectoryA(second.c_str(), nullptr);
    std::vector<std::string> files;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) files.push_back(lmtest::writePatternPicture(first + name, 40, 30));
    std::string tall = lmtest::writePatternPicture(first + "d.bmp", 420, 360);
    std::string other = lmtest::writePatternPicture(second + "x.bmp", 40, 30);
    lmtest::writePatternPicture(second + "y.bmp", 40, 30);
    Viewer& v = w.viewer();
    v.settings().inputInterval = 0;
    // Switched on before any picture is open: built with the first one.
    v.onCommand(IDM_VIEW_HYPER_LIST);
    EXPECT_TRUE(menuBar->isChecked(IDM_VIEW_HYPER_LIST));
    EXPECT_EQ(w.engine().findSurface(SURFACE_HYPER_STRIP), nullptr);
    ASSERT_EQ(v.open(files[0].c_str(), -1, -1, nullptr), 0);
    tickUntilCollected(w);
    HyperList& list = v.osd().hyperList();
    EXPECT_EQ(list.cells().size(), 4u);
    // Walking the folder keeps the list; the strip follows a taller view.
    v.openLastFile();
    ASSERT_EQ(v.viewState().imageHeight, 360);
    v.osd().advance(16.0f);
    v.osd().advance(16.0f);
    v.tick(SURFACE_VIEW);
    EXPECT_EQ(list.cells().size(), 4u);
    EXPECT_EQ(list.pending(), 0);
    EXPECT_EQ(w.engine().findSurface(SURFACE_HYPER_STRIP)->height, 360);
    EXPECT_EQ(w.viewPixel(420 - 220, 355), frameOver(patternPixel(200, 355)));
    // Without a folder list (files were dropped) the list still shows.
    v.freeFolderList();
    v.tick(SURFACE_VIEW);
    EXPECT_EQ(w.viewPixel(420 - 220, 355), frameOver(patternPixel(200, 355)));
    // A picture of another folder brings that folder's list.
    ASSERT_EQ(v.open(other.c_str(), -1, -1, nullptr), 0);
    tickUntilCollected(w);
    EXPECT_EQ(list.entryCount(), 2);
    EXPECT_EQ(list.cells().size(), 2u);
    EXPECT_EQ(w.engine().findSurface(hyperListCellId(2)), nullptr);
}

}  // namespace
