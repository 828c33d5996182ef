// The font converter with the IPA fonts Wine finds through fontconfig: the
// font file read back by a reader of its own (header, glyph cells, metrics),
// the sheet's BMP and texture pages, refused layouts, the face name that GDI
// takes, and the 32 projects' settings file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/chunk_codec.h"
#include "core/file_system.h"
#include "surface/surface_engine.h"
#include "surface/text_renderer.h"
#include "tests/support/fixtures.h"
#include "tools/font_converter.h"

namespace {

typedef std::vector<unsigned char> Bytes;

uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int le16(const unsigned char* p) { return p[0] | p[1] << 8; }

// What a reader of the font file finds in it.
struct FontFile {
    bool valid = false;
    uint32_t rangeMask = 0;
    int cellWidth = 0, cellHeight = 0, glyphCount = 0;
    std::vector<Bytes> cells;            // each glyph's alpha plane
    std::vector<int16_t> metrics;        // 4 per glyph, empty when absent
};

FontFile readFontFile(const std::string& path) {
    FontFile font;
    Bytes file;
    if (readWholeFile(path.c_str(), file) != 0 || file.size() < 32 || std::memcmp(file.data(), "KIB\0", 4) != 0)
        return font;
    const unsigned char* h = file.data();
    font.rangeMask = le32(h + 8);
    const uint32_t chunkBytes = le32(h + 12), table = le32(h + 16), metrics = le32(h + 28);
    font.cellWidth = le16(h + 20);
    font.cellHeight = le16(h + 22);
    font.glyphCount = le16(h + 24);
    if (table != chunkBytes + 32 || table + 8ull * font.glyphCount > file.size()) return font;
    ZlibChunkCodec codec;
    for (int i = 0; i < font.glyphCount; ++i) {
        const uint32_t offset = le32(h + table + 8 * i), size = le32(h + table + 8 * i + 4);
        Bytes cell(static_cast<size_t>(font.cellWidth) * font.cellHeight, 0);
        if (size) {
            if (32ull + offset + size > table) return font;
            if (codec.decompress(cell.data(), static_cast<unsigned>(cell.size()), h + 32 + offset, size) < 0)
                return font;
        }
        font.cells.push_back(cell);
    }
    if (metrics) {
        if (metrics + 8ull * font.glyphCount > file.size()) return font;
        for (int i = 0; i < 4 * font.glyphCount; ++i)
            font.metrics.push_back(static_cast<int16_t>(le16(h + metrics + 2 * i)));
    }
    font.valid = true;
    return font;
}

int inkIn(const Bytes& cell) {
    int ink = 0;
    for (unsigned char a : cell) ink += a > 0;
    return ink;
}

std::string freshFolder(const char* name) {
    std::string folder = lmtest::scratchPath((std::string("fonts\\") + name).c_str());
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    return folder + "\\";
}

FontProjectSlot latinSlot(const char* face, const std::string& output) {
    FontProjectSlot slot;
    std::memset(&slot, 0, sizeof slot);
    std::snprintf(slot.faceName, sizeof slot.faceName, "%s", face);
    slot.pointSize = 16;
    slot.weight = 400;
    slot.pitchAndFamily = 0x2;  // variable pitch: the file carries metrics
    std::snprintf(slot.outputFile, sizeof slot.outputFile, "%s", output.c_str());
    slot.rangeMask = CHAR_RANGE_LATIN;
    slot.glyphsPerRow = 8;
    slot.marginLeft = 1;
    slot.marginTop = 2;
    slot.marginRight = 3;
    slot.marginBottom = 4;
    return slot;
}

TEST(FontConverter, WritesEveryLatinGlyphWithItsCellAndMetrics) {
    std::string folder = freshFolder("latin");
    const std::string output = folder + "latin.fnt";
    SurfaceEngine engine(0, 0, 32);
    TextRenderer renderer(512);
    ASSERT_EQ(convertFont(engine, renderer, latinSlot("IPAPGothic", output)), 0);

    FontFile font = readFontFile(output);
    ASSERT_TRUE(font.valid);
    EXPECT_EQ(font.rangeMask, static_cast<uint32_t>(CHAR_RANGE_LATIN));
    ASSERT_EQ(font.glyphCount, 0x7E - 0x20 + 1);
    // The margins are around the tallest and widest glyph of a 16-point font.
    EXPECT_GT(font.cellWidth, 1 + 3 + 8);
    EXPECT_LT(font.cellWidth, 1 + 3 + 40);
    EXPECT_GT(font.cellHeight, 2 + 4 + 16);
    EXPECT_LT(font.cellHeight, 2 + 4 + 40);
    int sheetWidth = 0, sheetHeight = 0;
    ASSERT_EQ(engine.getSize(SURFACE_FONT_SHEET, &sheetWidth, &sheetHeight), 0);
    EXPECT_EQ(sheetWidth, 8 * font.cellWidth);
    EXPECT_EQ(sheetHeight, 12 * font.cellHeight);  // 95 glyphs in rows of 8

    ASSERT_EQ(font.cells.size(), 95u);
    EXPECT_EQ(inkIn(font.cells[0]), 0) << "the space";
    EXPECT_GT(inkIn(font.cells['W' - 0x20]), inkIn(font.cells['.' - 0x20]));
    // Nothing is drawn in the left and top margins.
    const Bytes& a = font.cells['A' - 0x20];
    for (int x = 0; x < font.cellWidth; ++x) EXPECT_EQ(a[x], 0) << "top row, x " << x;
    for (int y = 0; y < font.cellHeight; ++y) EXPECT_EQ(a[static_cast<size_t>(y) * font.cellWidth], 0) << "y " << y;

    ASSERT_EQ(font.metrics.size(), 4u * 95);
    const int16_t* m = font.metrics.data();
    EXPECT_GT(m[4 * ('W' - 0x20)], m[4 * ('i' - 0x20)]) << "a proportional font";
    EXPECT_EQ(m[4 * ('W' - 0x20) + 1], 0);
    EXPECT_EQ(m[0], 0) << "the blank space has no measure";
}

TEST(FontConverter, LatinExtensionDrawsEveryCodeUnderTheJapaneseCodePage) {
    // 0xE0-0xFC are lead bytes here; in a Western font they are letters.
    ASSERT_EQ(GetACP(), 932u);
    std::string folder = freshFolder("latin_ext");
    const std::string output = folder + "latin_ext.fnt";
    FontProjectSlot slot = latinSlot("IPAPGothic", output);
    slot.charset = ANSI_CHARSET;
    slot.rangeMask = CHAR_RANGE_LATIN | CHAR_RANGE_LATIN_EXT;
    SurfaceEngine engine(0, 0, 32);
    TextRenderer renderer(512);
    ASSERT_EQ(convertFont(engine, renderer, slot), 0);
    FontFile font = readFontFile(output);
    ASSERT_TRUE(font.valid);
    ASSERT_EQ(font.glyphCount, 95 + 96);
    const auto cellOf = [&](int code) -> const Bytes& {
        return font.cells[static_cast<size_t>(code >= 0xA0 ? 95 + code - 0xA0 : code - 0x20)];
    };

    // Every code but the no-break space 0xA0 has ink.
    EXPECT_EQ(inkIn(cellOf(0xA0)), 0);
    for (int code = 0xA1; code <= 0xFF; ++code) EXPECT_GT(inkIn(cellOf(code)), 0) << std::hex << code;

    // The four acute vowels are their base letter with the accent 0xB4 put
    // over it in the same cell; the other accented letters are themselves.
    const struct {
        int code, base;
    } acute[] = {{0xE1, 'a'}, {0xE9, 'e'}, {0xF3, 'o'}, {0xFA, 'u'}};
    for (const auto& a : acute) {
        const Bytes &cell = cellOf(a.code), &base = cellOf(a.base), &accent = cellOf(0xB4);
        int differs = 0;
        for (size_t i = 0; i < cell.size(); ++i) differs += cell[i] != (accent[i] ? accent[i] : base[i]);
        EXPECT_EQ(differs, 0) << std::hex << a.code;
    }
    EXPECT_NE(cellOf(0xED), cellOf('i'));
}

TEST(FontConverter, FixedPitchFontHasNoMetricsAndWritesTheSheetAndItsPages) {
    std::string folder = freshFolder("pages");
    const std::string output = folder + "fixed.fnt";
    FontProjectSlot slot = latinSlot("IPAGothic", output);
    slot.pitchAndFamily = 0x1;
    slot.glyphsPerRow = 4;
    SurfaceEngine engine(0, 0, 32);
    TextRenderer renderer(512);
    ASSERT_EQ(convertFont(engine, renderer, slot), 0);
    FontFile font = readFontFile(output);
    ASSERT_TRUE(font.valid);
    EXPECT_TRUE(font.metrics.empty());

    ASSERT_EQ(writeFontSheetBmp(engine, output.c_str()), 0);
    SurfaceEngine check(0, 0, 32);
    ASSERT_EQ(check.loadSurface(1, (folder + "fixed.bmp").c_str(), nullptr, 0, 0, 0, nullptr), 0);
    int w = 0, h = 0;
    ASSERT_EQ(check.getSize(1, &w, &h), 0);
    EXPECT_EQ(w, 4 * font.cellWidth);
    EXPECT_EQ(h, 24 * font.cellHeight);

    // Square pages as wide as the sheet, the last one partly empty.
    const int pages = (h + w - 1) / w;
    EXPECT_EQ(writeFontTexturePages(engine, output.c_str(), nullptr), pages);
    for (int i = 0; i < pages; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "fixed%02d.bmp", i);
        ASSERT_EQ(check.loadSurface(2, (folder + name).c_str(), nullptr, 0, 0, 0, nullptr), 0) << name;
        int pw = 0, ph = 0;
        check.getSize(2, &pw, &ph);
        EXPECT_EQ(pw, w);
        EXPECT_EQ(ph, w);
    }
    char after[32];
    std::snprintf(after, sizeof after, "fixed%02d.bmp", pages);
    EXPECT_EQ(GetFileAttributesA((folder + after).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FontConverter, RefusesLayoutsThatCannotBeDrawnAndKeepsTheOldFile) {
    std::string folder = freshFolder("refused");
    const std::string output = folder + "kept.fnt";
    ASSERT_EQ(replaceFileContents(output.c_str(), "old", 3), 0);
    struct Case {
        const char* what;
        int perRow, left, top, right, bottom;
    };
    const Case cases[] = {
        {"no glyph per row", 0, 0, 0, 0, 0},   {"glyphs per row below 0", -3, 0, 0, 0, 0},
        {"negative left margin", 16, -1, 0, 0, 0}, {"negative top margin", 16, 0, -1, 0, 0},
        {"negative right margin", 16, 0, 0, -1, 0}, {"negative bottom margin", 16, 0, 0, 0, -1},
    };
    SurfaceEngine engine(0, 0, 32);
    TextRenderer renderer(512);
    for (const Case& c : cases) {
        FontProjectSlot slot = latinSlot("IPAGothic", output);
        slot.glyphsPerRow = c.perRow;
        slot.marginLeft = c.left;
        slot.marginTop = c.top;
        slot.marginRight = c.right;
        slot.marginBottom = c.bottom;
        EXPECT_EQ(convertFont(engine, renderer, slot), 1) << c.what;
    }
    Bytes kept;
    ASSERT_EQ(readWholeFile(output.c_str(), kept), 0);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old");
}

TEST(FontConverter, FaceNameFitsGdiWithItsEnd) {
    struct Case {
        std::string face;
        std::string fitted;
    };
    const std::string long40(40, 'x');
    // "ゴ" in Shift_JIS is two bytes; the 31st byte would be half of one.
    const std::string kana = std::string(30, 'a') + "\x83\x53";
    const Case cases[] = {
        {"IPAGothic", "IPAGothic"},
        {std::string(31, 'y'), std::string(31, 'y')},
        {long40, std::string(31, 'x')},
        {kana, std::string(30, 'a')},
        {std::string(29, 'a') + "\x83\x53" + "b", std::string(29, 'a') + "\x83\x53"},
    };
    for (const Case& c : cases) {
        char out[LF_FACESIZE];
        std::memset(out, '#', sizeof out);
        fitFaceName(out, c.face.c_str());
        EXPECT_EQ(std::string(out), c.fitted) << c.face;
    }
}

TEST(FontProjects, KeptAcrossARestartAndDamagedFilesReadSafely) {
    std::string folder = freshFolder("projects");
    makeFolderPath((folder + "savedata").c_str());
    FontProjects projects;
    loadFontProjects(folder.c_str(), projects);
    EXPECT_EQ(projects.currentSlot, 0u);
    EXPECT_EQ(projects.slots[31].pointSize, 22);
    EXPECT_EQ(projects.slots[31].glyphsPerRow, 16);

    projects.currentSlot = 7;
    std::snprintf(projects.slots[7].faceName, sizeof projects.slots[7].faceName, "IPAGothic");
    projects.slots[7].marginLeft = 3;
    ASSERT_EQ(saveFontProjects(folder.c_str(), projects), 0);
    Bytes file;
    ASSERT_EQ(readWholeFile((folder + "savedata\\tool_zeq32.sav").c_str(), file), 0);
    EXPECT_EQ(file.size(), 13828u);
    FontProjects again;
    loadFontProjects(folder.c_str(), again);
    EXPECT_EQ(again.currentSlot, 7u);
    EXPECT_STREQ(again.slots[7].faceName, "IPAGothic");
    EXPECT_EQ(again.slots[7].marginLeft, 3);

    // A slot number past the 32 and texts without an end, and a short file.
    std::memset(file.data(), 0x41, file.size());
    ASSERT_EQ(replaceFileContents((folder + "savedata\\tool_zeq32.sav").c_str(), file.data(), file.size()), 0);
    loadFontProjects(folder.c_str(), again);
    EXPECT_LT(again.currentSlot, 32u);
    for (const FontProjectSlot& slot : again.slots) {
        EXPECT_LT(std::strlen(slot.faceName), sizeof slot.faceName);
        EXPECT_LT(std::strlen(slot.outputFile), sizeof slot.outputFile);
    }
    ASSERT_EQ(replaceFileContents((folder + "savedata\\tool_zeq32.sav").c_str(), "\x05\0\0\0", 4), 0);
    loadFontProjects(folder.c_str(), again);
    EXPECT_EQ(again.currentSlot, 5u);
    EXPECT_EQ(again.slots[0].faceName[0], 0);
}

}  // namespace
