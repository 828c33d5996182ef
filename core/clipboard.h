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

// Where readClipboardBitmap puts the pixels: given the bitmap's size, a block
// of at least width * height * 4 bytes, or null to give up.
typedef void* (*ClipboardPixelBlock)(void* context, int width, int height);
// The clipboard's CF_BITMAP as top-down rows without padding: a bitmap of 16
// or more bits per pixel in its own depth, one of fewer bits (a palette
// bitmap) as 32-bit pixels; *bits is the depth of the rows. 0 read; -1 when
// there is no bitmap or the clipboard cannot be opened; 1 when it cannot be
// read (no block given, a size of no pixels).
int readClipboardBitmap(HWND owner, ClipboardPixelBlock blockFor, void* context, int* width, int* height,
                        int* bits);
