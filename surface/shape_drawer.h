// One-pixel lines and rectangle outlines drawn straight into a surface's
// pixels, and the view's grid drawn as one-pixel fills.
#pragma once

#include <cstdint>

class SurfaceEngine;
struct TrimRect;

class ShapeDrawer {
public:
    explicit ShapeDrawer(SurfaceEngine& engine) : engine_(engine) {}

    // From the start point to the end point, both included, in the colour
    // (a whole pixel word). Pixels that fall off the surface are left out.
    void drawLine(int id, int endX, int endY, int startX, int startY, uint32_t colour);
    // The four edges of the rectangle, each cut to the surface; an edge off
    // the surface, or cut to nothing, is not drawn.
    void drawRectangle(int id, const TrimRect& rect, uint32_t colour);
    // The grid over a picture shown at (x, y) with the given zoom (1/256
    // percent), cells of `cell` picture pixels split into `subdivisions`,
    // grown to `extent` percent (0..100). Blits with OP_CLIP: the caller sets
    // the engine's clip rectangle.
    void drawGrid(int id, int x, int y, int pictureWidth, int pictureHeight, int zoomX, int zoomY, int cell,
                  int subdivisions, int extent);

private:
    SurfaceEngine& engine_;
};
