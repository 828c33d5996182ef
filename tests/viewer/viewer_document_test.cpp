// The open document: the walk through a folder that skips a damaged file,
// with and without looping and with the throttle; New with a record and a
// size that cannot be had; and the one-level undo.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "resources/resource.h"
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

TEST(FolderNavigation, ThrottleDropsStepsWithinTheInputInterval) {
    ViewerWindow w("throttle");
    makeFolder(w);
    Viewer& viewer = w.viewer();
    ASSERT_EQ(viewer.open((w.folder() + "a.bmp").c_str(), -1, -1, nullptr), 0);
    viewer.settings().inputInterval = 600000;
    viewer.openNextFile(1);
    EXPECT_EQ(nameOf(w, w.state()), "a.bmp") << "a step right after a load is dropped";
    viewer.openNextFile(0);
    EXPECT_EQ(nameOf(w, w.state()), "c.bmp") << "without the throttle flag it goes";
    viewer.settings().inputInterval = 0;
    viewer.openNextFile(1);
    EXPECT_EQ(nameOf(w, w.state()), "a.bmp");
    // A negative interval from a damaged settings file never blocks the walk.
    viewer.settings().inputInterval = -1;
    viewer.openNextFile(1);
    EXPECT_EQ(nameOf(w, w.state()), "c.bmp");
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
    EXPECT_EQ(w.viewer().newImage(&record), 1);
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
