// Edits and New when the memory cannot hold a picture: a stand-in for the
// engine's fresh pixel blocks refuses those of one size, as a full 32-bit
// process refuses a second copy of a large picture (the lm32 tests run out
// of memory for real). An edit whose undo copy cannot be had is not done
// (Cut and Paste too); an edit whose work surface cannot be had first keeps
// the undo step before; one that fails after its snapshot puts the picture
// back and says that the step before is gone; a folder join stopped by a
// picture that cannot be read keeps what it joined; a New that cannot be had
// says so. Each says why.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <new>
#include <string>

#include "core/file_system.h"
#include "formats/codec_support.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "tests/support/dialog_script.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/effect_records.h"
#include "viewer/menu_state.h"

namespace {

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::Pixels;
using lmtest::surfacePixels;

const int W = 300, H = 200;

// The engine's fresh blocks for a picture of width x height are refused
// after the first `pass` of them; every other block is had.
class ShortMemory {
public:
    ShortMemory(SurfaceEngine& engine, int width, int height, int pass) : engine_(engine) {
        state() = State{(static_cast<size_t>(width) * static_cast<size_t>(height) + 8) * 4, pass, 0};
        engine.setPixelBlockSource(source);
    }
    ~ShortMemory() { engine_.setPixelBlockSource(nullptr); }
    ShortMemory(const ShortMemory&) = delete;
    ShortMemory& operator=(const ShortMemory&) = delete;
    static int refused() { return state().refused; }

private:
    struct State {
        size_t bytes;
        int pass;
        int refused;
    };
    static State& state() {
        static State s;
        return s;
    }
    static unsigned char* source(size_t bytes) {
        State& s = state();
        if (bytes == s.bytes && s.pass-- <= 0) {
            ++s.refused;
            return nullptr;
        }
        return static_cast<unsigned char*>(::operator new[](bytes, std::nothrow));
    }
    SurfaceEngine& engine_;
};

// A window with the pattern picture (with or without its alpha channel),
// reopened unmodified and without an undo step for each case.
struct Window {
    lmtest::ViewerWindow window;
    std::string path, alphaPath, other;
    explicit Window(const char* name) : window(name) {
        path = lmtest::writePatternPicture(window.folder() + "picture.bmp", W, H, 0);
        alphaPath = lmtest::writePatternPicture(window.folder() + "alpha.bmp", W, H, 1);
        other = lmtest::writePatternPicture(window.folder() + "other.bmp", W, H, 0);
    }
    Viewer& viewer() { return window.viewer(); }
    ViewState& state() { return window.state(); }
    SurfaceEngine& engine() { return window.engine(); }
    void start(int withAlpha) {
        state().flags &= ~VS_MODIFIED;
        viewer().closeImage(1);
        ASSERT_EQ(viewer().open((withAlpha ? alphaPath : path).c_str(), -1, -1, nullptr), 0);
        ASSERT_EQ(pictureHasAlphaChannel(), withAlpha);
    }
    // The picture's surfaces and size as they are now.
    struct Picture {
        Pixels image, alpha;
        int width, height, hasAlpha;
        bool operator==(const Picture& o) const {
            return image == o.image && alpha == o.alpha && width == o.width && height == o.height &&
                   hasAlpha == o.hasAlpha;
        }
    };
    Picture picture() {
        return Picture{surfacePixels(engine(), SURFACE_IMAGE), surfacePixels(engine(), SURFACE_ALPHA),
                       state().imageWidth, state().imageHeight, pictureHasAlphaChannel()};
    }
    void expectNoScratchSurfaces() {
        EXPECT_EQ(engine().findSurface(SURFACE_WORK), nullptr);
        EXPECT_EQ(engine().findSurface(SURFACE_SECOND), nullptr);
    }
};

struct Command {
    const char* what;
    int withAlpha;
    std::function<int(Window&)> run;
    int width, height;  // the picture the memory cannot hold
    int pass;           // blocks of that size had first
};

int crop(Window& w) {
    CropParams r = {10, 10, 100, 100};
    return w.viewer().crop(&r);
}

int effect(Window& w) {
    EffectParams r = {0, 40, -30, 10, 0};
    return w.viewer().applyBatchEffect(&r);
}

int joinOther(Window& w) {
    JoinParams r = lmtest::joinRecord(JOIN_FILE, w.other, JOIN_RIGHT);
    return w.viewer().join(&r);
}

// At 200 % the view, and so the bitmap cut from it, is not of the picture's size.
int cut(Window& w) {
    w.viewer().setZoom(2 * ZOOM_100_PERCENT, 2 * ZOOM_100_PERCENT);
    return w.viewer().cutToClipboard();
}

// A 40 x 30 bitmap of the depth given pasted.
template <int bits>
int paste(Window& w) {
    lmtest::putBitmap(40, 30, bits, [](int x, int y) { return lmtest::patternPixel(y, x); });
    return w.viewer().pasteFromClipboard();
}

// The copy the snapshot makes is the block refused: the edit is not done,
// and says so; the step before, if any, is gone, which it says too.
TEST(MemoryShortage, AnEditWhoseUndoCopyCannotBeHadChangesNothingAndSaysSo) {
    lmtest::ClipboardEmptied emptied;  // Cut and Paste use it
    Window w("memory_undo_copy");
    const Command commands[] = {
        {"crop (its work surface is smaller)", 0, crop, W, H, 0},
        {"flip (its work surface first)", 0, [](Window& w) { return w.viewer().flipCanvas(0); }, W, H, 1},
        {"quarter turn", 0, [](Window& w) { return w.viewer().rotateCanvas(90); }, W, H, 1},
        {"an effect", 0, effect, W, H, 1},
        {"join (the picture joined is read first)", 0, joinOther, W, H, 1},
        {"new alpha channel (the channel first)", 0, [](Window& w) { return w.viewer().newAlphaChannel(1); }, W, H,
         1},
        {"delete alpha channel (the copy of the channel refused)", 1,
         [](Window& w) { return w.viewer().deleteAlphaChannel(1); }, W, H, 1},
        {"invert alpha channel", 1, [](Window& w) { return w.viewer().invertAlphaChannel(); }, W, H, 0},
        {"swap alpha and RGB", 1, [](Window& w) { return w.viewer().swapAlphaWithRgb(); }, W, H, 0},
        {"cut", 0, cut, W, H, 0},
        {"paste", 0, paste<32>, W, H, 0},
    };
    for (int earlierStep : {0, 1}) {
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(c.what) + (earlierStep ? ", after a flip" : ""));
            w.start(c.withAlpha);
            if (earlierStep) {
                ASSERT_EQ(w.viewer().flipCanvas(1), 0);
            }
            Window::Picture before = w.picture();
            int modified = w.state().flags & VS_MODIFIED;
            lmtest::AnsweredMessage message;
            {
                ShortMemory memory(w.engine(), c.width, c.height, c.pass);
                EXPECT_EQ(c.run(w), 1);
                EXPECT_GT(ShortMemory::refused(), 0) << "the memory was never short";
            }
            EXPECT_EQ(message.said(), editNotDoneText(undoCopyNoMemoryText(), earlierStep));
            EXPECT_TRUE(w.picture() == before) << "the picture changed";
            EXPECT_EQ(w.state().flags & VS_MODIFIED, modified);
            EXPECT_EQ(w.viewer().undoCaptionCount(), earlierStep);
            EXPECT_FALSE(isCommandEnabled(IDM_EDIT_UNDO)) << "Undo offered without a step to undo";
            EXPECT_EQ(w.engine().findSurface(SURFACE_UNDO_IMAGE), nullptr);
            w.expectNoScratchSurfaces();
        }
    }
}

// The edit's work surface is had before its snapshot: when the memory
// cannot hold it, the edit says so and the undo step before stays.
TEST(MemoryShortage, AnEditWhoseWorkSurfaceCannotBeHadKeepsTheUndoStepBefore) {
    lmtest::ClipboardEmptied emptied;  // Cut and Paste use it
    Window w("memory_work_surface");
    const Command commands[] = {
        {"resize to the largest side", 0,
         [](Window& w) {
             ResizeParams r = {MAX_PICTURE_SIDE, MAX_PICTURE_SIDE, 0};
             return w.viewer().resizeImage(&r);
         },
         MAX_PICTURE_SIDE, MAX_PICTURE_SIDE, 0},
        {"canvas size", 0,
         [](Window& w) {
             CanvasParams r = {400, 300, 1, 1, 1, 1};
             return w.viewer().resizeCanvas(&r);
         },
         400, 300, 0},
        {"crop", 0, crop, 100, 100, 0},
        {"trim (the copy its borders are sought on)", 0,
         [](Window& w) {
             TrimParams r = {0x0F, 0};
             return w.viewer().trim(&r);
         },
         W, H, 0},
        {"quarter turn", 0, [](Window& w) { return w.viewer().rotateCanvas(-90); }, H, W, 0},
        {"turn by an angle", 1,
         [](Window& w) {
             AngleParams r = {30};
             return w.viewer().rotateByAngle(&r);
         },
         W, H, 0},
        {"an effect", 0, effect, W, H, 0},
        {"join", 1, joinOther, 2 * W, H, 0},
        {"join (the picture joined cannot be read)", 0, joinOther, W, H, 0},
        {"new alpha channel", 0, [](Window& w) { return w.viewer().newAlphaChannel(1); }, W, H, 0},
        {"import alpha channel (the file is read first)", 0,
         [](Window& w) {
             AlphaImportRecord r = {};
             lstrcpynA(r.path, w.other.c_str(), sizeof r.path);
             return w.viewer().importAlphaChannel(&r);
         },
         W, H, 1},
        {"paste of a 24-bit bitmap (its conversion; the bitmap read first)", 0, paste<24>, 40, 30, 1},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.what);
        w.start(c.withAlpha);
        Window::Picture original = w.picture();
        ASSERT_EQ(w.viewer().flipCanvas(0), 0);
        Window::Picture flipped = w.picture();
        lmtest::AnsweredMessage message;
        {
            ShortMemory memory(w.engine(), c.width, c.height, c.pass);
            EXPECT_EQ(c.run(w), 1);
            EXPECT_GT(ShortMemory::refused(), 0) << "the memory was never short";
        }
        EXPECT_EQ(message.said(), editNotDoneText(pictureNoMemoryText(c.width, c.height), 0));
        EXPECT_TRUE(w.picture() == flipped) << "the picture changed";
        EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
        EXPECT_TRUE(isCommandEnabled(IDM_EDIT_UNDO)) << "the flip's undo step was lost";
        w.expectNoScratchSurfaces();
        w.viewer().undo();
        EXPECT_TRUE(w.picture() == original) << "Undo did not give the picture before the flip";
    }
}

// The alpha channel's work surface (and join's alpha channel) is had only
// after the snapshot: the picture is put back, and the step before is gone.
TEST(MemoryShortage, AnEditThatFailsAfterItsSnapshotPutsThePictureBackAndSaysTheStepBeforeIsGone) {
    Window w("memory_after_snapshot");
    const Command commands[] = {
        {"resize", 1,
         [](Window& w) {
             ResizeParams r = {400, 250, 0};
             return w.viewer().resizeImage(&r);
         },
         400, 250, 1},
        {"join", 1, joinOther, 2 * W, H, 1},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.what);
        w.start(c.withAlpha);
        ASSERT_EQ(w.viewer().flipCanvas(0), 0);
        Window::Picture flipped = w.picture();
        lmtest::AnsweredMessage message;
        {
            ShortMemory memory(w.engine(), c.width, c.height, c.pass);
            EXPECT_EQ(c.run(w), 1);
            EXPECT_GT(ShortMemory::refused(), 0) << "the memory was never short";
        }
        EXPECT_EQ(message.said(), editNotDoneText(pictureNoMemoryText(c.width, c.height), 1));
        EXPECT_TRUE(w.picture() == flipped) << "the picture was not put back";
        EXPECT_TRUE(w.state().flags & VS_MODIFIED) << "the flip is still there";
        EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
        EXPECT_FALSE(isCommandEnabled(IDM_EDIT_UNDO)) << "Undo offered without a step to undo";
        w.expectNoScratchSurfaces();
    }
}

// A folder join stopped by a picture whose pixels the memory cannot hold
// says so as a shortage later in the join does: the pictures before it stay
// joined as one edit.
TEST(MemoryShortage, AFolderJoinStoppedByAPictureThatCannotBeReadSaysSoAndKeepsWhatItJoined) {
    Window w("memory_join_folder");
    std::string folder = w.window.folder() + "join";
    deleteFolder(folder.c_str(), 1);
    folder += "\\";
    ASSERT_EQ(makeFolderPath(folder.c_str()), 0);
    std::string shown = lmtest::writePatternPicture(folder + "a.bmp", W, H);
    lmtest::writePatternPicture(folder + "b.bmp", W, 20);
    lmtest::writePatternPicture(folder + "c.bmp", 7, 13);
    lmtest::writePatternPicture(folder + "d.bmp", W, 30);
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    lmtest::AnsweredMessage message;
    {
        ShortMemory memory(w.engine(), 7, 13, 0);
        JoinParams r = lmtest::joinRecord(JOIN_FOLDER, folder, JOIN_BOTTOM);
        EXPECT_EQ(w.viewer().join(&r), 1);
        EXPECT_GT(ShortMemory::refused(), 0) << "the memory was never short";
    }
    EXPECT_EQ(message.said(), joinStoppedText(pictureNoMemoryText(7, 13)));
    EXPECT_EQ(w.state().imageWidth, W);
    EXPECT_EQ(w.state().imageHeight, H + 20) << "b.bmp is not joined, or d.bmp is too";
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 5, H + 3) & 0xFFFFFF, lmtest::patternPixel(5, 3));
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
    w.expectNoScratchSurfaces();
}

// New closes the open picture, then cannot have the new one (or its alpha
// channel): nothing is open, and it says why.
TEST(MemoryShortage, ANewPictureThatCannotBeHadIsSaid) {
    Window w("memory_new");
    struct Case {
        const char* what;
        NewImageRecord record;
        int pass;
    } cases[] = {
        {"32 bits at the largest side", {MAX_PICTURE_SIDE, MAX_PICTURE_SIDE, 32}, 0},
        {"24 bits", {W, H, 24}, 0},
        {"32 bits, its alpha channel refused", {W, H, 32}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.start(0);
        lmtest::AnsweredMessage message;
        {
            ShortMemory memory(w.engine(), c.record.width, c.record.height, c.pass);
            EXPECT_EQ(w.viewer().newImage(&c.record), 1);
        }
        EXPECT_EQ(message.said(), pictureNoMemoryText(c.record.width, c.record.height));
        EXPECT_FALSE(w.state().flags & VS_OPEN);
        EXPECT_EQ(w.engine().findSurface(SURFACE_IMAGE), nullptr);
        EXPECT_EQ(w.engine().findSurface(SURFACE_ALPHA), nullptr);
    }
}

}  // namespace
