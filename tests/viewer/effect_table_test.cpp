// The effects' plain parts: the ranges fitted to the picture, the rows a
// change carries to through the link boxes, the records as batch files
// store them, and the right click's text.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "surface/operations.h"
#include "viewer/cursor_info.h"
#include "viewer/effect_records.h"
#include "viewer/effect_table.h"

namespace {

// Positions in the effect table, passed to its functions as the effect's index.
const int MOSAIC = 20, POLAR = 15, OUTLINE = 18, ALPHA_ROTATE = 32;

TEST(EffectTable, RangesFollowThePictureTheyAreFittedTo) {
    struct Case {
        const char* name;
        // The size is the picture's; row picks which of the effect's parameters is checked,
        // counted from 0.
        int index, width, height, row;
        int minimum, maximum, initial;
    } cases[] = {
        {"mosaic on a 5-pixel-wide picture", MOSAIC, 5, 40, 0, 1, 5, 5},
        {"mosaic on a 640-pixel-wide picture", MOSAIC, 640, 480, 0, 1, 640, 8},
        {"polar centre x", POLAR, 640, 480, 0, 0, 640, 320},
        {"polar centre y", POLAR, 640, 480, 1, 0, 480, 240},
        {"outline width, half the shorter side", OUTLINE, 30, 100, 3, 1, 15, 1},
        {"outline width never below 1", OUTLINE, 1, 1, 3, 1, 1, 1},
        {"alpha rotation centre x", ALPHA_ROTATE, 300, 200, 1, -1, 300, 150},
        {"alpha rotation centre y", ALPHA_ROTATE, 300, 200, 2, -1, 200, 100},
        {"the batch form's picture of no size: an empty mosaic range", MOSAIC, 0, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewrites the ranges kept in the table itself, and effectParameter then reads them from
        // there. Each case therefore fits again before it looks. Outline on 30x100 gives 30 / 2 =
        // 15; on 1x1 the half is 0 and is raised to 1. Mosaic starts at 8, or at the width when
        // that is smaller, as with 5.
        fitEffectToPicture(c.index, c.width, c.height);
        const EffectParameter* p = effectParameter(c.index, c.row);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->minimum, c.minimum);
        EXPECT_EQ(p->maximum, c.maximum);
        EXPECT_EQ(p->initial, c.initial);
    }
    // Effects without picture-sized ranges are left alone.
    fitEffectToPicture(0, 7, 7);
    // Still 255 after a fit to 7x7.
    EXPECT_EQ(effectParameter(0, 0)->maximum, 255);
}

TEST(EffectTable, AChangeCarriesAlongCheckedLinksOnly) {
    struct Case {
        const char* name;
        int row;
        // Link i joins rows i and i + 1, so {1, 0, 1} ties row 0 to 1 and row 2 to 3, but not 1 to
        // 2.
        int checked[EFFECT_LINK_COUNT];
        std::vector<int> rows;
    } cases[] = {
        {"R of brightness with both links: G and B", 0, {1, 1, 0}, {1, 2}},
        {"G with link 1 unchecked: B alone", 1, {0, 1, 0}, {2}},
        {"B with both links: G, then R", 2, {1, 1, 0}, {1, 0}},
        {"a gap stops the walk", 0, {1, 0, 1}, {1}},
        {"upwards and downwards", 2, {1, 1, 1}, {1, 0, 3}},
        {"no links", 1, {0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rows[EFFECT_PARAMETER_COUNT] = {-1, -1, -1, -1};
        // Walks from the changed row towards row 0 first, then towards the last row, stopping each
        // way at the first unchecked link. From row 2 with all links checked it gives 1, 0, 3. The
        // changed row itself is not listed.
        int count = linkedRows(c.row, c.checked, rows);
        // Only the first count entries are compared, and their order matters; the rest of the
        // array is filler.
        EXPECT_EQ(std::vector<int>(rows, rows + count), c.rows);
    }
}

TEST(EffectTable, MenuItemsAndOperationsMeetInTheTable) {
    // Every item leads to its own entry, and the entries name the
    // operations batch records and the frame tick use.
    for (int index = 0; index < EFFECT_COUNT; ++index) EXPECT_EQ(effectIndexOfMenu(effectMenuId(index)), index);
    EXPECT_EQ(effectIndexOfMenu(IDM_EDIT_UNDO), -1);
    EXPECT_EQ(effectOpCode(34), OP_COLOR_KEY);
    EXPECT_STREQ(effectName(34), "合成 - カラー キー");
    EXPECT_STREQ(effectName(0), "色調補正 - 明るさ");
    // The indexes just outside either end get harmless answers: -1, null or an empty string, never
    // a read past the table.
    for (int index : {-1, EFFECT_COUNT}) {
        EXPECT_EQ(effectOpCode(index), -1);
        EXPECT_EQ(effectParameter(index, 0), nullptr);
        EXPECT_STREQ(effectName(index), "");
    }
    // An effect has rows 0 to 3, so 4 is the first one refused.
    EXPECT_EQ(effectParameter(0, 4), nullptr);
    // Brightness starts with R, G and B linked; contrast offers a link, unchecked.
    EXPECT_EQ(effectLinkFlag(0, LINK_CHECKED, 0) + effectLinkFlag(0, LINK_CHECKED, 1), 2);
    EXPECT_EQ(effectLinkFlag(1, LINK_ENABLED, 0), 1);
    EXPECT_EQ(effectLinkFlag(1, LINK_CHECKED, 0), 0);
    // The rotation's degrees reach the operation in hundredths, kept within an int.
    EXPECT_EQ(effectOperationP1(OP_ALPHA_ROTATE, 30), 3000);
    // A hundred times these would overflow an int, so the result stops at the limit instead of
    // wrapping round.
    EXPECT_EQ(effectOperationP1(OP_ALPHA_ROTATE, INT_MAX), INT_MAX);
    EXPECT_EQ(effectOperationP1(OP_ALPHA_ROTATE, INT_MIN), INT_MIN);
    // Other operations take the value unscaled.
    EXPECT_EQ(effectOperationP1(OP_LENS, 30), 30);
}

TEST(EffectRecords, ARecordIsRunOnlyWhenItNamesAnEffectAndEndsItsPath) {
    // The bytes a batch file stores: index, then P1 to P4.
    const unsigned char stored[20] = {34, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 1, 0, 0};
    EffectParams record;
    // Copied byte for byte, so the record's layout is the file's: five 4-byte integers, lowest
    // byte first, with no padding. FE FF FF FF reads as -2 and 00 01 00 00 as 256. A field added
    // or moved would break stored batches.
    std::memcpy(&record, stored, sizeof record);
    EXPECT_EQ(record.effectIndex, 34);
    EXPECT_EQ(record.p2, -2);
    EXPECT_EQ(record.p4, 256);
    for (int index : {0, 34}) {
        record.effectIndex = index;
        EXPECT_EQ(checkEffectParams(record), 0) << index;
    }
    // 35 is the first index past the last effect, 34.
    for (int index : {-1, 35, INT_MIN, INT_MAX}) {
        record.effectIndex = index;
        EXPECT_EQ(checkEffectParams(record), 1) << index;
    }

    AlphaImportRecord path;
    std::memset(&path, 0, sizeof path);
    EXPECT_EQ(checkAlphaImportRecord(path), 1) << "empty";
    std::strcpy(path.path, "C:\\ソフト\\alpha.png");
    EXPECT_EQ(checkAlphaImportRecord(path), 0);
    // Fills the whole array and leaves no terminating zero, so the check must look for the end
    // within the record's bounds and not run past it.
    std::memset(path.path, 'a', sizeof path.path);
    EXPECT_EQ(checkAlphaImportRecord(path), 1) << "no end inside the record";
}

TEST(CursorInfo, TheRightClickTextInItsThreeForms) {
    const std::uint32_t RED = 0x7FFF0000;  // the alpha byte is not shown
    struct Case {
        const char* name;
        // inside is 0 for a point outside the view, where there is no pixel and the colour parts
        // are left out even when asked for.
        int parts, inside;
        const char* text;
    } cases[] = {
        {"all three", CURSOR_INFO_POSITION | CURSOR_INFO_DECIMAL | CURSOR_INFO_HEX, 1,
         "10, 20, 255,   0,   0, 0x00FF0000"},
        {"position", CURSOR_INFO_POSITION, 1, "10, 20"},
        {"decimal", CURSOR_INFO_DECIMAL, 1, "255,   0,   0"},
        {"hexadecimal", CURSOR_INFO_HEX, 1, "0x00FF0000"},
        {"outside the view: the position alone", CURSOR_INFO_POSITION | CURSOR_INFO_DECIMAL | CURSOR_INFO_HEX, 0,
         "10, 20"},
        {"outside without the position: nothing", CURSOR_INFO_DECIMAL, 0, ""},
        {"nothing asked", 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with other text, so the cases that expect nothing prove that an empty string was
        // really written.
        char text[200] = "junk";
        int length = formatCursorInfo(text, sizeof text, c.parts, 10, 20, c.inside, RED);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.text)));
    }
    char text[200];
    // Colour parts are padded to three places, 0x0A becoming " 10", while the coordinates are not
    // padded and may be negative.
    formatCursorInfo(text, sizeof text, CURSOR_INFO_POSITION | CURSOR_INFO_DECIMAL, -3, 4000, 1, 0x000A0B0C);
    EXPECT_STREQ(text, "-3, 4000,  10,  11,  12");
}

}  // namespace
