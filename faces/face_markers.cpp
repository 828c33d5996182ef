#include "faces/face_markers.h"

#include <climits>

#include "faces/face_detector.h"
#include "surface/surface_engine.h"

namespace {

// zoom x value / 25600 in 64 bits, kept inside an int: 3200 % of a wide
// picture passes 2^31 on the way.
long long zoomed(int zoom, int value) { return static_cast<long long>(zoom) * value / 25600; }

int toInt(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

}  // namespace

TrimRect faceMarkerRect(const FaceRect& face, int zoomX, int zoomY, int percent, int offsetX, int offsetY) {
    long long x = zoomed(zoomX, face.x), y = zoomed(zoomY, face.y);
    long long w = zoomed(zoomX, face.width), h = zoomed(zoomY, face.height);
    long long grownW = percent * w / 100, grownH = percent * h / 100;
    TrimRect r;
    // Half the growth to each side: the marker shrinks onto the face's centre.
    r.x = toInt(x + offsetX - ((grownW - w) >> 1));
    r.y = toInt(y + offsetY - ((grownH - h) >> 1));
    r.width = toInt(grownW);
    r.height = toInt(grownH);
    return r;
}
