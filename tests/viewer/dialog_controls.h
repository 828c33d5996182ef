// Reading and working the controls of a dialog the tests drive: the texts of
// fields and combo boxes, check marks, focus, typing and clicks as a user
// would make them (the notifications included).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace lmtest {

inline std::string itemText(HWND dialog, int id) {
    char text[260] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

inline bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
inline bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
inline bool readOnly(HWND dialog, int id) { return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & ES_READONLY) != 0; }

inline void focusOn(HWND dialog, int id) {
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

// The field gets the focus and the text, which notifies its change.
inline void typeInto(HWND dialog, int id, const char* text) {
    focusOn(dialog, id);
    SetDlgItemTextA(dialog, id, text);
}

// A button clicked: an automatic check box or radio button changes its mark,
// and the dialog hears of the click.
inline void click(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }
// A push button's command, handled before this returns (a chooser it opens
// is answered by then).
inline void press(HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// The items of a combo box or list box in order, and the text of the chosen one.
inline std::vector<std::string> controlItems(HWND dialog, int id, UINT countMessage, UINT textMessage) {
    std::vector<std::string> items;
    int count = static_cast<int>(SendDlgItemMessageA(dialog, id, countMessage, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[1024] = {};
        SendDlgItemMessageA(dialog, id, textMessage, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}
inline std::vector<std::string> comboItems(HWND dialog, int id) {
    return controlItems(dialog, id, CB_GETCOUNT, CB_GETLBTEXT);
}
inline std::vector<std::string> listBoxItems(HWND dialog, int id) {
    return controlItems(dialog, id, LB_GETCOUNT, LB_GETTEXT);
}
inline std::string comboChoice(HWND dialog, int id) {
    int item = static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
    std::vector<std::string> items = comboItems(dialog, id);
    return item >= 0 && item < static_cast<int>(items.size()) ? items[item] : std::string("(none)");
}
// Chooses an item as the user would: the selection, then its notification.
inline void chooseItem(HWND dialog, int id, const char* text) {
    HWND combo = GetDlgItem(dialog, id);
    int item = static_cast<int>(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(text)));
    SendMessageA(combo, CB_SETCURSEL, item, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

inline POINT centreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace lmtest
