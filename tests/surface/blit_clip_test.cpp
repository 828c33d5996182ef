// What an operation receives from the blit pipeline: empty rectangles, the
// clip rule on every edge, the stretch clip with its aspect and even flags,
// the operations that are never clipped, and coordinates near the int limits.
#include <gtest/gtest.h>

#include <climits>

#include "surface/surface_engine.h"

namespace {

// Puts recordParams in the place of a real operation, sends a BlitRequest through
// SurfaceEngine::blit and checks the BlitParams that arrive, so no pixels are drawn. The global
// seen carries the latest call from recordParams back to the test. It is cleared first where the
// number of calls is checked; elsewhere it holds what the last call left. A rejected request shows
// as a result other than 0 with the call count still at 0. The recorder has to be registered under
// the operation's number before blit runs.
struct Seen {
    int calls;
    Surface* dst;
    Surface* src;
    BlitParams params;
};
Seen seen;

int recordParams(SurfaceEngine&, Surface* dst, Surface* src, BlitParams& p) {
    ++seen.calls;
    seen.dst = dst;
    seen.src = src;
    // Copied by value, because the tests read the parameters after blit has returned.
    seen.params = p;
    return 0;
}

struct ClipCase {
    const char* what;
    int op;                        // with or without OP_CLIP
    int dstX, dstY, srcX, srcY, width, height, p1, p2, p4;
    // 0 when the operation ran. 2 for a width or height of zero or less, with or without OP_CLIP.
    // 1 when clipping leaves nothing or a stretch has no usable size.
    int result;                    // of blit
    // What the operation sees (when result is 0).
    int outDstX, outDstY, outSrcX, outSrcY, outWidth, outHeight, outP1, outP2;
};

const int C = OP_CLIP;
// The operation is never called; nothing to compare.
#define NOT_RUN 0, 0, 0, 0, 0, 0, 0, 0
// A plain clip moves the source by what it cuts: dstX -10 with width 30 becomes dstX 0, srcX 10,
// width 20, while a cut at the right or bottom only shortens the size. A stretch scales the cut
// first: 100 source pixels drawn 200 wide from -50 lose 50 destination pixels, which are 25 source
// pixels, so srcX is 25 and 50 source pixels fill the 100 left. In the sliver case 5 of 1000
// destination pixels remain, worth 0.05 of a source pixel, and the request is rejected.
const ClipCase clipCases[] = {
    // Clip rectangle (0, 0, 100, 100) for every case.
    {"inside", OP_COPY | C, 10, 20, 1, 2, 30, 40, 0, 0, 0, 0, 10, 20, 1, 2, 30, 40, 0, 0},
    {"over the left and bottom edges", OP_COPY | C, -10, 90, 0, 0, 30, 30, 0, 0, 0, 0, 0, 90, 10, 0, 20, 10, 0, 0},
    {"over the top edge", OP_COPY | C, 5, -7, 3, 4, 10, 10, 0, 0, 0, 0, 5, 0, 3, 11, 10, 3, 0, 0},
    {"over the right edge", OP_COPY | C, 95, 0, 3, 4, 10, 10, 0, 0, 0, 0, 95, 0, 3, 4, 5, 10, 0, 0},
    {"over every edge", OP_FILL | C, -10, -20, 0, 0, 200, 300, 0, 0, 0, 0, 0, 0, 10, 20, 100, 100, 0, 0},
    {"touching the left edge from outside", OP_COPY | C, -30, 0, 0, 0, 30, 10, 0, 0, 0, 1, NOT_RUN},
    {"touching the right edge from outside", OP_COPY | C, 100, 0, 0, 0, 30, 10, 0, 0, 0, 1, NOT_RUN},
    {"above", OP_COPY | C, 0, -10, 0, 0, 30, 10, 0, 0, 0, 1, NOT_RUN},
    {"below", OP_COPY | C, 0, 100, 0, 0, 30, 10, 0, 0, 0, 1, NOT_RUN},
    {"zero width", OP_COPY | C, 0, 0, 0, 0, 0, 10, 0, 0, 0, 2, NOT_RUN},
    {"negative height", OP_COPY, 0, 0, 0, 0, 10, -1, 0, 0, 0, 2, NOT_RUN},
    {"not clipped without the flag", OP_COPY, -10, 500, 7, 8, 30, 30, 0, 0, 0, 0, -10, 500, 7, 8, 30, 30, 0, 0},
    {"rotation is never clipped", OP_ROTATE | C, -50, -50, 0, 0, 300, 300, 0, 0, 0, 0, -50, -50, 0, 0, 300, 300, 0, 0},
    {"cross fade is never clipped", OP_CROSS_FADE | C, 500, 0, 0, 0, 10, 10, 0, 0, 0, 0, 500, 0, 0, 0, 10, 10, 0, 0},
    {"right edge past the int range", OP_COPY | C, INT_MAX - 5, 0, 0, 0, 100, 10, 0, 0, 0, 1, NOT_RUN},
    {"left edge near the int minimum", OP_COPY | C, INT_MIN + 1, 0, 0, 0, INT_MAX, 10, 0, 0, 0, 1, NOT_RUN},

    // Stretches clip the destination (dstX, dstY, p1, p2) and rescale the source.
    {"stretch inside", OP_STRETCH | C, 10, 10, 0, 0, 50, 40, 80, 60, 0, 0, 10, 10, 0, 0, 50, 40, 80, 60},
    {"stretch over the left edge", OP_STRETCH | C, -50, 0, 0, 0, 100, 50, 200, 100, 0, 0, 0, 0, 25, 0, 50, 50, 100,
     100},
    {"stretch made even", OP_STRETCH | C, 0, 0, 0, 0, 100, 50, 201, 51, STRETCH_EVEN, 0, 0, 0, 25, 0, 50, 50, 100,
     50},
    {"stretch kept in aspect", OP_STRETCH | C, 0, 0, 0, 0, 200, 100, 400, 100, STRETCH_KEEP_ASPECT, 0, 0, 0, 0, 0,
     100, 100, 100, 100},
    {"alpha stretch clipped the same way", OP_ALPHA_STRETCH | C, -50, 0, 0, 0, 100, 50, 200, 100, 0, 0, 0, 0, 25, 0,
     50, 50, 100, 100},
    {"stretch to width 0", OP_STRETCH | C, 0, 0, 0, 0, 9, 9, 0, 0, 0, 1, NOT_RUN},
    {"stretch to height below 0", OP_STRETCH | C, 0, 0, 0, 0, 9, 9, 5, -5, 0, 1, NOT_RUN},
    {"stretch made even to width 0", OP_STRETCH | C, 0, 0, 0, 0, 9, 9, 1, 4, STRETCH_EVEN, 1, NOT_RUN},
    {"stretch of a sliver of less than a source pixel", OP_STRETCH | C, -995, 0, 0, 0, 10, 10, 1000, 10, 0, 1, NOT_RUN},
    {"stretch outside", OP_STRETCH | C, 100, 0, 0, 0, 10, 10, 20, 20, 0, 1, NOT_RUN},
    {"stretch not clipped without the flag", OP_STRETCH, -50, 0, 0, 0, 100, 50, 200, 100, 0, 0, -50, 0, 0, 0, 100,
     50, 200, 100},
};
#undef NOT_RUN

TEST(BlitPipeline, ClipsEachRequestAsItsOperationNeeds) {
    for (const ClipCase& c : clipCases) {
        SCOPED_TRACE(c.what);
        SurfaceEngine engine(100, 100, 32);
        // Operations are registered by number without the flag, and p.operation is expected to
        // arrive without it too.
        int op = c.op & ~OP_CLIP;
        engine.setOperation(op, recordParams);
        seen = Seen();
        // Surfaces 1 and 2 are never created here; recordParams stores the pointers without
        // following them.
        BlitRequest r = {1, 2, c.dstX, c.dstY, c.srcX, c.srcY, c.width, c.height, c.op, c.p1, c.p2, 77, c.p4, NO_BLEND};
        EXPECT_EQ(engine.blit(r), c.result);
        if (c.result != 0) {
            EXPECT_EQ(seen.calls, 0);
            continue;
        }
        // Asserted, since without a call seen.params is all zeros and the comparisons below would
        // mean nothing.
        ASSERT_EQ(seen.calls, 1);
        const BlitParams& p = seen.params;
        EXPECT_EQ(p.dstX, c.outDstX);
        EXPECT_EQ(p.dstY, c.outDstY);
        EXPECT_EQ(p.srcX, c.outSrcX);
        EXPECT_EQ(p.srcY, c.outSrcY);
        EXPECT_EQ(p.width, c.outWidth);
        EXPECT_EQ(p.height, c.outHeight);
        EXPECT_EQ(p.operation, op);
        EXPECT_EQ(p.p1, c.outP1);
        EXPECT_EQ(p.p2, c.outP2);
        // p3, p4 and p5 must pass through untouched. 77 appears nowhere in the table, so a mix-up
        // with another field would show.
        EXPECT_EQ(p.p3, 77);
        EXPECT_EQ(p.p4, c.p4);
        EXPECT_EQ(p.p5, NO_BLEND);
    }
}

TEST(BlitPipeline, StretchFlagsFollowTheirRulesBeforeClipping) {
    SurfaceEngine engine(0, 0, 32);
    // Wide enough to cut nothing from the first two requests, so the sizes seen are those the
    // flags alone produce.
    engine.clipRect().set(-1000, -1000, 100000, 100000);
    engine.setOperation(OP_STRETCH, recordParams);
    // Even: width 100, p1 = 201 becomes 200 and the destination moves left by 50.
    BlitRequest r = {1, 2, 0, 0, 0, 0, 100, 10, OP_STRETCH | OP_CLIP, 201, 10, 0, STRETCH_EVEN, NO_BLEND};
    ASSERT_EQ(engine.blit(r), 0);
    EXPECT_EQ(seen.params.p1, 200);
    EXPECT_EQ(seen.params.dstX, -50);
    EXPECT_EQ(seen.params.p2, 10);
    EXPECT_EQ(seen.params.dstY, 0);
    // Keep aspect: source 200 x 100 to 400 x 100 keeps 200 x 100.
    r = {1, 2, 0, 0, 0, 0, 200, 100, OP_STRETCH | OP_CLIP, 400, 100, 0, STRETCH_KEEP_ASPECT, NO_BLEND};
    ASSERT_EQ(engine.blit(r), 0);
    EXPECT_EQ(seen.params.p1, 200);
    EXPECT_EQ(seen.params.p2, 100);
    // Keep aspect on sizes whose scale factors pass 2^31 when computed in 32 bits.
    r = {1, 2, 0, 0, 0, 0, 30000, 30000, OP_STRETCH | OP_CLIP, 1200000, 600000, 0, STRETCH_KEEP_ASPECT, NO_BLEND};
    // The 600000 pixels expected below would be trimmed by the earlier rectangle. The factors are
    // 1200000 / 30000 = 40 and 600000 / 30000 = 20; the smaller one is used for both sides.
    engine.clipRect().set(0, 0, INT_MAX, INT_MAX);
    ASSERT_EQ(engine.blit(r), 0);
    EXPECT_EQ(seen.params.p1, 600000);
    EXPECT_EQ(seen.params.p2, 600000);
    EXPECT_EQ(seen.params.width, 30000);
}

TEST(BlitPipeline, TheViewersEmptyClipRectangleRejectsClippedBlits) {
    SurfaceEngine engine(0, 0, 32);
    engine.setOperation(OP_COPY, recordParams);
    seen = Seen();
    BlitRequest r = {1, 2, 0, 0, 0, 0, 10, 10, OP_COPY | OP_CLIP, 0, 0, 0, 0, NO_BLEND};
    EXPECT_EQ(engine.blit(r), 1);
    // A rectangle left of the empty clip rectangle would be trimmed to no width.
    r.dstX = -5;
    r.dstY = -5;
    EXPECT_EQ(engine.blit(r), 1);
    // Covers both blits, as seen is cleared only once.
    EXPECT_EQ(seen.calls, 0);
}

TEST(BlitPipeline, LooksUpBothSurfacesAndPassesNullForMissingOnes) {
    SurfaceEngine engine(0, 0, 32);
    engine.createSurface(1, 2, 2, 1);
    engine.createSurface(2, 2, 2, 1);
    engine.setOperation(OP_FILL, recordParams);
    // OP_CLIP is left out because this engine's clip rectangle is empty and would reject the
    // request before any lookup.
    BlitRequest r = {1, 2, 0, 0, 0, 0, 1, 1, OP_FILL, 0, 0, 0, 0, NO_BLEND};
    engine.blit(r);
    EXPECT_EQ(seen.dst, engine.findSurface(1));
    EXPECT_EQ(seen.src, engine.findSurface(2));
    // Neither id exists, yet the operation is still called, so handling a null surface is left to
    // the operation.
    r.srcId = 3;
    r.dstId = 4;
    engine.blit(r);
    EXPECT_EQ(seen.dst, nullptr);
    EXPECT_EQ(seen.src, nullptr);
}

}  // namespace
