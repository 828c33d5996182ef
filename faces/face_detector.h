// Faces in a picture, found by OpenCV's Haar-cascade detector (lm32 only).
#pragma once

#include <cstdint>

class KeyedList;
struct Surface;

// What the detector is asked to do, fields in this order.
struct FaceDetectParams {
    int toGray;         // detect on the gray picture (else on its colours)
    int equalize;       // equalize the gray histogram first
    double scaleFactor;
    int minNeighbours;
    int flags;          // handed to the detector
    int minWidth;       // the smallest face searched
    int minHeight;
};

// One face in picture pixels; the face list's data blocks.
struct FaceRect {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// The defaults of a call without parameters: gray, equalized, 1.11, 4, 0, 40 x 40.
FaceDetectParams defaultFaceDetectParams();

// Appends every face found in the surface's BGR bytes to faces, keyed
// 0, 1, ... in the detector's order. 0, or 1 when the cascade file is missing
// or cannot be read as a cascade (faces then gets nothing), or when the
// detector could not run or memory ran out on the way (faces then gets
// nothing either). Nothing is thrown. The cascade of a path is read once and
// kept for the next call.
int detectFaces(const Surface* surface, const char* cascadePath, KeyedList* faces,
                const FaceDetectParams* params);
