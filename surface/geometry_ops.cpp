// Operations that move pixels to other places: flips, rotations and the
// resamplers (nearest pixel, bilinear, bicubic, Lanczos-2 and Lanczos-3), with
// the alpha-blending variants of rotation and stretching.
//
// Positions and sizes are worked out in 64 bits, so that a rotation of a
// picture wider than about 20,000 pixels or a stretch of a very wide one
// cannot overflow. Parameters that divide, index a table or bound a loop are
// held to their ranges here (batch files read from disk drive these
// operations): sizes of 0 or less draw nothing, alpha offsets are held to
// -255..255. When the destination is the source, the source is read from a
// copy, so the result is the same as between two surfaces.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
// The weight grids gather their table entries where the processor has AVX2
// (64-bit build; the functions that do are compiled for it alone).
#define LM_GATHER __attribute__((target("avx2")))
#endif
#ifdef __SSE2__
// 32-bit lanes, four or eight, as the compiler's vector extension has them.
typedef int32_t Lanes4 __attribute__((vector_size(16)));
typedef int32_t Lanes8 __attribute__((vector_size(32)));
#endif

#include "surface/band_pool.h"
#include "surface/float_math.h"
#include "surface/operations.h"
#include "surface/pixel_math.h"
#include "surface/surface_engine.h"

namespace {

// ---- shared pieces ----

// The source to read from: the surface itself, or, when it is also the
// destination, a copy of its pixels made for the call.
class SourceReader {
public:
    SourceReader(const Surface* dst, const Surface* src) : surface_(src) {
        if (dst != src || !src || !src->pixels) return;
        size_t count = static_cast<size_t>(src->width) * static_cast<size_t>(src->height);
        // One spare pixel: the wide bilinear loads may touch the word behind a row.
        pixels_.assign(src->pixels, src->pixels + count);
        pixels_.push_back(0);
        copy_ = *src;
        copy_.pixels = pixels_.data();
        surface_ = &copy_;
    }
    const Surface* surface() const { return surface_; }

private:
    const Surface* surface_;
    Surface copy_;
    std::vector<uint32_t> pixels_;
};

inline long long floorDiv(long long a, long long b) {  // b > 0
    long long q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
inline long long ceilDiv(long long a, long long b) { return -floorDiv(-a, b); }  // b > 0

// Source step of one destination pixel in 1/4096 of a source pixel. 64-bit:
// width * 4096 passes 32 bits for sources wider than a million pixels.
inline unsigned long long stretchStep(int size, int target) {
    return (static_cast<unsigned long long>(size) << 12) / static_cast<unsigned long long>(target);
}

// The whole p1 x p2 result of a stretch.
inline StretchPart wholeStretch(const BlitParams& p) { return StretchPart{0, 0, p.p1, p.p2}; }

// The stretches and resamplers need a source rectangle inside the source, a
// part inside the p1 x p2 result and the part's place, from (dstX, dstY),
// inside the destination.
bool stretchFits(const Surface* dst, const Surface* src, const BlitParams& p, const StretchPart& part) {
    if (p.p1 <= 0 || p.p2 <= 0 || part.width <= 0 || part.height <= 0 || part.x < 0 || part.y < 0 ||
        part.width > p.p1 - part.x || part.height > p.p2 - part.y)
        return false;
    return rectInside(dst, p.dstX, p.dstY, part.width, part.height) &&
           rectInside(src, p.srcX, p.srcY, p.width, p.height);
}
bool stretchFits(const Surface* dst, const Surface* src, const BlitParams& p) {
    return stretchFits(dst, src, p, wholeStretch(p));
}

// Where row `row` of the part goes.
inline uint32_t* partRow(Surface* dst, const BlitParams& p, int row) { return pixelAt(dst, p.dstX, p.dstY + row); }

// ---- OP_FLIP ----

int opFlip(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    if (p.p1 < 0 || p.p1 > 2) return 1;
    if (!rectInside(dst, p.dstX, p.dstY, p.width, p.height) || !rectInside(src, p.srcX, p.srcY, p.width, p.height))
        return 1;
    SourceReader reader(dst, src);
    const Surface* s = reader.surface();
    bool mirror = p.p1 != 1, upsideDown = p.p1 != 0;
    for (int row = 0; row < p.height; ++row) {
        const uint32_t* from = pixelAt(s, p.srcX, p.srcY + (upsideDown ? p.height - 1 - row : row));
        uint32_t* to = pixelAt(dst, p.dstX, p.dstY + row);
        if (mirror) {
            for (int i = 0, j = p.width - 1; i < p.width; ++i, --j) to[i] = from[j];
        } else {
            std::memcpy(to, from, static_cast<size_t>(p.width) * 4);
        }
    }
    return 0;
}

// ---- OP_ROTATE_90 ----

int opRotate90(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    if (p.p1 != 90 && p.p1 != 270) return 1;
    if (!dst || !dst->pixels || !rectInside(src, p.srcX, p.srcY, p.width, p.height)) return 1;
    // The turned rectangle must fit the destination from its first pixel.
    if (dst->width < p.height || dst->height < p.width) return 1;
    SourceReader reader(dst, src);
    const Surface* s = reader.surface();
    const int tile = 64;
    const ptrdiff_t pitch = dst->width;
    for (int i0 = 0; i0 < p.height; i0 += tile) {
        int i1 = std::min(p.height, i0 + tile);
        for (int j0 = 0; j0 < p.width; j0 += tile) {
            int j1 = std::min(p.width, j0 + tile);
            for (int i = i0; i < i1; ++i) {
                const uint32_t* from = pixelAt(s, p.srcX, p.srcY + i);
                if (p.p1 == 90) {
                    // Source (j, i) lands on (i, height - 1 - j): the top row becomes the left column.
                    uint32_t* to = pixelAt(dst, i, dst->height - 1 - j0);
                    for (int j = j0; j < j1; ++j, to -= pitch) *to = from[j];
                } else {
                    uint32_t* to = pixelAt(dst, dst->width - 1 - i, j0);
                    for (int j = j0; j < j1; ++j, to += pitch) *to = from[j];
                }
            }
        }
    }
    return 0;
}

// ---- OP_ROTATE, OP_ALPHA_ROTATE ----

// The cosine and sine of the angle in 15-bit fixed point, from the angle in
// hundredths of a degree, all in single precision.
void rotationTerms(int hundredths, long long* c, long long* s) {
    float theta = static_cast<float>(hundredths) * 0.01f * 0.017453292f;
    *c = static_cast<long long>(32768.0f * cosFloat(theta));
    *s = static_cast<long long>(32768.0f * sinFloat(theta));
}

// Narrows [lo, hi) to the x for which 0 <= a + b*x < limit.
void narrowSpan(long long a, long long b, long long limit, long long& lo, long long& hi) {
    long long first, last;
    if (b == 0) {
        if (a < 0 || a >= limit) hi = lo;
        return;
    }
    if (b > 0) {
        first = ceilDiv(-a, b);
        last = floorDiv(limit - 1 - a, b);
    } else {
        first = ceilDiv(a - (limit - 1), -b);
        last = floorDiv(a, -b);
    }
    lo = std::max(lo, first);
    hi = std::min(hi, last + 1);
}

// Every destination pixel whose rotated position falls on the source gets
// put(destination word, source pixel); the others are left as they are.
// Per row the span of such pixels is solved exactly, so the inner loop needs
// no bounds test.
template <class Put>
int rotateInto(Surface* dst, const Surface* src, const BlitParams& p, Put put) {
    if (!dst || !dst->pixels || !src || !src->pixels) return 1;
    SourceReader reader(dst, src);
    const Surface* s = reader.surface();
    if (s->width <= 0 || s->height <= 0) return 0;
    long long c, sn;
    rotationTerms(p.p1, &c, &sn);
    const long long cx = p.p2, cy = p.p3;
    const long long limitU = 32768LL * s->width, limitV = 32768LL * s->height;
    const long long baseU = (32768 - c) * cx + sn * cy - 32768LL * p.dstX;
    const long long baseV = (32768 - c) * cy - sn * cx - 32768LL * p.dstY;
    // Positions inside the source fit 32 bits when the source is below 65536 pixels a side.
    const bool narrow = limitU <= 0x80000000LL && limitV <= 0x80000000LL;
    for (int y = 0; y < dst->height; ++y) {
        long long u0 = baseU - y * sn, v0 = baseV + y * c;
        long long lo = 0, hi = dst->width;
        narrowSpan(u0, c, limitU, lo, hi);
        narrowSpan(v0, sn, limitV, lo, hi);
        if (lo >= hi) continue;
        uint32_t* row = pixelAt(dst, 0, y);
        const uint32_t* pixels = s->pixels;
        const ptrdiff_t pitch = s->width;
        long long u = u0 + lo * c, v = v0 + lo * sn;
        if (narrow) {
            uint32_t u32 = static_cast<uint32_t>(u), v32 = static_cast<uint32_t>(v);
            const uint32_t cu = static_cast<uint32_t>(c), sv = static_cast<uint32_t>(sn);
            for (long long x = lo; x < hi; ++x, u32 += cu, v32 += sv)
                put(row[x], pixels[static_cast<ptrdiff_t>(v32 >> 15) * pitch + (u32 >> 15)]);
        } else {
            for (long long x = lo; x < hi; ++x, u += c, v += sn)
                put(row[x], pixels[static_cast<ptrdiff_t>(v >> 15) * pitch + static_cast<ptrdiff_t>(u >> 15)]);
        }
    }
    return 0;
}

int opRotate(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    return rotateInto(dst, src, p, [](uint32_t& d, uint32_t s) { d = s; });
}

// The colour laid over the destination by the source alpha; B, G, R from the
// source, the destination alpha kept.
inline uint32_t blendOver(uint32_t d, uint32_t s, int offset) {
    int w = alphaWeight(offset, channelA(s));
    return packPixel(alphaBlend(channelB(s), channelB(d), w), alphaBlend(channelG(s), channelG(d), w),
                     alphaBlend(channelR(s), channelR(d), w), 0);
}

int opAlphaRotate(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    int offset = clampParam(p.p4, -255, 255);
    return rotateInto(dst, src, p,
                      [=](uint32_t& d, uint32_t s) { d = blendOver(d, s, offset) | (d & 0xFF000000u); });
}

// ---- nearest pixel ----

// Source column of result columns first .. first + count - 1 (absolute), for
// a stretch of width source pixels into full.
std::vector<int> nearestColumns(int srcX, int width, int full, int first, int count) {
    std::vector<int> columns(static_cast<size_t>(count));
    unsigned long long step = stretchStep(width, full);
    for (int x = 0; x < count; ++x)
        columns[x] = srcX + static_cast<int>((static_cast<unsigned long long>(first + x) * step) >> 12);
    return columns;
}

int stretchNearest(Surface* dst, const Surface* s, const BlitParams& p, const StretchPart& part) {
    std::vector<int> columns = nearestColumns(p.srcX, p.width, p.p1, part.x, part.width);
    unsigned long long stepY = stretchStep(p.height, p.p2);
    const int* col = columns.data();
    long long lastRow = -1;
    for (int y = 0; y < part.height; ++y) {
        long long r = static_cast<long long>((static_cast<unsigned long long>(part.y + y) * stepY) >> 12);
        uint32_t* to = partRow(dst, p, y);
        if (r == lastRow) {
            // An enlarged row repeats the one above it.
            std::memcpy(to, to - dst->width, static_cast<size_t>(part.width) * 4);
            continue;
        }
        lastRow = r;
        const uint32_t* from = pixelAt(s, 0, p.srcY + static_cast<int>(r));
        int x = 0;
        for (; x + 4 <= part.width; x += 4) {
            uint32_t a = from[col[x]], b = from[col[x + 1]], c = from[col[x + 2]], d = from[col[x + 3]];
            to[x] = a;
            to[x + 1] = b;
            to[x + 2] = c;
            to[x + 3] = d;
        }
        for (; x < part.width; ++x) to[x] = from[col[x]];
    }
    return 0;
}

// ---- bilinear ----

// Where one destination column reads: source columns c0 and c1 (absolute; c1 is
// c0 in the right band) and the weights of the inner formula and of the
// bottom band.
struct BilinearColumn {
    int c0;
    int c1;
    int wx;       // 0..15; 0 in the right band
    int a;        // 0..255, the bottom band's weight; 0 in the right band
};

struct BilinearPlan {
    std::vector<BilinearColumn> columns;   // the part's columns
    int innerColumns;     // the part's columns before the right band
    int innerRows;        // result rows before the bottom band
    unsigned long long stepY;
};

BilinearPlan planBilinear(const Surface* s, const BlitParams& p, const StretchPart& part) {
    BilinearPlan plan;
    // The bands exist only where the rectangle reaches the surface's edge.
    int right = static_cast<long long>(p.srcX) + p.width >= s->width ? p.p1 / p.width : 0;
    int bottom = static_cast<long long>(p.srcY) + p.height >= s->height ? p.p2 / p.height : 0;
    const int innerColumns = p.p1 - right;
    plan.innerColumns = std::max(0, std::min(part.width, innerColumns - part.x));
    plan.innerRows = p.p2 - bottom;
    plan.stepY = stretchStep(p.height, p.p2);
    unsigned long long stepX = stretchStep(p.width, p.p1);
    plan.columns.resize(static_cast<size_t>(part.width));
    for (int i = 0; i < part.width; ++i) {
        const int x = part.x + i;
        unsigned long long fx = static_cast<unsigned long long>(x) * stepX;
        BilinearColumn& c = plan.columns[i];
        c.c0 = p.srcX + static_cast<int>(fx >> 12);
        if (x < innerColumns) {
            c.c1 = c.c0 + 1;
            c.wx = static_cast<int>((fx >> 8) & 15);
            c.a = static_cast<int>((fx >> 4) & 255);
        } else {
            c.c1 = c.c0;
            c.wx = 0;
            c.a = 0;
        }
    }
    return plan;
}

// One channel byte at bit `shift` of the four pixels, blended.
inline int bilinearChannel(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, int wx, int wy, int shift) {
    int a = (p00 >> shift) & 0xFF, b = (p10 >> shift) & 0xFF, c = (p01 >> shift) & 0xFF, d = (p11 >> shift) & 0xFF;
    return ((16 - wx) * (16 - wy) * a + wx * (16 - wy) * b + (16 - wx) * wy * c + wx * wy * d) >> 8;
}

// The pixel of destination column col in a row: inner rows read rows r0 and
// r1 with weight wy (the right band is the same formula with wx 0); bottom-band
// rows interpolate along the row with the 8-bit weight.
inline uint32_t bilinearPixel(const BilinearColumn& col, const uint32_t* r0, const uint32_t* r1, int wy,
                              bool bottomBand) {
    uint32_t p00 = r0[col.c0], p10 = r0[col.c1];
    if (bottomBand) {
        int a = col.a;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= static_cast<uint32_t>(((256 - a) * ((p00 >> shift) & 0xFF) + a * ((p10 >> shift) & 0xFF)) >> 8)
                   << shift;
        return out;
    }
    uint32_t p01 = r1[col.c0], p11 = r1[col.c1];
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= static_cast<uint32_t>(bilinearChannel(p00, p10, p01, p11, col.wx, wy, shift)) << shift;
    return out;
}

#ifdef __SSE2__
// The inner columns of an inner row, one pixel a step in 16-bit lanes: the
// two rows first, ((16 - wy) * top + wy * bottom), then the two columns with
// (16 - wx, wx). Every partial sum stays below 65536, so the result is exactly
// the per-channel formula.
int bilinearRowWide(uint32_t* to, const BilinearColumn* cols, int count, const uint32_t* r0, const uint32_t* r1,
                    int wy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rowWeights = _mm_set1_epi32((16 - wy) | (wy << 16));
    int x = 0;
    for (; x < count; ++x) {
        const BilinearColumn& c = cols[x];
        __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + c.c0));
        __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + c.c0));
        __m128i pairs = _mm_unpacklo_epi8(top, bottom);   // (top, bottom) byte pairs of both columns
        __m128i left = _mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), rowWeights);
        __m128i right = _mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), rowWeights);
        __m128i both = _mm_packs_epi32(left, right);      // each at most 4080
        __m128i colWeights = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(16 - c.wx)),
                                                _mm_set1_epi16(static_cast<short>(c.wx)));
        __m128i products = _mm_mullo_epi16(both, colWeights);
        __m128i sum = _mm_srli_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), 8);
        to[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
    }
    return x;
}
#else
int bilinearRowWide(uint32_t*, const BilinearColumn*, int, const uint32_t*, const uint32_t*, int) { return 0; }
#endif

// Runs the bilinear interpolation over the part of the result, handing each
// pixel to put(destination word, interpolated pixel); wide is true when the
// inner columns may be written straight from the wide path.
template <class Put>
void bilinearRows(Surface* dst, const Surface* s, const BlitParams& p, const StretchPart& part, bool wide, Put put) {
    BilinearPlan plan = planBilinear(s, p, part);
    for (int i = 0; i < part.height; ++i) {
        const int y = part.y + i;
        unsigned long long fy = static_cast<unsigned long long>(y) * plan.stepY;
        int r = p.srcY + static_cast<int>(fy >> 12);
        int wy = static_cast<int>((fy >> 8) & 15);
        bool bottomBand = y >= plan.innerRows;
        const uint32_t* r0 = pixelAt(s, 0, r);
        const uint32_t* r1 = bottomBand ? r0 : pixelAt(s, 0, r + 1);
        uint32_t* to = partRow(dst, p, i);
        int x = 0;
        if (wide && !bottomBand) x = bilinearRowWide(to, plan.columns.data(), plan.innerColumns, r0, r1, wy);
        for (; x < part.width; ++x) put(to[x], bilinearPixel(plan.columns[x], r0, r1, wy, bottomBand));
    }
}

int bilinearPart(Surface* dst, Surface* src, const BlitParams& p, const StretchPart& part) {
    if (!stretchFits(dst, src, p, part)) return 1;
    SourceReader reader(dst, src);
    bilinearRows(dst, reader.surface(), p, part, true, [](uint32_t& d, uint32_t v) { d = v; });
    return 0;
}

int opBilinear(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    return bilinearPart(dst, src, p, wholeStretch(p));
}

// ---- bicubic and Lanczos ----

enum KernelKind { KERNEL_CUBIC, KERNEL_LANCZOS2, KERNEL_LANCZOS3 };

const double PI = 3.14159265358979323846;

inline double sinc(double t) {
    double pt = PI * t;
    return sinDouble(pt) / pt;
}

// k(D) for D = sqrt(d2) inside the support.
double kernelValue(KernelKind kind, double d2) {
    double d = std::sqrt(d2);
    if (kind == KERNEL_CUBIC) {
        if (d <= 1.0) return 1.25 * d * d * d - 2.25 * d * d + 1.0;
        return -0.75 * d * d * d + 3.75 * d * d - 6.0 * d + 3.0;
    }
    if (d == 0.0) return 1.0;
    return sinc(d) * sinc(d / (kind == KERNEL_LANCZOS2 ? 2.0 : 3.0));
}

// The tap weight trunc(4096 * k(D)).
inline int kernelWeight(KernelKind kind, double d2) { return static_cast<int>(4096.0 * kernelValue(kind, d2)); }

inline uint64_t doubleBits(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return bits;
}
inline double bitsDouble(uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// The weight as a function of the squared distance d2, tabulated over the
// intervals [i, i + 1) / SCALE. Where the kernel runs one way over an
// interval and its two neighbours, the weight is either the same all through
// (the entry holds it) or steps once by one (the entry names the step). The
// few other intervals, around the kernel's turning points, compute the
// weight. The kernel computed in doubles does not run one way in its last
// bits: near a whole number it may cross it several times within a few
// thousand doubles. So a step is a zone, the d2 whose kernel value lies
// within NOISE of the whole number, found by halving on the bits of the
// doubles; before it and from its end on the weight is the entry's, inside
// it computed. An interval whose zone reaches its edges computes. The table
// gives the weights kernelWeight gives.
//
// The weight grids read a second, coarser table without branches: an entry
// there covers COARSE intervals and holds the weight after its one step (or
// its only weight), whether the step goes down, and the place of the step's
// zone in the entry, to 1 / PLACES of it. A lookup in that place, or in an
// entry that steps more than once or computes, takes the exact way (seldom:
// a branch that is mispredicted costs more than several lookups).
class KernelTable {
public:
    explicit KernelTable(KernelKind kind) : kind_(kind) {
        const int radius = kind == KERNEL_LANCZOS3 ? 3 : 2;
        const int n = radius * radius * SCALE;
        // Built in bands (the kernel costs two sines a value): each band finds
        // the steps of its intervals, numbered afterwards in order.
        const int bands = bandsFor(n, 200);
        auto bandStart = [&](int b) { return static_cast<int>(static_cast<long long>(n) * b / bands); };
        // 4096 k(D) at the intervals' ends: the weight is its whole part.
        std::vector<double> value(static_cast<size_t>(n) + 1);
        if (runInBands(bands, [&](int b) {
                for (int i = bandStart(b); i < bandStart(b + 1) + (b + 1 == bands); ++i)
                    value[i] = 4096.0 * kernelValue(kind, static_cast<double>(i) / SCALE);
            }) != 0)
            throw std::bad_alloc();
        // The last entry stands for every d2 from the radius on, where the kernel is 0.
        table_.assign(static_cast<size_t>(n) + 1, COMPUTE);
        table_[n] = 0;
        beyond_ = n + 0.5;
        std::vector<std::vector<Step>> found(static_cast<size_t>(bands));
        if (runInBands(bands, [&](int b) {
                for (int i = std::max(bandStart(b), 1); i < std::min(bandStart(b + 1), n - 1); ++i)
                    classify(i, value, found[static_cast<size_t>(b)]);
            }) != 0)
            throw std::bad_alloc();
        for (int b = 0; b < bands; ++b) {
            const size_t first = steps_.size();
            for (int i = bandStart(b); i < bandStart(b + 1); ++i) {
                if (table_[i] > FIRST_STEP || table_[i] == COMPUTE) continue;
                const size_t number = first + static_cast<size_t>(FIRST_STEP - table_[i]);
                table_[i] = number < MAX_STEPS ? static_cast<int16_t>(FIRST_STEP - static_cast<int>(number)) : COMPUTE;
            }
            for (const Step& step : found[static_cast<size_t>(b)])
                if (steps_.size() < MAX_STEPS) steps_.push_back(step);
        }
        coarse_.resize(static_cast<size_t>(n / COARSE) + 1);
        for (size_t c = 0; c < coarse_.size(); ++c) coarse_[c] = coarseEntry(static_cast<int>(c));
        coarseBeyond_ = (n / COARSE + 0.5) * PLACES;
    }

    // Only for d2 >= 0.
    int weight(double d2) const {
        int j = table_[static_cast<size_t>(std::min(d2 * SCALE, beyond_))];
        if (j > FIRST_STEP) return j;
        if (j == COMPUTE) return kernelWeight(kind_, d2);
        const Step& step = steps_[static_cast<size_t>(FIRST_STEP - j)];
        if (d2 < step.zoneStart) return step.before;
        if (d2 >= step.zoneEnd) return step.after;
        return kernelWeight(kind_, d2);
    }

    // The same, narrowing *room to how far d2 may move either way with the
    // weight staying the same, in table intervals (0 where the table does
    // not tell).
    int weight(double d2, double* room) const {
        // Exact: SCALE is a power of two. From the radius on, half an
        // interval beyond it: the weight is 0 at least that far either way.
        const double at = std::min(d2 * SCALE, beyond_);
        const int i = static_cast<int>(at);
        const int j = table_[static_cast<size_t>(i)];
        if (j > FIRST_STEP) {
            const double into = at - i;
            *room = std::min(*room, std::min(into, 1.0 - into));
            return j;
        }
        return entryWeight(at, i, j, room);
    }

    // Rooms are counted in these.
    static double interval() { return 1.0 / SCALE; }

#ifdef __SSE2__
    // The weights w that coarse entries e give at the places in them, four
    // or eight lanes at a time; unsure: -1 in the lanes they cannot tell.
    template <class Lanes>
    __attribute__((always_inline)) static void entryWeights(const Lanes& e, const Lanes& place, Lanes& w,
                                                            Lanes& unsure) {
        const Lanes stepAt = e & (PLACES - 1);
        const Lanes down = (e << 16) >> 31;   // -1 where the step goes down
        const Lanes after = e >> 16;
        unsure = (place == stepAt) | (after == COMPUTE);
        // Before the step: one more than after it going down, one less going up.
        w = after + ((stepAt > place) ^ down) - down;
    }

    // Four weights, for the squared distances in the lanes of a and then b.
    __m128i weights(__m128d a, __m128d b) const {
        // d2 in places: the entry in the high bits, the place in it in the low
        // ones; exact, as the scale is a power of two (below 2^31 up to the end).
        const __m128d scale = _mm_set1_pd(static_cast<double>(SCALE / COARSE) * PLACES);
        const __m128d beyond = _mm_set1_pd(coarseBeyond_);
        const __m128i at = _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_min_pd(_mm_mul_pd(a, scale), beyond)),
                                              _mm_cvttpd_epi32(_mm_min_pd(_mm_mul_pd(b, scale), beyond)));
        const __m128i place = _mm_and_si128(at, _mm_set1_epi32(PLACES - 1));
        const __m128i index = _mm_srli_epi32(at, PLACE_BITS);
        const int32_t* c = coarse_.data();
        const __m128i e = _mm_unpacklo_epi64(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(c[_mm_cvtsi128_si32(index)]),
                               _mm_cvtsi32_si128(c[_mm_cvtsi128_si32(_mm_srli_si128(index, 4))])),
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(c[_mm_cvtsi128_si32(_mm_srli_si128(index, 8))]),
                               _mm_cvtsi32_si128(c[_mm_cvtsi128_si32(_mm_srli_si128(index, 12))])));
        const Lanes4 entries = reinterpret_cast<Lanes4>(e), places = reinterpret_cast<Lanes4>(place);
        Lanes4 w, unsure;
        entryWeights(entries, places, w, unsure);
        if (_mm_movemask_epi8(reinterpret_cast<__m128i>(unsure)))
            return exactly(a, b, reinterpret_cast<__m128i>(w), reinterpret_cast<__m128i>(unsure));
        return reinterpret_cast<__m128i>(w);
    }

#ifdef LM_GATHER
    // Eight weights, for the squared distances in the lanes of a and then b:
    // the same steps as four at a time, the coarse entries gathered.
    LM_GATHER __m256i weights(__m256d a, __m256d b) const {
        const __m256d scale = _mm256_set1_pd(static_cast<double>(SCALE / COARSE) * PLACES);
        const __m256d beyond = _mm256_set1_pd(coarseBeyond_);
        const __m256i at = _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_min_pd(_mm256_mul_pd(b, scale), beyond)),
                                            _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_mul_pd(a, scale), beyond)));
        const __m256i place = _mm256_and_si256(at, _mm256_set1_epi32(PLACES - 1));
        const __m256i e = _mm256_i32gather_epi32(coarse_.data(), _mm256_srli_epi32(at, PLACE_BITS), 4);
        const Lanes8 entries = reinterpret_cast<Lanes8>(e), places = reinterpret_cast<Lanes8>(place);
        Lanes8 w, unsure;
        entryWeights(entries, places, w, unsure);
        if (_mm256_movemask_epi8(reinterpret_cast<__m256i>(unsure)))
            return exactly(a, b, reinterpret_cast<__m256i>(w), reinterpret_cast<__m256i>(unsure));
        return reinterpret_cast<__m256i>(w);
    }
#endif

    // Two weights at once, for the squared distances in the lanes of d2, each
    // narrowing its own lane of room.
    void weights(__m128d d2, __m128d& room, int& w0, int& w1) const {
        const __m128d at = _mm_min_pd(_mm_mul_pd(d2, _mm_set1_pd(SCALE)), _mm_set1_pd(beyond_));
        const __m128i whole = _mm_cvttpd_epi32(at);
        const __m128d into = _mm_sub_pd(at, _mm_cvtepi32_pd(whole));
        room = _mm_min_pd(room, _mm_min_pd(into, _mm_sub_pd(_mm_set1_pd(1.0), into)));
        const int i0 = _mm_cvtsi128_si32(whole), i1 = _mm_cvtsi128_si32(_mm_srli_si128(whole, 4));
        w0 = table_[static_cast<size_t>(i0)];
        w1 = table_[static_cast<size_t>(i1)];
        if (w0 <= FIRST_STEP || w1 <= FIRST_STEP) stepsOrComputed(at, i0, i1, room, w0, w1);
    }
#endif

private:
#ifdef __SSE2__
    // A lane that steps or computes: its room is within the interval's.
    void stepsOrComputed(__m128d at, int i0, int i1, __m128d& room, int& w0, int& w1) const {
        double a[2], r[2];
        _mm_storeu_pd(a, at);
        _mm_storeu_pd(r, room);
        if (w0 <= FIRST_STEP) w0 = entryWeight(a[0], i0, w0, &r[0]);
        if (w1 <= FIRST_STEP) w1 = entryWeight(a[1], i1, w1, &r[1]);
        room = _mm_loadu_pd(r);
    }
#endif

#ifdef LM_GATHER
    // The same for eight lanes, four at a time.
    LM_GATHER __m256i exactly(__m256d a, __m256d b, __m256i w, __m256i unsure) const {
        const __m128i low = exactly(_mm256_castpd256_pd128(a), _mm256_extractf128_pd(a, 1),
                                    _mm256_castsi256_si128(w), _mm256_castsi256_si128(unsure));
        const __m128i high = exactly(_mm256_castpd256_pd128(b), _mm256_extractf128_pd(b, 1),
                                     _mm256_extracti128_si256(w, 1), _mm256_extracti128_si256(unsure, 1));
        return _mm256_set_m128i(high, low);
    }
#endif

#ifdef __SSE2__
    // The lanes of w the coarse table could not tell, from the exact table.
    __attribute__((noinline)) __m128i exactly(__m128d a, __m128d b, __m128i w, __m128i unsure) const {
        double d2[4];
        int32_t lanes[4], check[4];
        _mm_storeu_pd(d2, a);
        _mm_storeu_pd(d2 + 2, b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), w);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(check), unsure);
        for (int k = 0; k < 4; ++k)
            if (check[k]) lanes[k] = weight(d2[k]);
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
    }
#endif

    // The coarse entry c from the exact entries it covers: the weight after
    // its step in the high half, bit 15 set when the step goes down, the
    // step's place in the low bits (0 without a step); the weight COMPUTE
    // where the entry computes or steps more than once.
    int32_t coarseEntry(int c) const {
        const uint32_t computed = static_cast<uint32_t>(static_cast<uint16_t>(COMPUTE)) << 16;
        int first = 0, steps = 0;
        const Step* step = nullptr;
        for (int k = 0; k < COARSE; ++k) {
            const size_t i = static_cast<size_t>(c) * COARSE + k;
            if (i >= table_.size()) break;
            const int j = table_[i];
            if (j == COMPUTE) return static_cast<int32_t>(computed);
            if (j > FIRST_STEP) {
                if (k == 0) first = j;
                continue;
            }
            const Step& s = steps_[static_cast<size_t>(FIRST_STEP - j)];
            if (k == 0) first = s.before;
            ++steps;
            step = &s;
        }
        if (steps == 0) return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(first)) << 16);
        if (steps > 1) return static_cast<int32_t>(computed);
        // Exact: the scale is a power of two and the zone lies in [c, c + 1).
        // A zone over two places computes (its end may be the next one's start).
        const int place = static_cast<int>((step->zoneStart * (SCALE / COARSE) - c) * PLACES);
        if (static_cast<int>((step->zoneEnd * (SCALE / COARSE) - c) * PLACES) != place)
            return static_cast<int32_t>(computed);
        return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(step->after)) << 16) |
                                    (step->after < step->before ? 0x8000u : 0u) | static_cast<uint32_t>(place));
    }

    // The entries that compute or step.
    int entryWeight(double at, int i, int j, double* room) const {
        if (j == COMPUTE) {
            *room = 0.0;
            return kernelWeight(kind_, at / SCALE);
        }
        const Step& step = steps_[static_cast<size_t>(FIRST_STEP - j)];
        const double zoneStart = step.zoneStart * SCALE, zoneEnd = step.zoneEnd * SCALE;
        if (at < zoneStart) {
            *room = std::min(*room, std::min(at - i, zoneStart - at));
            return step.before;
        }
        if (at >= zoneEnd) {
            *room = std::min(*room, std::min(at - zoneEnd, i + 1.0 - at));
            return step.after;
        }
        *room = 0.0;
        return kernelWeight(kind_, at / SCALE);
    }

    static constexpr int SCALE = 32768;
    static constexpr int COARSE = 4;
    static constexpr int PLACE_BITS = 14;
    static constexpr int PLACES = 1 << PLACE_BITS;
    // Entries from FIRST_STEP down name steps; weights never come near -4096.
    static constexpr int FIRST_STEP = -4097;
    static constexpr int16_t COMPUTE = INT16_MIN;
    static constexpr size_t MAX_STEPS = static_cast<size_t>(FIRST_STEP - COMPUTE);

    // Far above the error of the kernel computed in doubles (up to 2e-11 of
    // a weight), and small enough that a zone seldom spans two places.
    static constexpr double NOISE = 1e-8;

    struct Step {
        double zoneStart, zoneEnd;   // d2 from which the weight is unsure, and from which it is after
        int before;
        int after;
    };

    // Interval i's entry, where the kernel runs one way over it and its two
    // neighbours: its weight, or a step (numbered in `steps`, its band's).
    void classify(int i, const std::vector<double>& value, std::vector<Step>& steps) {
        auto slope = [&](int k) { return (value[k + 1] > value[k]) - (value[k + 1] < value[k]); };
        const int direction = slope(i);
        if (direction == 0 || slope(i - 1) != direction || slope(i + 1) != direction) return;
        const int from = static_cast<int>(std::min(value[i], value[i + 1]) - NOISE);
        const int to = static_cast<int>(std::max(value[i], value[i + 1]) + NOISE);
        if (from == to) {
            table_[i] = static_cast<int16_t>(from);
            return;
        }
        if (to - from != 1 || steps.size() >= MAX_STEPS) return;
        // The one whole number the value crosses (trunc steps at every one but 0).
        const double whole = to > 0 ? to : from;
        auto side = [&](uint64_t bits) {
            const double v = 4096.0 * kernelValue(kind_, bitsDouble(bits));
            return (v > whole + NOISE) - (v < whole - NOISE);
        };
        const uint64_t first = doubleBits(static_cast<double>(i) / SCALE);
        const uint64_t last = doubleBits(static_cast<double>(i + 1) / SCALE);
        const int before = side(first), after = side(last);
        if (before == 0 || after != -before) return;
        // The first d2 off the start's side, and the first on the end's side.
        auto firstWhere = [](uint64_t lo, uint64_t hi, auto is) {
            while (hi - lo > 1) {
                const uint64_t mid = lo + (hi - lo) / 2;
                if (is(mid))
                    hi = mid;
                else
                    lo = mid;
            }
            return hi;
        };
        const uint64_t zoneStart = firstWhere(first, last, [&](uint64_t b) { return side(b) != before; });
        const uint64_t zoneEnd = firstWhere(zoneStart - 1, last, [&](uint64_t b) { return side(b) == after; });
        table_[i] = static_cast<int16_t>(FIRST_STEP - static_cast<int>(steps.size()));
        steps.push_back(Step{bitsDouble(zoneStart), bitsDouble(zoneEnd), static_cast<int>(value[i]),
                             static_cast<int>(value[i + 1])});
    }

    KernelKind kind_;
    double beyond_;
    std::vector<int16_t> table_;
    std::vector<Step> steps_;
    std::vector<int32_t> coarse_;
    double coarseBeyond_;   // in places: the last coarse entry, as beyond_ is the last exact one
};

// Each table is built the first time its kernel is used and kept.
const KernelTable& kernelTable(KernelKind kind) {
    if (kind == KERNEL_CUBIC) {
        static const KernelTable cubic(KERNEL_CUBIC);
        return cubic;
    }
    if (kind == KERNEL_LANCZOS2) {
        static const KernelTable lanczos2(KERNEL_LANCZOS2);
        return lanczos2;
    }
    static const KernelTable lanczos3(KERNEL_LANCZOS3);
    return lanczos3;
}

// One axis of a resample: for every result column (or row) of the part the
// taps that lie on the surface, its fractional source position and its
// class. The distance of tap t from the position depends only on that
// fraction (ip + t - k - pos is exactly t - k - frac in doubles). Positions
// worked out by a division carry rounding in their last bits, so fractions
// that agree to 2^-32 make one class, computed from its first fraction: the
// pixels of a class pair share its weights wherever their own squared
// distances cannot reach a point where a weight changes (see
// buildWeightGrids), and compute their own elsewhere.
struct ResampleAxis {
    struct Span {
        int first;    // absolute source index of the first tap on the surface
        int count;    // taps on the surface
        int skip;     // taps dropped before the first
        int cls;      // index into the classes
        double frac;  // the fractional position
        double apart; // how far its taps' squared distances lie from the class's; -1 none
    };
    std::vector<Span> spans;
    std::vector<double> d2;   // per class, taps squared distances
    int classes;
    bool exact;               // every fraction is its class's
    int lo, hi;               // source indices the spans with every tap on the surface start from
};

// Squared distances of the taps from a fractional position.
inline void tapDistances(double frac, int taps, double* d2) {
    const int back = taps / 2 - 1;   // taps before the one at the whole position
    for (int t = 0; t < taps; ++t) {
        double d = static_cast<double>(t - back) - frac;
        d2[t] = d * d;
    }
}

// Result positions first .. first + count - 1 of full over size source pixels
// from origin, on a surface of surfaceSize, for a kernel of `taps` taps.
ResampleAxis planAxis(int first, int count, int full, int size, int origin, int surfaceSize, int taps) {
    ResampleAxis axis;
    axis.spans.resize(static_cast<size_t>(count));
    std::vector<long long> whole(static_cast<size_t>(count));
    std::vector<std::pair<long long, int>> keys(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The position the whole result gives this pixel, whatever part is computed.
        double pos = static_cast<double>(first + i) * size / full;
        whole[i] = static_cast<long long>(pos);
        axis.spans[i].frac = pos - static_cast<double>(whole[i]);
        keys[i] = std::make_pair(static_cast<long long>(axis.spans[i].frac * 4294967296.0 + 0.5), i);
    }
    std::sort(keys.begin(), keys.end());
    axis.classes = 0;
    std::vector<double> representative;
    for (size_t k = 0; k < keys.size(); ++k) {
        ResampleAxis::Span& span = axis.spans[keys[k].second];
        if (k == 0 || keys[k].first != keys[k - 1].first) {
            representative.push_back(span.frac);
            ++axis.classes;
        }
        span.cls = axis.classes - 1;
    }
    axis.d2.resize(static_cast<size_t>(axis.classes) * taps);
    for (int c = 0; c < axis.classes; ++c) tapDistances(representative[c], taps, &axis.d2[static_cast<size_t>(c) * taps]);
    const int back = taps / 2 - 1;
    axis.exact = true;
    axis.lo = INT_MAX;
    axis.hi = INT_MIN;
    for (int i = 0; i < count; ++i) {
        ResampleAxis::Span& span = axis.spans[i];
        double own[6];
        tapDistances(span.frac, taps, own);
        span.apart = 0.0;
        if (span.frac != representative[span.cls]) {
            for (int t = 0; t < taps; ++t)
                span.apart = std::max(span.apart, std::fabs(own[t] - axis.d2[static_cast<size_t>(span.cls) * taps + t]));
        }
        if (span.apart != 0.0) axis.exact = false;
        long long at = origin + whole[i] - back;
        long long lo = std::max<long long>(at, 0), hi = std::min<long long>(at + taps, surfaceSize);
        span.skip = static_cast<int>(lo - at);
        span.first = static_cast<int>(lo);
        span.count = hi > lo ? static_cast<int>(hi - lo) : 0;
        if (span.count == taps) {
            axis.lo = std::min(axis.lo, span.first);
            axis.hi = std::max(axis.hi, span.first + 1);
        }
    }
    return axis;
}

// The reciprocal that stands for dividing by total: sum / total truncated is
// trunc(sum * factor), with 1 / total made larger by 2^-40 of itself so that
// a whole quotient never lands just below itself. With |sum| below 2^26 and
// 0 < |total| below 2^18, a quotient that is not whole stays at least 2^-18
// below the next whole number away from 0, and for the quotients that are not
// clamped (|q| < 512) the push and the three roundings move it by less than
// 2^-30. A total of 0 gives 0, the pixel 0.
inline double quotientFactor(int total) {
    return total == 0 ? 0.0 : (1.0 / total) * (1.0 + 1.0 / 1099511627776.0);
}

// What a pixel's squared distances may differ from its class pair's by, on top
// of the two axes' differences: the rounding of two sums below 64.
const double SUM_ROUNDING = 1.0 / 70368744177664.0;   // 2^-46

#ifdef __SSE2__
// One class pair's grid without its margin, four taps at a time: of each two
// rows the first four taps of either, then the last two of both (six taps).
// The weights' total.
template <int TAPS>
int gridWithoutMargin(const KernelTable& table, const double* dx2, const double* dy2, int16_t* grid) {
    __m128i sum = _mm_setzero_si128();
    const __m128d x01 = _mm_loadu_pd(dx2), x23 = _mm_loadu_pd(dx2 + 2);
#pragma GCC unroll 3
    for (int j = 0; j < TAPS; j += 2, grid += 2 * TAPS) {
        const __m128d dy0 = _mm_set1_pd(dy2[j]), dy1 = _mm_set1_pd(dy2[j + 1]);
        __m128i w = table.weights(_mm_add_pd(x01, dy0), _mm_add_pd(x23, dy0));
        sum = _mm_add_epi32(sum, w);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(grid), _mm_packs_epi32(w, w));
        w = table.weights(_mm_add_pd(x01, dy1), _mm_add_pd(x23, dy1));
        sum = _mm_add_epi32(sum, w);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(grid + TAPS), _mm_packs_epi32(w, w));
        if (TAPS == 6) {
            const __m128d x45 = _mm_loadu_pd(dx2 + 4);
            w = table.weights(_mm_add_pd(x45, dy0), _mm_add_pd(x45, dy1));
            sum = _mm_add_epi32(sum, w);
            const __m128i packed = _mm_packs_epi32(w, w);
            const int32_t first = _mm_cvtsi128_si32(packed), second = _mm_cvtsi128_si32(_mm_srli_si128(packed, 4));
            std::memcpy(grid + 4, &first, 4);
            std::memcpy(grid + TAPS + 4, &second, 4);
        }
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return _mm_cvtsi128_si32(sum);
}
#endif

#ifdef LM_GATHER
bool processorGathers() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

std::atomic<bool> gatherAllowed{true};

// Every column class's grid without its margin for one row class, eight
// weights at a time: the squared distances in the grid's order, row by row,
// four at a time from the column taps' pattern and the row taps'. The grids
// and factors are those of gridWithoutMargin.
template <int TAPS>
LM_GATHER void gatheredGrids(const KernelTable& table, const ResampleAxis& cols, const double* dy2, int16_t* grid,
                             double* factors) {
    constexpr int GROUPS = TAPS * TAPS / 4;   // of four weights: 9 or 4
    __m256d dy[GROUPS];
    for (int g = 0; g < GROUPS; ++g)
        dy[g] = _mm256_set_pd(dy2[(4 * g + 3) / TAPS], dy2[(4 * g + 2) / TAPS], dy2[(4 * g + 1) / TAPS],
                              dy2[(4 * g) / TAPS]);
    for (int xc = 0; xc < cols.classes; ++xc, grid += TAPS * TAPS) {
        const double* dx2 = &cols.d2[static_cast<size_t>(xc) * TAPS];
        // Six taps repeat their pattern every three groups (taps 0-3, 4 5 0 1, 2-5).
        __m256d dx[3];
        dx[0] = _mm256_loadu_pd(dx2);
        dx[1] = TAPS == 6 ? _mm256_set_pd(dx2[1], dx2[0], dx2[5], dx2[4]) : dx[0];
        dx[2] = TAPS == 6 ? _mm256_loadu_pd(dx2 + 2) : dx[0];
        __m256i w[(GROUPS + 1) / 2];
#pragma GCC unroll 5
        for (int g = 0; g < GROUPS; g += 2) {
            const __m256d a = _mm256_add_pd(dx[g % 3], dy[g]);
            const __m256d b = g + 1 < GROUPS ? _mm256_add_pd(dx[(g + 1) % 3], dy[g + 1]) : a;
            w[g / 2] = table.weights(a, b);
        }
        // Packing works within halves: the quarters come out as first 0-3,
        // second 0-3, first 4-7, second 4-7.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(grid),
                            _mm256_permute4x64_epi64(_mm256_packs_epi32(w[0], w[1]), 0xD8));
        __m256i sum = _mm256_add_epi32(w[0], w[1]);
        __m128i total;
        if (TAPS == 6) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(grid + 16),
                                _mm256_permute4x64_epi64(_mm256_packs_epi32(w[2], w[3]), 0xD8));
            sum = _mm256_add_epi32(sum, _mm256_add_epi32(w[2], w[3]));
            const __m128i last = _mm256_castsi256_si128(w[4]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(grid + 32), _mm_packs_epi32(last, last));
            total = _mm_add_epi32(last, _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)));
        } else {
            total = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
        }
        total = _mm_add_epi32(total, _mm_shuffle_epi32(total, 0x4E));
        total = _mm_add_epi32(total, _mm_shuffle_epi32(total, 0xB1));
        factors[xc] = quotientFactor(_mm_cvtsi128_si32(total));
    }
}
#endif

// Weights of every tap for one row class and every column class:
// grid[(xc * taps + row tap) * taps + column tap], the factor of its sums
// (quotientFactor of the weights' total) and its margin: how far every tap's
// squared distance may move with its weight staying the same (only with
// margins: needed where the fractions of a class differ).
template <int TAPS, bool MARGINS>
void buildWeightGrids(const KernelTable& table, const ResampleAxis& cols, const ResampleAxis& rows, int rowClass,
                      int16_t* grid, double* factors, double* margins) {
    const double* dy2 = &rows.d2[static_cast<size_t>(rowClass) * TAPS];
#ifdef LM_GATHER
    if (!MARGINS && processorGathers() && gatherAllowed.load(std::memory_order_relaxed)) {
        gatheredGrids<TAPS>(table, cols, dy2, grid, factors);
        return;
    }
#endif
    for (int xc = 0; xc < cols.classes; ++xc) {
        const double* dx2 = &cols.d2[static_cast<size_t>(xc) * TAPS];
        int total = 0;
#ifdef __SSE2__
        if (!MARGINS) {
            factors[xc] = quotientFactor(gridWithoutMargin<TAPS>(table, dx2, dy2, grid));
            grid += TAPS * TAPS;
            continue;
        }
        // Two taps at a time (TAPS is even), a room for each.
        __m128d rooms = _mm_set1_pd(1.0 / KernelTable::interval());
#pragma GCC unroll 6
        for (int j = 0; j < TAPS; ++j) {
            const __m128d dy = _mm_set1_pd(dy2[j]);
#pragma GCC unroll 3
            for (int i = 0; i < TAPS; i += 2, grid += 2) {
                const __m128d d2 = _mm_add_pd(_mm_loadu_pd(dx2 + i), dy);
                int w0, w1;
                table.weights(d2, rooms, w0, w1);
                grid[0] = static_cast<int16_t>(w0);
                grid[1] = static_cast<int16_t>(w1);
                total += w0 + w1;
            }
        }
        const double room = _mm_cvtsd_f64(_mm_min_sd(rooms, _mm_unpackhi_pd(rooms, rooms)));
#else
        double room = 1.0 / KernelTable::interval();
        for (int j = 0; j < TAPS; ++j) {
            for (int i = 0; i < TAPS; ++i) {
                const int w = MARGINS ? table.weight(dx2[i] + dy2[j], &room) : table.weight(dx2[i] + dy2[j]);
                *grid++ = static_cast<int16_t>(w);
                total += w;
            }
        }
#endif
        if (MARGINS) margins[xc] = room * KernelTable::interval();
        factors[xc] = quotientFactor(total);
    }
}

void buildWeightGrids(const KernelTable& table, const ResampleAxis& cols, const ResampleAxis& rows, int rowClass,
                      int taps, int16_t* grid, double* factors, double* margins) {
    if (taps == 6 && margins)
        buildWeightGrids<6, true>(table, cols, rows, rowClass, grid, factors, margins);
    else if (taps == 6)
        buildWeightGrids<6, false>(table, cols, rows, rowClass, grid, factors, nullptr);
    else if (margins)
        buildWeightGrids<4, true>(table, cols, rows, rowClass, grid, factors, margins);
    else
        buildWeightGrids<4, false>(table, cols, rows, rowClass, grid, factors, nullptr);
}

// The weights of one pixel from its own fractions, for the pixels whose class
// pair's weights may not be theirs; the factor of their total.
double ownWeights(const KernelTable& table, double fracX, double fracY, int taps, int16_t* grid) {
    double dx2[6], dy2[6];
    tapDistances(fracX, taps, dx2);
    tapDistances(fracY, taps, dy2);
    int total = 0;
    for (int j = 0; j < taps; ++j) {
        for (int i = 0; i < taps; ++i) {
            double d2 = dx2[i] + dy2[j];
            int w = table.weight(d2);
            *grid++ = static_cast<int16_t>(w);
            total += w;
        }
    }
    return quotientFactor(total);
}

// A pixel whose taps may leave the surface: only those on it count.
uint32_t resamplePixel(const uint32_t* from, ptrdiff_t pitch, const int16_t* w, int taps, int columns, int rows) {
    int sb = 0, sg = 0, sr = 0, sa = 0, total = 0;
    for (int j = 0; j < rows; ++j, w += taps, from += pitch) {
        for (int i = 0; i < columns; ++i) {
            int k = w[i];
            uint32_t v = from[i];
            sb += k * channelB(v);
            sg += k * channelG(v);
            sr += k * channelR(v);
            sa += k * channelA(v);
            total += k;
        }
    }
    if (total == 0) return 0;
    return packPixel(clampByte(sb / total), clampByte(sg / total), clampByte(sr / total), clampByte(sa / total));
}

// Memory each thread keeps from one resample to the next, up to a few
// megabytes: fresh memory costs a fault per page, more than a frame's
// resample spends on it. Larger needs get memory of their own.
const size_t KEPT_SCRATCH_BYTES = 8u << 20;

template <class T>
class Scratch {
public:
    Scratch(std::vector<T>& kept, size_t count) : data_(nullptr) {
        std::vector<T>& use = count * sizeof(T) <= KEPT_SCRATCH_BYTES ? kept : own_;
        if (use.size() < count) use.resize(count);
        data_ = use.data();
    }
    T* data() const { return data_; }

private:
    std::vector<T> own_;
    T* data_;
};

thread_local std::vector<int16_t> keptWideRows, keptGrids, keptRowGrids;
thread_local std::vector<double> keptFactors, keptMargins, keptRowFactors, keptRowMargins;

#ifdef __SSE2__
// Source rows widened for the wide pixels: entry c of a row holds pixels c
// and c + 1 as 16-bit lanes B c, B c+1, G c, G c+1, R c, R c+1, A c, A c+1,
// so that one multiply-add with a pair of weights sums two taps of all four
// channels. The rows a result row reads stay while the next rows need them:
// source row r sits in slot r % taps.
class WideRows {
public:
    WideRows(const Surface* s, int lo, int hi, int taps)
        : s_(s), lo_(lo), width_(hi > lo ? hi - lo + taps - 2 : 0), taps_(taps),
          entries_(keptWideRows, static_cast<size_t>(width_) * 8 * taps), held_(static_cast<size_t>(taps), -1) {}

    // Entry of column lo of source row r.
    const int16_t* row(int r) {
        const size_t slot = static_cast<size_t>(r % taps_);
        int16_t* to = entries_.data() + slot * static_cast<size_t>(width_) * 8;
        if (held_[slot] != r) {
            held_[slot] = r;
            const uint32_t* from = pixelAt(s_, lo_, r);
            const __m128i zero = _mm_setzero_si128();
            for (int c = 0; c < width_; ++c) {
                __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + c));
                __m128i pairs = _mm_unpacklo_epi8(two, _mm_srli_si128(two, 4));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8 * c), _mm_unpacklo_epi8(pairs, zero));
            }
        }
        return to;
    }

private:
    const Surface* s_;
    int lo_;
    int width_;   // entries per row: up to the second-last tap of the last span
    int taps_;
    Scratch<int16_t> entries_;
    std::vector<int> held_;
};

// The four channel sums (B, G, R, A) times the factor, truncated and clamped
// to 0..255.
inline uint32_t wideQuotient(__m128i acc, double factor) {
    const __m128d f = _mm_set1_pd(factor);
    __m128i low = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(acc), f));
    __m128i high = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(acc, 8)), f));
    __m128i quotient = _mm_unpacklo_epi64(low, high);
    // Saturating packs clamp to 0..255.
    __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(quotient, quotient), quotient);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
}

// A pixel with every tap on the surface, from the widened rows (the pixel's
// first column at entry `offset` of each): a pair of taps of all four
// channels per multiply-add with 32-bit sums (at most 36 * 4096 * 255 in
// size), the quotient as trunc(sum * factor).
template <int TAPS>
inline uint32_t resampleWide(const int16_t* const* rows, size_t offset, const int16_t* w, double factor) {
    __m128i acc0 = _mm_setzero_si128(), acc1 = _mm_setzero_si128();
#pragma GCC unroll 6
    for (int j = 0; j < TAPS; ++j, w += TAPS) {
        const __m128i* e = reinterpret_cast<const __m128i*>(rows[j] + offset);
        __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
        acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_loadu_si128(e), _mm_shuffle_epi32(weights, 0x00)));
        acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_loadu_si128(e + 2), _mm_shuffle_epi32(weights, 0x55)));
        if (TAPS == 6)
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_loadu_si128(e + 4), _mm_shuffle_epi32(weights, 0xAA)));
    }
    return wideQuotient(_mm_add_epi32(acc0, acc1), factor);
}

#endif

// What the rows of a resample share.
struct ResampleWork {
    const KernelTable* table;
    const Surface* source;
    const ResampleAxis* cols;
    const ResampleAxis* rows;
    int taps;
    bool widen;                  // the full-tap pixels read widened rows
    bool margins;                // the class pairs' weights need their margins
    bool allClasses;             // the grids of every class pair are built
    const int16_t* grids;        // then these are they
    const double* factors;
    const double* marginsOf;
};

// The same from the source pixels themselves (pixels: the first tap's), for
// reductions, where widening every source pixel costs more than it saves.
template <int TAPS>
inline uint32_t resampleWideFromSource(const uint32_t* from, ptrdiff_t pitch, const int16_t* w, double factor) {
    const __m128i zero = _mm_setzero_si128();
    __m128i acc0 = _mm_setzero_si128(), acc1 = _mm_setzero_si128();
#pragma GCC unroll 6
    for (int j = 0; j < TAPS; ++j, w += TAPS, from += pitch) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128i b = _mm_srli_si128(a, 4);
        __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
        // (tap 0, tap 1) and (tap 2, tap 3) byte pairs per channel.
        __m128i first = _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), zero);
        __m128i second = _mm_unpacklo_epi8(_mm_unpackhi_epi8(a, b), zero);
        acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(first, _mm_shuffle_epi32(weights, 0x00)));
        acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(second, _mm_shuffle_epi32(weights, 0x55)));
        if (TAPS == 6) {
            __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + 4));
            __m128i third = _mm_unpacklo_epi8(_mm_unpacklo_epi8(c, _mm_srli_si128(c, 4)), zero);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(third, _mm_shuffle_epi32(weights, 0xAA)));
        }
    }
    return wideQuotient(_mm_add_epi32(acc0, acc1), factor);
}

// One result row: each pixel with its class pair's weights where they are
// its own, else with its own; the pixels with every tap on the surface from
// the widened rows, the others tap by tap.
template <int TAPS>
void resampleRow(uint32_t* to, const ResampleWork& work, const ResampleAxis::Span& ry, const int16_t* grids,
                 const double* factors, const double* margins, const int16_t* const* wide) {
    const size_t gridSize = static_cast<size_t>(TAPS) * TAPS;
    const ResampleAxis& cols = *work.cols;
    const uint32_t* from = ry.count > 0 ? pixelAt(work.source, 0, ry.first) : work.source->pixels;
    const ptrdiff_t pitch = work.source->width;
    int16_t own[TAPS * TAPS + 8];   // spare: the wide loads read a whole vector from the last row
    const int count = static_cast<int>(cols.spans.size());
    for (int x = 0; x < count; ++x) {
        const ResampleAxis::Span& rx = cols.spans[x];
        const int16_t* w = grids + gridSize * rx.cls;
        double factor = factors[rx.cls];
        const bool shared = (rx.apart == 0.0 && ry.apart == 0.0) ||
                            (margins && rx.apart + ry.apart + SUM_ROUNDING < margins[rx.cls]);
        if (!shared) {
            factor = ownWeights(*work.table, rx.frac, ry.frac, TAPS, own);
            w = own;
        }
#ifdef __SSE2__
        if (ry.count == TAPS && rx.count == TAPS) {
            if (wide) {
                to[x] = resampleWide<TAPS>(wide, static_cast<size_t>(rx.first - cols.lo) * 8, w, factor);
            } else {
                to[x] = resampleWideFromSource<TAPS>(from + rx.first, pitch, w, factor);
            }
            continue;
        }
#endif
        to[x] = ry.count > 0 && rx.count > 0 ? resamplePixel(from + rx.first, pitch, w + ry.skip * TAPS + rx.skip,
                                                             TAPS, rx.count, ry.count)
                                             : 0;
    }
}

// Result rows order[first] .. order[last - 1] of the part (without an order,
// first .. last - 1), into the rows from `part` on.
void resampleRows(const ResampleWork& work, const int* order, int first, int last, uint32_t* part,
                  ptrdiff_t dstPitch) {
    const ResampleAxis& cols = *work.cols;
    const ResampleAxis& rows = *work.rows;
    const int taps = work.taps;
    const size_t perRowClass = static_cast<size_t>(cols.classes) * taps * taps;
    // Without the grids of every class pair, one row class's at a time, in
    // memory the thread keeps: a frame hands out several bands a thread.
    const size_t rowClassPairs = work.allClasses ? 0 : static_cast<size_t>(cols.classes);
    Scratch<int16_t> grids(keptRowGrids, work.allClasses ? 0 : perRowClass + 8);
    Scratch<double> factors(keptRowFactors, rowClassPairs);
    Scratch<double> margins(keptRowMargins, work.margins ? rowClassPairs : 0);
    int builtClass = -1;
#ifdef __SSE2__
    WideRows wideRows(work.source, cols.lo, work.widen ? cols.hi : cols.lo, taps);
    const int16_t* wide[6];
#else
    const int16_t* const* wide = nullptr;
#endif
    for (int k = first; k < last; ++k) {
        const int y = order ? order[k] : k;
        uint32_t* const to = part + y * dstPitch;
        const ResampleAxis::Span& ry = rows.spans[y];
        const int16_t* rowGrids;
        const double *rowFactors, *rowMargins;
        if (work.allClasses) {
            rowGrids = work.grids + perRowClass * ry.cls;
            rowFactors = work.factors + static_cast<size_t>(cols.classes) * ry.cls;
            rowMargins = work.margins ? work.marginsOf + static_cast<size_t>(cols.classes) * ry.cls : nullptr;
        } else {
            if (builtClass != ry.cls) {
                buildWeightGrids(*work.table, cols, rows, ry.cls, taps, grids.data(), factors.data(),
                                 work.margins ? margins.data() : nullptr);
                builtClass = ry.cls;
            }
            rowGrids = grids.data();
            rowFactors = factors.data();
            rowMargins = work.margins ? margins.data() : nullptr;
        }
        bool full = false;
#ifdef __SSE2__
        full = work.widen && ry.count == taps && cols.lo < cols.hi;
        if (full)
            for (int j = 0; j < taps; ++j) wide[j] = wideRows.row(ry.first + j);
#endif
        if (taps == 6)
            resampleRow<6>(to, work, ry, rowGrids, rowFactors, rowMargins, full ? wide : nullptr);
        else
            resampleRow<4>(to, work, ry, rowGrids, rowFactors, rowMargins, full ? wide : nullptr);
    }
}

int resamplePart(KernelKind kind, Surface* dst, Surface* src, const BlitParams& p, const StretchPart& part) {
    if (!stretchFits(dst, src, p, part)) return 1;
    SourceReader reader(dst, src);
    const Surface* s = reader.surface();
    const KernelTable& table = kernelTable(kind);
    const int taps = kind == KERNEL_LANCZOS3 ? 6 : 4;
    ResampleAxis cols = planAxis(part.x, part.width, p.p1, p.width, p.srcX, s->width, taps);
    ResampleAxis rows = planAxis(part.y, part.height, p.p2, p.height, p.srcY, s->height, taps);
    // The weights of every class pair when they fit in a few megabytes (the
    // usual case: a zoom repeats its fractions); else one row class at a time.
    const size_t perRowClass = static_cast<size_t>(cols.classes) * taps * taps;
    ResampleWork work = {};
    work.table = &table;
    work.source = s;
    work.cols = &cols;
    work.rows = &rows;
    work.taps = taps;
    // Widening costs a few steps per source pixel and saves a few per tap row
    // of each result pixel: worth it unless the picture is reduced much.
    work.widen = static_cast<double>(p.width) * p.height <= 2.0 * static_cast<double>(p.p1) * p.p2;
    work.margins = !cols.exact || !rows.exact;
    work.allClasses = perRowClass * rows.classes <= (4u << 20);
    // Eight spare weights: the wide loads read a whole vector from a grid's last row.
    const size_t pairs = work.allClasses ? static_cast<size_t>(cols.classes) * rows.classes : 0;
    Scratch<int16_t> grids(keptGrids, work.allClasses ? perRowClass * rows.classes + 8 : 0);
    Scratch<double> factors(keptFactors, pairs);
    Scratch<double> margins(keptMargins, work.margins ? pairs : 0);
    if (work.allClasses) {
        // Every row class's grids on their own: shared out in bands.
        // (A weight looked up costs about as much as a few dozen taps summed.)
        const int gridBands = bandsFor(rows.classes, static_cast<long long>(perRowClass) * 32);
        const int built = runInBands(gridBands, [&](int b) {
            for (int yc = rows.classes * b / gridBands; yc < rows.classes * (b + 1) / gridBands; ++yc) {
                const size_t at = static_cast<size_t>(cols.classes) * yc;
                buildWeightGrids(table, cols, rows, yc, taps, grids.data() + perRowClass * yc, factors.data() + at,
                                 work.margins ? margins.data() + at : nullptr);
            }
        });
        if (built != 0) return 1;
        work.grids = grids.data();
        work.factors = factors.data();
        work.marginsOf = margins.data();
    }
    // Without the grids of every class pair, a row class's grids serve the
    // rows that come after each other: where the classes have several rows
    // each, the rows are taken class by class (in order within a class).
    const int height = part.height;
    std::vector<int> order;
    if (!work.allClasses && rows.classes * 2 <= height) {
        std::vector<int> next(static_cast<size_t>(rows.classes) + 1, 0);
        for (int y = 0; y < height; ++y) ++next[rows.spans[y].cls + 1];
        for (int c = 0; c < rows.classes; ++c) next[c + 1] += next[c];
        order.resize(height);
        for (int y = 0; y < height; ++y) order[next[rows.spans[y].cls]++] = y;
        // Rows of a class lie apart: widened rows would serve one row each.
        work.widen = false;
    }
    // The rows in bands: every row is computed as one thread alone computes it.
    uint32_t* const to = partRow(dst, p, 0);
    const ptrdiff_t pitch = dst->width;
    const int bands = bandsFor(height, static_cast<long long>(part.width) * taps * taps);
    return runInBands(bands, [&](int b) {
        resampleRows(work, order.empty() ? nullptr : order.data(),
                     static_cast<int>(static_cast<long long>(height) * b / bands),
                     static_cast<int>(static_cast<long long>(height) * (b + 1) / bands), to, pitch);
    });
}

int opBicubic(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    return resamplePart(KERNEL_CUBIC, dst, src, p, wholeStretch(p));
}
int opLanczos2(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    return resamplePart(KERNEL_LANCZOS2, dst, src, p, wholeStretch(p));
}
int opLanczos3(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    return resamplePart(KERNEL_LANCZOS3, dst, src, p, wholeStretch(p));
}

// ---- OP_STRETCH, OP_ALPHA_STRETCH ----

int stretchWithFilter(Surface* dst, Surface* src, const BlitParams& p, const StretchPart& part) {
    if (p.p4 & STRETCH_BILINEAR) return bilinearPart(dst, src, p, part);
    if (p.p4 & STRETCH_BICUBIC) return resamplePart(KERNEL_CUBIC, dst, src, p, part);
    if (p.p4 & STRETCH_LANCZOS2) return resamplePart(KERNEL_LANCZOS2, dst, src, p, part);
    if (p.p4 & STRETCH_LANCZOS3) return resamplePart(KERNEL_LANCZOS3, dst, src, p, part);
    if (!stretchFits(dst, src, p, part)) return 1;
    SourceReader reader(dst, src);
    return stretchNearest(dst, reader.surface(), p, part);
}

int opStretch(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    if (p.p1 == 0 || p.p2 == 0) return 1;
    return stretchWithFilter(dst, src, p, wholeStretch(p));
}

int opAlphaStretch(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    if (!stretchFits(dst, src, p)) return 1;
    SourceReader reader(dst, src);
    const Surface* s = reader.surface();
    int offset = clampParam(p.p3, -255, 255);
    auto over = [=](uint32_t& d, uint32_t v) { d = blendOver(d, v, offset); };
    if (p.p4 & STRETCH_BILINEAR) {
        bilinearRows(dst, s, p, wholeStretch(p), false, over);
        return 0;
    }
    std::vector<int> columns = nearestColumns(p.srcX, p.width, p.p1, 0, p.p1);
    unsigned long long stepY = stretchStep(p.height, p.p2);
    for (int y = 0; y < p.p2; ++y) {
        const uint32_t* from = pixelAt(s, 0, p.srcY + static_cast<int>((y * stepY) >> 12));
        uint32_t* to = pixelAt(dst, p.dstX, p.dstY + y);
        for (int x = 0; x < p.p1; ++x) over(to[x], from[columns[x]]);
    }
    return 0;
}

// Squared distances looked up a group of lanes at a time, as the grids look
// them up (the last one repeated to fill the last group).
template <int LANES>
void weightsInGroups(const KernelTable& table, const double* d2, int count, int* weights,
                     void (*group)(const KernelTable&, const double*, int32_t*)) {
    for (int k = 0; k < count; k += LANES) {
        double lanes[LANES];
        for (int i = 0; i < LANES; ++i) lanes[i] = d2[std::min(k + i, count - 1)];
        int32_t got[LANES];
        group(table, lanes, got);
        for (int i = 0; i < LANES && k + i < count; ++i) weights[k + i] = got[i];
    }
}

void fourWeights(const KernelTable& table, const double* d2, int32_t* weights) {
#ifdef __SSE2__
    _mm_storeu_si128(reinterpret_cast<__m128i*>(weights), table.weights(_mm_loadu_pd(d2), _mm_loadu_pd(d2 + 2)));
#else
    for (int i = 0; i < 4; ++i) weights[i] = table.weight(d2[i]);
#endif
}

#ifdef LM_GATHER
LM_GATHER void eightWeights(const KernelTable& table, const double* d2, int32_t* weights) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(weights),
                        table.weights(_mm256_loadu_pd(d2), _mm256_loadu_pd(d2 + 4)));
}
#endif

}  // namespace

void resampleWeights(int operation, const double* d2, int count, int* weights) {
    const KernelTable& table = kernelTable(operation == OP_BICUBIC    ? KERNEL_CUBIC
                                           : operation == OP_LANCZOS2 ? KERNEL_LANCZOS2
                                                                      : KERNEL_LANCZOS3);
#ifdef LM_GATHER
    if (processorGathers() && gatherAllowed.load(std::memory_order_relaxed)) {
        weightsInGroups<8>(table, d2, count, weights, eightWeights);
        return;
    }
#endif
    weightsInGroups<4>(table, d2, count, weights, fourWeights);
}

bool gatherWeights(bool allowed) {
#ifdef LM_GATHER
    gatherAllowed.store(allowed, std::memory_order_relaxed);
    return allowed && processorGathers();
#else
    (void)allowed;
    return false;
#endif
}

int stretchPart(Surface* dst, Surface* src, const BlitParams& p, const StretchPart& part) {
    return stretchWithFilter(dst, src, p, part);
}

void registerGeometryOps(SurfaceEngine& engine) {
    engine.setOperation(OP_FLIP, opFlip);
    engine.setOperation(OP_ROTATE, opRotate);
    engine.setOperation(OP_ROTATE_90, opRotate90);
    engine.setOperation(OP_STRETCH, opStretch);
    engine.setOperation(OP_ALPHA_ROTATE, opAlphaRotate);
    engine.setOperation(OP_ALPHA_STRETCH, opAlphaStretch);
    engine.setOperation(OP_BILINEAR, opBilinear);
    engine.setOperation(OP_BICUBIC, opBicubic);
    engine.setOperation(OP_LANCZOS2, opLanczos2);
    engine.setOperation(OP_LANCZOS3, opLanczos3);
}
