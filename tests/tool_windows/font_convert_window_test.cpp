// The Font Convert Module window as a user drives it: Convert with the
// sheet's BMP and pages asked for ends in silence when everything was
// written, names the sheet that is past the largest picture side in its own
// message box, and refuses an output whose sheet is the font file itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "resources/dev_tool_dialogs.h"
#include "shell/messages.h"
#include "tests/support/dialog_script.h"
#include "tests/support/window_shot.h"
#include "tests/support/wide_names.h"
#include "tests/tool_windows/tool_window_desk.h"
#include "tools/tool_windows.h"

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::messageBoxText;
using lmtest::messageBoxWideText;
using lmtest::pressButton;
using lmtest::readText;
using lmtest::writeText;

namespace {

HWND openWindow() { return lmtest::openToolWindow(openFontConvertModule, SLOT_FONT_CONVERT); }

void check(HWND window, int id, bool on) { CheckDlgButton(window, id, on ? BST_CHECKED : BST_UNCHECKED); }

TEST(FontConvertWindow, ConvertNamesTheExportsItCouldNotWriteAndRefusesASheetThatIsTheFontFile) {
    lmtest::ToolWindowDesk desk("font_convert_window");
    struct Case {
        const char* name;
        const char* output;  // in the desk's folder
        int perRow, bottom;
        bool texture;
        const char* sheet;   // the BMP beside the font file
        const char* shown;   // in the message; "" for none
    };
    const Case cases[] = {
        // Sheet and pages within the largest side: all written, nothing said.
        {"within", "within.fnt", 8, 0, true, "within.bmp", ""},
        // One glyph a row and tall cells: the sheet passes 32767 downwards.
        {"tall", "tall.fnt", 1, 400, false, "tall.bmp", "32767"},
        // A font file named *.bmp is its own sheet.
        {"same file", "a long font name.bmp", 8, 0, true, "a long font name.bmp", "same"},
    };
    HWND window = openWindow();
    ASSERT_TRUE(window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = desk.path(c.output), sheet = desk.path(c.sheet);
        const std::string older = "a file from before";
        writeText(sheet, older);
        SetDlgItemTextA(window, IDC_FONT_FACE, "IPAGothic");
        SetDlgItemTextA(window, IDC_FONT_POINTS, "16");
        SetDlgItemTextA(window, IDC_FONT_OUTPUT, output.c_str());
        const int ranges[] = {IDC_FONT_RANGE_KANA, IDC_FONT_RANGE_NON_KANJI, IDC_FONT_RANGE_KANJI_1,
                              IDC_FONT_RANGE_KANJI_2, IDC_FONT_RANGE_LATIN_EXT};
        for (int id : ranges) check(window, id, false);
        check(window, IDC_FONT_RANGE_LATIN, true);
        SetDlgItemInt(window, IDC_FONT_PER_ROW, static_cast<UINT>(c.perRow), TRUE);
        SetDlgItemInt(window, IDC_FONT_MARGIN_BOTTOM, static_cast<UINT>(c.bottom), TRUE);
        check(window, IDC_FONT_EXPORT_BMP, true);
        check(window, IDC_FONT_EXPORT_TEXTURE, c.texture);

        std::string text;
        DialogScript script({DialogStep{IDOK, "", [&](HWND box) { text = messageBoxText(box); }, "ZEQ32"}});
        pressButton(window, IDOK);
        // Convert returns once the conversion and any message are done.
        const bool spoke = script.answered() == 1;
        script.finish();
        EXPECT_TRUE(IsWindowEnabled(window));
        const std::string shown = c.shown;
        if (shown.empty()) {
            EXPECT_FALSE(spoke) << text;
            EXPECT_EQ(readText(output).substr(0, 4), std::string("KIB\0", 4));
            EXPECT_EQ(readText(sheet).substr(0, 2), "BM");
            EXPECT_EQ(readText(desk.path("within00.bmp")).substr(0, 2), "BM");
        } else if (shown == "same") {
            EXPECT_TRUE(spoke) << "no message";
            EXPECT_EQ(text, sameFileRefusal(sheet.c_str()));
            EXPECT_TRUE(readText(sheet) == older) << "the file was changed";
        } else {
            EXPECT_TRUE(spoke) << "no message";
            EXPECT_EQ(readText(output).substr(0, 4), std::string("KIB\0", 4)) << "the font file is written";
            EXPECT_TRUE(readText(sheet) == older) << "the older sheet was changed";
            EXPECT_NE(text.find(sheet + "\n"), std::string::npos) << text;
            EXPECT_NE(text.find(shown), std::string::npos) << text;
            EXPECT_NE(text.find("この変換で出力したものではありません"), std::string::npos) << text;
        }
    }
    pressButton(window, IDCANCEL);
}

// The chooser's font list, with the face picked as a click would.
void pickFace(HWND chooser, const wchar_t* face) {
    const int FACE_LIST = 0x470;  // the chooser's cmb1
    HWND list = GetDlgItem(chooser, FACE_LIST);
    const LRESULT item = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face));
    ASSERT_NE(item, CB_ERR) << "the chooser does not list the font";
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageW(chooser, WM_COMMAND, MAKEWPARAM(FACE_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Read through the ANSI chooser, "Café Sans" comes back as "Cafe Sans",
// another installed font, which the conversion would draw with unsaid. The
// face is read as the chooser holds it: one the code page cannot spell is
// refused in a box that names it, and nothing of the choice is taken; one
// it spells is taken as it is.
TEST(FontConvertWindow, TheFontChooserGivesItsOwnFaceOrRefusesItByName) {
    lmtest::ToolWindowDesk desk("font_chooser_face");
    const std::string fonts[] = {lmtest::fixturePath("fonts/cafe_accent_sans.ttf"),
                                 lmtest::fixturePath("fonts/cafe_sans.ttf")};
    for (const std::string& font : fonts) ASSERT_GT(AddFontResourceExA(font.c_str(), FR_PRIVATE, nullptr), 0) << font;
    HWND window = openWindow();
    ASSERT_TRUE(window);
    const struct {
        const wchar_t* face;
        std::wstring said;  // empty: nothing is said
        const char* field;  // the face field after
    } cases[] = {
        {L"Caf\u00E9 Sans", unspellableFontText(L"Caf\u00E9 Sans", 0xE9), "IPAGothic"},
        {L"Cafe Sans", std::wstring(), "Cafe Sans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(lmtest::traceOf(c.face));
        SetDlgItemTextA(window, IDC_FONT_FACE, "IPAGothic");
        SetDlgItemTextA(window, IDC_FONT_POINTS, "16");
        std::wstring said;
        SetDlgItemTextA(window, IDC_FONT_WEIGHT, "900");
        std::vector<DialogStep> steps = {{IDOK, "", [&](HWND chooser) { pickFace(chooser, c.face); }}};
        if (!c.said.empty())
            steps.push_back({IDOK, "", [&](HWND box) {
                                 said = messageBoxWideText(box);
                                 lmtest::saveWindowShot(box, lmtest::toolShotPath("font_face_refused.bmp"));
                             },
                             "ZEQ32"});
        DialogScript script(steps);
        pressButton(window, IDC_FONT_CHOOSE_FACE);
        EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
        EXPECT_EQ(lmtest::traceOf(said), lmtest::traceOf(c.said));
        EXPECT_EQ(lmtest::fieldText(window, IDC_FONT_FACE), c.field);
        // A refused choice leaves the other fields too.
        if (!c.said.empty()) {
            EXPECT_EQ(lmtest::fieldText(window, IDC_FONT_POINTS), "16");
            EXPECT_EQ(lmtest::fieldText(window, IDC_FONT_WEIGHT), "900");
        }
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    lmtest::saveWindowShot(window, lmtest::toolShotPath("font_face_taken.bmp"));
    pressButton(window, IDCANCEL);
    for (const std::string& font : fonts) RemoveFontResourceExA(font.c_str(), FR_PRIVATE, nullptr);
}

}  // namespace
