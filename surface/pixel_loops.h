// The loops most operations are made of: one call per pixel or per row of a
// destination rectangle and the source rectangle of the same size, after both
// were checked to lie inside their surfaces.
#pragma once

#include <cstdint>

#include "surface/pixel_math.h"
#include "surface/surface_engine.h"

// f(d, s) gives the new destination pixel; both rectangles must lie inside
// their surfaces, else nothing is touched (result 1).
template <class F>
int eachPixel(Surface* dst, const Surface* src, const BlitParams& p, F f) {
    if (!rectInside(dst, p.dstX, p.dstY, p.width, p.height) || !rectInside(src, p.srcX, p.srcY, p.width, p.height))
        return 1;
    for (int row = 0; row < p.height; ++row) {
        uint32_t* d = pixelAt(dst, p.dstX, p.dstY + row);
        const uint32_t* s = pixelAt(src, p.srcX, p.srcY + row);
        for (int col = 0; col < p.width; ++col) d[col] = f(d[col], s[col]);
    }
    return 0;
}

// row(d, s, count) handles one row of the rectangle; same checks as eachPixel.
template <class F>
int eachRow(Surface* dst, const Surface* src, const BlitParams& p, F row) {
    if (!rectInside(dst, p.dstX, p.dstY, p.width, p.height) || !rectInside(src, p.srcX, p.srcY, p.width, p.height))
        return 1;
    for (int y = 0; y < p.height; ++y) row(pixelAt(dst, p.dstX, p.dstY + y), pixelAt(src, p.srcX, p.srcY + y), p.width);
    return 0;
}
