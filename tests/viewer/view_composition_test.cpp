// The view composed in surface 0: the picture at 100 % from the scroll
// position, zoomed with the nearest filter, a small picture with the
// background around it, masked channels, full-screen centring, a tiled
// background picture, zoomed sizes past 2^31 on the way, the title and the
// modified mark kept by a refit, a paint that shows the last frame, the
// frame rate painted over it when asked, and the view kept between frames
// and moved by a scroll.
#include <gtest/gtest.h>

#include <windows.h>
#include <string>
#include <vector>

#include "core/gdi_font.h"
#include "resources/resource.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/on_screen_display.h"
#include "viewer/view_layout.h"

namespace {

using lmtest::patternPixel;
using lmtest::ViewerWindow;

// View pixels are compared as 0xRRGGBB, so blue is the lowest byte.
const std::uint32_t BLUE = 0x0000FF;  // the default background

// The file is written into the window's own folder and its full path returned, ready for open().
// Unless alpha is given, the picture has no alpha channel.
std::string picture(ViewerWindow& w, const char* name, int width, int height, int alpha = 0) {
    return lmtest::writePatternPicture(w.folder() + name, width, height, alpha);
}

void useNearestFilter(ViewerWindow& w) {
    // Marking Nearest is not enough. A mark on one of the other filters would win over it, so all
    // four are taken away as well.
    w.check(IDM_ZOOM_FILTER_NEAREST, 1);
    for (int id : {IDM_ZOOM_FILTER_BILINEAR, IDM_ZOOM_FILTER_BICUBIC, IDM_ZOOM_FILTER_LANCZOS2,
                   IDM_ZOOM_FILTER_LANCZOS3})
        w.check(id, 0);
}

TEST(ViewComposition, HundredPercentStartsAtTheScrollPosition) {
    ViewerWindow w("scroll");
    // With automatic shrinking on, the large picture could be scaled to fit and there would be
    // nothing to scroll.
    w.check(IDM_ZOOM_AUTO_SHRINK_LARGE, 0);
    ASSERT_EQ(w.viewer().open(picture(w, "big.bmp", 2000, 1400).c_str(), -1, -1, nullptr), 0);
    ASSERT_TRUE(horizontalBar->isScrollable());
    // The positions are read from the bars and not assumed, since they depend on the size of the
    // view. View pixel (17, 3) must then be picture pixel (17 + sx, 3 + sy).
    int sx = horizontalBar->position(), sy = verticalBar->position();
    EXPECT_GT(sx, 0) << "a new scroll bar starts centred";
    w.viewer().tick(SURFACE_VIEW);
    for (auto p : {POINT{0, 0}, POINT{17, 3}, POINT{350, 250}})
        EXPECT_EQ(w.viewPixel(p.x, p.y), patternPixel(p.x + sx, p.y + sy)) << p.x << "," << p.y;
}

TEST(ViewComposition, TwoHundredPercentNearestRepeatsEachPixel) {
    ViewerWindow w("zoom200");
    useNearestFilter(w);
    ASSERT_EQ(w.viewer().open(picture(w, "small.bmp", 300, 200).c_str(), -1, -1, nullptr), 0);
    // The zoom is written straight into the state, so fitWindowToImage has to be called before the
    // view takes its new size of 600 x 400.
    w.state().zoomX = w.state().zoomY = 2 * ZOOM_100_PERCENT;
    w.viewer().fitWindowToImage();
    w.viewer().tick(SURFACE_VIEW);
    int width = 0, height = 0;
    w.engine().getSize(SURFACE_VIEW, &width, &height);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 400);
    for (auto p : {POINT{0, 0}, POINT{5, 9}, POINT{299, 199}, POINT{150, 100}}) {
        // Each picture pixel fills a block of 2 x 2, and two opposite corners of it are read:
        // picture pixel (5, 9) has to be at (10, 18) and at (11, 19).
        EXPECT_EQ(w.viewPixel(2 * p.x, 2 * p.y), patternPixel(p.x, p.y));
        EXPECT_EQ(w.viewPixel(2 * p.x + 1, 2 * p.y + 1), patternPixel(p.x, p.y));
    }
    EXPECT_NE(w.title().find("(200.00% / 300x200)"), std::string::npos) << w.title();
}

// Only the part in the view is resampled, yet it is the whole zoomed picture
// cut at the scroll position, with every zoom filter, smaller and larger.
TEST(ViewComposition, ZoomedViewIsTheWholeZoomedPictureFromTheScrollPosition) {
    ViewerWindow w("zoomcut");
    w.check(IDM_ZOOM_AUTO_SHRINK_LARGE, 0);
    ASSERT_EQ(w.viewer().open(picture(w, "cut.bmp", 2000, 1400).c_str(), -1, -1, nullptr), 0);
    // This surface number holds the reference, the complete picture zoomed in one piece.
    const int WHOLE = 90;
    for (int zoom : {18816, 38400}) {   // 73.5 % and 150 %
        w.state().zoomX = w.state().zoomY = zoom;
        w.viewer().fitWindowToImage();
        ASSERT_TRUE(horizontalBar->isScrollable() && verticalBar->isScrollable()) << zoom;
        // The bars must be scrollable at both zooms, or the view would not be a cut. At 73.5 % the
        // picture is 1470 x 1029, at 150 % it is 3000 x 2100.
        const int p1 = zoomedSize(zoom, 2000), p2 = zoomedSize(zoom, 1400);
        for (int filter = 0; filter <= 4; ++filter) {
            w.viewer().setZoomFilter(filter);
            ASSERT_EQ(w.engine().createSurface(WHOLE, p1, p2, 0), 0);
            BlitRequest whole = blitRequest(WHOLE, SURFACE_IMAGE, 0, 0, 2000, 1400, OP_STRETCH);
            whole.p1 = p1;
            whole.p2 = p2;
            // The reference uses the flags the viewer itself derives from the menu, so both sides
            // are resampled with the same filter.
            whole.p4 = w.viewer().zoomFilterFlags();
            ASSERT_EQ(w.engine().blit(whole), 0);
            // A view of a new size is kept from its second composition on.
            w.viewer().tick(SURFACE_VIEW);
            w.viewer().tick(SURFACE_VIEW);
            int width = 0, height = 0;
            ASSERT_EQ(w.engine().getSize(SURFACE_COMPOSED, &width, &height), 0);
            const int sx = horizontalBar->position(), sy = verticalBar->position();
            // The view must begin inside the zoomed picture and end within it. Otherwise
            // background would be compared, or pixels beyond the reference read.
            ASSERT_TRUE(sx > 0 && sy > 0 && sx + width <= p1 && sy + height <= p2) << sx << "," << sy;
            // Each differing pixel is counted but only the first is reported in detail, so a
            // broken filter does not flood the log with one message for each pixel.
            int wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (w.engine().getPixel(SURFACE_COMPOSED, x, y) != w.engine().getPixel(WHOLE, x + sx, y + sy) &&
                        wrong++ == 0)
                        ADD_FAILURE() << "zoom " << zoom << ", filter " << filter << ": view pixel (" << x << ", "
                                      << y << ") is not the zoomed picture's";
            EXPECT_EQ(wrong, 0) << "zoom " << zoom << ", filter " << filter;
            // The reference is freed here because the next filter, or the next zoom with another
            // size, creates it anew under the same number.
            w.engine().deleteSurface(WHOLE);
        }
    }
}

// A scroll moves the kept view and composes only what came into view; every
// pixel is still the whole zoomed picture's from the new scroll position, by
// small and large steps each way, at a zoom where no position repeats.
TEST(ViewComposition, ScrolledViewIsTheWholeZoomedPictureFromTheNewPosition) {
    ViewerWindow w("scrolled");
    w.check(IDM_ZOOM_AUTO_SHRINK_LARGE, 0);
    const int PW = 3600, PH = 3000;
    ASSERT_EQ(w.viewer().open(picture(w, "scrolled.bmp", PW, PH).c_str(), -1, -1, nullptr), 0);
    const int WHOLE = 90, ZOOM = 18801;   // 73.44 %
    w.state().zoomX = w.state().zoomY = ZOOM;
    w.viewer().fitWindowToImage();
    const int p1 = zoomedSize(ZOOM, PW), p2 = zoomedSize(ZOOM, PH);
    int width = 0, height = 0;
    w.engine().getSize(SURFACE_VIEW, &width, &height);
    // Total and page are passed back unchanged and only the position is new. The checks catch a
    // position the bar did not take. An ASSERT in here leaves only the lambda, not the test.
    auto scrollTo = [&](int x, int y) {
        horizontalBar->setRange(horizontalBar->total(), horizontalBar->page(), 1, 1, x);
        verticalBar->setRange(verticalBar->total(), verticalBar->page(), 1, 1, y);
        ASSERT_EQ(horizontalBar->position(), x);
        ASSERT_EQ(verticalBar->position(), y);
    };
    // Steps of one pixel, of a few, of all but one row or column, and of a whole view.
    const struct {
        int x, y;
    } positions[] = {{41, 40},  {41, 39},  {4, 61},   {4 + width - 1, 61}, {4 + width - 1, 61 + height - 1},
                     {3, 60 + height - 1}, {3, 60}, {3, 60}};
    for (int filter : {2, 4}) {   // bicubic, Lanczos-3
        w.viewer().setZoomFilter(filter);
        ASSERT_EQ(w.engine().createSurface(WHOLE, p1, p2, 0), 0);
        BlitRequest whole = blitRequest(WHOLE, SURFACE_IMAGE, 0, 0, PW, PH, OP_STRETCH);
        whole.p1 = p1;
        whole.p2 = p2;
        whole.p4 = w.viewer().zoomFilterFlags();
        ASSERT_EQ(w.engine().blit(whole), 0);
        // Two frames are composed at the start, because a view of a new size is kept only from its
        // second composition on.
        scrollTo(40, 40);
        w.viewer().tick(SURFACE_VIEW);
        w.viewer().tick(SURFACE_VIEW);
        // A mark in the kept view moves with it: what stays in view is not composed again.
        ASSERT_EQ(w.engine().getSize(SURFACE_COMPOSED, &width, &height), 0);
        const std::uint32_t MARK = 0x12345678u;
        // The mark goes to row 40, column 50 of the kept view. The scroll from (40, 40) to (50,
        // 37) moves the contents 10 to the left and 3 down, so it must turn up at (40, 43). A view
        // composed afresh would have painted over it.
        w.engine().findSurface(SURFACE_COMPOSED)->pixels[static_cast<size_t>(40) * width + 50] = MARK;
        scrollTo(50, 37);
        w.viewer().tick(SURFACE_VIEW);
        EXPECT_EQ(w.engine().getPixel(SURFACE_VIEW, 40, 43), MARK) << "filter " << filter;
        scrollTo(40, 40);
        // The kept view still carries the mark, which further scrolls would carry along. It is
        // thrown away, and two frames build and keep a new one before the real comparison.
        w.engine().deleteSurface(SURFACE_COMPOSED);
        w.viewer().tick(SURFACE_VIEW);
        w.viewer().tick(SURFACE_VIEW);
        for (const auto& at : positions) {
            ASSERT_TRUE(at.x + width <= p1 && at.y + height <= p2) << at.x << "," << at.y;
            scrollTo(at.x, at.y);
            // One frame for each position is deliberate: it shows the moved view itself with its
            // newly composed edges, and the next position starts from that result. An error at an
            // edge would thus also travel on into later positions.
            w.viewer().tick(SURFACE_VIEW);
            int wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (w.engine().getPixel(SURFACE_VIEW, x, y) != w.engine().getPixel(WHOLE, x + at.x, y + at.y) &&
                        wrong++ == 0)
                        ADD_FAILURE() << "filter " << filter << ", at (" << at.x << ", " << at.y << "): view pixel ("
                                      << x << ", " << y << ") is not the zoomed picture's";
            EXPECT_EQ(wrong, 0) << "filter " << filter << ", at (" << at.x << ", " << at.y << ")";
        }
        w.engine().deleteSurface(WHOLE);
    }
}

TEST(ViewComposition, SmallPictureSitsTopLeftWithTheBackgroundAround) {
    ViewerWindow w("small");
    std::string path = picture(w, "tiny.bmp", 100, 80);
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    w.viewer().tick(SURFACE_VIEW);
    int width = 0, height = 0;
    w.engine().getSize(SURFACE_VIEW, &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    // (99, 79) is the last pixel of the 100 x 80 picture, and (100, 79) beside it is the first of
    // the background.
    EXPECT_EQ(w.viewPixel(99, 79), patternPixel(99, 79));
    EXPECT_EQ(w.viewPixel(100, 79), BLUE);
    EXPECT_EQ(w.viewPixel(399, 299), BLUE);
    // The title: the path, the zoom, the size and the build tag.
    EXPECT_EQ(w.title(), path + " (100.00% / 100x80) - " + LM_BUILD_TAG);
}

TEST(ViewComposition, UncheckedChannelsAreMaskedOutBackgroundIncluded) {
    ViewerWindow w("mask");
    ASSERT_EQ(w.viewer().open(picture(w, "mask.bmp", 100, 80).c_str(), -1, -1, nullptr), 0);
    w.check(IDM_CHANNEL_SHOW_B, 0);
    w.viewer().tick(SURFACE_VIEW);
    // Masking takes the blue byte away and leaves red and green. The background is pure blue, so
    // nothing remains of it but black.
    EXPECT_EQ(w.viewPixel(30, 20), patternPixel(30, 20) & 0xFFFF00);
    EXPECT_EQ(w.viewPixel(300, 200), 0u);
}

TEST(ViewComposition, AlphaViewShowsTheChannelAsGrayWithoutMasks) {
    ViewerWindow w("alpha");
    ASSERT_EQ(w.viewer().open(picture(w, "alpha.bmp", 120, 90, 1).c_str(), -1, -1, nullptr), 0);
    ASSERT_EQ(w.state().imageHasAlpha, 1);
    EXPECT_TRUE(menuBar->isEnabled(IDM_CHANNEL_ALPHA));
    // The picture's own alpha bytes are cleared; the channel lives in surface 2.
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 50, 5) >> 24, 0u);
    // The alpha at this pixel is 50, or 0x32, and stands in all three colour bytes, which makes it
    // gray.
    EXPECT_EQ(w.engine().getPixel(SURFACE_ALPHA, 50, 5) & 0xFFFFFF, 0x323232u);
    w.state().shownChannel = SURFACE_ALPHA;
    // Blue is unmarked on purpose: if the masks applied to the alpha view as well, the gray would
    // turn into 0x323200.
    w.check(IDM_CHANNEL_SHOW_B, 0);
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_EQ(w.viewPixel(50, 5), 0x323232u);
}

TEST(ViewComposition, FullScreenCentresANarrowPicture) {
    ViewerWindow w("full");
    ASSERT_EQ(w.viewer().open(picture(w, "centre.bmp", 100, 80).c_str(), -1, -1, nullptr), 0);
    // The flag is set directly and not through the command, so only the layout and the composition
    // are tested. fitWindowToImage then gives the view the size of the screen.
    w.state().flags |= VS_FULL_SCREEN;
    w.viewer().fitWindowToImage();
    w.viewer().tick(SURFACE_VIEW);
    int width = 0, height = 0;
    w.engine().getSize(SURFACE_VIEW, &width, &height);
    EXPECT_EQ(width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(height, GetSystemMetrics(SM_CYSCREEN));
    // The space left over is halved on each side. On a screen of 1024 x 768 the picture would
    // start at (462, 344). The pixels just left of and above that corner must be background.
    int x = (width - 100) / 2, y = (height - 80) / 2;
    EXPECT_EQ(w.viewPixel(x, y), patternPixel(0, 0));
    EXPECT_EQ(w.viewPixel(x + 99, y + 79), patternPixel(99, 79));
    EXPECT_EQ(w.viewPixel(x - 1, y), BLUE);
    EXPECT_EQ(w.viewPixel(x, y - 1), BLUE);
    w.state().flags &= ~VS_FULL_SCREEN;
}

TEST(ViewComposition, BackgroundPictureIsTiledFromTheCorner) {
    ViewerWindow w("tiles");
    ASSERT_EQ(w.viewer().open(picture(w, "tiled.bmp", 100, 80).c_str(), -1, -1, nullptr), 0);
    SurfaceEngine& engine = w.engine();
    engine.createSurface(SURFACE_BACKGROUND, 16, 12, 1);
    Surface* tile = engine.findSurface(SURFACE_BACKGROUND);
    // Red holds the column and green the row of the tile, so each of its pixels is unique and a
    // shifted tile is noticed. View pixel (250, 130) is column 10, row 10 and must read 0x0A0A07.
    for (int i = 0; i < 16 * 12; ++i) tile->pixels[i] = 0x10000u * (i % 16) + 0x100u * (i / 16) + 7;
    // Both marks are changed, because they are set here directly and nothing else moves the mark
    // from the fill to the picture.
    w.check(IDM_BACKGROUND_FILL, 0);
    w.check(IDM_BACKGROUND_IMAGE, 1);
    w.viewer().tick(SURFACE_VIEW);
    for (auto p : {POINT{100, 0}, POINT{250, 130}, POINT{399, 299}, POINT{5, 90}})
        EXPECT_EQ(w.viewPixel(p.x, p.y), 0x10000u * (p.x % 16) + 0x100u * (p.y % 12) + 7) << p.x << "," << p.y;
    EXPECT_EQ(w.viewPixel(20, 20), patternPixel(20, 20));
}

TEST(ViewComposition, ZoomedSizesOfWidePicturesDoNotOverflow) {
    ViewerWindow w("wide");
    ASSERT_EQ(w.viewer().open(picture(w, "wide.bmp", 6000, 8).c_str(), -1, -1, nullptr), 0);
    // At 1600 % the product of width and zoom is 6000 * 409600 = 2457600000, more than a signed
    // 32-bit number can hold. Divided by 25600 it has to give 96000.
    w.state().zoomX = w.state().zoomY = 16 * ZOOM_100_PERCENT;
    w.state().flags |= VS_FITTING;
    w.viewer().fitWindowToImage();
    EXPECT_EQ(horizontalBar->total(), 96000);
    EXPECT_EQ(verticalBar->total(), 128);
    // Nearest: a 16x stretch shows one picture pixel over 16 view pixels
    // (Bi-Linear, the default, blends the rows between pixel centres).
    w.viewer().setZoomFilter(0);
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_EQ(w.viewPixel(0, 0), w.viewPixel(0, 15));
}

TEST(ViewComposition, RefittingKeepsTheModifiedMark) {
    ViewerWindow w("refit");
    ASSERT_EQ(w.viewer().open(picture(w, "edit.bmp", 100, 80).c_str(), -1, -1, nullptr), 0);
    EXPECT_FALSE(menuBar->isEnabled(IDM_FILE_SAVE));
    w.viewer().setModified(1);
    EXPECT_TRUE(menuBar->isEnabled(IDM_FILE_SAVE));
    w.state().zoomX = w.state().zoomY = 2 * ZOOM_100_PERCENT;
    // The refit writes the window title anew, so the mark at its start could get lost there. Both
    // the flag and the title are checked.
    w.viewer().fitWindowToImage();
    EXPECT_TRUE(w.state().flags & VS_MODIFIED) << "a zoom change is no save";
    EXPECT_EQ(w.title().compare(0, 2, "* "), 0) << w.title();
}

TEST(ViewComposition, PaintShowsTheLastFrameWithoutANewTick) {
    ViewerWindow w("paint");
    ASSERT_EQ(w.viewer().open(picture(w, "paint.bmp", 400, 300).c_str(), -1, -1, nullptr), 0);
    w.viewer().tick(SURFACE_VIEW);
    // Pending paints are dealt with first, so that the redraw below is a separate one with no tick
    // before it.
    UpdateWindow(mainWindow);
    lmtest::pumpMessages();
    // Uncovered again: erased and painted without a frame composed in between.
    RedrawWindow(mainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    lmtest::pumpMessages();
    HDC dc = GetDC(mainWindow);
    COLORREF shown = GetPixel(dc, 200, 100);
    ReleaseDC(mainWindow, dc);
    std::uint32_t expected = patternPixel(200, 100);
    // GetPixel gives a COLORREF, with red in the lowest byte, while the pattern has blue there.
    // RGB() puts the bytes in the order of the screen's value.
    EXPECT_EQ(shown, RGB((expected >> 16) & 0xFF, (expected >> 8) & 0xFF, expected & 0xFF));
}

TEST(ViewComposition, FpsTextIsPaintedOverTheFrameInADarkBoxWhenMarked) {
    ViewerWindow w("fps");
    ASSERT_EQ(w.viewer().open(picture(w, "fps.bmp", 400, 300).c_str(), -1, -1, nullptr), 0);
    // The corner is read from the window and not from the view surface, because the text is
    // painted over the frame and is not part of it.
    auto shownCorner = [&]() {
        w.viewer().tick(SURFACE_VIEW);
        RedrawWindow(mainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        lmtest::pumpMessages();
        HDC dc = GetDC(mainWindow);
        COLORREF shown = GetPixel(dc, 0, 0);
        ReleaseDC(mainWindow, dc);
        return shown;
    };
    w.check(IDM_VIEW_FPS, 0);
    std::uint32_t corner = patternPixel(0, 0);
    EXPECT_EQ(shownCorner(), RGB((corner >> 16) & 0xFF, (corner >> 8) & 0xFF, corner & 0xFF));
    w.check(IDM_VIEW_FPS, 1);
    EXPECT_EQ(shownCorner(), RGB(64, 64, 64));
    // In the fixed-pitch Shift_JIS font ＭＳ ゴシック.
    LOGFONTA font = {};
    ASSERT_NE(w.viewer().osd().font(0), nullptr);
    // The font's properties are read back from its GDI handle, which shows what was asked for when
    // it was created.
    ASSERT_NE(GetObjectA(w.viewer().osd().font(0)->handle(), sizeof font, &font), 0);
    EXPECT_STREQ(font.lfFaceName, "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E");
    EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(font.lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
}

}  // namespace

// The view kept between frames: after each kind of change the next tick shows
// the same view as one composed from nothing, and the change is visible.
TEST(ViewComposition, KeptViewFollowsEveryChangeThatFeedsIt) {
    struct Change {
        const char* name;
        // A plain function pointer is enough, as none of the lambdas in the table captures
        // anything.
        void (*apply)(ViewerWindow& w);
    };
    // The changes are applied to one window in this order and add up. Undo needs the flip before
    // it, and the shrink to 25 % leaves background around the picture for the later change of its
    // colour.
    const Change changes[] = {
        {"flip (an edit)", [](ViewerWindow& w) { w.viewer().onCommand(IDM_EDIT_FLIP_HORIZONTAL); }},
        {"undo", [](ViewerWindow& w) { w.viewer().undo(); }},
        {"zoom", [](ViewerWindow& w) { w.state().zoomX = w.state().zoomY = ZOOM_100_PERCENT / 4; }},
        {"scroll", [](ViewerWindow& w) { horizontalBar->onScroll(SB_PAGELEFT); }},
        {"filter",
         [](ViewerWindow& w) {
             w.check(IDM_ZOOM_FILTER_NEAREST, 0);
             w.check(IDM_ZOOM_FILTER_LANCZOS3, 1);
         }},
        {"pixels written by the engine", [](ViewerWindow& w) { w.engine().fillRgb(SURFACE_IMAGE, 9, 200, 40); }},
        {"channel mask", [](ViewerWindow& w) { w.check(IDM_CHANNEL_SHOW_G, 0); }},
        {"background colour", [](ViewerWindow& w) { w.viewer().settings().backgroundColor[0] = 0x80; }},
        {"effect preview",
         [](ViewerWindow& w) {
             w.state().effectOp = OP_INVERT;
         }},
        {"another picture",
         [](ViewerWindow& w) {
             std::string other = lmtest::writePatternPicture(w.folder() + "other.bmp", 90, 70, 0);
             w.engine().fillRgb(SURFACE_IMAGE, 0, 0, 0);
             w.viewer().open(other.c_str(), -1, -1, nullptr);
         }},
    };
    ViewerWindow w("kept");
    useNearestFilter(w);
    w.check(IDM_ZOOM_AUTO_SHRINK_LARGE, 0);
    ASSERT_EQ(w.viewer().open(picture(w, "kept.bmp", 900, 700).c_str(), -1, -1, nullptr), 0);
    w.state().zoomX = w.state().zoomY = ZOOM_100_PERCENT * 3 / 2;
    w.viewer().fitWindowToImage();
    // The size is asked for each time, as a change may alter it. Reading each third pixel both
    // ways checks a ninth of the view, which keeps the repeated comparisons quick.
    auto viewPixels = [&] {
        int width = 0, height = 0;
        w.engine().getSize(SURFACE_VIEW, &width, &height);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < height; y += 3)
            for (int x = 0; x < width; x += 3) pixels.push_back(w.viewPixel(x, y));
        return pixels;
    };
    w.viewer().tick(SURFACE_VIEW);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // The last pass ended with a view composed from nothing. This second frame makes the
        // viewer keep it, so the change below meets a kept view and not an empty one.
        w.viewer().tick(SURFACE_VIEW);
        std::vector<std::uint32_t> before = viewPixels();
        change.apply(w);
        w.viewer().tick(SURFACE_VIEW);
        std::vector<std::uint32_t> kept = viewPixels();
        // Without this check a change with no visible effect would pass the comparison below even
        // if the kept view had ignored it.
        EXPECT_NE(kept, before) << "the change shows";
        // Deleting the kept surface forces the next frame to be composed completely, and that
        // frame is the reference for the one before it.
        w.engine().deleteSurface(SURFACE_COMPOSED);
        w.viewer().tick(SURFACE_VIEW);
        EXPECT_EQ(kept, viewPixels()) << "the same as composed from nothing";
    }
}

// A view of a new size is kept from its second composition on: the first
// frame does not wait for a surface of its own, and nothing is lost by it.
TEST(ViewComposition, KeptViewIsMadeWhenTheSameViewComposesAgain) {
    ViewerWindow w("kept-late");
    ASSERT_EQ(w.viewer().open(picture(w, "late.bmp", 300, 200).c_str(), -1, -1, nullptr), 0);
    int width = 0, height = 0;
    // A kept view that may already exist is removed, so that the next frame counts as the first.
    // getSize then reports the missing surface with a result other than 0.
    w.engine().deleteSurface(SURFACE_COMPOSED);
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_NE(w.engine().getSize(SURFACE_COMPOSED, &width, &height), 0) << "not made for the first frame";
    const std::uint32_t first = w.viewPixel(10, 10);
    w.viewer().tick(SURFACE_VIEW);
    ASSERT_EQ(w.engine().getSize(SURFACE_COMPOSED, &width, &height), 0) << "made when composed again";
    int viewWidth = 0, viewHeight = 0;
    w.engine().getSize(SURFACE_VIEW, &viewWidth, &viewHeight);
    EXPECT_EQ(width, viewWidth);
    EXPECT_EQ(height, viewHeight);
    // The first frame was composed without a kept surface, the second made one, and this third can
    // use it. The pixel has to be the same as in the first.
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_EQ(w.viewPixel(10, 10), first) << "the kept view shows the same frame";
}

