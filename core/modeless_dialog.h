// Modeless dialogs whose messages the main loop routes, and the program's
// seven slots for them.
#pragma once

#include <windows.h>

class ModelessDialog {
public:
    ModelessDialog() : window_(nullptr) {}
    ~ModelessDialog() { clearWindow(); }
    ModelessDialog(const ModelessDialog&) = delete;
    ModelessDialog& operator=(const ModelessDialog&) = delete;

    // Called by the dialog when it opens and when it closes.
    void setWindow(HWND window) { window_ = window; }
    void clearWindow() { window_ = nullptr; }
    HWND window() const { return window_; }
    int isOpen() const { return window_ ? 1 : 0; }
    // 1 when the dialog is open and took the message.
    int isDialogMessage(MSG* message);
    // Docks the dialog beside the owner, its top at the top of the owner's client
    // area plus dy: side 1 right of the owner, -1 left of it, else the left edge
    // stays; plus dx. Shown without activation. 0 when the dialog is not open, else 1.
    int placeBeside(HWND owner, int side, int dx, int dy);

private:
    HWND window_;
};

enum ModelessSlot {
    SLOT_EFFECT_DIALOG = 0,
    SLOT_FALLING_OBJECT = 1,
    SLOT_FILE_PACK = 2,
    SLOT_FONT_CONVERT = 3,
    SLOT_SCRIPT_COMPILE = 4,
    SLOT_DUMMY_FILE = 5,
    SLOT_PATH_GENERATOR = 6,
    MODELESS_SLOT_COUNT = 7
};

extern ModelessDialog modelessDialogs[MODELESS_SLOT_COUNT];

// Offers the message to the slots in order; 1 when one of them took it.
int routeModelessDialogMessage(MSG* message);
