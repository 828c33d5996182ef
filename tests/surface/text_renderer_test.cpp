// Text drawn onto surfaces with a real GDI font: where the ink lands, not the
// exact glyph shapes, which differ between font engines. The gray-level
// arithmetic and the character ranges are checked against their numbers.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "surface/surface_engine.h"
#include "surface/text_renderer.h"
#include "tests/support/fixtures.h"

namespace {

// Plain colours as 0xRRGGBB with alpha 0; the renderer supplies the alpha from the glyph's
// coverage.
const uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF;
// Full alpha, combined with a colour to name the opaque pixel that full coverage leaves.
const uint32_t SOLID = 0xFF000000;

// Exclusive right and bottom edges make the width a plain difference and let a box's right edge be
// compared directly with an end position.
struct Box {
    int left, top, right, bottom;  // right and bottom exclusive; empty when left >= right
    bool empty() const { return left >= right || top >= bottom; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The smallest box around the pixels that pass the test.
template <typename Test>
Box boxOf(const Surface* s, Test test) {
    // Starts inside out, so the first matching pixel sets all four edges through min and max.
    Box b = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x)
            if (test(s->pixels[y * s->width + x])) {
                b.left = std::min(b.left, x), b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1), b.bottom = std::max(b.bottom, y + 1);
            }
    // With no match the extremes would remain and width() would overflow, so an empty result
    // becomes four zeros.
    if (b.left == INT_MAX) b = {0, 0, 0, 0};
    return b;
}

// Counts each non-zero pixel, alpha included, so black text is found too; it relies on the target
// having been cleared to 0.
Box inkOf(const Surface* s) {
    return boxOf(s, [](uint32_t p) { return p != 0; });
}

bool samePixels(const Surface* a, const Surface* b) {
    // The sizes are compared first, because the byte comparison reads a's size from both blocks.
    return a->width == b->width && a->height == b->height &&
           std::memcmp(a->pixels, b->pixels, sizeof(uint32_t) * a->width * a->height) == 0;
}

// A memory device context with one of the IPA fonts installed for Wine.
class TextRendererTest : public testing::Test {
protected:
    // One device context and one font serve the whole suite. A test that selects another font must
    // put this one back, or the tests after it would measure the wrong one.
    static void SetUpTestSuite() {
        dc_ = CreateCompatibleDC(nullptr);
        // In GDI a negative height asks for the character height and not the cell height, so the
        // line height read from the metrics need not be 16.
        font_ = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, "IPAGothic");
        // Keeps the object that was selected before, as it has to go back into the context ahead
        // of deleting the font.
        oldFont_ = SelectObject(dc_, font_);
    }
    static void TearDownTestSuite() {
        // The font is taken out of the context first, since GDI objects should not be deleted
        // while selected.
        SelectObject(dc_, oldFont_);
        DeleteObject(font_);
        DeleteDC(dc_);
    }

    // The zeroed style means no effects, no spacing, no blending, horizontal text and colour 0;
    // each test sets only what it needs.
    TextRendererTest() : engine_(0, 0, 32), renderer_(512) { std::memset(&style_, 0, sizeof style_); }

    // GDI silently substitutes another face when the requested one is missing, so the face
    // actually selected is checked before any measurement is trusted to describe it.
    void SetUp() override {
        char face[LF_FACESIZE] = {};
        GetTextFaceA(dc_, LF_FACESIZE, face);
        ASSERT_EQ(std::strncmp(face, "IPA", 3), 0) << "got the face " << face
                                                   << "; Wine finds the IPA fonts (fonts-ipafont-gothic) through fontconfig";
        TEXTMETRICA tm = {};
        ASSERT_TRUE(GetTextMetricsA(dc_, &tm));
        // The tests compute expected positions from the font's own height, so they do not depend
        // on one particular rasterizer.
        lineHeight_ = tm.tmHeight;
        ascent_ = tm.tmAscent;
        ASSERT_GT(lineHeight_, 8);
    }

    // A cleared surface made the renderer's target.
    Surface* target(int id, int width, int height) {
        // Creating under an id already in use replaces that surface, so a test that compares two
        // pictures gives them different ids.
        engine_.createSurface(id, width, height, 1);
        Surface* s = engine_.findSurface(id);
        // The renderer is handed the pixel pointer itself and must be pointed at the new block
        // after each creation.
        renderer_.setTarget(s->pixels, width, height);
        renderer_.setFont(dc_);
        return s;
    }

    // The cell advance GDI gives a character code.
    static int advanceOf(unsigned code) {
        GLYPHMETRICS gm = {};
        // Each entry is a fixed-point number written as fraction then whole part, so {0, 1} is 1.0
        // and the matrix leaves the glyph unchanged.
        const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        // Without a buffer GDI only fills in the metrics, which is all that is needed. Should the
        // call fail, the zeroed structure gives an advance of 0.
        GetGlyphOutlineA(dc_, code, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &identity);
        return gm.gmCellIncX;
    }

    static HDC dc_;
    static HFONT font_;
    static HGDIOBJ oldFont_;
    SurfaceEngine engine_;
    TextRenderer renderer_;
    TextStyle style_;
    int lineHeight_ = 0;
    int ascent_ = 0;
};

HDC TextRendererTest::dc_ = nullptr;
HFONT TextRendererTest::font_ = nullptr;
HGDIOBJ TextRendererTest::oldFont_ = nullptr;

// ---- Gray-level arithmetic -------------------------------------------------

TEST(GlyphTables, ShareFallsAndAlphaRisesByFourPerLevel) {
    // Levels run from 0 to 64, the range of GDI's GGO_GRAY8_BITMAP.
    const unsigned char* share = glyphShareTable();
    const uint32_t* alpha = glyphAlphaTable();
    // Level 0 is the exception to the rule below: 256 - 0 would not fit in a byte, so the entry is
    // 255.
    EXPECT_EQ(share[0], 255);
    EXPECT_EQ(alpha[0], 0u);
    for (int i = 1; i <= 64; ++i) {
        // The share is how much of the destination stays: 252 at level 1, 128 at level 32 and 0 at
        // level 64.
        EXPECT_EQ(share[i], 256 - 4 * i) << i;
        // Alpha is stored already shifted to the top byte: 3 at level 1, 127 at level 32 and 255
        // at level 64.
        EXPECT_EQ(alpha[i], static_cast<uint32_t>(4 * i - 1) << 24) << i;
    }
}

TEST(GlyphPixels, PutWritesTheColourWithTheLevelAsAlphaAndSkipsLevelZero) {
    // One row of three levels and one fill byte, drawn into a 2-row destination.
    const unsigned char glyph[] = {64, 32, 0, 99, 1, 0, 64, 99};
    uint32_t dest[8];
    // A background that is not zero shows that pixels of level 0 are skipped and not written as
    // transparent.
    for (uint32_t& p : dest) p = 0x12345678;
    // The numbers are the destination's row length 4, one fill byte per glyph row, width 3 and
    // height 2. The fill bytes of 99 lie above the highest level, so reading one as coverage would
    // show.
    TextRenderer::putGrayGlyph(dest, glyph, 4, 1, 3, 2, RED);
    EXPECT_EQ(dest[0], 0xFFFF0000u);  // B 0, G 0, R 255, A 255
    EXPECT_EQ(dest[1], 0x7FFF0000u);  // level 32: A 127
    EXPECT_EQ(dest[2], 0x12345678u);
    EXPECT_EQ(dest[3], 0x12345678u);  // outside the width
    EXPECT_EQ(dest[4], 0x03FF0000u);  // level 1: A 3
    EXPECT_EQ(dest[5], 0x12345678u);
    EXPECT_EQ(dest[6], 0xFFFF0000u);
}

TEST(GlyphPixels, BlendMovesTowardTheColourByTheLevel) {
    struct Case {
        int level;
        uint32_t dest, color, expected;
    } cases[] = {
        {64, 0x00FFFFFF, RED, 0xFFFF0000},          // full coverage: the colour, opaque
        {64, 0x80102030, 0x00ABCDEF, 0xFFABCDEF},
        {1, 0x00FFFFFF, 0x00000000, 0x03FBFBFB},    // 255 + ((−255·252) >> 8) = 3 short of 255
        {32, 0x00000000, 0x00FFFFFF, 0x7F7F7F7F},   // 255 + ((−255·128) >> 8) = 127
        {32, 0xFF000000, 0x00FFFFFF, 0xFF7F7F7F},   // an opaque destination stays opaque
        {16, 0x40646464, 0x00C8C8C8, 0x6F7D7D7D},   // 200 + ((−100·192) >> 8) = 125; A 255 − ⌈192·191/256⌉
    };
    for (const Case& c : cases) {
        // One pixel and three fill bytes, as glyph rows are padded to four bytes.
        const unsigned char glyph[4] = {static_cast<unsigned char>(c.level), 0, 0, 0};
        uint32_t dest = c.dest;
        TextRenderer::blendGrayGlyph(&dest, glyph, 1, 3, 1, 1, c.color);
        EXPECT_EQ(dest, c.expected) << "level " << c.level << std::hex << " got " << dest;
    }
    // The alpha rule in full: 255 − ⌈s·(255 − A) / 256⌉ for every level and alpha.
    for (int g = 1; g <= 64; ++g)
        for (int a = 0; a <= 255; a += 5) {
            // Colour 0 over a destination with no colour leaves only the alpha to change.
            const unsigned char glyph[4] = {static_cast<unsigned char>(g), 0, 0, 0};
            uint32_t dest = static_cast<uint32_t>(a) << 24;
            TextRenderer::blendGrayGlyph(&dest, glyph, 1, 3, 1, 1, 0);
            const int s = 256 - 4 * g;
            // Adding 255 before the division rounds it up. At level 1 over alpha 0: (252 * 255 +
            // 255) / 256 = 252, so the result is 3, the same 4g - 1 that a put writes.
            EXPECT_EQ(static_cast<int>(dest >> 24), 255 - (s * (255 - a) + 255) / 256) << g << " " << a;
        }
}

TEST(GlyphPixels, ColourComesFromShadowThenPerCharacterThenPlain) {
    TextStyle style;
    std::memset(&style, 0, sizeof style);
    style.color = RED;
    style.shadowColor = BLUE;
    // Only entry 3 is set, and the counter points at it, so a wrong index would give 0 and not
    // green.
    style.colors[3] = GREEN;
    style.charCounter = 3;
    // The per-character colour is filled in but its flag is off, so the plain colour wins.
    EXPECT_EQ(TextRenderer::pickColor(&style), RED);
    style.effects = TEXT_EFFECT_CHAR_COLORS;
    EXPECT_EQ(TextRenderer::pickColor(&style), GREEN);
    // During an effect pass the shadow colour outranks the per-character colours, although their
    // flag is still set; otherwise shadows would come out in the text's colours.
    style.state = TEXT_STATE_EFFECT_PASS;
    EXPECT_EQ(TextRenderer::pickColor(&style), BLUE);
    style.state = 0;
    // The counter may run past the colour table in a long text, so the index is checked against
    // the table's size before use.
    style.charCounter = TEXT_STYLE_CHARS;  // past the table: the plain colour
    EXPECT_EQ(TextRenderer::pickColor(&style), RED);
}

// ---- Character ranges ------------------------------------------------------

TEST(CharRanges, BoundsBytesAndCounts) {
    // The expected bounds are inclusive, and the order of the rows is the order of the range
    // numbers.
    const struct {
        int bit, first, last, bytes;
    } table[] = {
        {CHAR_RANGE_LATIN, 0x20, 0x7E, 1},        {CHAR_RANGE_KANA, 0xA1, 0xDF, 1},
        {CHAR_RANGE_NON_KANJI, 0x8140, 0x84BE, 2}, {CHAR_RANGE_KANJI_1, 0x889F, 0x9872, 2},
        {CHAR_RANGE_KANJI_2, 0x989F, 0x9FFC, 2},   {CHAR_RANGE_KANJI_2_EXT, 0xE040, 0xEAA4, 2},
        {CHAR_RANGE_LATIN_EXT, 0xA0, 0xFF, 1},
    };
    for (int n = 0; n < CHAR_RANGE_COUNT; ++n) {
        // Range number n belongs to bit 1 << n, which is what allows loops over the numbers to
        // build masks.
        EXPECT_EQ(table[n].bit, 1 << n);
        EXPECT_EQ(TextRenderer::rangeBound(n, 0), table[n].first) << n;
        EXPECT_EQ(TextRenderer::rangeBound(n, 1), table[n].last) << n;
        EXPECT_EQ(TextRenderer::rangeCharBytes(n), table[n].bytes) << n;
        // Counts the span of codes, last - first + 1, with no gaps taken out: 0x7E - 0x20 + 1 = 95
        // for the Latin range.
        EXPECT_EQ(TextRenderer::countGlyphs(1 << n, 7), table[n].last - table[n].first + 1) << n;
    }
    // 0x30 selects ranges 4 and 5: 1886 + 2661 = 4547.
    EXPECT_EQ(TextRenderer::countGlyphs(0x30, 7), 4547);
    // All seven together: 95 + 63 + 895 + 4052 + 1886 + 2661 + 96 = 9748.
    EXPECT_EQ(TextRenderer::countGlyphs(0x7F, 7), 9748);
    EXPECT_EQ(TextRenderer::countGlyphs(0x7F, 2), 95 + 63);  // only the ranges looked at
    EXPECT_EQ(TextRenderer::countGlyphs(0xFF, 32), 9748);    // no range beyond the table
    EXPECT_EQ(TextRenderer::countGlyphs(0x7F, 0), 0);
    // Numbers just below and just past the table, and one far off, give 0 where a table read would
    // go out of bounds.
    for (int bad : {-1, 7, 100}) {
        EXPECT_EQ(TextRenderer::rangeCharBytes(bad), 0);
        EXPECT_EQ(TextRenderer::rangeBound(bad, 0), 0);
    }
}

// ---- Drawing -----------------------------------------------------------------

TEST_F(TextRendererTest, WithoutATargetNothingIsDrawnOrMeasured) {
    // A font is set but no target, so only the missing target can stop the three calls.
    renderer_.setFont(dc_);
    style_.color = RED;
    EXPECT_EQ(renderer_.drawText(10, 10, "ABC", &style_), 0);
    EXPECT_EQ(renderer_.drawTextWithEffects(10, 10, "ABC", &style_), 0);
    EXPECT_EQ(renderer_.measureFit(0, 0, "ABC", &style_), 0);
}

TEST_F(TextRendererTest, HorizontalTextStaysInsideItsAdvancesAndLine) {
    Surface* s = target(1, 200, 60);
    style_.color = RED;
    // For horizontal text the result is the x position behind the last character, not a width.
    const int end = renderer_.drawText(20, 10, "AbgQ", &style_);
    const int expectedEnd = 20 + advanceOf('A') + advanceOf('b') + advanceOf('g') + advanceOf('Q');
    EXPECT_EQ(end, expectedEnd);
    EXPECT_EQ(style_.charCounter, 4);
    int sum = 20;
    for (int i = 0; i < 4; ++i) {
        // Each character's step is stored in the style while drawing, so start plus steps must add
        // up to the returned end.
        sum += style_.advanceX[i];
        EXPECT_EQ(style_.advanceY[i], lineHeight_);
    }
    EXPECT_EQ(sum, end);
    const Box ink = inkOf(s);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, 20);
    // One pixel of slack, because a glyph may reach slightly beyond its own advance.
    EXPECT_LE(ink.right, end + 1);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + lineHeight_);
    EXPECT_GT(ink.height(), ascent_ / 2);  // 'b' rises and 'g' falls
    // Put pixels carry the colour and an alpha of 4g − 1.
    for (int i = 0; i < s->width * s->height; ++i) {
        const uint32_t p = s->pixels[i];
        if (p) {
            EXPECT_EQ(p & 0xFFFFFF, RED);
            // Alpha is 4g - 1 for a level g, so it leaves the remainder 3 when divided by 4; a
            // blended or otherwise altered pixel would mostly not.
            EXPECT_EQ((p >> 24) % 4, 3u);
        }
    }
}

TEST_F(TextRendererTest, SpacingAddsToEveryStepAndOffsetMovesOnlyTheGlyphs) {
    Surface* plain = target(1, 200, 60);
    // The colour is still 0 here, and the ink is found all the same because covered pixels get a
    // non-zero alpha.
    const int plainEnd = renderer_.drawText(10, 10, "AB", &style_);
    Surface* moved = target(2, 200, 60);
    style_.offsetX = 7;
    style_.offsetY = 5;
    style_.spacingX = 3;
    const int movedEnd = renderer_.drawText(10, 10, "AB", &style_);
    // Two characters with 3 added to each make 6; the offset of 7 does not enter the returned
    // position.
    EXPECT_EQ(movedEnd, plainEnd + 6);
    EXPECT_EQ(style_.advanceX[0], advanceOf('A') + 3);
    const Box a = inkOf(plain), b = inkOf(moved);
    // The first glyph moves by the offset alone, as spacing is added after a character.
    EXPECT_EQ(b.left, a.left + 7);
    EXPECT_EQ(b.top, a.top + 5);
    // The last glyph moves by the offset of 7 and by the one spacing of 3 that follows the 'A'.
    EXPECT_EQ(b.right, a.right + 7 + 3);
}

TEST_F(TextRendererTest, BlanksDrawNothingButAdvance) {
    Surface* s = target(1, 100, 40);
    style_.color = RED;
    const int space = advanceOf(' ');
    // If the font gave blanks no width, the next check would pass without proving anything.
    ASSERT_GT(space, 0);
    EXPECT_EQ(renderer_.drawText(5, 5, "   ", &style_), 5 + 3 * space);
    // Blanks count as characters, so they also use up an entry each in the style's tables.
    EXPECT_EQ(style_.charCounter, 3);
    style_.backgroundBox = 1;  // no box behind a blank either
    renderer_.drawText(5, 5, "   ", &style_);
    EXPECT_TRUE(inkOf(s).empty());
}

TEST_F(TextRendererTest, BreakMarkStartsALineAtTheStartX) {
    style_.color = RED;
    style_.lineBreaks = 1;
    style_.spacingY = 3;
    Surface* broken = target(1, 120, 80);
    const int end = renderer_.drawText(10, 4, "AB@LC", &style_);
    // The first line, AB, is wider than the second, so its end is returned although the text
    // finishes on the other line.
    EXPECT_EQ(end, 10 + advanceOf('A') + advanceOf('B'));
    EXPECT_EQ(style_.charCounter, 3);  // the mark is no character

    // Draws the two lines by separate calls at the expected positions; identical pixels prove
    // where the break put the second one.
    Surface* apart = target(2, 120, 80);
    renderer_.drawText(10, 4, "AB", &style_);
    // A new line lies one line height plus the vertical spacing of 3 lower, at the same start x.
    renderer_.drawText(10, 4 + lineHeight_ + 3, "C", &style_);
    EXPECT_TRUE(samePixels(broken, apart));

    // The longest line decides the result, wherever it is.
    target(3, 120, 80);
    EXPECT_EQ(renderer_.drawText(10, 4, "ABCD@LA@LB", &style_),
              10 + advanceOf('A') + advanceOf('B') + advanceOf('C') + advanceOf('D'));
    // The same widest line, now last and after two breaks, must give the same result as when it
    // came first.
    EXPECT_EQ(renderer_.drawText(10, 4, "A@LB@LABCD", &style_),
              10 + advanceOf('A') + advanceOf('B') + advanceOf('C') + advanceOf('D'));

    // Without the flag the two bytes of the mark are characters.
    style_.lineBreaks = 0;
    Surface* flat = target(4, 120, 80);
    EXPECT_EQ(renderer_.drawText(10, 4, "AB@LC", &style_),
              10 + advanceOf('A') + advanceOf('B') + advanceOf('@') + advanceOf('L') + advanceOf('C'));
    // A, B, @, L and C: with the flag off the mark uses up two characters.
    EXPECT_EQ(style_.charCounter, 5);
    EXPECT_LE(inkOf(flat).bottom, 4 + lineHeight_);
}

TEST_F(TextRendererTest, VerticalTextGoesDownAndBreaksIntoColumns) {
    style_.color = RED;
    style_.vertical = 1;
    style_.spacingY = 2;
    Surface* s = target(1, 80, 120);
    const int end = renderer_.drawText(10, 5, "表ソ漢", &style_);
    // Vertical text returns the y position below the last character; each one steps by the line
    // height plus the spacing of 2, whatever its own advance.
    EXPECT_EQ(end, 5 + 3 * (lineHeight_ + 2));
    EXPECT_EQ(style_.charCounter, 3);
    // Going down, the stored x step is the column's width, without the horizontal spacing.
    EXPECT_EQ(style_.advanceX[1], lineHeight_);
    EXPECT_EQ(style_.advanceY[1], lineHeight_ + 2);
    const Box ink = inkOf(s);
    ASSERT_FALSE(ink.empty());
    // Three full-width characters stacked in one column must be clearly taller than wide; side by
    // side the relation would be reversed.
    EXPECT_GT(ink.height(), 2 * ink.width());
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, end);

    // "@L" moves to the next column, to the right, back at the start y.
    style_.lineBreaks = 1;
    style_.spacingX = 4;
    Surface* columns = target(2, 80, 120);
    EXPECT_EQ(renderer_.drawText(10, 5, "表ソ漢@L表", &style_), 5 + 3 * (lineHeight_ + 2));
    Surface* apart = target(3, 80, 120);
    renderer_.drawText(10, 5, "表ソ漢", &style_);
    // The second column starts one line height plus the horizontal spacing of 4 further right.
    renderer_.drawText(10 + lineHeight_ + 4, 5, "表", &style_);
    EXPECT_TRUE(samePixels(columns, apart));
}

TEST_F(TextRendererTest, DoubleByteCharactersWithTrailByte5CAreOneGlyph) {
    // 0x955C and 0x835C: the second byte is a backslash when read alone.
    for (const char* text : {"表", "ソ"}) {
        // Confirms that the literal reached the program in Shift-JIS, two bytes per character; in
        // UTF-8 it would have three.
        ASSERT_EQ(std::strlen(text), 2u);
        ASSERT_EQ(static_cast<unsigned char>(text[1]), 0x5C);
        // The shift binds tighter than the or, so this is lead byte times 256 plus trail byte, the
        // form GDI takes.
        const unsigned code = static_cast<unsigned char>(text[0]) << 8 | 0x5C;
        Surface* s = target(1, 60, 40);
        style_.color = RED;
        EXPECT_EQ(renderer_.drawText(4, 4, text, &style_), 4 + advanceOf(code)) << text;
        EXPECT_EQ(style_.charCounter, 1);
        // A full-width cell is wider than a lone backslash, so the advance checked above can't
        // have come from the second byte.
        EXPECT_GT(advanceOf(code), advanceOf('\\'));
        const Box ink = inkOf(s);
        EXPECT_GT(ink.width(), lineHeight_ / 2) << text;
        // measureFit answers in bytes, so one double-byte character gives 2.
        EXPECT_EQ(renderer_.measureFit(0, 0, text, &style_), 2);
    }
}

TEST_F(TextRendererTest, OutlineDrawsTheShadowColourAroundTheTextAtHalfTheOffset) {
    Surface* plain = target(1, 120, 50);
    style_.color = RED;
    // Drawn at 11 and not 10, since the outline call below moves its main text by half the effect
    // offset: 10 + 2 / 2. The solid square supplies pixels with full coverage.
    renderer_.drawText(11, 11, "■A", &style_);
    const Box main = inkOf(plain);

    std::memset(&style_, 0, sizeof style_);
    style_.color = RED;
    style_.shadowColor = BLUE;
    style_.effects = TEXT_EFFECT_OUTLINE;
    style_.effectDx = style_.effectDy = 2;
    Surface* outlined = target(2, 120, 50);
    const int end = renderer_.drawTextWithEffects(10, 10, "■A", &style_);
    EXPECT_EQ(end, 11 + advanceOf(0x81A1) + advanceOf('A'));
    // The effect call switches blending on in the caller's style and leaves it on, so a style used
    // again for plain text has to be reset.
    EXPECT_EQ(style_.blend, 1);
    // The marker for shadow passes must be off again, or the next text would be drawn in the
    // shadow colour.
    EXPECT_EQ(style_.state & TEXT_STATE_EFFECT_PASS, 0u);
    const Box all = inkOf(outlined);
    // The shadow copies lie one pixel around the main text, so the ink grows by 1 on each side.
    EXPECT_EQ(all.left, main.left - 1);
    EXPECT_EQ(all.top, main.top - 1);
    EXPECT_EQ(all.right, main.right + 1);
    EXPECT_EQ(all.bottom, main.bottom + 1);
    // Where the main text covers fully it is the colour, opaque; the rim is the shadow colour.
    for (int i = 0; i < plain->width * plain->height; ++i)
        if (plain->pixels[i] >> 24 == 255) {
            // Full coverage leaves no share of what lay below, so the shadow under the letters
            // can't tint them.
            EXPECT_EQ(outlined->pixels[i], SOLID | RED) << i;
        }
    // Only the shadow passes reach the outermost rows and columns.
    const Box rim = boxOf(outlined, [](uint32_t p) { return p && (p & 0xFF) > ((p >> 16) & 0xFF); });
    EXPECT_EQ(rim.left, all.left);
    EXPECT_EQ(rim.top, all.top);
    EXPECT_EQ(rim.right, all.right);
    EXPECT_EQ(rim.bottom, all.bottom);
}

TEST_F(TextRendererTest, ThickOutlineWidensByFourWhateverTheOffsetWas) {
    Surface* plain = target(1, 120, 50);
    style_.color = RED;
    renderer_.drawText(11, 11, "■", &style_);
    const Box main = inkOf(plain);

    std::memset(&style_, 0, sizeof style_);
    style_.color = RED;
    style_.shadowColor = GREEN;
    // All three effect flags are set together; the thick outline is expected to win over the other
    // two.
    style_.effects = TEXT_EFFECT_THICK_OUTLINE | TEXT_EFFECT_OUTLINE | TEXT_EFFECT_SHADOW;
    style_.effectDx = 9;
    style_.effectDy = 1;
    Surface* thick = target(2, 120, 50);
    EXPECT_EQ(renderer_.drawTextWithEffects(10, 10, "■", &style_), 11 + advanceOf(0x81A1));
    // The offsets of 9 and 1 are overwritten in the style, so the caller gets back 4 and 4.
    EXPECT_EQ(style_.effectDx, 4);
    EXPECT_EQ(style_.effectDy, 4);
    const Box all = inkOf(thick);
    // The copies cover offsets 0 to 4 from the start at 10 while the main text lies at 11: one
    // pixel of rim to the left and top, three to the right and bottom.
    EXPECT_EQ(all.left, main.left - 1);
    EXPECT_EQ(all.top, main.top - 1);
    EXPECT_EQ(all.right, main.right + 3);
    EXPECT_EQ(all.bottom, main.bottom + 3);
    for (int i = 0; i < plain->width * plain->height; ++i)
        if (plain->pixels[i] >> 24 == 255) {
            // The main text is drawn after the rim, so its fully covered pixels are the plain
            // colour here as well.
            EXPECT_EQ(thick->pixels[i], SOLID | RED) << i;
        }
    // With a green shadow colour it is green against red that tells rim from text.
    const Box rim = boxOf(thick, [](uint32_t p) { return p && ((p >> 8) & 0xFF) > ((p >> 16) & 0xFF); });
    EXPECT_EQ(rim.left, all.left);
    EXPECT_EQ(rim.top, all.top);
    EXPECT_EQ(rim.right, all.right);
    EXPECT_EQ(rim.bottom, all.bottom);
}

TEST_F(TextRendererTest, DropShadowLiesAtTheEffectOffsetBehindTheText) {
    Surface* plain = target(1, 120, 60);
    style_.color = RED;
    renderer_.drawText(10, 10, "■", &style_);
    const Box main = inkOf(plain);

    std::memset(&style_, 0, sizeof style_);
    style_.color = RED;
    style_.shadowColor = BLUE;
    style_.effects = TEXT_EFFECT_SHADOW;
    style_.effectDx = 3;
    style_.effectDy = 5;
    Surface* shadowed = target(2, 120, 60);
    // Unlike the outlines, a shadow does not move the main text: the end is counted from 10
    // itself.
    EXPECT_EQ(renderer_.drawTextWithEffects(10, 10, "■", &style_), 10 + advanceOf(0x81A1));
    const Box all = inkOf(shadowed);
    // Left and top stay where the plain text has them, because the shadow lies only to the right
    // and below.
    EXPECT_EQ(all.left, main.left);
    EXPECT_EQ(all.top, main.top);
    EXPECT_EQ(all.right, main.right + 3);
    EXPECT_EQ(all.bottom, main.bottom + 5);
    // The visible part of the shadow still reaches the far corner, so the extra 3 and 5 pixels are
    // shadow and not displaced text.
    const Box shadow = boxOf(shadowed, [](uint32_t p) { return p && (p & 0xFF) > ((p >> 16) & 0xFF); });
    ASSERT_FALSE(shadow.empty());
    EXPECT_EQ(shadow.right, main.right + 3);
    EXPECT_EQ(shadow.bottom, main.bottom + 5);
    for (int i = 0; i < plain->width * plain->height; ++i)
        if (plain->pixels[i] >> 24 == 255) {
            EXPECT_EQ(shadowed->pixels[i], SOLID | RED) << i;
        }
}

TEST_F(TextRendererTest, EachCharacterTakesItsOwnColour) {
    const uint32_t colors[3] = {RED, GREEN, BLUE};
    style_.effects = TEXT_EFFECT_CHAR_COLORS;
    // The plain colour is white, which none of the three characters should show; finding it later
    // would mean the table was not used.
    style_.color = 0xFFFFFF;
    for (int i = 0; i < 3; ++i) style_.colors[i] = colors[i];
    Surface* s = target(1, 120, 40);
    renderer_.drawTextWithEffects(0, 0, "■■■", &style_);
    const int cell = advanceOf(0x81A1);
    for (int i = 0; i < 3; ++i) {
        const Box b = boxOf(s, [&](uint32_t p) { return p && (p & 0xFFFFFF) == colors[i]; });
        ASSERT_FALSE(b.empty()) << i;
        // Each colour has to stay in the cell of its own character, so a counter that ran ahead or
        // behind would be caught.
        EXPECT_GE(b.left, i * cell) << i;
        EXPECT_LE(b.right, (i + 1) * cell) << i;
    }
    EXPECT_TRUE(boxOf(s, [](uint32_t p) { return p && (p & 0xFFFFFF) == 0xFFFFFF; }).empty());

    // Past the 128 colours and advances: the plain colour, nothing stored beyond.
    std::string many(130, '|');
    // Wide enough for all 130 bars, so the last two are not lost at the edge.
    Surface* wide = target(2, 130 * advanceOf('|') + 8, 30);
    style_.spacingX = 0;
    renderer_.drawTextWithEffects(0, 0, many.c_str(), &style_);
    // The counter goes on past the tables' 128 entries; only the reads and writes of the tables
    // stop there.
    EXPECT_EQ(style_.charCounter, 130);
    const int step = advanceOf('|');
    // The characters with index 128 and 129 have no colour entry and fall back to white, the plain
    // colour.
    const Box last = boxOf(wide, [&](uint32_t p) { return p && (p & 0xFFFFFF) == 0xFFFFFF; });
    EXPECT_GE(last.left, 128 * step);
    EXPECT_FALSE(last.empty());
}

TEST_F(TextRendererTest, BackgroundBoxFillsTheCellPlusTheEffectSize) {
    Surface* s = target(1, 80, 50);
    style_.color = 0x40112233;  // the box takes all four bytes
    style_.backgroundBox = 1;
    style_.effectDx = 2;
    style_.effectDy = 1;
    style_.blend = 1;
    renderer_.drawText(5, 6, "A", &style_);
    // Box and text share one colour. Where the glyph is blended over the box the colour stays and
    // only the alpha rises, so the exact value is looked for here.
    const Box box = boxOf(s, [](uint32_t p) { return p == 0x40112233; });
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 6);
    // The box is the character's cell widened by the effect size of 2, which leaves room for a
    // shadow or outline.
    EXPECT_EQ(box.right, 5 + advanceOf('A') + 2);
    EXPECT_EQ(box.bottom, 6 + lineHeight_ + 1);
    // Ignores the alpha, which differs where the glyph covers the box, and requires that no other
    // colour appears.
    EXPECT_TRUE(boxOf(s, [](uint32_t p) { return p && (p & 0xFFFFFF) != 0x112233; }).empty());
}

TEST_F(TextRendererTest, BlendingOverAnOpaquePictureKeepsItOpaque) {
    Surface* s = target(1, 60, 30);
    // Starts from an opaque blue picture, so each later difference comes from the blended white
    // text.
    for (int i = 0; i < 60 * 30; ++i) s->pixels[i] = SOLID | BLUE;
    style_.color = 0xFFFFFF;
    style_.blend = 1;
    renderer_.drawText(2, 2, "Wg", &style_);
    int changed = 0, partial = 0;
    for (int i = 0; i < 60 * 30; ++i) {
        const uint32_t p = s->pixels[i];
        EXPECT_EQ(p >> 24, 255u) << i;
        changed += p != (SOLID | BLUE);
        // A mix of the two: red and green rise together with blue staying full.
        if (p != (SOLID | BLUE) && p != (SOLID | 0xFFFFFF)) {
            ++partial;
            // Blue is full in both the text and the picture, so no mixture may lower it.
            EXPECT_EQ(p & 0xFF, 0xFFu);
            EXPECT_EQ((p >> 8) & 0xFF, (p >> 16) & 0xFF);
        }
    }
    EXPECT_GT(changed, 20);
    // Without any partly covered pixel the two colour checks in the loop would never have run.
    EXPECT_GT(partial, 0);  // anti-aliased edges
}

TEST_F(TextRendererTest, MeasureFitCountsTheBytesThatFit) {
    target(1, 100, 40);
    EXPECT_EQ(renderer_.measureFit(0, 0, "ABC", &style_), 3);
    EXPECT_EQ(renderer_.measureFit(0, 0, "", &style_), 0);
    const int a = advanceOf('A'), kanji = advanceOf(0x955C);
    // Exactly two 'A' end before the edge; the third would reach it.
    target(2, 2 * a + 1, 40);
    EXPECT_EQ(renderer_.measureFit(0, 0, "AAAA", &style_), 2);
    target(3, 2 * a, 40);
    // An end exactly on the edge does not fit: with a width of 2a the second 'A' ends at 2a and is
    // left out.
    EXPECT_EQ(renderer_.measureFit(0, 0, "AAAA", &style_), 1);
    // Starting at a, even the first character ends on the edge.
    EXPECT_EQ(renderer_.measureFit(a, 0, "AAAA", &style_), 0);
    // Whole double-byte characters only.
    target(4, 2 * kanji + 1, 40);
    // The width takes two characters of two bytes each, so the answer is 4 and never cuts a
    // character in half.
    EXPECT_EQ(renderer_.measureFit(0, 0, "表表表", &style_), 4);
    // The break mark is measured as two characters.
    target(5, 200, 40);
    style_.lineBreaks = 1;
    // Unlike drawing, measuring does not start a new line here: A, @, L and B give 4 bytes.
    EXPECT_EQ(renderer_.measureFit(0, 0, "A@LB", &style_), 4);
    // Vertical: by line heights against the height; -1 makes the target square.
    style_.vertical = 1;
    // A square with a side of three line heights plus one pixel, so three characters end just
    // before the edge.
    std::vector<uint32_t> pixels(static_cast<size_t>(3 * lineHeight_ + 1) * (3 * lineHeight_ + 1));
    renderer_.setTarget(pixels.data(), 3 * lineHeight_ + 1, -1);
    // Three rows fit and each character has two bytes, which makes 6; the single-byte text below
    // gives 3 for the same three rows.
    EXPECT_EQ(renderer_.measureFit(0, 0, "表表表表", &style_), 6);
    EXPECT_EQ(renderer_.measureFit(0, 0, "ABCD", &style_), 3);
}

TEST_F(TextRendererTest, SquareTargetTakesGlyphsBelowTheWidth) {
    std::vector<uint32_t> pixels(40 * 40, 0);
    // A height of -1 means the height equals the width, so the buffer must hold 40 * 40 pixels.
    renderer_.setTarget(pixels.data(), 40, -1);
    renderer_.setFont(dc_);
    style_.color = RED;
    renderer_.drawText(2, 20, "■", &style_);
    int low = 0;
    // Looks at the lower half only; if the height of -1 were used as it stands, nothing would be
    // drawn there.
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 40; ++x) low += pixels[y * 40 + x] != 0;
    EXPECT_GT(low, 40);
}

// ---- Bad input -----------------------------------------------------------------

// A target inside a larger block whose margins must stay untouched.
struct GuardedTarget {
    // Counted in pixels, before and after the target; a write further away than this would go
    // unnoticed.
    static const int kMargin = 4096;
    std::vector<uint32_t> block;
    int width, height;
    // The whole block starts with the guard value, and the loop then clears just the target area
    // between the margins.
    GuardedTarget(int w, int h) : block(static_cast<size_t>(w) * h + 2 * kMargin, 0xDEADBEEF), width(w), height(h) {
        for (int i = 0; i < w * h; ++i) block[kMargin + i] = 0;
    }
    // Points into the vector, so it is valid only while this object lives and the block is not
    // resized.
    uint32_t* pixels() { return block.data() + kMargin; }
    bool marginsWhole() const {
        // Walks inward from both ends at once: i counts from the front and size - 1 - i from the
        // back.
        for (int i = 0; i < kMargin; ++i)
            if (block[i] != 0xDEADBEEF || block[block.size() - 1 - i] != 0xDEADBEEF) return false;
        return true;
    }
    int inked() const {
        int n = 0;
        for (int i = 0; i < width * height; ++i) n += block[kMargin + i] != 0;
        return n;
    }
};

TEST_F(TextRendererTest, TextRunningOffTheTargetIsCutAtItsEdges) {
    // The places cover partial overlap, complete misses on all four sides, and coordinates so near
    // the limits of int that adding an ordinary advance would pass them.
    const struct {
        int x, y;
        bool someInk;
    } places[] = {
        {-8, -8, true},   {30, 4, true},   {4, 10, true},  {-200, 0, false}, {0, -200, false},
        {100, 0, false},  {0, 100, false}, {INT_MAX - 5, INT_MAX - 5, false}, {INT_MIN + 5, INT_MIN + 5, false},
    };
    for (const auto& place : places) {
        GuardedTarget t(40, 16);
        renderer_.setTarget(t.pixels(), t.width, t.height);
        renderer_.setFont(dc_);
        std::memset(&style_, 0, sizeof style_);
        style_.color = RED;
        style_.shadowColor = BLUE;
        style_.backgroundBox = 1;
        // Effect sizes of 30 make background boxes and shadows reach far over the edges of the 40
        // x 16 target.
        style_.effectDx = 30;
        style_.effectDy = 30;
        for (uint32_t effects : {0u, TEXT_EFFECT_SHADOW, TEXT_EFFECT_OUTLINE, TEXT_EFFECT_THICK_OUTLINE}) {
            style_.effects = effects;
            renderer_.drawTextWithEffects(place.x, place.y, "■表AB@LソW", &style_);
            // Flips the direction between the two draws, so each effect is drawn once across and
            // once down; which comes first alternates from effect to effect.
            style_.vertical = !style_.vertical;
            renderer_.drawTextWithEffects(place.x, place.y, "■表AB@LソW", &style_);
        }
        EXPECT_TRUE(t.marginsWhole()) << place.x << "," << place.y;
        // Clipping must not go too far either: where the text overlaps the target some ink is
        // required, and elsewhere none.
        EXPECT_EQ(t.inked() > 0, place.someInk) << place.x << "," << place.y;
    }
}

TEST_F(TextRendererTest, EmptyTextsAndALoneLeadByteEndQuietly) {
    Surface* s = target(1, 60, 30);
    style_.color = RED;
    // Nothing to draw returns the start position, so a caller can go on from the result without a
    // special case.
    EXPECT_EQ(renderer_.drawText(7, 3, "", &style_), 7);
    EXPECT_EQ(renderer_.drawText(7, 3, nullptr, &style_), 7);
    EXPECT_EQ(renderer_.drawTextWithEffects(7, 3, "", &style_), 7);
    style_.lineBreaks = 1;
    // A break with no characters around it leaves the widest line at width zero, so the start x
    // comes back.
    EXPECT_EQ(renderer_.drawText(7, 3, "@L", &style_), 7);
    style_.lineBreaks = 0;
    EXPECT_TRUE(inkOf(s).empty());
    // With no style either, the answer is 0 and not the start position.
    EXPECT_EQ(renderer_.drawText(7, 3, nullptr, nullptr), 0);

    // A lead byte with nothing after it ends the text before it.
    EXPECT_EQ(renderer_.drawText(2, 3, "A\x81", &style_), 2 + advanceOf('A'));
    // The lead byte without its partner is not counted as a character.
    EXPECT_EQ(style_.charCounter, 1);
    EXPECT_EQ(renderer_.measureFit(0, 0, "A\x81", &style_), 1);
    // The answer is 0 bytes, since half a character can't be shown.
    EXPECT_EQ(renderer_.measureFit(0, 0, "\x95", &style_), 0);
}

TEST_F(TextRendererTest, SingleByteModeTakesLeadBytesAsCharacters) {
    // A Western font, in which 0xE9 and 0xED are the letters é and í.
    HFONT western = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, "IPAPGothic");
    // The context is shared by the whole suite, so the Japanese font is kept here to be selected
    // again at the end.
    HGDIOBJ japanese = SelectObject(dc_, western);
    const int e = advanceOf(0xE9), i = advanceOf(0xED);
    ASSERT_GT(e, 0);
    Surface* s = target(1, 80, 30);
    style_.color = RED;

    // By the code page the pair is one double-byte character, and a lone lead byte ends the text.
    EXPECT_EQ(renderer_.drawText(0, 0, "\xED", &style_), 0);
    EXPECT_TRUE(inkOf(s).empty());
    EXPECT_EQ(renderer_.measureFit(0, 0, "\xED", &style_), 0);
    // In the default mode 0xE9 is a lead byte and takes 0xED as its trail byte, which makes the
    // single code 0xE9ED.
    EXPECT_EQ(renderer_.drawText(0, 0, "\xE9\xED", &style_), advanceOf(0xE9ED));
    EXPECT_EQ(style_.charCounter, 1);

    // From here each byte is a character of its own, whatever the code page says about lead bytes.
    renderer_.setCharsetMode(1);
    s = target(2, 80, 30);
    EXPECT_EQ(renderer_.drawText(0, 0, "\xED", &style_), i);
    EXPECT_FALSE(inkOf(s).empty());
    // The same two bytes now advance by both letters, and the counter below goes to 2.
    EXPECT_EQ(renderer_.drawText(0, 0, "\xE9\xED", &style_), e + i);
    EXPECT_EQ(style_.charCounter, 2);
    EXPECT_EQ(renderer_.measureFit(0, 0, "\xE9\xED", &style_), 2);
    target(3, e + 1, 30);
    // In a target one pixel wider than the first letter, that letter fits and the second does not;
    // the answer of one byte would be impossible in the default mode.
    EXPECT_EQ(renderer_.measureFit(0, 0, "\xE9\xED", &style_), 1);

    renderer_.setCharsetMode(0);
    // Puts the shared font back before deleting the Western one, which must no longer be selected
    // by then.
    SelectObject(dc_, japanese);
    DeleteObject(western);
}

TEST_F(TextRendererTest, GlyphLargerThanTheBufferIsSkippedButAdvances) {
    TextRenderer tiny(8);  // 64 bytes: room for a small 'i' at most, never for a kanji
    Surface* s = target(1, 60, 30);
    tiny.setTarget(s->pixels, 60, 30);
    tiny.setFont(dc_);
    style_.color = RED;
    style_.backgroundBox = 1;
    // The advances come from the glyph metrics, which need no buffer, so text after a skipped
    // glyph would still stand in its right place.
    EXPECT_EQ(tiny.drawText(0, 0, "■表", &style_), advanceOf(0x81A1) + advanceOf(0x955C));
    EXPECT_EQ(style_.charCounter, 2);
    // Skipping a glyph skips its background box too, although the box is switched on.
    EXPECT_TRUE(inkOf(s).empty());

    // A size of 0 leaves no room for any glyph, yet the advance is still reported.
    TextRenderer none(0);
    none.setTarget(s->pixels, 60, 30);
    none.setFont(dc_);
    EXPECT_EQ(none.drawText(0, 0, "A", &style_), advanceOf('A'));
    EXPECT_TRUE(inkOf(s).empty());
    // A negative size has to behave like 0 and must not turn into a huge allocation.
    TextRenderer negative(-5);
    negative.setTarget(s->pixels, 60, 30);
    negative.setFont(dc_);
    EXPECT_EQ(negative.drawText(0, 0, "A", &style_), advanceOf('A'));
}

TEST_F(TextRendererTest, WithoutAFontTheTextDrawsNothing) {
    Surface* s = target(1, 60, 30);
    renderer_.setFont(nullptr);
    style_.color = RED;
    style_.spacingX = 2;
    // With no font the characters have no advance of their own, so only the spacing counts: 5 + 2
    // * 2 = 9.
    EXPECT_EQ(renderer_.drawText(5, 5, "AB", &style_), 9);
    // Characters without width never reach the edge, so both bytes fit.
    EXPECT_EQ(renderer_.measureFit(0, 0, "AB", &style_), 2);
    EXPECT_TRUE(inkOf(s).empty());
}

// ---- A sheet to look at ------------------------------------------------------------

// Writes text_renderer_sample.pam to the scratch folder: every effect on a
// checked background, for a person to look at (convert it with ImageMagick).
TEST_F(TextRendererTest, SampleSheetIsWrittenForAVisualCheck) {
    const int w = 360, h = 250;
    Surface* s = target(1, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s->pixels[y * w + x] = ((x / 8 + y / 8) & 1) ? 0xFF505050 : 0xFF707070;
    // Each row gives an effect, whether to blend, whether to draw the box, the direction, the
    // position and the text.
    const struct {
        uint32_t effects;
        int blend, box, vertical, x, y;
        const char* text;
    } lines[] = {
        {0, 1, 0, 0, 4, 4, "Plain: ABCabc 表示ソフト"},
        {TEXT_EFFECT_SHADOW, 0, 0, 0, 4, 26, "Shadow: 影付き文字"},
        {TEXT_EFFECT_OUTLINE, 0, 0, 0, 4, 48, "Outline: 縁取り文字"},
        {TEXT_EFFECT_THICK_OUTLINE, 0, 0, 0, 4, 70, "Thick: 太い縁取り"},
        {TEXT_EFFECT_CHAR_COLORS, 1, 0, 0, 4, 94, "Colours: 色とりどり"},
        {0, 0, 1, 0, 4, 116, "Box: ﾊﾝｶｸｶﾅ"},
        {0, 1, 0, 0, 4, 140, "Line one@Lつぎの行@L3行目"},
        {TEXT_EFFECT_OUTLINE, 0, 0, 1, 300, 4, "縦書き@L二列"},
    };
    for (const auto& line : lines) {
        // The style is wiped for each row because an effect call changes it, for example by
        // leaving blending on.
        std::memset(&style_, 0, sizeof style_);
        style_.effects = line.effects;
        style_.blend = line.blend;
        style_.backgroundBox = line.box;
        style_.vertical = line.vertical;
        style_.lineBreaks = 1;
        // The box writes all four bytes of the colour, so that row brings its own alpha of 0x80;
        // the others take it from the glyphs.
        style_.color = line.box ? 0x80203060 : 0xFFFFFF;
        style_.shadowColor = 0x000000;
        style_.effectDx = style_.effectDy = 2;
        // The colours step through red and green, and the remainder by 256 keeps each in its own
        // byte. Entry 0 is red 64, green 200; entry 1 is red 101, green 223; blue stays 255.
        for (int i = 0; i < TEXT_STYLE_CHARS; ++i)
            style_.colors[i] = (0x40u + 37u * i) % 256 << 16 | (200u + 23u * i) % 256 << 8 | 255u;
        renderer_.drawTextWithEffects(line.x, line.y, line.text, &style_);
    }
    const std::string path = lmtest::scratchPath("text_renderer_sample.pam");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The PAM header announces four 8-bit channels, which keeps the alpha that the box and the put
    // glyphs leave in the picture.
    std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", w, h);
    for (int i = 0; i < w * h; ++i) {
        const uint32_t p = s->pixels[i];
        // PAM wants the bytes as red, green, blue, alpha, so they are taken out of the 0xAARRGGBB
        // word one by one and not written as they lie in memory.
        const unsigned char rgba[4] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                       static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 24)};
        std::fwrite(rgba, 1, 4, f);
    }
    // Buffered data may be written only on closing, so a full disk can first show here.
    EXPECT_EQ(std::fclose(f), 0);
}

}  // namespace
