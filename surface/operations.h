// Operation numbers of the surface engine's table, the flags and parameter
// values that travel with a blit, and how a group of operations puts its
// functions into the table.
//
// Adding operations: each group has one function, called once by
// SurfaceEngine::fillOpTable, that stores its operations with
// SurfaceEngine::setOperation:
//
//     void registerColorOps(SurfaceEngine& engine) {
//         engine.setOperation(OP_GRAYSCALE, opGrayscale);
//         ...
//     }
//
// A slot nobody fills stays empty; a blit of an empty slot ends with 1.
#pragma once

class SurfaceEngine;
struct Surface;
struct BlitParams;

enum OperationId {
    OP_COPY = 0,
    OP_TRANSLUCENT = 1,
    OP_AVERAGE = 2,
    OP_ADD = 3,
    OP_ADD_SATURATE = 4,
    OP_SUBTRACT = 5,
    OP_SUBTRACT_SATURATE = 6,
    OP_TWO_LEVEL = 7,
    OP_BLUR = 8,
    OP_SQUEEZE = 9,
    OP_CONVERT_FORMAT = 10,
    OP_ALPHA_CHANNEL = 11,
    OP_COLOR_BALANCE = 12,
    OP_COLOR_KEY = 13,
    OP_CONTRAST = 14,
    OP_DISPLACEMENT_MAP = 15,
    OP_EDGE_DETECT = 16,
    OP_HISTOGRAM_EQUALIZE = 17,
    OP_BRIGHTNESS = 18,
    OP_FILL = 19,
    OP_FILTER = 20,
    OP_OUTLINE = 21,
    OP_GAMMA = 22,
    OP_GRAYSCALE = 23,
    OP_HSV = 24,
    OP_LENS = 25,
    OP_FLIP = 26,
    OP_MOSAIC = 27,
    OP_INVERT = 28,
    OP_NOISE = 29,
    OP_POLAR = 30,
    OP_POSTERIZE = 31,
    OP_RASTER = 32,
    OP_RED_RANGE_TINT = 33,
    OP_ROTATE = 34,
    OP_ROTATE_90 = 35,
    OP_STRETCH = 36,
    OP_SEPIA = 37,
    OP_SHARPNESS = 38,
    OP_TONE_MAP = 39,
    OP_ALPHA_BLEND = 40,
    OP_ALPHA_ADD = 41,
    OP_ALPHA_SUBTRACT = 42,
    OP_ALPHA_COPY = 43,
    OP_CROSS_FADE = 44,
    OP_ALPHA_INVERT = 45,
    OP_ALPHA_RASTER = 46,
    OP_ALPHA_ROTATE = 47,
    OP_ALPHA_STRETCH = 48,
    OP_BLINDS = 49,
    OP_BILINEAR = 50,
    OP_BICUBIC = 51,
    OP_LANCZOS2 = 52,
    OP_LANCZOS3 = 53,
    OP_TRANSLUCENT_COLOR = 54,
    OP_NONE = 55,
    OP_MULTIPLY = 56,
    OP_SCREEN = 57,
    OP_COUNT = 58,
};

// ORed into the operation word: clip the destination against the engine's ClipRect.
const int OP_CLIP = 0x20000000;

// p5 of every blit that does not ask an operation to blend by the source alpha.
const int NO_BLEND = -32000;

// Alpha modes of OP_ALPHA_BLEND, OP_ALPHA_INVERT, OP_GRAYSCALE and OP_SEPIA.
enum AlphaMode {
    ALPHA_ZERO = 0,       // written alpha 0
    ALPHA_KEEP = 1,       // destination alpha left as it is
    ALPHA_COMBINE = 2,    // destination alpha | source alpha
};

// p4 flags of OP_STRETCH (p4 of OP_ALPHA_STRETCH takes the first two and STRETCH_BILINEAR).
enum StretchFlags {
    STRETCH_EVEN = 1,
    STRETCH_KEEP_ASPECT = 2,
    STRETCH_BILINEAR = 0x10,
    STRETCH_BICUBIC = 0x20,
    STRETCH_LANCZOS2 = 0x40,
    STRETCH_LANCZOS3 = 0x80,
};

// A part of a stretch's p1 x p2 result: columns x .. x + width - 1 and rows
// y .. y + height - 1.
struct StretchPart {
    int x, y, width, height;
};

// OP_STRETCH (nearest pixel or the resampler p4 chooses) computing only the
// part of its result, each pixel the one the whole stretch gives there; the
// part's first pixel goes to (destination x, destination y), and the part
// must lie inside the destination. 0 done, 1 nothing drawn.
int stretchPart(Surface* dst, Surface* src, const BlitParams& p, const StretchPart& part);

// The tap weights (kernel times 4096, truncated) that OP_BICUBIC,
// OP_LANCZOS2 or OP_LANCZOS3 gives the squared distances d2[0 .. count - 1]
// (each 0 or more), looked up as its weight grids look them up.
void resampleWeights(int operation, const double* d2, int count, int* weights);

// Whether the weight grids may gather their table entries, where the
// processor can (the same weights either way); whether they now do.
bool gatherWeights(bool allowed);

// Every operation: (engine, destination or null, source or null, parameters
// after clipping). The result is 0 when it ran, 1 when it could not.
typedef int (*PixelOp)(SurfaceEngine& engine, Surface* dst, Surface* src, BlitParams& params);

// The groups of the table, in the order fillOpTable runs them.
void registerBlendOps(SurfaceEngine& engine);     // surface/blend_ops.cpp
void registerColorOps(SurfaceEngine& engine);     // surface/color_ops.cpp
void registerFilterOps(SurfaceEngine& engine);    // surface/filter_ops.cpp
void registerGeometryOps(SurfaceEngine& engine);  // surface/geometry_ops.cpp
