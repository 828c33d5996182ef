// The alpha channel commands (new, delete, swap, invert, import with its
// size check) with their undo steps and menu states, and the clipboard
// under Wine: copy and paste round trips, bitmaps of other depths and
// sizes, paste with nothing open, Cut of the zoomed view with its
// background, Cut refused while another window holds the clipboard, and the
// right click's text. The clipboard is left empty.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/clipboard.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/effect_records.h"
#include "viewer/menu_state.h"

namespace {

using lmtest::patternPixel;
using lmtest::ClipboardEmptied;
using lmtest::putBitmap;
using lmtest::ViewerWindow;

using lmtest::Pixels;

// A picture that does not open is reported from the constructor, where gtest allows only the
// non-fatal EXPECT checks; the test body still runs afterwards, so later failures may only follow
// from this one.
struct PictureWindow : lmtest::PatternPictureWindow {
    PictureWindow(const char* name, int width, int height, int alpha)
        : PatternPictureWindow(name, width, height, alpha) {
        EXPECT_EQ(opened, 0);
    }
};

Pixels pixelsOf(SurfaceEngine& engine, int id) { return lmtest::surfacePixels(engine, id); }

// Clears the top byte, so that two pictures compare by colour alone: 0xFF102030 and 0x00102030
// both become 0x102030. Comparisons made without it also hold the top byte to be equal.
Pixels rgbOf(const Pixels& pixels) {
    Pixels rgb(pixels);
    for (std::uint32_t& p : rgb) p &= 0xFFFFFF;
    return rgb;
}

// Holds red and green against blue and ignores the top byte: 0x404040 passes, 0x404140 does not.
// An empty list passes as gray, so a caller that may get no pixels has to check the size first.
bool isGray(const Pixels& pixels) {
    for (std::uint32_t p : pixels)
        if (((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF)) return false;
    return true;
}

// Effect commands whose menu items follow the alpha channel; expectAlphaItems goes through them,
// so an effect that needs an alpha channel belongs in this list.
const int COMPOSITING[] = {IDM_EFFECT_DISPLACEMENT, IDM_EFFECT_ALPHA,       IDM_EFFECT_ALPHA_ADD,
                           IDM_EFFECT_ALPHA_SUBTRACT, IDM_EFFECT_ALPHA_COPY, IDM_EFFECT_ALPHA_INVERT,
                           IDM_EFFECT_ALPHA_ROTATE,   IDM_EFFECT_ALPHA_RASTER};

// The menu says: with an alpha channel or without.
void expectAlphaItems(int hasAlpha) {
    // New is the one item that is enabled the other way round. The states are compared for
    // equality, so hasAlpha has to be exactly 0 or 1.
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
    // The fatal check ends the test at the first wrong pixel instead of reporting up to 10800 of
    // them (120 x 90).
    for (std::uint32_t p : pixelsOf(w.engine(), SURFACE_ALPHA)) ASSERT_EQ(p, 0x00FFFFFFu) << "opaque: white";
    expectAlphaItems(1);
    EXPECT_EQ(w.state().imageHasAlpha, 1);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    // The new channel is put on display before the undo, so that the undo removes the very surface
    // being shown and the view has to move back to the picture.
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
    // Kept as the reference for both undo steps below: the one after New has replaced the channel
    // and the one after Delete has dropped it.
    Pixels alpha = pixelsOf(a.engine(), SURFACE_ALPHA);
    ASSERT_EQ(a.viewer().newAlphaChannel(1), 0);
    EXPECT_NE(pixelsOf(a.engine(), SURFACE_ALPHA), alpha);
    a.viewer().undo();
    EXPECT_EQ(pixelsOf(a.engine(), SURFACE_ALPHA), alpha);
    // Shown first, so that Delete also has to switch the view away from the channel it removes.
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

    // One swap moves the alpha channel's gray into the picture and the picture, reduced to gray,
    // into the alpha channel. Both surfaces change, yet a single undo has to bring both back
    // exactly.
    ASSERT_EQ(w.viewer().swapAlphaWithRgb(), 0);
    EXPECT_EQ(rgbOf(pixelsOf(w.engine(), SURFACE_IMAGE)), rgbOf(alpha));
    EXPECT_TRUE(isGray(pixelsOf(w.engine(), SURFACE_ALPHA)));
    w.viewer().undo();
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), picture);
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_ALPHA), alpha);

    ASSERT_EQ(w.viewer().swapAlphaWithRgb(), 0);
    ASSERT_EQ(w.viewer().swapAlphaWithRgb(), 0);
    // The first swap already lost the colour when it stored the picture as gray, so the second can
    // only bring that gray back. The alpha channel was gray from the start and returns unchanged.
    Pixels colour = pixelsOf(w.engine(), SURFACE_IMAGE);
    EXPECT_TRUE(isGray(colour)) << "the colour came back gray";
    EXPECT_NE(rgbOf(colour), rgbOf(picture));
    EXPECT_EQ(rgbOf(pixelsOf(w.engine(), SURFACE_ALPHA)), rgbOf(alpha));

    Pixels before = pixelsOf(w.engine(), SURFACE_ALPHA);
    ASSERT_EQ(w.viewer().invertAlphaChannel(), 0);
    Pixels inverted = pixelsOf(w.engine(), SURFACE_ALPHA);
    // Each colour byte v becomes 255 - v, so 0x404040 would turn into 0xBFBFBF. The mask removes
    // the top byte, which the complement flips as well; one pixel is enough here because the
    // second invert is checked over the whole surface.
    EXPECT_EQ(rgbOf(inverted)[37], ~before[37] & 0xFFFFFF);
    ASSERT_EQ(w.viewer().invertAlphaChannel(), 0);
    EXPECT_EQ(rgbOf(pixelsOf(w.engine(), SURFACE_ALPHA)), rgbOf(before));

    // Without an alpha channel swap fails and invert has nothing to do.
    w.viewer().deleteAlphaChannel(1);
    // Invert returns 0 even with nothing to invert, so its result alone does not show that it did
    // nothing. The unchanged count shows that neither call left an undo step.
    int captions = w.viewer().undoCaptionCount();
    EXPECT_EQ(w.viewer().swapAlphaWithRgb(), 1);
    EXPECT_EQ(w.viewer().invertAlphaChannel(), 0);
    EXPECT_EQ(w.viewer().undoCaptionCount(), captions);
}

TEST(AlphaChannel, ImportTakesTheGrayOfAPictureOfTheSameSizeOnly) {
    std::string source = lmtest::fixturePath("viewer/alpha_source.png");
    // The expected gray comes from an engine of its own, apart from the viewer: the file goes into
    // surface 1 and is drawn onto surface 2 with OP_GRAYSCALE. The import is thus held to the
    // engine's own conversion, not to fixed numbers.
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
    // The script has to exist before the import is called, because the call does not return until
    // its message box is answered. 0xFFFF is the id of the text control in a Windows message box.
    lmtest::DialogScript warning({{IDOK, "", [&](HWND box) {
                                       char buffer[256] = {};
                                       GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
                                       text = buffer;
                                   }}});
    // The source is 100 x 100 and the open picture 100 x 101, so a single row of difference is
    // enough for the refusal.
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
    // Besides testing the undo, this leaves the window without an alpha channel, which the failing
    // imports below rely on when they check that none was made.
    same.viewer().undo();
    EXPECT_FALSE(same.engine().findSurface(SURFACE_ALPHA));

    // What no codec reads, and records that are no path, fail quietly.
    std::string damaged = same.window.folder() + "damaged.png";
    HANDLE file = CreateFileA(damaged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    // Thirteen bytes of plain text without the terminating zero, under a .png name: the extension
    // looks right but the content does not.
    WriteFile(file, "not a picture", 13, &written, nullptr);
    CloseHandle(file);
    AlphaImportRecord bad = {};
    lstrcpynA(bad.path, damaged.c_str(), sizeof bad.path);
    EXPECT_EQ(same.viewer().importAlphaChannel(&bad), 1);
    AlphaImportRecord empty = {};
    EXPECT_EQ(same.viewer().importAlphaChannel(&empty), 1);
    // With every byte set, the path has no terminating zero inside the record. The import has to
    // notice that within the array's size and fail, not read on past its end.
    std::memset(bad.path, 'a', sizeof bad.path);
    EXPECT_EQ(same.viewer().importAlphaChannel(&bad), 1);
    EXPECT_FALSE(same.engine().findSurface(SURFACE_ALPHA));

    // Without a record the file chooser asks: the chosen file is imported;
    // cancelled, 2.
    {
        // The block ends this script before the cancelling one below is made. The undo at its end
        // removes the imported channel, so the check after the cancel can tell that nothing was
        // added.
        lmtest::ChooserScript chooser(lmtest::chosen(record.path));
        EXPECT_EQ(same.viewer().importAlphaChannel(nullptr), 0);
        ASSERT_TRUE(chooser.finish());
        EXPECT_EQ(chooser.first().title, viewerMessage(24));
        EXPECT_EQ(chooser.first().save, 0);
        EXPECT_EQ(pixelsOf(same.engine(), SURFACE_ALPHA), gray);
        same.viewer().undo();
    }
    lmtest::ChooserScript cancel(lmtest::cancelled());
    EXPECT_EQ(same.viewer().importAlphaChannel(nullptr), 2);
    EXPECT_TRUE(cancel.finish());
    EXPECT_FALSE(same.engine().findSurface(SURFACE_ALPHA));
    EXPECT_EQ(same.viewer().isModalOpen(), 0);
}

// ---- the clipboard ----

// Steps of 8 survive 5 bits a channel.
std::uint32_t coarsePixel(int x, int y) { return ((x * 8) & 0xF8) << 16 | ((y * 16) & 0xF8) << 8 | 0x40; }

// The clipboard's bitmap as 32-bit pixels.
Pixels clipboardPixels(int* width, int* height) {
    Pixels pixels;
    struct Block {
        // Called back with the bitmap's size: it sizes the caller's vector and hands out its
        // storage to be filled, so the pixels need no second copy. The cast comes before the
        // multiplication so that the product is computed as size_t, not int.
        static void* of(void* context, int w, int h) {
            Pixels* p = static_cast<Pixels*>(context);
            p->assign(static_cast<size_t>(w) * h, 0);
            return p->data();
        }
    };
    int bits = 0;
    // A failed read or a depth other than 32 gives an empty list, which then fails the comparison
    // with any real picture.
    if (readClipboardBitmap(mainWindow, Block::of, &pixels, width, height, &bits) != 0 || bits != 32) pixels.clear();
    return pixels;
}

TEST(Clipboard, CopyThenPasteGivesThePixelsBack) {
    ClipboardEmptied emptied;
    PictureWindow w("clip_copy", 120, 90, 0);
    Pixels picture = pixelsOf(w.engine(), SURFACE_IMAGE);
    ASSERT_EQ(w.viewer().copyToClipboard(), 0);
    int width = 0, height = 0;
    EXPECT_EQ(rgbOf(clipboardPixels(&width, &height)), rgbOf(picture));
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, 90);
    // The picture is blanked first; otherwise a paste that did nothing would pass, as the same
    // pixels would still be there. Neither the copy nor this direct fill counts as an undo step,
    // hence the count of 1 below.
    w.engine().fillSurface(SURFACE_IMAGE, 0, 0, 0, 0);
    ASSERT_EQ(w.viewer().pasteFromClipboard(), 0);
    EXPECT_EQ(rgbOf(pixelsOf(w.engine(), SURFACE_IMAGE)), rgbOf(picture));
    EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
}

TEST(Clipboard, APasteCoversTheTopLeftOfThePictureInAnyDepth) {
    ClipboardEmptied emptied;
    // DIB rows are padded to 4 bytes: 50 pixels of 24 bits take 150 bytes and 2 of padding, 33 of
    // 16 bits take 66 and 2, and 50 of 32 bits need none. A wrong row length would shift the rows
    // and show up as differing pixels.
    struct Case {
        int bits, width, height;
    } cases[] = {{24, 50, 50}, {16, 33, 20}, {32, 50, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        PictureWindow w("clip_paste", 200, 100, 0);
        putBitmap(c.width, c.height, c.bits, coarsePixel);
        ASSERT_EQ(w.viewer().pasteFromClipboard(), 0);
        int differing = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                // Inside the pasted area the bitmap's pixel is expected, elsewhere the untouched
                // pattern. With the 33 x 20 bitmap, (32, 19) should be 0x003040, as 256 & 0xF8 is
                // 0 and 304 & 0xF8 is 0x30, while (33, 19) is still pattern.
                std::uint32_t want = x < c.width && y < c.height ? coarsePixel(x, y) : patternPixel(x, y);
                differing += (w.engine().getPixel(SURFACE_IMAGE, x, y) & 0xFFFFFF) != want;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(w.state().imageWidth, 200) << "the picture keeps its size";
        EXPECT_FALSE(w.engine().findSurface(SURFACE_WORK));
        EXPECT_FALSE(w.engine().findSurface(SURFACE_SECOND));
    }

    // Into the alpha channel shown: its gray. Larger than the picture: cut off.
    PictureWindow a("clip_paste_alpha", 40, 30, 1);
    a.viewer().selectChannel(1);
    Pixels picture = pixelsOf(a.engine(), SURFACE_IMAGE);
    putBitmap(50, 50, 24, coarsePixel);
    ASSERT_EQ(a.viewer().pasteFromClipboard(), 0);
    EXPECT_EQ(pixelsOf(a.engine(), SURFACE_IMAGE), picture);
    Pixels alpha = pixelsOf(a.engine(), SURFACE_ALPHA);
    // Checked before the next two lines, since isGray passes on an empty list and the last index
    // used is 1199. The two corners differ in the source, 0x000040 against 0x38D040, so equal
    // grays would mean a flat fill.
    ASSERT_EQ(alpha.size(), size_t(40 * 30));
    EXPECT_TRUE(isGray(alpha));
    EXPECT_NE(alpha[0], alpha[39 + 29 * 40]);
}

TEST(Clipboard, APasteWithNothingOpenMakesANewPicture) {
    ClipboardEmptied emptied;
    ViewerWindow w("clip_paste_new");
    putBitmap(50, 40, 24, coarsePixel);
    ASSERT_EQ(w.viewer().pasteFromClipboard(), 0);
    ASSERT_TRUE(w.state().flags & VS_OPEN);
    EXPECT_EQ(w.state().imageWidth, 50);
    EXPECT_EQ(w.state().imageHeight, 40);
    EXPECT_EQ(w.state().imageHasAlpha, 0);
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 49, 39) & 0xFFFFFF, coarsePixel(49, 39));
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 7, 3) & 0xFFFFFF, coarsePixel(7, 3));

    // Text on the clipboard: nothing to paste.
    w.state().flags &= ~VS_MODIFIED;
    // With the modified flag cleared there is no unsaved change to ask about, so the close brings
    // up no question that nothing here would answer.
    w.viewer().closeImage(1);
    ASSERT_EQ(copyTextToClipboard(mainWindow, "text"), 0);
    // The result is 0 here too, as after a real paste; only the open flag tells that no picture
    // was made.
    EXPECT_EQ(w.viewer().pasteFromClipboard(), 0);
    EXPECT_FALSE(w.state().flags & VS_OPEN);
}

TEST(Clipboard, CutTakesTheViewAsShownAndClearsTheChannel) {
    ClipboardEmptied emptied;
    {
        // At 200 %: a window-sized bitmap of the zoomed view.
        PictureWindow w("clip_cut", 300, 200, 0);
        // Nearest neighbour makes each picture pixel an exact 2 x 2 block in the view. Bilinear
        // filtering would blend neighbours, and the comparisons with patternPixel would fail.
        w.window.check(IDM_ZOOM_FILTER_NEAREST, 1);
        w.window.check(IDM_ZOOM_FILTER_BILINEAR, 0);
        w.viewer().setZoom(2 * ZOOM_100_PERCENT, 2 * ZOOM_100_PERCENT);
        Pixels picture = pixelsOf(w.engine(), SURFACE_IMAGE);
        ASSERT_EQ(w.viewer().cutToClipboard(), 0);
        int width = 0, height = 0;
        Pixels cut = clipboardPixels(&width, &height);
        EXPECT_EQ(width, 600);
        EXPECT_EQ(height, 400);
        ASSERT_EQ(cut.size(), size_t(600 * 400));
        // The cut bitmap is 600 wide, so this is column 21, row 41, which at 200 % shows picture
        // pixel (10, 20). Odd coordinates reach the second copy of a doubled pixel; (599, 399)
        // reaches the picture's last one in the same way.
        EXPECT_EQ(cut[41 * 600 + 21] & 0xFFFFFF, patternPixel(10, 20));
        EXPECT_EQ(cut[399 * 600 + 599] & 0xFFFFFF, patternPixel(299, 199));
        for (std::uint32_t p : pixelsOf(w.engine(), SURFACE_IMAGE)) ASSERT_EQ(p, 0u) << "transparent black";
        EXPECT_FALSE(w.engine().findSurface(SURFACE_CUT));
        w.viewer().undo();
        EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), picture);
    }
    {
        // At 50 % the picture leaves background around it in the view, which
        // the cut bitmap shows too.
        PictureWindow w("clip_cut_background", 600, 400, 0);
        w.viewer().setZoom(ZOOM_100_PERCENT / 2, ZOOM_100_PERCENT / 2);
        w.viewer().tick(SURFACE_VIEW);
        ASSERT_EQ(w.window.viewPixel(399, 299), 0x0000FFu);
        ASSERT_EQ(w.viewer().cutToClipboard(), 0);
        int width = 0, height = 0;
        Pixels cut = clipboardPixels(&width, &height);
        ASSERT_EQ(cut.size(), size_t(400 * 300));
        EXPECT_EQ(cut[299 * 400 + 399] & 0xFFFFFF, 0x0000FFu);
        // At half size the 600 x 400 picture covers only 300 x 200 of the 400 x 300 view. Column
        // 350 lies outside it whether the picture sits at the left or in the middle, where it
        // would end at column 349.
        EXPECT_EQ(cut[150 * 400 + 350] & 0xFFFFFF, 0x0000FFu);
    }
}

TEST(Clipboard, CutChangesNothingWhenTheClipboardCannotBeHad) {
    ClipboardEmptied emptied;
    PictureWindow w("clip_cut_held", 120, 90, 0);
    Pixels picture = pixelsOf(w.engine(), SURFACE_IMAGE);
    // Another window holds the clipboard open.
    HWND other = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // OpenClipboard fails while another window has the clipboard open, even one of the same
    // process, so a plain STATIC window is enough to play the other program.
    ASSERT_TRUE(OpenClipboard(other));
    // Cut has to get hold of the clipboard before it clears anything; the other way round, the
    // pixels would be gone from the picture without having reached the clipboard.
    EXPECT_EQ(w.viewer().cutToClipboard(), 1);
    EXPECT_EQ(w.viewer().copyToClipboard(), 1);
    CloseClipboard();
    DestroyWindow(other);
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), picture);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
    EXPECT_FALSE(w.engine().findSurface(SURFACE_CUT));
}

// Gives an empty string when the clipboard is busy, holds no text or cannot be locked. The text is
// copied before the clipboard is closed, because the handle belongs to the clipboard: it may be
// unlocked here but not freed, nor used after the close.
std::string clipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* bytes = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (bytes) text = bytes;
    if (data) GlobalUnlock(data);
    CloseClipboard();
    return text;
}

TEST(Clipboard, TheRightClickCopiesTheCursorPositionAndColour) {
    ClipboardEmptied emptied;
    ViewerWindow w("clip_right_click");
    std::string red = w.folder() + "red.bmp";
    {
        SurfaceEngine engine(0, 0, 32);
        engine.createSurface(1, 100, 80, 0);
        engine.fillSurface(1, 255, 0, 0, 0);
        engine.saveSurface(1, red.c_str(), 24, nullptr);
    }
    ASSERT_EQ(w.viewer().open(red.c_str(), -1, -1, nullptr), 0);
    // The three options, as the settings keep them.
    for (int n = 0; n < 3; ++n) ASSERT_EQ(w.viewer().setRightClickOption(n), 0);
    // setRightClickOption toggles: the calls above switched all three options on, and the same
    // loop further down switches them off again.
    EXPECT_TRUE(copiesCursorPosition() && copiesColorDecimal() && copiesColorHex());
    EXPECT_EQ(w.viewer().settings().rightClick[0] + w.viewer().settings().rightClick[1] +
                  w.viewer().settings().rightClick[2],
              3);
    w.viewer().tick(SURFACE_VIEW);

    POINT at = {10, 20};
    // SetCursorPos takes screen coordinates, while the text under test gives the position in the
    // picture, so the client point is converted first.
    ClientToScreen(mainWindow, &at);
    SetCursorPos(at.x, at.y);
    auto rightClick = [&]() {
        w.viewer().onRightButtonDown();
        w.viewer().tick(SURFACE_VIEW);
        w.viewer().onRightButtonUp();
        w.viewer().tick(SURFACE_VIEW);
    };
    rightClick();
    // Position, decimal colour and hexadecimal colour are joined in this order. The decimal values
    // are padded to three places, which gives the extra blanks before each 0, and the hexadecimal
    // one has eight digits.
    EXPECT_EQ(clipboardText(), "10, 20, 255,   0,   0, 0x00FF0000");

    // With no option checked the clipboard is left alone.
    for (int n = 0; n < 3; ++n) ASSERT_EQ(w.viewer().setRightClickOption(n), 0);
    EXPECT_FALSE(copiesCursorPosition() || copiesColorDecimal() || copiesColorHex());
    // A known text is put there first, so that a right click which emptied or replaced the
    // clipboard would be noticed.
    ASSERT_EQ(copyTextToClipboard(mainWindow, "kept"), 0);
    rightClick();
    EXPECT_EQ(clipboardText(), "kept");
}

}  // namespace
