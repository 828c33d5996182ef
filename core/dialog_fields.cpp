/*
 * Reads, limits and sets the controls of a dialog, found by dialog handle and control id; nothing
 * is kept between calls. The clamping functions write to a control only when its value lies
 * outside the range, so an accepted number stays as typed. Text for a path or name takes a
 * stricter way: it is read in wide characters, spelled in the code page, and handed over only when
 * it is spelled and fits whole.
 */
#include "core/dialog_fields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/file_system.h"
#include "core/open_questions.h"

// Room for the text of a float field; longer text is cut before it is parsed.
static const int FIELD_TEXT_SIZE = 1024;

int chooseColor(HWND owner, int* red, int* green, int* blue, int* alpha) {
    // The chooser requires an array of 16 custom colours. This one is local, so custom colours
    // last only while the dialog is open.
    COLORREF custom[16] = {};
    CHOOSECOLORA choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.rgbResult = RGB(0, 0, 0);
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN;
    QuestionHold question;
    // On cancel the four outputs keep what the caller had in them.
    if (!ChooseColorA(&choose)) return 1;
    *red = GetRValue(choose.rgbResult);
    *green = GetGValue(choose.rgbResult);
    *blue = GetBValue(choose.rgbResult);
    *alpha = 0;
    return 0;
}

void fitListBoxExtent(HWND dialog, int listBoxId, int margin) {
    HWND list = GetDlgItem(dialog, listBoxId);
    if (!list) return;
    HDC dc = GetDC(list);
    if (!dc) return;
    // A null font means the list box draws in the system font, which a fresh device context
    // already has selected.
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    int widest = 0;
    std::vector<char> text;
    for (int i = 0; i < count; i++) {
        LRESULT length = SendMessageA(list, LB_GETTEXTLEN, i, 0);
        if (length == LB_ERR) continue;
        // Sized to the item: LB_GETTEXT takes no buffer size.
        text.assign(static_cast<size_t>(length) + 1, '\0');
        length = SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        if (length == LB_ERR) continue;
        SIZE size = {};
        if (GetTextExtentPoint32A(dc, text.data(), static_cast<int>(length), &size) && size.cx > widest)
            widest = size.cx;
    }
    // The font belongs to the list box, so the context gets its former font back before it is
    // released.
    if (previous) SelectObject(dc, previous);
    ReleaseDC(list, dc);
    SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + margin), 0);
}

int clampIntField(HWND dialog, int id, int minimum, int maximum, int* out) {
    BOOL isNumber = FALSE;
    // Text that is no number, or one too large for an int, clears isNumber. With a range of 1 to
    // 10, "abc" counts as 0, so 1 is written back and 1 returned.
    int value = static_cast<int>(GetDlgItemInt(dialog, id, &isNumber, TRUE));
    if (!isNumber) value = 0;
    int bound = value < minimum ? minimum : value > maximum ? maximum : value;
    if (out) *out = bound;
    if (bound == value) return 0;
    SetDlgItemInt(dialog, id, static_cast<UINT>(bound), TRUE);
    return 1;
}

float readFloatField(HWND dialog, int id) {
    char text[FIELD_TEXT_SIZE] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    // atof stops at the first character that cannot continue the number: "12px" reads as 12.
    float value = static_cast<float>(std::atof(text));
    // NaN compares false with both bounds, so it would pass clampFloatField as a value in range.
    return std::isnan(value) ? 0.0f : value;
}

int clampFloatField(HWND dialog, int id, float minimum, float maximum) {
    float value = readFloatField(dialog, id);
    float bound;
    if (value < minimum) bound = minimum;
    else if (value > maximum) bound = maximum;
    else return 0;
    // The largest float has 39 digits before the point; with sign, point, two decimals and NUL it
    // still fits.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bound));
    SetDlgItemTextA(dialog, id, text);
    return 1;
}

int readWholeField(HWND dialog, int id, char* out, int size, int kind, unsigned int* refused) {
    if (refused) *refused = 0;
    if (size > 0) out[0] = 0;
    HWND field = GetDlgItem(dialog, id);
    if (!field || size <= 0) return 1;
    // The length may count more characters than the text has, never fewer;
    // the buffer is grown while the text fills it, in case it still did.
    size_t room = static_cast<size_t>(GetWindowTextLengthW(field)) + 2;
    std::vector<wchar_t> text;
    for (;;) {
        text.assign(room, L'\0');
        GetWindowTextW(field, text.data(), static_cast<int>(room));
        // Stops only when a unit beyond the NUL is left over: "abc" in a room of 5 needs 4. Text
        // that fills the room may have been cut, so it is read again with twice the room.
        if (static_cast<size_t>(lstrlenW(text.data())) + 1 < room) break;
        room *= 2;
    }
    // The ANSI call would hand over a best-fit look-alike of what is shown.
    std::vector<char> spelled(2 * static_cast<size_t>(lstrlenW(text.data())) + 1);
    const int asText = kind == FIELD_TEXT;
    if ((asText ? spellShiftJisText(text.data(), spelled.data(), spelled.size())
                : spellSystemName(text.data(), spelled.data(), spelled.size())) != 0) {
        if (refused) *refused = firstUnspellableChar(text.data(), asText);
        return FIELD_UNSPELLABLE;
    }
    size_t length = std::strlen(spelled.data());
    // Counted in bytes after spelling: a size of 260 takes at most 259 bytes and the NUL.
    if (length + 1 > static_cast<size_t>(size)) return 1;
    std::memcpy(out, spelled.data(), length + 1);
    return 0;
}

int isButtonChecked(HWND dialog, int id) {
    // The third state of a three-state box, BST_INDETERMINATE, counts as not checked.
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
}

void setButtonChecked(HWND dialog, int id, int state) {
    CheckDlgButton(dialog, id, state ? BST_CHECKED : BST_UNCHECKED);
}
