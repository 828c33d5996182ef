// The screen under a window: its pixels for a test to read, or a 24-bit BMP
// file for a person to look at what a test showed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lmtest {

// The screen's pixels in a rectangle of screen coordinates, rows top-down,
// each 0x00RRGGBB; empty when the rectangle is empty.
inline std::vector<uint32_t> screenPixels(const RECT& rc) {
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    std::vector<uint32_t> pixels;
    if (w <= 0 || h <= 0) return pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
        GdiFlush();
        const uint32_t* p = static_cast<const uint32_t*>(bits);
        pixels.assign(p, p + static_cast<size_t>(w) * h);
        for (uint32_t& c : pixels) c &= 0xFFFFFF;
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The pixels the screen shows of a rectangle of the window's client area.
inline std::vector<uint32_t> clientPixels(HWND window, const RECT& client) {
    POINT topLeft = {client.left, client.top};
    ClientToScreen(window, &topLeft);
    RECT rc = {topLeft.x, topLeft.y, topLeft.x + client.right - client.left, topLeft.y + client.bottom - client.top};
    return screenPixels(rc);
}

// 0 on success.
inline int saveWindowShot(HWND window, const std::string& path) {
    RECT rc = {};
    if (!GetWindowRect(window, &rc)) return 1;
    const std::vector<uint32_t> pixels = screenPixels(rc);
    if (pixels.empty()) return 1;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const int stride = (w * 3 + 3) & ~3;
    // Bottom-up rows of B, G, R, as BMP files store them.
    std::vector<unsigned char> rows(static_cast<size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y) {
        unsigned char* row = &rows[static_cast<size_t>(h - 1 - y) * stride];
        for (int x = 0; x < w; ++x) {
            const uint32_t c = pixels[static_cast<size_t>(y) * w + x];
            row[3 * x] = static_cast<unsigned char>(c);
            row[3 * x + 1] = static_cast<unsigned char>(c >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(c >> 16);
        }
    }
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = 24;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + rows.size());
    int result = 1;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&file, sizeof file, 1, f);
        std::fwrite(&header, sizeof header, 1, f);
        std::fwrite(rows.data(), 1, rows.size(), f);
        result = std::fclose(f) == 0 ? 0 : 1;
    }
    return result;
}

}  // namespace lmtest
