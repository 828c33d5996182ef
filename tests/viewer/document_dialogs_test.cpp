// The new-picture and image-format dialogs, run from their templates with
// their skins and driven from their own modal loop: what they propose, how
// OK clamps and fills the record, Cancel, Escape and Enter, and how choosing
// another format refills the pixel formats and the option and quality fields.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/clipboard.h"
#include "formats/picture_info.h"
#include "resources/resource.h"
#include "surface/surface_engine.h"
#include "tests/support/dialog_script.h"
#include "tests/viewer/dialog_controls.h"
#include "tests/viewer/viewer_window.h"
#include "shell/dialog_skin.h"
#include "viewer/image_format_dialog.h"
#include "viewer/main_window.h"
#include "viewer/new_image_dialog.h"
#include "viewer/view_state.h"
#include "viewer/viewer.h"

namespace {

// The skin picture a dialog has loaded, null when none is.
Surface* skinPicture(lmtest::ViewerWindow& w) { return w.engine().findSurface(SURFACE_SKIN); }

using lmtest::DialogScript;
using lmtest::centreOf;
using lmtest::checked;
using lmtest::chooseItem;
using lmtest::comboChoice;
using lmtest::comboItems;
using lmtest::enabled;
using lmtest::focusOn;
using lmtest::itemText;

// Puts a bitmap of the given size on the clipboard. Its pixels are never drawn, since the tests
// look at the size alone. A failed ASSERT leaves this helper only: the calling test is marked
// failed but runs on.
void putClipboardBitmap(int width, int height) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    // The screen's DC serves only to pick the bitmap's colour format. It is released before the
    // assertions, which may return early and would otherwise leave it held.
    ReleaseDC(nullptr, screen);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(putBitmapOnClipboard(nullptr, bitmap), 0);
}

void emptyClipboard() {
    // Opening fails while another program holds the clipboard. The contents then stay as they are
    // and nothing is reported here.
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// The clipboard, shared with the other test programs running meanwhile, is
// used under the viewer window's desktop lock and left empty afterwards.
struct ClipboardTurn {
    // Emptied at the start too, because a bitmap left from before would change the size the dialog
    // proposes: the 800x600 expected further down holds only without one.
    ClipboardTurn() { emptyClipboard(); }
    ~ClipboardTurn() { emptyClipboard(); }
};

// ------------------------------------------------------------------ new picture

TEST(NewImageDialog, ProposesTheClipboardBitmapSizeAnd32BitsWithItsSkin) {
    lmtest::ViewerWindow w("new_image_clipboard");
    // Declared after the window, so destroyed before it: the clipboard is emptied while the window
    // and its desktop lock still exist. Swapping the two lines would break that.
    ClipboardTurn clipboard;
    // Neither number is one of the 800x600 proposed without a bitmap, and the two differ, so a
    // default or a swapped pair would be noticed.
    putClipboardBitmap(2000, 100);
    std::string width, height;
    // Both start as the opposite of what is expected, so a dialog that never ran the step cannot
    // pass by accident.
    bool argb = false, rgb = true;
    int skinWidth = 0;
    POINT centre = {}, mainCentre = {};
    // The step runs inside the dialog's modal loop, while runNewImageDialog below has not yet
    // returned. The controls and the skin can be read only here, so the values are copied into the
    // locals above and checked after the dialog has closed.
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
        width = itemText(dialog, IDC_NEW_IMAGE_WIDTH);
        height = itemText(dialog, IDC_NEW_IMAGE_HEIGHT);
        argb = checked(dialog, IDC_NEW_IMAGE_ARGB);
        rgb = checked(dialog, IDC_NEW_IMAGE_RGB);
        if (Surface* picture = skinPicture(w)) skinWidth = picture->width;
        RECT own, main;
        GetWindowRect(dialog, &own);
        GetWindowRect(mainWindow, &main);
        centre = centreOf(own);
        mainCentre = centreOf(main);
    }}});
    // No valid result is -1, so a field the dialog fails to fill shows up in the checks.
    NewImageRecord record = {-1, -1, -1};
    int rc = runNewImageDialog(mainWindow, &record);
    // Checked before the rest, as the captured values mean nothing if the step never ran.
    ASSERT_EQ(script.answered(), 1u) << "no dialog appeared";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(width, "2000");
    EXPECT_EQ(height, "100");
    EXPECT_TRUE(argb);
    EXPECT_FALSE(rgb);
    EXPECT_EQ(skinWidth, 361) << "the new-picture background was not loaded";
    EXPECT_EQ(skinPicture(w), nullptr) << "the skin outlived the dialog";
    // One pixel of slack, because centreOf halves whole numbers: a window from 100 to 461 has its
    // centre at 280, not 280.5.
    EXPECT_LE(std::abs(centre.x - mainCentre.x), 1);
    EXPECT_LE(std::abs(centre.y - mainCentre.y), 1);
    EXPECT_EQ(record.width, 2000);
    EXPECT_EQ(record.height, 100);
    EXPECT_EQ(record.bits, 32);
}

TEST(NewImageDialog, OkClampsTheSizeAndTakesTheChosenDepth) {
    lmtest::ViewerWindow w("new_image_ok");
    ClipboardTurn clipboard;
    // Each side is held to 1..32767 by itself. "0" and "-7" become 1, "40000" and "32768" become
    // 32767, and a text that is no number, "abc", ends as 1 too. The depth is 24 with the RGB
    // button chosen and otherwise stays at the proposed 32.
    struct Case {
        const char* width;
        const char* height;
        bool rgb;
        NewImageRecord expected;
    } cases[] = {
        {"0", "40000", true, {1, 32767, 24}},
        {"32767", "1", false, {32767, 1, 32}},
        {"32768", "1", false, {32767, 1, 32}},
        {"-7", "abc", true, {1, 1, 24}},
        {"32769", "640", false, {32767, 640, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        std::string proposed;
        // A new script for every case. It is destroyed at the end of the loop's body, before the
        // next one is made, since only one may be active at a time.
        DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
            // Read before the fields are overwritten: this is what the dialog proposed by itself.
            proposed = itemText(dialog, IDC_NEW_IMAGE_WIDTH) + "x" + itemText(dialog, IDC_NEW_IMAGE_HEIGHT);
            SetDlgItemTextA(dialog, IDC_NEW_IMAGE_WIDTH, c.width);
            SetDlgItemTextA(dialog, IDC_NEW_IMAGE_HEIGHT, c.height);
            // BM_CLICK rather than BM_SETCHECK, so that the button acts as if clicked: the other
            // radio button loses its mark and the dialog is notified.
            if (c.rgb) SendMessageA(GetDlgItem(dialog, IDC_NEW_IMAGE_RGB), BM_CLICK, 0, 0);
        }}});
        NewImageRecord record = {-1, -1, -1};
        int rc = runNewImageDialog(mainWindow, &record);
        ASSERT_EQ(script.answered(), 1u) << "no dialog appeared";
        EXPECT_EQ(proposed, "800x600") << "without a bitmap on the clipboard";
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(record.width, c.expected.width);
        EXPECT_EQ(record.height, c.expected.height);
        EXPECT_EQ(record.bits, c.expected.bits);
    }
}

// How the dialog is left: a button's click, or Enter (IDOK) and Escape
// (IDCANCEL) as the dialog manager sends them, with the focus where the user put it.
struct Ending {
    const char* name;
    int focus;  // 0: where the dialog put it
    int command;
    // What the dialog's run function returns: 0 when accepted, 1 when left without a choice.
    int result;
};

// Shared with the image-format test below, which skips the rows with result 0. The last row's
// field exists only in the new-picture dialog, so a row that names such a control must keep result
// 0 or that test would look for a control it does not have.
const Ending ENDINGS[] = {
    {"Cancel button", 0, SKIN_CANCEL, 1},
    {"Escape", 0, IDCANCEL, 1},
    {"Enter on Cancel", SKIN_CANCEL, IDOK, 1},
    {"Enter on OK", SKIN_OK, IDOK, 0},
    {"Enter in a field", IDC_NEW_IMAGE_HEIGHT, IDOK, 0},
};

TEST(NewImageDialog, CancelAndEscapeLeaveTheRecordAndEnterActsAsTheFocusedButton) {
    lmtest::ViewerWindow w("new_image_cancel");
    ClipboardTurn clipboard;
    for (const Ending& ending : ENDINGS) {
        SCOPED_TRACE(ending.name);
        DialogScript script({{ending.command, "", [&](HWND dialog) {
            // An edit made before leaving tells the endings apart: an accepted dialog returns 123,
            // a cancelled one must drop it and leave the record's -1.
            SetDlgItemTextA(dialog, IDC_NEW_IMAGE_WIDTH, "123");
            // Focus moves after the typing and just before the command, because IDOK is answered
            // according to the control that has it: on Cancel it cancels, on OK or in a field it
            // accepts.
            if (ending.focus) focusOn(dialog, ending.focus);
        }}});
        NewImageRecord record = {-1, -1, -1};
        int rc = runNewImageDialog(mainWindow, &record);
        ASSERT_EQ(script.answered(), 1u) << "no dialog appeared";
        EXPECT_EQ(rc, ending.result);
        EXPECT_EQ(record.width, ending.result == 0 ? 123 : -1);
    }
}

// ------------------------------------------------------------------ image format

// What the lower half shows for the chosen format.
struct LowerHalf {
    std::vector<std::string> pixelFormats;
    std::string pixelChoice;
    bool optionEnabled, optionChecked, qualityEnabled, okEnabled;
    std::string quality;
};

// Copies everything out at once, as the next choice of a format refills the same controls. The
// values follow the struct's order of declaration; two of the bools swapped would still compile.
LowerHalf lowerHalf(HWND dialog) {
    return LowerHalf{comboItems(dialog, IDC_IMAGE_FORMAT_PIXELS),
                     comboChoice(dialog, IDC_IMAGE_FORMAT_PIXELS),
                     enabled(dialog, IDC_IMAGE_FORMAT_OPTION),
                     checked(dialog, IDC_IMAGE_FORMAT_OPTION),
                     enabled(dialog, IDC_IMAGE_FORMAT_QUALITY),
                     enabled(dialog, SKIN_OK),
                     itemText(dialog, IDC_IMAGE_FORMAT_QUALITY)};
}

TEST(ImageFormatDialog, ListsTheSavableFormatsAndRefillsThePixelFormatsOnEachChoice) {
    lmtest::ViewerWindow w("image_format_list");
    // A frameless popup away from the main window's place, so centring on the wrong window shows.
    // Having no border, its client area is the whole window, with its centre at (550, 400).
    HWND placeOn = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 300, 200, 500, 400, nullptr, nullptr,
                                   nullptr, nullptr);
    std::vector<std::string> formats;
    std::string preselected;
    LowerHalf png, jpeg, pic;
    int skinWidth = 0;
    POINT centre = {}, placeCentre = {};
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
        formats = comboItems(dialog, IDC_IMAGE_FORMAT_FORMAT);
        preselected = comboChoice(dialog, IDC_IMAGE_FORMAT_FORMAT);
        png = lowerHalf(dialog);
        chooseItem(dialog, IDC_IMAGE_FORMAT_FORMAT, "PIC / SOFTIMAGE (*.pic)");
        // PIC is read before JPEG on purpose: it leaves the option checked, and the JPEG reading
        // then proves that the next format clears it.
        pic = lowerHalf(dialog);
        chooseItem(dialog, IDC_IMAGE_FORMAT_FORMAT, "JPEG (*.jpg)");
        jpeg = lowerHalf(dialog);
        if (Surface* picture = skinPicture(w)) skinWidth = picture->width;
        RECT own, client;
        GetWindowRect(dialog, &own);
        GetClientRect(placeOn, &client);
        // Two points are mapped, the rectangle's two corners, from the popup's client coordinates
        // to the screen coordinates GetWindowRect gives.
        MapWindowPoints(placeOn, nullptr, reinterpret_cast<POINT*>(&client), 2);
        centre = centreOf(own);
        placeCentre = centreOf(client);
        // Gray at a quality below the range.
        chooseItem(dialog, IDC_IMAGE_FORMAT_PIXELS, "Gray (256 colors)");
        // Below the range, so OK must return 1, the lowest quality, as checked at the end.
        SetDlgItemTextA(dialog, IDC_IMAGE_FORMAT_QUALITY, "0");
    }}});
    // The format id goes in as the preselection and comes out as the choice. The other four fields
    // are -1 until OK fills them.
    SaveChoice record = {FORMAT_PNG, -1, -1, -1, -1};
    int rc = runImageFormatDialog(mainWindow, placeOn, &record);
    // Destroyed before the first ASSERT, whose early return would leave the popup on the screen
    // for later tests.
    DestroyWindow(placeOn);
    ASSERT_EQ(script.answered(), 1u) << "no dialog appeared";

    // PSD reads only and JAB lists no save formats: neither is offered.
    const std::vector<std::string> savable = {
        "BMP (*.bmp, *.ico, *.cur)", "DDS (*.dds)", "FNT (*.fnt)",
        "JPEG (*.jpg)", "PCX (*.pcx)", "PIC / SOFTIMAGE (*.pic)",
        "PNG (*.png)", "SGI (*.sgi, *.rgb, *.rgba, *.bw)", "TGA (*.tga)",
        "TIFF (*.tif)"};
    // Compares the order as well as the names.
    EXPECT_EQ(formats, savable);
    EXPECT_EQ(preselected, "PNG (*.png)");
    EXPECT_EQ(skinWidth, 439) << "the image-format background was not loaded";
    EXPECT_EQ(skinPicture(w), nullptr) << "the skin outlived the dialog";
    EXPECT_LE(std::abs(centre.x - placeCentre.x), 1);
    EXPECT_LE(std::abs(centre.y - placeCentre.y), 1);

    EXPECT_EQ(png.pixelFormats, (std::vector<std::string>{"8:8:8 RGB (24 bit)", "8:8:8:8 ARGB (32 bit)"}));
    EXPECT_EQ(png.pixelChoice, "8:8:8:8 ARGB (32 bit)");
    EXPECT_FALSE(png.optionEnabled);
    EXPECT_FALSE(png.optionChecked);
    EXPECT_FALSE(png.qualityEnabled);
    EXPECT_TRUE(png.okEnabled);
    // The quality field shows 100 even while it is disabled, and that value is what OK returns for
    // formats without a quality.
    EXPECT_EQ(png.quality, "100");

    EXPECT_EQ(pic.pixelChoice, "8:8:8:8 ARGB (32 bit)");
    EXPECT_TRUE(pic.optionEnabled);
    EXPECT_TRUE(pic.optionChecked);
    EXPECT_FALSE(pic.qualityEnabled);

    EXPECT_EQ(jpeg.pixelFormats,
              (std::vector<std::string>{"Gray (256 colors)", "8:8:8 RGB (24 bit)", "8:8:8:8 CMYK (32 bit)"}));
    EXPECT_EQ(jpeg.pixelChoice, "8:8:8 RGB (24 bit)");
    EXPECT_FALSE(jpeg.optionEnabled);
    EXPECT_FALSE(jpeg.optionChecked) << "PIC's option stayed checked";
    EXPECT_TRUE(jpeg.qualityEnabled);
    EXPECT_EQ(jpeg.quality, "100");

    EXPECT_EQ(rc, 0);
    EXPECT_EQ(record.formatId, FORMAT_JPEG);
    // For JPEG this number follows the list: Gray is 0, RGB 1 and CMYK 2, as the next test's cases
    // also show.
    EXPECT_EQ(record.saveFormat, 0);
    EXPECT_EQ(record.bits, 8);
    EXPECT_EQ(record.option, 0);
    EXPECT_EQ(record.quality, 1);
}

TEST(ImageFormatDialog, OkReturnsTheChoiceWithTheQualityClamped) {
    lmtest::ViewerWindow w("image_format_ok");
    struct Case {
        const char* name;
        int preselect;
        std::function<void(HWND)> change;
        SaveChoice expected;
    } cases[] = {
        {"JPEG above the range", FORMAT_JPEG,
         [](HWND d) { SetDlgItemTextA(d, IDC_IMAGE_FORMAT_QUALITY, "500"); },
         {FORMAT_JPEG, 1, 24, 0, 100}},
        {"JPEG in the range, CMYK", FORMAT_JPEG,
         [](HWND d) {
             chooseItem(d, IDC_IMAGE_FORMAT_PIXELS, "8:8:8:8 CMYK (32 bit)");
             SetDlgItemTextA(d, IDC_IMAGE_FORMAT_QUALITY, "85");
         },
         {FORMAT_JPEG, 2, 32, 0, 85}},
        {"PIC as it comes", FORMAT_PIC, [](HWND) {}, {FORMAT_PIC, 1, 32, 1, 100}},
        {"PIC without compression", FORMAT_PIC,
         [](HWND d) { SendMessageA(GetDlgItem(d, IDC_IMAGE_FORMAT_OPTION), BM_CLICK, 0, 0); },
         {FORMAT_PIC, 1, 32, 0, 100}},
        {"TGA 16 bit", FORMAT_TGA, [](HWND d) { chooseItem(d, IDC_IMAGE_FORMAT_PIXELS, "5:5:5 RGB (16 bit)"); },
         {FORMAT_TGA, 1, 16, 0, 100}},
        // A format that cannot be saved preselects the first of the list.
        {"PSD", FORMAT_PSD, [](HWND) {}, {FORMAT_BMP, 6, 32, 0, 100}},
        {"JAB", FORMAT_JAB, [](HWND) {}, {FORMAT_BMP, 6, 32, 0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Enter in the format list.
        DialogScript script({{IDOK, "", [&](HWND dialog) {
            c.change(dialog);
            // With the focus in the list, no button is the focused one, and IDOK must still count
            // as OK.
            focusOn(dialog, IDC_IMAGE_FORMAT_FORMAT);
        }}});
        SaveChoice record = {c.preselect, -1, -1, -1, -1};
        int rc = runImageFormatDialog(mainWindow, mainWindow, &record);
        ASSERT_EQ(script.answered(), 1u) << "no dialog appeared";
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(record.formatId, c.expected.formatId);
        EXPECT_EQ(record.saveFormat, c.expected.saveFormat);
        EXPECT_EQ(record.bits, c.expected.bits);
        EXPECT_EQ(record.option, c.expected.option);
        EXPECT_EQ(record.quality, c.expected.quality);
    }
}

TEST(ImageFormatDialog, CancelAndEscapeLeaveTheRecord) {
    lmtest::ViewerWindow w("image_format_cancel");
    for (const Ending& ending : ENDINGS) {
        // Only the endings that cancel apply here; the others would accept the dialog and fill the
        // record.
        if (ending.result == 0) continue;
        SCOPED_TRACE(ending.name);
        DialogScript script({{ending.command, "", [&](HWND dialog) {
            // A pending change of format, so that an untouched record proves the choice was
            // dropped and not merely never made.
            chooseItem(dialog, IDC_IMAGE_FORMAT_FORMAT, "TIFF (*.tif)");
            if (ending.focus) focusOn(dialog, ending.focus);
        }}});
        SaveChoice record = {FORMAT_PNG, -1, -1, -1, -1};
        int rc = runImageFormatDialog(mainWindow, mainWindow, &record);
        ASSERT_EQ(script.answered(), 1u) << "no dialog appeared";
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(record.formatId, FORMAT_PNG);
        EXPECT_EQ(record.saveFormat, -1);
        EXPECT_EQ(record.quality, -1);
    }
}

}  // namespace
