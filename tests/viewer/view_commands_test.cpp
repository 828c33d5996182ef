// The View menu: the zoom steps and their limits, the zoom dialog driven as a
// user would, and the commands on a viewer with its main window and the
// program's own menu: marks, stored settings, the throttle and grey items,
// the background choosers, full screen and always-on-top.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/menu_bar.h"
#include "resources/resource.h"
#include "surface/operations.h"
#include "surface/surface_engine.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fixtures.h"
#include "tests/viewer/dialog_controls.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/main_window.h"
#include "viewer/menu_state.h"
#include "viewer/on_screen_display.h"
#include "viewer/view_commands.h"
#include "viewer/viewer.h"

namespace {

// A zoom is held as percent times 256, so 25600 is 100 %. Fine steps land on multiples of 10 %,
// which is 2560: 35072 is 137 % and lies between 13 * 2560 = 33280 and 14 * 2560 = 35840. A zoom
// between two steps goes to the neighbouring step, not a full step's distance away, so 204799 goes
// in by one unit to 204800.
TEST(ZoomSteps, FollowTheStepRulesAndStopAtTheLimits) {
    struct Case {
        int zoom;
        int fine;
        int in;   // -1 refused
        int out;
    } cases[] = {
        {25600, 0, 51200, 19200},    // 100 %: 200 % and 75 %
        {409600, 0, -1, 307200},     // 1600 %: no further in, 1200 % out
        {409600, 1, -1, 407040},
        {6400, 0, 12800, -1},        // 25 %: no further coarse out
        {35072, 1, 35840, 33280},    // 137 %: 140 % and 130 %
        {35072, 0, 51200, 25600},
        {204800, 0, 307200, 179200}, // 800 %: 1200 % and 700 %
        {204799, 0, 204800, 179200},
        {204801, 0, 307200, 204800},
        {25599, 0, 25600, 19200},
        {25601, 0, 51200, 25600},
        {6401, 0, 12800, 6400},
        {256, 0, 6400, -1},
        {407040, 1, 409600, 404480},
        {407041, 1, -1, 407040},
        {2816, 1, 5120, 2560},       // 11 %: down to 10 %
        {2815, 1, 5120, -1},
        {2560, 1, 5120, -1},         // 10 %: the fine steps stop here
        {256, 1, 2560, -1},
    };
    // Both directions are asked for each row, since a limit on one side must not hold back the
    // other: 1600 % refuses to go further in and still gives 1200 % on the way out. Near the ends
    // the fine steps refuse early: 407041 has no step in although 1600 % is above it, and 2815 has
    // no step out although 10 % is below it.
    for (const Case& c : cases) {
        EXPECT_EQ(zoomInStep(c.zoom, c.fine), c.in) << c.zoom << (c.fine ? " fine" : " coarse");
        EXPECT_EQ(zoomOutStep(c.zoom, c.fine), c.out) << c.zoom << (c.fine ? " fine" : " coarse");
    }
}

TEST(ZoomSteps, CoarseWalksFromOneHundredPercent) {
    // The coarse steps are uneven: 100 % apart up to 800 %, then 400 %, and 25 % apart below 100
    // %. Each result is the input of the next call, so a skipped or repeated step fails the rest
    // of the walk too.
    const int up[] = {200, 300, 400, 500, 600, 700, 800, 1200, 1600};
    int zoom = 25600;
    for (int percent : up) {
        zoom = zoomInStep(zoom, 0);
        EXPECT_EQ(zoom, percent * 256);
    }
    // A refused step is reported as -1 and not as the unchanged zoom, so a caller has to test for
    // it before it stores the result.
    EXPECT_EQ(zoomInStep(zoom, 0), -1);
    const int down[] = {75, 50, 25};
    zoom = 25600;
    for (int percent : down) {
        zoom = zoomOutStep(zoom, 0);
        EXPECT_EQ(zoom, percent * 256);
    }
    EXPECT_EQ(zoomOutStep(zoom, 0), -1);
}

TEST(ZoomSteps, DialogTextIsWholePercentOrTwoDecimals) {
    // The text is the zoom divided by 256. 25602 is 100.0078 and shows as 100.01, while 25601 is
    // 100.0039, whose two decimals would both be zero and are left out. 35148 is 137.2969 and
    // shows as 137.30, with its trailing zero.
    struct Case {
        int zoom;
        const char* text;
    } cases[] = {{25600, "100"}, {3200, "12.50"}, {25601, "100"}, {25602, "100.01"},
                 {35148, "137.30"}, {256, "1"}, {409600, "1600"}};
    for (const Case& c : cases) {
        char text[32];
        formatZoomPercent(c.zoom, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.zoom;
    }
}

// The settings as the file holds them.
Settings storedSettings() {
    // A second Settings object is filled from the file, apart from the viewer's own in memory. A
    // comparison with it proves that a command saved its choice, not merely that it changed the
    // running settings.
    Settings stored;
    SettingsStore store(programFolderPath, &stored);
    store.load();
    return stored;
}

// The viewer's main window with a 64 x 48 picture open, on the test's
// clock; no throttle unless a test asks for one.
struct ViewWindow {
    // The order of these members matters, as they are initialised in it: the window must exist
    // before its viewer is asked for and before the global menuBar is dereferenced. The two
    // references stay valid only as long as the window member does.
    lmtest::ViewerWindow window;
    Viewer& viewer;
    MenuBar& bar;
    std::string picture;
    int opened;

    explicit ViewWindow(const char* name)
        : window((std::string("cmd_") + name).c_str(), lmtest::testClock), viewer(window.viewer()),
          bar(*menuBar) {
        picture = lmtest::writePatternPicture(window.folder() + "shown.bmp", 64, 48);
        // The result is only kept here, 0 for success, because gtest's ASSERT macros cannot be
        // used in a constructor. Each test asserts ready() before it goes on.
        opened = viewer.open(picture.c_str(), -1, -1, nullptr);
        viewer.settings().inputInterval = 0;
    }
    bool ready() const { return opened == 0 && mainWindow && GetMenu(mainWindow); }
};

TEST(ViewCommands, ZoomFilterFlagsFollowTheMarkedItem) {
    ViewWindow w("zoom_filter");
    ASSERT_TRUE(w.ready());
    const int items[5] = {IDM_ZOOM_FILTER_NEAREST, IDM_ZOOM_FILTER_BILINEAR, IDM_ZOOM_FILTER_BICUBIC,
                          IDM_ZOOM_FILTER_LANCZOS2, IDM_ZOOM_FILTER_LANCZOS3};
    const int flags[5] = {0, STRETCH_BILINEAR, STRETCH_BICUBIC, STRETCH_LANCZOS2, STRETCH_LANCZOS3};
    // The default, Bi-Linear, is marked from the settings.
    EXPECT_EQ(w.viewer.zoomFilterFlags(), STRETCH_BILINEAR);
    // The order starts away from the default and ends on it, so each call makes a real change and
    // Bi-Linear is left marked for the check of several marks below.
    for (int filter : {4, 0, 2, 3, 1}) {
        w.viewer.setZoomFilter(filter);
        EXPECT_EQ(w.viewer.zoomFilterFlags(), flags[filter]) << filter;
        // All five marks are read after each choice, so an old mark that was left standing is
        // found as well as a new one that is missing.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(w.bar.isChecked(items[i]), i == filter ? 1 : 0) << filter << " " << i;
        EXPECT_EQ(storedSettings().zoomFilter, filter);
    }
    // Two marks at once: the first in the order Bi-Linear, Bi-Cubic, Lanczos2, Lanczos3 wins.
    w.bar.setChecked(IDM_ZOOM_FILTER_LANCZOS3, 1);
    w.bar.setChecked(IDM_ZOOM_FILTER_BICUBIC, 1);
    EXPECT_EQ(w.viewer.zoomFilterFlags(), STRETCH_BILINEAR);
    // Bi-Cubic and Lanczos3 are still marked now. Bi-Cubic wins by its place in the order,
    // although Lanczos3 was marked first.
    w.bar.setChecked(IDM_ZOOM_FILTER_BILINEAR, 0);
    EXPECT_EQ(w.viewer.zoomFilterFlags(), STRETCH_BICUBIC);
}

TEST(ViewCommands, ZoomCommandsStepBothAxesWithinTheThrottleAndOnlyFromEnabledItems) {
    ViewWindow w("zoom");
    ASSERT_TRUE(w.ready());
    Viewer& v = w.viewer;
    ViewState& state = v.viewState();
    v.settings().inputInterval = 0;

    // The flag is raised by hand so that its absence after the step proves that the zoom command
    // cleared it.
    state.flags |= VS_PIP_BUILT;
    v.zoomIn(0);
    EXPECT_EQ(state.zoomX, 51200);
    EXPECT_EQ(state.zoomY, 51200);
    EXPECT_EQ(state.flags & VS_PIP_BUILT, 0u) << "the picture-in-picture is not rebuilt";
    // A fine step out from 200 % goes to 190 %: 51200 is 20 * 2560, and 19 * 2560 is 48640.
    v.zoomOut(1);
    EXPECT_EQ(state.zoomX, 48640);
    v.setZoom(35072, 35072);
    v.zoomIn(1);
    EXPECT_EQ(state.zoomX, 35840);
    // At either limit the step functions give -1. The command must drop that value, so the zoom is
    // expected to stay exactly where it was.
    v.setZoom(409600, 409600);
    v.zoomIn(0);
    v.zoomIn(1);
    EXPECT_EQ(state.zoomX, 409600);
    v.setZoom(6400, 6400);
    v.zoomOut(0);
    EXPECT_EQ(state.zoomX, 6400);

    // Within the input interval of a step a further one is ignored, a zoom out too.
    v.setZoom(25600, 25600);
    v.settings().inputInterval = 50;
    unsigned int& now = lmtest::testNow();
    // The reference moves the test clock by hand. The jump of 1000 puts the next step well outside
    // the interval of 50 from whatever was done before it.
    now += 1000;
    v.zoomIn(0);
    EXPECT_EQ(state.zoomX, 51200);
    now += 49;
    v.zoomIn(0);
    v.zoomOut(0);
    EXPECT_EQ(state.zoomX, 51200);
    // The clock is now exactly 50 past the accepted step, which is enough. The two ignored calls
    // at 49 did not start the interval again, or this one would be refused too.
    now += 1;
    v.zoomOut(0);
    EXPECT_EQ(state.zoomX, 25600);
    v.settings().inputInterval = 0;

    // The fine items decide for both: a grey fine item refuses the coarse command too.
    w.bar.enable(IDM_ZOOM_IN_STEP, 0);
    v.zoomIn(0);
    EXPECT_EQ(state.zoomX, 25600);
    w.bar.enable(IDM_ZOOM_OUT_STEP, 0);
    v.zoomOut(0);
    v.zoomOut(1);
    EXPECT_EQ(state.zoomX, 25600);
    // With its fine item enabled again the coarse step out works and goes from 100 % to 75 %,
    // which is 19200. The zoom in item is still grey at this point.
    w.bar.enable(IDM_ZOOM_OUT_STEP, 1);
    v.zoomOut(0);
    EXPECT_EQ(state.zoomX, 19200);

    // setZoom with the current zoom does nothing, not even the rebuild.
    state.flags |= VS_PIP_BUILT;
    v.setZoom(19200, 19200);
    EXPECT_NE(state.flags & VS_PIP_BUILT, 0u);
    // One axis that differs is enough to count as a change: the width keeps 75 %, the height goes
    // to 100 %, and the flag is cleared this time.
    v.setZoom(19200, 25600);
    EXPECT_EQ(state.zoomX, 19200);
    EXPECT_EQ(state.zoomY, 25600);
    EXPECT_EQ(state.flags & VS_PIP_BUILT, 0u);
}

TEST(ViewCommands, ChannelCommandsMarkAndStoreTheirChoice) {
    ViewWindow w("channels");
    ASSERT_TRUE(w.ready());
    Viewer& v = w.viewer;
    ViewState& state = v.viewState();
    // The marks are set to a known start, RGB on and alpha off, because the first call below is
    // expected to leave everything alone.
    w.bar.setChecked(IDM_CHANNEL_RGB, 1);
    w.bar.setChecked(IDM_CHANNEL_ALPHA, 0);

    // RGB while the picture is already shown: nothing, the picture-in-picture stays built.
    state.flags |= VS_PIP_BUILT;
    v.selectChannel(0);
    EXPECT_EQ(state.shownChannel, 1);
    EXPECT_NE(state.flags & VS_PIP_BUILT, 0u);
    // The argument counts from 0 while shownChannel holds a surface number: choice 0 shows surface
    // 1, the picture, and choice 1 shows surface 2, the alpha channel.
    v.selectChannel(1);
    EXPECT_EQ(state.shownChannel, 2);
    EXPECT_EQ(state.flags & VS_PIP_BUILT, 0u);
    EXPECT_EQ(w.bar.isChecked(IDM_CHANNEL_ALPHA), 1);
    EXPECT_EQ(w.bar.isChecked(IDM_CHANNEL_RGB), 0);
    v.selectChannel(0);
    EXPECT_EQ(state.shownChannel, 1);
    EXPECT_EQ(w.bar.isChecked(IDM_CHANNEL_RGB), 1);
    EXPECT_EQ(w.bar.isChecked(IDM_CHANNEL_ALPHA), 0);

    const int masks[3] = {IDM_CHANNEL_SHOW_R, IDM_CHANNEL_SHOW_G, IDM_CHANNEL_SHOW_B};
    // Each mask is asserted to be on before it is toggled. The loop leaves all three off, in the
    // menu and in the file.
    for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(w.bar.isChecked(masks[c]), 1) << c;
        v.toggleChannelMask(c);
        EXPECT_EQ(w.bar.isChecked(masks[c]), 0) << c;
        EXPECT_EQ(storedSettings().showChannel[c], 0) << c;
    }
    // Only green comes back, so the stored values must read 0, 1, 0. A toggle that wrote the wrong
    // entry, or all three at once, would show here.
    v.toggleChannelMask(1);
    EXPECT_EQ(w.bar.isChecked(IDM_CHANNEL_SHOW_G), 1);
    Settings stored = storedSettings();
    EXPECT_EQ(stored.showChannel[0], 0);
    EXPECT_EQ(stored.showChannel[1], 1);
    EXPECT_EQ(stored.showChannel[2], 0);

    v.setInitialChannel(1);
    EXPECT_EQ(w.bar.isChecked(IDM_CHANNEL_INITIAL_ALPHA), 1);
    EXPECT_EQ(w.bar.isChecked(IDM_CHANNEL_INITIAL_RGB), 0);
    EXPECT_EQ(storedSettings().initialChannel, 1);
    // Already chosen: the marks are left as they are.
    w.bar.setChecked(IDM_CHANNEL_INITIAL_ALPHA, 0);
    // The mark was taken away by hand just before. Since the setting already is 1, the call
    // returns without touching the menu, and the missing mark is the proof of it.
    v.setInitialChannel(1);
    EXPECT_EQ(w.bar.isChecked(IDM_CHANNEL_INITIAL_ALPHA), 0);
    v.setInitialChannel(0);
    EXPECT_EQ(w.bar.isChecked(IDM_CHANNEL_INITIAL_RGB), 1);
    EXPECT_EQ(storedSettings().initialChannel, 0);
}

TEST(ViewCommands, WindowAndZoomOptionsMoveTheirMarkAndAreStored) {
    ViewWindow w("options");
    ASSERT_TRUE(w.ready());
    Viewer& v = w.viewer;
    // A row joins a command with the items of its two choices and its field in Settings. The
    // pointer to member lets one loop read the same field from the viewer's settings and from the
    // file.
    struct Case {
        std::function<void(int)> command;
        int first, second;  // the marks of choice 0 and 1
        std::int32_t Settings::*field;
    } cases[] = {
        {[&](int c) { v.setAnchor(c); }, IDM_WINDOW_ANCHOR_TOP_LEFT, IDM_WINDOW_ANCHOR_CENTRE, &Settings::anchor},
        {[&](int c) { v.setPositionCorrection(c); }, IDM_WINDOW_CORRECTION_OFF, IDM_WINDOW_CORRECTION_ON,
         &Settings::keepOnScreen},
        {[&](int c) { v.setZoomOnOpen(c); }, IDM_ZOOM_ON_OPEN_ACTUAL, IDM_ZOOM_ON_OPEN_PREVIOUS,
         &Settings::zoomOnOpen},
    };
    for (const Case& c : cases) {
        // Going through both choices twice makes each one be reached from the other, so the mark
        // has to move both ways whatever the default was.
        for (int choice : {1, 0, 1, 0}) {
            c.command(choice);
            EXPECT_EQ(w.bar.isChecked(c.first), choice == 0 ? 1 : 0) << c.first;
            EXPECT_EQ(w.bar.isChecked(c.second), choice == 1 ? 1 : 0) << c.first;
            EXPECT_EQ(v.settings().*c.field, choice);
            EXPECT_EQ(storedSettings().*c.field, choice) << c.first;
        }
    }

    // The two automatic scaling items flip on their own.
    EXPECT_EQ(w.bar.isChecked(IDM_ZOOM_AUTO_SHRINK_LARGE), 1);
    EXPECT_EQ(w.bar.isChecked(IDM_ZOOM_AUTO_ENLARGE_SMALL), 0);
    // Unlike the pairs above, these are two independent switches: argument 0 flips the enlarging
    // item and 1 the shrinking one. From shrink 1 and enlarge 0 the two calls lead to 1 and 1,
    // then to 0 and 1.
    v.setAutoScaling(0);
    EXPECT_EQ(w.bar.isChecked(IDM_ZOOM_AUTO_ENLARGE_SMALL), 1);
    EXPECT_EQ(storedSettings().enlargeSmall, 1);
    v.setAutoScaling(1);
    EXPECT_EQ(w.bar.isChecked(IDM_ZOOM_AUTO_SHRINK_LARGE), 0);
    EXPECT_EQ(w.bar.isChecked(IDM_ZOOM_AUTO_ENLARGE_SMALL), 1);
    Settings stored = storedSettings();
    EXPECT_EQ(stored.shrinkLarge, 0);
    EXPECT_EQ(stored.enlargeSmall, 1);

    // The grid: the mark and the stored choice; switching it off redraws the background.
    v.viewState().flags &= ~VS_BACKGROUND_STALE;
    // The stale flag was cleared first, so it can only come from the grid commands. Switching the
    // grid on must leave it clear, and only switching it off may raise it.
    v.toggleGrid();
    EXPECT_EQ(w.bar.isChecked(IDM_VIEW_GRID), 1);
    EXPECT_EQ(storedSettings().showGrid, 1);
    EXPECT_EQ(v.viewState().flags & VS_BACKGROUND_STALE, 0u);
    EXPECT_EQ(v.osd().tween(6).isPlaying(), 1) << "the grid fades in";
    v.toggleGrid();
    EXPECT_EQ(w.bar.isChecked(IDM_VIEW_GRID), 0);
    EXPECT_EQ(storedSettings().showGrid, 0);
    EXPECT_EQ(v.osd().tween(6).isPlaying(), 0);
    EXPECT_NE(v.viewState().flags & VS_BACKGROUND_STALE, 0u);

    // Always on top: the window's topmost state follows the mark.
    v.toggleAlwaysOnTop();
    EXPECT_EQ(w.bar.isChecked(IDM_WINDOW_ALWAYS_ON_TOP), 1);
    EXPECT_NE(GetWindowLongPtrA(mainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(storedSettings().alwaysOnTop, 1);
    v.toggleAlwaysOnTop();
    EXPECT_EQ(GetWindowLongPtrA(mainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(storedSettings().alwaysOnTop, 0);
}

// lm64 has no face detector: the item shows the mark another run stored
// and is not grey, but choosing it changes nothing and nothing is detected.
TEST(ViewCommands, FaceNavigationShowsTheStoredMarkAndDoesNothingIn64Bits) {
    {
        // The first viewer lives in a block of its own, so it is destroyed before the second one
        // is made on the same folder name. It writes the mark to the settings file, which
        // KEPT_SETTINGS lets the second viewer read.
        lmtest::ViewerWindow first("cmd_faces");
        first.viewer().settings().faceNavigation = 1;
        ASSERT_EQ(first.viewer().settingsStore()->save(), 0);
    }
    lmtest::ViewerWindow w("cmd_faces", lmtest::testClock, lmtest::KEPT_SETTINGS);
    Viewer& v = w.viewer();
    std::string picture = lmtest::writePatternPicture(w.folder() + "shown.bmp", 64, 48);
    ASSERT_EQ(v.open(picture.c_str(), -1, -1, nullptr), 0);
    EXPECT_EQ(menuBar->isEnabled(IDM_VIEW_FACE_NAVIGATION), 1);
    EXPECT_EQ(navigatesFaces(), 1);
    // A toggle would turn the stored 1 into 0. Both the navigation state and the file are read
    // afterwards, and both must still be 1.
    v.onCommand(IDM_VIEW_FACE_NAVIGATION);
    EXPECT_EQ(navigatesFaces(), 1);
    EXPECT_EQ(storedSettings().faceNavigation, 1);
    EXPECT_EQ(v.osd().tween(5).isPlaying(), 0);
    // One frame is run before the last checks, so that the empty face list and the idle state hold
    // for a viewer that has composed a picture and not just opened it.
    v.tick(SURFACE_VIEW);
    EXPECT_EQ(v.faceList(), nullptr);
    EXPECT_EQ(v.isBusy(), 0);
}

TEST(ViewCommands, FullScreenTakesTheMenuOffAndPutsItBack) {
    ViewWindow w("full_screen");
    ASSERT_TRUE(w.ready());
    Viewer& v = w.viewer;
    ViewState& state = v.viewState();
    HMENU menu = GetMenu(mainWindow);
    // A zoom of 200 % and the fitting flag are set so that a new scaling is visible in both. The
    // 64 x 48 picture needs no shrinking on the screen, so it is expected to come out at 100 %.
    state.zoomX = state.zoomY = 51200;
    state.flags |= VS_FITTING;

    // "Larger than the window" is marked by default: the picture is scaled anew.
    v.toggleFullScreen(1);
    EXPECT_NE(state.flags & VS_FULL_SCREEN, 0u);
    EXPECT_EQ(GetMenu(mainWindow), nullptr);
    // GetMenu gives null while the menu is off the window, so menuHandle has to keep it. The same
    // handle must go back later, because marks set in the meantime live in that menu.
    EXPECT_EQ(menuHandle, menu);
    EXPECT_EQ(state.zoomX, 25600);
    EXPECT_EQ(state.zoomY, 25600);
    EXPECT_EQ(state.flags & VS_FITTING, 0u);
    // The menu's marks still work while it is off the window.
    EXPECT_EQ(w.bar.isChecked(IDM_ZOOM_AUTO_SHRINK_LARGE), 1);

    v.toggleFullScreen(1);
    EXPECT_EQ(state.flags & VS_FULL_SCREEN, 0u);
    EXPECT_EQ(GetMenu(mainWindow), menu);

    // Without automatic scaling the zoom stays.
    w.bar.setChecked(IDM_ZOOM_AUTO_SHRINK_LARGE, 0);
    state.zoomX = state.zoomY = 51200;
    state.flags |= VS_FITTING;
    // With the shrinking item unmarked, and the enlarging one off by default, nothing may rescale
    // the picture: both the 200 % and the fitting flag have to survive the change to full screen.
    v.toggleFullScreen(0);
    EXPECT_EQ(GetMenu(mainWindow), nullptr);
    EXPECT_EQ(state.zoomX, 51200);
    EXPECT_NE(state.flags & VS_FITTING, 0u);
    v.toggleFullScreen(0);
    EXPECT_EQ(GetMenu(mainWindow), menu);
}

TEST(ViewCommands, BackgroundPictureIsLoadedOrFallsBackToTheFill) {
    ViewWindow w("background");
    ASSERT_TRUE(w.ready());
    Viewer& v = w.viewer;
    SurfaceEngine& engine = *v.surfaceEngine();
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_FILL), 1);

    std::string picture = lmtest::fixturePath("quad.png");
    v.viewState().flags &= ~VS_BACKGROUND_STALE;
    v.setBackgroundImage(picture.c_str());
    ASSERT_NE(engine.findSurface(SURFACE_BACKGROUND), nullptr);
    // The width tells which file was loaded: quad.png is 2 pixels wide.
    EXPECT_EQ(engine.findSurface(SURFACE_BACKGROUND)->width, 2);
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_IMAGE), 1);
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_FILL), 0);
    EXPECT_NE(v.viewState().flags & VS_BACKGROUND_STALE, 0u);
    Settings stored = storedSettings();
    EXPECT_EQ(stored.backgroundMode, 1);
    EXPECT_EQ(std::string(stored.backgroundPicture), picture);

    // Back to the fill and again to the picture: the loaded one is used, no chooser.
    v.setBackgroundMode(0);
    // Going back to the fill changes the mode but must not discard the loaded surface. Otherwise
    // the next call would find no picture and open a chooser, which nothing in this test would
    // answer.
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_FILL), 1);
    EXPECT_EQ(storedSettings().backgroundMode, 0);
    v.setBackgroundMode(1);
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_IMAGE), 1);
    EXPECT_EQ(storedSettings().backgroundMode, 1);

    // A file that is no picture: the fill, in memory only.
    std::string notPicture = lmtest::fixturePath("make-fixtures.sh");
    v.setBackgroundImage(notPicture.c_str());
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_FILL), 1);
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_IMAGE), 0);
    // The failed load changes only the running mode. The file still says 1, and the path in memory
    // still names the last picture that loaded, so the choice is not lost to one bad file.
    EXPECT_EQ(v.settings().backgroundMode, 0);
    EXPECT_EQ(storedSettings().backgroundMode, 1);
    EXPECT_EQ(std::string(v.settings().backgroundPicture), picture);

    // At start-up the stored picture mode holds only when the picture loads.
    v.settings().backgroundMode = 1;
    v.initBackgroundMenu();
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_IMAGE), 1);
    EXPECT_NE(engine.findSurface(SURFACE_BACKGROUND), nullptr);
    // The path is a fixed array of PATH_SIZE characters. lstrcpynA cuts a longer string to fit and
    // always ends it with a zero.
    lstrcpynA(v.settings().backgroundPicture, notPicture.c_str(), PATH_SIZE);
    v.initBackgroundMenu();
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_FILL), 1);
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_IMAGE), 0);
    EXPECT_EQ(v.settings().backgroundMode, 0);
    v.settings().backgroundMode = 1;
    v.settings().backgroundPicture[0] = 0;
    v.initBackgroundMenu();
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_FILL), 1);
    EXPECT_EQ(v.settings().backgroundMode, 0);
}

TEST(ViewCommands, RefreshReopensTheShownFileKeepingTheZoom) {
    ViewWindow w("refresh");
    ASSERT_TRUE(w.ready());
    Viewer& v = w.viewer;
    v.setZoom(51200, 51200);
    // The file changed on the disk meanwhile.
    lmtest::writePatternPicture(w.picture, 80, 20);
    v.refresh();
    ViewState& state = v.viewState();
    EXPECT_EQ(std::string(state.path), w.picture);
    EXPECT_EQ(state.imageWidth, 80);
    EXPECT_EQ(state.imageHeight, 20);
    EXPECT_EQ(state.zoomX, 51200);
    EXPECT_EQ(state.zoomY, 51200);
}

using lmtest::itemText;

TEST(ViewCommands, ZoomDialogShowsTheZoomAndSetsTheClampedEntry) {
    ViewWindow w("zoom_dialog");
    ASSERT_TRUE(w.ready());
    Viewer& v = w.viewer;
    // An entry within the limits stays in the field as typed, while a clamped one is rewritten
    // with two decimals. 137.3 * 256 is 35148.8 and is cut to 35148. Text that is no number counts
    // as too small and becomes 1 %. A cancelled row keeps 51200, where taking its 300 would give
    // 76800.
    struct Case {
        int zoom;
        const char* shown;
        const char* entered;
        int command;
        const char* after;  // the field when the dialog ends
        int result;
    } cases[] = {
        {25600, "100", "250", IDC_ZOOM_OK, "250", 64000},
        {3200, "12.50", "0", IDC_ZOOM_OK, "1.00", 256},
        {25600, "100", "2000", IDC_ZOOM_OK, "1600.00", 409600},
        {25600, "100", "137.3", IDOK, "137.3", 35148},   // Enter in the field presses OK
        {25600, "100", "abc", IDC_ZOOM_OK, "1.00", 256},
        {51200, "200", "300", IDC_ZOOM_CANCEL, "300", 51200},
        {51200, "200", "300", IDCANCEL, "300", 51200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        v.setZoom(c.zoom, c.zoom);
        // These are declared outside the block because the script writes them by reference while
        // the dialog is open, and they are compared after it has closed.
        std::string title, shown, after;
        int modal = 0, skinWidth = 0;
        {
            // The script must exist before showZoomDialog is called: that call does not return
            // until the dialog ends, so the entry and the button have to come from the callback.
            lmtest::DialogScript script({{0, "", [&](HWND dialog) {
                char text[64] = {};
                GetWindowTextA(dialog, text, sizeof text);
                title = text;
                shown = itemText(dialog, IDC_ZOOM_VALUE);
                modal = v.isModalOpen();
                Surface* skin = v.surfaceEngine()->findSurface(40);
                // A missing skin is recorded as width 0, so it fails the comparison below instead
                // of crashing inside the open dialog.
                skinWidth = skin ? skin->width : 0;
                SetDlgItemTextA(dialog, IDC_ZOOM_VALUE, c.entered);
                SetFocus(GetDlgItem(dialog, IDC_ZOOM_VALUE));
                // Sent: the dialog has ended but still exists afterwards.
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(c.command, BN_CLICKED), 0);
                after = itemText(dialog, IDC_ZOOM_VALUE);
            }}});
            v.showZoomDialog();
            ASSERT_TRUE(script.finish()) << "no dialog appeared";
        }
        EXPECT_EQ(title, "拡大率を指定");
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(modal, 1);
        EXPECT_EQ(skinWidth, 257) << "the zoom dialog's background picture";
        EXPECT_EQ(v.isModalOpen(), 0);
        EXPECT_EQ(v.viewState().zoomX, c.result);
        EXPECT_EQ(v.viewState().zoomY, c.result);
        EXPECT_EQ(v.surfaceEngine()->findSurface(40), nullptr) << "the skin was not freed";
    }
}

TEST(ViewCommands, PictureBackgroundWithoutAPictureAsksForOneFirst) {
    ViewWindow w("background_chooser");
    ASSERT_TRUE(w.ready());
    Viewer& v = w.viewer;
    // The chooser is asked only when no background picture is loaded, so the test makes sure of
    // that first.
    ASSERT_EQ(v.surfaceEngine()->findSurface(SURFACE_BACKGROUND), nullptr);
    {
        int modal = 0;
        // The callback runs while the chooser is being asked. This is the only moment at which the
        // viewer's modal state can be seen, as it is over again when setBackgroundMode returns.
        lmtest::ChooserScript cancel(lmtest::cancelled([&] { modal = v.isModalOpen(); }));
        v.setBackgroundMode(1);
        ASSERT_TRUE(cancel.finish()) << "no file chooser was asked";
        EXPECT_EQ(cancel.first().title, "背景に表示する画像を選択してください。");
        EXPECT_FALSE(cancel.first().folder);
        EXPECT_EQ(cancel.first().save, 0);
        EXPECT_EQ(modal, 1);
    }
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_FILL), 1);
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_IMAGE), 0);
    EXPECT_EQ(v.settings().backgroundMode, 0);
    EXPECT_EQ(v.isModalOpen(), 0);

    // A file named in the chooser: the picture mode with that picture.
    std::string picture = lmtest::fixturePath("red16x8.jpg");
    {
        lmtest::ChooserScript script(lmtest::chosen(picture));
        v.setBackgroundMode(1);
        ASSERT_TRUE(script.finish());
    }
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_IMAGE), 1);
    ASSERT_NE(v.surfaceEngine()->findSurface(SURFACE_BACKGROUND), nullptr);
    EXPECT_EQ(v.surfaceEngine()->findSurface(SURFACE_BACKGROUND)->width, 16);
    Settings stored = storedSettings();
    EXPECT_EQ(stored.backgroundMode, 1);
    // The paths are compared without regard to case, as Windows file names are, because this one
    // has passed through the chooser.
    EXPECT_EQ(lstrcmpiA(stored.backgroundPicture, picture.c_str()), 0) << stored.backgroundPicture;

    // The settings item in picture mode asks for a picture again; one that
    // does not load changes nothing, the shown background included.
    {
        lmtest::ChooserScript script(lmtest::chosen(lmtest::fixturePath("make-fixtures.sh")));
        // The argument -1 means the mode in force, here the picture. The result 1 reports that
        // nothing was changed; the width of 16 below shows that the old surface is still there.
        EXPECT_EQ(v.chooseBackground(-1), 1);
        ASSERT_TRUE(script.finish());
    }
    ASSERT_NE(v.surfaceEngine()->findSurface(SURFACE_BACKGROUND), nullptr);
    EXPECT_EQ(v.surfaceEngine()->findSurface(SURFACE_BACKGROUND)->width, 16);
    EXPECT_EQ(lstrcmpiA(storedSettings().backgroundPicture, picture.c_str()), 0);
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_IMAGE), 1);
}

TEST(ViewCommands, FillColourComesFromTheColourChooser) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's colour chooser is unreliable on an emulated processor";
    ViewWindow w("background_colour");
    ASSERT_TRUE(w.ready());
    Viewer& v = w.viewer;
    // The default fill is blue; a cancel keeps it.
    {
        lmtest::DialogScript cancel(IDCANCEL);
        // In fill mode the same -1 leads to the colour chooser instead, and a cancel gives 1 as
        // well.
        EXPECT_EQ(v.chooseBackground(-1), 1);
        ASSERT_TRUE(cancel.finish()) << "no colour chooser appeared";
    }
    EXPECT_EQ(storedSettings().backgroundColor[2], 255);
    // The chooser starts from black: OK stores black with alpha 0.
    v.viewState().flags &= ~VS_BACKGROUND_STALE;
    // The fourth byte gets a value that OK has to overwrite. Without it, a 0 in the file could be
    // left over from before and would prove nothing.
    v.settings().backgroundColor[3] = 77;
    {
        lmtest::DialogScript ok(IDOK);
        EXPECT_EQ(v.chooseBackground(0), 0);
        ASSERT_TRUE(ok.finish());
    }
    Settings stored = storedSettings();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stored.backgroundColor[i], 0) << i;
    EXPECT_NE(v.viewState().flags & VS_BACKGROUND_STALE, 0u);
    EXPECT_EQ(w.bar.isChecked(IDM_BACKGROUND_FILL), 1);
}

}  // namespace
