// Lines, rectangle outlines and the grid: the documented pixels, lines and
// rectangles that reach past the surface, and grids at extreme zooms.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "surface/shape_drawer.h"
#include "surface/surface_engine.h"

namespace {

const int ID = 7;
const uint32_t PAPER = 0x11223344, INK = 0xFFEE0000;
const uint32_t MAIN = 0x004AFF84, SUB = 0x00808080;   // R 74, G 255, B 132 and gray, alpha 0

struct Canvas {
    SurfaceEngine engine{0, 0, 32};
    ShapeDrawer drawer{engine};
    int width, height;
    Canvas(int w, int h) : width(w), height(h) {
        engine.createSurface(ID, w, h, 0);
        clear();
    }
    void clear() {
        Surface* s = engine.findSurface(ID);
        for (int i = 0; i < width * height; ++i) s->pixels[i] = PAPER;
    }
    uint32_t at(int x, int y) { return engine.findSurface(ID)->pixels[y * width + x]; }
    std::set<std::pair<int, int>> inked() {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != PAPER) out.insert({x, y});
        return out;
    }
};

// The line walked one step at a time with its error accumulator, keeping the
// points that lie on a width x height surface.
std::set<std::pair<int, int>> walkedLine(int ex, int ey, int sx, int sy, int width, int height) {
    std::set<std::pair<int, int>> out;
    long long dx = ex - sx, dy = ey - sy, adx = std::llabs(dx), ady = std::llabs(dy);
    long long stepX = dx < 0 ? -1 : 1, stepY = dy < 0 ? -1 : 1, error = 0, x = sx, y = sy;
    auto put = [&] {
        if (x >= 0 && x < width && y >= 0 && y < height) out.insert({int(x), int(y)});
    };
    if (ady < adx) {
        for (long long n = 0; n <= adx; ++n) {
            put();
            error += ady;
            if (error >= adx) {
                y += stepY;
                error -= adx;
            }
            x += stepX;
        }
    } else {
        for (long long n = 0; n <= ady; ++n) {
            put();
            error += adx;
            y += stepY;
            if (error >= ady) {
                x += stepX;
                error -= ady;
            }
        }
    }
    return out;
}

TEST(ShapeDrawer, LineFromOriginToThreeOneStepsDownAtTheEnd) {
    Canvas c(6, 4);
    c.drawer.drawLine(ID, 3, 1, 0, 0, INK);
    EXPECT_EQ(c.inked(), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 1}}));
    EXPECT_EQ(c.at(3, 1), INK);
}

TEST(ShapeDrawer, PointLineSetsOnePixel) {
    Canvas c(4, 4);
    c.drawer.drawLine(ID, 2, 3, 2, 3, INK);
    EXPECT_EQ(c.inked(), (std::set<std::pair<int, int>>{{2, 3}}));
}

TEST(ShapeDrawer, LinesInEveryDirectionFollowTheErrorAccumulator) {
    // Flat, steep, diagonal, in all eight directions, some reaching past the
    // surface, where only the points on it are drawn.
    srand(11);
    Canvas c(16, 12);
    for (int i = 0; i < 300; ++i) {
        int range = i < 200 ? 16 : 40;
        int sx = rand() % range - (range - 16) / 2, sy = rand() % range - (range - 12) / 2;
        int ex = rand() % range - (range - 16) / 2, ey = rand() % range - (range - 12) / 2;
        c.clear();
        c.drawer.drawLine(ID, ex, ey, sx, sy, INK);
        EXPECT_EQ(c.inked(), walkedLine(ex, ey, sx, sy, 16, 12))
            << "(" << sx << ", " << sy << ") to (" << ex << ", " << ey << ")";
    }
}

TEST(ShapeDrawer, LineBetweenFarPointsDrawsOnlyItsPartOnTheSurface) {
    // 2^32 steps long: only the steps over the surface are visited.
    Canvas c(16, 12);
    c.drawer.drawLine(ID, INT_MAX, 5, INT_MIN, 5, INK);
    std::set<std::pair<int, int>> row;
    for (int x = 0; x < 16; ++x) row.insert({x, 5});
    EXPECT_EQ(c.inked(), row);
    Canvas d(16, 12);
    d.drawer.drawLine(ID, INT_MAX, INT_MAX, INT_MIN, INT_MIN, INK);   // the diagonal through the origin
    std::set<std::pair<int, int>> diagonal;
    for (int k = 0; k < 12; ++k) diagonal.insert({k, k});
    EXPECT_EQ(d.inked(), diagonal);
}

TEST(ShapeDrawer, RectangleWiderThanTheSurfaceKeepsTopAndBottomOnly) {
    Canvas c(100, 20);
    c.drawer.drawRectangle(ID, TrimRect{-5, 3, 1000, 10}, INK);
    std::set<std::pair<int, int>> expected;
    for (int x = 0; x < 100; ++x) {
        expected.insert({x, 3});
        expected.insert({x, 12});
    }
    EXPECT_EQ(c.inked(), expected);
}

TEST(ShapeDrawer, RectangleInsideDrawsItsFourEdges) {
    Canvas c(10, 8);
    c.drawer.drawRectangle(ID, TrimRect{2, 1, 5, 4}, INK);
    std::set<std::pair<int, int>> expected;
    for (int x = 2; x <= 6; ++x) {
        expected.insert({x, 1});
        expected.insert({x, 4});
    }
    for (int y = 1; y <= 4; ++y) {
        expected.insert({2, y});
        expected.insert({6, y});
    }
    EXPECT_EQ(c.inked(), expected);
}

TEST(ShapeDrawer, RectangleEdgesCutToNothingAreLeftOut) {
    // Rows on the surface but columns all to the left of it (and the other
    // way round): the cut edges would run backwards off the surface.
    const TrimRect rects[] = {
        {-50, 2, 10, 4},        // left of the surface
        {2, -50, 4, 10},        // above it
        {30, 2, 10, 4},         // right of it
        {2, 30, 4, 10},         // below it
        {-50, -50, 10, 10},
        {INT_MIN, 1, INT_MAX, 3},
        {3, 3, 0, 0},           // no size: its edges are cut to nothing too
        {3, 3, -7, -7},
    };
    for (const TrimRect& r : rects) {
        Canvas c(20, 10);
        c.drawer.drawRectangle(ID, r, INK);
        std::set<std::pair<int, int>> expected;
        // Only the edges whose row or column is on the surface and whose span is not empty.
        long long right = (long long)r.x + r.width - 1, bottom = (long long)r.y + r.height - 1;
        long long l = std::max<long long>(r.x, 0), rr = std::min<long long>(right, 19);
        long long t = std::max<long long>(r.y, 0), b = std::min<long long>(bottom, 9);
        for (long long x = l; x <= rr; ++x) {
            if (r.y >= 0 && r.y < 10) expected.insert({int(x), r.y});
            if (bottom >= 0 && bottom < 10) expected.insert({int(x), int(bottom)});
        }
        for (long long y = t; y <= b; ++y) {
            if (r.x >= 0 && r.x < 20) expected.insert({r.x, int(y)});
            if (right >= 0 && right < 20) expected.insert({int(right), int(y)});
        }
        EXPECT_EQ(c.inked(), expected) << r.x << ", " << r.y << ", " << r.width << ", " << r.height;
    }
}

TEST(ShapeDrawer, GridOfSixteenPixelCellsInFourAtFullSize) {
    Canvas c(80, 80);
    c.engine.clipRect().set(0, 0, 80, 80);
    c.drawer.drawGrid(ID, 0, 0, 64, 64, 25600, 25600, 16, 4, 100);
    // Main lines at 16, 32, 48 and 64 (the far edge closes with subdivisions),
    // sub-lines every 4 pixels in between, nothing on the picture's left and top edges.
    for (int at : {16, 32, 48, 64}) {
        EXPECT_EQ(c.at(at, 5), MAIN) << at;
        EXPECT_EQ(c.at(5, at), MAIN) << at;
    }
    for (int at : {4, 8, 12, 20, 44, 60}) {
        EXPECT_EQ(c.at(at, 5), SUB) << at;
        EXPECT_EQ(c.at(5, at), SUB) << at;
    }
    EXPECT_EQ(c.at(0, 5), PAPER);
    EXPECT_EQ(c.at(5, 0), PAPER);
    EXPECT_EQ(c.at(17, 5), PAPER);
    EXPECT_EQ(c.at(68, 5), PAPER);   // no sub-line past the picture
    // Horizontal lines come last: they win the crossings.
    EXPECT_EQ(c.at(20, 16), MAIN);
    EXPECT_EQ(c.at(16, 20), SUB);
    // Vertical lines are as tall as the picture, horizontal ones as wide.
    EXPECT_EQ(c.at(16, 63), MAIN);
    EXPECT_EQ(c.at(16, 65), PAPER);
    EXPECT_EQ(c.at(65, 16), PAPER);
}

TEST(ShapeDrawer, GridGrowsHorizontalLinesFirst) {
    Canvas none(80, 80), half(80, 80), three(80, 80);
    for (Canvas* c : {&none, &half, &three}) c->engine.clipRect().set(0, 0, 80, 80);
    none.drawer.drawGrid(ID, 0, 0, 64, 64, 25600, 25600, 16, 4, 0);
    EXPECT_TRUE(none.inked().empty());
    half.drawer.drawGrid(ID, 0, 0, 64, 64, 25600, 25600, 16, 4, 50);
    EXPECT_EQ(half.at(63, 16), MAIN);    // horizontal lines complete
    EXPECT_EQ(half.at(16, 5), PAPER);    // no vertical lines yet
    three.drawer.drawGrid(ID, 0, 0, 64, 64, 25600, 25600, 16, 4, 75);
    // V = (75 - 50) * 64 * 2 / 100 = 32 rows.
    EXPECT_EQ(three.at(16, 31), MAIN);
    EXPECT_EQ(three.at(16, 33), PAPER);
}

TEST(ShapeDrawer, GridWithoutCellsDrawsNothing) {
    Canvas zero(40, 40);
    zero.engine.clipRect().set(0, 0, 40, 40);
    zero.drawer.drawGrid(ID, 0, 0, 32, 32, 25600, 25600, 0, 4, 100);
    zero.drawer.drawGrid(ID, 0, 0, 32, 32, 25600, 25600, -8, 4, 100);
    EXPECT_TRUE(zero.inked().empty());
}

TEST(ShapeDrawer, GridInsideAClipRectangleIsThePartOfTheWholeGrid) {
    // Zoomed 400 % from a point left of and above the surface, cells of 4
    // split in 8 (sub-lines every 2 pixels), the clip rectangle in the middle.
    struct Grid {
        int x, y, zoom, cell, subdivisions;
    };
    const Grid grids[] = {{-7, -9, 102400, 4, 8}, {0, 0, 25600, 4, 2}, {-3, 5, 51200, 5, 3}, {2, -40, 300000, 7, 5}};
    for (const Grid& g : grids) {
        Canvas whole(60, 60), part(60, 60);
        whole.engine.clipRect().set(0, 0, 60, 60);
        part.engine.clipRect().set(13, 17, 25, 21);
        whole.drawer.drawGrid(ID, g.x, g.y, 40, 40, g.zoom, g.zoom, g.cell, g.subdivisions, 100);
        part.drawer.drawGrid(ID, g.x, g.y, 40, 40, g.zoom, g.zoom, g.cell, g.subdivisions, 100);
        int differ = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                bool inside = x >= 13 && x < 38 && y >= 17 && y < 38;
                differ += part.at(x, y) != (inside ? whole.at(x, y) : PAPER);
            }
        EXPECT_EQ(differ, 0) << "zoom " << g.zoom << " cell " << g.cell;
        EXPECT_FALSE(part.inked().empty());
    }
}

TEST(ShapeDrawer, GridAtExtremeZoomAndSubdivisionsStaysInsideTheClip) {
    // A zoom of 8 million percent with a billion subdivisions: only the lines
    // that reach the clip rectangle are drawn, and the call returns at once.
    Canvas c(50, 50);
    c.engine.clipRect().set(5, 5, 40, 40);
    c.drawer.drawGrid(ID, -1000000, -1000000, 30000, 30000, INT_MAX, INT_MAX, 3, 1000000000, 100);
    c.drawer.drawGrid(ID, 0, 0, INT_MAX, INT_MAX, 1, 1, 1, INT_MAX, 100);
    for (const auto& p : c.inked()) {
        EXPECT_GE(p.first, 5);
        EXPECT_LT(p.first, 45);
        EXPECT_GE(p.second, 5);
        EXPECT_LT(p.second, 45);
    }
}

}  // namespace
