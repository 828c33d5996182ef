/*
 * Turns a glyph sheet into a font file in three layers: a surface lookup, a step that writes the
 * image to disk, and a builder that works only in memory. The builder compresses the cells first,
 * because the header and table need the final chunk sizes and offsets. The file on disk is touched
 * only once the whole image exists, so a bad layout or failed compression leaves it alone.
 */
#include "surface/font_file_writer.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/chunk_codec.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "surface/surface_engine.h"

// The output is cleared first and filled only after the last check, so every return of 1 leaves it
// empty.
int buildFontFile(const unsigned char* bgra, int sheetWidth, int sheetHeight, const FontFileLayout& layout,
                  FontCellCompressor compress, std::vector<unsigned char>& file) {
    file.clear();
    const int cw = layout.cellWidth, ch = layout.cellHeight, n = layout.glyphCount;
    // Sizes and the count are stored in 16 bits.
    if (!compress || cw < 1 || ch < 1 || cw > 0xFFFF || ch > 0xFFFF || n < 0 || n > 0xFFFF) return 1;
    if (sheetWidth < 0 || sheetHeight < 0 || (!bgra && sheetWidth && sheetHeight)) return 1;
    // Whole cells only: a sheet 100 pixels wide with 16-pixel cells gives 6 across, and the last 4
    // columns are ignored.
    const int across = sheetWidth / cw, down = sheetHeight / ch;
    const uint64_t cellBytes = static_cast<uint64_t>(cw) * ch;
    if (cellBytes > 0x7FFFFFF0u) return 1;

    std::vector<unsigned char> cell(static_cast<size_t>(cellBytes));
    std::vector<unsigned char> chunk(static_cast<size_t>(cellBytes) + 16);
    std::vector<unsigned char> chunks;
    std::vector<uint32_t> offsets(static_cast<size_t>(n)), sizes(static_cast<size_t>(n), 0);
    int made = 0;
    // The product is taken in 64 bits, as tiny cells on a large sheet could overflow int. A sheet
    // smaller than one cell makes it 0, so the division by across below is never reached with 0.
    for (int i = 0; i < n && i < static_cast<int64_t>(across) * down; ++i, ++made) {
        const int x0 = (i % across) * cw, y0 = (i / across) * ch;
        for (int y = 0; y < ch; ++y) {
            const unsigned char* src = bgra + (static_cast<size_t>(y0 + y) * sheetWidth + x0) * 4;
            unsigned char* dst = cell.data() + static_cast<size_t>(y) * cw;
            for (int x = 0; x < cw; ++x) dst[x] = src[4 * x + 3];
        }
        int size = compress(chunk.data(), cell.data(), static_cast<unsigned int>(cellBytes));
        if (size < 0 || static_cast<size_t>(size) > chunk.size()) return 1;
        // Leaves 1,048,576 bytes for header and tables. 65535 glyphs with metrics need 16 more
        // than that, so the check on the total below is still required.
        if (chunks.size() + static_cast<uint64_t>(size) > 0xFFFFFFFFu - 0x100000u) return 1;
        offsets[static_cast<size_t>(i)] = static_cast<uint32_t>(chunks.size());
        sizes[static_cast<size_t>(i)] = static_cast<uint32_t>(size);
        chunks.insert(chunks.end(), chunk.begin(), chunk.begin() + size);
    }
    const uint32_t d = static_cast<uint32_t>(chunks.size());
    for (int i = made; i < n; ++i) offsets[static_cast<size_t>(i)] = d;

    const uint64_t tableBytes = 8ull * n, metricBytes = layout.metrics ? 8ull * n : 0;
    // Two chunks of 100 and 60 bytes give d = 160: the table starts at 32 + 160 = 192, the metrics
    // at 208, and the file ends at 224.
    const uint64_t total = FONT_FILE_HEADER_SIZE + static_cast<uint64_t>(d) + tableBytes + metricBytes;
    if (total > 0xFFFFFFFFu) return 1;
    // The zero fill also supplies header bytes 26 and 27, which no write below sets.
    file.assign(static_cast<size_t>(total), 0);
    unsigned char* h = file.data();
    std::memcpy(h, "KIB\0", 4);
    writeLe32(h + 4, 0x01000000);
    writeLe32(h + 8, static_cast<uint32_t>(layout.rangeMask));
    writeLe32(h + 12, d);
    writeLe32(h + 16, d + FONT_FILE_HEADER_SIZE);
    writeLe16(h + 20, static_cast<unsigned>(cw));
    writeLe16(h + 22, static_cast<unsigned>(ch));
    writeLe16(h + 24, static_cast<unsigned>(n));
    writeLe32(h + 28, layout.metrics ? d + FONT_FILE_HEADER_SIZE + static_cast<uint32_t>(tableBytes) : 0);
    if (d) std::memcpy(h + FONT_FILE_HEADER_SIZE, chunks.data(), d);
    unsigned char* table = h + FONT_FILE_HEADER_SIZE + d;
    for (int i = 0; i < n; ++i) {
        // Offsets count from the end of the header, not from the start of the file: the first
        // chunk has offset 0.
        writeLe32(table + 8 * i, offsets[static_cast<size_t>(i)]);
        writeLe32(table + 8 * i + 4, sizes[static_cast<size_t>(i)]);
    }
    if (layout.metrics) {
        unsigned char* m = table + tableBytes;
        // The cast keeps the bit pattern of negative values: -1 is stored as 0xFFFF.
        for (int i = 0; i < 4 * n; ++i) writeLe16(m + 2 * i, static_cast<uint16_t>(layout.metrics[i]));
    }
    return 0;
}

int writeFontFileImage(const char* path, const unsigned char* bgra, int sheetWidth, int sheetHeight,
                       const FontFileLayout& layout, FontCellCompressor compress) {
    std::vector<unsigned char> file;
    if (buildFontFile(bgra, sheetWidth, sheetHeight, layout, compress, file) != 0) return 1;
    return replaceFileContents(path, file.data(), file.size());
}

int writeFontFile(SurfaceEngine* engine, int sheetId, const char* path, int rangeMask, int cellWidth,
                  int cellHeight, int glyphCount, const int16_t* metrics, FontCellCompressor compress) {
    Surface* sheet = engine ? engine->findSurface(sheetId) : nullptr;
    if (!sheet) return 1;
    FontFileLayout layout = {rangeMask, cellWidth, cellHeight, glyphCount, metrics};
    // Pixels are 32-bit words with alpha in the top byte, which a little-endian machine stores as
    // byte 3, where the builder reads it.
    return writeFontFileImage(path, reinterpret_cast<const unsigned char*>(sheet->pixels), sheet->width,
                              sheet->height, layout, compress);
}

int zlibCellCompressor(unsigned char* out, const unsigned char* cell, unsigned int length) {
    return ZlibChunkCodec().compress(out, cell, length, 9);
}
