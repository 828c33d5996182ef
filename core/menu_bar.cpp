/*
 * Reads and changes the grey and check state of menu items by command id, working on the menu
 * handle that attach must have fetched first.
 */
#include "core/menu_bar.h"

static const UINT MISSING_ITEM = 0xFFFFFFFFu;

int MenuBar::isEnabled(int id) const {
    UINT state = GetMenuState(menu_, static_cast<UINT>(id), MF_BYCOMMAND);
    // The missing-item value has every bit set, so without this test an absent item would pass as
    // checked below.
    if (state == MISSING_ITEM) return 0;
    return (state & (MF_GRAYED | MF_DISABLED)) ? 0 : 1;
}

void MenuBar::enable(int id, int on) {
    EnableMenuItem(menu_, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

int MenuBar::isChecked(int id) const {
    UINT state = GetMenuState(menu_, static_cast<UINT>(id), MF_BYCOMMAND);
    if (state == MISSING_ITEM) return 0;
    return (state & MF_CHECKED) ? 1 : 0;
}

void MenuBar::setChecked(int id, int on) {
    CheckMenuItem(menu_, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

int MenuBar::toggleChecked(int id) {
    int on = isChecked(id) ? 0 : 1;
    setChecked(id, on);
    return on;
}
