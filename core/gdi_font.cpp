/*
 * Turns a point size into a pixel height, builds a GDI font from it, and lends that font to a
 * device context. Pair select with restore on the same dc, and restore before destroy, because a
 * font still selected must not be deleted.
 */
#include "core/gdi_font.h"

#include <cstring>

int pointsToPixels(HDC dc, int points, int useDeviceResolution) {
    int resolution = 96;
    if (useDeviceResolution && dc) resolution = GetDeviceCaps(dc, LOGPIXELSY);
    // Rounds to the nearest pixel: 10 points at 96 gives 13.33, so 13.
    return MulDiv(points, resolution, 72);
}

GdiFont::GdiFont(void* owner, int useDeviceResolution)
    : owner_(owner), font_(nullptr), previous_(nullptr), pixelHeight_(0),
      useDeviceResolution_(useDeviceResolution) {}

GdiFont::~GdiFont() { destroy(); }

int GdiFont::create(HDC dc, const char* face, int points, int weight, int italic,
                    int pitchAndFamily, int escapement, int charset) {
    destroy();
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    pixelHeight_ = pointsToPixels(dc, points, useDeviceResolution_);
    // Negative asks for character height; a positive value would mean cell height, including
    // internal leading.
    lf.lfHeight = -pixelHeight_;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // The zeroed struct supplies the terminator when a long name is cut at 31 characters.
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    font_ = CreateFontIndirectA(&lf);
    if (!font_) return 1;
    if (dc) {
        // Selected once so the dc has realised it before the first real use.
        HGDIOBJ old = SelectObject(dc, font_);
        SelectObject(dc, old);
    }
    return 0;
}

void GdiFont::select(HDC dc) {
    if (font_ && dc) previous_ = SelectObject(dc, font_);
}

void GdiFont::restore(HDC dc) {
    if (previous_ && dc) SelectObject(dc, previous_);
    previous_ = nullptr;
}

void GdiFont::destroy() {
    if (font_) DeleteObject(font_);
    font_ = nullptr;
    previous_ = nullptr;
}
