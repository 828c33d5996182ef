/*
 * Turns a byte string into pixels one character at a time: nextChar cuts off a code, GDI fills the
 * renderer's single glyph buffer with its gray bitmap, and drawGlyph clips that to the target and
 * puts or blends it. drawTextWithEffects repeats drawText at several offsets and steers it through
 * the caller's TextStyle, which it changes on the way. The pen runs in 64-bit values, so far-off
 * positions clip instead of overflowing. setTarget must come before drawing or measuring, and
 * setFont before glyphs can appear.
 */
#include "surface/text_renderer.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// One run of character codes, both ends included, with the byte length its codes have in a text.
struct CharRangeInfo {
    int first;
    int last;
    int bytes;
};

// Row n belongs to mask bit 1 << n, so the order must follow the CHAR_RANGE_ constants. The last
// row overlaps the second: a mask with both counts 0xA1-0xDF twice, 63 + 96 = 159 codes.
const CharRangeInfo kRanges[CHAR_RANGE_COUNT] = {
    {0x20, 0x7E, 1},     {0xA1, 0xDF, 1},     {0x8140, 0x84BE, 2}, {0x889F, 0x9872, 2},
    {0x989F, 0x9FFC, 2}, {0xE040, 0xEAA4, 2}, {0xA0, 0xFF, 1},
};

// Lookup by gray level 0-64. Level 32 leaves the destination a share of 128 of 256 and has alpha
// 127; level 64 leaves it 0 and has alpha 255.
struct GlyphTables {
    unsigned char share[65];
    uint32_t alpha[65];
    GlyphTables() {
        // The formula would give 256 here, which does not fit a byte.
        share[0] = 255;
        alpha[0] = 0;
        for (int i = 1; i <= 64; ++i) {
            share[i] = static_cast<unsigned char>(256 - 4 * i);
            alpha[i] = static_cast<uint32_t>(4 * i - 1) << 24;
        }
    }
};

// Built on the first call, so the tables are ready even for a caller that runs during static
// initialisation.
const GlyphTables& glyphTables() {
    static const GlyphTables tables;
    return tables;
}

// A FIXED holds its fraction before its whole part, so {0, 1} is 1.0.
const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// What GDI tells of one glyph; all zero when it has none to give.
struct GlyphInfo {
    unsigned long size;   // bytes of the gray bitmap
    unsigned bw;
    unsigned bh;
    int ox;
    int oy;
    int cx;
};

// Without a buffer GDI only reports the size and metrics. A size of 0 is no error: a blank
// character still returns its cell width, which moves the pen.
GlyphInfo queryGlyph(HDC dc, unsigned code) {
    GlyphInfo g = {};
    GLYPHMETRICS gm = {};
    DWORD size = GetGlyphOutlineA(dc, code, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &kIdentity);
    if (size == GDI_ERROR) return g;
    g.size = size;
    g.bw = gm.gmBlackBoxX;
    g.bh = gm.gmBlackBoxY;
    g.ox = gm.gmptGlyphOrigin.x;
    g.oy = gm.gmptGlyphOrigin.y;
    g.cx = gm.gmCellIncX;
    return g;
}

// Splits off the character at p. 0 at the end of the text, including a lead
// byte with nothing after it; else the byte count, with the code in *code.
int nextChar(const CharsetMode& mode, const char* p, unsigned* code) {
    const unsigned char b0 = static_cast<unsigned char>(p[0]);
    if (!b0) return 0;
    // The lead byte becomes the high half, the form used in kRanges and taken by GetGlyphOutlineA:
    // 0x83 followed by 0x41 gives 0x8341.
    if (mode.isLeadByte(b0)) {
        const unsigned char b1 = static_cast<unsigned char>(p[1]);
        if (!b1) return 0;
        *code = b0 << 8 | b1;
        return 2;
    }
    *code = b0;
    return 1;
}

int toInt(long long v) { return v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : static_cast<int>(v)); }

// A pass position: the start moved by an effect offset, held inside int.
int shifted(int v, long long d) { return toInt(v + d); }

}  // namespace

// Valid for the whole run; an index must not exceed 64, which is why the glyph loops clamp each
// level.
const unsigned char* glyphShareTable() { return glyphTables().share; }

const uint32_t* glyphAlphaTable() { return glyphTables().alpha; }

TextRenderer::TextRenderer(int glyphBufferSide)
    : glyphBuffer_(nullptr), glyphBufferSize_(0), target_(nullptr), targetWidth_(0), targetHeight_(0),
      dc_(nullptr) {
    // A side of 0 or less gives a usable size of 0: drawText then finds every bitmap too large and
    // only moves the pen.
    long long bytes = glyphBufferSide > 0 ? static_cast<long long>(glyphBufferSide) * glyphBufferSide : 0;
    if (bytes > 0x7FFFFFFF) bytes = 0x7FFFFFFF;
    // The 32 spare bytes let the start move up to the next 32-byte boundary without shortening the
    // usable size.
    rawGlyphBuffer_.assign(static_cast<size_t>(bytes) + 32, 0);
    const uintptr_t start = reinterpret_cast<uintptr_t>(rawGlyphBuffer_.data());
    // An address ending in 5 moves by 27. The outer mask turns 32 into 0 for a start that is
    // already aligned.
    glyphBuffer_ = rawGlyphBuffer_.data() + ((32 - (start & 31)) & 31);
    glyphBufferSize_ = static_cast<unsigned long>(bytes);
}

// The pixels are only pointed to, so they must outlive the drawing.
void TextRenderer::setTarget(uint32_t* pixels, int width, int height) {
    target_ = pixels;
    targetWidth_ = width;
    targetHeight_ = height == -1 ? width : height;
}

// The handle is kept, not owned. With a null one all metrics are 0 and only the spacings move the
// pen.
void TextRenderer::setFont(HDC dc) { dc_ = dc; }

uint32_t TextRenderer::pickColor(const TextStyle* style) {
    // Tested first so that a shadow or outline keeps one colour even when the characters have
    // their own.
    if (style->state & TEXT_STATE_EFFECT_PASS) return style->shadowColor;
    if (style->effects & TEXT_EFFECT_CHAR_COLORS) {
        // Characters past the colour table keep the plain colour.
        if (style->charCounter >= 0 && style->charCounter < TEXT_STYLE_CHARS)
            return style->colors[style->charCounter];
    }
    return style->color;
}

// Overwrites each touched pixel whatever it held; level 0 leaves it alone. The colour's top byte
// must be 0, since the alpha is ORed in.
void TextRenderer::putGrayGlyph(uint32_t* dest, const unsigned char* glyph, int destStep, int sourceRowFill,
                                int width, int height, uint32_t color) {
    const uint32_t* alpha = glyphAlphaTable();
    for (int y = 0; y < height; ++y) {
        uint32_t* d = dest + static_cast<ptrdiff_t>(y) * destStep;
        for (int x = 0; x < width; ++x, ++glyph) {
            const unsigned g = *glyph;
            if (g) d[x] = color | alpha[g > 64 ? 64 : g];
        }
        // The inner loop has already moved past width bytes, so just the rest of the row is left
        // to skip.
        glyph += sourceRowFill;
    }
}

// Each channel moves from the glyph colour towards the old pixel by the table's share: colour 200
// over 100 at level 32 gives 200 + (-100 * 128 >> 8) = 150. The result stays between the two, so
// channels cannot spill into each other.
void TextRenderer::blendGrayGlyph(uint32_t* dest, const unsigned char* glyph, int destStep, int sourceRowFill,
                                  int width, int height, uint32_t color) {
    const unsigned char* share = glyphShareTable();
    const int cb = static_cast<int>(color & 0xFF), cg = static_cast<int>((color >> 8) & 0xFF),
              cr = static_cast<int>((color >> 16) & 0xFF);
    for (int y = 0; y < height; ++y) {
        uint32_t* d = dest + static_cast<ptrdiff_t>(y) * destStep;
        for (int x = 0; x < width; ++x, ++glyph) {
            const unsigned g = *glyph;
            if (!g) continue;
            const int s = share[g > 64 ? 64 : g];
            const uint32_t p = d[x];
            const int b = cb + (((static_cast<int>(p & 0xFF) - cb) * s) >> 8);
            const int gr = cg + (((static_cast<int>((p >> 8) & 0xFF) - cg) * s) >> 8);
            const int r = cr + (((static_cast<int>((p >> 16) & 0xFF) - cr) * s) >> 8);
            // Works on the distance from opaque. An old alpha of 255 gives -1, masked to 255, so
            // opaque stays opaque; an old alpha of 0 at level 32 gives -128 - 1, masked to 127,
            // the same as alpha[32].
            const int a = (((s * (static_cast<int>(p >> 24) - 255)) >> 8) - 1) & 0xFF;
            d[x] = static_cast<uint32_t>(b) | static_cast<uint32_t>(gr) << 8 | static_cast<uint32_t>(r) << 16 |
                   static_cast<uint32_t>(a) << 24;
        }
        glyph += sourceRowFill;
    }
}

// Columns c0 to c1 and rows r0 to r1 of the bitmap are the visible part. With bw 10 and gx -3 the
// pitch is 12, as GDI pads rows to 4 bytes; 7 columns remain and fill is 5, covering the 3 cut
// columns and the 2 padding bytes.
void TextRenderer::drawGlyph(long long gx, long long gy, unsigned bw, unsigned bh, const TextStyle* style,
                             uint32_t color) {
    // Only the part inside the target is written.
    const long long pitch = (static_cast<long long>(bw) + 3) & ~3LL;
    const long long c0 = gx < 0 ? -gx : 0, r0 = gy < 0 ? -gy : 0;
    const long long c1 = std::min<long long>(bw, static_cast<long long>(targetWidth_) - gx);
    const long long r1 = std::min<long long>(bh, static_cast<long long>(targetHeight_) - gy);
    // Also catches an empty bitmap, so the pointers below are formed just for a part that exists.
    if (c0 >= c1 || r0 >= r1) return;
    const int width = static_cast<int>(c1 - c0), height = static_cast<int>(r1 - r0);
    const int fill = static_cast<int>(pitch - width);
    uint32_t* dest = target_ + (gy + r0) * targetWidth_ + gx + c0;
    const unsigned char* glyph = glyphBuffer_ + r0 * pitch + c0;
    if (style->blend)
        blendGrayGlyph(dest, glyph, targetWidth_, fill, width, height, color);
    else
        putGrayGlyph(dest, glyph, targetWidth_, fill, width, height, color);
}

// Clips by the loop bounds; a width or height of 0 or less draws nothing.
void TextRenderer::fillBox(long long bx, long long by, long long width, long long height, uint32_t color) {
    const long long x0 = std::max<long long>(bx, 0), y0 = std::max<long long>(by, 0);
    const long long x1 = std::min<long long>(bx + width, targetWidth_);
    const long long y1 = std::min<long long>(by + height, targetHeight_);
    for (long long y = y0; y < y1; ++y) {
        uint32_t* row = target_ + y * targetWidth_;
        for (long long x = x0; x < x1; ++x) row[x] = color;
    }
}

// Restarts the character counter, so each pass uses the colours from the first entry and
// overwrites the stored advances.
int TextRenderer::drawText(int x, int y, const char* text, TextStyle* style) {
    if (!style) return 0;
    style->charCounter = 0;
    if (!target_) return 0;
    if (!text) text = "";
    TEXTMETRICA tm = {};
    if (dc_) GetTextMetricsA(dc_, &tm);
    const long long lineHeight = tm.tmHeight, ascent = tm.tmAscent;
    long long px = x, py = y, largest = 0;

    for (const char* p = text;;) {
        // p stands at the start of a character here, so an '@' byte (0x40) that is the second half
        // of a double-byte character is not taken for a break. The counter does not move: "@L"
        // uses up no colour or advance entry.
        if (style->lineBreaks && p[0] == '@' && p[1] == 'L') {
            if (style->vertical) {
                largest = std::max(largest, py);
                py = y;
                px += style->spacingX + lineHeight;
            } else {
                largest = std::max(largest, px);
                px = x;
                py += style->spacingY + lineHeight;
            }
            p += 2;
            continue;
        }
        unsigned code = 0;
        const int length = nextChar(charsetMode_, p, &code);
        if (!length) break;
        p += length;

        const GlyphInfo g = dc_ ? queryGlyph(dc_, code) : GlyphInfo();
        // A bitmap larger than the glyph buffer, or one shorter than its rows,
        // is not drawn; the pen moves on all the same.
        const unsigned long long rowBytes = (static_cast<unsigned long long>(g.bw) + 3) & ~3ULL;
        if (g.size && g.size <= glyphBufferSize_ && rowBytes * g.bh <= g.size) {
            GLYPHMETRICS gm = {};
            // The checks above were made on the first query's numbers, so the bitmap is used only
            // if this call reports the same ones; drawGlyph then reads inside the buffer.
            const DWORD got = GetGlyphOutlineA(dc_, code, GGO_GRAY8_BITMAP, &gm, glyphBufferSize_, glyphBuffer_,
                                               &kIdentity);
            if (got != GDI_ERROR && got == g.size && gm.gmBlackBoxX == g.bw && gm.gmBlackBoxY == g.bh) {
                const uint32_t color = pickColor(style);
                // Reached only for a character with a bitmap, so a space gets no box.
                if (style->backgroundBox)
                    fillBox(px, py, static_cast<long long>(g.cx) + style->effectDx, lineHeight + style->effectDy,
                            color);
                // The origin height is measured up from the baseline: with ascent 14 and oy 10 the
                // top row lies 4 below the pen. A negative ox counts as 0, so a glyph does not
                // start left of its pen position.
                drawGlyph(px + style->offsetX + std::max(g.ox, 0), py + style->offsetY + ascent - std::max(g.oy, 0),
                          g.bw, g.bh, style, color);
            }
        }

        long long stepX, stepY;
        // Vertical steps use the line height for every character, whatever its own width.
        if (style->vertical) {
            stepX = lineHeight;
            stepY = lineHeight + style->spacingY;
            py += stepY;
        } else {
            stepX = static_cast<long long>(g.cx) + style->spacingX;
            stepY = lineHeight;
            px += stepX;
        }
        if (style->charCounter >= 0 && style->charCounter < TEXT_STYLE_CHARS) {
            style->advanceX[style->charCounter] = static_cast<int16_t>(stepX);
            style->advanceY[style->charCounter] = static_cast<int16_t>(stepY);
        }
        // The counter stops at INT_MAX instead of overflowing.
        if (style->charCounter < INT_MAX) ++style->charCounter;
    }
    // The last line has no break to record it, so it is compared here. As largest starts at 0, the
    // result is never negative.
    return toInt(std::max(style->vertical ? py : px, largest));
}

// Draws one effect at most; the thick outline wins over the outline, and that over the shadow. The
// style comes back changed: after an effect blend is 1 and backgroundBox 0, so a caller that
// reuses it must set them again.
int TextRenderer::drawTextWithEffects(int x, int y, const char* text, TextStyle* style) {
    if (!style) return 0;
    const uint32_t effects = style->effects;
    const auto effectPass = [&](int ex, int ey) {
        style->state |= TEXT_STATE_EFFECT_PASS;
        drawText(ex, ey, text, style);
    };
    const auto mainPass = [&](int mx, int my) {
        style->state &= ~TEXT_STATE_EFFECT_PASS;
        return drawText(mx, my, text, style);
    };
    if (effects & TEXT_EFFECT_THICK_OUTLINE) {
        // drawText widens the box by these, enough to reach behind the outermost pass, 4 pixels
        // away.
        style->effectDx = style->effectDy = 4;
        style->blend = 0;
        effectPass(x, y);
        style->blend = 1;
        // The first pass has laid the boxes; drawn again, they would cover the passes before.
        style->backgroundBox = 0;
        // With the first pass these make 16, one for each pair of offsets out of 0, 2, 3 and 4.
        for (int i = 0; i < 3; ++i) {
            effectPass(shifted(x, 2 + i), y);
            effectPass(x, shifted(y, 2 + i));
            for (int j = 0; j < 3; ++j) effectPass(shifted(x, 2 + i), shifted(y, 2 + j));
        }
        return mainPass(shifted(x, 1), shifted(y, 1));
    }
    if (effects & TEXT_EFFECT_OUTLINE) {
        const int dx = style->effectDx, dy = style->effectDy;
        style->blend = 0;
        effectPass(x, y);
        style->blend = 1;
        style->backgroundBox = 0;
        effectPass(shifted(x, dx), y);
        effectPass(x, shifted(y, dy));
        effectPass(shifted(x, dx), shifted(y, dy));
        // The text goes midway between the four outline passes; an odd offset rounds down, 3 to 1.
        return mainPass(shifted(x, dx >> 1), shifted(y, dy >> 1));
    }
    if (effects & TEXT_EFFECT_SHADOW) {
        style->blend = 0;
        effectPass(shifted(x, style->effectDx), shifted(y, style->effectDy));
        style->blend = 1;
        style->backgroundBox = 0;
        return mainPass(x, y);
    }
    return drawText(x, y, text, style);
}

// Steps the pen as drawText does but draws nothing, and treats "@L" as two ordinary characters.
// Only whole characters are added, so the count never splits a double-byte one.
int TextRenderer::measureFit(int x, int y, const char* text, const TextStyle* style) {
    if (!target_ || !style) return 0;
    if (!text) return 0;
    TEXTMETRICA tm = {};
    if (dc_) GetTextMetricsA(dc_, &tm);
    long long px = x, py = y;
    int taken = 0;
    for (const char* p = text;;) {
        unsigned code = 0;
        const int length = nextChar(charsetMode_, p, &code);
        if (!length) break;
        if (style->vertical) {
            const long long next = py + tm.tmHeight + style->spacingY;
            if (next >= targetHeight_) break;
            py = next;
        } else {
            const GlyphInfo g = dc_ ? queryGlyph(dc_, code) : GlyphInfo();
            const long long next = px + g.cx + style->spacingX;
            // A step that lands exactly on the edge no longer fits: from 90, a width of 10 in a
            // target of 100 stops here.
            if (next >= targetWidth_) break;
            px = next;
        }
        p += length;
        taken += length;
    }
    return taken;
}

// Counts code values, not existing characters: 0x8140-0x84BE gives 895, including values whose low
// byte is no valid second byte.
int TextRenderer::countGlyphs(int mask, int rangeCount) {
    int total = 0;
    for (int n = 0; n < rangeCount && n < CHAR_RANGE_COUNT; ++n)
        if (mask & (1 << n)) total += kRanges[n].last - kRanges[n].first + 1;
    return total;
}

int TextRenderer::rangeCharBytes(int range) {
    return range >= 0 && range < CHAR_RANGE_COUNT ? kRanges[range].bytes : 0;
}

int TextRenderer::rangeBound(int range, int which) {
    if (range < 0 || range >= CHAR_RANGE_COUNT) return 0;
    return which ? kRanges[range].last : kRanges[range].first;
}
