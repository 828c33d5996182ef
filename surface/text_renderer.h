// Shift_JIS text drawn into 32-bit BGRA pixels from the gray-level glyph
// bitmaps GDI makes for the font selected into a device context: shadow,
// outline, thick outline, per-character colours, a box behind each glyph,
// vertical writing and "@L" line breaks. Also the table of character ranges
// that the font converter and the font file count glyphs by.
#pragma once

#include <cstdint>
#include <vector>

#include "core/sjis_string.h"

// The device context handle as <windows.h> declares it.
struct HDC__;
typedef struct HDC__* HDC;

// Bits of a range mask; range number n is bit 1 << n.
const int CHAR_RANGE_LATIN = 0x01;          // 0x20-0x7E
const int CHAR_RANGE_KANA = 0x02;           // 0xA1-0xDF
const int CHAR_RANGE_NON_KANJI = 0x04;      // 0x8140-0x84BE
const int CHAR_RANGE_KANJI_1 = 0x08;        // 0x889F-0x9872
const int CHAR_RANGE_KANJI_2 = 0x10;        // 0x989F-0x9FFC
const int CHAR_RANGE_KANJI_2_EXT = 0x20;    // 0xE040-0xEAA4
const int CHAR_RANGE_LATIN_EXT = 0x40;      // 0xA0-0xFF
const int CHAR_RANGE_COUNT = 7;

// TextStyle::state: set while an effect pass draws (the shadow colour is used).
const uint32_t TEXT_STATE_EFFECT_PASS = 0x01;
// TextStyle::effects.
const uint32_t TEXT_EFFECT_SHADOW = 0x01;
const uint32_t TEXT_EFFECT_OUTLINE = 0x02;
const uint32_t TEXT_EFFECT_THICK_OUTLINE = 0x04;
const uint32_t TEXT_EFFECT_CHAR_COLORS = 0x10;

// Characters of a pass that get a colour of their own and stored advances.
const int TEXT_STYLE_CHARS = 128;

// One drawing's settings; callers zero it and set what they need.
struct TextStyle {
    uint32_t state;
    uint32_t effects;
    int blend;            // nonzero: glyphs blended over the destination; 0: put
    int backgroundBox;    // nonzero: a box in the colour behind every drawn glyph
    int vertical;         // nonzero: top to bottom, "@L" starts a new column
    int lineBreaks;       // nonzero: "@L" starts a new line
    int offsetX;          // added to each glyph's position, not to the pen
    int offsetY;
    int spacingX;         // added to every step along x
    int spacingY;
    int effectDx;         // shadow and outline offset; extra box width
    int effectDy;         // and extra box height
    uint32_t color;       // 0x00RRGGBB
    uint32_t shadowColor;
    uint32_t colors[TEXT_STYLE_CHARS];   // per character, by the character counter
    int charCounter;
    int16_t advanceX[TEXT_STYLE_CHARS];  // steps of each character of the last pass
    int16_t advanceY[TEXT_STYLE_CHARS];
};

class TextRenderer {
public:
    explicit TextRenderer(int glyphBufferSide);
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Pixels are rows top-down with a pitch of width; height -1 makes it square.
    void setTarget(uint32_t* pixels, int width, int height);
    // Later drawing uses the font selected into dc.
    void setFont(HDC dc);
    // Mode 1 takes every byte of a text as a character of its own (text in a
    // single-byte character set, whose 0xE0 is no lead byte); 0, the default,
    // splits by the code page's lead bytes.
    void setCharsetMode(int mode) { charsetMode_.setMode(mode); }

    // One pass; the x where the longest line ended (vertical: the lowest y),
    // or 0 without a target.
    int drawText(int x, int y, const char* text, TextStyle* style);
    // Shadow or outline passes in the shadow colour, then the main pass; the
    // main pass's result.
    int drawTextWithEffects(int x, int y, const char* text, TextStyle* style);
    // Bytes of the text that fit inside the target from (x, y); 0 without a target.
    int measureFit(int x, int y, const char* text, const TextStyle* style);

    // Sum of the code counts of the ranges in mask among the first rangeCount.
    static int countGlyphs(int mask, int rangeCount);
    // 1 or 2; 0 for a range number outside 0-6.
    static int rangeCharBytes(int range);
    // First code (which 0) or last code (which 1); 0 for a range outside 0-6.
    static int rangeBound(int range, int which);

    static uint32_t pickColor(const TextStyle* style);
    // One glyph of gray levels 0-64, rows of width bytes each followed by
    // sourceRowFill padding bytes, onto dest whose rows are destStep pixels apart.
    static void putGrayGlyph(uint32_t* dest, const unsigned char* glyph, int destStep, int sourceRowFill, int width,
                             int height, uint32_t color);
    static void blendGrayGlyph(uint32_t* dest, const unsigned char* glyph, int destStep, int sourceRowFill,
                               int width, int height, uint32_t color);

private:
    void drawGlyph(long long gx, long long gy, unsigned bw, unsigned bh, const TextStyle* style, uint32_t color);
    void fillBox(long long bx, long long by, long long width, long long height, uint32_t color);

    std::vector<unsigned char> rawGlyphBuffer_;
    unsigned char* glyphBuffer_;     // 32-byte aligned start inside rawGlyphBuffer_
    unsigned long glyphBufferSize_;  // side * side
    uint32_t* target_;
    int targetWidth_;                // also the row pitch in pixels
    int targetHeight_;
    HDC dc_;
    CharsetMode charsetMode_;
};

// Destination share of a pixel per gray level: 255, then 256 - 4i.
const unsigned char* glyphShareTable();
// Alpha per gray level in the top byte: 0, then (4i - 1) << 24.
const uint32_t* glyphAlphaTable();
