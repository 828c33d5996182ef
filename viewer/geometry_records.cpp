#include "viewer/geometry_records.h"

namespace {

// The fields' range as stored batch files may hold it; the dialogs stop one
// short, and a command refuses a result past the largest side when it runs.
const int LARGEST_SIDE = 32768;
const int FILTER_FLAGS[5] = {0, 16, 32, 64, 128};
const int TRANSFORM_CODES[LOSSLESS_TRANSFORM_COUNT] = {7, 6, 5, 1, 2, 3, 4};

int within(int value, int low, int high) { return value >= low && value <= high; }
int isSide(int value) { return within(value, 1, LARGEST_SIDE); }
// What the crop dialog can produce: 16 bits, signed.
int isShort(int value) { return within(value, -32768, 32767); }

}  // namespace

int checkResizeParams(const ResizeParams& p) {
    int filterKnown = 0;
    for (int flags : FILTER_FLAGS) filterKnown |= p.filter == flags;
    return isSide(p.width) && isSide(p.height) && filterKnown ? 0 : 1;
}

int checkCanvasParams(const CanvasParams& p) {
    return isSide(p.width) && isSide(p.height) && isSide(p.multipleX) && isSide(p.multipleY) &&
                   within(p.anchorX, 0, 2) && within(p.anchorY, 0, 2)
               ? 0
               : 1;
}

int checkCropParams(const CropParams& p) {
    return isShort(p.x) && isShort(p.y) && within(p.width, 1, 32767) && within(p.height, 1, 32767) ? 0 : 1;
}

int checkTrimParams(const TrimParams& p) {
    return (p.sides & ~TRIM_SIDE_FLAGS) == 0 && (p.color & ~0xFFFFFF) == 0 ? 0 : 1;
}

int checkAngleParams(const AngleParams& p) { return within(p.angle, 0, 360) ? 0 : 1; }

int checkJoinParams(const JoinParams& p) {
    int terminated = 0;
    for (char c : p.path) terminated |= c == 0;
    // No side at all is what the dialog gives when every box is cleared: the join refuses it itself.
    return within(p.kind, JOIN_FILE, JOIN_FOLDER) && terminated && p.path[0] && (p.sides & ~0xF) == 0 ? 0 : 1;
}

int checkSplitParams(const SplitParams& p) {
    return isSide(p.tileWidth) && isSide(p.tileHeight) && (p.bits == 24 || p.bits == 32) &&
                   within(p.columns, 0, LARGEST_SIDE) && within(p.rows, 0, LARGEST_SIDE)
               ? 0
               : 1;
}

int checkTransformParams(const TransformParams& p) {
    return within(p.index, 0, LOSSLESS_TRANSFORM_COUNT - 1) ? 0 : 1;
}

int resizeFilterFlags(int index) { return FILTER_FLAGS[within(index, 0, 4) ? index : 1]; }

int resizeFilterIndex(int flags) {
    for (int i = 0; i < 5; ++i)
        if (FILTER_FLAGS[i] == flags) return i;
    return 1;
}

int losslessTransformCode(int index) {
    return within(index, 0, LOSSLESS_TRANSFORM_COUNT - 1) ? TRANSFORM_CODES[index] : 0;
}
