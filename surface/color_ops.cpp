// The colour corrections of the engine's table: each changes the colours of
// the pixels of a rectangle without moving them, most through a table of 256
// values per channel that is built once and kept by the engine.
//
// Parameters that index a table or divide are held to their ranges here,
// because batch files read from disk drive these operations too: balance
// -100..100, gamma 1..1000, posterize levels 2..255, brightness offsets
// -255..255, contrast bounds and sepia colours 0..255, exposures from 0 up.
#include "surface/color_ops.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "surface/float_math.h"
#include "surface/operations.h"
#include "surface/pixel_loops.h"
#include "surface/pixel_math.h"
#include "surface/surface_engine.h"

namespace {

const uint32_t ALPHA_BITS = 0xFF000000u;
const uint32_t COLOUR_BITS = 0x00FFFFFFu;

// Alpha of the gray and sepia modes: 0 zero, 1 the destination's, 2 both
// ORed. Any other mode writes nothing (result 1).
bool validAlphaMode(int mode) { return mode == ALPHA_ZERO || mode == ALPHA_KEEP || mode == ALPHA_COMBINE; }

inline uint32_t alphaOfMode(int mode, uint32_t d, uint32_t s) {
    if (mode == ALPHA_ZERO) return 0;
    if (mode == ALPHA_KEEP) return d & ALPHA_BITS;
    return (d | s) & ALPHA_BITS;
}

// trunc(min(255, 255 * value)) of a table entry; value is never negative.
inline unsigned char tableByte(float value) {
    float v = 255.0f * value;
    return v >= 255.0f ? 255 : static_cast<unsigned char>(static_cast<int>(v));
}

int opConvertFormat(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    if (!dst || !src || !dst->pixels || !src->pixels) return 1;
    // Whole buffers: the pixel count is the source's, and the destination must
    // hold that many pixels of its own format.
    long long count = static_cast<long long>(src->width) * src->height;
    long long room = static_cast<long long>(dst->width) * dst->height * 4;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(src->pixels);
    unsigned char* out = reinterpret_cast<unsigned char*>(dst->pixels);
    if (p.p2 == 16 && p.p1 == 32) {
        if (room < count * 4) return 1;
        // Backwards, so that the same buffer can be widened in place.
        for (long long i = count - 1; i >= 0; --i) {
            unsigned int w = in[2 * i] | in[2 * i + 1] << 8;
            unsigned char* o = out + 4 * i;
            o[0] = static_cast<unsigned char>((w & 31) << 3);
            o[1] = static_cast<unsigned char>(((w >> 5) & 31) << 3);
            o[2] = static_cast<unsigned char>(((w >> 10) & 31) << 3);
            o[3] = 0;
        }
        return 0;
    }
    if (p.p2 == 24 && p.p1 == 32) {
        if (room < count * 4) return 1;
        for (long long i = count - 1; i >= 0; --i) {
            unsigned char b = in[3 * i], g = in[3 * i + 1], r = in[3 * i + 2];
            unsigned char* o = out + 4 * i;
            o[0] = b;
            o[1] = g;
            o[2] = r;
        }
        return 0;
    }
    if (p.p2 == 32 && p.p1 == 24) {
        if (room < count * 3) return 1;
        // Forwards: the packed pixel never overtakes the one it is read from.
        for (long long i = 0; i < count; ++i) {
            unsigned char b = in[4 * i], g = in[4 * i + 1], r = in[4 * i + 2];
            out[3 * i] = b;
            out[3 * i + 1] = g;
            out[3 * i + 2] = r;
        }
        return 0;
    }
    return 1;
}

// Rows v + 100 for v = -100..100: 255 * (x/255)^(0.5^(v/100)).
const unsigned char* balanceTable(SurfaceEngine& engine) {
    std::vector<unsigned char>& t = engine.lazyTables().colorBalance;
    if (t[0] == 255) {
        for (int v = -100; v <= 100; ++v) {
            float e = powFloat(0.5f, static_cast<float>(v) / 100.0f);
            unsigned char* row = &t[static_cast<size_t>(v + 100) * 256];
            for (int x = 0; x < 256; ++x) row[x] = tableByte(powFloat(static_cast<float>(x) / 255.0f, e));
        }
    }
    return t.data();
}

int opColorBalance(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    const unsigned char* t = balanceTable(engine);
    const unsigned char* tr = t + (clampParam(p.p1, -100, 100) + 100) * 256;
    const unsigned char* tg = t + (clampParam(p.p2, -100, 100) + 100) * 256;
    const unsigned char* tb = t + (clampParam(p.p3, -100, 100) + 100) * 256;
    return eachPixel(dst, src, p, [=](uint32_t, uint32_t s) {
        return packPixel(tb[channelB(s)], tg[channelG(s)], tr[channelR(s)], 0);
    });
}

int opContrast(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    int hi = clampParam(p.p2, 0, 255);
    int lo = std::min(clampParam(p.p1, 0, 255), hi);
    int k = 65536 / (hi - lo + 1);
    unsigned char map[256];
    for (int s = 0; s < 256; ++s) map[s] = static_cast<unsigned char>(clampParam(((k * (s - 128)) >> 8) + 128, lo, hi));
    return eachPixel(dst, src, p, [&](uint32_t, uint32_t s) {
        return packPixel(map[channelB(s)], map[channelG(s)], map[channelR(s)], 0);
    });
}

int opHistogramEqualize(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    if (!rectInside(dst, p.dstX, p.dstY, p.width, p.height) || !rectInside(src, p.srcX, p.srcY, p.width, p.height))
        return 1;
    long long histogram[256] = {};
    for (int row = 0; row < p.height; ++row) {
        const uint32_t* s = pixelAt(src, p.srcX, p.srcY + row);
        for (int col = 0; col < p.width; ++col)
            ++histogram[(150 * channelG(s[col]) + 77 * channelR(s[col]) + 29 * channelB(s[col])) >> 8];
    }
    long long half = static_cast<long long>(p.width) * p.height / 2;
    long long sum = 0;
    int median = 0;
    for (; median < 256; ++median) {
        sum += histogram[median];
        if (sum > half) break;
    }
    long long u = median + static_cast<long long>(p.p1);
    if (sum - half >= histogram[median] / 2) --u;
    int split = static_cast<int>(std::min(254LL, std::max(2LL, u)));
    int lowScale = 0x7F000 / (split - 1), highScale = 0x7F000 / (255 - split);
    unsigned char map[256];
    for (int v = 0; v < 256; ++v)
        map[v] = static_cast<unsigned char>(v < split ? (lowScale * v) >> 12 : (((v - split) * highScale) >> 12) + 128);
    return eachPixel(dst, src, p, [&](uint32_t, uint32_t s) {
        return packPixel(map[channelB(s)], map[channelG(s)], map[channelR(s)], channelA(s));
    });
}

#ifdef __SSE2__
// Four pixels a step: a positive offset is a saturated add, a negative one a
// saturated subtract, which is C[p + s] for offsets in -255..255.
int brightnessWide(uint32_t* d, const uint32_t* s, int count, int ob, int og, int orr, int oa) {
    auto up = [](int v) { return static_cast<char>(v > 0 ? v : 0); };
    auto down = [](int v) { return static_cast<char>(v < 0 ? -v : 0); };
    const __m128i add = _mm_setr_epi8(up(ob), up(og), up(orr), up(oa), up(ob), up(og), up(orr), up(oa), up(ob),
                                      up(og), up(orr), up(oa), up(ob), up(og), up(orr), up(oa));
    const __m128i sub = _mm_setr_epi8(down(ob), down(og), down(orr), down(oa), down(ob), down(og), down(orr),
                                      down(oa), down(ob), down(og), down(orr), down(oa), down(ob), down(og),
                                      down(orr), down(oa));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_subs_epu8(_mm_adds_epu8(v, add), sub));
    }
    return i;
}
#else
int brightnessWide(uint32_t*, const uint32_t*, int, int, int, int, int) { return 0; }
#endif

int opBrightness(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    int orr = clampParam(p.p1, -255, 255), og = clampParam(p.p2, -255, 255), ob = clampParam(p.p3, -255, 255),
        oa = clampParam(p.p4, -255, 255);
    return eachRow(dst, src, p, 2, [=](uint32_t* d, const uint32_t* s, int count) {
        for (int i = brightnessWide(d, s, count, ob, og, orr, oa); i < count; ++i)
            d[i] = packPixel(clampByte(ob + channelB(s[i])), clampByte(og + channelG(s[i])),
                             clampByte(orr + channelR(s[i])), clampByte(oa + channelA(s[i])));
    });
}

// Rows v - 1 for v = 1..1000: 255 * (x/255)^(100/v).
const unsigned char* gammaTable(SurfaceEngine& engine) {
    std::vector<unsigned char>& t = engine.lazyTables().gamma;
    if (t[0] == 255) {
        for (int v = 1; v <= 1000; ++v) {
            float e = 100.0f / static_cast<float>(v);
            unsigned char* row = &t[static_cast<size_t>(v - 1) * 256];
            for (int x = 0; x < 256; ++x) row[x] = tableByte(powFloat(static_cast<float>(x) / 255.0f, e));
        }
    }
    return t.data();
}

int opGamma(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    const unsigned char* t = gammaTable(engine);
    const unsigned char* tr = t + (clampParam(p.p1, 1, 1000) - 1) * 256;
    const unsigned char* tg = t + (clampParam(p.p2, 1, 1000) - 1) * 256;
    const unsigned char* tb = t + (clampParam(p.p3, 1, 1000) - 1) * 256;
    return eachPixel(dst, src, p, [=](uint32_t d, uint32_t s) {
        int a = channelA(s);
        return packPixel(alphaBlend(tb[channelB(s)], channelB(d), a), alphaBlend(tg[channelG(s)], channelG(d), a),
                         alphaBlend(tr[channelR(s)], channelR(d), a), channelA(d));
    });
}

// The weight of a blend offset p5 (not NO_BLEND) for a source alpha:
// C[p5 + A_s - 255]. Offsets beyond 0..510 weigh as those bounds.
inline int blendWeight(int offset, int sourceAlpha) { return clampByte(offset + sourceAlpha - 255); }

int opGrayscale(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    int mode = p.p1;
    if (!validAlphaMode(mode)) return 1;
    auto gray = [](uint32_t s) { return (151 * channelR(s) + 77 * channelG(s) + 28 * channelB(s)) >> 8; };
    if (p.p5 == NO_BLEND) {
        return eachPixel(dst, src, p, [=](uint32_t d, uint32_t s) {
            uint32_t g = static_cast<uint32_t>(gray(s));
            return (g | g << 8 | g << 16) | alphaOfMode(mode, d, s);
        });
    }
    int offset = clampParam(p.p5, 0, 510);
    return eachPixel(dst, src, p, [=](uint32_t d, uint32_t s) {
        int g = gray(s), w = blendWeight(offset, channelA(s));
        return packPixel(alphaBlend(g, channelB(d), w), alphaBlend(g, channelG(d), w), alphaBlend(g, channelR(d), w),
                         0) |
               alphaOfMode(mode, d, s);
    });
}

#ifdef __SSE2__
// Four pixels a step through the same single-precision operations, in the
// same order, as rgbToHsl, hslToRgb and hueToChannel: each lane rounds as the
// scalar code does, so the bytes are the same. Both sides of every branch are
// computed and the lane's side is kept.
inline __m128 pick(__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// trunc(v * 255) held to 0..255, as clampByte of the scalar truncation.
inline __m128i channelLanes(__m128 v) {
    __m128 scaled = _mm_mul_ps(v, _mm_set1_ps(255.0f));
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}

// Where hueToChannel's hue (0..360, whole floats) falls: its rising ramp
// (below 60), its top (60..179), its falling ramp (180..239).
struct HueLanes {
    __m128 ramp, top, along;  // along: how far along its ramp, for the ramp's lanes
};

inline HueLanes hueLanes(__m128 hue) {
    const __m128 h60 = _mm_set1_ps(60.0f), h180 = _mm_set1_ps(180.0f), h240 = _mm_set1_ps(240.0f);
    __m128 rising = _mm_cmplt_ps(hue, h60), belowTop = _mm_cmplt_ps(hue, h180);
    HueLanes lanes;
    lanes.top = _mm_andnot_ps(rising, belowTop);
    lanes.ramp = _mm_or_ps(rising, _mm_andnot_ps(belowTop, _mm_cmplt_ps(hue, h240)));
    lanes.along = _mm_and_ps(lanes.ramp, pick(rising, hue, _mm_sub_ps(h240, hue)));
    return lanes;
}

// hueToChannel of one channel, given the ramp value of its pixel.
inline __m128i hueChannelLanes(const HueLanes& lanes, __m128 p, __m128 q, __m128 ramp) {
    return channelLanes(pick(lanes.ramp, ramp, pick(lanes.top, q, p)));
}

int hsvWide(uint32_t* d, const uint32_t* s, int count, int dh, int ds, int dl) {
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
    const __m128 c100 = _mm_set1_ps(100.0f), c255 = _mm_set1_ps(255.0f), c360 = _mm_set1_ps(360.0f);
    const __m128 c120 = _mm_set1_ps(120.0f), c50 = _mm_set1_ps(50.0f), half = _mm_set1_ps(0.5f);
    const __m128i offH = _mm_set1_epi32(dh), offS = _mm_set1_epi32(ds), offL = _mm_set1_epi32(dl);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // rgbToHsl
        __m128 b = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(px, byteMask)), c255);
        __m128 g = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, 8), byteMask)), c255);
        __m128 r = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, 16), byteMask)), c255);
        __m128 hi = _mm_max_ps(r, _mm_max_ps(g, b)), lo = _mm_min_ps(r, _mm_min_ps(g, b));
        __m128 sum = _mm_add_ps(hi, lo);
        __m128 l = _mm_div_ps(sum, two);
        __m128 grey = _mm_cmpeq_ps(hi, lo);
        __m128 range = _mm_sub_ps(hi, lo);
        __m128 sat = _mm_div_ps(range, pick(_mm_cmple_ps(l, half), sum, _mm_sub_ps(_mm_sub_ps(two, hi), lo)));
        __m128 blueTop = _mm_cmpeq_ps(b, hi);
        __m128 greenTop = _mm_andnot_ps(blueTop, _mm_cmpeq_ps(g, hi));
        __m128 diff = pick(blueTop, _mm_sub_ps(r, g), pick(greenTop, _mm_sub_ps(b, r), _mm_sub_ps(g, b)));
        __m128 h = _mm_div_ps(diff, range);
        h = pick(blueTop, _mm_add_ps(h, _mm_set1_ps(4.0f)), pick(greenTop, _mm_add_ps(h, two), h));
        h = _mm_mul_ps(h, _mm_set1_ps(60.0f));
        h = pick(_mm_cmplt_ps(h, zero), _mm_add_ps(h, c360), h);
        h = _mm_andnot_ps(grey, h);
        sat = _mm_andnot_ps(grey, sat);
        // The offsets, then the limits, on the truncated whole values.
        __m128 hue = _mm_cvtepi32_ps(_mm_add_epi32(_mm_cvttps_epi32(h), offH));
        __m128 satW = _mm_cvtepi32_ps(_mm_add_epi32(_mm_cvttps_epi32(_mm_mul_ps(sat, c100)), offS));
        __m128 lightW = _mm_cvtepi32_ps(_mm_add_epi32(_mm_cvttps_epi32(_mm_mul_ps(l, c100)), offL));
        hue = _mm_min_ps(_mm_max_ps(hue, zero), c360);
        satW = _mm_min_ps(_mm_max_ps(satW, zero), c100);
        lightW = _mm_min_ps(_mm_max_ps(lightW, zero), c100);
        // hslToRgb
        __m128 sf = _mm_div_ps(satW, c100), lf = _mm_div_ps(lightW, c100);
        __m128 t = _mm_mul_ps(_mm_sub_ps(one, sf), lf);
        __m128 twiceL = _mm_mul_ps(two, lf);
        __m128 light = _mm_cmpgt_ps(lightW, c50);
        __m128 qHigh = _mm_add_ps(sf, t);
        __m128 q = pick(light, qHigh, _mm_sub_ps(twiceL, t));
        __m128 pLevel = pick(light, _mm_sub_ps(twiceL, qHigh), t);
        __m128 blueHue = _mm_sub_ps(hue, c120);
        blueHue = pick(_mm_cmplt_ps(blueHue, zero), _mm_add_ps(blueHue, c360), blueHue);
        __m128 redHue = _mm_add_ps(hue, c120);
        redHue = pick(_mm_cmpge_ps(redHue, c360), _mm_sub_ps(redHue, c360), redHue);
        // The three hues lie 120 degrees apart, so at most one channel of a
        // pixel is on a ramp: one ramp value serves the pixel.
        HueLanes greenLanes = hueLanes(hue), blueLanes = hueLanes(blueHue), redLanes = hueLanes(redHue);
        __m128 along = _mm_or_ps(greenLanes.along, _mm_or_ps(blueLanes.along, redLanes.along));
        __m128 ramp = _mm_add_ps(pLevel, _mm_div_ps(_mm_mul_ps(_mm_sub_ps(q, pLevel), along), _mm_set1_ps(60.0f)));
        __m128i green = hueChannelLanes(greenLanes, pLevel, q, ramp);
        __m128i blue = hueChannelLanes(blueLanes, pLevel, q, ramp);
        __m128i red = hueChannelLanes(redLanes, pLevel, q, ramp);
        __m128i out = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(red, 16), _mm_slli_epi32(green, 8)), blue);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
    return i;
}
#else
int hsvWide(uint32_t*, const uint32_t*, int, int, int, int) { return 0; }
#endif

int opHsv(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    // Held where the sums below cannot overflow; the results are clamped anyway.
    int dh = clampParam(p.p1, -1000, 1000), ds = clampParam(p.p2, -1000, 1000), dl = clampParam(p.p3, -1000, 1000);
    return eachRow(dst, src, p, 16, [=](uint32_t* d, const uint32_t* s, int count) {
        // A destination a little to the right of its source in the same row
        // reads pixels the row has already changed, one at a time.
        bool chained = d > s && d < s + count;
        for (int i = chained ? 0 : hsvWide(d, s, count, dh, ds, dl); i < count; ++i) {
            uint16_t h, sat, l;
            rgbToHsl(s[i] & COLOUR_BITS, h, sat, l);
            uint32_t out;
            hslToRgb(static_cast<uint16_t>(clampParam(h + dh, 0, 360)),
                     static_cast<uint16_t>(clampParam(sat + ds, 0, 100)),
                     static_cast<uint16_t>(clampParam(l + dl, 0, 100)), out);
            d[i] = out;
        }
    });
}

#ifdef __SSE2__
int invertWide(uint32_t* d, const uint32_t* s, int count) {
    const __m128i bits = _mm_set1_epi32(static_cast<int>(COLOUR_BITS));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_xor_si128(v, bits));
    }
    return i;
}
#else
int invertWide(uint32_t*, const uint32_t*, int) { return 0; }
#endif

int opInvert(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    return eachRow(dst, src, p, 1, [](uint32_t* d, const uint32_t* s, int count) {
        for (int i = invertWide(d, s, count); i < count; ++i) d[i] = s[i] ^ COLOUR_BITS;
    });
}

// Level i of n covers the inputs floor(i*256/n) to floor((i+1)*256/n) - 1 and
// maps them to i*255/(n-1), truncated: exact integers, so that the top level
// is 255 for every n (the product in single precision gives 254 for n = 8).
const unsigned char* posterizeTable(SurfaceEngine& engine, int levels) {
    LazyTables& t = engine.lazyTables();
    if (t.posterizeLevels != levels) {
        for (int i = 0; i < levels; ++i) {
            int first = i * 256 / levels, end = (i + 1) * 256 / levels;
            unsigned char value = static_cast<unsigned char>(i * 255 / (levels - 1));
            for (int x = first; x < end; ++x) t.posterize[x] = value;
        }
        t.posterizeLevels = levels;
    }
    return t.posterize;
}

int opPosterize(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    const unsigned char* t = posterizeTable(engine, clampParam(p.p1, 2, 255));
    return eachPixel(dst, src, p, [=](uint32_t, uint32_t s) {
        return packPixel(t[channelB(s)], t[channelG(s)], t[channelR(s)], channelA(s));
    });
}

int opSepia(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    int mode = p.p4;
    if (!validAlphaMode(mode)) return 1;
    unsigned int cr = static_cast<unsigned int>(clampParam(p.p1, 0, 255));
    unsigned int cg = static_cast<unsigned int>(clampParam(p.p2, 0, 255));
    unsigned int cb = static_cast<unsigned int>(clampParam(p.p3, 0, 255));
    bool blend = p.p5 != NO_BLEND;
    int offset = clampParam(p.p5, 0, 510);
    return eachPixel(dst, src, p, [=](uint32_t d, uint32_t s) {
        unsigned int y = 30u * channelR(s) + 59u * channelG(s) + 11u * channelB(s);
        int r = static_cast<int>(cr * y / 25500u), g = static_cast<int>(cg * y / 25500u),
            b = static_cast<int>(cb * y / 25500u);
        if (blend) {
            int w = blendWeight(offset, channelA(s));
            r = alphaBlend(r, channelR(d), w);
            g = alphaBlend(g, channelG(d), w);
            b = alphaBlend(b, channelB(d), w);
        }
        return packPixel(b, g, r, 0) | alphaOfMode(mode, d, s);
    });
}

// trunc((1 - e^(-x p / 25500)) * 255): brighter for a larger exposure p >= 0.
void buildExposureCurve(unsigned char* curve, int exposure) {
    for (int x = 0; x < 256; ++x) {
        float e = expFloat(static_cast<float>(-x) * static_cast<float>(exposure) / 25500.0f);
        curve[x] = static_cast<unsigned char>(static_cast<int>((1.0f - e) * 255.0f));
    }
}

// trunc(255 * sin(x * 90/255 degrees)): 0 to 0, 255 to 255.
void buildSineCurve(unsigned char* curve) {
    for (int x = 0; x < 256; ++x) {
        float radians = static_cast<float>(x) * 90.0f / 255.0f * 0.017453292f;
        curve[x] = static_cast<unsigned char>(static_cast<int>(255.0f * sinFloat(radians)));
    }
}

int opToneMap(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& p) {
    // Only the exposure (0) and sine (1) curves exist; any other kind does nothing.
    if (p.p1 != 0 && p.p1 != 1) return 1;
    LazyTables& t = engine.lazyTables();
    int params[4] = {p.p1, std::max(0, p.p2), std::max(0, p.p3), std::max(0, p.p4)};
    if (std::memcmp(params, t.toneCurveParams, sizeof params) != 0) {
        if (params[0] == 0) {
            // Red from p2, green from p3, blue from p4; a curve whose parameter
            // and kind are unchanged is kept.
            for (int c = 0; c < 3; ++c)
                if (t.toneCurveParams[0] != 0 || t.toneCurveParams[c + 1] != params[c + 1])
                    buildExposureCurve(t.toneCurve[c], params[c + 1]);
        } else {
            for (unsigned char* curve : t.toneCurve) buildSineCurve(curve);
        }
        std::memcpy(t.toneCurveParams, params, sizeof params);
    }
    const unsigned char* red = t.toneCurve[0];
    const unsigned char* green = t.toneCurve[1];
    const unsigned char* blue = t.toneCurve[2];
    return eachPixel(dst, src, p, [=](uint32_t, uint32_t s) {
        return packPixel(blue[channelB(s)], green[channelG(s)], red[channelR(s)], channelA(s));
    });
}

}  // namespace

void rgbToHsl(uint32_t colour, uint16_t& hue, uint16_t& saturation, uint16_t& lightness) {
    float r = static_cast<float>(channelR(colour)) / 255.0f;
    float g = static_cast<float>(channelG(colour)) / 255.0f;
    float b = static_cast<float>(channelB(colour)) / 255.0f;
    float hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
    float l = (hi + lo) / 2.0f;
    float h = 0.0f, s = 0.0f;
    if (hi != lo) {
        float range = hi - lo;
        s = l <= 0.5f ? range / (hi + lo) : range / (2.0f - hi - lo);
        // Blue is tested first, then green, then red as the largest.
        if (b == hi)
            h = (r - g) / range + 4.0f;
        else if (g == hi)
            h = (b - r) / range + 2.0f;
        else
            h = (g - b) / range;
        h *= 60.0f;
        if (h < 0.0f) h += 360.0f;
    }
    hue = static_cast<uint16_t>(static_cast<int>(h));
    saturation = static_cast<uint16_t>(static_cast<int>(s * 100.0f));
    lightness = static_cast<uint16_t>(static_cast<int>(l * 100.0f));
}

int hueToChannel(float p, float q, int hue) {
    float v;
    if (hue < 60)
        v = p + (q - p) * static_cast<float>(hue) / 60.0f;
    else if (hue < 180)
        v = q;
    else if (hue < 240)
        v = p + (q - p) * static_cast<float>(240 - hue) / 60.0f;
    else
        v = p;
    return clampByte(static_cast<int>(v * 255.0f));
}

void hslToRgb(uint16_t hue, uint16_t saturation, uint16_t lightness, uint32_t& colour) {
    float s = static_cast<float>(saturation) / 100.0f, l = static_cast<float>(lightness) / 100.0f;
    float p, q;
    if (lightness > 50) {
        q = s + (1.0f - s) * l;
        p = 2.0f * l - q;
    } else {
        p = (1.0f - s) * l;
        q = 2.0f * l - p;
    }
    // Remainder with the sign of the dividend, then into 0..359.
    auto reduce = [](int h) {
        h %= 360;
        return h < 0 ? h + 360 : h;
    };
    int green = hueToChannel(p, q, hue);
    int blue = hueToChannel(p, q, reduce(hue - 120));
    int red = hueToChannel(p, q, reduce(hue + 120));
    colour = static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue);
}

void registerColorOps(SurfaceEngine& engine) {
    engine.setOperation(OP_CONVERT_FORMAT, opConvertFormat);
    engine.setOperation(OP_COLOR_BALANCE, opColorBalance);
    engine.setOperation(OP_CONTRAST, opContrast);
    engine.setOperation(OP_HISTOGRAM_EQUALIZE, opHistogramEqualize);
    engine.setOperation(OP_BRIGHTNESS, opBrightness);
    engine.setOperation(OP_GAMMA, opGamma);
    engine.setOperation(OP_GRAYSCALE, opGrayscale);
    engine.setOperation(OP_HSV, opHsv);
    engine.setOperation(OP_INVERT, opInvert);
    engine.setOperation(OP_POSTERIZE, opPosterize);
    engine.setOperation(OP_SEPIA, opSepia);
    engine.setOperation(OP_TONE_MAP, opToneMap);
}
