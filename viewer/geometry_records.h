// The parameter records of the size, rotation, join, split and lossless
// rotation commands: what their dialogs fill and, field for field, what a
// batch record stores after its 32-bit type (little-endian 32-bit integers;
// the join path 260 bytes of Shift_JIS). A record read from a file is checked
// against its dialog's ranges before its command runs it.
#pragma once

#include <cstddef>
#include <cstdint>

struct ResizeParams {
    std::int32_t width;   // 1 to 32768
    std::int32_t height;
    std::int32_t filter;  // OP_STRETCH's p4: 0, 16, 32, 64 or 128
};

struct CanvasParams {
    std::int32_t width;      // 1 to 32768, before rounding up to the multiples
    std::int32_t height;
    std::int32_t multipleX;  // 1 to 32768
    std::int32_t multipleY;
    std::int32_t anchorX;    // 0 left, 1 centre, 2 right
    std::int32_t anchorY;    // 0 top, 1 middle, 2 bottom
};

// Each field as the dialog reads it: the low 16 bits, signed.
struct CropParams {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

const int TRIM_SIDE_FLAGS = 0x10F;  // top 1, bottom 2, left 4, right 8, equal amounts 0x100

struct TrimParams {
    std::int32_t sides;
    std::int32_t color;  // 0x00RRGGBB
};

struct AngleParams {
    std::int32_t angle;  // degrees, 0 to 360
};

const int JOIN_FILE = 0;
const int JOIN_FOLDER = 1;
// Join sides; of several, the first in this order counts.
const int JOIN_TOP = 1;
const int JOIN_BOTTOM = 2;
const int JOIN_LEFT = 4;
const int JOIN_RIGHT = 8;

struct JoinParams {
    std::int32_t kind;  // JOIN_FILE or JOIN_FOLDER
    char path[260];
    std::int32_t sides;
};

struct SplitParams {
    std::int32_t tileWidth;   // 1 to 32768
    std::int32_t tileHeight;
    std::int32_t bits;        // 24, or 32 with the alpha channel
    std::int32_t columns;     // 0: as many as fit
    std::int32_t rows;
};

const int LOSSLESS_TRANSFORM_COUNT = 7;

struct TransformParams {
    std::int32_t index;  // 0 to 6, see losslessTransformCode
};

static_assert(sizeof(ResizeParams) == 12 && sizeof(CanvasParams) == 24 && sizeof(CropParams) == 16 &&
                  sizeof(TrimParams) == 8 && sizeof(AngleParams) == 4 && sizeof(SplitParams) == 20 &&
                  sizeof(TransformParams) == 4,
              "batch record layout");
static_assert(offsetof(JoinParams, path) == 4 && offsetof(JoinParams, sides) == 264 && sizeof(JoinParams) == 268,
              "batch record layout");

// 0 when the record lies inside its dialog's ranges, else 1. A width or
// height below 1 is refused everywhere, so no command divides by zero or
// walks an empty tile forever.
int checkResizeParams(const ResizeParams& p);
int checkCanvasParams(const CanvasParams& p);
int checkCropParams(const CropParams& p);
int checkTrimParams(const TrimParams& p);
int checkAngleParams(const AngleParams& p);
int checkJoinParams(const JoinParams& p);
int checkSplitParams(const SplitParams& p);
int checkTransformParams(const TransformParams& p);

// The resize dialog's filter list: index 0-4 to OP_STRETCH flags; an index
// outside it counts as 1 (bilinear).
int resizeFilterFlags(int index);
// The index of flags in that list, 1 for flags it does not hold.
int resizeFilterIndex(int flags);

// The lossless rotation dialog's choices, index 0-6, as JPEG transform
// codes: 7 rotate left, 6 180 degrees, 5 rotate right, 1 flip left-right,
// 2 flip top-bottom, 3 transpose, 4 transverse; 0 outside the table.
int losslessTransformCode(int index);
