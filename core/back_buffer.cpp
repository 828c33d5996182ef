/*
 * Keeps an off-screen bitmap selected into a memory device context. Either create makes the bitmap
 * or attach borrows one; drawPixels then stretches pixel blocks into it, paint copies it to the
 * window and readPixels copies its bits out. The methods share one transfer header, which must
 * describe the current block's size and depth at each call. Whatever was selected before the
 * bitmap is kept, because it has to go back before the bitmap is deleted or handed on.
 */
#include "core/back_buffer.h"

#include <cstring>

BackBuffer::BackBuffer(HWND window)
    : window_(window), dc_(nullptr), bitmap_(nullptr), previous_(nullptr), width_(0), height_(0),
      bits_(0), attached_(0), marginX_(0), marginY_(0) {
    std::memset(&info_, 0, sizeof info_);
}

BackBuffer::~BackBuffer() { release(); }

void BackBuffer::setTransferFormat(int width, int height, int bits) {
    std::memset(&info_, 0, sizeof info_);
    info_.header.biSize = sizeof(BITMAPINFOHEADER);
    info_.header.biWidth = width;
    info_.header.biHeight = -height;  // top-down
    info_.header.biPlanes = 1;
    info_.header.biBitCount = static_cast<WORD>(bits);
    info_.header.biCompression = BI_RGB;
}

int BackBuffer::create(int width, int height, int bitsPerPixel, int marginX, int marginY) {
    release();
    HDC windowDc = GetDC(window_);
    if (!windowDc) return 1;
    dc_ = CreateCompatibleDC(windowDc);
    // Compatible with the window's context, not with dc_: a new memory context holds a monochrome
    // bitmap, and a match for it would be monochrome too.
    bitmap_ = dc_ ? CreateCompatibleBitmap(windowDc, width, height) : nullptr;
    ReleaseDC(window_, windowDc);
    if (!bitmap_) {
        release();
        return 1;
    }
    previous_ = SelectObject(dc_, bitmap_);
    width_ = width;
    height_ = height;
    bits_ = bitsPerPixel;
    marginX_ = marginX;
    marginY_ = marginY;
    attached_ = 0;
    setTransferFormat(width, height, bitsPerPixel);
    return 0;
}

int BackBuffer::attach(HBITMAP bitmap) {
    release();
    BITMAP description;
    if (!bitmap || !GetObjectA(bitmap, sizeof description, &description)) return 1;
    HDC windowDc = GetDC(window_);
    if (!windowDc) return 1;
    dc_ = CreateCompatibleDC(windowDc);
    ReleaseDC(window_, windowDc);
    if (!dc_) return 1;
    bitmap_ = bitmap;
    // Makes release deselect this bitmap without deleting it.
    attached_ = 1;
    previous_ = SelectObject(dc_, bitmap_);
    width_ = description.bmWidth;
    height_ = description.bmHeight;
    bits_ = description.bmBitsPixel;
    marginX_ = 0;
    marginY_ = 0;
    setTransferFormat(width_, height_, bits_);
    return 0;
}

void BackBuffer::release() {
    // A bitmap cannot be deleted while selected, so it comes out first and the context goes last.
    // The cleared handles make a second call, such as the destructor's, do nothing.
    if (dc_ && previous_) SelectObject(dc_, previous_);
    previous_ = nullptr;
    if (bitmap_ && !attached_) DeleteObject(bitmap_);
    bitmap_ = nullptr;
    attached_ = 0;
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
}

HBITMAP BackBuffer::takeBitmap() {
    HBITMAP bitmap = bitmap_;
    // The new owner needs a bitmap that is in no device context. The context itself stays until
    // release.
    if (dc_ && previous_) SelectObject(dc_, previous_);
    previous_ = nullptr;
    bitmap_ = nullptr;
    attached_ = 0;
    return bitmap;
}

void BackBuffer::paint() {
    PAINTSTRUCT ps;
    HDC target = BeginPaint(window_, &ps);
    // BeginPaint and EndPaint run even with nothing to copy; otherwise the window would stay
    // invalid and WM_PAINT would keep coming.
    if (target && dc_ && bitmap_) BitBlt(target, 0, 0, width_, height_, dc_, 0, 0, SRCCOPY);
    EndPaint(window_, &ps);
}

void BackBuffer::drawPixels(const void* pixels, int width, int height) {
    if (!dc_ || !bitmap_ || !pixels) return;
    info_.header.biWidth = width;
    info_.header.biHeight = -height;
    // The target size comes from the block, not the buffer: 640 x 480 with margins 20 and 10 lands
    // at (20, 10) as 600 x 460.
    StretchDIBits(dc_, marginX_, marginY_, width - 2 * marginX_, height - 2 * marginY_, 0, 0,
                  width, height, pixels, reinterpret_cast<BITMAPINFO*>(&info_), DIB_RGB_COLORS,
                  SRCCOPY);
}

int BackBuffer::readPixels(void* pixels, int asBitsPerPixel) {
    if (!dc_ || !bitmap_ || !pixels) return 1;
    setTransferFormat(width_, height_, asBitsPerPixel > 0 ? asBitsPerPixel : bits_);
    // GetDIBits wants the bitmap out of any device context while it reads.
    SelectObject(dc_, previous_);
    int rows = GetDIBits(dc_, bitmap_, 0, static_cast<UINT>(height_), pixels,
                         reinterpret_cast<BITMAPINFO*>(&info_), DIB_RGB_COLORS);
    SelectObject(dc_, bitmap_);
    // Later draws go on in the buffer's own depth.
    setTransferFormat(width_, height_, bits_);
    // A partial read counts as a failure.
    return rows == height_ ? 0 : 1;
}

void BackBuffer::getSize(int* width, int* height) const {
    if (width) *width = width_;
    if (height) *height = height_;
}
