// The dialogs of the size and rotation commands, join, split and lossless
// rotation, driven from their own modal loops with their skins: what they
// start from, the coupled size fields, the anchor boxes and join sides that
// act as one choice, the crop fields' 16 bits, the colour chooser, the ranges
// OK clamps to, the choices they remember for the run, and Cancel.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "surface/surface_engine.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/viewer/dialog_controls.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/geometry_records.h"
#include "viewer/main_window.h"

namespace {

using lmtest::checked;
using lmtest::click;
using lmtest::comboChoice;
using lmtest::comboItems;
using lmtest::DialogScript;
using lmtest::itemText;
using lmtest::press;
using lmtest::readOnly;
using lmtest::typeInto;
using lmtest::ViewerWindow;

// A pattern picture of the size asked, open in the window.
struct DialogWindow {
    ViewerWindow window;
    std::string path;
    // The window is built in the initializer list because the picture is written into its folder,
    // so folder() must already work when the body runs. The picture is then opened through the
    // same viewer the tests command, and its size becomes what the dialogs propose.
    DialogWindow(const char* name, int width, int height, int withAlpha = 0) : window(name) {
        path = lmtest::writePatternPicture(window.folder() + "picture.bmp", width, height, withAlpha);
        window.viewer().open(path.c_str(), -1, -1, nullptr);
    }
    Viewer& viewer() { return window.viewer(); }
    // A reference to the viewer's live defaults, not a snapshot: a test can read after OK what a
    // dialog has just remembered.
    DialogDefaults& defaults() { return window.viewer().dialogDefaults(); }
    // Asks the engine for the size of the image surface itself, so the tests measure what a
    // command did to the pixels rather than what the view state reports.
    int width() {
        int w = 0, h = 0;
        window.engine().getSize(SURFACE_IMAGE, &w, &h);
        return w;
    }
    int height() {
        int w = 0, h = 0;
        window.engine().getSize(SURFACE_IMAGE, &w, &h);
        return h;
    }
};

// Keep aspect ratio: 640 x 480, 320 typed for the width gives 240; 100 typed
// for the height gives 133 (truncated). The filter chosen is remembered.
TEST(ResizeDialog, CouplesTheSizesAndRemembersTheFilter) {
    DialogWindow w("resize_dialog", 640, 480);
    // The controls exist only while the modal dialog is up, so the script's callback copies what
    // it sees into these locals, and the checks follow once the command has returned.
    std::string current, coupledHeight, coupledWidth, filter;
    std::vector<std::string> filters;
    bool keep = false, locked = false;
    int skinWidth = 0;
    // The script has to be in place before the command is called, since the call does not return
    // until its dialog is closed. The callback runs first, then SKIN_OK is given as the answer, so
    // what is typed here is what OK reads.
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
        current = itemText(dialog, IDC_RESIZE_WIDTH) + "x" + itemText(dialog, IDC_RESIZE_HEIGHT);
        locked = readOnly(dialog, IDC_RESIZE_WIDTH) && readOnly(dialog, IDC_RESIZE_HEIGHT);
        keep = checked(dialog, IDC_RESIZE_KEEP_ASPECT);
        filters = comboItems(dialog, IDC_RESIZE_FILTER);
        filter = comboChoice(dialog, IDC_RESIZE_FILTER);
        // Without a skin surface the width stays 0 and the check for 361 below fails, instead of
        // the callback following a null pointer inside the dialog's loop.
        if (Surface* skin = w.window.engine().findSurface(SURFACE_SKIN)) skinWidth = skin->width;
        // Each coupled field is read straight after the other one is typed: 320 * 480 / 640 = 240
        // has to be captured before 100 overwrites that height, which in turn gives 100 * 640 /
        // 480 = 133.3, cut to 133.
        typeInto(dialog, IDC_RESIZE_NEW_WIDTH, "320");
        coupledHeight = itemText(dialog, IDC_RESIZE_NEW_HEIGHT);
        typeInto(dialog, IDC_RESIZE_NEW_HEIGHT, "100");
        coupledWidth = itemText(dialog, IDC_RESIZE_NEW_WIDTH);
        lmtest::chooseItem(dialog, IDC_RESIZE_FILTER, "Type D / Lanczos2");
    }}});
    // A null record makes the command ask with its dialog. The result is 0 when the command went
    // through; elsewhere in these tests 1 is a refusal and 2 a cancelled dialog.
    EXPECT_EQ(w.viewer().resizeImage(nullptr), 0);
    ASSERT_EQ(script.answered(), 1u);
    EXPECT_EQ(current, "640x480");
    EXPECT_TRUE(locked);
    EXPECT_TRUE(keep);
    EXPECT_EQ(filters, (std::vector<std::string>{"Type A / Nearest Neighbor", "Type B / Bi-Linear",
                                                 "Type C / Bi-Cubic", "Type D / Lanczos2", "Type E / Lanczos3"}));
    EXPECT_EQ(filter, "Type B / Bi-Linear");
    EXPECT_EQ(skinWidth, 361);
    EXPECT_EQ(coupledHeight, "240");
    EXPECT_EQ(coupledWidth, "133");
    EXPECT_EQ(w.width(), 133);
    EXPECT_EQ(w.height(), 100);
    // What is remembered is the position in the filter list, counted from 0. The record carries
    // another value for the same choice: with Type D proposed again below, its filter is 64, so
    // the two must not be mixed up.
    EXPECT_EQ(w.defaults().resizeFilter, 3);
    EXPECT_EQ(w.window.engine().findSurface(SURFACE_SKIN), nullptr) << "the skin outlived the dialog";

    // Unchecked, the sizes are free; the remembered filter is proposed; sizes are clamped.
    ResizeParams record = {};
    std::string proposed, untouched;
    // The picture is now 133 x 100, so 100 is the height proposed here. With the aspect box
    // cleared, typing a width must leave it alone; still coupled, it would have followed the
    // 99999.
    DialogScript again({{SKIN_OK, "", [&](HWND dialog) {
        proposed = comboChoice(dialog, IDC_RESIZE_FILTER);
        click(dialog, IDC_RESIZE_KEEP_ASPECT);
        typeInto(dialog, IDC_RESIZE_NEW_WIDTH, "99999");
        untouched = itemText(dialog, IDC_RESIZE_NEW_HEIGHT);
    }}});
    // The dialog is called directly because the test wants to look at the record it fills, which
    // resizeImage(nullptr) keeps to itself.
    EXPECT_EQ(w.viewer().showResizeDialog(mainWindow, &record), 0);
    EXPECT_EQ(proposed, "Type D / Lanczos2");
    EXPECT_EQ(untouched, "100");
    EXPECT_EQ(record.width, 32767) << "the largest side every reader and writer takes";
    EXPECT_EQ(record.height, 100);
    EXPECT_EQ(record.filter, 64);
}

// Batch processing makes its records with no picture open: the size fields
// show 0, and keeping the aspect ratio of nothing couples nothing.
TEST(ResizeDialog, WithoutAPictureTheSizesAreNotCoupled) {
    DialogWindow w("resize_no_picture", 64, 48);
    // Closing the picture leaves the dialog a size of 0 x 0. The aspect box has no ratio to work
    // with then, and computing one would divide by zero.
    w.viewer().closeImage(1);
    ResizeParams record = {};
    std::string current, height;
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
        current = itemText(dialog, IDC_RESIZE_WIDTH) + "x" + itemText(dialog, IDC_RESIZE_HEIGHT);
        typeInto(dialog, IDC_RESIZE_NEW_WIDTH, "320");
        height = itemText(dialog, IDC_RESIZE_NEW_HEIGHT);
    }}});
    EXPECT_EQ(w.viewer().showResizeDialog(mainWindow, &record), 0);
    EXPECT_EQ(current, "0x0");
    EXPECT_EQ(height, "0");
    // The typed width is taken as it is, while the height, still 0 because nothing was coupled, is
    // raised to 1 on OK. A record from this dialog therefore has no zero side.
    EXPECT_EQ(record.width, 320);
    EXPECT_EQ(record.height, 1) << "clamped to the dialog's range";
}

// The nine anchor boxes act as one choice; the multiples and the anchor are
// remembered; the new size is rounded up to the multiples.
TEST(CanvasSizeDialog, TheAnchorBoxesAreOneChoiceAndAreRemembered) {
    DialogWindow w("canvas_dialog", 100, 40);
    std::vector<int> startChecked, afterClicks;
    std::string multiples, aspect;
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
        for (int i = 0; i < 9; ++i)
            if (checked(dialog, IDC_CANVAS_ANCHOR_FIRST + i)) startChecked.push_back(i);
        multiples = itemText(dialog, IDC_CANVAS_MULTIPLE_X) + "," + itemText(dialog, IDC_CANVAS_MULTIPLE_Y);
        aspect = checked(dialog, IDC_CANVAS_KEEP_ASPECT) ? "checked" : "unchecked";
        // Box 0 is checked at the start. Clicking 4 and then 8 shows that a new choice clears the
        // previous one, so a single index is expected in afterClicks.
        click(dialog, IDC_CANVAS_ANCHOR_FIRST + 4);
        click(dialog, IDC_CANVAS_ANCHOR_FIRST + 8);
        click(dialog, IDC_CANVAS_ANCHOR_FIRST + 8);  // a second click keeps it
        for (int i = 0; i < 9; ++i)
            if (checked(dialog, IDC_CANVAS_ANCHOR_FIRST + i)) afterClicks.push_back(i);
        typeInto(dialog, IDC_CANVAS_NEW_WIDTH, "101");
        typeInto(dialog, IDC_CANVAS_NEW_HEIGHT, "50");
        typeInto(dialog, IDC_CANVAS_MULTIPLE_X, "8");
        typeInto(dialog, IDC_CANVAS_MULTIPLE_Y, "8");
    }}});
    EXPECT_EQ(w.viewer().resizeCanvas(nullptr), 0);
    ASSERT_EQ(script.answered(), 1u);
    EXPECT_EQ(startChecked, std::vector<int>{0});
    EXPECT_EQ(multiples, "1,1");
    EXPECT_EQ(aspect, "unchecked");
    EXPECT_EQ(afterClicks, std::vector<int>{8});
    // 101 rounds up to 13 * 8 = 104 and 50 to 7 * 8 = 56.
    EXPECT_EQ(w.width(), 104);
    EXPECT_EQ(w.height(), 56);
    // With the bottom-right anchor the margins lie at the left, 104 - 100 = 4 columns, and at the
    // top, 56 - 40 = 16 rows. So (3, 15) is the last margin pixel on the diagonal and (4, 16) is
    // the picture's first pixel. The margin is compared unmasked, since its top byte must be 0
    // too; the picture pixel is compared by colour alone.
    EXPECT_EQ(w.window.engine().getPixel(SURFACE_IMAGE, 3, 15), 0u);
    EXPECT_EQ(w.window.engine().getPixel(SURFACE_IMAGE, 4, 16) & 0xFFFFFF, lmtest::patternPixel(0, 0));
    DialogDefaults& d = w.defaults();
    EXPECT_EQ(d.canvasMultipleX, 8);
    EXPECT_EQ(d.canvasMultipleY, 8);
    // Box 8 is remembered as two coordinates, column 2 and row 2, not as its number.
    EXPECT_EQ(d.canvasAnchorX, 2);
    EXPECT_EQ(d.canvasAnchorY, 2);

    // Opened again: the remembered choices; a multiple of 0 becomes 1.
    CanvasParams record = {};
    bool anchorKept = false;
    // Only the horizontal multiple is typed; the other fields keep what the dialog proposes. The
    // width is then 104, the size the first dialog gave the picture.
    DialogScript again({{SKIN_OK, "", [&](HWND dialog) {
        anchorKept = checked(dialog, IDC_CANVAS_ANCHOR_FIRST + 8) && !checked(dialog, IDC_CANVAS_ANCHOR_FIRST);
        multiples = itemText(dialog, IDC_CANVAS_MULTIPLE_X) + "," + itemText(dialog, IDC_CANVAS_MULTIPLE_Y);
        typeInto(dialog, IDC_CANVAS_MULTIPLE_X, "0");
    }}});
    EXPECT_EQ(w.viewer().showCanvasSizeDialog(mainWindow, &record), 0);
    EXPECT_TRUE(anchorKept);
    EXPECT_EQ(multiples, "8,8");
    // The new size is rounded to this multiple, so a 0 let through would end in a division by
    // zero. The dialog corrects it, whereas resizeCanvas refuses a record that holds one.
    EXPECT_EQ(record.multipleX, 1);
    EXPECT_EQ(record.width, 104);
}

// Crop fields count their low 16 bits, signed: 65538 is 2, 40000 is -25536,
// which the crop refuses. All four are remembered.
TEST(CropDialog, ReadsSixteenBitFieldsAndRemembersThem) {
    DialogWindow w("crop_dialog", 50, 30);
    std::string start;
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
        start = itemText(dialog, IDC_CROP_X) + "," + itemText(dialog, IDC_CROP_Y) + "," +
                itemText(dialog, IDC_CROP_WIDTH) + "," + itemText(dialog, IDC_CROP_HEIGHT);
        typeInto(dialog, IDC_CROP_X, "65538");
        typeInto(dialog, IDC_CROP_Y, "1");
        typeInto(dialog, IDC_CROP_WIDTH, "10");
        typeInto(dialog, IDC_CROP_HEIGHT, "5");
    }}});
    // The record comes out as x 2, y 1, 10 x 5, which lies inside the 50 x 30 picture. Its
    // top-left pixel must therefore be the old pixel (2, 1).
    EXPECT_EQ(w.viewer().crop(nullptr), 0);
    EXPECT_EQ(start, "0,0,1,1");
    EXPECT_EQ(w.width(), 10);
    EXPECT_EQ(w.window.engine().getPixel(SURFACE_IMAGE, 0, 0) & 0xFFFFFF, lmtest::patternPixel(2, 1));
    EXPECT_EQ(w.defaults().cropX, 2);

    // Y and height are not typed again, so they come from the remembered fields. X becomes 40000 -
    // 65536 = -25536, left of the picture.
    DialogScript refused({{SKIN_OK, "", [&](HWND dialog) {
        typeInto(dialog, IDC_CROP_X, "40000");
        typeInto(dialog, IDC_CROP_WIDTH, "4");
    }}});
    EXPECT_EQ(w.viewer().crop(nullptr), 1);
    // The fields are remembered when OK is pressed, before the crop judges the rectangle, so even
    // a refused value is proposed the next time. The picture keeps the 10 columns of the first
    // crop.
    EXPECT_EQ(w.defaults().cropX, -25536);
    EXPECT_EQ(w.width(), 10);
}

// The side boxes and the colour fields make the record; "..." opens the
// colour chooser, whose Cancel keeps the fields and whose OK puts its colour in.
TEST(TrimDialog, FillsSidesAndColourAndTheChooserReplacesTheColour) {
    DialogWindow w("trim_dialog", 50, 30);
    TrimParams record = {};
    std::string colour;
    HWND trimDialog = nullptr;
    // Three answers for two windows. The command 0 leaves the trim dialog open after its callback,
    // the second step answers the colour chooser that the posted click opens, and the third
    // returns to the trim dialog and presses OK.
    DialogScript script({{0, "", [&](HWND dialog) {
                              trimDialog = dialog;
                              click(dialog, IDC_TRIM_TOP);
                              click(dialog, IDC_TRIM_RIGHT);
                              click(dialog, IDC_TRIM_EQUAL);
                              typeInto(dialog, IDC_TRIM_RED, "18");
                              typeInto(dialog, IDC_TRIM_GREEN, "52");
                              typeInto(dialog, IDC_TRIM_BLUE, "300");
                              // Posted, not sent: the chooser runs its own modal loop, and a sent
                              // click would hold this callback until the chooser closed, while the
                              // script still has to answer it.
                              PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_TRIM_CHOOSE, BN_CLICKED), 0);
                          }},
                         {IDCANCEL, "", nullptr},
                         {SKIN_OK, "", [&](HWND dialog) {
                              colour = itemText(dialog, IDC_TRIM_RED) + "," + itemText(dialog, IDC_TRIM_GREEN) + "," +
                                       itemText(dialog, IDC_TRIM_BLUE);
                          }}});
    // Blue still reads 300 after the chooser's Cancel, so the fields are not clamped while typing
    // but when OK makes the record.
    EXPECT_EQ(w.viewer().showTrimDialog(mainWindow, &record), 0);
    ASSERT_EQ(script.answered(), 3u);
    EXPECT_EQ(colour, "18,52,300") << "the chooser's Cancel keeps the fields";
    // Top is 1, right is 8 and the equal amounts box is 0x100, combined into one value.
    EXPECT_EQ(record.sides, 1 | 8 | 0x100);
    // Red is the high byte, 18 = 0x12, then green, 52 = 0x34, then blue, 300 cut to 0xFF. This is
    // the reverse of a Windows COLORREF, which has red in the low byte, so a colour from the
    // chooser has to be reordered.
    EXPECT_EQ(record.color, 0x1234FF) << "blue clamped to 255";
    EXPECT_EQ(w.defaults().trimSides, 1 | 8 | 0x100);
    EXPECT_EQ(w.defaults().trimColor, 0x1234FF);

    // The remembered choices come back; the chooser's OK gives its black.
    bool sidesKept = false;
    // Blue comes back as 255, the clamped value that was remembered, not the 300 that was typed.
    // The record still holds 0x1234FF from the first run, so the 0 expected at the end can only
    // have been written by this one.
    DialogScript chooser({{0, "", [&](HWND dialog) {
                               sidesKept = checked(dialog, IDC_TRIM_TOP) && checked(dialog, IDC_TRIM_RIGHT) &&
                                           !checked(dialog, IDC_TRIM_LEFT);
                               colour = itemText(dialog, IDC_TRIM_BLUE);
                               PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_TRIM_CHOOSE, BN_CLICKED), 0);
                           }},
                          {IDOK, "", nullptr},
                          {SKIN_OK, "", nullptr}});
    EXPECT_EQ(w.viewer().showTrimDialog(mainWindow, &record), 0);
    ASSERT_EQ(chooser.answered(), 3u);
    EXPECT_TRUE(sidesKept);
    EXPECT_EQ(colour, "255");
    EXPECT_EQ(record.color, 0);
}

// One script serves two calls of the command, one step for each dialog. The first types 400, which
// must become 360: that angle is accepted and does nothing, while a record of 361 would be refused
// with 1. The second types 90 and gets a quarter turn, whose swapped sides make the 50 x 30
// picture 30 wide.
TEST(AngleDialog, StartsAtZeroAndClampsToAFullTurn) {
    DialogWindow w("angle_dialog", 50, 30);
    std::string start;
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
                              start = itemText(dialog, IDC_ANGLE_VALUE);
                              typeInto(dialog, IDC_ANGLE_VALUE, "400");
                          }},
                         {SKIN_OK, "", [&](HWND dialog) { typeInto(dialog, IDC_ANGLE_VALUE, "90"); }}});
    EXPECT_EQ(w.viewer().rotateByAngle(nullptr), 0);
    EXPECT_EQ(start, "0");
    EXPECT_EQ(w.width(), 50) << "360 degrees turn nothing";
    EXPECT_EQ(w.viewer().rotateByAngle(nullptr), 0);
    EXPECT_EQ(w.width(), 30);
    EXPECT_EQ(w.window.viewer().viewState().angle, 90);
}

// The path starts with the picture's folder; at most one side box is
// checked, bottom at first, and a click on the checked one clears it; "..."
// opens the file chooser, or the folder chooser for a folder, with its title
// at the path, and what is chosen becomes the path.
TEST(JoinDialog, OneSideOrNoneAndThePathStartsInThePicturesFolder) {
    DialogWindow w("join_dialog", 50, 30);
    JoinParams record = {};
    std::string start, afterCancel;
    bool fileKind = false, bottom = false;
    std::vector<int> afterClicks;
    // The order here gives the indexes in afterClicks their meaning: 0 is the top, 1 the bottom, 2
    // the left and 3 the right.
    const int sides[4] = {IDC_JOIN_TOP, IDC_JOIN_BOTTOM, IDC_JOIN_LEFT, IDC_JOIN_RIGHT};
    // The chooser's answer is prepared before the dialog opens, because the browse button is
    // pressed from inside the dialog's callback.
    lmtest::ChooserScript chooser(lmtest::cancelled());
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
                              start = itemText(dialog, IDC_JOIN_PATH);
                              fileKind = checked(dialog, IDC_JOIN_FILE) && !checked(dialog, IDC_JOIN_FOLDER);
                              bottom = checked(dialog, IDC_JOIN_BOTTOM);
                              click(dialog, IDC_JOIN_BOTTOM);  // cleared: no side
                              // From no side at all, left is checked and then top takes its place,
                              // which leaves index 0 alone in afterClicks and JOIN_TOP in the
                              // record.
                              click(dialog, IDC_JOIN_LEFT);
                              click(dialog, IDC_JOIN_TOP);
                              for (int i = 0; i < 4; ++i)
                                  if (checked(dialog, sides[i])) afterClicks.push_back(i);
                              press(dialog, IDC_JOIN_BROWSE);
                              afterCancel = itemText(dialog, IDC_JOIN_PATH);
                          }}});
    EXPECT_EQ(w.viewer().showJoinDialog(mainWindow, &record), 0);
    ASSERT_EQ(script.answered(), 1u);
    // Asserted before first() is used: if no chooser was asked for, there is no request to look
    // at.
    ASSERT_TRUE(chooser.finish()) << "no chooser was asked";
    EXPECT_EQ(start, w.window.folder());
    EXPECT_TRUE(fileKind);
    EXPECT_TRUE(bottom);
    EXPECT_EQ(afterClicks, std::vector<int>{0});
    EXPECT_FALSE(chooser.first().folder);
    // The title depends on the kind chosen: message 26 for a file here, message 27 for a folder
    // below.
    EXPECT_EQ(chooser.first().title, viewerMessage(26));
    EXPECT_EQ(chooser.first().initialFolder, w.window.folder());
    EXPECT_EQ(afterCancel, w.window.folder()) << "a cancelled chooser leaves the path";
    EXPECT_EQ(record.kind, JOIN_FILE);
    EXPECT_EQ(record.sides, JOIN_TOP);
    EXPECT_EQ(std::string(record.path), w.window.folder());

    // A folder to join: the folder chooser's folder, with its backslash.
    std::string pictures = w.window.folder() + "pictures";
    CreateDirectoryA(pictures.c_str(), nullptr);
    // The folder is handed over without a trailing backslash, so the one expected in the record
    // has to be added by the dialog.
    lmtest::ChooserScript folderChooser(lmtest::chosen(pictures));
    DialogScript folderKind({{SKIN_OK, "", [&](HWND dialog) {
        click(dialog, IDC_JOIN_FOLDER);
        press(dialog, IDC_JOIN_BROWSE);
    }}});
    EXPECT_EQ(w.viewer().showJoinDialog(mainWindow, &record), 0);
    ASSERT_TRUE(folderChooser.finish()) << "no chooser was asked";
    EXPECT_TRUE(folderChooser.first().folder);
    EXPECT_EQ(folderChooser.first().title, viewerMessage(27));
    EXPECT_EQ(folderChooser.first().initialFolder, w.window.folder());
    EXPECT_EQ(record.kind, JOIN_FOLDER);
    EXPECT_EQ(std::string(record.path), pictures + "\\");

    // Every side cleared: the join refuses.
    DialogScript none({{SKIN_OK, "", [&](HWND dialog) {
        click(dialog, IDC_JOIN_BOTTOM);
        click(dialog, IDC_JOIN_FOLDER);
    }}});
    EXPECT_EQ(w.viewer().join(nullptr), 1);
    EXPECT_EQ(w.width(), 50);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
}

// Tile size and counts start at the picture's size and 0, the alpha box
// checked for a picture with alpha; OK keeps the tiles inside the picture.
TEST(SplitDialog, StartsAtTheWholePictureAndClampsToIt) {
    DialogWindow w("split_dialog", 250, 100, 1);
    SplitParams record = {};
    std::string start;
    bool alpha = false;
    // Two of the values typed are too large and two fit, so the test shows that OK corrects a
    // field on its own and leaves the others as typed.
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
        start = itemText(dialog, IDC_SPLIT_WIDTH) + "," + itemText(dialog, IDC_SPLIT_HEIGHT) + "," +
                itemText(dialog, IDC_SPLIT_TILE_WIDTH) + "," + itemText(dialog, IDC_SPLIT_TILE_HEIGHT) + "," +
                itemText(dialog, IDC_SPLIT_COLUMNS) + "," + itemText(dialog, IDC_SPLIT_ROWS);
        alpha = checked(dialog, IDC_SPLIT_ALPHA);
        typeInto(dialog, IDC_SPLIT_TILE_WIDTH, "999");
        typeInto(dialog, IDC_SPLIT_TILE_HEIGHT, "40");
        typeInto(dialog, IDC_SPLIT_COLUMNS, "3");
        typeInto(dialog, IDC_SPLIT_ROWS, "500");
        // The box starts checked because the picture was written with an alpha channel. This click
        // clears it, which is why the record asks for 24 bits.
        click(dialog, IDC_SPLIT_ALPHA);
    }}});
    EXPECT_EQ(w.viewer().showSplitDialog(mainWindow, &record), 0);
    EXPECT_EQ(start, "250,100,250,100,0,0");
    EXPECT_TRUE(alpha);
    // The tile width 999 is cut to the picture's 250 columns, and 500 rows of tiles to its 100
    // rows of pixels, since a tile needs at least one. The 40 and the 3 are within range and stay.
    EXPECT_EQ(record.tileWidth, 250);
    EXPECT_EQ(record.tileHeight, 40);
    EXPECT_EQ(record.columns, 3);
    EXPECT_EQ(record.rows, 100);
    EXPECT_EQ(record.bits, 24);
}

TEST(LosslessRotationDialog, StartsAtTheRememberedChoice) {
    DialogWindow w("lossless_dialog", 48, 32);
    TransformParams record = {};
    bool first = false, chosen = false;
    // The first step makes a choice and accepts it; the second looks at what a newly opened dialog
    // has checked and then cancels.
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
                              first = checked(dialog, IDC_LOSSLESS_ROTATE_LEFT);
                              // CheckRadioButton sets the marks without sending the dialog a click
                              // notification, so the choice reaches the record only if the dialog
                              // reads its buttons when OK is pressed.
                              CheckRadioButton(dialog, IDC_LOSSLESS_ROTATE_LEFT, IDC_LOSSLESS_TRANSVERSE,
                                               IDC_LOSSLESS_FLIP_VERTICAL);
                          }},
                         {IDCANCEL, "", [&](HWND dialog) { chosen = checked(dialog, IDC_LOSSLESS_FLIP_VERTICAL); }}});
    EXPECT_EQ(w.viewer().showLosslessRotationDialog(mainWindow, &record), 0);
    EXPECT_TRUE(first);
    EXPECT_EQ(record.index, 4);
    EXPECT_EQ(w.defaults().losslessTransform, 4);
    // Cancel makes the dialog function return 1, while the command built on it returns 2, as the
    // test below expects. The record held 4 from the first call, so the 0 shows that it is cleared
    // even when nothing is chosen, and a caller must go by the result, not the index.
    EXPECT_EQ(w.viewer().showLosslessRotationDialog(mainWindow, &record), 1);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(record.index, 0) << "a cancelled dialog leaves the record cleared";
}

// Cancel (and Escape) in any of the dialogs: 2, the picture as it was, no undo step.
TEST(GeometryDialogs, CancelChangesNothing) {
    DialogWindow w("geometry_cancel", 48, 32);
    // Every entry passes a null record, which is what brings the dialog up; with a record the
    // commands would run without asking.
    struct Case {
        const char* name;
        std::function<int(Viewer&)> run;
    } cases[] = {
        {"resize", [](Viewer& v) { return v.resizeImage(nullptr); }},
        {"canvas", [](Viewer& v) { return v.resizeCanvas(nullptr); }},
        {"crop", [](Viewer& v) { return v.crop(nullptr); }},
        {"trim", [](Viewer& v) { return v.trim(nullptr); }},
        {"angle", [](Viewer& v) { return v.rotateByAngle(nullptr); }},
        {"join", [](Viewer& v) { return v.join(nullptr); }},
        {"split", [](Viewer& v) { return v.split(nullptr); }},
        {"lossless", [](Viewer& v) { return v.losslessRotate(nullptr); }},
    };
    // All the runs share one window and one picture. An undo step or a changed width left by one
    // command would stay there and fail the runs after it as well, so the first failure reported
    // is the one to look at. The lossless rotation shows its dialog even for this BMP file, for
    // which its menu command is disabled.
    for (const Case& c : cases) {
        // SKIN_CANCEL is the skin's own button, and IDCANCEL is what Windows sends a dialog for
        // Escape. Both have to end it with the same result.
        for (int command : {SKIN_CANCEL, IDCANCEL}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(command));
            // A new script for each run, so that answered() counts this dialog alone: 1 proves
            // that the command really asked, and exactly once.
            DialogScript script({{command, "", nullptr}});
            EXPECT_EQ(c.run(w.viewer()), 2);
            EXPECT_EQ(script.answered(), 1u);
            EXPECT_EQ(w.width(), 48);
            EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
            // The viewer tracks whether a modal dialog is up, and the cancelled path has to reset
            // that as well as the accepted one.
            EXPECT_FALSE(w.viewer().isModalOpen());
        }
    }
}

}  // namespace
