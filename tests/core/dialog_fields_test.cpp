// Dialog fields are clamped to their ranges with the bound written back, list
// boxes scroll to their widest item, the list view fills its columns, and
// modeless dialogs dock beside their owner and take their own messages.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>

#include "core/dialog_fields.h"
#include "core/list_view.h"
#include "core/modeless_dialog.h"
#include "tests/core/test_window.h"
#include "tests/support/dialog_script.h"
#include "tests/support/wide_names.h"

namespace {

// With WS_CHILD, the menu argument of CreateWindowExA carries the control's id, so these numbers
// are what GetDlgItem and the functions under test look the controls up by. They must differ from
// one another.
const int FIELD_ID = 1012;
const int CHECK_ID = 1040;
const int LIST_ID = 1032;

// Gives each test an ordinary window with an edit, a check box and a list box. It need not be a
// real dialog, because the dialog item calls work on any parent whose children have ids.
// Googletest builds a new fixture for every test, so no text or check state carries over.
class DialogFields : public testing::Test {
protected:
    DialogFields() : dialog_("LmFieldsTest", nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 300, 200) {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 5, 5, 100, 20, dialog_.handle(),
                        reinterpret_cast<HMENU>(FIELD_ID), instance, nullptr);
        CreateWindowExA(0, "BUTTON", "check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 30, 100,
                        20, dialog_.handle(), reinterpret_cast<HMENU>(CHECK_ID), instance, nullptr);
        // WS_HSCROLL gives the list box the horizontal scroll bar that its extent controls.
        CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_HSCROLL, 5, 55, 100, 80,
                        dialog_.handle(), reinterpret_cast<HMENU>(LIST_ID), instance, nullptr);
    }
    HWND dialog() const { return dialog_.handle(); }
    // Reads at most 63 bytes and cuts off the rest, which is enough for the number fields. The
    // tests of long texts compare what readWholeField returns instead.
    std::string fieldText() const {
        char text[64] = {};
        GetDlgItemTextA(dialog(), FIELD_ID, text, sizeof text);
        return text;
    }

    lmtest::TestWindow dialog_;
};

TEST_F(DialogFields, IntegerFieldOutsideItsRangeGetsTheBoundWrittenBack) {
    // A result of 1 means the field was corrected, 0 that it was left as it was. Both bounds
    // belong to the range: "1600" is kept while "1601" becomes 1600. Text without a number ends at
    // the lower bound, so "abc" gives 1.
    const struct {
        const char* text;
        int result;
        int value;
        const char* after;
    } cases[] = {
        {"0", 1, 1, "1"},        {"1601", 1, 1600, "1600"}, {"-5", 1, 1, "1"},
        {"abc", 1, 1, "1"},      {"1", 0, 1, "1"},          {"1600", 0, 1600, "1600"},
        {"800", 0, 800, "800"},
    };
    for (const auto& c : cases) {
        SetDlgItemTextA(dialog(), FIELD_ID, c.text);
        // -99 lies outside the range, so a call that never stores a value shows up in the check
        // below.
        int value = -99;
        EXPECT_EQ(clampIntField(dialog(), FIELD_ID, 1, 1600, &value), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(fieldText(), c.after) << c.text;
    }
    // A reader that gave 0 for a minus sign would still pass the "-5" row, since 0 is clamped to
    // 1. Here 0 lies inside -10 to 10, so only a signed read yields -7.
    SetDlgItemTextA(dialog(), FIELD_ID, "-7");
    int value = 0;
    EXPECT_EQ(clampIntField(dialog(), FIELD_ID, -10, 10, &value), 0) << "signed values";
    EXPECT_EQ(value, -7);
}

TEST_F(DialogFields, FloatFieldIsClampedAndWrittenBackWithTwoDecimals) {
    // Only a corrected field is rewritten with two decimals: "12.5" stays as typed and does not
    // become "12.50". The values are exactly representable as floats, which is why they can be
    // compared with EXPECT_EQ.
    const struct {
        const char* text;
        int result;
        const char* after;
        float read;
    } cases[] = {
        {"0.5", 1, "1.00", 1.0f},
        {"2000", 1, "1600.00", 1600.0f},
        {"12.5", 0, "12.5", 12.5f},
        {"zoom", 1, "1.00", 1.0f},
    };
    for (const auto& c : cases) {
        SetDlgItemTextA(dialog(), FIELD_ID, c.text);
        EXPECT_EQ(clampFloatField(dialog(), FIELD_ID, 1.0f, 1600.0f), c.result) << c.text;
        EXPECT_EQ(fieldText(), c.after) << c.text;
        // Read after the clamp, so this sees the text written back: "2000" has become "1600.00"
        // and reads as 1600.
        EXPECT_EQ(readFloatField(dialog(), FIELD_ID), c.read) << c.text;
    }
    // Without a clamp first, text that holds no number reads as 0.
    SetDlgItemTextA(dialog(), FIELD_ID, "no number");
    EXPECT_EQ(readFloatField(dialog(), FIELD_ID), 0.0f);
}

// A path or a name is taken whole or not at all: its bytes with its end must
// fit, a double-byte character counting two, whatever the edit counts.
TEST_F(DialogFields, AWholeFieldFitsInBytesOrIsRefusedEmpty) {
    // The order of the three steps matters. names260 copies the 129 pairs before the "a" is added,
    // so it has 258 + 2 = 260 bytes, while names259 has 258 + 1 = 259. With the terminating null
    // the first needs 261 bytes and is refused; the second needs exactly the 260 there are.
    std::string names259, names260;
    for (int i = 0; i < 129; ++i) names259 += "\x96\xBC";  // 名
    names260 = names259 + "\x96\xBC";
    names259 += "a";
    const struct {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"259 single bytes", std::string(259, 'a'), 0},
        {"260 single bytes", std::string(260, 'a'), 1},
        {"129 double and 1 single", names259, 0},
        {"130 double: 130 characters, 260 bytes", names260, 1},
        {"far past the buffer", std::string(5000, 'b'), 1},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SetDlgItemTextA(dialog(), FIELD_ID, c.text.c_str());
        char out[260];
        // The fill leaves no null anywhere in the buffer, so even a refusal has to write one
        // itself to give the empty string expected below.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(readWholeField(dialog(), FIELD_ID, out, sizeof out), c.result) << c.what;
        EXPECT_EQ(std::string(out), c.result == 0 ? c.text : std::string()) << c.what;
    }
}

// A field is read as it holds its text, and taken only where the code page
// spells that text exactly: never as the look-alike the ANSI call hands
// over (a backslash for the yen sign, "e" for "é", '?' for the others).
TEST_F(DialogFields, AWholeFieldIsTakenOnlyAsTheCodePageSpellsIt) {
    for (const lmtest::UnspellableName& u : lmtest::UNSPELLABLE_NAMES) {
        const std::wstring text = std::wstring(L"C:\\work\\") + u.name;
        SCOPED_TRACE(lmtest::traceOf(text));
        // The wide call puts the character into the field unchanged. SetDlgItemTextA would convert
        // it to the code page first, and the field would never hold the text under test.
        SetDlgItemTextW(dialog(), FIELD_ID, text.c_str());
        char out[260];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(readWholeField(dialog(), FIELD_ID, out, sizeof out), FIELD_UNSPELLABLE);
        EXPECT_STREQ(out, "");
    }
    // Japanese names, trail bytes 0x5C among them, are taken as they are.
    const struct {
        const wchar_t* text;
        // Compared byte for byte with what was read, so these narrow literals must be compiled in
        // the same code page that the field is read in.
        const char* read;
    } plain[] = {
        {L"C:\\work\\名前.bin", "C:\\work\\名前.bin"},
        {L"C:\\ソース\\表.bmp", "C:\\ソース\\表.bmp"},
        {L"ａｂｃ　全角", "ａｂｃ　全角"},
    };
    for (const auto& c : plain) {
        SCOPED_TRACE(c.read);
        SetDlgItemTextW(dialog(), FIELD_ID, c.text);
        char out[260];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(readWholeField(dialog(), FIELD_ID, out, sizeof out), 0);
        EXPECT_STREQ(out, c.read);
    }
}

// A text written as Shift_JIS takes them as their codes; a name refuses
// them (U+301C names another file than U+FF5E), saying which.
TEST_F(DialogFields, ATextFieldTakesTheCharactersJisHasOnceWhereANameFieldRefusesThem) {
    for (size_t i = 0; lmtest::JIS_ONCE[i]; ++i) {
        const wchar_t character = lmtest::JIS_ONCE[i];
        // The codes lie in the same order as the characters, two bytes each: the character at
        // index 3 has its code at bytes 6 and 7.
        const std::string code(lmtest::JIS_ONCE_CODES + 2 * i, 2);
        const std::wstring text = std::wstring(L"a") + character + L"\u8868b";  // 表: trail byte 0x5C
        SCOPED_TRACE(lmtest::traceOf(text));
        SetDlgItemTextW(dialog(), FIELD_ID, text.c_str());
        char out[64];
        // 7 is neither 0 nor one of the characters, so the check for 0 proves that a successful
        // call resets the value too.
        unsigned int refused = 7;
        EXPECT_EQ(readWholeField(dialog(), FIELD_ID, out, sizeof out, FIELD_TEXT, &refused), 0);
        // The "b" is a literal of its own because a hex escape takes in every hex digit that
        // follows: "\x5Cb" would be read as one escape.
        EXPECT_EQ(std::string(out), "a" + code + "\x95\x5C" + "b");
        EXPECT_EQ(refused, 0u);
        // The call before left its text in the buffer; the fill makes sure the empty string comes
        // from the refusal.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(readWholeField(dialog(), FIELD_ID, out, sizeof out, FIELD_NAME, &refused), FIELD_UNSPELLABLE);
        EXPECT_STREQ(out, "");
        EXPECT_EQ(refused, static_cast<unsigned int>(character));
    }
    // The code page's own characters of those codes are taken by both; the
    // others it cannot spell are refused by both, the first one named.
    const struct {
        // The refused values are code points, 0 when the text is taken. In the third row a name
        // stops at U+301C, but a text takes that character and stops at the yen sign, 0xA5. In the
        // last row the emoji is two wchar_t units on Windows, yet it is reported as the one code
        // point 0x1F600.
        const wchar_t* text;
        const char* read;  // "" when refused
        unsigned int nameRefused, textRefused;
    } cases[] = {
        {L"\uFF5E\u2225\uFF0D\uFFE0\uFFE1\uFFE2\u2015", lmtest::JIS_ONCE_CODES, 0, 0},
        {L"caf\u00E9 \u00A5", "", 0xE9, 0xE9},
        {L"\u301Cx\u00A5", "", 0x301C, 0xA5},
        {L"a\U0001F600\u00E9", "", 0x1F600, 0x1F600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(lmtest::traceOf(c.text));
        SetDlgItemTextW(dialog(), FIELD_ID, c.text);
        for (int kind : {FIELD_NAME, FIELD_TEXT}) {
            char out[64];
            unsigned int refused = 7;
            const int rc = readWholeField(dialog(), FIELD_ID, out, sizeof out, kind, &refused);
            EXPECT_EQ(rc, c.read[0] ? 0 : FIELD_UNSPELLABLE) << kind;
            EXPECT_STREQ(out, c.read) << kind;
            EXPECT_EQ(refused, kind == FIELD_NAME ? c.nameRefused : c.textRefused) << kind;
        }
    }
}

TEST_F(DialogFields, CheckBoxesReadAndSetTheirState) {
    EXPECT_EQ(isButtonChecked(dialog(), CHECK_ID), 0);
    setButtonChecked(dialog(), CHECK_ID, 1);
    EXPECT_EQ(isButtonChecked(dialog(), CHECK_ID), 1);
    // Asks Windows directly, so the setter and the getter cannot agree with each other on a wrong
    // state.
    EXPECT_EQ(IsDlgButtonChecked(dialog(), CHECK_ID), static_cast<UINT>(BST_CHECKED));
    setButtonChecked(dialog(), CHECK_ID, 0);
    EXPECT_EQ(isButtonChecked(dialog(), CHECK_ID), 0);
}

TEST_F(DialogFields, ListBoxExtentIsItsWidestItemPlusTheMargin) {
    HWND list = GetDlgItem(dialog(), LIST_ID);
    const char* items[] = {"short", "a much longer line of text than the others", "mid length"};
    for (const char* item : items) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    fitListBoxExtent(dialog(), LIST_ID, 8);

    HDC dc = GetDC(list);
    // The width has to be measured in the list box's own font. WM_GETFONT gives null while a
    // control uses the system font; SelectObject then changes nothing, and the device context
    // keeps that font, its default.
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
    SIZE widest = {};
    GetTextExtentPoint32A(dc, items[1], static_cast<int>(strlen(items[1])), &widest);
    SelectObject(dc, previous);
    ReleaseDC(list, dc);
    EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), widest.cx + 8);

    // An item longer than any fixed buffer is measured whole.
    std::string huge(3000, 'W');
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(huge.c_str()));
    fitListBoxExtent(dialog(), LIST_ID, 8);
    // 3000 wide letters against 42 mixed ones come to some 70 times the width. Asking for 10
    // leaves room for any font, yet fails if the extent of the first call is still in place.
    EXPECT_GT(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), widest.cx * 10);
}

TEST(ListView, FillsColumnsItemsAndSubItems) {
    // Registers the list view's window class, which has to exist before create can make the
    // window.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    lmtest::TestWindow parent("LmListViewTest", nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 400, 300);
    ListView view;
    ASSERT_EQ(view.create(GetModuleHandleA(nullptr), parent.handle(), 0, 0, 380, 260), 0);
    EXPECT_EQ(GetDlgCtrlID(view.window()), 100);
    EXPECT_TRUE(GetWindowLongA(view.window(), GWL_STYLE) & LVS_REPORT);
    // The list view's own extended styles are not among the window's style bits and are only given
    // by this message.
    DWORD extended = static_cast<DWORD>(SendMessageA(view.window(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_EQ(extended & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT),
              static_cast<DWORD>(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT));
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(
        SendMessageA(view.window(), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 4) << "missing icons keep their slots";

    view.addColumn("\x8D\x80\x96\xDA", 120, 0);  // 項目
    view.addColumn("\x8F\xEE\x95\xF1", 200, 1);  // 情報
    // addItem returns the index of the new row. The two rows are given images 0 and 2, which the
    // image checks below tell apart.
    EXPECT_EQ(view.addItem("ISO", 0), 0);
    EXPECT_EQ(view.addItem("F", 2), 1);
    view.setItemText(1, 1, "2.8");

    char text[64] = {};
    // LVM_GETITEMTEXTA takes the row from its wParam, here 1, and only the column and the buffer
    // from the structure.
    LVITEMA item = {};
    item.iSubItem = 1;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(view.window(), LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, "2.8");
    LVITEMA image = {};
    image.mask = LVIF_IMAGE;
    image.iItem = 1;
    SendMessageA(view.window(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&image));
    EXPECT_EQ(image.iImage, 2);
    image.iItem = 0;
    SendMessageA(view.window(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&image));
    EXPECT_EQ(image.iImage, I_IMAGENONE) << "image 0 is never shown";
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH;
    EXPECT_TRUE(SendMessageA(view.window(), LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(column.cx, 200);

    // The handle is copied first, so that the last check does not depend on what window() gives
    // after destroy.
    HWND window = view.window();
    view.destroy();
    EXPECT_FALSE(IsWindow(window));
}

TEST(ModelessDialog, DocksBesideTheOwnerWithoutResizing) {
    // Neither is a window the X side manages: such a window takes seconds to vanish.
    lmtest::TestWindow owner("LmDockOwner", nullptr, WS_OVERLAPPEDWINDOW, 200, 150, 400, 300);
    lmtest::TestWindow tool("LmDockTool", nullptr, WS_POPUP, 0, 0, 150, 220);
    ModelessDialog slot;
    EXPECT_EQ(slot.placeBeside(owner.handle(), 1, 0, 0), 0) << "nothing while closed";
    slot.setWindow(tool.handle());

    RECT ownerRect = {};
    GetWindowRect(owner.handle(), &ownerRect);
    // The two axes use different edges of the owner: the left position is measured from its outer
    // frame, the top from its client area, below the caption.
    POINT origin = {0, 0};
    ClientToScreen(owner.handle(), &origin);
    // The rows must run in this order, as the last one starts from where the third left the
    // window. For an owner reaching from 200 to 600, the left edges are 600, 200 - 150 = 50, 607
    // and then 607 + 5 = 612.
    const struct {
        int side, dx, dy, left;
    } cases[] = {
        {1, 0, 0, ownerRect.right},
        {-1, 0, 0, ownerRect.left - 150},
        {1, 7, 9, ownerRect.right + 7},
        {0, 5, 0, ownerRect.right + 7 + 5},  // other sides keep the left edge
    };
    for (const auto& c : cases) {
        EXPECT_EQ(slot.placeBeside(owner.handle(), c.side, c.dx, c.dy), 1);
        RECT rect = {};
        GetWindowRect(tool.handle(), &rect);
        EXPECT_EQ(rect.left, c.left) << "side " << c.side;
        EXPECT_EQ(rect.top, origin.y + c.dy) << "side " << c.side;
        EXPECT_EQ(rect.right - rect.left, 150);
        EXPECT_EQ(rect.bottom - rect.top, 220);
    }
    EXPECT_TRUE(IsWindowVisible(tool.handle()));
    slot.clearWindow();
    EXPECT_EQ(slot.isOpen(), 0);
}

INT_PTR CALLBACK emptyDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    // TRUE on WM_INITDIALOG lets Windows set the initial focus; FALSE leaves every other message
    // to the default dialog handling.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// A dialog without controls, from a template in memory.
HWND createEmptyDialog() {
    // A dialog template must be aligned to four bytes. The zeros matter as well: they give a
    // control count of 0, and the style below has no DS_SETFONT, so no font data is expected after
    // the title.
    alignas(4) WORD layout[32] = {};
    DLGTEMPLATE* dialog = reinterpret_cast<DLGTEMPLATE*>(layout);
    dialog->style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog->cx = 100;
    dialog->cy = 60;
    // Menu, class and title words stay 0 after the fixed part.
    return CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialog, nullptr, emptyDialogProc, 0);
}

TEST(ModelessDialog, SlotsTakeOnlyTheirOwnDialogsMessages) {
    HWND dialog = createEmptyDialog();
    ASSERT_NE(dialog, nullptr);
    lmtest::TestWindow other("LmDockOwner", nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 150, 120);
    // The messages are built by hand and never posted, so no message loop is needed. Tab is a key
    // that dialog handling takes for itself.
    MSG forTool = {dialog, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    MSG forOther = {other.handle(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_EQ(routeModelessDialogMessage(&forTool), 0) << "every slot starts empty";

    modelessDialogs[SLOT_FONT_CONVERT].setWindow(dialog);
    EXPECT_EQ(routeModelessDialogMessage(&forTool), 1);
    EXPECT_EQ(routeModelessDialogMessage(&forOther), 0);
    // The same message is refused by a slot that does not hold this dialog, so a match depends on
    // the slot's own window.
    EXPECT_EQ(modelessDialogs[SLOT_EFFECT_DIALOG].isDialogMessage(&forTool), 0);
    // The slots are shared by the whole process, so this one is emptied before its dialog is
    // destroyed; a later test would otherwise find a dead handle in it.
    modelessDialogs[SLOT_FONT_CONVERT].clearWindow();
    EXPECT_EQ(routeModelessDialogMessage(&forTool), 0);
    DestroyWindow(dialog);
}

}  // namespace

namespace {

// The colour chooser answered with a button from its own message loop, once
// it is up.
int runColourChooser(HWND owner, int button, int* red, int* green, int* blue, int* alpha) {
    // Has to exist before chooseColor is called, since that call does not return until the dialog
    // has been answered.
    lmtest::DialogScript answer(button);
    int result = chooseColor(owner, red, green, blue, alpha);
    EXPECT_TRUE(answer.finish()) << "no colour chooser appeared";
    return result;
}

TEST(ColourChooser, StartsFromBlackAndReportsCancel) {
    lmtest::TestWindow owner("LmColourOwner", nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
    // Any value but 0 would do: after OK all four must be 0, which shows that the chooser does not
    // start from the colour passed in.
    int red = 7, green = 7, blue = 7, alpha = 7;
    EXPECT_EQ(runColourChooser(owner.handle(), IDCANCEL, &red, &green, &blue, &alpha), 1);
    EXPECT_EQ(red, 7) << "a cancel leaves the colour alone";
    EXPECT_EQ(runColourChooser(owner.handle(), IDOK, &red, &green, &blue, &alpha), 0);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(blue, 0);
    EXPECT_EQ(alpha, 0);
}

}  // namespace
