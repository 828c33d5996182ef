// The effects on a real viewer window: every effect run from a batch
// record gives what its surface operation gives when applied by hand (over
// the background, or with the alpha channel in the alpha bytes, as the
// effect asks) and undo gives the picture back; a record naming no effect
// is refused; the work surface starts defined; the alpha channel shown is
// the one changed and stays gray. Then the modeless dialog: docked beside
// the window and previewed by the frame tick, at 100 % on a picture larger
// than the view what OK then applies, for every effect, and the effect kept
// between frames following what feeds it; links, the edits, OK, Escape,
// OK refused with a word while a job runs or another command's dialog or
// question is open, a second effect cancelling the first; OK refused by
// name, and no preview, once the picture no longer fits the effect, and a
// picture replaced taking the dialog with it; a record its operation
// declines, and a lens record on oblong pictures, wide and tall, in a
// batch, failing with nothing changed; the batch form; and which effect
// items the picture allows, each by every need of its effect.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/modeless_dialog.h"
#include "core/sjis_string.h"
#include "formats/picture_info.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "tests/support/dialog_script.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/batch_records.h"
#include "viewer/batch_run.h"
#include "viewer/effect_records.h"
#include "viewer/effect_table.h"
#include "viewer/geometry_records.h"
#include "viewer/menu_state.h"
#include "viewer/picture_edit.h"

namespace {

using lmtest::DialogStep;
using lmtest::patternPixel;
using lmtest::ViewerWindow;

using lmtest::Pixels;

const int W = 64, H = 64;

// A square picture (the lens needs one) whose alpha channel is x, open in a window.
struct EffectWindow : lmtest::PatternPictureWindow {
    explicit EffectWindow(const char* name, int width = W, int height = H, int alpha = 1)
        : PatternPictureWindow(name, width, height, alpha) {
        EXPECT_EQ(opened, 0);
    }
};

Pixels pixelsOf(SurfaceEngine& engine, int id) { return lmtest::surfacePixels(engine, id); }

void putPixels(SurfaceEngine& engine, int id, int width, int height, const Pixels& pixels) {
    engine.createSurface(id, width, height, 0);
    std::copy(pixels.begin(), pixels.end(), engine.findSurface(id)->pixels);
}


// The operations that lay the picture over the background, and those that
// read the alpha bytes, as the effects use them.
bool overBackground(int op) {
    for (int o : {OP_TRANSLUCENT, OP_ADD, OP_SUBTRACT, OP_COLOR_KEY, OP_LENS, OP_RASTER, OP_ALPHA_BLEND, OP_ALPHA_ADD,
                  OP_ALPHA_SUBTRACT, OP_ALPHA_COPY, OP_ALPHA_INVERT, OP_ALPHA_RASTER, OP_ALPHA_ROTATE})
        if (o == op) return true;
    return false;
}
bool readsAlpha(int op) {
    return op == OP_DISPLACEMENT_MAP || (op >= OP_ALPHA_BLEND && op <= OP_ALPHA_COPY) ||
           (op >= OP_ALPHA_INVERT && op <= OP_ALPHA_ROTATE);
}

// The effect applied by hand to a copy of the channel: the destination is
// the background or a copy of the channel, the alpha bytes come from the
// alpha channel's blue, one blit of the operation.
// seed: the C library generator's seed when the noise is asked for.
Pixels byHand(const Pixels& channel, const Pixels& alpha, int width, int height, const EffectParams& r,
              const unsigned char background[4], unsigned int seed = 0) {
    SurfaceEngine engine(0, 0, 32);  // which seeds the generator itself
    int op = effectOpCode(r.effectIndex);
    Pixels source = channel;
    if (readsAlpha(op))
        for (size_t i = 0; i < source.size(); ++i) source[i] = (source[i] & 0xFFFFFF) | (alpha[i] & 0xFF) << 24;
    putPixels(engine, 1, width, height, source);
    putPixels(engine, 3, width, height, source);
    if (overBackground(op)) engine.fillSurface(3, background[0], background[1], background[2], background[3]);
    int p1 = op == OP_ALPHA_ROTATE ? r.p1 * 100 : r.p1;
    std::srand(seed);
    engine.blit(BlitRequest{3, 1, 0, 0, 0, 0, width, height, op, p1, r.p2, r.p3, r.p4, NO_BLEND});
    return pixelsOf(engine, 3);
}

// One record per effect, with values that change the pattern picture.
const EffectParams RECORDS[EFFECT_COUNT] = {
    {0, 40, -30, 10, 0},    {1, 20, 200, 0, 0},     {2, 90, 30, -20, 0},     {3, 500, 1, 0, 0},
    {4, 150, 80, 120, 0},   {5, 30, -20, 10, 0},    {6, 0, 0, 0, 0},         {7, 0, 0, 0, 0},
    {8, 40, 0, 0, 0},       {9, 5, 0, 0, 0},        {10, 10, 0, 0, 0},       {11, 240, 200, 145, 0},
    {12, 1, 300, 200, 100}, {13, 20, 10, 0, 0},     {14, 20, 0, 0, 0},       {15, 32, 20, 0, 0},
    {16, 0, 8, 30, 0},      {17, 10, 200, 30, 0},   {18, 255, 0, 0, 3},      {19, 50, 1, 0, 0},
    {20, 5, 0, 0, 0},       {21, 100, 150, 200, 0}, {22, 3, 2, 0, 0},        {23, 0, 0, 0, 0},
    {24, 100, 150, 200, 0}, {25, 50, -50, 100, 0},  {26, 50, 60, 70, 0},     {27, 30, 0, 0, 0},
    {28, 20, 30, 40, 0},    {29, 20, 30, 40, 0},    {30, -40, 0, 0, 0},      {31, 20, 0, 0, 0},
    {32, 30, 32, 32, 0},    {33, 1, 8, 45, 10},     {34, 21, 15, 6, 0},
};

TEST(Effects, EachRecordGivesItsOperationAndUndoGivesThePictureBack) {
    EffectWindow w("effect_records", W, H);
    Pixels picture = pixelsOf(w.engine(), SURFACE_IMAGE);
    Pixels alpha = pixelsOf(w.engine(), SURFACE_ALPHA);
    ASSERT_EQ(picture.size(), size_t(W * H));
    ASSERT_EQ(alpha.size(), size_t(W * H));
    for (const EffectParams& record : RECORDS) {
        SCOPED_TRACE(effectName(record.effectIndex));
        // The noise draws from the C library's generator: both runs start from one seed.
        std::srand(1234);
        ASSERT_EQ(w.viewer().applyBatchEffect(&record), 0);
        Pixels expected = byHand(picture, alpha, W, H, record, w.viewer().settings().backgroundColor, 1234);
        Pixels result = pixelsOf(w.engine(), SURFACE_IMAGE);
        int differing = 0;
        for (size_t i = 0; i < result.size(); ++i) differing += result[i] != expected[i];
        EXPECT_EQ(differing, 0);
        EXPECT_NE(result, picture) << "the record changed nothing";
        EXPECT_EQ(pixelsOf(w.engine(), SURFACE_ALPHA), alpha) << "the picture's channel alone changes";
        EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
        EXPECT_TRUE(w.state().flags & VS_MODIFIED);
        EXPECT_EQ(w.state().effectOp, 0);

        w.viewer().undo();
        EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), picture);
        EXPECT_EQ(pixelsOf(w.engine(), SURFACE_ALPHA), alpha);
        EXPECT_FALSE(w.state().flags & VS_MODIFIED);
    }
}

TEST(Effects, ARecordThatNamesNoEffectIsRefusedAndChangesNothing) {
    EffectWindow w("effect_bad_record");
    Pixels picture = pixelsOf(w.engine(), SURFACE_IMAGE);
    for (int index : {-1, EFFECT_COUNT, 1000000}) {
        EffectParams record = {index, 1, 2, 3, 4};
        EXPECT_EQ(w.viewer().applyBatchEffect(&record), 1) << index;
        EXPECT_EQ(w.viewer().effectCommand(index, 1), 1) << index;
    }
    EXPECT_EQ(w.viewer().effectCommand(0, 2), 1) << "an unknown mode";
    EXPECT_EQ(w.viewer().applyBatchEffect(nullptr), 1);
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), picture);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
}

TEST(Effects, PixelsAnOperationLeavesAreThePicturesNotLeftoverMemory) {
    // Edge detection and the smoothing filter leave a border of one pixel.
    // Memory just freed holds a marker colour, which a work surface made
    // from it must not show.
    for (int index : {22, 23}) {
        SCOPED_TRACE(effectName(index));
        EffectWindow w("effect_border", 90, 70, 0);
        Pixels picture = pixelsOf(w.engine(), SURFACE_IMAGE);
        for (int id : {98, 99}) {
            w.engine().createSurface(id, 90, 70, 0);
            w.engine().fillSurface(id, 0x12, 0x34, 0x56, 0x78);
        }
        w.engine().deleteSurface(98);
        w.engine().deleteSurface(99);
        EffectParams record = {index, index == 22 ? 3 : 0, 1, 0, 0};
        ASSERT_EQ(w.viewer().applyBatchEffect(&record), 0);
        for (int x : {0, 45, 89})
            for (int y : {0, 69}) EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, x, y), picture[y * 90 + x]) << x << "," << y;
        EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 0, 35), picture[35 * 90]);
        EXPECT_NE(w.engine().getPixel(SURFACE_IMAGE, 45, 35), picture[35 * 90 + 45]) << "the inside is worked";
    }
}

TEST(Effects, TheAlphaChannelShownIsTheOneChangedAndStaysGray) {
    EffectWindow w("effect_alpha_shown");
    Pixels picture = pixelsOf(w.engine(), SURFACE_IMAGE);
    Pixels alpha = pixelsOf(w.engine(), SURFACE_ALPHA);
    w.viewer().selectChannel(1);
    ASSERT_TRUE(isAlphaChannelShown());
    EffectParams record = {0, 40, -30, 10, 0};  // brightness R, G, B apart: colour unless grayed
    ASSERT_EQ(w.viewer().applyBatchEffect(&record), 0);
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), picture);
    Pixels result = pixelsOf(w.engine(), SURFACE_ALPHA);
    ASSERT_EQ(result.size(), alpha.size());
    EXPECT_NE(result, alpha);
    for (std::uint32_t p : result) {
        ASSERT_EQ(p >> 24, 0u);
        ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF);
        ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF);
    }
    w.viewer().undo();
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_ALPHA), alpha);
}

// ---- the modeless dialog ----

HWND openDialog(Viewer& viewer, int menuId) {
    viewer.onCommand(menuId);
    lmtest::pumpMessages();
    return viewer.effectDialog();
}

std::string itemText(HWND dialog, int id) {
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

int trackbarPosition(HWND dialog, int row) {
    return static_cast<int>(SendDlgItemMessageA(dialog, effectControlId(4 + row), TBM_GETPOS, 0, 0));
}

// The user drags row's trackbar to value.
void dragTrackbar(HWND dialog, int row, int value) {
    HWND trackbar = GetDlgItem(dialog, effectControlId(4 + row));
    SendMessageA(trackbar, TBM_SETPOS, TRUE, value);
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, value), reinterpret_cast<LPARAM>(trackbar));
}

// The user types text into row's edit.
void typeInto(HWND dialog, int row, const char* text) {
    HWND edit = GetDlgItem(dialog, effectControlId(8 + row));
    SetFocus(edit);
    SetWindowTextA(edit, text);
}

void press(HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

TEST(EffectDialog, OpensDockedBesideTheWindowAndTheTickPreviewsIt) {
    EffectWindow w("effect_dock", 400, 300, 0);
    Pixels picture = pixelsOf(w.engine(), SURFACE_IMAGE);
    HWND dialog = openDialog(w.viewer(), IDM_EFFECT_INVERT);
    ASSERT_TRUE(dialog && IsWindowVisible(dialog));
    char title[128] = {};
    GetWindowTextA(dialog, title, sizeof title);
    EXPECT_STREQ(title, "色調補正 - 階調の反転");
    EXPECT_EQ(modelessDialogs[SLOT_EFFECT_DIALOG].window(), dialog);
    EXPECT_EQ(keepRunning, 1) << "the preview runs while the dialog has the focus";
    EXPECT_EQ(w.state().effectOp, OP_INVERT);
    RECT main = {}, own = {};
    GetWindowRect(mainWindow, &main);
    GetWindowRect(dialog, &own);
    POINT client = {0, 0};
    ClientToScreen(mainWindow, &client);
    EXPECT_EQ(own.left, main.right);
    EXPECT_EQ(own.top, client.y);
    // The skin pictures sit in the dialog's own surfaces.
    EXPECT_NE(w.engine().findSurface(SURFACE_SKIN + 12), nullptr);

    // At 100 % the view is the inverted picture; at 200 % the effect is applied
    // at picture size in the preview surface, then stretched.
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_EQ(w.window.viewPixel(10, 20), ~patternPixel(10, 20) & 0xFFFFFF);
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), picture) << "the preview leaves the picture alone";
    w.window.check(IDM_ZOOM_FILTER_NEAREST, 1);
    w.window.check(IDM_ZOOM_FILTER_BILINEAR, 0);
    w.viewer().setZoom(2 * ZOOM_100_PERCENT, 2 * ZOOM_100_PERCENT);
    ASSERT_EQ(w.viewer().effectDialog(), dialog) << "a zoom keeps the dialog";
    // View point (vx, vy) shows picture pixel (px, py) at any scroll position.
    int sx = horizontalBar->position(), sy = verticalBar->position();
    int px = (sx + 1) / 2 + 10, py = (sy + 1) / 2 + 20;
    int vx = 2 * px - sx, vy = 2 * py - sy;
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_EQ(w.window.viewPixel(vx, vy), ~patternPixel(px, py) & 0xFFFFFF);
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_PREVIEW).size(), size_t(400 * 300));

    // Escape: nothing applied, the preview ends with the dialog.
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(w.viewer().effectDialog(), nullptr);
    EXPECT_EQ(modelessDialogs[SLOT_EFFECT_DIALOG].window(), nullptr);
    EXPECT_EQ(keepRunning, 0);
    EXPECT_EQ(w.state().effectOp, 0);
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), picture);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_EQ(w.window.viewPixel(vx, vy), patternPixel(px, py));
    EXPECT_EQ(w.engine().findSurface(SURFACE_SKIN + 12), nullptr) << "closing frees the skin";
}

TEST(EffectDialog, ThePreviewOfADisplacementStartsFromThePictureAsItsApplicationDoes) {
    // The displacement moves its destination through itself: previewed over
    // whatever the view held, it would show the background moved.
    EffectWindow w("effect_displacement_preview", 400, 300, 1);
    HWND dialog = openDialog(w.viewer(), IDM_EFFECT_DISPLACEMENT);
    ASSERT_TRUE(dialog);
    w.viewer().tick(SURFACE_VIEW);
    w.viewer().tick(SURFACE_VIEW);
    Pixels view = pixelsOf(w.engine(), SURFACE_VIEW);
    press(dialog, SKIN_OK);
    ASSERT_EQ(w.viewer().undoCaptionCount(), 1);
    Pixels applied = pixelsOf(w.engine(), SURFACE_IMAGE);
    ASSERT_EQ(view.size(), applied.size());
    int differing = 0;
    for (size_t i = 0; i < view.size(); ++i) differing += (view[i] & 0xFFFFFF) != (applied[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
}

// Row n's edit given value, as typed without the focus: no link carries it.
void setRow(HWND dialog, int n, int value) {
    SetWindowTextA(GetDlgItem(dialog, effectControlId(8 + n)), std::to_string(value).c_str());
}

// At 100 % the preview shows what OK then applies, for every effect. On a
// picture larger than the view, scrolled, each view pixel is OK's result's
// pixel there: an effect that reads the picture's size, corner, centre or
// neighbours sees the whole picture, not the part in view. Over a tiled
// background picture the tiles under the picture are the picture's own, as
// OK lays them. With the alpha channel shown the preview is gray, as OK
// leaves it. A picture smaller than the view shows OK's result and the
// background around it, nothing spilt there (the alpha rotation turns the
// whole view's pixels).
TEST(EffectPreview, AtHundredPercentTheViewIsWhatOkApplies) {
    struct Fixture {
        const char* what;
        int side;
        bool tiles, alphaShown;
        bool (*only)(int op);  // null: every effect
    } fixtures[] = {
        {"a 1400x1400 picture scrolled", 1400, false, false, nullptr},
        {"a 64x64 picture in a larger view", 64, false, false, nullptr},
        {"a 1400x1400 picture scrolled over tiles", 1400, true, false, overBackground},
        {"the alpha channel of a 1400x1400 picture, scrolled", 1400, false, true,
         [](int op) { return op == OP_BRIGHTNESS || op == OP_SEPIA || op == OP_MOSAIC || op == OP_ALPHA_ADD; }},
    };
    ViewerWindow w("effect_preview_100");
    w.check(IDM_ZOOM_AUTO_SHRINK_LARGE, 0);
    const std::string large = lmtest::writePatternPicture(w.folder() + "large.bmp", 1400, 1400, 1);
    const std::string small = lmtest::writePatternPicture(w.folder() + "small.bmp", 64, 64, 1);
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.what);
        w.state().flags &= ~VS_MODIFIED;
        ASSERT_EQ(w.viewer().open((f.side == 64 ? small : large).c_str(), -1, -1, nullptr), 0);
        ASSERT_EQ(w.state().zoomX, ZOOM_100_PERCENT);
        w.check(IDM_BACKGROUND_FILL, !f.tiles);
        w.check(IDM_BACKGROUND_IMAGE, f.tiles);
        if (f.tiles) {
            w.engine().createSurface(SURFACE_BACKGROUND, 16, 12, 1);
            Surface* tile = w.engine().findSurface(SURFACE_BACKGROUND);
            for (int i = 0; i < 16 * 12; ++i) tile->pixels[i] = 0x10000u * (i % 16 * 9) + 0x100u * (i / 16 * 13) + 7;
        }
        if (f.alphaShown) w.viewer().selectChannel(1);
        ASSERT_EQ(isAlphaChannelShown(), f.alphaShown);
        const int channel = f.alphaShown ? SURFACE_ALPHA : SURFACE_IMAGE;
        const Pixels picture = pixelsOf(w.engine(), channel);
        std::uint32_t background = 0;
        for (int i = 0; i < 3; ++i) background |= std::uint32_t(w.viewer().settings().backgroundColor[i]) << (16 - 8 * i);
        int viewWidth = 0, viewHeight = 0;
        w.engine().getSize(SURFACE_VIEW, &viewWidth, &viewHeight);
        const int sx = horizontalBar->position(), sy = verticalBar->position();
        if (f.side > 64) {
            ASSERT_TRUE(viewWidth < f.side && viewHeight < f.side) << viewWidth << "x" << viewHeight;
            ASSERT_TRUE(sx > 0 && sy > 0) << "scrolled into the picture";
        }
        for (const EffectParams& record : RECORDS) {
            const int op = effectOpCode(record.effectIndex);
            if (f.only && !f.only(op)) continue;
            SCOPED_TRACE(effectName(record.effectIndex));
            HWND dialog = openDialog(w.viewer(), effectMenuId(record.effectIndex));
            ASSERT_TRUE(dialog);
            const int values[] = {record.p1, record.p2, record.p3, record.p4};
            for (int n = 0; n < 4; ++n) setRow(dialog, n, values[n]);
            ASSERT_EQ(w.state().effectP1, record.p1);
            ASSERT_EQ(w.state().effectP4, record.p4);
            // The noise draws from the C library's generator: the preview and OK start from one seed.
            std::srand(77);
            w.viewer().tick(SURFACE_VIEW);
            const Pixels view = pixelsOf(w.engine(), SURFACE_VIEW);
            const int steps = w.viewer().undoCaptionCount();
            std::srand(77);
            press(dialog, SKIN_OK);
            ASSERT_FALSE(IsWindow(dialog));
            ASSERT_EQ(w.viewer().undoCaptionCount(), steps + 1) << "OK applied the effect";
            Surface* applied = w.engine().findSurface(channel);
            ASSERT_TRUE(applied && applied->width == f.side && applied->height == f.side);
            ASSERT_EQ(view.size(), size_t(viewWidth) * viewHeight);
            int differing = 0, spilt = 0;
            for (int y = 0; y < viewHeight; ++y)
                for (int x = 0; x < viewWidth; ++x) {
                    const int px = x + sx, py = y + sy;
                    const std::uint32_t shown = view[y * viewWidth + x] & 0xFFFFFF;
                    if (px < f.side && py < f.side) differing += shown != (applied->pixels[py * f.side + px] & 0xFFFFFF);
                    else spilt += shown != background;
                }
            EXPECT_EQ(differing, 0) << "view pixels that are not OK's result";
            EXPECT_EQ(spilt, 0) << "view pixels beside the picture that are not the background";
            // The picture back as it was for the next effect, quicker than an undo, which refits the window.
            std::copy(picture.begin(), picture.end(), applied->pixels);
            w.engine().markChanged(applied);
        }
    }
}

// The effect made for the whole picture is kept between frames: after each
// change that feeds it the next frame shows what a preview made from nothing
// shows, and the change is seen.
TEST(EffectPreview, TheKeptEffectFollowsEveryChangeThatFeedsIt) {
    struct Change {
        const char* name;
        void (*apply)(ViewerWindow& w);
    };
    const Change changes[] = {
        {"the depth", [](ViewerWindow& w) { w.state().effectP1 = 90; }},
        {"a scroll", [](ViewerWindow&) { horizontalBar->onScroll(SB_PAGELEFT); }},
        {"pixels written by the engine", [](ViewerWindow& w) { w.engine().fillRgb(SURFACE_IMAGE, 9, 200, 40); }},
        {"the background colour", [](ViewerWindow& w) { w.viewer().settings().backgroundColor[1] = 0x80; }},
        {"the alpha channel shown", [](ViewerWindow& w) { w.viewer().selectChannel(1); }},
    };
    EffectWindow w("effect_preview_kept", 700, 700, 1);
    w.window.check(IDM_ZOOM_FILTER_NEAREST, 1);
    w.window.check(IDM_ZOOM_FILTER_BILINEAR, 0);
    w.viewer().setZoom(2 * ZOOM_100_PERCENT, 2 * ZOOM_100_PERCENT);
    ASSERT_TRUE(horizontalBar->isScrollable());
    HWND dialog = openDialog(w.viewer(), IDM_EFFECT_LENS);
    ASSERT_TRUE(dialog);
    w.viewer().tick(SURFACE_VIEW);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const Pixels before = pixelsOf(w.engine(), SURFACE_VIEW);
        change.apply(w.window);
        w.viewer().tick(SURFACE_VIEW);
        const Pixels kept = pixelsOf(w.engine(), SURFACE_VIEW);
        EXPECT_TRUE(kept != before) << "the change shows";
        w.engine().deleteSurface(SURFACE_PREVIEW);
        w.engine().deleteSurface(SURFACE_COMPOSED);
        w.viewer().tick(SURFACE_VIEW);
        EXPECT_TRUE(pixelsOf(w.engine(), SURFACE_VIEW) == kept) << "not what a preview made from nothing shows";
    }
}

TEST(EffectDialog, LinkedRowsFollowAndEditsKeepTheirRange) {
    EffectWindow w("effect_links");
    HWND dialog = openDialog(w.viewer(), IDM_EFFECT_BRIGHTNESS);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(itemText(dialog, effectControlId(0)), "明るさ R");
    EXPECT_EQ(itemText(dialog, effectControlId(3)), "-");
    // R with both links checked moves G and B.
    dragTrackbar(dialog, 0, 77);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(itemText(dialog, effectControlId(8 + row)), "77") << row;
        EXPECT_EQ(trackbarPosition(dialog, row), 77) << row;
    }
    EXPECT_EQ(w.state().effectP1, 77);
    EXPECT_EQ(w.state().effectP3, 77);
    // Link 1 unchecked: G moves B alone.
    SendDlgItemMessageA(dialog, effectLinkBoxId(0), BM_SETCHECK, BST_UNCHECKED, 0);
    dragTrackbar(dialog, 1, -20);
    EXPECT_EQ(w.state().effectP1, 77);
    EXPECT_EQ(w.state().effectP2, -20);
    EXPECT_EQ(w.state().effectP3, -20);
    // 300 typed where the range ends at 255 shows 255 at once, the slider too, and B follows.
    typeInto(dialog, 1, "300");
    EXPECT_EQ(itemText(dialog, effectControlId(9)), "255");
    EXPECT_EQ(trackbarPosition(dialog, 1), 255);
    EXPECT_EQ(w.state().effectP2, 255);
    EXPECT_EQ(w.state().effectP3, 255);
    // Link boxes the effect does not have are grey.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, effectLinkBoxId(2))));
    w.viewer().closeEffectDialog();
    EXPECT_FALSE(IsWindow(dialog));
}

TEST(EffectDialog, ANumberBelowTheMinimumCanStillBeTypedAndOkClampsIt) {
    EffectWindow w("effect_typing");
    HWND dialog = openDialog(w.viewer(), IDM_EFFECT_GAMMA);  // 10..1000
    ASSERT_TRUE(dialog);
    SendDlgItemMessageA(dialog, effectLinkBoxId(0), BM_SETCHECK, BST_UNCHECKED, 0);
    typeInto(dialog, 0, "1");
    EXPECT_EQ(itemText(dialog, effectControlId(8)), "1") << "on the way to 16";
    EXPECT_EQ(w.state().effectP1, 10) << "the preview uses the minimum meanwhile";
    typeInto(dialog, 0, "16");
    EXPECT_EQ(itemText(dialog, effectControlId(8)), "16");
    EXPECT_EQ(w.state().effectP1, 16);
    EXPECT_EQ(trackbarPosition(dialog, 0), 16);
    // OK clamps a text left below the minimum: gamma 10 applied to R.
    typeInto(dialog, 0, "3");
    Pixels picture = pixelsOf(w.engine(), SURFACE_IMAGE);
    press(dialog, SKIN_OK);
    EXPECT_FALSE(IsWindow(dialog));
    EffectParams record = {4, 10, 100, 100, 0};
    Pixels expected = byHand(picture, pixelsOf(w.engine(), SURFACE_ALPHA), W, H, record,
                             w.viewer().settings().backgroundColor);
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), expected);
}

int waitingJob(int event) {
    WaitForSingleObject(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(event)), 60000);
    return 1;
}

// Holds the save's worker before it writes until set.
HANDLE saveGate = nullptr;
void holdSave() { WaitForSingleObject(saveGate, 30000); }

// What OK says while another command is under way.
const char EFFECT_NOT_NOW[] = "ほかのダイアログか処理の途中のため、効果は適用していません。\n"
                              "それが終わってから、もう一度 OK を押してください。";

TEST(EffectDialog, OkAppliesWithAnUndoStepButNotWhileTheSaveJobRuns) {
    EffectWindow w("effect_ok");
    Pixels picture = pixelsOf(w.engine(), SURFACE_IMAGE);
    HWND dialog = openDialog(w.viewer(), IDM_EFFECT_INVERT);
    ASSERT_TRUE(dialog);
    // A job that reads or writes the picture's surfaces: OK is refused, and says so.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(w.viewer().startJob(waitingJob, JOB_FACE_DETECTION, static_cast<int>(reinterpret_cast<INT_PTR>(release))),
              0);
    {
        std::vector<std::string> said;
        auto keep = [&](HWND box) { said.push_back(lmtest::messageBoxText(box)); };
        lmtest::DialogScript script({{IDOK, "", keep, messageCaption()}, {IDOK, "", keep, messageCaption()}});
        press(dialog, SKIN_OK);
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);  // Enter
        EXPECT_TRUE(script.finish());
        EXPECT_EQ(said, std::vector<std::string>(2, EFFECT_NOT_NOW));
    }
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), picture);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    SetEvent(release);
    DWORD start = GetTickCount();
    while (w.viewer().isBusy() && GetTickCount() - start < 20000) {
        w.viewer().pollJob();
        Sleep(5);
    }
    CloseHandle(release);
    ASSERT_FALSE(w.viewer().isBusy());

    SendMessageA(dialog, WM_COMMAND, IDOK, 0);  // Enter presses OK
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(keepRunning, 0);
    EXPECT_EQ(w.state().effectOp, 0);
    Pixels result = pixelsOf(w.engine(), SURFACE_IMAGE);
    ASSERT_EQ(result.size(), picture.size());
    for (size_t i = 0; i < result.size(); i += 97) ASSERT_EQ(result[i] & 0xFFFFFF, ~picture[i] & 0xFFFFFF) << i;
    EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
    EXPECT_TRUE(isCommandEnabled(IDM_EDIT_UNDO));
    EXPECT_EQ(w.window.title().compare(0, 2, "* "), 0);
    w.viewer().undo();
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), picture);
}

// The effect dialog stays open beside the window while another command
// runs: OK pressed inside the command's dialog, its question or its job edits
// nothing and says so, and the command ends as it would have alone (a turned
// file is opened again, with no edit made meanwhile to drop). The dialog
// stays, and OK applies once the command is over.
TEST(EffectDialog, OkInsideAnotherCommandIsRefusedWithAWord) {
    const char* const PHOTO = "viewer/geometry/s444_48x32.jpg";
    const char* const TURNED_LEFT = "viewer/geometry/s444_48x32.t7.jpg";
    struct Inside {
        Viewer* viewer = nullptr;
        HWND effect = nullptr;
        Pixels picture;
        std::string said = "<nothing was said>";
        bool edited = false;  // the picture or Undo changed while the command was open
    };
    Inside inside;
    auto pressOk = [&](HWND) { press(inside.effect, SKIN_OK); };
    const DialogStep refusal = {IDOK, "",
                                [&](HWND box) {
                                    inside.said = lmtest::messageBoxText(box);
                                    inside.edited = pixelsOf(*inside.viewer->surfaceEngine(), SURFACE_IMAGE) !=
                                                        inside.picture ||
                                                    inside.viewer->undoCaptionCount() != 0;
                                },
                                messageCaption()};
    struct Row {
        const char* what;
        const char* picture;  // a fixture, opened as picture.<its extension>
        bool modified;        // the picture holds an edit before
        std::vector<DialogStep> steps;
        std::function<void(ViewerWindow&)> run;
        std::function<void(ViewerWindow&, const std::string& path)> after;
    };
    const Row rows[] = {
        {"Lossless Rotation's dialog, then turning the file", PHOTO, false, {{SKIN_OK, "", pressOk}, refusal},
         [](ViewerWindow& w) { EXPECT_EQ(w.viewer().losslessRotate(nullptr), 0); },
         [&](ViewerWindow& w, const std::string& path) {
             EXPECT_EQ(lmtest::fileBytes(path), lmtest::readFixture(TURNED_LEFT));
             EXPECT_EQ(w.state().imageWidth, 32) << "the turned file is shown";
             EXPECT_EQ(w.title().rfind("* ", 0), std::string::npos) << w.title();
             EXPECT_FALSE(IsWindow(inside.effect)) << "the turned file opened again keeps the dialog";
         }},
        {"Lossless Rotation's save question, then its dialog cancelled", PHOTO, true,
         {{IDNO, "", pressOk, messageCaption()}, refusal, {SKIN_CANCEL, "", nullptr}},
         [](ViewerWindow& w) { EXPECT_EQ(w.viewer().losslessRotate(nullptr), 2); },
         [&](ViewerWindow& w, const std::string&) {
             ASSERT_TRUE(IsWindow(inside.effect));
             press(inside.effect, SKIN_OK);
             EXPECT_FALSE(IsWindow(inside.effect));
             EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
             EXPECT_NE(pixelsOf(w.engine(), SURFACE_IMAGE), inside.picture) << "OK over, nothing brightened";
             EXPECT_EQ(w.title().rfind("* ", 0), 0u) << w.title();
         }},
        {"the save's job", "quad.png", true, {refusal},
         [&](ViewerWindow& w) {
             saveGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
             saveWorkerHold = holdSave;
             ASSERT_EQ(w.viewer().save(nullptr, 0), 0);
             ASSERT_TRUE(w.viewer().isBusy());
             press(inside.effect, SKIN_OK);
             EXPECT_TRUE(IsWindow(inside.effect));
         },
         [&](ViewerWindow& w, const std::string&) {
             SetEvent(saveGate);
             EXPECT_TRUE(lmtest::waitUntil([&] {
                 w.viewer().pollJob();
                 return !w.viewer().isBusy();
             }));
             saveWorkerHold = nullptr;
             CloseHandle(saveGate);
             saveGate = nullptr;
             EXPECT_EQ(w.title().rfind("* ", 0), std::string::npos) << "not saved: " << w.title();
         }},
    };
    ViewerWindow w("effect_inside");
    inside.viewer = &w.viewer();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string fixture = row.picture;
        const std::string path = w.copyFixture(row.picture, ("picture" + fixture.substr(fixture.rfind('.'))).c_str());
        w.state().flags &= ~VS_MODIFIED;
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        if (row.modified) w.viewer().setModified(1);
        inside = Inside{&w.viewer(), openDialog(w.viewer(), IDM_EFFECT_BRIGHTNESS),
                        pixelsOf(w.engine(), SURFACE_IMAGE)};
        ASSERT_TRUE(inside.effect);
        dragTrackbar(inside.effect, 0, 80);
        {
            lmtest::DialogScript script(row.steps);
            row.run(w);
            EXPECT_TRUE(script.finish()) << script.answered() << " of " << row.steps.size() << " dialogs answered";
        }
        EXPECT_EQ(inside.said, EFFECT_NOT_NOW);
        EXPECT_FALSE(inside.edited) << "the effect was applied inside the command";
        row.after(w, path);
        w.viewer().closeEffectDialog();
        EXPECT_FALSE(w.viewer().isModalOpen());
    }
}

TEST(EffectDialog, ASecondEffectOrClosingThePictureCancelsTheFirst) {
    EffectWindow w("effect_second");
    Pixels picture = pixelsOf(w.engine(), SURFACE_IMAGE);
    HWND first = openDialog(w.viewer(), IDM_EFFECT_INVERT);
    ASSERT_TRUE(first);
    HWND second = openDialog(w.viewer(), IDM_EFFECT_POSTERIZE);
    ASSERT_TRUE(second);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(w.state().effectOp, OP_POSTERIZE);
    EXPECT_EQ(modelessDialogs[SLOT_EFFECT_DIALOG].window(), second);
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), picture);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    // The adapted table: the mosaic of a 64-pixel-wide picture.
    HWND mosaic = openDialog(w.viewer(), IDM_EFFECT_MOSAIC);
    ASSERT_TRUE(mosaic);
    EXPECT_EQ(SendDlgItemMessageA(mosaic, effectControlId(4), TBM_GETRANGEMAX, 0, 0), 64);
    EXPECT_EQ(itemText(mosaic, effectControlId(8)), "8");
    w.viewer().closeImage(1);
    EXPECT_FALSE(IsWindow(mosaic));
    EXPECT_EQ(keepRunning, 0);
    EXPECT_EQ(w.viewer().effectDialog(), nullptr);
}

// ---- an effect on the picture as it is when OK is pressed ----

// What OK says when the picture no longer fits the effect.
std::string unfitRefusal(int index, const std::string& why) {
    return editNotDoneText(std::string("「") + effectName(index) + "」は" + why, 0);
}
const char NOT_SQUARE_200X100[] = "正方形の画像にだけ適用できます。いまの画像は 200x100 です。";

// All the picture, its undo and its modified mark that a refused effect leaves as they were.
struct PictureState {
    Pixels image, alpha;
    int width, height, hasAlpha, undoSteps, undoOffered, modified;
    std::string title;
    explicit PictureState(lmtest::ViewerWindow& w)
        : image(pixelsOf(w.engine(), SURFACE_IMAGE)), alpha(pixelsOf(w.engine(), SURFACE_ALPHA)),
          width(w.state().imageWidth), height(w.state().imageHeight), hasAlpha(pictureHasAlphaChannel()),
          undoSteps(w.viewer().undoCaptionCount()), undoOffered(isCommandEnabled(IDM_EDIT_UNDO)),
          modified((w.state().flags & VS_MODIFIED) != 0), title(w.title()) {}
    bool operator==(const PictureState& o) const {
        return image == o.image && alpha == o.alpha && width == o.width && height == o.height &&
               hasAlpha == o.hasAlpha && undoSteps == o.undoSteps && undoOffered == o.undoOffered &&
               modified == o.modified && title == o.title;
    }
};

// A 200x200 picture of many colours, a lens 50 deep, then the picture
// resized to 200x100 while the dialog stays open: OK painted it all in the
// background colour without a word. Refused by name now, the picture, its
// undo and its mark stay, nothing is previewed, and the dialog waits: after
// an undo the same OK applies the lens.
TEST(EffectDialog, OkOnAPictureNoLongerSquareRefusesTheLensByName) {
    EffectWindow w("effect_lens_unsquare", 200, 200, 0);
    const Pixels square = pixelsOf(w.engine(), SURFACE_IMAGE);
    HWND dialog = openDialog(w.viewer(), IDM_EFFECT_LENS);
    ASSERT_TRUE(dialog);
    typeInto(dialog, 0, "50");
    ASSERT_EQ(w.state().effectP1, 50);
    ResizeParams half = {200, 100, 0};
    ASSERT_EQ(w.viewer().resizeImage(&half), 0);
    ASSERT_TRUE(IsWindow(dialog));
    const PictureState resized(w.window);
    ASSERT_EQ(resized.undoSteps, 1);

    w.viewer().tick(SURFACE_VIEW);
    const Pixels previewed = pixelsOf(w.engine(), SURFACE_VIEW);
    {
        lmtest::AnsweredMessage message;
        press(dialog, SKIN_OK);
        EXPECT_EQ(message.said(), unfitRefusal(14, NOT_SQUARE_200X100));
    }
    EXPECT_TRUE(PictureState(w.window) == resized) << "the refused lens changed the picture, its undo or its mark";
    ASSERT_TRUE(IsWindow(dialog)) << "the dialog waits for a picture that fits";
    EXPECT_EQ(w.state().effectOp, OP_LENS);

    // What OK refuses is not previewed either: the view is the picture's own.
    w.state().effectOp = 0;
    w.viewer().tick(SURFACE_VIEW);
    EXPECT_TRUE(pixelsOf(w.engine(), SURFACE_VIEW) == previewed) << "the refused lens was previewed";
    w.state().effectOp = OP_LENS;

    // Square again: the preview and OK are back, with the depth chosen.
    w.viewer().undo();
    EXPECT_EQ(pixelsOf(w.engine(), SURFACE_IMAGE), square);
    ASSERT_EQ(w.state().effectP1, 50);
    press(dialog, SKIN_OK);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
    const Pixels lensed = pixelsOf(w.engine(), SURFACE_IMAGE);
    std::uint32_t background = 0;
    for (int i = 0; i < 3; ++i) background |= std::uint32_t(w.viewer().settings().backgroundColor[i]) << (16 - 8 * i);
    size_t kept = 0;
    for (std::uint32_t p : lensed) kept += (p & 0xFFFFFF) != background;
    EXPECT_GT(kept, lensed.size() / 2) << "the lens 50 deep keeps most of the picture";
    EXPECT_NE(lensed, square);
}

// Each condition the effect items are offered by stops holding while the
// dialog is open, through another command: OK is refused naming the effect
// and why, with nothing changed, and nothing is previewed.
TEST(EffectDialog, OkRefusesEveryEffectThePictureStoppedFitting) {
    const std::string NOT_SQUARE = "正方形の画像にだけ適用できます。いまの画像は 200x150 です。";
    const std::string NO_ALPHA = "αチャンネルのある画像にだけ適用できます。いまの画像にはαチャンネルがありません。";
    struct Row {
        const char* what;
        int index;
        int withAlpha;  // the picture opens with its alpha channel
        std::function<void(Viewer&)> before;
        std::function<void(Viewer&)> change;
        std::string why;
    };
    auto deleteAlpha = [](Viewer& v) { ASSERT_EQ(v.deleteAlphaChannel(1), 0); };
    std::vector<Row> rows = {
        {"a canvas made oblong", 14, 0, nullptr,
         [](Viewer& v) {
             CanvasParams r = {200, 150, 1, 1, 1, 1};
             ASSERT_EQ(v.resizeCanvas(&r), 0);
         },
         NOT_SQUARE},
        {"a crop to one pixel's width", 3, 0, nullptr,
         [](Viewer& v) {
             CropParams r = {20, 10, 1, 80};
             ASSERT_EQ(v.crop(&r), 0);
         },
         "幅と高さが 2 ピクセル以上の画像にだけ適用できます。いまの画像は 1x80 です。"},
        {"an undo of the new alpha channel", 27, 0, [](Viewer& v) { ASSERT_EQ(v.newAlphaChannel(1), 0); },
         [](Viewer& v) { v.undo(); }, NO_ALPHA},
    };
    for (int index = 0; index < EFFECT_COUNT; ++index)
        if (readsAlpha(effectOpCode(index))) rows.push_back({"the alpha channel deleted", index, 1, nullptr, deleteAlpha, NO_ALPHA});
    ASSERT_EQ(rows.size(), 3u + 8u);

    lmtest::ViewerWindow w("effect_unfit");
    const std::string plain = lmtest::writePatternPicture(w.folder() + "plain.bmp", 200, 200, 0);
    const std::string withAlpha = lmtest::writePatternPicture(w.folder() + "alpha.bmp", 200, 200, 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(effectName(row.index)) + ", " + row.what);
        w.state().flags &= ~VS_MODIFIED;
        ASSERT_EQ(w.viewer().open((row.withAlpha ? withAlpha : plain).c_str(), -1, -1, nullptr), 0);
        if (row.before) row.before(w.viewer());
        HWND dialog = openDialog(w.viewer(), effectMenuId(row.index));
        ASSERT_TRUE(dialog);
        row.change(w.viewer());
        ASSERT_TRUE(IsWindow(dialog));
        const PictureState changed(w);
        w.viewer().tick(SURFACE_VIEW);
        const Pixels previewed = pixelsOf(w.engine(), SURFACE_VIEW);
        {
            lmtest::AnsweredMessage message;
            press(dialog, SKIN_OK);
            EXPECT_EQ(message.said(), unfitRefusal(row.index, row.why));
        }
        EXPECT_TRUE(PictureState(w) == changed) << "the refused effect changed the picture, its undo or its mark";
        EXPECT_TRUE(IsWindow(dialog));
        w.viewer().closeEffectDialog();
        w.viewer().tick(SURFACE_VIEW);
        EXPECT_TRUE(pixelsOf(w.engine(), SURFACE_VIEW) == previewed) << "the refused effect was previewed";
    }
}

// The picture closed or replaced by another while the dialog is open takes
// the dialog with it: nothing is applied to either picture.
TEST(EffectDialog, APictureReplacedWhileTheDialogIsOpenTakesTheDialogWithIt) {
    lmtest::ViewerWindow w("effect_replaced");
    const std::string first = lmtest::writePatternPicture(w.folder() + "first.bmp", 200, 200, 0);
    const std::string second = lmtest::writePatternPicture(w.folder() + "second.bmp", 200, 100, 0);
    ASSERT_EQ(w.viewer().open(first.c_str(), -1, -1, nullptr), 0);
    HWND dialog = openDialog(w.viewer(), IDM_EFFECT_LENS);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(w.viewer().open(second.c_str(), -1, -1, nullptr), 0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(w.viewer().effectDialog(), nullptr);
    EXPECT_EQ(w.state().effectOp, 0);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 100, 50) & 0xFFFFFF, patternPixel(100, 50));
}

// ---- the same effects from batch records ----

int recordFailedType(void* context, const char* path, int type, const char*) {
    char name[MAX_PATH];
    fileNameOf(name, path, 0);
    static_cast<std::vector<std::string>*>(context)->push_back(std::string(name) + ":" + std::to_string(type));
    return BATCH_GO_ON;
}

// A lens record run over a folder: the square picture gets the lens, the
// oblong ones, wide and tall, are failed steps (asked about, as every failed
// step is) and are saved as they were, not painted over with the background.
TEST(EffectRecords, ALensRecordFailsOnOblongPicturesInABatch) {
    lmtest::ViewerWindow w("effect_batch_lens");
    const std::string source = lmtest::scratchPath("effect_batch_lens_source");
    const std::string target = lmtest::scratchPath("effect_batch_lens_target");
    for (const std::string& folder : {source, target}) {
        deleteFolder(folder.c_str(), 1);
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    lmtest::writePatternPicture(source + "\\square.bmp", 200, 200);
    lmtest::writePatternPicture(source + "\\wide.bmp", 200, 100);
    // The operation declines a wide picture by itself, not a tall one.
    lmtest::writePatternPicture(source + "\\tall.bmp", 100, 200);
    BatchOperation lens = makeBatchOperation(BATCH_FIRST_EFFECT + 14);
    *batchRecord<EffectParams>(lens) = EffectParams{14, 50, 0, 0, 0};
    BatchOperation save = makeBatchOperation(BATCH_SAVE);
    *batchRecord<SaveChoice>(save) = SaveChoice{FORMAT_PNG, 0, 24, 0, 0};
    const std::vector<BatchOperation> ops = {lens, save};
    std::vector<std::string> failed;
    BatchRun run = {};
    run.folder = source.c_str();
    run.patterns = "*.bmp";
    run.targetFolder = target.c_str();
    run.operations = &ops;
    run.askAbort = recordFailedType;
    run.context = &failed;
    EXPECT_EQ(w.viewer().runBatch(run), 0);
    const std::string lensType = std::to_string(BATCH_FIRST_EFFECT + 14);
    EXPECT_EQ(failed, std::vector<std::string>({"tall.bmp:" + lensType, "wide.bmp:" + lensType}));
    SurfaceEngine saved(0, 0, 32);
    for (const std::pair<const char*, SIZE>& oblong : {std::make_pair("wide", SIZE{200, 100}),
                                                        std::make_pair("tall", SIZE{100, 200})}) {
        SCOPED_TRACE(oblong.first);
        ASSERT_EQ(saved.loadSurface(1, (target + "\\" + oblong.first + ".png").c_str(), nullptr, 0, 0, 0, nullptr), 0);
        int differing = 0;
        for (int y = 0; y < oblong.second.cy; ++y)
            for (int x = 0; x < oblong.second.cx; ++x) differing += (saved.getPixel(1, x, y) & 0xFFFFFF) != patternPixel(x, y);
        EXPECT_EQ(differing, 0) << "the oblong picture was saved changed";
    }
    ASSERT_EQ(saved.loadSurface(2, (target + "\\square.png").c_str(), nullptr, 0, 0, 0, nullptr), 0);
    EXPECT_NE(saved.getPixel(2, 100, 90) & 0xFFFFFF, patternPixel(100, 90)) << "the square one has the lens";
}

// Records from a file may hold values an operation does not take (an axis
// or a curve other than 0 and 1, an alpha mode past the three): the effect
// fails and says why, leaving the picture, the step before to undo and the
// modified mark as they were, instead of the background or a step that
// changed nothing. An effect that reads the alpha channel applies from a
// record to a picture without one, as opaque.
TEST(EffectRecords, ARecordItsOperationDeclinesFailsAndChangesNothing) {
    const EffectParams declined[] = {
        {16, 2, 16, 0, 0},   // raster on an axis 2
        {33, 3, 16, 0, 0},   // alpha raster on an axis 3
        {12, 2, 200, 200, 200},  // tone mapping with a curve 2
        {11, 240, 200, 145, 7},  // sepia with an alpha mode 7
    };
    EffectWindow w("effect_declined_record");
    ASSERT_EQ(w.viewer().flipCanvas(0), 0);
    const PictureState flipped(w.window);
    for (const EffectParams& record : declined) {
        SCOPED_TRACE(effectName(record.effectIndex));
        lmtest::AnsweredMessage message;
        EXPECT_EQ(w.viewer().applyBatchEffect(&record), 1);
        EXPECT_EQ(message.said(), editNotDoneText(pictureWorkFailedText(), 0));
        EXPECT_TRUE(PictureState(w.window) == flipped) << "the declined record changed the picture, its undo or its mark";
        EXPECT_EQ(w.engine().findSurface(SURFACE_WORK), nullptr);
    }
    w.viewer().undo();
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0) << "the flip was still there to undo";

    ASSERT_EQ(w.viewer().deleteAlphaChannel(1), 0);
    EffectParams alpha = {27, 30, 0, 0, 0};
    EXPECT_EQ(w.viewer().applyBatchEffect(&alpha), 0);
}

TEST(EffectDialog, TheBatchFormFillsItsRecordWithoutPreview) {
    ViewerWindow w("effect_batch");  // batch set-up runs with no picture open
    struct Case {
        int index;
        std::function<void(HWND)> edit;
        int command;
        int result;
        EffectParams record;
    } cases[] = {
        {34, nullptr, SKIN_OK, 0, {34, 0, 0, 0, 0}},
        {4,
         [](HWND d) {
             for (int box : {0, 1}) SendDlgItemMessageA(d, effectLinkBoxId(box), BM_SETCHECK, BST_UNCHECKED, 0);
             typeInto(d, 0, "1000");
             typeInto(d, 2, "2");  // OK clamps it to the minimum
         },
         SKIN_OK, 0, {4, 1000, 100, 10, 0}},
        {20, nullptr, SKIN_OK, 0, {20, 1, 0, 0, 0}},  // fitted to no picture: 1 alone
        {0, [](HWND d) { dragTrackbar(d, 0, 9); }, IDCANCEL, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(effectName(c.index));
        EffectParams record = {-1, 5, 5, 5, 5};
        std::string title;
        lmtest::DialogScript script({{c.command, "", [&](HWND d) {
                                          char text[128] = {};
                                          GetWindowTextA(d, text, sizeof text);
                                          title = text;
                                          EXPECT_EQ(w.state().effectOp, 0) << "no preview";
                                          EXPECT_EQ(keepRunning, 0);
                                          if (c.edit) c.edit(d);
                                      }}});
        EXPECT_EQ(w.viewer().showEffectBatchDialog(mainWindow, &record, c.index), c.result);
        EXPECT_TRUE(script.finish());
        EXPECT_EQ(title, effectName(c.index));
        EXPECT_EQ(modelessDialogs[SLOT_EFFECT_DIALOG].window(), nullptr);
        if (c.result != 0) continue;  // a cancelled record is dropped
        EXPECT_EQ(record.effectIndex, c.record.effectIndex);
        EXPECT_EQ(record.p1, c.record.p1);
        EXPECT_EQ(record.p2, c.record.p2);
        EXPECT_EQ(record.p3, c.record.p3);
        EXPECT_EQ(record.p4, c.record.p4);
    }
}

// ---- the effect items ----

// Crops the picture to its top-left square.
int cropToSquare(SurfaceEngine& engine, int source, int work, const void*) {
    int width = 0, height = 0;
    engine.getSize(work, &width, &height);
    return engine.blit(blitRequest(work, source, 0, 0, width, height, OP_COPY));
}

TEST(EffectMenus, TheLensNeedsASquareAndCompositingAnAlphaChannel) {
    const int compositing[] = {IDM_EFFECT_DISPLACEMENT, IDM_EFFECT_ALPHA,        IDM_EFFECT_ALPHA_ADD,
                               IDM_EFFECT_ALPHA_SUBTRACT, IDM_EFFECT_ALPHA_COPY, IDM_EFFECT_ALPHA_INVERT,
                               IDM_EFFECT_ALPHA_ROTATE,   IDM_EFFECT_ALPHA_RASTER};
    auto compositingEnabled = [&]() {
        int count = 0;
        for (int id : compositing) count += isCommandEnabled(id);
        return count;
    };
    EffectWindow w("effect_menus", 640, 480, 0);
    EXPECT_FALSE(isCommandEnabled(IDM_EFFECT_LENS));
    EXPECT_EQ(compositingEnabled(), 0);
    EXPECT_TRUE(isCommandEnabled(IDM_EFFECT_BRIGHTNESS));
    EXPECT_TRUE(isCommandEnabled(IDM_EFFECT_COLOR_KEY));
    // A grey item's command does nothing.
    w.viewer().onCommand(IDM_EFFECT_LENS);
    EXPECT_EQ(w.viewer().effectDialog(), nullptr);

    ASSERT_EQ(w.viewer().newAlphaChannel(1), 0);
    EXPECT_EQ(compositingEnabled(), 8);
    // A size change to a square through the editing pattern allows the lens; undo takes both back.
    ASSERT_EQ(w.viewer().editPicture("square", PictureEdit{480, 480, 0, cropToSquare, nullptr}, FINISH_REFIT), 0);
    EXPECT_TRUE(isCommandEnabled(IDM_EFFECT_LENS));
    EXPECT_EQ(compositingEnabled(), 8);
    w.viewer().undo();
    EXPECT_FALSE(isCommandEnabled(IDM_EFFECT_LENS));
    EXPECT_EQ(compositingEnabled(), 8) << "the alpha channel was there before the crop";
    w.viewer().deleteAlphaChannel(1);
    EXPECT_EQ(compositingEnabled(), 0);

    // The geometry commands follow the same rule: a canvas made square allows
    // the lens, a turn of a picture that is not square keeps it grey.
    CanvasParams canvas = {640, 640, 1, 1, 1, 1};
    ASSERT_EQ(w.viewer().resizeCanvas(&canvas), 0);
    EXPECT_TRUE(isCommandEnabled(IDM_EFFECT_LENS));
    w.viewer().undo();
    EXPECT_FALSE(isCommandEnabled(IDM_EFFECT_LENS));
    ASSERT_EQ(w.viewer().rotateCanvas(-90), 0);
    EXPECT_FALSE(isCommandEnabled(IDM_EFFECT_LENS));
    EXPECT_EQ(compositingEnabled(), 0);

    // Closed, every effect item is grey; a square picture opens with the lens.
    w.state().flags &= ~VS_MODIFIED;
    w.viewer().closeImage(1);
    EXPECT_FALSE(isCommandEnabled(IDM_EFFECT_BRIGHTNESS));
    std::string square = lmtest::writePatternPicture(w.window.folder() + "square.bmp", 512, 512);
    ASSERT_EQ(w.viewer().open(square.c_str(), -1, -1, nullptr), 0);
    EXPECT_TRUE(isCommandEnabled(IDM_EFFECT_LENS));
    EXPECT_TRUE(isCommandEnabled(IDM_EFFECT_BRIGHTNESS));
    EXPECT_EQ(compositingEnabled(), 0);
}

// Every effect item follows every need of its effect: Sharpness weighs
// each pixel against its neighbours and is offered only for a picture two
// pixels wide and high at least, however the picture came to its size.
TEST(EffectMenus, SharpnessNeedsTwoPixelsEachWay) {
    struct Row {
        const char* what;
        int width, height;
        bool offered;
    } rows[] = {
        {"one pixel wide", 1, 40, false},
        {"one pixel high", 40, 1, false},
        {"2x2", 2, 2, true},
    };
    ViewerWindow w("effect_menu_sharpness");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        w.state().flags &= ~VS_MODIFIED;
        const std::string name = std::to_string(row.width) + "x" + std::to_string(row.height) + ".bmp";
        const std::string path = lmtest::writePatternPicture(w.folder() + name, row.width, row.height);
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        EXPECT_EQ(isCommandEnabled(IDM_EFFECT_SHARPNESS) != 0, row.offered);
        EXPECT_TRUE(isCommandEnabled(IDM_EFFECT_BRIGHTNESS));
    }
    // The 2x2 picture cropped to one column and back by an undo.
    CropParams column = {1, 0, 1, 2};
    ASSERT_EQ(w.viewer().crop(&column), 0);
    EXPECT_FALSE(isCommandEnabled(IDM_EFFECT_SHARPNESS));
    w.viewer().undo();
    EXPECT_TRUE(isCommandEnabled(IDM_EFFECT_SHARPNESS));
}

}  // namespace
