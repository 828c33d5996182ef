// The font file: header, cell order, offset and size table, metrics, and a
// failed compression that leaves the old file alone. Cells are read back by a
// reader written here from the file layout.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/chunk_codec.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "surface/font_file_writer.h"
#include "surface/surface_engine.h"
#include "tests/support/fixtures.h"

namespace {

typedef std::vector<unsigned char> Bytes;

uint32_t le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
int le16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }

// A stored chunk: "KIB\0", method 0, raw size, 0, then the bytes.
int storeCell(unsigned char* out, const unsigned char* cell, unsigned int length) {
    std::memcpy(out, "KIB\0", 4);
    const uint32_t words[3] = {0, length, 0};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 4; ++i) out[4 + 4 * w + i] = static_cast<unsigned char>(words[w] >> (8 * i));
    std::memcpy(out + 16, cell, length);
    return static_cast<int>(length + 16);
}

int failCell(unsigned char*, const unsigned char*, unsigned int) { return -1; }

// Sheet whose alpha tells which cell a pixel lies in: cell index + 1, and
// the pixel's place in the cell in the colour bytes.
Bytes sheet(int width, int height, int cw, int ch) {
    Bytes s(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &s[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x), p[1] = static_cast<unsigned char>(y), p[2] = 0x55;
            p[3] = static_cast<unsigned char>((y / ch) * (width / cw) + x / cw + 1);
        }
    return s;
}

// The raw bytes of glyph i as the file holds them (stored chunks only).
Bytes cellOf(const Bytes& file, int i) {
    uint32_t d = le32(file, 12), off = le32(file, 32 + d + 8 * i), size = le32(file, 32 + d + 8 * i + 4);
    EXPECT_GE(size, 16u);
    const unsigned char* chunk = file.data() + 32 + off;
    EXPECT_EQ(std::memcmp(chunk, "KIB\0", 4), 0);
    uint32_t raw = chunk[8] | chunk[9] << 8 | chunk[10] << 16 | static_cast<uint32_t>(chunk[11]) << 24;
    EXPECT_EQ(raw + 16, size);
    return Bytes(chunk + 16, chunk + 16 + raw);
}

TEST(FontFileWriter, CellsAreTakenRowByRowIntoTheTable) {
    Bytes pixels = sheet(64, 32, 16, 16);
    FontFileLayout layout = {0x01 | 0x04, 16, 16, 6, nullptr};
    Bytes file;
    ASSERT_EQ(buildFontFile(pixels.data(), 64, 32, layout, storeCell, file), 0);

    EXPECT_EQ(std::memcmp(file.data(), "KIB\0", 4), 0);
    EXPECT_EQ(le32(file, 4), 0x01000000u);
    EXPECT_EQ(le32(file, 8), 5u);
    uint32_t d = le32(file, 12);
    EXPECT_EQ(d, 6u * (256 + 16));
    EXPECT_EQ(le32(file, 16), d + 32);
    EXPECT_EQ(le16(file, 20), 16);
    EXPECT_EQ(le16(file, 22), 16);
    EXPECT_EQ(le16(file, 24), 6);
    EXPECT_EQ(le16(file, 26), 0);
    EXPECT_EQ(le32(file, 28), 0u);             // no metrics
    EXPECT_EQ(file.size(), 32 + d + 8 * 6u);   // the file ends with the table

    // Cells (0,0), (16,0), (32,0), (48,0), (0,16), (16,16): alpha only, rows top-down.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(le32(file, 32 + d + 8 * i), i * 272u) << i;
        Bytes cell = cellOf(file, i);
        ASSERT_EQ(cell.size(), 256u);
        EXPECT_EQ(cell[0], i + 1) << i;  // the sheet's alpha numbers its cells
        EXPECT_EQ(cell[255], i + 1) << i;
    }
}

TEST(FontFileWriter, MetricsFollowTheTable) {
    Bytes pixels(8 * 4 * 4, 0);  // 8 x 4, all transparent
    const int16_t metrics[8] = {5, 0, -1, 2, 7, 0, 300, -300};
    FontFileLayout layout = {0x02, 4, 4, 2, metrics};
    Bytes file;
    ASSERT_EQ(buildFontFile(pixels.data(), 8, 4, layout, storeCell, file), 0);
    uint32_t d = le32(file, 12);
    EXPECT_EQ(le32(file, 28), d + 32 + 16);
    ASSERT_EQ(file.size(), 32 + d + 16 + 16u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(static_cast<int16_t>(le16(file, 32 + d + 16 + 2 * i)), metrics[i]) << i;
    // A fully transparent cell still has its own chunk.
    EXPECT_EQ(cellOf(file, 1), Bytes(16, 0));
}

TEST(FontFileWriter, GlyphsPastTheGridGetEmptyEntries) {
    Bytes pixels = sheet(20, 10, 8, 8);  // a 2 x 1 grid; the remainder is never used
    FontFileLayout layout = {0x01, 8, 8, 4, nullptr};
    Bytes file;
    ASSERT_EQ(buildFontFile(pixels.data(), 20, 10, layout, storeCell, file), 0);
    uint32_t d = le32(file, 12);
    EXPECT_EQ(d, 2u * (64 + 16));
    EXPECT_EQ(cellOf(file, 1)[0], 2);
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(le32(file, 32 + d + 8 * i), d) << i;
        EXPECT_EQ(le32(file, 32 + d + 8 * i + 4), 0u) << i;
    }
}

TEST(FontFileWriter, FailuresLeaveTheOldFileAlone) {
    std::string path = lmtest::scratchPath("font/old.fnt");
    const Bytes old = {1, 2, 3};
    ASSERT_EQ(replaceFileContents(path.c_str(), old.data(), old.size()), 0);
    Bytes pixels = sheet(16, 16, 16, 16);
    FontFileLayout layout = {0x01, 16, 16, 1, nullptr};
    EXPECT_EQ(writeFontFileImage(path.c_str(), pixels.data(), 16, 16, layout, failCell), 1);
    FontFileLayout noWidth = {0x01, 0, 16, 1, nullptr};
    EXPECT_EQ(writeFontFileImage(path.c_str(), pixels.data(), 16, 16, noWidth, storeCell), 1);
    FontFileLayout tooMany = {0x01, 16, 16, 70000, nullptr};
    EXPECT_EQ(writeFontFileImage(path.c_str(), pixels.data(), 16, 16, tooMany, storeCell), 1);
    Bytes back;
    ASSERT_EQ(readWholeFile(path.c_str(), back), 0);
    EXPECT_EQ(back, old);

    ASSERT_EQ(writeFontFileImage(path.c_str(), pixels.data(), 16, 16, layout, storeCell), 0);
    ASSERT_EQ(readWholeFile(path.c_str(), back), 0);
    EXPECT_EQ(back.size(), 32 + 256 + 16 + 8u);
}

TEST(FontFileWriter, TakesTheSheetFromTheEngine) {
    SurfaceEngine engine(0, 0, 32);
    std::string path = lmtest::scratchPath("font/sheet.fnt");
    EXPECT_EQ(writeFontFile(&engine, 1000, path.c_str(), 1, 8, 8, 1, nullptr, storeCell), 1);  // no sheet
    ASSERT_EQ(engine.createSurface(1000, 16, 8, 1), 0);
    Surface* sheet = engine.findSurface(1000);
    ASSERT_NE(sheet, nullptr);
    sheet->pixels[8] = 0x7F000000u;  // glyph 1, first pixel
    ASSERT_EQ(writeFontFile(&engine, 1000, path.c_str(), 1, 8, 8, 2, nullptr, storeCell), 0);
    Bytes file;
    ASSERT_EQ(readWholeFile(path.c_str(), file), 0);
    Bytes second = cellOf(file, 1);
    ASSERT_EQ(second.size(), 64u);
    EXPECT_EQ(second[0], 0x7F);
    EXPECT_EQ(cellOf(file, 0), Bytes(64, 0));
}

}  // namespace

namespace {

// With the writer's own compressor every cell is a zlib chunk that the chunk
// decoder expands back to the cell's coverage.
TEST(FontFileWriter, CellsRoundTripThroughTheChunkDecoder) {
    const int cw = 16, ch = 16, w = 64, h = 32, n = 8;
    Bytes bgra = sheet(w, h, cw, ch);
    FontFileLayout layout = {0x01, cw, ch, n, nullptr};
    Bytes file;
    ASSERT_EQ(buildFontFile(bgra.data(), w, h, layout, zlibCellCompressor, file), 0);
    uint32_t d = le32(file, 12);
    for (int i = 0; i < n; ++i) {
        uint32_t off = le32(file, 32 + d + 8 * i), size = le32(file, 32 + d + 8 * i + 4);
        ASSERT_LE(32 + off + size, 32 + d);
        unsigned char cell[cw * ch];
        ASSERT_EQ(ZlibChunkCodec().decompress(cell, sizeof cell, file.data() + 32 + off, size), cw * ch) << i;
        int gx = (i % (w / cw)) * cw, gy = (i / (w / cw)) * ch;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                ASSERT_EQ(cell[y * cw + x], bgra[((static_cast<size_t>(gy + y)) * w + gx + x) * 4 + 3]) << i;
    }
}

}  // namespace
