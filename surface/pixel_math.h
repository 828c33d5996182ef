// Arithmetic every pixel operation shares: the translucency, saturation and
// clamp tables, their inline equivalents for inner loops, channel access and
// the rectangle checks that keep an operation inside its surfaces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "surface/surface_engine.h"

struct ArithmeticTables {
    int translucent[257][511];     // [a][v + 255] = floor(v * a / 256), v = -255..255
    unsigned char saturate[768];   // [i] = min(i, 255)
    int clamp[766];                // [v + 255] = v clamped to 0..255, v = -255..510
};

// Built on the first call (the engine's constructor makes that call).
const ArithmeticTables& arithmeticTables();

// T[a] as a row indexed by v = -255..255.
inline const int* translucentRow(int a) { return &arithmeticTables().translucent[a][255]; }
// S, indexed by 0..767.
inline const unsigned char* saturateTable() { return arithmeticTables().saturate; }
// C, indexed by -255..510.
inline const int* clampTable() { return &arithmeticTables().clamp[255]; }

// The same values as the tables, computed: T[a][v], S[i], C[v]. An arithmetic
// right shift of a signed value is a floor division.
inline int translucentStep(int a, int v) { return (v * a) >> 8; }
inline int saturateByte(int i) { return i > 255 ? 255 : i; }
inline int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The first 32-byte boundary in a pixel block: where its pixels start.
inline unsigned char* alignUp32(unsigned char* p) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return p + ((32 - (a & 31)) & 31);
}

inline int clampParam(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Alpha weight of a source pixel for an alpha offset already clamped to -255..255.
inline int alphaWeight(int offset, int sourceAlpha) { return clampByte(offset + sourceAlpha); }
// x laid over d with weight w: x at 255, one step short of d toward x at 0.
inline int alphaBlend(int x, int d, int w) { return x + translucentStep(255 - w, d - x); }

inline int channelB(uint32_t p) { return static_cast<int>(p & 0xFF); }
inline int channelG(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int channelR(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int channelA(uint32_t p) { return static_cast<int>(p >> 24); }
inline uint32_t packPixel(int b, int g, int r, int a) {
    return static_cast<uint32_t>(b) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(r) << 16 |
           static_cast<uint32_t>(a) << 24;
}

inline uint32_t* pixelAt(Surface* s, int x, int y) {
    return s->pixels + static_cast<ptrdiff_t>(y) * s->width + x;
}
inline const uint32_t* pixelAt(const Surface* s, int x, int y) {
    return s->pixels + static_cast<ptrdiff_t>(y) * s->width + x;
}

// True when the surface exists and the rectangle lies wholly inside it.
bool rectInside(const Surface* s, int x, int y, int width, int height);

// The id `offset` steps from `id`, wrapping instead of overflowing.
inline int idPlus(int id, int offset) {
    return static_cast<int>(static_cast<uint32_t>(id) + static_cast<uint32_t>(offset));
}

// Shift of one line of a raster displacement: trunc(sin(degrees * pi/180) *
// amplitude), in single precision. 0 and *shift set when |shift| < length;
// 1 when the line moves out of itself and stays unchanged.
int rasterShift(long long degrees, int amplitude, int length, int* shift);
