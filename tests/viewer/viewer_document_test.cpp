// The open document: the walk through a folder that skips a damaged file,
// with and without looping and with the throttle; the zoom a picture opens
// at, also after a reopen in place that did not happen; full screen kept
// over a close; New with a record and a size that cannot be had; and the
// one-level undo.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "core/file_system.h"
#include "resources/resource.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fixtures.h"
#include "tests/support/path_aliases.h"
#include "tests/support/wide_names.h"
#include "tests/viewer/viewer_window.h"

namespace {

using lmtest::patternPixel;
using lmtest::ViewerWindow;

std::string nameOf(const ViewerWindow& w, const ViewState& state) {
    std::string path = state.path;
    return path.compare(0, w.folder().size(), w.folder()) == 0 ? path.substr(w.folder().size()) : path;
}

void writeText(const std::string& path, const char* text) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

// a.bmp, b.png (damaged), c.bmp, notes.txt (no picture)
void makeFolder(ViewerWindow& w) {
    lmtest::writePatternPicture(w.folder() + "a.bmp", 40, 30);
    writeText(w.folder() + "b.png", "not a picture at all");
    lmtest::writePatternPicture(w.folder() + "c.bmp", 50, 20);
    writeText(w.folder() + "notes.txt", "text");
}

TEST(FolderNavigation, NextAndPreviousSkipADamagedFileAndLoopWhenAsked) {
    ViewerWindow w("walk");
    makeFolder(w);
    Viewer& viewer = w.viewer();
    ASSERT_EQ(viewer.open((w.folder() + "a.bmp").c_str(), -1, -1, nullptr), 0);
    viewer.settings().inputInterval = 0;

    viewer.openNextFile(0);
    EXPECT_EQ(nameOf(w, w.state()), "c.bmp");
    EXPECT_EQ(w.state().imageWidth, 50);
    // Looping (the default) comes round to the first.
    viewer.setNavigationLoop(1);
    viewer.openNextFile(0);
    EXPECT_EQ(nameOf(w, w.state()), "a.bmp");
    viewer.openPreviousFile(0);
    EXPECT_EQ(nameOf(w, w.state()), "c.bmp");

    // Without looping the walk stops at the ends.
    viewer.setNavigationLoop(0);
    EXPECT_TRUE(menuBar->isChecked(IDM_FILE_LOOP_OFF));
    viewer.openNextFile(0);
    EXPECT_EQ(nameOf(w, w.state()), "c.bmp");
    viewer.openFirstFile();
    EXPECT_EQ(nameOf(w, w.state()), "a.bmp");
    viewer.openPreviousFile(0);
    EXPECT_EQ(nameOf(w, w.state()), "a.bmp");
    viewer.openLastFile();
    EXPECT_EQ(nameOf(w, w.state()), "c.bmp");
    EXPECT_TRUE(w.state().flags & VS_OPEN);
}

// A name the code page cannot spell is no path of the walk: it never shows
// the file its converted name would reach (the subfolder's, the one beside
// the folder, a sibling again), and the pictures it can name come once each.
TEST(FolderNavigation, ANameTheCodePageCannotSpellIsLeftOutOfTheWalk) {
    ViewerWindow w("walk_names");
    Viewer& viewer = w.viewer();
    viewer.settings().inputInterval = 0;
    viewer.setNavigationLoop(1);
    auto picture = [](int n) { return lmtest::patternPictureBytes(10 + n, 8); };
    for (const std::wstring& name : lmtest::unspellableNames(L".bmp")) {
        SCOPED_TRACE(lmtest::traceOf(name));
        viewer.freeFolderList();
        std::string folder = lmtest::makeNameTrap(w.folder() + "trap", name, L".bmp", picture);
        ASSERT_FALSE(folder.empty());
        ASSERT_EQ(viewer.open((folder + "0.bmp").c_str(), -1, -1, nullptr), 0);
        std::vector<std::string> shown;
        std::vector<int> widths;
        for (int step = 0; step < 6; ++step) {
            viewer.openNextFile(0);
            shown.push_back(w.state().path);
            widths.push_back(w.state().imageWidth);
        }
        const std::string caf1 = folder + "caf1.bmp", cafe = folder + "cafe.bmp", first = folder + "0.bmp";
        EXPECT_EQ(shown, (std::vector<std::string>{caf1, cafe, first, caf1, cafe, first}));
        EXPECT_EQ(widths, (std::vector<int>{11, 12, 10, 11, 12, 10})) << "another file's picture was shown";
        char line[64];
        viewer.fileInfoIndexText(line, sizeof line, 1);
        EXPECT_STREQ(line, "1 / 3 (frame: 1 / 1)");
        viewer.closeImage(1);
    }
}

// A shortcut opens its own target. One the code page cannot spell is refused
// with the message that names its folder, and nothing is shown: never the
// look-alike its converted name reaches (a sibling, a file in a subfolder or
// beside the folder). The links lie on drive C:, where Wine saves them.
TEST(ShortcutOpen, ATargetTheCodePageCannotSpellIsRefusedAndItsLookAlikeNeverShown) {
    ViewerWindow w("shortcut_open");
    Viewer& viewer = w.viewer();
    const HRESULT com = CoInitialize(nullptr);
    const std::string parent = lmtest::twoDriveFolder("viewer shortcuts");
    ASSERT_FALSE(parent.empty());
    const std::string link = parent + "picture.lnk";
    auto picture = [](int n) { return lmtest::patternPictureBytes(10 + n, 8); };

    // "表ソ", whose letters carry the trail byte 0x5C.
    const std::string plain = lmtest::writePatternPicture(parent + "\x95\x5C\x83\x5C.bmp", 17, 8);
    ASSERT_TRUE(lmtest::makeShortcut(link, lmtest::wideOf(plain)));
    ASSERT_EQ(viewer.open(link.c_str(), -1, -1, nullptr), 0);
    EXPECT_EQ(std::string(w.state().path), plain);
    EXPECT_EQ(w.state().imageWidth, 17);

    for (const std::wstring& name : lmtest::unspellableNames(L".bmp")) {
        SCOPED_TRACE(lmtest::traceOf(name));
        const std::string folder = lmtest::makeNameTrap(parent + "trap", name, L".bmp", picture);
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(lmtest::makeShortcut(link, lmtest::wideOf(folder) + name));
        lmtest::AnsweredMessage told;
        EXPECT_EQ(viewer.open(link.c_str(), -1, -1, nullptr), 1);
        EXPECT_TRUE(told.script.finish());
        EXPECT_EQ(told.said(), unspellablePathText(folder.c_str()));
        EXPECT_FALSE(w.state().flags & VS_OPEN) << "shown: " << w.state().path;
    }
    lmtest::deleteWideTree(parent);
    if (SUCCEEDED(com)) CoUninitialize();
}

TEST(FolderNavigation, ThrottleDropsStepsWithinTheInputIntervalAfterALoad) {
    ViewerWindow w("throttle", lmtest::testClock);
    makeFolder(w);
    Viewer& viewer = w.viewer();
    unsigned int& now = lmtest::testNow();
    ASSERT_EQ(viewer.settings().inputInterval, 50);
    now = 200000;
    ASSERT_EQ(viewer.open((w.folder() + "a.bmp").c_str(), -1, -1, nullptr), 0);
    struct Step {
        unsigned int after;  // ms since the open
        int throttle;
        const char* shown;
    } steps[] = {
        {0, 1, "a.bmp"},    // right after the load: dropped
        {49, 1, "a.bmp"},
        {50, 1, "c.bmp"},   // the interval has passed
        {60, 1, "c.bmp"},   // 10 ms after that load
        {60, 0, "a.bmp"},   // without the throttle flag it goes
        {110, 1, "c.bmp"},
    };
    for (const Step& step : steps) {
        now = 200000 + step.after;
        viewer.openNextFile(step.throttle);
        EXPECT_EQ(nameOf(w, w.state()), step.shown) << step.after << " ms";
    }
    // The clock running over 2^32 does not block the walk.
    now = 0xFFFFFFF0u;
    viewer.openNextFile(1);
    now = 0x30u;
    viewer.openNextFile(1);
    EXPECT_EQ(nameOf(w, w.state()), "c.bmp");
    // An interval of 0, or a negative one from a damaged settings file, never throttles.
    for (int interval : {0, -1}) {
        viewer.settings().inputInterval = interval;
        std::string before = nameOf(w, w.state());
        viewer.openNextFile(1);
        EXPECT_NE(nameOf(w, w.state()), before) << interval;
    }
}

TEST(OpenAndClose, AFailedOpenLeavesNothingOpenAndTheEmptyTitle) {
    ViewerWindow w("fail");
    makeFolder(w);
    Viewer& viewer = w.viewer();
    ASSERT_EQ(viewer.open((w.folder() + "a.bmp").c_str(), -1, -1, nullptr), 0);
    EXPECT_TRUE(menuBar->isEnabled(IDM_FILE_CLOSE));
    EXPECT_EQ(viewer.open((w.folder() + "b.png").c_str(), -1, -1, nullptr), 1);
    EXPECT_FALSE(w.state().flags & VS_OPEN);
    EXPECT_EQ(w.title(), LM_BUILD_TAG);
    EXPECT_FALSE(menuBar->isEnabled(IDM_FILE_CLOSE));
    EXPECT_EQ(w.engine().findSurface(SURFACE_IMAGE), nullptr);
    RECT client = {};
    GetClientRect(mainWindow, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 300);
}

// The start's picture is decoded while the window is made; its open takes it
// only when it opens that very file, and opens any other as it would. Names
// are relative to the start folder, as on a command line.
TEST(OpenAndClose, ThePictureDecodedAtTheStartServesOnlyItsOwnOpen) {
    ViewerWindow w("decoded_ahead");
    makeFolder(w);
    lmtest::StartedIn started(w.folder());
    struct Case {
        const char* started;
        const char* opened;  // null: the viewer goes without opening it
        int result;
        int width, height;
    } cases[] = {
        {"a.bmp", "a.bmp", 0, 40, 30},
        {"a.bmp", "c.bmp", 0, 50, 20},
        {"c.bmp", "a.bmp", 0, 40, 30},
        {"b.png", "b.png", 1, 0, 0},
        {"notes.txt", "c.bmp", 0, 50, 20},
        {"a.bmp", nullptr, 0, 0, 0},
    };
    Viewer& viewer = w.viewer();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.started) + " -> " + (c.opened ? c.opened : "none"));
        viewer.startPictureDecode(c.started);
        if (!c.opened) continue;
        ASSERT_EQ(viewer.open(c.opened, -1, -1, nullptr), c.result);
        if (c.result != 0) {
            EXPECT_FALSE(w.state().flags & VS_OPEN);
            EXPECT_EQ(w.engine().findSurface(SURFACE_IMAGE), nullptr);
            continue;
        }
        EXPECT_EQ(nameOf(w, w.state()), c.opened);
        EXPECT_EQ(w.state().imageWidth, c.width);
        lmtest::Pixels expected;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) expected.push_back(patternPixel(x, y) | 0xFF000000u);
        EXPECT_EQ(lmtest::surfacePixels(w.engine(), SURFACE_IMAGE), expected);
    }
}

TEST(OpenAndClose, ThePreviousZoomOptionOpensAtTheZoomOfThePictureClosedLast) {
    ViewerWindow w("previous_zoom");
    makeFolder(w);
    Viewer& viewer = w.viewer();
    viewer.setZoomOnOpen(1);
    // The first picture of a run has no picture before it: 100 %.
    ASSERT_EQ(viewer.open((w.folder() + "a.bmp").c_str(), -1, -1, nullptr), 0);
    EXPECT_EQ(w.state().zoomX, ZOOM_100_PERCENT);
    viewer.setZoom(3 * ZOOM_100_PERCENT, 3 * ZOOM_100_PERCENT);
    ASSERT_EQ(viewer.open((w.folder() + "c.bmp").c_str(), -1, -1, nullptr), 0);
    EXPECT_EQ(w.state().zoomX, 3 * ZOOM_100_PERCENT);
    EXPECT_EQ(w.state().zoomY, 3 * ZOOM_100_PERCENT);
    // "等倍" opens every picture at 100 %.
    viewer.setZoomOnOpen(0);
    ASSERT_EQ(viewer.open((w.folder() + "a.bmp").c_str(), -1, -1, nullptr), 0);
    EXPECT_EQ(w.state().zoomX, ZOOM_100_PERCENT);
}

// A reopen in place that does not happen leaves nothing of it behind: after
// a Refresh whose close was refused by the save it asked for, or whose file
// is gone, and after a folder walk that ends there, the next picture opens
// as a fresh open does, at 100 % with "等倍".
TEST(OpenAndClose, AReopenThatDoesNotHappenLeavesTheNextOpenAFreshOne) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    enum Road { REFUSED_SAVE, FILE_GONE, WALK_TO_FILE_GONE };
    const struct {
        const char* what;
        Road road;
    } cases[] = {
        {"refresh, the save at the close question refused", REFUSED_SAVE},
        {"refresh of a file gone", FILE_GONE},
        {"a walk past a damaged file back to the shown file, gone", WALK_TO_FILE_GONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerWindow w("reopen_not_done");
        std::string folder = w.folder() + "pictures";
        deleteFolder(folder.c_str(), 1);
        folder += "\\";
        ASSERT_EQ(makeFolderPath(folder.c_str()), 0);
        std::string shown = lmtest::writePatternPicture(folder + "pic.bmp", 30, 20);
        writeText(folder + "a.png", "not a picture at all");
        std::string other = lmtest::writePatternPicture(w.folder() + "other.bmp", 12, 8);
        Viewer& viewer = w.viewer();
        viewer.setZoomOnOpen(0);
        viewer.setNavigationLoop(0);
        ASSERT_EQ(viewer.open(shown.c_str(), -1, -1, nullptr), 0);
        viewer.setZoom(3 * ZOOM_100_PERCENT, 3 * ZOOM_100_PERCENT);
        if (c.road == REFUSED_SAVE) {
            w.engine().findSurface(SURFACE_IMAGE)->pixels[0] = 0x123456;
            viewer.setModified(1);
            // Yes, then a chooser that fails; OK to the message that says so.
            lmtest::ChooserScript chooser(lmtest::ChooserAnswer{"", 1, nullptr});
            lmtest::DialogScript script({{IDYES, "", nullptr}, {IDOK, "", nullptr}});
            viewer.refresh();
            EXPECT_TRUE(chooser.finish());
            EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
            EXPECT_TRUE(w.state().flags & VS_MODIFIED) << "the edited picture went";
            EXPECT_EQ(w.state().zoomX, 3 * ZOOM_100_PERCENT);
            // Let go unsaved, as No to the next question would.
            w.state().flags &= ~VS_MODIFIED;
        } else {
            DeleteFileA(shown.c_str());
            if (c.road == FILE_GONE) viewer.refresh();
            else viewer.openPreviousFile(0);
            EXPECT_FALSE(w.state().flags & VS_OPEN);
        }
        EXPECT_FALSE(w.state().flags & VS_NAVIGATING);
        ASSERT_EQ(viewer.open(other.c_str(), -1, -1, nullptr), 0);
        EXPECT_EQ(w.state().zoomX, ZOOM_100_PERCENT) << "the zoom of the picture before was kept";
    }
}

TEST(OpenAndClose, ClosingInFullScreenKeepsFullScreenForTheNextPicture) {
    ViewerWindow w("close_full");
    makeFolder(w);
    Viewer& viewer = w.viewer();
    ASSERT_EQ(viewer.open((w.folder() + "a.bmp").c_str(), -1, -1, nullptr), 0);
    viewer.toggleFullScreen(0);
    viewer.closeImage(1);
    EXPECT_FALSE(w.state().flags & VS_OPEN);
    EXPECT_TRUE(w.state().flags & VS_FULL_SCREEN);
    ASSERT_EQ(viewer.open((w.folder() + "c.bmp").c_str(), -1, -1, nullptr), 0);
    int width = 0, height = 0;
    w.engine().getSize(SURFACE_VIEW, &width, &height);
    EXPECT_EQ(width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(height, GetSystemMetrics(SM_CYSCREEN));
    viewer.toggleFullScreen(0);
}

TEST(OpenAndClose, NewPictureFromARecordCountsAsModifiedWithoutSave) {
    ViewerWindow w("new");
    Viewer& viewer = w.viewer();
    NewImageRecord record = {64, 32, 32};
    ASSERT_EQ(viewer.newImage(&record), 0);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    EXPECT_FALSE(menuBar->isEnabled(IDM_FILE_SAVE)) << "a new picture saves through Save As";
    EXPECT_TRUE(menuBar->isEnabled(IDM_FILE_SAVE_AS));
    EXPECT_FALSE(menuBar->isEnabled(IDM_FILE_OPEN_NEXT));
    EXPECT_EQ(w.engine().getPixel(SURFACE_ALPHA, 3, 3) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(w.title().compare(0, 2, "* "), 0) << w.title();
    // Editing it keeps Save grey: it has no file of its own.
    viewer.setModified(1);
    EXPECT_FALSE(menuBar->isEnabled(IDM_FILE_SAVE));
}

TEST(OpenAndClose, NewPictureOfAnImpossibleSizeFailsCleanly) {
    ViewerWindow w("new_big");
    NewImageRecord record = {100000, 100000, 24};
    // Past the largest side a picture may have: refused with a message.
    lmtest::DialogScript message(IDOK);
    EXPECT_EQ(w.viewer().newImage(&record), 1);
    EXPECT_EQ(message.answered(), 1u);
    EXPECT_FALSE(w.state().flags & VS_OPEN);
    EXPECT_EQ(w.engine().findSurface(SURFACE_IMAGE), nullptr);
}

void paint(ViewerWindow& w, std::uint32_t colour, const char* caption) {
    w.viewer().takeUndoSnapshot(caption);
    Surface* s = w.engine().findSurface(SURFACE_IMAGE);
    SurfaceEngine::fillPixels(s->pixels, s->width, s->height, colour);
    w.viewer().setModified(1);
}

TEST(Undo, TwoEditsThenUndoGoesBackOneAndStaysModified) {
    ViewerWindow w("undo_two");
    ASSERT_EQ(w.viewer().open(lmtest::writePatternPicture(w.folder() + "u.bmp", 60, 40).c_str(), -1, -1, nullptr), 0);
    EXPECT_FALSE(menuBar->isEnabled(IDM_EDIT_UNDO));
    paint(w, 0x112233, "first");
    paint(w, 0x445566, "second");
    EXPECT_TRUE(menuBar->isEnabled(IDM_EDIT_UNDO));
    w.viewer().undo();
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 10, 10), 0x112233u);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
    EXPECT_FALSE(menuBar->isEnabled(IDM_EDIT_UNDO)) << "there is no second level";
    EXPECT_EQ(w.title().compare(0, 2, "* "), 0);
}

TEST(Undo, OneEditThenUndoIsUnmodifiedAtTheOldZoom) {
    ViewerWindow w("undo_one");
    ASSERT_EQ(w.viewer().open(lmtest::writePatternPicture(w.folder() + "u.bmp", 60, 40).c_str(), -1, -1, nullptr), 0);
    paint(w, 0x112233, "edit");
    w.state().zoomX = w.state().zoomY = 2 * ZOOM_100_PERCENT;
    w.viewer().fitWindowToImage();
    w.viewer().undo();
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 10, 10) & 0xFFFFFF, patternPixel(10, 10));
    EXPECT_EQ(w.state().zoomX, ZOOM_100_PERCENT);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
    EXPECT_FALSE(menuBar->isEnabled(IDM_FILE_SAVE));
    EXPECT_NE(w.title().compare(0, 2, "* "), 0) << w.title();
}

TEST(Undo, AnAlphaChannelMadeAfterTheSnapshotGoesAway) {
    ViewerWindow w("undo_alpha");
    ASSERT_EQ(w.viewer().open(lmtest::writePatternPicture(w.folder() + "u.bmp", 60, 40).c_str(), -1, -1, nullptr), 0);
    w.viewer().takeUndoSnapshot("alpha");
    // What a new alpha channel leaves behind.
    w.engine().createSurface(SURFACE_ALPHA, 60, 40, 1);
    w.state().imageHasAlpha = 1;
    w.viewer().enableDocumentMenus();
    ASSERT_TRUE(menuBar->isEnabled(IDM_CHANNEL_ALPHA));
    w.viewer().undo();
    EXPECT_EQ(w.engine().findSurface(SURFACE_ALPHA), nullptr);
    EXPECT_EQ(w.state().imageHasAlpha, 0);
    EXPECT_FALSE(menuBar->isEnabled(IDM_CHANNEL_ALPHA));
}

TEST(Undo, ClosingForgetsTheCaptions) {
    ViewerWindow w("undo_close");
    ASSERT_EQ(w.viewer().open(lmtest::writePatternPicture(w.folder() + "u.bmp", 60, 40).c_str(), -1, -1, nullptr), 0);
    w.viewer().takeUndoSnapshot("edit");
    w.viewer().closeImage(1);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    EXPECT_FALSE(menuBar->isEnabled(IDM_EDIT_UNDO));
    w.viewer().undo();  // nothing to undo: nothing happens
    EXPECT_FALSE(w.state().flags & VS_OPEN);
}

}  // namespace
