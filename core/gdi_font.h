// A GDI font made from a point size, at 96 dots per inch or at the device's
// own vertical resolution.
#pragma once

#include <windows.h>

// MulDiv(points, resolution, 72): the dc's LOGPIXELSY when asked and a dc is given, else 96.
int pointsToPixels(HDC dc, int points, int useDeviceResolution);

class GdiFont {
public:
    GdiFont(void* owner, int useDeviceResolution);
    ~GdiFont();
    GdiFont(const GdiFont&) = delete;
    GdiFont& operator=(const GdiFont&) = delete;

    // 0 success, 1 when the font cannot be made. dc may be null.
    int create(HDC dc, const char* face, int points, int weight, int italic, int pitchAndFamily,
               int escapement, int charset);
    void select(HDC dc);
    void restore(HDC dc);
    void destroy();
    HFONT handle() const { return font_; }
    int pixelHeight() const { return pixelHeight_; }
    void* owner() const { return owner_; }

private:
    void* owner_;
    HFONT font_;
    HGDIOBJ previous_;
    int pixelHeight_;
    int useDeviceResolution_;
};
