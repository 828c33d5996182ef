// Surfaces under ids, the operation table and the shared arithmetic tables.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "surface/pixel_math.h"
#include "surface/surface_engine.h"

namespace {

// Counts list entries over all ids, so a test can tell a surface that replaced another from one
// that was added beside it.
int surfaceCount(const SurfaceEngine& engine) { return engine.surfaces().count(); }

TEST(SurfaceEngine, CreatedSurfacesAreAlignedClearedAndSizedWithSpare) {
    // The first two arguments give the clip rectangle's size and the third the bits per pixel; a
    // clip size of 0 x 0 does not hinder creating surfaces.
    SurfaceEngine engine(0, 0, 32);
    ASSERT_EQ(engine.createSurface(7, 13, 5, 1), 0);
    Surface* s = engine.findSurface(7);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id, 7);
    EXPECT_EQ(s->width, 13);
    EXPECT_EQ(s->height, 5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s->pixels) % 32, 0u);
    // The block holds eight pixels more than the picture: 13 * 5 = 65, plus 8 is 73, times 4 bytes
    // is 292.
    EXPECT_EQ(s->pixelBlockSize, (13u * 5u + 8u) * 4u);
    // At least one spare byte stays behind the last pixel.
    EXPECT_LT(reinterpret_cast<unsigned char*>(s->pixels + 13 * 5), s->rawPixels + s->pixelBlockSize);
    for (int i = 0; i < 13 * 5; ++i) ASSERT_EQ(s->pixels[i], 0u);
    // The picture info describes a loaded picture, so a surface made by size alone keeps it at
    // zero.
    EXPECT_EQ(s->info.width, 0);
    EXPECT_EQ(s->info.formatId, 0);
}

TEST(SurfaceEngine, CreatingUnderAnExistingIdReplacesTheSurface) {
    SurfaceEngine engine(0, 0, 32);
    engine.createSurface(3, 4, 4, 1);
    engine.createSurface(9, 2, 2, 1);
    // The first surface gets an auxiliary block only so that the check below can show it is not
    // carried over to the replacement.
    ASSERT_EQ(engine.allocateAuxBuffer(engine.findSurface(3), 100), 0);
    engine.createSurface(3, 6, 1, 1);
    // The surface has to be looked up again after the second creation, since a pointer taken
    // before it belongs to the replaced one.
    Surface* s = engine.findSurface(3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 6);
    EXPECT_EQ(s->aux, nullptr);
    // Ids 3 and 9 remain; a count of 3 would mean the old surface stayed in the list beside the
    // new one.
    EXPECT_EQ(surfaceCount(engine), 2);
    // The replacement went to the tail of the list.
    EXPECT_EQ(engine.surfaces().tail()->key, 3);
}

TEST(SurfaceEngine, EmptySurfacesExistWithTheirSpareBlock) {
    SurfaceEngine engine(0, 0, 32);
    ASSERT_EQ(engine.createSurface(1, 0, 10, 1), 0);
    ASSERT_EQ(engine.createSurface(2, 10, 0, 0), 0);
    // No pixels plus the eight spare ones: (0 + 8) * 4 = 32 bytes.
    EXPECT_EQ(engine.findSurface(1)->pixelBlockSize, 32u);
    EXPECT_NE(engine.findSurface(2)->pixels, nullptr);
}

TEST(SurfaceEngine, ImpossibleSizesFailAndLeaveNoSurface) {
    SurfaceEngine engine(0, 0, 32);
    // INT_MAX squared is close to 2^62 pixels, or about 2^64 bytes, so the size must be refused
    // rather than wrapped to a small block.
    const int sizes[][2] = {{-1, 5}, {5, -1}, {INT_MAX, INT_MAX}};
    for (const auto& size : sizes) {
        // A good surface is put under the id first, so each round shows that a failed creation
        // also removes what the id held.
        engine.createSurface(4, 2, 2, 1);
        EXPECT_EQ(engine.createSurface(4, size[0], size[1], 1), 1) << size[0] << " x " << size[1];
        EXPECT_EQ(engine.findSurface(4), nullptr);
    }
    EXPECT_EQ(surfaceCount(engine), 0);
}

TEST(SurfaceEngine, DeletingRemovesOneSurfaceAndIgnoresMissingIds) {
    SurfaceEngine engine(0, 0, 32);
    // Negative ids are ordinary keys here, not error values.
    engine.createSurface(-1, 1, 1, 1);
    engine.createSurface(-2, 1, 1, 1);
    // An unknown id must be a silent no-op, which the unchanged count of 2 shows.
    engine.deleteSurface(12345);
    EXPECT_EQ(surfaceCount(engine), 2);
    engine.deleteSurface(-1);
    EXPECT_EQ(engine.findSurface(-1), nullptr);
    EXPECT_NE(engine.findSurface(-2), nullptr);
    EXPECT_EQ(engine.deleteAllSurfaces(), 0);
    EXPECT_EQ(surfaceCount(engine), 0);
    EXPECT_EQ(engine.findSurface(-2), nullptr);
}

// A photo's size of block (and more than the smallest kept).
const int BIG = 1024;

TEST(KeptBlocks, ADeletedSurfacesBlockServesTheNextOfAboutItsSizeCleared) {
    SurfaceEngine engine(0, 0, 32);
    ASSERT_EQ(engine.createSurface(1, BIG, BIG, 0), 0);
    const unsigned char* block = engine.findSurface(1)->rawPixels;
    // White at full alpha sets every bit, so any pixel left over in the reused block would break
    // the zero check below.
    engine.fillSurface(1, 255, 255, 255, 255);
    engine.deleteSurface(1);
    EXPECT_GT(engine.keptBlockBytes(), 0u);
    // Under another id, a little smaller: the same memory, nothing of the last pixels.
    ASSERT_EQ(engine.createSurface(2, BIG - 100, BIG, 0), 0);
    const Surface* s = engine.findSurface(2);
    EXPECT_EQ(s->rawPixels, block);
    // The kept total falls back to zero because the block itself was handed out; it now belongs to
    // surface 2 and is not counted twice.
    EXPECT_EQ(engine.keptBlockBytes(), 0u);
    for (int i = 0; i < s->width * s->height; ++i) ASSERT_EQ(s->pixels[i], 0u) << i;
    // Replaced by a surface of less than half its size: that one gets a block
    // of its own, and the large one waits for a picture of its size.
    ASSERT_EQ(engine.createSurface(2, BIG / 2, BIG / 2, 1), 0);
    // 512 x 512 is a quarter of the 1024 x 1024 block, below the half that would let the surface
    // take it.
    EXPECT_NE(engine.findSurface(2)->rawPixels, block);
    // The block was given back when surface 2 was replaced, and the smaller request left it
    // waiting for this one.
    ASSERT_EQ(engine.createSurface(3, BIG, BIG, 1), 0);
    EXPECT_EQ(engine.findSurface(3)->rawPixels, block);
}

TEST(KeptBlocks, OnlyAFewOfTheLargestAreKept) {
    SurfaceEngine engine(0, 0, 32);
    const int heights[] = {BIG, 2 * BIG, 3 * BIG, 4 * BIG};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(engine.createSurface(i, BIG, heights[i], 0), 0);
    ASSERT_EQ(engine.createSurface(9, 100, 100, 0), 0);   // too small to keep
    // Deleting everything offers five blocks at once, so the engine has to choose which of them to
    // hold on to.
    engine.deleteAllSurfaces();
    size_t largest = 0;
    // Starting at 1 leaves out the smallest of the four large blocks. The three kept ones are
    // 8388640, 12582944 and 16777248 bytes, each with its eight spare pixels, 37748832 together.
    for (int i = 1; i < 4; ++i) largest += (static_cast<size_t>(BIG) * heights[i] + 8) * 4;
    EXPECT_EQ(engine.keptBlockBytes(), largest);
}

TEST(SurfaceEngine, AuxiliaryBlockIsAlignedZeroedAndReplaced) {
    SurfaceEngine engine(0, 0, 32);
    EXPECT_EQ(engine.allocateAuxBuffer(nullptr, 10), 1);
    engine.createSurface(1, 2, 2, 0);
    Surface* s = engine.findSurface(1);
    ASSERT_EQ(engine.allocateAuxBuffer(s, 77), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s->aux) % 32, 0u);
    // The size is recorded as asked for, not rounded up to the alignment.
    EXPECT_EQ(s->auxBlockSize, 77u);
    for (int i = 0; i < 77; ++i) ASSERT_EQ(s->aux[i], 0);
    // Dirties the first byte, so the next allocation has to clear its block even if it gets the
    // same memory back.
    s->aux[0] = 9;
    ASSERT_EQ(engine.allocateAuxBuffer(s, 5), 0);
    EXPECT_EQ(s->aux[0], 0);
    // A refused size still drops the earlier block, and pointer and size are reset together so
    // that neither describes the other wrongly.
    EXPECT_EQ(engine.allocateAuxBuffer(s, -1), 1);
    EXPECT_EQ(s->aux, nullptr);
    EXPECT_EQ(s->auxBlockSize, 0u);
}

TEST(SurfaceEngine, StartsWithItsClipRectangleAndUnbuiltTables) {
    SurfaceEngine viewer(0, 0, 32);
    EXPECT_EQ(viewer.clipRect().width, 0);
    EXPECT_EQ(viewer.clipRect().height, 0);
    EXPECT_EQ(viewer.bitsPerPixel(), 32);
    // The 32-bit build notes MMX from its processor test; the 64-bit build has none.
    EXPECT_EQ(viewer.processorFlags(), LM_BITS == 32 ? 1u : 0u);

    SurfaceEngine engine(640, 480, 32);
    const ClipRect& c = engine.clipRect();
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.width, 640);
    EXPECT_EQ(c.height, 480);
    // Nothing has been saved yet, so the saved copy starts at zero and not at the current
    // rectangle.
    EXPECT_EQ(c.savedWidth, 0);

    LazyTables& t = engine.lazyTables();
    // The tables have their full size from the start (201 rows of 256 and 1000 rows of 256), while
    // the first entries of 255 and the parameters of -1 show that no values have been computed
    // yet.
    EXPECT_EQ(t.colorBalance.size(), 201u * 256u);
    EXPECT_EQ(t.colorBalance[0], 255);
    EXPECT_EQ(t.gamma.size(), 1000u * 256u);
    EXPECT_EQ(t.gamma[0], 255);
    EXPECT_EQ(t.noisePalette[0], 0xFFFFFFFFu);
    EXPECT_EQ(t.posterizeLevels, -1);
    for (int v : t.toneCurveParams) EXPECT_EQ(v, -1);
}

TEST(ClipRect, SaveSetRestoreAndClear) {
    ClipRect c;
    c.set(1, 2, 3, 4);
    c.save();
    // Setting a new rectangle must leave the saved one alone, or the restore below would bring
    // back 10, 20, 30, 40.
    c.set(10, 20, 30, 40);
    EXPECT_EQ(c.savedX, 1);
    c.restore();
    EXPECT_EQ(c.x, 1);
    EXPECT_EQ(c.y, 2);
    EXPECT_EQ(c.width, 3);
    EXPECT_EQ(c.height, 4);
    // Clearing wipes the saved rectangle along with the current one.
    c.clear();
    EXPECT_EQ(c.width, 0);
    EXPECT_EQ(c.savedHeight, 0);
}

int probeHits = 0;
// Has the signature of a table operation; the tests compare its address with what a slot holds and
// do not run it through a blit.
int probe(SurfaceEngine&, Surface*, Surface*, BlitParams&) { return ++probeHits, 0; }

TEST(OperationTable, EmptySlotsAndNumbersOutsideTheTableFail) {
    SurfaceEngine engine(100, 100, 32);
    engine.createSurface(1, 4, 4, 1);
    EXPECT_EQ(engine.operation(OP_NONE), nullptr);
    EXPECT_NE(engine.operation(OP_COPY), nullptr);
    // OP_COUNT is the first number past the table, and adding the clip flag to OP_NONE must still
    // lead to the empty slot.
    const int ops[] = {OP_NONE, OP_COUNT, -1, 0x1000, OP_NONE | OP_CLIP, INT_MIN};
    for (int op : ops) {
        // Both ids name the existing 4 x 4 surface and the area fits it, so only the operation
        // number can make the blit fail.
        BlitRequest r = {1, 1, 0, 0, 0, 0, 4, 4, op, 0, 0, 0, 0, NO_BLEND};
        EXPECT_EQ(engine.blit(r), 1) << op;
    }
    EXPECT_EQ(engine.setOperation(OP_COUNT, probe), 1);
    EXPECT_EQ(engine.setOperation(-1, probe), 1);
}

TEST(OperationTable, GroupsStoreTheirOperationsAndARefillRestoresThem) {
    SurfaceEngine engine(0, 0, 32);
    const int blendSlots[] = {OP_COPY, OP_TRANSLUCENT, OP_AVERAGE, OP_ADD, OP_ADD_SATURATE, OP_SUBTRACT,
                              OP_SUBTRACT_SATURATE, OP_TWO_LEVEL, OP_ALPHA_CHANNEL, OP_FILL, OP_ALPHA_BLEND,
                              OP_ALPHA_ADD, OP_ALPHA_SUBTRACT, OP_ALPHA_COPY, OP_CROSS_FADE, OP_ALPHA_INVERT,
                              OP_ALPHA_RASTER, OP_TRANSLUCENT_COLOR, OP_MULTIPLY, OP_SCREEN};
    for (int slot : blendSlots) EXPECT_NE(engine.operation(slot), nullptr) << slot;
    // One filled slot and the empty one are both overwritten, so the refill has to restore the
    // first and also clear the second.
    engine.setOperation(OP_COPY, probe);
    engine.setOperation(OP_NONE, probe);
    engine.fillOpTable();
    EXPECT_NE(engine.operation(OP_COPY), probe);
    EXPECT_EQ(engine.operation(OP_NONE), nullptr);
}

TEST(ArithmeticTables, HoldTheirDefinitionsAndMatchTheInlineForms) {
    // The row pointer addresses the entry for 0 in the middle of its row, which makes indexes from
    // -255 to 255 valid.
    const int* half = translucentRow(128);
    // Products are rounded down, not toward zero: -1 * 128 / 256 is -0.5 and gives -1, while 255 *
    // 128 / 256 is 127.5 and gives 127.
    EXPECT_EQ(half[-1], -1);
    EXPECT_EQ(half[255], 127);
    EXPECT_EQ(translucentRow(256)[-255], -255);
    EXPECT_EQ(translucentRow(255)[255], 254);
    EXPECT_EQ(translucentRow(0)[-200], 0);
    EXPECT_EQ(saturateTable()[767], 255);
    EXPECT_EQ(saturateTable()[200], 200);
    // The index range -255 to 510 covers each difference and each sum of two bytes: 0 - 255 at one
    // end, 255 + 255 at the other.
    EXPECT_EQ(clampTable()[-255], 0);
    EXPECT_EQ(clampTable()[510], 255);
    EXPECT_EQ(clampTable()[17], 17);
    // Compares all 257 * 511 pairs, so code may use the table or the inline form and get the same
    // result.
    for (int a = 0; a <= 256; ++a)
        for (int v = -255; v <= 255; ++v) ASSERT_EQ(translucentStep(a, v), translucentRow(a)[v]) << a << " " << v;
    for (int i = 0; i < 768; ++i) ASSERT_EQ(saturateByte(i), saturateTable()[i]);
    for (int v = -255; v <= 510; ++v) ASSERT_EQ(clampByte(v), clampTable()[v]);
}

}  // namespace
