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
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The stretches and resamplers need a source rectangle inside the source and
// the p1 x p2 destination rectangle inside the destination.
bool stretchFits(const Surface* dst, const Surface* src, const BlitParams& p) {
    return p.p1 > 0 && p.p2 > 0 && rectInside(dst, p.dstX, p.dstY, p.p1, p.p2) &&
           rectInside(src, p.srcX, p.srcY, p.width, p.height);
}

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

// Source column of every destination column (absolute), for a stretch of
// width source pixels into count.
std::vector<int> nearestColumns(int srcX, int width, int count) {
    std::vector<int> columns(static_cast<size_t>(count));
    unsigned long long step = stretchStep(width, count);
    for (int x = 0; x < count; ++x) columns[x] = srcX + static_cast<int>((x * step) >> 12);
    return columns;
}

int stretchNearest(Surface* dst, const Surface* s, const BlitParams& p) {
    std::vector<int> columns = nearestColumns(p.srcX, p.width, p.p1);
    unsigned long long stepY = stretchStep(p.height, p.p2);
    const int* col = columns.data();
    long long lastRow = -1;
    for (int y = 0; y < p.p2; ++y) {
        long long r = static_cast<long long>((y * stepY) >> 12);
        uint32_t* to = pixelAt(dst, p.dstX, p.dstY + y);
        if (r == lastRow) {
            // An enlarged row repeats the one above it.
            std::memcpy(to, to - dst->width, static_cast<size_t>(p.p1) * 4);
            continue;
        }
        lastRow = r;
        const uint32_t* from = pixelAt(s, 0, p.srcY + static_cast<int>(r));
        int x = 0;
        for (; x + 4 <= p.p1; x += 4) {
            uint32_t a = from[col[x]], b = from[col[x + 1]], c = from[col[x + 2]], d = from[col[x + 3]];
            to[x] = a;
            to[x + 1] = b;
            to[x + 2] = c;
            to[x + 3] = d;
        }
        for (; x < p.p1; ++x) to[x] = from[col[x]];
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
    std::vector<BilinearColumn> columns;
    int innerColumns;     // destination columns before the right band
    int innerRows;        // destination rows before the bottom band
    unsigned long long stepY;
};

BilinearPlan planBilinear(const Surface* s, const BlitParams& p) {
    BilinearPlan plan;
    // The bands exist only where the rectangle reaches the surface's edge.
    int right = static_cast<long long>(p.srcX) + p.width >= s->width ? p.p1 / p.width : 0;
    int bottom = static_cast<long long>(p.srcY) + p.height >= s->height ? p.p2 / p.height : 0;
    plan.innerColumns = p.p1 - right;
    plan.innerRows = p.p2 - bottom;
    plan.stepY = stretchStep(p.height, p.p2);
    unsigned long long stepX = stretchStep(p.width, p.p1);
    plan.columns.resize(static_cast<size_t>(p.p1));
    for (int x = 0; x < p.p1; ++x) {
        unsigned long long fx = x * stepX;
        BilinearColumn& c = plan.columns[x];
        c.c0 = p.srcX + static_cast<int>(fx >> 12);
        if (x < plan.innerColumns) {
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

// Runs the bilinear interpolation over the destination rectangle, handing each
// pixel to put(destination word, interpolated pixel); wide is true when the
// inner columns may be written straight from the wide path.
template <class Put>
void bilinearRows(Surface* dst, const Surface* s, const BlitParams& p, bool wide, Put put) {
    BilinearPlan plan = planBilinear(s, p);
    for (int y = 0; y < p.p2; ++y) {
        unsigned long long fy = y * plan.stepY;
        int r = p.srcY + static_cast<int>(fy >> 12);
        int wy = static_cast<int>((fy >> 8) & 15);
        bool bottomBand = y >= plan.innerRows;
        const uint32_t* r0 = pixelAt(s, 0, r);
        const uint32_t* r1 = bottomBand ? r0 : pixelAt(s, 0, r + 1);
        uint32_t* to = pixelAt(dst, p.dstX, p.dstY + y);
        int x = 0;
        if (wide && !bottomBand) x = bilinearRowWide(to, plan.columns.data(), plan.innerColumns, r0, r1, wy);
        for (; x < p.p1; ++x) put(to[x], bilinearPixel(plan.columns[x], r0, r1, wy, bottomBand));
    }
}

int opBilinear(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    if (!stretchFits(dst, src, p)) return 1;
    SourceReader reader(dst, src);
    bilinearRows(dst, reader.surface(), p, true, [](uint32_t& d, uint32_t v) { d = v; });
    return 0;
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
// (the entry holds it) or steps once by one (the entry names the step: the
// first d2 with the new weight, found by halving the interval on the bits of
// the doubles). The few other intervals, around the kernel's turning points,
// compute the weight. The table gives the weights kernelWeight gives.
class KernelTable {
public:
    explicit KernelTable(KernelKind kind) : kind_(kind) {
        int radius = kind == KERNEL_LANCZOS3 ? 3 : 2;
        limit_ = radius * radius;
        const int n = limit_ * SCALE;
        std::vector<double> value(static_cast<size_t>(n) + 1);
        for (int i = 0; i <= n; ++i) value[i] = kernelValue(kind, static_cast<double>(i) / SCALE);
        // Direction of the kernel over each interval: -1, 0 or 1.
        std::vector<int> slope(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) slope[i] = (value[i + 1] > value[i]) - (value[i + 1] < value[i]);
        table_.assign(static_cast<size_t>(n), COMPUTE);
        for (int i = 1; i + 1 < n; ++i) {
            if (slope[i] == 0 || slope[i - 1] != slope[i] || slope[i + 1] != slope[i]) continue;
            int from = static_cast<int>(4096.0 * value[i]), to = static_cast<int>(4096.0 * value[i + 1]);
            if (from == to) {
                table_[i] = static_cast<int16_t>(from);
            } else if ((to - from == 1 || from - to == 1) && steps_.size() < MAX_STEPS) {
                uint64_t lo = doubleBits(static_cast<double>(i) / SCALE);
                uint64_t hi = doubleBits(static_cast<double>(i + 1) / SCALE);
                while (hi - lo > 1) {
                    uint64_t mid = lo + (hi - lo) / 2;
                    if (kernelWeight(kind, bitsDouble(mid)) == to)
                        hi = mid;
                    else
                        lo = mid;
                }
                table_[i] = static_cast<int16_t>(FIRST_STEP - static_cast<int>(steps_.size()));
                steps_.push_back(Step{bitsDouble(hi), from, to});
            }
        }
    }

    int limit() const { return limit_; }

    // Only for 0 <= d2 < limit().
    int weight(double d2) const {
        int j = table_[static_cast<size_t>(d2 * SCALE)];
        if (j > FIRST_STEP) return j;
        if (j == COMPUTE) return kernelWeight(kind_, d2);
        const Step& step = steps_[static_cast<size_t>(FIRST_STEP - j)];
        return d2 < step.at ? step.before : step.after;
    }

private:
    static constexpr int SCALE = 32768;
    // Entries from FIRST_STEP down name steps; weights never come near -4096.
    static constexpr int FIRST_STEP = -4097;
    static constexpr int16_t COMPUTE = INT16_MIN;
    static constexpr size_t MAX_STEPS = static_cast<size_t>(FIRST_STEP - COMPUTE);

    struct Step {
        double at;
        int before;
        int after;
    };

    KernelKind kind_;
    int limit_;
    std::vector<int16_t> table_;
    std::vector<Step> steps_;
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

// One axis of a resample: for every destination column (or row) the taps
// that lie on the surface, and the class of its fractional source position.
// The distance of tap t from the position depends only on that fraction
// (ip + t - k - pos is exactly t - k - frac in doubles), so destination
// pixels of the same column class and row class share all their weights.
struct ResampleAxis {
    struct Span {
        int first;    // absolute source index of the first tap on the surface
        int count;    // taps on the surface
        int skip;     // taps dropped before the first
        int cls;      // index into the classes
    };
    std::vector<Span> spans;
    std::vector<double> d2;   // per class, taps squared distances
    int classes;
};

// count destination positions over size source pixels from origin, on a
// surface of surfaceSize, for a kernel of `taps` taps.
ResampleAxis planAxis(int count, int size, int origin, int surfaceSize, int taps) {
    ResampleAxis axis;
    axis.spans.resize(static_cast<size_t>(count));
    std::vector<double> fractions(static_cast<size_t>(count));
    std::vector<long long> whole(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        double pos = static_cast<double>(i) * size / count;
        whole[i] = static_cast<long long>(pos);
        fractions[i] = pos - static_cast<double>(whole[i]);
    }
    std::vector<double> distinct(fractions);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    axis.classes = static_cast<int>(distinct.size());
    axis.d2.resize(distinct.size() * static_cast<size_t>(taps));
    const int back = taps / 2 - 1;   // taps before the one at the whole position
    for (size_t c = 0; c < distinct.size(); ++c) {
        for (int t = 0; t < taps; ++t) {
            double d = static_cast<double>(t - back) - distinct[c];
            axis.d2[c * taps + t] = d * d;
        }
    }
    for (int i = 0; i < count; ++i) {
        ResampleAxis::Span& span = axis.spans[i];
        span.cls = static_cast<int>(std::lower_bound(distinct.begin(), distinct.end(), fractions[i]) - distinct.begin());
        long long first = origin + whole[i] - back;
        long long lo = std::max<long long>(first, 0), hi = std::min<long long>(first + taps, surfaceSize);
        span.skip = static_cast<int>(lo - first);
        span.first = static_cast<int>(lo);
        span.count = hi > lo ? static_cast<int>(hi - lo) : 0;
    }
    return axis;
}

// Weights of every tap for one row class and every column class:
// grid[(xc * taps + row tap) * taps + column tap], and the sum of each grid.
void buildWeightGrids(const KernelTable& table, const ResampleAxis& cols, const ResampleAxis& rows, int rowClass,
                      int taps, int16_t* grid, int* totals) {
    const double limit = table.limit();
    for (int xc = 0; xc < cols.classes; ++xc) {
        int total = 0;
        for (int j = 0; j < taps; ++j) {
            double dy2 = rows.d2[static_cast<size_t>(rowClass) * taps + j];
            for (int i = 0; i < taps; ++i) {
                double d2 = cols.d2[static_cast<size_t>(xc) * taps + i] + dy2;
                // The kernel is 0 from its radius on.
                int w = d2 < limit ? table.weight(d2) : 0;
                *grid++ = static_cast<int16_t>(w);
                total += w;
            }
        }
        totals[xc] = total;
    }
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

#ifdef __SSE2__
// A pixel with every tap on the surface: two taps a step with each channel
// in a 16-bit lane and 32-bit sums (at most 36 * 4096 * 255 in size). The
// quotient is taken in doubles: with sums below 2^26 and totals below 2^18,
// a quotient that is not whole stays at least 2^-43 of itself from the next
// whole number, far more than the rounding, so truncating it gives the
// integer division's result.
inline uint32_t resampleWide(const uint32_t* from, ptrdiff_t pitch, const int16_t* w, int taps, int total) {
    if (total == 0) return 0;
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = _mm_setzero_si128();
    for (int j = 0; j < taps; ++j, w += taps, from += pitch) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128i b = _mm_srli_si128(a, 4);
        __m128i weights = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w));
        // (tap 0, tap 1) and (tap 2, tap 3) byte pairs per channel.
        __m128i first = _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), zero);
        __m128i second = _mm_unpacklo_epi8(_mm_unpackhi_epi8(a, b), zero);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(first, _mm_shuffle_epi32(weights, 0x00)));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(second, _mm_shuffle_epi32(weights, 0x55)));
        if (taps == 6) {
            __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + 4));
            int32_t lastTwo;
            std::memcpy(&lastTwo, w + 4, 4);
            __m128i third = _mm_unpacklo_epi8(_mm_unpacklo_epi8(c, _mm_srli_si128(c, 4)), zero);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(third, _mm_set1_epi32(lastTwo)));
        }
    }
    const __m128d divisor = _mm_set1_pd(static_cast<double>(total));
    __m128i low = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(acc), divisor));
    __m128i high = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(_mm_srli_si128(acc, 8)), divisor));
    __m128i quotient = _mm_unpacklo_epi64(low, high);
    // Saturating packs clamp to 0..255.
    __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(quotient, quotient), zero);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
}
#endif

int resample(KernelKind kind, Surface* dst, Surface* src, const BlitParams& p) {
    if (!stretchFits(dst, src, p)) return 1;
    SourceReader reader(dst, src);
    const Surface* s = reader.surface();
    const KernelTable& table = kernelTable(kind);
    const int taps = kind == KERNEL_LANCZOS3 ? 6 : 4;
    const size_t gridSize = static_cast<size_t>(taps) * taps;
    ResampleAxis cols = planAxis(p.p1, p.width, p.srcX, s->width, taps);
    ResampleAxis rows = planAxis(p.p2, p.height, p.srcY, s->height, taps);
    // The weights of every class pair when they fit in a few megabytes (the
    // usual case: a zoom repeats its fractions); else one row class at a time.
    const size_t perRowClass = static_cast<size_t>(cols.classes) * gridSize;
    const bool allClasses = perRowClass * static_cast<size_t>(rows.classes) <= (4u << 20);
    const size_t rowClasses = allClasses ? static_cast<size_t>(rows.classes) : 1;
    std::vector<int16_t> grids(perRowClass * rowClasses);
    std::vector<int> totals(static_cast<size_t>(cols.classes) * rowClasses);
    if (allClasses)
        for (int yc = 0; yc < rows.classes; ++yc)
            buildWeightGrids(table, cols, rows, yc, taps, grids.data() + perRowClass * yc,
                             totals.data() + static_cast<size_t>(cols.classes) * yc);
    int builtClass = -1;
    const ptrdiff_t pitch = s->width;
    for (int y = 0; y < p.p2; ++y) {
        const ResampleAxis::Span& ry = rows.spans[y];
        const int16_t* rowGrids = grids.data();
        const int* rowTotals = totals.data();
        if (allClasses) {
            rowGrids += perRowClass * ry.cls;
            rowTotals += static_cast<size_t>(cols.classes) * ry.cls;
        } else if (builtClass != ry.cls) {
            buildWeightGrids(table, cols, rows, ry.cls, taps, grids.data(), totals.data());
            builtClass = ry.cls;
        }
        uint32_t* to = pixelAt(dst, p.dstX, p.dstY + y);
        for (int x = 0; x < p.p1; ++x) {
            const ResampleAxis::Span& rx = cols.spans[x];
            const int16_t* w = rowGrids + gridSize * rx.cls + ry.skip * taps + rx.skip;
            const uint32_t* from = pixelAt(s, rx.first, ry.first);
#ifdef __SSE2__
            if (rx.count == taps && ry.count == taps) {
                to[x] = resampleWide(from, pitch, w, taps, rowTotals[rx.cls]);
                continue;
            }
#endif
            to[x] = ry.count > 0 && rx.count > 0 ? resamplePixel(from, pitch, w, taps, rx.count, ry.count) : 0;
        }
    }
    return 0;
}

int opBicubic(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    return resample(KERNEL_CUBIC, dst, src, p);
}
int opLanczos2(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    return resample(KERNEL_LANCZOS2, dst, src, p);
}
int opLanczos3(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    return resample(KERNEL_LANCZOS3, dst, src, p);
}

// ---- OP_STRETCH, OP_ALPHA_STRETCH ----

int opStretch(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    if (p.p1 == 0 || p.p2 == 0) return 1;
    if (p.p4 & STRETCH_BILINEAR) return opBilinear(engine, dst, src, p);
    if (p.p4 & STRETCH_BICUBIC) return opBicubic(engine, dst, src, p);
    if (p.p4 & STRETCH_LANCZOS2) return opLanczos2(engine, dst, src, p);
    if (p.p4 & STRETCH_LANCZOS3) return opLanczos3(engine, dst, src, p);
    if (!stretchFits(dst, src, p)) return 1;
    SourceReader reader(dst, src);
    return stretchNearest(dst, reader.surface(), p);
}

int opAlphaStretch(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    if (!stretchFits(dst, src, p)) return 1;
    SourceReader reader(dst, src);
    const Surface* s = reader.surface();
    int offset = clampParam(p.p3, -255, 255);
    auto over = [=](uint32_t& d, uint32_t v) { d = blendOver(d, v, offset); };
    if (p.p4 & STRETCH_BILINEAR) {
        bilinearRows(dst, s, p, false, over);
        return 0;
    }
    std::vector<int> columns = nearestColumns(p.srcX, p.width, p.p1);
    unsigned long long stepY = stretchStep(p.height, p.p2);
    for (int y = 0; y < p.p2; ++y) {
        const uint32_t* from = pixelAt(s, 0, p.srcY + static_cast<int>((y * stepY) >> 12));
        uint32_t* to = pixelAt(dst, p.dstX, p.dstY + y);
        for (int x = 0; x < p.p1; ++x) over(to[x], from[columns[x]]);
    }
    return 0;
}

}  // namespace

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
