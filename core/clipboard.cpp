#include "core/clipboard.h"

#include <cstring>

#include "core/back_buffer.h"

int copyTextToClipboard(HWND owner, const char* text) {
    if (!text || !text[0]) return 1;
    size_t size = std::strlen(text) + 1;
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
