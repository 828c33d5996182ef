// Where the window and the zoomed picture go, without a window: the client
// size a picture asks for within the work area or the screen, the scroll
// bars and their positions, automatic scaling once per picture, the window
// rectangle with either anchor, and on each frame the picture's offset,
// full-screen centring, the cursor in picture pixels and a drag.
#include <gtest/gtest.h>

#include <tuple>

#include "viewer/view_layout.h"

namespace {

// A 1024 x 768 screen with a 40-pixel task bar, 16-pixel scroll bars, and a
// window now at (100, 100) of the empty 400 x 300 client area's size.
WindowFitInput desktop(int width, int height, int zoom = 25600) {
    return WindowFitInput{zoom, zoom, width, height,
                          0, 0, 0, 0,             // window, not scaled, no automatic scaling
                          1024, 768, 1024, 728,   // screen and work area
                          16, 16, 3, 3, 19, 19,   // bars, dialog frame, caption, menu
                          64, 4, 50, 50,          // grid; bars at their middle
                          100, 100, 406, 344,     // the window now
                          3, 41, 3, 3,            // its frame: caption and menu at the top
                          0};                     // kept at its top-left corner
}

struct FitCase {
    const char* name;
    WindowFitInput in;
    int zoom;
    int clientWidth, clientHeight;
    int verticalBar, horizontalBar;
    int viewWidth, viewHeight;
    int windowX, windowY, windowWidth, windowHeight;
};

WindowFitInput with(WindowFitInput in, int fullScreen, int shrink, int enlarge, int scaled = 0) {
    in.fullScreen = fullScreen;
    in.shrinkLarge = shrink;
    in.enlargeSmall = enlarge;
    in.alreadyScaled = scaled;
    return in;
}

WindowFitInput centred(WindowFitInput in) {
    in.keepCentre = 1;
    return in;
}

TEST(WindowFit, ClientAreaWindowAndViewFollowTheZoomedPictureWithinTheLimits) {
    // The work area leaves 1018 x 684 for the client area and its bars.
    const FitCase cases[] = {
        {"small picture: the 400 x 300 minimum", with(desktop(24, 24), 0, 0, 1), 25600, 400, 300, 0, 0, 400, 300,
         100, 100, 406, 344},
        {"fits the work area", desktop(640, 480), 25600, 640, 480, 0, 0, 640, 480, 100, 100, 646, 524},
        {"at 200 %", desktop(300, 200, 51200), 51200, 600, 400, 0, 0, 600, 400, 100, 100, 606, 444},
        {"larger than the work area: bars", desktop(2000, 1400), 25600, 1002, 668, 1, 1, 1002, 668, 100, 100,
         1024, 728},
        {"only wider: one bar", desktop(6000, 8, 409600), 409600, 1002, 300, 0, 1, 1002, 300, 100, 100, 1008, 360},
        {"shrunk to fit once", with(desktop(2000, 1400), 0, 1, 0), 12507, 977, 683, 0, 0, 977, 683, 100, 100,
         983, 727},
        {"already scaled: kept", with(desktop(2000, 1400), 0, 1, 0, 1), 25600, 1002, 668, 1, 1, 1002, 668, 100,
         100, 1024, 728},
        {"enlarged to the work area's height", with(desktop(500, 400), 0, 0, 1), 43776, 855, 684, 0, 0, 855, 684,
         100, 100, 861, 728},
        {"full screen, small: the whole screen", with(desktop(100, 80), 1, 0, 0), 25600, 400, 300, 0, 0, 1024,
         768, 0, 0, 1024, 768},
        {"full screen, larger than the screen", with(desktop(2000, 1400), 1, 0, 0), 25600, 1008, 752, 1, 1, 1008,
         752, 0, 0, 1024, 768},
        {"centre anchor keeps the window's centre", centred(desktop(640, 480)), 25600, 640, 480, 0, 0, 640, 480,
         -20, 10, 646, 524},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFit fit = fitWindow(c.in);
        EXPECT_EQ(fit.zoomX, c.zoom);
        EXPECT_EQ(fit.zoomY, c.zoom);
        EXPECT_EQ(fit.clientWidth, c.clientWidth);
        EXPECT_EQ(fit.clientHeight, c.clientHeight);
        EXPECT_EQ(fit.verticalBar, c.verticalBar);
        EXPECT_EQ(fit.horizontalBar, c.horizontalBar);
        EXPECT_EQ(fit.outerWidth, c.clientWidth + (c.verticalBar ? 16 : 0));
        EXPECT_EQ(fit.outerHeight, c.clientHeight + (c.horizontalBar ? 16 : 0));
        EXPECT_EQ(fit.viewWidth, c.viewWidth);
        EXPECT_EQ(fit.viewHeight, c.viewHeight);
        EXPECT_EQ(fit.windowX, c.windowX);
        EXPECT_EQ(fit.windowY, c.windowY);
        EXPECT_EQ(fit.windowWidth, c.windowWidth);
        EXPECT_EQ(fit.windowHeight, c.windowHeight);
    }
}

TEST(WindowFit, AutomaticScalingHappensOncePerPicture) {
    WindowFitInput in = with(desktop(2000, 1400), 0, 1, 0);
    WindowFit first = fitWindow(in);
    EXPECT_EQ(first.scaled, 1);
    EXPECT_EQ(first.zoomX, 12507);
    // Zoomed in afterwards: the next fit leaves the zoom alone.
    in.alreadyScaled = first.scaled;
    in.zoomX = in.zoomY = 51200;
    WindowFit second = fitWindow(in);
    EXPECT_EQ(second.zoomX, 51200);
    // Pictures under 400 x 300 are never enlarged, but count as handled.
    WindowFit small = fitWindow(with(desktop(300, 200), 0, 0, 1));
    EXPECT_EQ(small.zoomX, 25600);
    EXPECT_EQ(small.scaled, 1);
    // Shrinking stops at 1 %, the smallest zoom the zoom commands reach.
    EXPECT_EQ(fitWindow(with(desktop(30000, 30000), 0, 1, 0)).zoomX, 583);
    EXPECT_EQ(fitWindow(with(desktop(100000, 100000), 0, 1, 0)).zoomX, 256);
    WindowFit thin = fitWindow(with(desktop(400, 300), 0, 0, 1));
    EXPECT_EQ(thin.zoomX, 58368);
}

TEST(WindowFit, ScrollBarsKeepTheirRelativePositionAndStepByTheGrid) {
    struct Case {
        int percent;
        int horizontalPosition, verticalPosition;
    } cases[] = {{50, 499, 366}, {0, 0, 0}, {100, 998, 732}, {25, 249, 183}};
    for (const Case& c : cases) {
        WindowFitInput in = desktop(2000, 1400);
        in.horizontalPercent = in.verticalPercent = c.percent;
        WindowFit fit = fitWindow(in);
        EXPECT_EQ(fit.horizontal.total, 2000);
        EXPECT_EQ(fit.horizontal.page, 1002);
        EXPECT_EQ(fit.horizontal.position, c.horizontalPosition) << c.percent;
        EXPECT_EQ(fit.vertical.total, 1400);
        EXPECT_EQ(fit.vertical.page, 668);
        EXPECT_EQ(fit.vertical.position, c.verticalPosition) << c.percent;
    }
    // A bar that does not scroll sits at 0, its range the picture's size.
    WindowFit small = fitWindow(desktop(24, 10));
    EXPECT_EQ(small.horizontal.total, 24);
    EXPECT_EQ(small.horizontal.page, 400);
    EXPECT_EQ(small.horizontal.position, 0);
    // One grid cell a page, a division of it a line, at the zoom.
    EXPECT_EQ(small.horizontal.pageStep, 64);
    EXPECT_EQ(small.horizontal.lineStep, 16);
    WindowFit zoomed = fitWindow(desktop(300, 200, 51200));
    EXPECT_EQ(zoomed.vertical.pageStep, 128);
    EXPECT_EQ(zoomed.vertical.lineStep, 32);
    // Grid values of 0 from a damaged settings file step by one pixel.
    WindowFitInput damaged = desktop(300, 200);
    damaged.gridSpacing = 0;
    damaged.gridDivisions = 0;
    EXPECT_EQ(fitWindow(damaged).horizontal.pageStep, 1);
    // Sizes past 2^31 on the way: 1600 % of a 6000-pixel picture.
    WindowFit wide = fitWindow(desktop(6000, 8, 409600));
    EXPECT_EQ(wide.horizontal.total, 96000);
    EXPECT_EQ(wide.horizontal.position, 47499);
    EXPECT_EQ(wide.vertical.total, 128);
}

TEST(WindowFit, AWorkAreaBelowTheMinimumDoesNotDivideByZero) {
    // The work area leaves exactly the scroll bars: a client area of 0 x 0,
    // which enlarging a picture would divide by.
    WindowFitInput in = with(desktop(500, 400), 0, 0, 1);
    in.workWidth = 6 + 16;
    in.workHeight = 6 + 38 + 16;
    WindowFit fit = fitWindow(in);
    EXPECT_GE(fit.clientWidth, 1);
    EXPECT_GE(fit.clientHeight, 1);
    EXPECT_GE(fit.viewWidth, 1);
    EXPECT_EQ(fit.zoomX, 25600);
}

struct PlaceCase {
    const char* name;
    ViewPlacementInput in;
    int offsetX, offsetY, centringX, centringY, cursorImageX, cursorImageY, stale;
};

// A 2000 x 1400 picture in a 1002 x 668 view; full screen: a picture of
// the size given in the 1024 x 768 screen. A drag starts at (50, 50).
ViewPlacementInput frame(int scrollX, int scrollY, int cursorX, int cursorY, int zoom = 25600) {
    return ViewPlacementInput{scrollX, scrollY, cursorX, cursorY, zoom, zoom, 2000, 1400, 1002, 668, 0, 0, 0, 0};
}

ViewPlacementInput fullScreen(int width, int height, int scrollX, int cursorX, int cursorY) {
    return ViewPlacementInput{scrollX, 0, cursorX, cursorY, 25600, 25600, width, height, 1024, 768, 1, 0, 0, 0};
}

ViewPlacementInput dragged(ViewPlacementInput in) {
    in.dragging = 1;
    in.dragStartX = in.dragStartY = 50;
    return in;
}

TEST(ViewPlacement, OffsetCentringAndCursorFollowScrollZoomAndDrag) {
    const PlaceCase cases[] = {
        {"at the scroll position", frame(30, 40, 10, 20), -30, -40, 0, 0, 40, 60, 0},
        {"at 200 % the cursor covers half the pixels", frame(100, 50, 10, 10, 51200), -100, -50, 0, 0, 55, 30, 0},
        {"whole percents of 137.5 %", frame(0, 0, 137, 274, 35200), 0, 0, 0, 0, 100, 200, 0},
        {"a zoom under 1 % counts as 1 %", frame(0, 0, 3, 4, 100), 0, 0, 0, 0, 300, 400, 0},
        {"full screen centres a smaller picture", fullScreen(100, 80, 0, 462, 344), 462, 344, 462, 344,
         0, 0, 1},
        {"left of the centred picture", fullScreen(100, 80, 0, 461, 344), 462, 344, 462, 344, -1, 0, 1},
        {"full screen centres only the smaller side", fullScreen(2000, 80, 300, 0, 400), -300, 344, 0,
         344, 300, 56, 1},
        {"a drag moves the picture with the cursor", dragged(frame(30, 40, 60, 45)), -20, -45, 0, 0, 90,
         85, 1},
        {"a drag that has not moved changes nothing", dragged(frame(30, 40, 50, 50)), -30, -40, 0, 0, 80,
         90, 0},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ViewPlacement p = placeView(c.in);
        // offset, centring, cursor in the picture, stale background
        EXPECT_EQ(std::make_tuple(p.offsetX, p.offsetY, p.centringX, p.centringY, p.cursorImageX, p.cursorImageY,
                                  p.backgroundStale),
                  std::make_tuple(c.offsetX, c.offsetY, c.centringX, c.centringY, c.cursorImageX, c.cursorImageY,
                                  c.stale));
    }
}

}  // namespace
