// The bitmap-font file of the font converter: a 32-byte header, one compressed
// chunk per glyph cell of the glyph sheet (its alpha plane), a table of the
// chunks' offsets and sizes, and optionally per-glyph metrics.
#pragma once

#include <cstdint>
#include <vector>

class SurfaceEngine;

const int FONT_FILE_HEADER_SIZE = 32;

// Compresses one cell into a chunk: out holds length + 16 bytes; returns the
// chunk size, or -1 on failure.
typedef int (*FontCellCompressor)(unsigned char* out, const unsigned char* cell, unsigned int length);

// The writer's own compressor: a zlib chunk with level 9 asked for.
int zlibCellCompressor(unsigned char* out, const unsigned char* cell, unsigned int length);

struct FontFileLayout {
    int rangeMask;       // the character-range bits of the glyphs
    int cellWidth;
    int cellHeight;
    int glyphCount;      // N: glyphs in range order, every code of each range
    const int16_t* metrics;  // N x {advance, 0, x offset, y offset}, or null
};

// Builds the whole file image from a BGRA sheet (rows top-down, pitch = width):
// glyph i is the i-th cell walking the grid row by row, left to right. Glyphs
// past the grid get an empty entry (offset at the end of the cells, size 0).
// 1 for a bad layout or a failed compression.
int buildFontFile(const unsigned char* bgra, int sheetWidth, int sheetHeight, const FontFileLayout& layout,
                  FontCellCompressor compress, std::vector<unsigned char>& file);

// Builds the file and replaces path with it; 1 on failure, when any old file
// is left as it was.
int writeFontFileImage(const char* path, const unsigned char* bgra, int sheetWidth, int sheetHeight,
                       const FontFileLayout& layout, FontCellCompressor compress);

// The font converter's entry: the sheet is the engine's surface sheetId; 1 when
// it is missing or the file cannot be built or written.
int writeFontFile(SurfaceEngine* engine, int sheetId, const char* path, int rangeMask, int cellWidth,
                  int cellHeight, int glyphCount, const int16_t* metrics,
                  FontCellCompressor compress = zlibCellCompressor);
