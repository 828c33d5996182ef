/*
 * Puts text or a bitmap on the clipboard and reads a bitmap back through a temporary BackBuffer.
 * Each function opens the clipboard itself and closes it again on the paths after a successful
 * open. Handles from GetClipboardData belong to the clipboard, so they are used only while it is
 * open and are never deleted here.
 */
#include "core/clipboard.h"

#include <cstring>

#include "core/back_buffer.h"

int copyTextToClipboard(HWND owner, const char* text) {
    if (!text || !text[0]) return 1;
    size_t size = std::strlen(text) + 1;
    // SetClipboardData requires movable memory, unlocked again before it is handed over.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!memory) return 1;
    void* bytes = GlobalLock(memory);
    if (!bytes) {
        GlobalFree(memory);
        return 1;
    }
    std::memcpy(bytes, text, size);
    GlobalUnlock(memory);
    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return 1;
    }
    EmptyClipboard();
    int failed = SetClipboardData(CF_TEXT, memory) ? 0 : 1;
    CloseClipboard();
    // After a success the system owns the memory, so it is freed only on failure.
    if (failed) GlobalFree(memory);
    return failed;
}

int putBitmapOnClipboard(HWND owner, HBITMAP bitmap) {
    if (!OpenClipboard(owner)) return 1;
    EmptyClipboard();
    int failed = SetClipboardData(CF_BITMAP, bitmap) ? 0 : 1;
    CloseClipboard();
    return failed;
}

int clipboardBitmapSize(HWND owner, int* width, int* height) {
    if (!OpenClipboard(owner)) return 1;
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    int failed = 1;
    if (bitmap) {
        BackBuffer buffer(owner);
        if (buffer.attach(bitmap) == 0) {
            buffer.getSize(width, height);
            failed = 0;
        }
    }
    CloseClipboard();
    return failed;
}

int readClipboardBitmap(HWND owner, ClipboardPixelBlock blockFor, void* context, int* width, int* height,
                        int* bits) {
    if (!IsClipboardFormatAvailable(CF_BITMAP) || !OpenClipboard(owner)) return -1;
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    // With a bitmap at hand, each failure below leaves 1.
    int result = bitmap ? 1 : -1;
    BackBuffer buffer(owner);
    if (bitmap && buffer.attach(bitmap) == 0) {
        int w = 0, h = 0;
        buffer.getSize(&w, &h);
        // Palette depths are read as 32 bits, so no colour table has to be returned.
        int depth = buffer.bitsPerPixel() < 16 ? 32 : buffer.bitsPerPixel();
        unsigned char* block = w > 0 && h > 0 && depth <= 32 ? static_cast<unsigned char*>(blockFor(context, w, h))
                                                             : nullptr;
        if (block && buffer.readPixels(block, depth) == 0) {
            // GetDIBits pads each row to 4 bytes; the rows are closed up in place.
            size_t row = static_cast<size_t>(w) * (depth / 8);
            size_t stride = (row + 3) & ~static_cast<size_t>(3);
            // Five pixels of 24 bits take 15 bytes but arrive 16 apart, so row 1 moves from 16 to
            // 15. Source and target overlap, hence memmove and top to bottom.
            for (int y = 1; y < h && stride != row; ++y) std::memmove(block + y * row, block + y * stride, row);
            *width = w;
            *height = h;
            *bits = depth;
            result = 0;
        }
    }
    // Deselects the clipboard's bitmap before closing; the destructor would run too late.
    buffer.release();
    CloseClipboard();
    return result;
}
