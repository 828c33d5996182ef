// The loops most operations are made of: one call per pixel or per row of a
// destination rectangle and the source rectangle of the same size, after both
// were checked to lie inside their surfaces.
#pragma once

#include <cstdint>

#include "surface/band_pool.h"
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

// row(d, s, count) handles one row of the rectangle; same checks as
// eachPixel. It keeps nothing from one row to the next and costs about `cost`
// multiply-adds a pixel: the rows are shared out in bands, except on one
// surface, where a row may read what the rows before it wrote.
template <class F>
int eachRow(Surface* dst, const Surface* src, const BlitParams& p, int cost, F row) {
    if (!rectInside(dst, p.dstX, p.dstY, p.width, p.height) || !rectInside(src, p.srcX, p.srcY, p.width, p.height))
        return 1;
    auto rows = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) row(pixelAt(dst, p.dstX, p.dstY + y), pixelAt(src, p.srcX, p.srcY + y), p.width);
    };
    const int bands = dst == src ? 1 : bandsFor(p.height, static_cast<long long>(p.width) * cost);
    if (bands == 1) {
        rows(0, p.height);
        return 0;
    }
    return runInBands(bands, [&](int b) {
        rows(static_cast<int>(static_cast<long long>(p.height) * b / bands),
             static_cast<int>(static_cast<long long>(p.height) * (b + 1) / bands));
    });
}
