// The editing pattern, run with a pixel work of the test's own (the
// picture transposed, so that its size changes): on the surfaces alone as
// batch processing runs it, and on a real viewer window, where the edit
// takes an undo snapshot, works on the alpha channel too, refits the
// window, marks the picture modified and updates the menus; a work that
// fails leaves the picture as it was and says so.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "resources/resource.h"
#include "shell/messages.h"
#include "tests/support/dialog_script.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/menu_state.h"
#include "viewer/picture_edit.h"

namespace {

using lmtest::patternPixel;
using lmtest::ViewerWindow;

// Result pixel (x, y) is source pixel (y, x).
int transpose(SurfaceEngine& engine, int source, int work, const void*) {
    Surface* s = engine.findSurface(source);
    Surface* w = engine.findSurface(work);
    if (!s || !w || w->width != s->height || w->height != s->width) return 1;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) w->pixels[x * w->width + y] = s->pixels[y * s->width + x];
    return 0;
}

int failOnAlpha(SurfaceEngine& engine, int source, int work, const void* params) {
    return source == SURFACE_ALPHA ? 1 : transpose(engine, source, work, params);
}

// Counts the channels the work was run on.
int countRuns(SurfaceEngine&, int, int, const void* params) {
    ++*static_cast<int*>(const_cast<void*>(params));
    return 0;
}

PictureEdit transposed(int width, int height, ChannelWork work = transpose) {
    return PictureEdit{height, width, 0, work, nullptr};
}

void fillPattern(SurfaceEngine& engine, int id, int width, int height, std::uint32_t xorValue) {
    engine.createSurface(id, width, height, 0);
    Surface* s = engine.findSurface(id);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) s->pixels[y * width + x] = patternPixel(x, y) ^ xorValue;
}

TEST(PictureEdit, ChannelsAreWorkedWithoutAWindowAsBatchProcessingDoes) {
    struct Case {
        const char* name;
        int withAlpha;
        ChannelWork work;
        int result;
        int imageTransposed, alphaTransposed;
    } cases[] = {
        {"the picture alone", 0, transpose, 0, 1, 0},
        {"the picture, then its alpha channel", 1, transpose, 0, 1, 1},
        {"a failed alpha channel keeps the picture's result", 1, failOnAlpha, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfaceEngine engine(0, 0, 32);
        fillPattern(engine, SURFACE_IMAGE, 30, 20, 0);
        fillPattern(engine, SURFACE_ALPHA, 30, 20, 0x808080);
        EXPECT_EQ(editPictureChannels(engine, c.withAlpha, transposed(30, 20, c.work)), c.result);
        EXPECT_EQ(engine.findSurface(SURFACE_WORK), nullptr) << "the work surface stays behind";
        for (int id : {SURFACE_IMAGE, SURFACE_ALPHA}) {
            int done = id == SURFACE_IMAGE ? c.imageTransposed : c.alphaTransposed;
            std::uint32_t xorValue = id == SURFACE_IMAGE ? 0 : 0x808080;
            int w = 0, h = 0;
            engine.getSize(id, &w, &h);
            EXPECT_EQ(w, done ? 20 : 30) << id;
            EXPECT_EQ(h, done ? 30 : 20) << id;
            EXPECT_EQ(engine.getPixel(id, 3, 7), done ? patternPixel(7, 3) ^ xorValue : patternPixel(3, 7) ^ xorValue)
                << id;
        }
    }
    // The work surface starts transparent black when the edit asks, and a
    // picture that is missing is not edited.
    SurfaceEngine engine(0, 0, 32);
    int runs = 0;
    EXPECT_EQ(editPictureChannels(engine, 1, PictureEdit{4, 4, 1, countRuns, &runs}), 1);
    EXPECT_EQ(runs, 0);
    fillPattern(engine, SURFACE_IMAGE, 4, 4, 0);
    EXPECT_EQ(editPictureChannels(engine, 0, PictureEdit{6, 5, 1, countRuns, &runs}), 0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(engine.getPixel(SURFACE_IMAGE, 5, 4), 0u);
}

// A 500 x 350 picture with an alpha channel (alpha = x) open in the viewer.
struct EditWindow {
    ViewerWindow window;
    std::string path;
    explicit EditWindow(const char* name) : window(name) {
        path = lmtest::writePatternPicture(window.folder() + "edit.bmp", 500, 350, 1);
    }
    int open() { return window.viewer().open(path.c_str(), -1, -1, nullptr); }
    Viewer& viewer() { return window.viewer(); }
    ViewState& state() { return window.state(); }
    SurfaceEngine& engine() { return window.engine(); }
};

RECT clientRect() {
    RECT rc = {};
    GetClientRect(mainWindow, &rc);
    return rc;
}

TEST(EditingPattern, AnEditWorksBothChannelsRefitsMarksModifiedAndIsUndoable) {
    EditWindow w("edit_pattern");
    ASSERT_EQ(w.open(), 0);
    ASSERT_TRUE(pictureHasAlphaChannel());
    EXPECT_FALSE(isCommandEnabled(IDM_EDIT_UNDO));
    EXPECT_FALSE(isCommandEnabled(IDM_FILE_SAVE));

    ASSERT_EQ(w.viewer().editPicture("transpose", transposed(500, 350), FINISH_REFIT), 0);
    // Both channels, the alpha channel's gray included.
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 7, 300) & 0xFFFFFF, patternPixel(300, 7));
    EXPECT_EQ(w.engine().getPixel(SURFACE_ALPHA, 7, 300) & 0xFFFFFF, 0x2C2C2Cu) << "alpha 300 & 0xFF";
    EXPECT_EQ(w.engine().findSurface(SURFACE_WORK), nullptr);
    // The view state, the window and the title follow the new size.
    EXPECT_EQ(w.state().imageWidth, 350);
    EXPECT_EQ(w.state().imageHeight, 500);
    EXPECT_EQ(w.state().shownWidth, 350);
    EXPECT_EQ(w.state().shownHeight, 500);
    RECT rc = clientRect();
    EXPECT_EQ(rc.right, 400) << "the minimum width";
    EXPECT_EQ(rc.bottom, 500);
    EXPECT_EQ(w.window.title(), "* " + w.path + " (100.00% / 350x500) - " + LM_BUILD_TAG);
    // The menus: modified with a file of its own, one step to undo, the alpha channel still there.
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    EXPECT_TRUE(isCommandEnabled(IDM_FILE_SAVE));
    EXPECT_TRUE(isCommandEnabled(IDM_EDIT_UNDO));
    EXPECT_TRUE(pictureHasAlphaChannel());
    EXPECT_EQ(w.viewer().undoCaptionCount(), 1);

    w.viewer().undo();
    int width = 0, height = 0;
    w.engine().getSize(SURFACE_ALPHA, &width, &height);
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 350);
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 300, 7) & 0xFFFFFF, patternPixel(300, 7));
    EXPECT_EQ(w.engine().getPixel(SURFACE_ALPHA, 300, 7) & 0xFFFFFF, 0x2C2C2Cu);
    EXPECT_EQ(clientRect().right, 500);
    EXPECT_EQ(clientRect().bottom, 350);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
    EXPECT_EQ(w.window.title(), w.path + " (100.00% / 500x350) - " + LM_BUILD_TAG);
}

TEST(EditingPattern, EachFinishLeavesTheViewAsItsCommandsNeed) {
    struct Case {
        const char* name;
        int finish;
        int width, height;  // the picture afterwards as the view state has it
        int zoom, angle;
    } cases[] = {
        {"only the modified mark: sizes and view stay", FINISH_MODIFIED, 500, 350, 51200, 90},
        {"refit: the new size at the same zoom", FINISH_REFIT, 350, 500, 51200, 90},
        {"reset view: 100 % and no rotation", FINISH_RESET_VIEW, 350, 500, 25600, 0},
    };
    EditWindow w("edit_finish");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(w.open(), 0);
        w.viewer().setZoom(51200, 51200);
        w.state().angle = 90;
        ASSERT_EQ(w.viewer().editPicture("transpose", transposed(500, 350), c.finish), 0);
        EXPECT_EQ(w.state().imageWidth, c.width);
        EXPECT_EQ(w.state().imageHeight, c.height);
        EXPECT_EQ(w.state().zoomX, c.zoom);
        EXPECT_EQ(w.state().zoomY, c.zoom);
        EXPECT_EQ(w.state().angle, c.angle);
        EXPECT_TRUE(w.state().flags & VS_MODIFIED);
        EXPECT_EQ(w.window.title().compare(0, 2, "* "), 0) << w.window.title();
        w.state().flags &= ~VS_MODIFIED;  // the next open asks nothing
    }
}

TEST(EditingPattern, AFailedWorkLeavesThePictureAndNoUndoStep) {
    EditWindow w("edit_fail");
    ASSERT_EQ(w.open(), 0);
    std::string title = w.window.title();
    std::string said;
    lmtest::DialogScript message(
        std::vector<lmtest::DialogStep>{{IDOK, "", [&](HWND box) { said = lmtest::messageBoxText(box); }}});
    EXPECT_EQ(w.viewer().editPicture("transpose", transposed(500, 350, failOnAlpha), FINISH_REFIT), 1);
    EXPECT_EQ(message.answered(), 1u) << "nothing was said";
    EXPECT_EQ(said, editNotDoneText(pictureWorkFailedText(), 0));
    int width = 0, height = 0;
    for (int id : {SURFACE_IMAGE, SURFACE_ALPHA}) {
        w.engine().getSize(id, &width, &height);
        EXPECT_EQ(width, 500) << id;
        EXPECT_EQ(height, 350) << id;
    }
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 300, 7) & 0xFFFFFF, patternPixel(300, 7));
    EXPECT_EQ(w.state().imageWidth, 500);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    EXPECT_FALSE(isCommandEnabled(IDM_EDIT_UNDO));
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
    EXPECT_EQ(w.window.title(), title);
}

}  // namespace
