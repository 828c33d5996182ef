// The viewer where a 32-bit process really runs out of memory (this test
// program runs in lm32 alone): a crop of a large picture whose undo copy
// the address space cannot hold, and a resize and a New past what it can
// hold at all. Each is refused with its reason, and nothing is lost. What
// a test holds is freed as soon as the command has run.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "formats/codec_support.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "tests/support/dialog_script.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/menu_state.h"

namespace {

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::Pixels;
using lmtest::surfacePixels;
using lmtest::ViewerWindow;

const int SIDE = MAX_PICTURE_SIDE;

// Blocks of one size taken until the address space has room for no more.
class Ballast {
public:
    explicit Ballast(size_t bytes) {
        while (unsigned char* block = new (std::nothrow) unsigned char[bytes]) blocks_.emplace_back(block);
    }
    void release() { blocks_.clear(); }

private:
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
};

TEST(MemoryOf32Bits, HoldsGigabytes_ACropWithoutRoomForItsUndoCopyIsRefusedAndChangesNothing) {
    ViewerWindow w("memory32_crop");
    // Larger than the blocks the engine keeps for later surfaces: nothing
    // kept can serve the copy.
    const int side = 10240;
    NewImageRecord picture = {side, side, 24};
    ASSERT_EQ(w.viewer().newImage(&picture), 0);
    SurfaceEngine& engine = w.engine();
    // A request that no 32-bit process can have frees the kept blocks.
    EXPECT_NE(engine.createSurface(SURFACE_SECOND, SIDE, SIDE, 0), 0);
    EXPECT_EQ(engine.keptBlockBytes(), 0u);
    std::uint32_t corner = engine.getPixel(SURFACE_IMAGE, side - 1, side - 1);

    lmtest::AnsweredMessage message;
    Ballast ballast((static_cast<size_t>(side) * side + 8) * 4);
    CropParams crop = {0, 0, 100, 100};
    int result = w.viewer().crop(&crop);
    ballast.release();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(message.said(), editNotDoneText(undoCopyNoMemoryText(), 0));
    int width = 0, height = 0;
    EXPECT_EQ(engine.getSize(SURFACE_IMAGE, &width, &height), 0);
    EXPECT_EQ(width, side);
    EXPECT_EQ(height, side);
    EXPECT_EQ(engine.getPixel(SURFACE_IMAGE, side - 1, side - 1), corner);
    EXPECT_EQ(w.state().imageWidth, side);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    EXPECT_FALSE(isCommandEnabled(IDM_EDIT_UNDO)) << "Undo offered without a step to undo";

    w.state().flags &= ~VS_MODIFIED;
    w.viewer().closeImage(1);
}

TEST(MemoryOf32Bits, AResizeOrANewPastTheAddressSpaceIsRefusedAndSaid) {
    ViewerWindow w("memory32_past");
    std::string path = lmtest::writePatternPicture(w.folder() + "picture.bmp", 40, 30);
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    Pixels original = surfacePixels(w.engine(), SURFACE_IMAGE);
    ASSERT_EQ(w.viewer().flipCanvas(0), 0);
    Pixels flipped = surfacePixels(w.engine(), SURFACE_IMAGE);
    {
        lmtest::AnsweredMessage message;
        ResizeParams resize = {SIDE, SIDE, 0};
        EXPECT_EQ(w.viewer().resizeImage(&resize), 1);
        EXPECT_EQ(message.said(), editNotDoneText(pictureNoMemoryText(SIDE, SIDE), 0));
    }
    EXPECT_TRUE(surfacePixels(w.engine(), SURFACE_IMAGE) == flipped) << "the picture changed";
    EXPECT_TRUE(isCommandEnabled(IDM_EDIT_UNDO)) << "the flip's undo step was lost";
    w.viewer().undo();
    EXPECT_TRUE(surfacePixels(w.engine(), SURFACE_IMAGE) == original);

    w.state().flags &= ~VS_MODIFIED;
    {
        lmtest::AnsweredMessage message;
        NewImageRecord picture = {SIDE, SIDE, 32};
        EXPECT_EQ(w.viewer().newImage(&picture), 1);
        EXPECT_EQ(message.said(), pictureNoMemoryText(SIDE, SIDE));
    }
    EXPECT_FALSE(w.state().flags & VS_OPEN);
}

}  // namespace
