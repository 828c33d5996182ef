// The records of the size and rotation commands, join, split and lossless
// rotation as a batch file hands them over: checked against their dialogs'
// ranges before anything runs, and the arithmetic the commands make of them
// (canvas, crop, split tiles and their names, join layouts, the turns of
// each Exif orientation), all without a window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "viewer/geometry_records.h"
#include "viewer/geometry_work.h"

namespace {

// What a batch file may hold that no dialog gives: each must be refused,
// never divided by or walked.
TEST(GeometryRecords, RecordsOutsideTheirDialogsRangesAreRefused) {
    // A check answers 0 for a record it accepts and 1 for one it refuses. Here 32768 is the
    // largest accepted side and 1 the smallest, while the filter must be one of the flag values 0,
    // 16, 32, 64 or 128, so 17 and 2 fail although they are small positive numbers.
    EXPECT_EQ(checkResizeParams({640, 480, 16}), 0);
    EXPECT_EQ(checkResizeParams({32768, 1, 128}), 0);
    for (ResizeParams bad : {ResizeParams{0, 480, 16}, ResizeParams{640, 32769, 16}, ResizeParams{640, 480, 17},
                             ResizeParams{640, 480, 2}, ResizeParams{-5, 480, 0}})
        EXPECT_EQ(checkResizeParams(bad), 1) << bad.width << "x" << bad.height << " " << bad.filter;

    // Both multiples must be at least 1, because the new size is rounded by them, and an anchor
    // runs from 0 to 2. A record can break either rule on one axis alone, so the rows below spoil
    // X and Y separately.
    EXPECT_EQ(checkCanvasParams({101, 50, 8, 8, 1, 1}), 0);
    for (CanvasParams bad : {CanvasParams{101, 50, 0, 8, 0, 0}, CanvasParams{101, 50, 8, 0, 0, 0},
                             CanvasParams{101, 50, -8, 8, 0, 0}, CanvasParams{101, 50, 8, 8, 3, 0},
                             CanvasParams{101, 50, 8, 8, 0, -1}, CanvasParams{0, 50, 1, 1, 0, 0}})
        EXPECT_EQ(checkCanvasParams(bad), 1) << bad.multipleX << " " << bad.multipleY << " " << bad.anchorX;

    // A 1 x 1 rectangle is the smallest one accepted, and the check knows nothing of the picture's
    // size. Whether the rectangle lies inside the picture is decided later by planCrop.
    EXPECT_EQ(checkCropParams({0, 0, 1, 1}), 0);
    EXPECT_EQ(checkCropParams({-25536, 0, 10, 10}), 0) << "the dialog gives it; the crop refuses it";
    // The position 40000 is refused because a signed 16 bit field cannot give it: cropFieldValue
    // turns it into -25536, which the line above accepts. A width of 65536 is beyond the field in
    // the same way.
    for (CropParams bad : {CropParams{0, 0, 0, 10}, CropParams{0, 0, 10, -1}, CropParams{40000, 0, 10, 10},
                           CropParams{0, 0, 65536, 10}})
        EXPECT_EQ(checkCropParams(bad), 1);

    // The first value passes at 0x10F and fails at 0x200. The second may use 24 bits, so 0xFFFFFF
    // is its top and 0x1000000 is one too many.
    EXPECT_EQ(checkTrimParams({0x10F, 0xFFFFFF}), 0);
    EXPECT_EQ(checkTrimParams({0x200, 0}), 1);
    EXPECT_EQ(checkTrimParams({1, 0x1000000}), 1);

    EXPECT_EQ(checkAngleParams({0}), 0);
    // Both ends of the range count, so 360 is a valid angle beside 0 although it is a full turn.
    EXPECT_EQ(checkAngleParams({360}), 0);
    EXPECT_EQ(checkAngleParams({361}), 1);
    EXPECT_EQ(checkAngleParams({-90}), 1);

    JoinParams join = {JOIN_FOLDER, "C:\\pictures\\", JOIN_BOTTOM};
    EXPECT_EQ(checkJoinParams(join), 0);
    join.sides = 0;
    EXPECT_EQ(checkJoinParams(join), 0) << "what the dialog gives with every side cleared; the join refuses it";
    // 16 is a bit that belongs to none of the sides, so it is refused, unlike the empty set above.
    join.sides = 16;
    EXPECT_EQ(checkJoinParams(join), 1);
    // A valid side goes back in before the kind is spoilt, so that the refusal can come from the
    // kind alone. The same is done with the kind before the path is spoilt.
    join.sides = JOIN_TOP;
    join.kind = 2;
    EXPECT_EQ(checkJoinParams(join), 1);
    join.kind = JOIN_FILE;
    // Filling the whole array leaves no NUL in it. The check has to look for the end within the
    // array's size, as a plain string function would read on past the record.
    std::memset(join.path, 'a', sizeof join.path);
    EXPECT_EQ(checkJoinParams(join), 1) << "a path without its end";
    join.path[0] = 0;
    EXPECT_EQ(checkJoinParams(join), 1) << "no path";

    // The two counts at the end may be 0, which the walk takes as no limit. Each row below has one
    // bad field: a tile side of 0, a depth of 16, a negative count or a count of 40000.
    EXPECT_EQ(checkSplitParams({100, 100, 24, 0, 0}), 0);
    for (SplitParams bad : {SplitParams{0, 100, 24, 0, 0}, SplitParams{100, 0, 24, 0, 0}, SplitParams{100, 100, 16, 0, 0},
                            SplitParams{100, 100, 32, -1, 0}, SplitParams{100, 100, 32, 0, 40000}})
        EXPECT_EQ(checkSplitParams(bad), 1) << bad.tileWidth << " " << bad.tileHeight << " " << bad.bits;

    // The seven indices 0 to 6 are the ones losslessTransformCode has a code for.
    for (int index = 0; index < 7; ++index) EXPECT_EQ(checkTransformParams({index}), 0);
    EXPECT_EQ(checkTransformParams({7}), 1);
    EXPECT_EQ(checkTransformParams({-1}), 1);
}

TEST(GeometryRecords, DialogListsMapToTheirCodes) {
    // The list position and the flag are converted both ways, so a flag stored by one function
    // must lead back to the same entry in the other.
    const int flags[5] = {0, 16, 32, 64, 128};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(resizeFilterFlags(i), flags[i]);
        EXPECT_EQ(resizeFilterIndex(flags[i]), i);
    }
    EXPECT_EQ(resizeFilterFlags(5), 16) << "an index outside the list is bilinear";
    EXPECT_EQ(resizeFilterFlags(-1), 16);
    const int codes[7] = {7, 6, 5, 1, 2, 3, 4};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(losslessTransformCode(i), codes[i]);
    // 0 is none of the seven codes, so a caller can tell an index outside the list from a real
    // turn.
    EXPECT_EQ(losslessTransformCode(7), 0);
}

TEST(CanvasPlan, RoundsUpToTheMultiplesAndPlacesByEveryAnchor) {
    // Worked for the first rows: 101 rounds up to 104 and 50 to 56, the next multiples of 8. The
    // spare space is 104 - 100 = 4 across and 56 - 40 = 16 down. Anchor 0 places the old picture
    // at 0, anchor 1 at half the spare space (2 and 8), anchor 2 at all of it (4 and 16).
    struct Case {
        CanvasParams p;
        int oldWidth, oldHeight;
        int width, height, x, y;
    } cases[] = {
        {{101, 50, 8, 8, 0, 0}, 100, 40, 104, 56, 0, 0},
        {{101, 50, 8, 8, 1, 0}, 100, 40, 104, 56, 2, 0},
        {{101, 50, 8, 8, 2, 0}, 100, 40, 104, 56, 4, 0},
        {{101, 50, 8, 8, 0, 1}, 100, 40, 104, 56, 0, 8},
        {{101, 50, 8, 8, 1, 1}, 100, 40, 104, 56, 2, 8},
        {{101, 50, 8, 8, 2, 1}, 100, 40, 104, 56, 4, 8},
        {{101, 50, 8, 8, 0, 2}, 100, 40, 104, 56, 0, 16},
        {{101, 50, 8, 8, 1, 2}, 100, 40, 104, 56, 2, 16},
        {{101, 50, 8, 8, 2, 2}, 100, 40, 104, 56, 4, 16},
        // Smaller: the picture moves out to the left and top.
        {{30, 20, 1, 1, 2, 2}, 100, 40, 30, 20, -70, -20},
        {{31, 21, 1, 1, 1, 1}, 100, 40, 31, 21, -35, -10},  // arithmetic shift of -69 and -19
        {{64, 64, 64, 32, 0, 0}, 100, 40, 64, 64, 0, 0},    // already whole multiples
    };
    for (const Case& c : cases) {
        CanvasPlan plan;
        // The fields are read only after a result of 0, so a refusal ends the test here.
        ASSERT_EQ(planCanvas(c.p, c.oldWidth, c.oldHeight, &plan), 0);
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.height);
        EXPECT_EQ(plan.copy.dstX, c.x) << "anchor " << c.p.anchorX << "," << c.p.anchorY;
        EXPECT_EQ(plan.copy.dstY, c.y) << "anchor " << c.p.anchorX << "," << c.p.anchorY;
        // The copy keeps the old size even when the canvas is smaller. A 30 wide canvas with
        // anchor 2 still plans 100 columns starting at -70, so the plan does no clipping.
        EXPECT_EQ(plan.copy.width, c.oldWidth);
        EXPECT_EQ(plan.copy.height, c.oldHeight);
    }
    CanvasPlan plan;
    EXPECT_EQ(planCanvas({101, 50, 0, 8, 0, 0}, 100, 40, &plan), 1) << "a multiple of 0";
}

TEST(CropPlan, KeepsOnlyRectanglesInsideThePicture) {
    // The right and bottom edges may touch the picture's: 70 + 30 = 100 fits a width of 100, while
    // 71 + 30 = 101 is refused. Down the side, 20 + 20 = 40 fits and 21 + 20 = 41 does not.
    struct Case {
        CropParams p;
        int result;
    } cases[] = {
        {{0, 0, 100, 40}, 0},   {{10, 5, 30, 20}, 0},  {{70, 20, 30, 20}, 0}, {{71, 20, 30, 20}, 1},
        {{70, 21, 30, 20}, 1},  {{-1, 0, 10, 10}, 1},  {{0, -1, 10, 10}, 1},  {{0, 0, 0, 10}, 1},
        {{0, 0, 10, 0}, 1},
    };
    for (const Case& c : cases) {
        RegionCopy copy = {};
        EXPECT_EQ(planCrop(c.p, 100, 40, &copy), c.result) << c.p.x << "," << c.p.y << " " << c.p.width;
        if (c.result == 0) {
            EXPECT_EQ(copy.srcX, c.p.x);
            EXPECT_EQ(copy.srcY, c.p.y);
            // A crop copies to the top left corner of the new picture, so the offset lies wholly
            // in the source position.
            EXPECT_EQ(copy.dstX, 0);
            EXPECT_EQ(copy.dstY, 0);
        }
    }
    // The dialog's fields count their low 16 bits, signed.
    EXPECT_EQ(cropFieldValue(65536), 0);
    // 40000 is above 32767, so it wraps to 40000 - 65536 = -25536.
    EXPECT_EQ(cropFieldValue(40000), -25536);
    EXPECT_EQ(cropFieldValue(32767), 32767);
    EXPECT_EQ(cropFieldValue(-5), -5);
}

// Runs a walk to its end and keeps each tile as x, y, width and height, so that a whole split
// compares as one value. The records go in without checkSplitParams, which leaves the walk to cope
// with bad ones itself.
std::vector<std::vector<int>> tiles(const SplitParams& p, int width, int height) {
    std::vector<std::vector<int>> out;
    SplitWalk walk(p, width, height);
    SplitTile t;
    while (walk.next(&t)) out.push_back({t.x, t.y, t.width, t.height});
    return out;
}

TEST(SplitWalk, TilesCoverThePictureRowByRow) {
    using T = std::vector<std::vector<int>>;
    // Counts of 0 let the tile size decide: 250 columns give two tiles of 100 and a last one cut
    // to the remaining 50.
    EXPECT_EQ(tiles({100, 100, 24, 0, 0}, 250, 100), (T{{0, 0, 100, 100}, {100, 0, 100, 100}, {200, 0, 50, 100}}));
    // The counted column takes the rest of the row.
    EXPECT_EQ(tiles({100, 100, 24, 2, 0}, 250, 100), (T{{0, 0, 100, 100}, {100, 0, 150, 100}}));
    // Two rows are counted, so the second takes all that is left below the first: 100 - 40 = 60
    // lines instead of 40. The columns are not counted and still end in a cut tile of 50.
    EXPECT_EQ(tiles({100, 40, 24, 0, 2}, 150, 100),
              (T{{0, 0, 100, 40}, {100, 0, 50, 40}, {0, 40, 100, 60}, {100, 40, 50, 60}}));
    EXPECT_EQ(tiles({300, 300, 24, 0, 0}, 250, 100), (T{{0, 0, 250, 100}})) << "a tile larger than the picture";
    EXPECT_EQ(tiles({100, 100, 24, 5, 5}, 100, 100), (T{{0, 0, 100, 100}})) << "counts beyond the picture";
    // 1 x 1 tiles of 11 x 10: 110 of them, the last at the far corner.
    T small = tiles({1, 1, 24, 0, 0}, 11, 10);
    // The count must hold before back() is called, which needs a tile to be there.
    ASSERT_EQ(small.size(), 110u);
    EXPECT_EQ(small.back(), (std::vector<int>{10, 9, 1, 1}));
    // Nothing for an empty picture or a tile size of 0 from a damaged record.
    EXPECT_TRUE(tiles({100, 100, 24, 0, 0}, 250, 0).empty());
    // A side of 0 would never move the walk forward, so it has to end before the first tile.
    EXPECT_TRUE(tiles({0, 100, 24, 0, 0}, 250, 100).empty());
    EXPECT_TRUE(tiles({100, 0, 24, 0, 0}, 250, 100).empty());
}

TEST(SplitNames, TilesGoBesideThePictureUnderItsBareName) {
    struct Case {
        const char* path;
        const char* base;  // nullptr: refused
    } cases[] = {
        {"C:\\photos\\lake.png", "C:\\photos\\lake"},
        {"C:\\photos.2020\\lake", "C:\\photos.2020\\lake"},       // a dotted folder, a name without a dot
        {"C:\\photos.2020\\lake.v2.bmp", "C:\\photos.2020\\lake.v2"},
        {"C:\\\x83\x5C\\\x83\x5C.png", "C:\\\x83\x5C\\\x83\x5C"},  // "ソ" ends in the byte of a backslash
        {"lake.png", nullptr},                                     // no folder: nowhere to write
        {"<\x90\x56\x8B\x4B\x8D\xEC\x90\xAC>", nullptr},           // a new picture has no file
    };
    for (const Case& c : cases) {
        char base[260];
        // The extension is cut at the last dot of the file name, not of the path: in
        // photos.2020\lake the dot belongs to the folder and nothing is cut.
        int result = splitTileBase(c.path, base);
        EXPECT_EQ(result, c.base ? 0 : 1) << c.path;
        if (c.base) {
            EXPECT_STREQ(base, c.base);
        }
    }
    char name[260];
    // The number has at least two digits and grows when it needs more, so tile 0 ends in _00 and
    // tile 100 in _100.
    ASSERT_EQ(splitTileName("C:\\photos\\lake", 0, name), 0);
    EXPECT_STREQ(name, "C:\\photos\\lake_00.bmp");
    ASSERT_EQ(splitTileName("C:\\photos\\lake", 100, name), 0);
    EXPECT_STREQ(name, "C:\\photos\\lake_100.bmp");
    // 253 characters and the 7 of _01.bmp make 260, and the NUL needs a 261st byte, one more than
    // the buffer holds.
    std::string longBase(253, 'a');
    EXPECT_EQ(splitTileName(longBase.c_str(), 1, name), 1) << "a name that does not fit a path";
}

TEST(JoinLayout, TheFirstSideCountsAndThePictureGrows) {
    // The old picture is 100 x 50 and the new one 60 x 80. Joined above or below, the heights add
    // up to 130 and the wider 100 is kept; joined at a side, the widths add up to 160 and the
    // taller 80 is kept. The expected values are width, height, the old picture's place, then the
    // new one's.
    struct Case {
        int sides;
        JoinLayout want;
    } cases[] = {
        {JOIN_TOP, {100, 130, 0, 80, 0, 0}},
        {JOIN_BOTTOM, {100, 130, 0, 0, 0, 50}},
        {JOIN_LEFT, {160, 80, 60, 0, 0, 0}},
        {JOIN_RIGHT, {160, 80, 0, 0, 100, 0}},
        {JOIN_RIGHT | JOIN_BOTTOM, {100, 130, 0, 0, 0, 50}},  // bottom comes before right
    };
    for (const Case& c : cases) {
        JoinLayout got;
        ASSERT_EQ(planJoin(c.sides, 100, 50, 60, 80, &got), 0);
        // The structures are compared as raw bytes, so planJoin has to set the whole of got, which
        // starts out uninitialised.
        EXPECT_EQ(std::memcmp(&got, &c.want, sizeof got), 0) << "sides " << c.sides << ": " << got.width << "x"
                                                            << got.height << " old " << got.oldX << "," << got.oldY
                                                            << " new " << got.newX << "," << got.newY;
    }
    JoinLayout got;
    // The record check lets an empty set of sides through, so the refusal has to come from here.
    EXPECT_EQ(planJoin(0, 100, 50, 60, 80, &got), 1);
}

}  // namespace
