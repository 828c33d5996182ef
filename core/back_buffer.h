// A memory device context with a bitmap in the display's format: the main
// window paints from it, and pictures cross to and from the clipboard
// through it. The bit depth describes the pixel blocks drawn in and read out.
#pragma once

#include <windows.h>

class BackBuffer {
public:
    explicit BackBuffer(HWND window);
    ~BackBuffer();
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    // 0 success, 1 when the window's device context or the bitmap cannot be had.
    int create(int width, int height, int bitsPerPixel, int marginX, int marginY);
    // Works on a bitmap that stays its owner's (such as the clipboard's).
    int attach(HBITMAP bitmap);
    void release();
    // Hands the own bitmap to a new owner (the clipboard); release then leaves it alone.
    HBITMAP takeBitmap();
    // The WM_PAINT handler of the window.
    void paint();
    // A top-down block of width x height pixels stretched inside the margins.
    void drawPixels(const void* pixels, int width, int height);
    // The whole bitmap as top-down rows of bitsPerPixel (or of the depth
    // asked), each padded to 4 bytes. 0 success, 1 failure.
    int readPixels(void* pixels, int asBitsPerPixel = 0);
    void getSize(int* width, int* height) const;
    int bitsPerPixel() const { return bits_; }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }

private:
    void setTransferFormat(int width, int height, int bits);

    // Room for a full colour table: GetDIBits writes one for depths up to 8 bits.
    struct TransferInfo {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    };

    HWND window_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
    int width_;
    int height_;
    int bits_;
    int attached_;
    int marginX_;
    int marginY_;
    TransferInfo info_;
};
