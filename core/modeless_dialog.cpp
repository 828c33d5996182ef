/*
 * Holds the table of modeless dialog slots, offers messages to the open ones, and positions a
 * dialog next to its owner window.
 */
#include "core/modeless_dialog.h"

ModelessDialog modelessDialogs[MODELESS_SLOT_COUNT];

int ModelessDialog::isDialogMessage(MSG* message) {
    if (!window_) return 0;
    return IsDialogMessageA(window_, message) ? 1 : 0;
}

int ModelessDialog::placeBeside(HWND owner, int side, int dx, int dy) {
    if (!window_) return 0;
    RECT ownerRect = {};
    RECT own = {};
    POINT clientOrigin = {0, 0};
    GetWindowRect(owner, &ownerRect);
    GetWindowRect(window_, &own);
    ClientToScreen(owner, &clientOrigin);
    int x = own.left;
    // With an owner spanning 500 to 900 and a dialog 300 wide, side 1 gives x 900 and side -1
    // gives 200, before dx.
    if (side == 1) x = ownerRect.right;
    else if (side == -1) x = ownerRect.left - (own.right - own.left);
    SetWindowPos(window_, nullptr, x + dx, clientOrigin.y + dy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return 1;
}

int routeModelessDialogMessage(MSG* message) {
    // Stops at the first taker; a message that was taken has already been processed and must not
    // be dispatched again.
    for (int slot = 0; slot < MODELESS_SLOT_COUNT; slot++)
        if (modelessDialogs[slot].isDialogMessage(message)) return 1;
    return 0;
}
