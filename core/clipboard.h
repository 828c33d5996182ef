// Text and bitmaps on the clipboard. The owner window is the one that opens it.
#pragma once

#include <windows.h>

// CF_TEXT; 1 for an empty text or when the memory or the clipboard cannot be had.
int copyTextToClipboard(HWND owner, const char* text);
// CF_BITMAP, replacing the clipboard's contents. On success the clipboard owns the
// bitmap; on failure (1) it stays the caller's.
int putBitmapOnClipboard(HWND owner, HBITMAP bitmap);
// Size of the clipboard's CF_BITMAP; 1 when there is none.
int clipboardBitmapSize(HWND owner, int* width, int* height);
