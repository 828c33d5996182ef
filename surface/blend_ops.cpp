// Operations that combine a source rectangle with a destination rectangle
// pixel by pixel, or fill one: copy, translucency, adds and subtracts, channel
// moves and the alpha-weighted family.
//
// Parameters that index a table or scale a value are held to their ranges
// here, because batch files read from disk drive these operations too:
// levels 0..256, weights -256..256, alpha offsets -255..255, progress 0..255
// and the colour of OP_TRANSLUCENT_COLOR 0..255.
#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "surface/operations.h"
#include "surface/pixel_loops.h"
#include "surface/pixel_math.h"
#include "surface/surface_engine.h"

namespace {

// Pixel operations with one shared signature, which registerBlendOps enters in the engine's table.
// An operation holds its parameters to range, captures them in a lambda that computes a new pixel
// from a destination and a source pixel, and lets eachPixel, eachRow or eachMaskedPixel walk the
// rectangle. Three of them first hand each row to a wide routine that works in groups of four and
// returns the count done, so the scalar loop beside it must give the same bytes. opCrossFade is
// built from opCopy, opTranslucent and opAlphaBlend, so a change to those changes it too. Where an
// operation tests its own input, 1 means refused.
const uint32_t ALPHA_BITS = 0xFF000000u;

// The mask is the surface p4 ids after the source. A pixel is processed where
// the mask has a pixel at the source's coordinates with a B byte other than 0;
// its alpha stays the destination's. A missing mask means nothing happens.
template <class F>
int eachMaskedPixel(SurfaceEngine& engine, Surface* dst, const Surface* src, const BlitParams& p, F f) {
    if (!rectInside(dst, p.dstX, p.dstY, p.width, p.height) || !rectInside(src, p.srcX, p.srcY, p.width, p.height))
        return 1;
    const Surface* mask = engine.findSurface(idPlus(src->id, p.p4));
    if (!mask || !mask->pixels) return 1;
    // The mask may be smaller than the rectangle: the area is trimmed, not refused. With a mask
    // 100 high, srcY 80 and height 50, 20 rows are done. A start beyond the mask gives a count of
    // zero or less and the loops do not run.
    int rows = std::min(p.height, mask->height - p.srcY);
    int cols = std::min(p.width, mask->width - p.srcX);
    for (int row = 0; row < rows; ++row) {
        uint32_t* d = pixelAt(dst, p.dstX, p.dstY + row);
        const uint32_t* s = pixelAt(src, p.srcX, p.srcY + row);
        const uint32_t* m = pixelAt(mask, p.srcX, p.srcY + row);
        // The alpha that f returns is dropped here, so an operation that packs alpha 0 still keeps
        // the destination's alpha when it is masked.
        for (int col = 0; col < cols; ++col)
            if (m[col] & 0xFF) d[col] = (f(d[col], s[col]) & ~ALPHA_BITS) | (d[col] & ALPHA_BITS);
    }
    return 0;
}

// Alpha of modes 0 (zero), 1 (destination's) and any other (destination | source).
inline uint32_t alphaByMode(int mode, uint32_t d, uint32_t s) {
    if (mode == ALPHA_ZERO) return 0;
    if (mode == ALPHA_KEEP) return d & ALPHA_BITS;
    return (d | s) & ALPHA_BITS;
}

// Wide paths: four pixels a step with each channel in a 16-bit lane. They
// give exactly the per-pixel results: x + floor((d - x) * L / 256) equals
// (x * (256 - L) + d * L) >> 8, whose sum never passes 65280. Each returns
// how many pixels it did; the per-pixel code does the rest of the row.
#ifdef __SSE2__

inline __m128i mixLanes(__m128i x, __m128i d, __m128i keep, __m128i level) {
    // keep and level must add up to 256. The sum can exceed 32767, so the shift has to be the
    // logical one; an arithmetic shift would take large sums as negative. For x 100, d 200 and
    // level 64: (100 * 192 + 200 * 64) >> 8 = 125.
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, keep), _mm_mullo_epi16(d, level)), 8);
}

// Unaligned loads and stores, because a row of a rectangle can start at any pixel and not just on
// a 16-byte boundary.
inline __m128i loadPixels(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void storePixels(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Alpha of the wide results by mode, as alphaByMode.
inline __m128i withAlpha(__m128i colour, __m128i d, __m128i s, int mode) {
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(ALPHA_BITS));
    // The alpha is only ORed in, so colour must arrive with its alpha byte already cleared.
    if (mode == ALPHA_ZERO) return colour;
    if (mode == ALPHA_KEEP) return _mm_or_si128(colour, _mm_and_si128(d, alphaBits));
    return _mm_or_si128(colour, _mm_and_si128(_mm_or_si128(d, s), alphaBits));
}

// x + floor((d - x) * L / 256) with the level L = 255 - C[offset + A_s], as
// alphaBlend: the high half of ((d - x) * 2) * (L * 128) is that floor, and
// both factors fit in 16 bits. L * 128 comes from the inverted alpha byte
// (after saturating adds for the offset) shifted into both halves of its pixel.
template <int MODE, bool OFFSET>
int alphaBlendWideMode(uint32_t* d, const uint32_t* s, int count, int offset) {
    const __m128i zero = _mm_setzero_si128(), alphaBits = _mm_set1_epi32(static_cast<int>(ALPHA_BITS));
    // At most one of up and down is nonzero, and the offset must lie in -255..255 for its size to
    // fit in a byte. Adding and then subtracting with saturation holds A_s + offset to 0..255:
    // offset 100 with alpha 200 gives 255.
    const __m128i up = _mm_set1_epi8(static_cast<char>(offset > 0 ? offset : 0));
    const __m128i down = _mm_set1_epi8(static_cast<char>(offset < 0 ? -offset : 0));
    const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i sv = loadPixels(s + i), dv = loadPixels(d + i);
        __m128i weighted = OFFSET ? _mm_subs_epu8(_mm_adds_epu8(sv, up), down) : sv;
        // Leaves 255 - weight in the alpha byte and zero in the colour bytes, so the offset added
        // to the colours above has no effect.
        __m128i inverse = _mm_andnot_si128(weighted, alphaBits);
        // With L in the top byte, a shift by 1 puts L * 128 in the upper half of the pixel and a
        // shift by 17 puts it in the lower half. The largest value, 255 * 128 = 32640, is still
        // positive as a signed word, as the signed multiply below needs.
        __m128i level = _mm_or_si128(_mm_srli_epi32(inverse, 1), _mm_srli_epi32(inverse, 17));
        __m128i xLo = _mm_unpacklo_epi8(sv, zero), xHi = _mm_unpackhi_epi8(sv, zero);
        __m128i stepLo = _mm_sub_epi16(_mm_unpacklo_epi8(dv, zero), xLo);
        __m128i stepHi = _mm_sub_epi16(_mm_unpackhi_epi8(dv, zero), xHi);
        // Unpacking level with itself spreads each pixel's level over its four channel lanes. For
        // x 200, d 100 and L 55: -200 * 7040 has the high half -22, so the result is 178. Rounding
        // goes down, also for negative steps. Level 255 is not quite the whole destination: x 0
        // and d 255 give 254.
        __m128i lo = _mm_add_epi16(xLo, _mm_mulhi_epi16(_mm_add_epi16(stepLo, stepLo), _mm_unpacklo_epi32(level, level)));
        __m128i hi = _mm_add_epi16(xHi, _mm_mulhi_epi16(_mm_add_epi16(stepHi, stepHi), _mm_unpackhi_epi32(level, level)));
        // The alpha lane was blended along with the colours and means nothing here; it is cleared
        // before withAlpha puts in the alpha of the mode.
        __m128i colour = _mm_and_si128(_mm_packus_epi16(lo, hi), colourBits);
        storePixels(d + i, withAlpha(colour, dv, sv, MODE));
    }
    return i;
}

// Turns the run-time offset and mode into template arguments, so that the choice is made once per
// call and not for each group of four pixels. A zero offset also skips the two saturating steps.
template <int MODE>
int alphaBlendWideOffset(uint32_t* d, const uint32_t* s, int count, int offset) {
    if (offset == 0) return alphaBlendWideMode<MODE, false>(d, s, count, 0);
    return alphaBlendWideMode<MODE, true>(d, s, count, offset);
}

int alphaBlendWide(uint32_t* d, const uint32_t* s, int count, int offset, int mode) {
    if (mode == ALPHA_ZERO) return alphaBlendWideOffset<ALPHA_ZERO>(d, s, count, offset);
    if (mode == ALPHA_KEEP) return alphaBlendWideOffset<ALPHA_KEEP>(d, s, count, offset);
    // Any other mode combines, just as alphaByMode does for the pixels left over.
    return alphaBlendWideOffset<ALPHA_COMBINE>(d, s, count, offset);
}

// Levels per lane in B, G, R, A order; the alpha lane is cleared unless blendAlpha.
int translucentWide(uint32_t* d, const uint32_t* s, int count, int lb, int lg, int lr, bool blendAlpha) {
    const __m128i zero = _mm_setzero_si128();
    // Lanes are listed from the lowest, which is B. The alpha lane takes the red level, as the
    // scalar loop in opTranslucent does.
    const __m128i level = _mm_setr_epi16(static_cast<short>(lb), static_cast<short>(lg), static_cast<short>(lr),
                                         static_cast<short>(lr), static_cast<short>(lb), static_cast<short>(lg),
                                         static_cast<short>(lr), static_cast<short>(lr));
    // The level is the destination's share: 0 gives the source whole, 256 leaves the destination.
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), level);
    const __m128i bits = _mm_set1_epi32(blendAlpha ? -1 : 0x00FFFFFF);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i sv = loadPixels(s + i), dv = loadPixels(d + i);
        __m128i lo = mixLanes(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), keep, level);
        __m128i hi = mixLanes(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), keep, level);
        storePixels(d + i, _mm_and_si128(_mm_packus_epi16(lo, hi), bits));
    }
    return i;
}

int translucentColorWide(uint32_t* d, int count, int cb, int cg, int cr, int level) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lv = _mm_set1_epi16(static_cast<short>(level));
    const __m128i colour = _mm_setr_epi16(static_cast<short>(cb), static_cast<short>(cg), static_cast<short>(cr), 0,
                                          static_cast<short>(cb), static_cast<short>(cg), static_cast<short>(cr), 0);
    // The colour's share is the same for the whole row, so it is computed once. Components in
    // 0..255 keep it at 65280 or less, which fits an unsigned 16-bit lane.
    const __m128i colourPart = _mm_mullo_epi16(colour, _mm_sub_epi16(_mm_set1_epi16(256), lv));
    const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i dv = loadPixels(d + i);
        __m128i lo = _mm_srli_epi16(_mm_add_epi16(colourPart, _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), lv)), 8);
        __m128i hi = _mm_srli_epi16(_mm_add_epi16(colourPart, _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), lv)), 8);
        // The colour has 0 in its alpha lane, but the destination's scaled alpha is still there
        // and has to be masked off.
        storePixels(d + i, _mm_and_si128(_mm_packus_epi16(lo, hi), colourBits));
    }
    return i;
}

#else

// Without SSE2 these report zero pixels done, so the callers' scalar loops start at pixel 0 and do
// the whole row.
int alphaBlendWide(uint32_t*, const uint32_t*, int, int, int) { return 0; }
int translucentWide(uint32_t*, const uint32_t*, int, int, int, int, bool) { return 0; }
int translucentColorWide(uint32_t*, int, int, int, int, int) { return 0; }

#endif

int opCopy(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    if (!dst || !src) return 1;
    if (!rectInside(dst, p.dstX, p.dstY, p.width, p.height) || !rectInside(src, p.srcX, p.srcY, p.width, p.height))
        return 1;
    // memmove: source and destination may be the same surface.
    if (dst->width == p.width && src->width == p.width) {
        // When the rectangle spans the full width of both surfaces its rows are contiguous, so one
        // move covers the block. Because it is a single memmove, rows that overlap vertically in
        // one surface are also handled.
        std::memmove(pixelAt(dst, 0, p.dstY), pixelAt(src, 0, p.srcY),
                     static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
        return 0;
    }
    for (int row = 0; row < p.height; ++row)
        std::memmove(pixelAt(dst, p.dstX, p.dstY + row), pixelAt(src, p.srcX, p.srcY + row),
                     static_cast<size_t>(p.width) * 4);
    return 0;
}

int opTranslucent(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    // p1, p2 and p3 are the destination's share for red, green and blue.
    int lr = clampParam(p.p1, 0, 256), lg = clampParam(p.p2, 0, 256), lb = clampParam(p.p3, 0, 256);
    // A nonzero p4 fades the alpha as well, with the red level; otherwise the result has alpha 0.
    bool blendAlpha = p.p4 != 0;
    return eachRow(dst, src, p, 4, [=](uint32_t* d, const uint32_t* s, int count) {
        // Takes over where the wide path stopped: of 10 pixels it did 8, and this loop does the
        // last 2.
        for (int i = translucentWide(d, s, count, lb, lg, lr, blendAlpha); i < count; ++i) {
            int sb = channelB(s[i]), sg = channelG(s[i]), sr = channelR(s[i]), sa = channelA(s[i]);
            int a = blendAlpha ? sa + translucentStep(lr, channelA(d[i]) - sa) : 0;
            d[i] = packPixel(sb + translucentStep(lb, channelB(d[i]) - sb), sg + translucentStep(lg, channelG(d[i]) - sg),
                             sr + translucentStep(lr, channelR(d[i]) - sr), a);
        }
    });
}

int opAverage(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    // Each value is halved before the sum, so the result cannot pass a byte, but odd values lose
    // their low bit: 255 and 255 average to 254.
    if (p.p1 == 0) {
        return eachPixel(dst, src, p, [](uint32_t d, uint32_t s) {
            return packPixel((channelB(s) >> 1) + (channelB(d) >> 1), (channelG(s) >> 1) + (channelG(d) >> 1),
                             (channelR(s) >> 1) + (channelR(d) >> 1), 0);
        });
    }
    if (p.p1 == 1) {
        // Three quarters of the destination and one quarter of the source, each term truncated by
        // itself: 255 and 255 give 127 + 63 + 63 = 253.
        auto quarter = [](int s, int d) { return (d >> 1) + (d >> 2) + (s >> 2); };
        return eachPixel(dst, src, p, [=](uint32_t d, uint32_t s) {
            return packPixel(quarter(channelB(s), channelB(d)), quarter(channelG(s), channelG(d)),
                             quarter(channelR(s), channelR(d)), 0);
        });
    }
    return 1;
}

int opAdd(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    // Adding 256 makes the weights 0..512 with 256 as one: parameter -256 adds nothing, 0 adds the
    // source as it is and 256 adds it twice. With parameter 128, source 80 adds (384 * 80) >> 8 =
    // 120.
    int wr = clampParam(p.p1, -256, 256) + 256, wg = clampParam(p.p2, -256, 256) + 256,
        wb = clampParam(p.p3, -256, 256) + 256;
    return eachPixel(dst, src, p, [=](uint32_t d, uint32_t s) {
        return packPixel(saturateByte(channelB(d) + ((wb * channelB(s)) >> 8)),
                         saturateByte(channelG(d) + ((wg * channelG(s)) >> 8)),
                         saturateByte(channelR(d) + ((wr * channelR(s)) >> 8)), channelA(d));
    });
}

int opAddSaturate(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    // Colours are held at the top of their range, while alpha wraps modulo 256: 200 + 100 gives
    // 44.
    return eachPixel(dst, src, p, [](uint32_t d, uint32_t s) {
        return packPixel(saturateByte(channelB(d) + channelB(s)), saturateByte(channelG(d) + channelG(s)),
                         saturateByte(channelR(d) + channelR(s)), (channelA(d) + channelA(s)) & 0xFF);
    });
}

int opSubtract(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    // Weights as in opAdd. The amount taken away is never negative, so only the lower bound needs
    // a check; the result has alpha 0.
    int wr = clampParam(p.p1, -256, 256) + 256, wg = clampParam(p.p2, -256, 256) + 256,
        wb = clampParam(p.p3, -256, 256) + 256;
    return eachPixel(dst, src, p, [=](uint32_t d, uint32_t s) {
        return packPixel(std::max(0, channelB(d) - ((wb * channelB(s)) >> 8)),
                         std::max(0, channelG(d) - ((wg * channelG(s)) >> 8)),
                         std::max(0, channelR(d) - ((wr * channelR(s)) >> 8)), 0);
    });
}

int opSubtractSaturate(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    // Alpha wraps here too: 10 - 20 gives 246, where a colour would stop at 0.
    return eachPixel(dst, src, p, [](uint32_t d, uint32_t s) {
        return packPixel(std::max(0, channelB(d) - channelB(s)), std::max(0, channelG(d) - channelG(s)),
                         std::max(0, channelR(d) - channelR(s)), (channelA(d) - channelA(s)) & 0xFF);
    });
}

int opTwoLevel(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    // Compared as unsigned: a negative threshold is above every lightness.
    unsigned int threshold = static_cast<unsigned int>(p.p1);
    // Lightness is the mean of the smallest and largest channel as a percentage, 0..100. Channels
    // 200, 100 and 50 give 250 * 100 / 510 = 49, which is white for threshold 48 and black for 49,
    // since the comparison is strict. The destination is not read and alpha becomes 0.
    return eachPixel(dst, src, p, [=](uint32_t, uint32_t s) -> uint32_t {
        int r = channelR(s), g = channelG(s), b = channelB(s);
        int lo = std::min(r, std::min(g, b)), hi = std::max(r, std::max(g, b));
        unsigned int lightness = static_cast<unsigned int>((lo + hi) * 100 / 510);
        return threshold < lightness ? 0x00FFFFFFu : 0u;
    });
}

int opAlphaChannel(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    switch (p.p1) {
        case 0:
            return eachPixel(dst, src, p, [](uint32_t d, uint32_t s) { return (s & ~ALPHA_BITS) | (d & ALPHA_BITS); });
        case 1:
            // The shift moves the source's B byte into alpha and pushes the other channels out.
            return eachPixel(dst, src, p, [](uint32_t d, uint32_t s) { return (d & ~ALPHA_BITS) | (s << 24); });
        case 2:
            return eachPixel(dst, src, p, [](uint32_t d, uint32_t s) {
                // Shows the source's alpha as a grey. Since B then holds that alpha, case 1 can
                // turn such a picture back into an alpha channel.
                uint32_t a = s >> 24;
                return a | a << 8 | a << 16 | (d & ALPHA_BITS);
            });
        case 3:
            return eachPixel(dst, src, p, [](uint32_t d, uint32_t s) { return (d & ~ALPHA_BITS) | (s & ALPHA_BITS); });
        default:
            return 1;
    }
}

int opFill(SurfaceEngine&, Surface* dst, Surface*, BlitParams& p) {
    if (!rectInside(dst, p.dstX, p.dstY, p.width, p.height)) return 1;
    // Combined without masking, as callers have always passed them.
    uint32_t value = static_cast<uint32_t>(p.p4) << 24 | static_cast<uint32_t>(p.p1) << 16 |
                     static_cast<uint32_t>(p.p2) << 8 | static_cast<uint32_t>(p.p3);
    // At full width the rows are contiguous, so one run fills them all.
    if (dst->width == p.width) {
        uint32_t* d = pixelAt(dst, 0, p.dstY);
        std::fill(d, d + static_cast<size_t>(p.width) * static_cast<size_t>(p.height), value);
        return 0;
    }
    for (int row = 0; row < p.height; ++row) {
        uint32_t* d = pixelAt(dst, p.dstX, p.dstY + row);
        std::fill(d, d + p.width, value);
    }
    return 0;
}

// x (B, G, R of one pixel, given separately) over d with weight w; alpha bits 0.
inline uint32_t blendColour(int xb, int xg, int xr, uint32_t d, int w) {
    // Alpha is left 0 so that callers can OR in the alpha their mode asks for.
    return packPixel(alphaBlend(xb, channelB(d), w), alphaBlend(xg, channelG(d), w), alphaBlend(xr, channelR(d), w), 0);
}

int opAlphaBlend(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    int offset = clampParam(p.p1, -255, 255);
    // One formula serves the masked path and the pixels the wide path leaves over. p1 shifts the
    // source's alpha before it is used as the weight.
    auto colour = [=](uint32_t d, uint32_t s) {
        return blendColour(channelB(s), channelG(s), channelR(s), d, alphaWeight(offset, channelA(s)));
    };
    // The alpha mode in p2 has no effect with a mask, because eachMaskedPixel keeps the
    // destination's alpha.
    if (p.p4 != 0) return eachMaskedPixel(engine, dst, src, p, colour);
    int mode = p.p2;
    return eachRow(dst, src, p, 4, [=](uint32_t* d, const uint32_t* s, int count) {
        for (int i = alphaBlendWide(d, s, count, offset, mode); i < count; ++i)
            d[i] = colour(d[i], s[i]) | alphaByMode(mode, d[i], s[i]);
    });
}

// W * A_s / 256: the weight scaled by the source alpha, then applied to s.
inline int alphaScaled(int s, int weight, int alpha) { return (s * ((weight * alpha) >> 8)) >> 8; }

int opAlphaAdd(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    int wr = clampParam(p.p1, -256, 256) + 256, wg = clampParam(p.p2, -256, 256) + 256,
        wb = clampParam(p.p3, -256, 256) + 256;
    // Both shifts truncate, so an opaque source at weight 256 adds slightly less than its value:
    // (256 * 255) >> 8 = 255, then (255 * 255) >> 8 = 254.
    auto add = [=](uint32_t d, uint32_t s) {
        int a = channelA(s);
        return packPixel(saturateByte(channelB(d) + alphaScaled(channelB(s), wb, a)),
                         saturateByte(channelG(d) + alphaScaled(channelG(s), wg, a)),
                         saturateByte(channelR(d) + alphaScaled(channelR(s), wr, a)), channelA(d));
    };
    if (p.p4 != 0) return eachMaskedPixel(engine, dst, src, p, add);
    return eachPixel(dst, src, p, add);
}

int opAlphaSubtract(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    int wr = clampParam(p.p1, -256, 256) + 256, wg = clampParam(p.p2, -256, 256) + 256,
        wb = clampParam(p.p3, -256, 256) + 256;
    // Packs alpha 0, which is what an unmasked call writes; a masked call keeps the destination's
    // alpha.
    auto subtract = [=](uint32_t d, uint32_t s) {
        int a = channelA(s);
        return packPixel(std::max(0, channelB(d) - alphaScaled(channelB(s), wb, a)),
                         std::max(0, channelG(d) - alphaScaled(channelG(s), wg, a)),
                         std::max(0, channelR(d) - alphaScaled(channelR(s), wr, a)), 0);
    };
    if (p.p4 != 0) return eachMaskedPixel(engine, dst, src, p, subtract);
    return eachPixel(dst, src, p, subtract);
}

int opAlphaCopy(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    int offset = clampParam(p.p1, -255, 255);
    // All or nothing: the source pixel is taken whole, with its alpha, or not at all. Offset 0
    // copies any alpha above 0, -128 needs 129 or more, and -255 copies nothing.
    return eachPixel(dst, src, p, [=](uint32_t d, uint32_t s) { return offset + channelA(s) > 0 ? s : d; });
}

int opCrossFade(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    // The source n is the work area; n + 1 fades into n + 2.
    if (!dst || !src) return 1;
    Surface* from = engine.findSurface(idPlus(src->id, 1));
    Surface* to = engine.findSurface(idPlus(src->id, 2));
    int w = p.width, h = p.height;
    // All three surfaces are used from their top left corner; the srcX and srcY of the call are
    // not used.
    if (!rectInside(src, 0, 0, w, h) || !rectInside(from, 0, 0, w, h) || !rectInside(to, 0, 0, w, h)) return 1;
    int progress = clampParam(p.p1, 0, 255);
    // The level is the share of n + 1. Progress 255 gives 0, which is n + 2 alone. Progress 0
    // needs the special 256, because 255 would not keep n + 1 exactly: 255 over 0 would come out
    // as 254.
    int level = progress != 0 ? 255 - progress : 256;
    BlitParams step = {0, 0, 0, 0, w, h, OP_COPY, 0, 0, 0, 0, NO_BLEND};
    // The work area must hold a fresh n + 1 before each mix; otherwise the next step would blend
    // into the result of the last fade.
    opCopy(engine, src, from, step);
    // p4 is 1 so that alpha fades with the colours: the last step uses the work area's alpha as
    // its weight.
    step = {0, 0, 0, 0, w, h, OP_TRANSLUCENT, level, level, level, 1, NO_BLEND};
    opTranslucent(engine, src, to, step);
    // The pipeline never clips this operation; the engine's clip rectangle always applies here.
    int dx = p.dstX, dy = p.dstY, sx = 0, sy = 0;
    // Clipping comes after the mix, which needs the unclipped w and h. If it refuses, the work
    // area has already been rewritten while the destination is untouched.
    if (engine.clipRect().clip(dx, dy, sx, sy, w, h) != 0) return 1;
    step = {dx, dy, sx, sy, w, h, OP_ALPHA_BLEND, 0, ALPHA_ZERO, 0, 0, NO_BLEND};
    return opAlphaBlend(engine, dst, src, step);
}

int opAlphaInvert(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    int offset = clampParam(p.p1, -255, 255);
    int mode = p.p2;
    return eachPixel(dst, src, p, [=](uint32_t d, uint32_t s) {
        // The weight comes from the source's alpha as it stands; only the colours are inverted. An
        // opaque 200 writes 55.
        int w = alphaWeight(offset, channelA(s));
        return blendColour(255 - channelB(s), 255 - channelG(s), 255 - channelR(s), d, w) | alphaByMode(mode, d, s);
    });
}

int opAlphaRaster(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    if (p.p1 != 0 && p.p1 != 1) return 1;
    if (!rectInside(dst, p.dstX, p.dstY, p.width, p.height) || !rectInside(src, p.srcX, p.srcY, p.width, p.height))
        return 1;
    // The alpha offset is in p4 here, since p1 picks rows or columns and p2 and p3 go into the
    // shift.
    int offset = clampParam(p.p4, -255, 255);
    auto over = [=](uint32_t d, uint32_t s) {
        return blendColour(channelB(s), channelG(s), channelR(s), d, alphaWeight(offset, channelA(s)));
    };
    if (p.p1 == 0) {
        // Rows count their phase from 1.
        for (int y = 0; y < p.height; ++y) {
            int k;
            // The phase is summed as long long so that a large p3 cannot overflow. A line for
            // which rasterShift returns nonzero is left as it is.
            if (rasterShift(static_cast<long long>(y) + 1 + p.p3, p.p2, p.width, &k) != 0) continue;
            uint32_t* d = pixelAt(dst, p.dstX, p.dstY + y);
            const uint32_t* s = pixelAt(src, p.srcX, p.srcY + y);
            if (k < 0) {
                // A negative k moves the row left. With width 100 and k -10, pixels 0..89 take
                // source pixels 10..99 and the last ten stay unchanged, so nothing is read outside
                // the rectangle.
                for (int i = 0; i < p.width + k; ++i) d[i] = over(d[i], s[i - k]);
            } else {
                // A positive k moves the row right: with k 10, pixels 10..99 take source pixels
                // 0..89 and the first ten stay unchanged.
                for (int i = k; i < p.width; ++i) d[i] = over(d[i], s[i - k]);
            }
        }
        return 0;
    }
    // Columns count their phase from 0.
    for (int x = 0; x < p.width; ++x) {
        int k;
        if (rasterShift(static_cast<long long>(x) + p.p3, p.p2, p.height, &k) != 0) continue;
        // The same bounds as for rows, now along the height. If the shift is as large as the
        // height, the range is empty and the column is left alone.
        int first = k < 0 ? 0 : k;
        int last = k < 0 ? p.height + k : p.height;
        for (int j = first; j < last; ++j) {
            uint32_t* d = pixelAt(dst, p.dstX + x, p.dstY + j);
            *d = over(*d, *pixelAt(src, p.srcX + x, p.srcY + j - k));
        }
    }
    return 0;
}

int opTranslucentColor(SurfaceEngine&, Surface* dst, Surface*, BlitParams& p) {
    int cr = clampParam(p.p1, 0, 255), cg = clampParam(p.p2, 0, 255), cb = clampParam(p.p3, 0, 255);
    // The level is the destination's share: 0 fills with the flat colour and 256 keeps the
    // destination's colours. Colour 200 over 100 at level 64 gives 175. Alpha becomes 0 at every
    // level.
    int level = clampParam(p.p4, 0, 256);
    if (!rectInside(dst, p.dstX, p.dstY, p.width, p.height)) return 1;
    for (int y = 0; y < p.height; ++y) {
        uint32_t* d = pixelAt(dst, p.dstX, p.dstY + y);
        for (int i = translucentColorWide(d, p.width, cb, cg, cr, level); i < p.width; ++i)
            d[i] = packPixel(cb + translucentStep(level, channelB(d[i]) - cb),
                             cg + translucentStep(level, channelG(d[i]) - cg),
                             cr + translucentStep(level, channelR(d[i]) - cr), 0);
    }
    return 0;
}

// The source faded toward black by its alpha weight.
inline int fadedSource(int s, int w) { return s + translucentStep(255 - w, -s); }

int opMultiply(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    int offset = clampParam(p.p1, -255, 255);
    auto multiply = [=](uint32_t d, uint32_t s) {
        // Source 200 at weight 128 fades to 100, and over 200 that gives 100 * 200 / 255 = 78. A
        // weight of 0 fades the source to black, so the product is black and not the unchanged
        // destination.
        int w = alphaWeight(offset, channelA(s));
        return packPixel(fadedSource(channelB(s), w) * channelB(d) / 255,
                         fadedSource(channelG(s), w) * channelG(d) / 255,
                         fadedSource(channelR(s), w) * channelR(d) / 255, channelA(d));
    };
    if (p.p4 != 0) return eachMaskedPixel(engine, dst, src, p, multiply);
    return eachPixel(dst, src, p, multiply);
}

int opScreen(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    int offset = clampParam(p.p1, -255, 255);
    auto screen = [=](uint32_t d, uint32_t s) {
        int w = alphaWeight(offset, channelA(s));
        // The inverse of the product of the inverses. A source faded to 100 over 200 gives 255 -
        // 155 * 55 / 255 = 222. Unlike opMultiply, weight 0 leaves the destination's colour as it
        // was.
        auto one = [=](int sv, int dv) { return 255 - (255 - fadedSource(sv, w)) * (255 - dv) / 255; };
        return packPixel(one(channelB(s), channelB(d)), one(channelG(s), channelG(d)), one(channelR(s), channelR(d)),
                         channelA(d));
    };
    if (p.p4 != 0) return eachMaskedPixel(engine, dst, src, p, screen);
    return eachPixel(dst, src, p, screen);
}

}  // namespace

// The operations have internal linkage, so code in other files reaches them through the entries
// set here; a new operation needs its own line.
void registerBlendOps(SurfaceEngine& engine) {
    engine.setOperation(OP_COPY, opCopy);
    engine.setOperation(OP_TRANSLUCENT, opTranslucent);
    engine.setOperation(OP_AVERAGE, opAverage);
    engine.setOperation(OP_ADD, opAdd);
    engine.setOperation(OP_ADD_SATURATE, opAddSaturate);
    engine.setOperation(OP_SUBTRACT, opSubtract);
    engine.setOperation(OP_SUBTRACT_SATURATE, opSubtractSaturate);
    engine.setOperation(OP_TWO_LEVEL, opTwoLevel);
    engine.setOperation(OP_ALPHA_CHANNEL, opAlphaChannel);
    engine.setOperation(OP_FILL, opFill);
    engine.setOperation(OP_ALPHA_BLEND, opAlphaBlend);
    engine.setOperation(OP_ALPHA_ADD, opAlphaAdd);
    engine.setOperation(OP_ALPHA_SUBTRACT, opAlphaSubtract);
    engine.setOperation(OP_ALPHA_COPY, opAlphaCopy);
    engine.setOperation(OP_CROSS_FADE, opCrossFade);
    engine.setOperation(OP_ALPHA_INVERT, opAlphaInvert);
    engine.setOperation(OP_ALPHA_RASTER, opAlphaRaster);
    engine.setOperation(OP_TRANSLUCENT_COLOR, opTranslucentColor);
    engine.setOperation(OP_MULTIPLY, opMultiply);
    engine.setOperation(OP_SCREEN, opScreen);
}
