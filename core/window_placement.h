// Placing dialogs on their owner and keeping windows inside the work area.
#pragma once

#include <windows.h>

const int PLACE_CLIENT_ORIGIN = 0x1;  // relative to the owner's client area, else its window
const int PLACE_CENTRE = 0x2;         // centred, then kept inside the work area

// Moves (never resizes) the window and brings it to the top. With PLACE_CENTRE
// dx and dy are ignored; when the work area cannot be read the window stays.
void placeWindow(HWND owner, HWND window, int dx, int dy, int flags);
// 1 when the window had to be moved back inside the work area.
int clampWindowToWorkArea(HWND window);
