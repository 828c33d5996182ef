// The main window's menu, by command id.
#pragma once

#include <windows.h>

class MenuBar {
public:
    MenuBar() : menu_(nullptr) {}
    void attach(HWND window) { menu_ = GetMenu(window); }
    // 1 when the item is neither greyed nor disabled (a missing item is not enabled).
    int isEnabled(int id) const;
    // Enabled, or greyed when off.
    void enable(int id, int on);
    int isChecked(int id) const;
    void setChecked(int id, int on);
    // 1 when the item carries the check mark afterwards.
    int toggleChecked(int id);
    HMENU handle() const { return menu_; }

private:
    HMENU menu_;
};
