// The text a right click puts on the clipboard: the cursor's picture
// position and the colour shown under it.
#pragma once

#include <cstdint>

// The parts asked for.
const int CURSOR_INFO_POSITION = 1;  // "10, 20"
const int CURSOR_INFO_DECIMAL = 2;   // "255,   0,   0"
const int CURSOR_INFO_HEX = 4;       // "0x00FF0000"

// Each part asked for, joined by ", "; the colour parts only when the
// cursor is inside the view (pixel: the view's BGRA word, alpha ignored).
// The length of the text; 0 when there is nothing to copy.
int formatCursorInfo(char* text, int size, int parts, int x, int y, int insideView, std::uint32_t pixel);
