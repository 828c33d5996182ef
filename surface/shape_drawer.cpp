#include "surface/shape_drawer.h"

#include <algorithm>
#include <climits>

#include "surface/pixel_math.h"
#include "surface/surface_engine.h"

namespace {

// Colours of the grid: R, G, B, alpha 0.
const int MAIN_LINE[3] = {74, 255, 132};
const int SUB_LINE[3] = {128, 128, 128};

}  // namespace

// The steps of the line follow one error accumulator: along the longer axis
// one pixel a step, along the shorter one a pixel each time the error reaches
// the longer length. After k steps that is floor(k * shorter / longer), so the
// steps on the surface can be found without walking those off it, and a line
// given points far off the surface costs no more than one across it.
void ShapeDrawer::drawLine(int id, int endX, int endY, int startX, int startY, uint32_t colour) {
    Surface* s = engine_.findSurface(id);
    if (!s || !s->pixels) return;
    engine_.markChanged(s);
    long long dx = static_cast<long long>(endX) - startX, dy = static_cast<long long>(endY) - startY;
    long long stepX = dx < 0 ? -1 : 1, stepY = dy < 0 ? -1 : 1;
    long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    bool alongX = ady < adx;
    long long major = alongX ? adx : ady, minor = alongX ? ady : adx;
    long long majorStart = alongX ? startX : startY, majorStep = alongX ? stepX : stepY;
    long long minorStart = alongX ? startY : startX, minorStep = alongX ? stepY : stepX;
    long long majorSize = alongX ? s->width : s->height, minorSize = alongX ? s->height : s->width;
    // The steps k in 0..major whose major coordinate lies on the surface.
    long long first, last;
    if (majorStep > 0) {
        first = -majorStart;
        last = majorSize - 1 - majorStart;
    } else {
        first = majorStart - (majorSize - 1);
        last = majorStart;
    }
    first = std::max(first, 0LL);
    last = std::min(last, major);
    for (long long k = first; k <= last; ++k) {
        long long a = majorStart + majorStep * k;
        // In the steep branch the error is tested after each step along y, so
        // the same count of whole steps holds there too.
        // Below 2^64: k and minor are both under 2^32.
        long long whole = major == 0 ? 0
                                     : static_cast<long long>(static_cast<unsigned long long>(k) *
                                                              static_cast<unsigned long long>(minor) /
                                                              static_cast<unsigned long long>(major));
        long long b = minorStart + minorStep * whole;
        if (b < 0 || b >= minorSize) continue;
        long long px = alongX ? a : b, py = alongX ? b : a;
        *pixelAt(s, static_cast<int>(px), static_cast<int>(py)) = colour;
    }
}

void ShapeDrawer::drawRectangle(int id, const TrimRect& r, uint32_t colour) {
    Surface* s = engine_.findSurface(id);
    if (!s || !s->pixels) return;
    engine_.markChanged(s);
    const long long w = s->width, h = s->height;
    const long long right = static_cast<long long>(r.x) + r.width - 1;
    const long long bottom = static_cast<long long>(r.y) + r.height - 1;
    const long long left = std::max<long long>(r.x, 0), rightCut = std::min(right, w - 1);
    const long long top = std::max<long long>(r.y, 0), bottomCut = std::min(bottom, h - 1);
    // An edge cut to nothing is left out: drawn, its line would run backwards off the surface.
    bool across = left <= rightCut, down = top <= bottomCut;
    if (across && r.y >= 0 && r.y < h)
        drawLine(id, static_cast<int>(rightCut), r.y, static_cast<int>(left), r.y, colour);
    if (across && bottom >= 0 && bottom < h)
        drawLine(id, static_cast<int>(rightCut), static_cast<int>(bottom), static_cast<int>(left),
                 static_cast<int>(bottom), colour);
    if (down && r.x >= 0 && r.x < w)
        drawLine(id, r.x, static_cast<int>(bottomCut), r.x, static_cast<int>(top), colour);
    if (down && right >= 0 && right < w)
        drawLine(id, static_cast<int>(right), static_cast<int>(bottomCut), static_cast<int>(right),
                 static_cast<int>(top), colour);
}

namespace {

// A one-pixel fill of the surface onto itself, with OP_CLIP; rectangles that
// cannot be told to the blit lie outside any clip rectangle and are skipped.
void fillLine(SurfaceEngine& engine, int id, long long x, long long y, long long width, long long height,
              const int* rgb) {
    if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX || width <= 0 || height <= 0) return;
    BlitRequest r = {id,
                     id,
                     static_cast<int>(x),
                     static_cast<int>(y),
                     0,
                     0,
                     static_cast<int>(std::min<long long>(width, INT_MAX)),
                     static_cast<int>(std::min<long long>(height, INT_MAX)),
                     OP_FILL | OP_CLIP,
                     rgb[0],
                     rgb[1],
                     rgb[2],
                     0,
                     NO_BLEND};
    engine.blit(r);
}

// trunc(trunc(value * zoom / 256) / 100): a picture size on the screen.
long long screenSize(long long value, long long zoom) { return value * zoom / 256 / 100; }

// The lines of one direction: `count` cells of `cellSize` screen pixels from
// origin, `subdivisions` sub-lines per cell at (k * step) >> 12 while they stay
// short of `end`; line(position, main) draws one. Lines outside the clip span
// [clipLo, clipHi) would draw nothing, so they are not asked for: the walk
// starts each cell's sub-lines at the first that reaches clipLo and ends where
// every later line lies further out. What is drawn is the same.
template <class Line>
void gridLines(long long origin, long long cellSize, long long count, long long subdivisions, bool subLines,
               long long step, long long end, long long clipLo, long long clipHi, Line line) {
    if (cellSize == 0) count = std::min(count, 2LL);  // every main line at the origin
    for (long long i = 0; i < count; ++i) {
        long long at = origin + i * cellSize;
        if (cellSize > 0 && at >= clipHi) break;
        if (cellSize < 0 && at < clipLo) break;
        // Sub-lines lie in [at, at + cellSize) and exist only for positive cells.
        if (subLines && at + cellSize > clipLo) {
            long long k = 1;
            if (clipLo > at) k = std::max(k, ((clipLo - at) * 4096 + step - 1) / step);
            for (; k < subdivisions; ++k) {
                long long sub = at + ((k * step) >> 12);
                if (sub >= end || sub >= clipHi) break;
                line(sub, false);
            }
        }
        if (i != 0) line(at, true);
    }
}

}  // namespace

void ShapeDrawer::drawGrid(int id, int x, int y, int pictureWidth, int pictureHeight, int zoomX, int zoomY, int cell,
                           int subdivisions, int extent) {
    if (cell <= 0) return;
    const long long screenW = screenSize(pictureWidth, zoomX), screenH = screenSize(pictureHeight, zoomY);
    const long long cellW = screenSize(cell, zoomX), cellH = screenSize(cell, zoomY);
    long long columns = pictureWidth / cell, rows = pictureHeight / cell;
    const long long s = subdivisions;
    bool subX = false, subY = false;
    long long stepX = 0, stepY = 0;
    if (s > 1) {
        // The grid closes at the far edges.
        ++columns;
        ++rows;
        subX = s < cellW;
        subY = s < cellH;
        if (subX) stepX = (cellW << 12) / s;
        if (subY) stepY = (cellH << 12) / s;
    }
    // First the horizontal lines grow, then the vertical ones.
    const long long m = clampParam(extent, 0, 100);
    long long lengthU, lengthV;
    if (m == 100) {
        lengthU = screenW;
        lengthV = screenH;
    } else if (m > 50) {
        lengthU = screenW;
        lengthV = (m - 50) * screenH * 2 / 100;
    } else {
        lengthU = 2 * m * screenW / 100;
        lengthV = 0;
    }
    const ClipRect& clip = engine_.clipRect();
    const long long clipLeft = clip.x, clipRight = static_cast<long long>(clip.x) + clip.width;
    const long long clipTop = clip.y, clipBottom = static_cast<long long>(clip.y) + clip.height;
    if (lengthV > 0)
        gridLines(x, cellW, columns, s, subX, stepX, x + screenW, clipLeft, clipRight, [&](long long at, bool main) {
            fillLine(engine_, id, at, y, 1, lengthV, main ? MAIN_LINE : SUB_LINE);
        });
    if (lengthU > 0)
        gridLines(y, cellH, rows, s, subY, stepY, y + screenH, clipTop, clipBottom, [&](long long at, bool main) {
            fillLine(engine_, id, x, at, lengthU, 1, main ? MAIN_LINE : SUB_LINE);
        });
}
