// The filters, deformations and transitions of the engine's table: blur,
// colour key, displacement, edge detection, smoothing, outline, lens, mosaic,
// noise, polar remap, raster waves, red-range tint, sharpness, squeeze and
// blinds.
//
// Parameters that index a table, divide or bound a loop are held to their
// ranges here, because batch files read from disk drive these operations too:
// blur size 1..100 percent and 0..32 passes, edge kernel 0..6 and strength
// -255..255 (beyond that every result is already 0 or 255), mosaic blocks
// from 1 up, noise levels 0..256, sharpness 0..3000 percent, squeeze progress
// 0..100 percent, outline and tint colours 0..255.
//
// The operations that read a neighbourhood or a map of source pixels work
// from a copy of what they read when the destination is the source surface,
// so that no pixel is read after it was written.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "surface/float_math.h"
#include "surface/operations.h"
#include "surface/pixel_loops.h"
#include "surface/pixel_math.h"
#include "surface/surface_engine.h"

namespace {

const uint32_t ALPHA_BITS = 0xFF000000u;
const uint32_t COLOUR_BITS = 0x00FFFFFFu;

// The engine's own scratch surfaces.
const int BLUR_SCRATCH = -1;
const int DISPLACEMENT_SCRATCH = -2;

// Marks of the two coordinate maps that share a source surface's auxiliary
// block, so that neither is ever read as the other.
const int32_t LENS_MAP_TAG = 0x534E454C;   // "LENS"
const int32_t POLAR_MAP_TAG = 0x524C4F50;  // "POLR"

BlitParams rectParams(int op, int dstX, int dstY, int srcX, int srcY, int width, int height, int p1 = 0, int p2 = 0,
                      int p3 = 0, int p4 = 0) {
    return BlitParams{dstX, dstY, srcX, srcY, width, height, op, p1, p2, p3, p4, NO_BLEND};
}

// Runs another operation of the table on surfaces already looked up; an empty
// rectangle does nothing, as in the blit.
int runOp(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams p) {
    if (p.width <= 0 || p.height <= 0) return 0;
    PixelOp op = engine.operation(p.operation);
    return op ? op(engine, dst, src, p) : 1;
}

bool bothInside(const Surface* dst, const Surface* src, const BlitParams& p) {
    return rectInside(dst, p.dstX, p.dstY, p.width, p.height) && rectInside(src, p.srcX, p.srcY, p.width, p.height);
}

// Rows of source pixels to read: the surface itself, or a copy of the rows
// when the destination is the same surface.
class SourceRows {
public:
    // Rows y .. y + rows - 1 of the surface, all columns; row(0) is row y.
    SourceRows(const Surface* src, int y, int rows, bool copy) : stride_(src->width) {
        const uint32_t* first = pixelAt(src, 0, y);
        if (!copy) {
            base_ = first;
            return;
        }
        copy_.assign(first, first + static_cast<size_t>(rows) * static_cast<size_t>(src->width));
        base_ = copy_.data();
    }
    const uint32_t* row(int y) const { return base_ + static_cast<ptrdiff_t>(y) * stride_; }

private:
    std::vector<uint32_t> copy_;
    const uint32_t* base_;
    ptrdiff_t stride_;
};

// (sx, sy, w, h) of src into (dx, dy, dw, dh) of dst through the table's
// OP_STRETCH, nearest pixel or bilinear.
int stretchRect(SurfaceEngine& engine, Surface* dst, int dx, int dy, int dw, int dh, Surface* src, int sx, int sy,
                int w, int h, bool bilinear) {
    return runOp(engine, dst, src, rectParams(OP_STRETCH, dx, dy, sx, sy, w, h, dw, dh, 0, bilinear ? STRETCH_BILINEAR : 0));
}

// ---- The operations ----

int opBlur(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    if (!dst || !src || !bothInside(dst, src, p)) return 1;
    // The scratch surface is remade below: neither side may be it.
    if (dst->id == BLUR_SCRATCH || src->id == BLUR_SCRATCH) return 1;
    int percent = clampParam(p.p1, 1, 100), passes = clampParam(p.p2, 0, 32);
    // At least one pixel each way: the smallest sizes blur to one colour.
    int cw = std::max(1, static_cast<int>(static_cast<long long>(percent) * src->width / 100));
    int ch = std::max(1, static_cast<int>(static_cast<long long>(percent) * src->height / 100));
    if (engine.createSurface(BLUR_SCRATCH, cw, ch, 1) != 0) return 1;
    Surface* scratch = engine.findSurface(BLUR_SCRATCH);
    stretchRect(engine, scratch, 0, 0, cw, ch, src, p.srcX, p.srcY, p.width, p.height, true);
    stretchRect(engine, dst, p.dstX, p.dstY, p.width, p.height, scratch, 0, 0, cw, ch, true);
    for (int pass = 0; pass < passes; ++pass) {
        stretchRect(engine, scratch, 0, 0, cw, ch, dst, p.dstX, p.dstY, p.width, p.height, true);
        stretchRect(engine, dst, p.dstX, p.dstY, p.width, p.height, scratch, 0, 0, cw, ch, true);
    }
    engine.deleteSurface(BLUR_SCRATCH);
    return runOp(engine, dst, src,
                 rectParams(OP_ALPHA_CHANNEL, p.dstX, p.dstY, p.srcX, p.srcY, p.width, p.height, 3));
}

int opSqueeze(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    if (!dst || !src) return 1;
    Surface* next = engine.findSurface(idPlus(src->id, 1));
    if (!next) return 1;
    int half = src->width / 2, height = src->height;
    int progress = clampParam(p.p1, 0, 100);
    bool bilinear = p.p2 != 0;
    int x = p.dstX, y = p.dstY;
    // The cut positions trunc(2b * half) and trunc(half * (2b - 1)) for
    // b = progress / 100, in exact integers.
    if (progress < 50) {
        int m = static_cast<int>(2LL * progress * half / 100);
        runOp(engine, dst, next, rectParams(OP_COPY, x, y, 0, 0, m, height));
        stretchRect(engine, dst, x + m, y, half - m, height, src, 0, 0, half, height, bilinear);
        runOp(engine, dst, src, rectParams(OP_COPY, x + half, y, half, 0, half, height));
    } else {
        int f = static_cast<int>(static_cast<long long>(half) * (2 * progress - 100) / 100);
        runOp(engine, dst, src, rectParams(OP_COPY, x, y, 0, 0, half, height));
        stretchRect(engine, dst, x + half, y, f, height, next, half, 0, half, height, bilinear);
        runOp(engine, dst, src, rectParams(OP_COPY, x + half + f, y, half + f, 0, half - f, height));
    }
    return 0;
}

int opColorKey(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    uint32_t key = (static_cast<uint32_t>(p.p1) << 16 | static_cast<uint32_t>(p.p2) << 8 | static_cast<uint32_t>(p.p3));
    bool keepAlpha = p.p4 != 0;
    return eachPixel(dst, src, p, [=](uint32_t d, uint32_t s) {
        if ((s & COLOUR_BITS) == key) return d;
        return keepAlpha ? (s & COLOUR_BITS) | (d & ALPHA_BITS) : s;
    });
}

int opDisplacementMap(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    if (!dst || !src || !bothInside(dst, src, p)) return 1;
    // The copy is remade below: neither side may be it.
    if (dst->id == DISPLACEMENT_SCRATCH || src->id == DISPLACEMENT_SCRATCH) return 1;
    Surface* copy = engine.findSurface(DISPLACEMENT_SCRATCH);
    if (!copy || !copy->pixels || copy->width != dst->width || copy->height != dst->height) {
        if (engine.createSurface(DISPLACEMENT_SCRATCH, dst->width, dst->height, 0) != 0) return 1;
        copy = engine.findSurface(DISPLACEMENT_SCRATCH);
    }
    std::memcpy(copy->pixels, dst->pixels,
                static_cast<size_t>(dst->width) * static_cast<size_t>(dst->height) * sizeof(uint32_t));
    for (int i = 0; i < p.height; ++i) {
        const uint32_t* s = pixelAt(src, p.srcX, p.srcY + i);
        uint32_t* d = pixelAt(dst, p.dstX, p.dstY + i);
        for (int j = 0; j < p.width; ++j) {
            long long m = channelA(s[j]) - 128;
            long long x = p.dstX + j + m * p.p1 / 100;
            long long y = p.dstY + i + m * p.p2 / 100;
            x = std::min<long long>(std::max<long long>(x, 0), dst->width - 1);
            y = std::min<long long>(std::max<long long>(y, 0), dst->height - 1);
            d[j] = *pixelAt(copy, static_cast<int>(x), static_cast<int>(y));
        }
    }
    return 0;
}

// Edge kernel pairs, 3x3 row by row, in whole units (the 4096ths cancel
// against the shift by 12).
const int EDGE_KERNELS[7][2][9] = {
    {{0, 0, 0, 0, 1, -1, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, -1, 0}},
    {{0, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 0, 0, 0, 1, 0, -1, 0}},
    {{-1, 0, 1, -1, 0, 1, -1, 0, 1}, {-1, -1, -1, 0, 0, 0, 1, 1, 1}},
    {{-1, 0, 1, -2, 0, 2, -1, 0, 1}, {-1, -2, -1, 0, 0, 0, 1, 2, 1}},
    {{0, 1, 0, 1, -4, 1, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {{1, 1, 1, 1, -8, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {{-1, 2, -1, 2, -4, 2, -1, 2, -1}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// Runs f(out, rows, x) for every inner pixel of the rectangle, where rows[0..2]
// are the source rows above, at and below, each starting at the source
// rectangle's left edge, and x is the column. Rectangles under 3x3 have no
// inner pixels.
template <class F>
int eachInnerPixel(Surface* dst, const Surface* src, const BlitParams& p, F f) {
    if (!bothInside(dst, src, p)) return 1;
    if (p.width < 3 || p.height < 3) return 0;
    SourceRows rows(src, p.srcY, p.height, dst == src);
    for (int y = 1; y < p.height - 1; ++y) {
        const uint32_t* around[3] = {rows.row(y - 1) + p.srcX, rows.row(y) + p.srcX, rows.row(y + 1) + p.srcX};
        uint32_t* d = pixelAt(dst, p.dstX, p.dstY + y);
        for (int x = 1; x < p.width - 1; ++x) d[x] = f(around, x);
    }
    return 0;
}

int opEdgeDetect(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    const int* kx = EDGE_KERNELS[clampParam(p.p1, 0, 6)][0];
    const int* ky = EDGE_KERNELS[clampParam(p.p1, 0, 6)][1];
    int strength = clampParam(p.p2, -255, 255);
    return eachInnerPixel(dst, src, p, [=](const uint32_t* const* around, int x) {
        uint32_t out = around[1][x] & ALPHA_BITS;
        for (int shift = 0; shift < 24; shift += 8) {
            int sx = 0, sy = 0;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    int v = static_cast<int>((around[r][x + c - 1] >> shift) & 255);
                    sx += kx[r * 3 + c] * v;
                    sy += ky[r * 3 + c] * v;
                }
            // (sum of 4096 * k * strength * v) >> 12 is strength * sum, clamped
            // to 0..255: negative responses count as 0.
            int gx = clampByte(strength * sx), gy = clampByte(strength * sy);
            int g = static_cast<int>(std::sqrt(static_cast<float>(gx * gx + gy * gy)));
            out |= static_cast<uint32_t>(std::min(255, g)) << shift;
        }
        return out;
    });
}

// The one smoothing kernel, in 4096ths (sum 4027).
const int SMOOTHING_KERNEL[9] = {303, 499, 303, 499, 819, 499, 303, 499, 303};

// Sums of 4096ths to a channel: below 0 is 0, 0x100000 and above is 255.
inline int channelOfSum(int sum) { return sum < 0 ? 0 : (sum >= 0x100000 ? 255 : sum >> 12); }

int opFilter(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    // There is one kernel; p1 does not choose another.
    return eachInnerPixel(dst, src, p, [](const uint32_t* const* around, int x) {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            int sum = 0;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    sum += SMOOTHING_KERNEL[r * 3 + c] * static_cast<int>((around[r][x + c - 1] >> shift) & 255);
            out |= static_cast<uint32_t>(channelOfSum(sum)) << shift;
        }
        return out;
    });
}

int opOutline(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    if (!dst || !src || !bothInside(dst, src, p)) return 1;
    int x = p.dstX, y = p.dstY, w = p.width, h = p.height;
    runOp(engine, dst, src, rectParams(OP_COPY, x, y, p.srcX, p.srcY, w, h));
    int t = std::min(p.p4, std::min(w, h) >> 1);
    if (t <= 0) return 0;
    int r = clampParam(p.p1, 0, 255), g = clampParam(p.p2, 0, 255), b = clampParam(p.p3, 0, 255);
    runOp(engine, dst, nullptr, rectParams(OP_FILL, x, y, 0, 0, w, t, r, g, b, 0));
    runOp(engine, dst, nullptr, rectParams(OP_FILL, x, y + h - t, 0, 0, w, t, r, g, b, 0));
    runOp(engine, dst, nullptr, rectParams(OP_FILL, x, y, 0, 0, t, h, r, g, b, 0));
    runOp(engine, dst, nullptr, rectParams(OP_FILL, x + w - t, y, 0, 0, t, h, r, g, b, 0));
    return 0;
}

long long isqrt(long long n) {
    if (n <= 0) return 0;
    long long r = static_cast<long long>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

// Lens map in a source surface's auxiliary block: the tag, the four values it
// was built for (depth, radius, source width and height), then one entry per
// pixel of the 2R x 2R square: the index (row * source width + column) of the
// source pixel to take, counted from the source rectangle's first pixel, or -1.
const int LENS_HEADER_WORDS = 5;

const int32_t* lensMap(SurfaceEngine& engine, Surface* src, int depth, int radius) {
    long long side = 2LL * radius;
    long long bytes = (LENS_HEADER_WORDS + side * side) * 4;
    const int32_t key[LENS_HEADER_WORDS] = {LENS_MAP_TAG, depth, radius, src->width, src->height};
    if (src->aux && static_cast<long long>(src->auxBlockSize) == bytes &&
        std::memcmp(src->aux, key, sizeof key) == 0)
        return reinterpret_cast<const int32_t*>(src->aux) + LENS_HEADER_WORDS;
    if (engine.allocateAuxBuffer(src, bytes) != 0) return nullptr;
    int32_t* block = reinterpret_cast<int32_t*>(src->aux);
    std::memcpy(block, key, sizeof key);
    int32_t* map = block + LENS_HEADER_WORDS;
    long long r2 = static_cast<long long>(radius) * radius, d2 = static_cast<long long>(depth) * depth;
    // With |depth| >= R nothing is mapped.
    long long e = std::abs(static_cast<long long>(depth)) < radius ? isqrt(r2 - d2) : 0;
    for (long long i = -radius; i < radius; ++i) {
        int32_t* out = map + (i + radius) * side;
        for (long long j = -radius; j < radius; ++j) {
            int32_t entry = -1;
            if (i * i + j * j < e * e) {
                long long q = isqrt(r2 - i * i - j * j);
                long long row = i + radius - i * (q - depth) / q;
                long long col = j + radius - j * (q - depth) / q;
                // Always inside the square; kept as a guard for the reads below.
                if (row >= 0 && row < side && col >= 0 && col < side)
                    entry = static_cast<int32_t>(row * src->width + col);
            }
            out[j + radius] = entry;
        }
    }
    return map;
}

int opLens(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    if (!dst || !src || !bothInside(dst, src, p)) return 1;
    int radius = p.width / 2, side = 2 * radius;
    if (radius == 0) return 0;
    // The map reaches 2R rows down the source, whatever the rectangle's height.
    if (!rectInside(src, p.srcX, p.srcY, side, side)) return 1;
    const int32_t* map = lensMap(engine, src, p.p1, radius);
    if (!map) return 1;
    SourceRows rows(src, p.srcY, side, dst == src);
    const uint32_t* base = rows.row(0) + p.srcX;
    int lastRow = std::min(p.height, side);
    for (int y = 0; y < lastRow; ++y) {
        const int32_t* entries = map + static_cast<ptrdiff_t>(y) * side;
        uint32_t* d = pixelAt(dst, p.dstX, p.dstY + y);
        for (int x = 0; x < side; ++x)
            if (entries[x] >= 0) d[x] = base[entries[x]];
    }
    return 0;
}

int opMosaic(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    if (!bothInside(dst, src, p)) return 1;
    long long block = std::max(1, p.p1);
    for (long long by = 0; by < p.height; by += block) {
        int bh = static_cast<int>(std::min<long long>(block, p.height - by));
        for (long long bx = 0; bx < p.width; bx += block) {
            int bw = static_cast<int>(std::min<long long>(block, p.width - bx));
            // A full block takes its centre pixel, a partial one its top-left pixel.
            long long offset = bw == block && bh == block ? block >> 1 : 0;
            uint32_t value = *pixelAt(src, static_cast<int>(p.srcX + bx + offset), static_cast<int>(p.srcY + by + offset));
            for (int y = 0; y < bh; ++y) {
                uint32_t* d = pixelAt(dst, static_cast<int>(p.dstX + bx), static_cast<int>(p.dstY + by + y));
                std::fill(d, d + bw, value);
            }
        }
    }
    return 0;
}

const uint32_t* noisePalette(SurfaceEngine& engine) {
    uint32_t* palette = engine.lazyTables().noisePalette;
    if (palette[0] == 0xFFFFFFFFu)
        for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
    return palette;
}

int opNoise(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    int lr = clampParam(p.p1, 0, 256), lg = clampParam(p.p2, 0, 256), lb = clampParam(p.p3, 0, 256);
    if (lr == 256 && lg == 256 && lb == 256)
        return eachPixel(dst, src, p, [](uint32_t, uint32_t s) { return s; });
    if (lr == 0 && lg == 0 && lb == 0) {
        if (!rectInside(dst, p.dstX, p.dstY, p.width, p.height)) return 1;
        const uint32_t* palette = noisePalette(engine);
        for (int y = 0; y < p.height; ++y) {
            uint32_t* d = pixelAt(dst, p.dstX, p.dstY + y);
            for (int x = 0; x < p.width; ++x) d[x] = palette[std::rand() & 255];
        }
        return 0;
    }
    return eachPixel(dst, src, p, [=](uint32_t, uint32_t s) {
        int n = std::rand() & 255;
        return packPixel(n + translucentStep(lb, channelB(s) - n), n + translucentStep(lg, channelG(s) - n),
                         n + translucentStep(lr, channelR(s) - n), 0);
    });
}

// Polar map in a source surface's auxiliary block: the tag, the width,
// height and centre it was built for, then one (x, y) pair of 32-bit values
// per pixel of the rectangle.
const int POLAR_HEADER_WORDS = 5;

const int32_t* polarMap(SurfaceEngine& engine, Surface* src, int width, int height, int cx, int cy) {
    long long bytes = (POLAR_HEADER_WORDS + 2LL * width * height) * 4;
    const int32_t key[POLAR_HEADER_WORDS] = {POLAR_MAP_TAG, width, height, cx, cy};
    if (src->aux && static_cast<long long>(src->auxBlockSize) == bytes &&
        std::memcmp(src->aux, key, sizeof key) == 0)
        return reinterpret_cast<const int32_t*>(src->aux) + POLAR_HEADER_WORDS;
    if (engine.allocateAuxBuffer(src, bytes) != 0) return nullptr;
    int32_t* block = reinterpret_cast<int32_t*>(src->aux);
    std::memcpy(block, key, sizeof key);
    int32_t* map = block + POLAR_HEADER_WORDS;
    float w = static_cast<float>(width), h = static_cast<float>(height);
    for (int i = 0; i < height; ++i) {
        float dy = static_cast<float>(static_cast<long long>(i) - cy);
        for (int j = 0; j < width; ++j) {
            float dx = static_cast<float>(static_cast<long long>(j) - cx);
            // The angle from straight up becomes the column, the distance the row.
            float a = atan2Float(dy, dx);
            float x = (4.712389f - a) / 6.283185f * w;
            x = x < 0.0f ? x + w : std::fmod(x, w);
            double distance = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
            float y = std::fmod(static_cast<float>(distance), h);
            int32_t* out = map + 2 * (static_cast<ptrdiff_t>(i) * width + j);
            out[0] = std::min(width - 1, std::max(0, static_cast<int>(x)));
            out[1] = std::min(height - 1, std::max(0, static_cast<int>(y)));
        }
    }
    return map;
}

int opPolar(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    // From the first pixel of both surfaces; the source is read with the
    // rectangle's width as its row stride.
    int w = p.width, h = p.height;
    if (!dst || !src || !src->pixels || !rectInside(dst, 0, 0, w, h)) return 1;
    if (static_cast<long long>(src->width) * src->height < static_cast<long long>(w) * h) return 1;
    const int32_t* map = polarMap(engine, src, w, h, p.p1, p.p2);
    if (!map) return 1;
    std::vector<uint32_t> copy;
    const uint32_t* s = src->pixels;
    if (dst == src) {
        copy.assign(s, s + static_cast<size_t>(w) * static_cast<size_t>(h));
        s = copy.data();
    }
    for (int i = 0; i < h; ++i) {
        uint32_t* d = pixelAt(dst, 0, i);
        const int32_t* entry = map + 2 * static_cast<ptrdiff_t>(i) * w;
        for (int j = 0; j < w; ++j, entry += 2) d[j] = s[static_cast<ptrdiff_t>(entry[1]) * w + entry[0]];
    }
    return 0;
}

int opRaster(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    if (p.p1 != 0 && p.p1 != 1) return 1;
    if (!bothInside(dst, src, p)) return 1;
    if (p.p1 == 0) {
        // Rows count their phase from 1; memmove keeps a shift within one surface whole.
        for (int y = 0; y < p.height; ++y) {
            int k;
            if (rasterShift(static_cast<long long>(y) + 1 + p.p3, p.p2, p.width, &k) != 0) continue;
            uint32_t* d = pixelAt(dst, p.dstX, p.dstY + y);
            const uint32_t* s = pixelAt(src, p.srcX, p.srcY + y);
            size_t count = static_cast<size_t>(p.width - std::abs(k));
            if (k < 0)
                std::memmove(d, s - k, count * sizeof(uint32_t));
            else
                std::memmove(d + k, s, count * sizeof(uint32_t));
        }
        return 0;
    }
    // Columns count their phase from 0. Downward shifts run bottom-up so that
    // a shift within one surface reads every pixel before it is written.
    for (int x = 0; x < p.width; ++x) {
        int k;
        if (rasterShift(static_cast<long long>(x) + p.p3, p.p2, p.height, &k) != 0) continue;
        if (k < 0) {
            for (int j = 0; j < p.height + k; ++j) *pixelAt(dst, p.dstX + x, p.dstY + j) = *pixelAt(src, p.srcX + x, p.srcY + j - k);
        } else {
            for (int j = p.height - 1; j >= k; --j) *pixelAt(dst, p.dstX + x, p.dstY + j) = *pixelAt(src, p.srcX + x, p.srcY + j - k);
        }
    }
    return 0;
}

int opRedRangeTint(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    // r = trunc(p4 * 127.5 / 100), exactly; e = r^2 + 1 in 64 bits.
    long long r = static_cast<long long>(p.p4) * 1275 / 1000;
    long long e = r * r + 1;
    float ef = static_cast<float>(e);
    return eachPixel(dst, src, p, [=](uint32_t d, uint32_t s) {
        int sb = channelB(s), sg = channelG(s), sr = channelR(s) - 255;
        long long distance = static_cast<long long>(sb) * sb + sg * sg + sr * sr;
        if (distance >= e) return s;
        float x = 1.0f - static_cast<float>(distance) / ef;
        int db = channelB(d), dg = channelG(d), dr = channelR(d);
        return packPixel(db + static_cast<int>(static_cast<float>(255 - db) * x),
                         dg + static_cast<int>(static_cast<float>(-dg) * x),
                         dr + static_cast<int>(static_cast<float>(-dr) * x), channelA(s));
    });
}

int opSharpness(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    if (!bothInside(dst, src, p)) return 1;
    if (p.width < 2 || p.height < 2) return 1;
    int g = clampParam(p.p1, 0, 3000) * 4096 / 100;
    int rest = 4096 - g;
    bool fourNeighbours = p.p2 != 0;
    SourceRows rows(src, p.srcY, p.height, dst == src);
    for (int y = 0; y < p.height; ++y) {
        uint32_t* d = pixelAt(dst, p.dstX, p.dstY + y);
        bool top = y == 0, bottom = y == p.height - 1;
        for (int x = 0; x < p.width; ++x) {
            bool left = x == 0, right = x == p.width - 1;
            int sums[3] = {0, 0, 0};
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                if ((dy < 0 && top) || (dy > 0 && bottom)) continue;
                const uint32_t* s = rows.row(y + dy) + p.srcX;
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx < 0 && left) || (dx > 0 && right) || (dx == 0 && dy == 0)) continue;
                    if (fourNeighbours && dx != 0 && dy != 0) continue;
                    uint32_t v = s[x + dx];
                    sums[0] += channelB(v);
                    sums[1] += channelG(v);
                    sums[2] += channelR(v);
                    ++count;
                }
            }
            // Each neighbour rest / count, the centre g plus what the division left.
            int each = rest / count, centre = g + rest % count;
            uint32_t c = rows.row(y)[p.srcX + x];
            d[x] = packPixel(channelOfSum(centre * channelB(c) + each * sums[0]),
                             channelOfSum(centre * channelG(c) + each * sums[1]),
                             channelOfSum(centre * channelR(c) + each * sums[2]), 0);
        }
    }
    return 0;
}

int opBlinds(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    Surface* second = engine.findSurface(p.p1);
    if (!dst || !src || !second || !dst->pixels || !src->pixels || !second->pixels) return 1;
    int w = src->width, h = src->height;
    if (dst->width != w || dst->height != h || second->width != w || second->height != h) return 1;
    if (!rectInside(src, p.srcX, p.srcY, p.width, p.height)) return 1;
    // Line c of the band of n lines takes the source while its rank is below the progress.
    auto fromSource = [&](long long line, long long first, long long count) {
        if (line < first || line >= first + count) return true;
        long long c = line - first, n = count - c;
        return ((n & 1 ? c : n) >> 1) < p.p3;
    };
    if (p.p2 == 0) {
        for (int y = 0; y < h; ++y) {
            const Surface* from = fromSource(y, p.srcY, p.height) ? src : second;
            std::memmove(pixelAt(dst, 0, y), pixelAt(from, 0, y), static_cast<size_t>(w) * sizeof(uint32_t));
        }
        return 0;
    }
    for (int x = 0; x < w; ++x) {
        const Surface* from = fromSource(x, p.srcX, p.width) ? src : second;
        for (int y = 0; y < h; ++y) *pixelAt(dst, x, y) = *pixelAt(from, x, y);
    }
    return 0;
}

}  // namespace

void registerFilterOps(SurfaceEngine& engine) {
    engine.setOperation(OP_BLUR, opBlur);
    engine.setOperation(OP_SQUEEZE, opSqueeze);
    engine.setOperation(OP_COLOR_KEY, opColorKey);
    engine.setOperation(OP_DISPLACEMENT_MAP, opDisplacementMap);
    engine.setOperation(OP_EDGE_DETECT, opEdgeDetect);
    engine.setOperation(OP_FILTER, opFilter);
    engine.setOperation(OP_OUTLINE, opOutline);
    engine.setOperation(OP_LENS, opLens);
    engine.setOperation(OP_MOSAIC, opMosaic);
    engine.setOperation(OP_NOISE, opNoise);
    engine.setOperation(OP_POLAR, opPolar);
    engine.setOperation(OP_RASTER, opRaster);
    engine.setOperation(OP_RED_RANGE_TINT, opRedRangeTint);
    engine.setOperation(OP_SHARPNESS, opSharpness);
    engine.setOperation(OP_BLINDS, opBlinds);
}
