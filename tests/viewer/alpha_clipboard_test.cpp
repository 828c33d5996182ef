// The alpha channel commands (new, delete, swap, invert, import with its
// size check) with their undo steps and menu states.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "tests/support/dialog_script.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/effect_records.h"
#include "viewer/menu_state.h"

namespace {

using lmtest::patternPixel;
using lmtest::ViewerWindow;

using lmtest::Pixels;

struct PictureWindow : lmtest::PatternPictureWindow {
    PictureWindow(const char* name, int width, int height, int alpha)
        : PatternPictureWindow(name, width, height, alpha) {
        EXPECT_EQ(opened, 0);
    }
};

Pixels pixelsOf(SurfaceEngine& engine, int id) { return lmtest::surfacePixels(engine, id); }

Pixels rgbOf(const Pixels& pixels) {
    Pixels rgb(pixels);
    for (std::uint32_t& p : rgb) p &= 0xFFFFFF;
    return rgb;
}

bool isGray(const Pixels& pixels) {
    for (std::uint32_t p : pixels)
        if (((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF)) return false;
    return true;
}

const int COMPOSITING[] = {IDM_EFFECT_DISPLACEMENT, IDM_EFFECT_ALPHA,       IDM_EFFECT_ALPHA_ADD,
                           IDM_EFFECT_ALPHA_SUBTRACT, IDM_EFFECT_ALPHA_COPY, IDM_EFFECT_ALPHA_INVERT,
                           IDM_EFFECT_ALPHA_ROTATE,   IDM_EFFECT_ALPHA_RASTER};

// The menu says: with an alpha channel or without.
void expectAlphaItems(int hasAlpha) {
    EXPECT_EQ(isCommandEnabled(IDM_ALPHA_NEW), !hasAlpha);
    for (int id : {IDM_ALPHA_DELETE, IDM_ALPHA_SWAP_RGB, IDM_ALPHA_INVERT, IDM_CHANNEL_ALPHA})
        EXPECT_EQ(isCommandEnabled(id), hasAlpha) << id;
    for (int id : COMPOSITING) EXPECT_EQ(isCommandEnabled(id), hasAlpha) << id;
}


TEST(AlphaChannel, NewAndDeleteWithTheirUndoSteps) {
    PictureWindow w("alpha_new", 120, 90, 0);
    expectAlphaItems(0);
    w.viewer().onCommand(IDM_ALPHA_NEW);
    ASSERT_TRUE(w.engine().findSurface(SURFACE_ALPHA));
    for (std::uint32_t p : pixelsOf(w.engine(), SURFACE_ALPHA)) ASSERT_EQ(p, 0x00FFFFFFu) << "opaque: white";
    expectAlphaItems(1);
    EXPECT_EQ(w.state().imageHasAlpha, 1);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    w.viewer().onCommand(IDM_CHANNEL_ALPHA);
    EXPECT_TRUE(isAlphaChannelShown());

    w.viewer().undo();
    EXPECT_FALSE(w.engine().findSurface(SURFACE_ALPHA));
    expectAlphaItems(0);
    EXPECT_FALSE(isAlphaChannelShown()) << "the channel view goes back to RGB";
    EXPECT_EQ(w.state().shownChannel, SURFACE_IMAGE);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);

    // New on a picture with an alpha channel replaces it; delete drops it,
    // and its undo brings it back as it was.
    PictureWindow a("alpha_delete", 120, 90, 1);
    Pixels alpha = pixelsOf(a.engine(), SURFACE_ALPHA);
    ASSERT_EQ(a.viewer().newAlphaChannel(1), 0);
    EXPECT_NE(pixelsOf(a.engine(), SURFACE_ALPHA), alpha);
    a.viewer().undo();
    EXPECT_EQ(pixelsOf(a.engine(), SURFACE_ALPHA), alpha);
    a.viewer().selectChannel(1);
    a.viewer().onCommand(IDM_ALPHA_DELETE);
    EXPECT_FALSE(a.engine().findSurface(SURFACE_ALPHA));
    EXPECT_FALSE(isAlphaChannelShown());
    EXPECT_EQ(a.state().imageHasAlpha, 0);
    expectAlphaItems(0);
    a.viewer().undo();
    EXPECT_EQ(pixelsOf(a.engine(), SURFACE_ALPHA), alpha);
    expectAlphaItems(1);
}

TEST(AlphaChannel, SwapTwiceLeavesTheColourGrayAndInvertTwiceNothing) {
    PictureWindow w("alpha_swap", 120, 90, 1);
    Pixels picture = pixelsOf(w.engine(), SURFACE_IMAGE);
    Pixels alpha = pixelsOf(w.engine(), SURFACE_ALPHA);

    ASSERT_EQ(w.viewer().swapAlphaWithRgb(), 0);
    EXPECT_EQ(rgbOf(pixelsOf(w.engine(), SURFACE_IMAGE)), rgbOf(alpha));
    EXPECT_TRUE(isGray(pixelsOf(w.engine(), SURFACE_ALPHA)));
    w.viewer().undo();
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), picture);
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_ALPHA), alpha);

    ASSERT_EQ(w.viewer().swapAlphaWithRgb(), 0);
    ASSERT_EQ(w.viewer().swapAlphaWithRgb(), 0);
    Pixels colour = pixelsOf(w.engine(), SURFACE_IMAGE);
    EXPECT_TRUE(isGray(colour)) << "the colour came back gray";
    EXPECT_NE(rgbOf(colour), rgbOf(picture));
    EXPECT_EQ(rgbOf(pixelsOf(w.engine(), SURFACE_ALPHA)), rgbOf(alpha));

    Pixels before = pixelsOf(w.engine(), SURFACE_ALPHA);
    ASSERT_EQ(w.viewer().invertAlphaChannel(), 0);
    Pixels inverted = pixelsOf(w.engine(), SURFACE_ALPHA);
    EXPECT_EQ(rgbOf(inverted)[37], ~before[37] & 0xFFFFFF);
    ASSERT_EQ(w.viewer().invertAlphaChannel(), 0);
    EXPECT_EQ(rgbOf(pixelsOf(w.engine(), SURFACE_ALPHA)), rgbOf(before));

    // Without an alpha channel swap fails and invert has nothing to do.
    w.viewer().deleteAlphaChannel(1);
    int captions = w.viewer().undoCaptionCount();
    EXPECT_EQ(w.viewer().swapAlphaWithRgb(), 1);
    EXPECT_EQ(w.viewer().invertAlphaChannel(), 0);
    EXPECT_EQ(w.viewer().undoCaptionCount(), captions);
}

TEST(AlphaChannel, ImportTakesTheGrayOfAPictureOfTheSameSizeOnly) {
    std::string source = lmtest::fixturePath("viewer/alpha_source.png");
    SurfaceEngine reference(0, 0, 32);
    ASSERT_EQ(reference.loadSurface(1, source.c_str(), nullptr, 0, 0, 0, nullptr), 0);
    reference.createSurface(2, 100, 100, 1);
    reference.blit(blitRequest(2, 1, 0, 0, 100, 100, OP_GRAYSCALE));
    Pixels gray = pixelsOf(reference, 2);

    // A picture of another size: message 25, nothing changed.
    PictureWindow w("alpha_import", 100, 101, 0);
    AlphaImportRecord record = {};
    lstrcpynA(record.path, source.c_str(), sizeof record.path);
    std::string text;
    lmtest::DialogScript warning({{IDOK, "", [&](HWND box) {
                                       char buffer[256] = {};
                                       GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
                                       text = buffer;
                                   }}});
    EXPECT_EQ(w.viewer().importAlphaChannel(&record), 1);
    EXPECT_TRUE(warning.finish());
    EXPECT_EQ(warning.title(), messageCaption());
    EXPECT_EQ(text, viewerMessage(25));
    EXPECT_FALSE(w.engine().findSurface(SURFACE_ALPHA));
    EXPECT_FALSE(w.engine().findSurface(SURFACE_WORK));
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);

    // The same size: the alpha channel is the picture's gray.
    PictureWindow same("alpha_import_same", 100, 100, 0);
    ASSERT_EQ(same.viewer().importAlphaChannel(&record), 0);
    EXPECT_EQ(pixelsOf(same.engine(), SURFACE_ALPHA), gray);
    EXPECT_EQ(same.state().imageHasAlpha, 1);
    expectAlphaItems(1);
    EXPECT_TRUE(same.state().flags & VS_MODIFIED);
    EXPECT_FALSE(same.engine().findSurface(SURFACE_WORK));
    same.viewer().undo();
    EXPECT_FALSE(same.engine().findSurface(SURFACE_ALPHA));

    // What no codec reads, and records that are no path, fail quietly.
    std::string damaged = same.window.folder() + "damaged.png";
    HANDLE file = CreateFileA(damaged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, "not a picture", 13, &written, nullptr);
    CloseHandle(file);
    AlphaImportRecord bad = {};
    lstrcpynA(bad.path, damaged.c_str(), sizeof bad.path);
    EXPECT_EQ(same.viewer().importAlphaChannel(&bad), 1);
    AlphaImportRecord empty = {};
    EXPECT_EQ(same.viewer().importAlphaChannel(&empty), 1);
    std::memset(bad.path, 'a', sizeof bad.path);
    EXPECT_EQ(same.viewer().importAlphaChannel(&bad), 1);
    EXPECT_FALSE(same.engine().findSurface(SURFACE_ALPHA));

    // Without a record the file dialog asks; cancelled, 2.
    lmtest::DialogScript cancel(IDCANCEL);
    EXPECT_EQ(same.viewer().importAlphaChannel(nullptr), 2);
    EXPECT_TRUE(cancel.finish());
    EXPECT_EQ(cancel.title(), viewerMessage(24));
}

}  // namespace
