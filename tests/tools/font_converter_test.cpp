// The font converter with the IPA fonts Wine finds through fontconfig: the
// font file read back by a reader of its own (header, glyph cells, metrics),
// the sheet's BMP and texture pages, refused layouts, the whole conversion
// with exports past the largest picture side and outputs that are one file,
// the face name that GDI takes, and the 32 projects' settings file.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/chunk_codec.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/sjis_string.h"
#include "surface/surface_engine.h"
#include "shell/messages.h"
#include "surface/text_renderer.h"
#include "tests/support/fixtures.h"
#include "tests/support/path_aliases.h"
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

std::string fileText(const std::string& path) {
    Bytes bytes;
    if (readWholeFile(path.c_str(), bytes) != 0) return "(missing)";
    return std::string(bytes.begin(), bytes.end());
}

// The size of a BMP as a reader finds it; 0 x 0 when it cannot be read.
void bmpSize(const std::string& path, int* w, int* h) {
    SurfaceEngine check(0, 0, 32);
    *w = *h = 0;
    if (check.loadSurface(1, path.c_str(), nullptr, 0, 0, 0, nullptr) == 0) check.getSize(1, w, h);
}

// The glyphs a row the message names as making the sheet fit: first and last
// (one number: both), or 0 when it names none.
void namedFit(const std::string& message, int* first, int* last) {
    *first = *last = 0;
    const std::string lead = "1 行の文字数 (count x) を ";
    size_t at = message.find(lead);
    if (at == std::string::npos) return;
    const char* p = message.c_str() + at + lead.size();
    char* end = nullptr;
    *first = *last = static_cast<int>(std::strtol(p, &end, 10));
    const std::string to = " から ";
    if (std::string(end).compare(0, to.size(), to) == 0)
        *last = static_cast<int>(std::strtol(end + to.size(), nullptr, 10));
}

TEST(FontConversionJob, ExportsPastTheLargestSideAreNamedWithTheGlyphsARowThatMakeThemFit) {
    // Margins make the cells large at little cost: a column of one glyph a row
    // passes the largest side downwards, one row of 95 wide cells sideways.
    struct Case {
        const char* name;
        int perRow, right, bottom, texture;
        bool sheetFails, pageFails;
    };
    const Case cases[] = {
        {"within", 8, 3, 4, 1, false, false},
        {"tall", 1, 3, 400, 0, true, false},
        {"wide", 95, 350, 4, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = freshFolder((std::string("job_") + c.name).c_str());
        const std::string output = folder + c.name + ".fnt", sheet = folder + c.name + ".bmp";
        const std::string firstPage = folder + c.name + "00.bmp";
        // An older sheet of that name, from another conversion.
        const std::string older = "an older sheet";
        ASSERT_EQ(replaceFileContents(sheet.c_str(), older.data(), older.size()), 0);
        FontProjectSlot slot = latinSlot("IPAGothic", output);
        slot.exportBmp = 1;
        slot.glyphsPerRow = c.perRow;
        slot.marginRight = c.right;
        slot.marginBottom = c.bottom;
        FontConversionOutcome outcome;
        ASSERT_EQ(runFontConversionJob(slot, c.texture, nullptr, &outcome), 0);
        FontFile font = readFontFile(output);
        ASSERT_TRUE(font.valid) << "the font file is kept";
        ASSERT_EQ(font.glyphCount, 95);
        const int sheetWidth = c.perRow * font.cellWidth, sheetHeight = (94 / c.perRow + 1) * font.cellHeight;
        const std::string message = fontConversionMessage(outcome);
        int w = 0, h = 0;
        if (!c.sheetFails) {
            EXPECT_EQ(message, "");
            EXPECT_TRUE(outcome.failures.empty());
            bmpSize(sheet, &w, &h);
            EXPECT_EQ(w, sheetWidth);
            EXPECT_EQ(h, sheetHeight);
            bmpSize(firstPage, &w, &h);
            EXPECT_EQ(w, sheetWidth);
            EXPECT_EQ(h, sheetWidth);
            continue;
        }
        ASSERT_GT(std::max(sheetWidth, sheetHeight), 32767);
        EXPECT_TRUE(fileText(sheet) == older) << "the older sheet was changed";
        EXPECT_EQ(GetFileAttributesA(firstPage.c_str()), INVALID_FILE_ATTRIBUTES);
        char size[64];
        std::snprintf(size, sizeof size, "%d x %d", sheetWidth, sheetHeight);
        const std::string tooLarge = std::string("画像の大きさ ") + size + " が、BMP に書ける最大の辺 32767 を超えています。";
        const std::string notOurs = "同じ名前の古いファイルが残っていますが、この変換で出力したものではありません。";
        EXPECT_EQ(message.find("フォント ファイルは出力しましたが、次のファイルは出力できませんでした。"), 0u) << message;
        EXPECT_NE(message.find(sheet + "\n" + tooLarge + "\n" + notOurs), std::string::npos) << message;
        if (c.pageFails) {
            std::snprintf(size, sizeof size, "%d x %d", sheetWidth, sheetWidth);
            const std::string pageTooLarge = std::string("画像の大きさ ") + size + " が、BMP に書ける最大の辺 32767 を超えています。";
            EXPECT_NE(message.find(firstPage + "\n" + pageTooLarge + "\n\n"), std::string::npos) << message;
        }
        EXPECT_EQ(outcome.failures.size(), c.pageFails ? 2u : 1u);

        // The glyphs a row the message names make the sheet fit, and so its
        // pages, as wide as it is; one past them does not. (Tried without the
        // pages: near the largest side a page is a picture of 4 GB.)
        int first = 0, last = 0;
        namedFit(message, &first, &last);
        EXPECT_GT(first, 0) << message;
        if (first < 1) continue;
        const int outside = c.perRow < first ? first - 1 : last + 1;
        const struct {
            int perRow;
            bool fits;
        } tries[] = {{first, true}, {last, true}, {outside, false}};
        for (const auto& t : tries) {
            slot.glyphsPerRow = t.perRow;
            FontConversionOutcome again;
            EXPECT_EQ(runFontConversionJob(slot, 0, nullptr, &again), 0);
            EXPECT_EQ(again.failures.empty(), t.fits) << t.perRow << " a row: " << fontConversionMessage(again);
        }
    }
}

// The sheet and the pages take the font file's name, never a folder's: a
// dot in a folder's name, after a backslash or "/", starts no extension.
TEST(FontConverter, SheetAndPagesAreNamedAfterTheFontFile) {
    const struct {
        const char* output;
        const char* sheet;
        const char* page;
    } cases[] = {
        {"C:\\fonts\\title.fnt", "C:\\fonts\\title.bmp", "C:\\fonts\\title03.bmp"},
        {"title.fnt", "title.bmp", "title03.bmp"},
        {"C:\\my.fonts\\title", "C:\\my.fonts\\title.bmp", "C:\\my.fonts\\title03.bmp"},
        {"C:/my.fonts/title", "C:/my.fonts/title.bmp", "C:/my.fonts/title03.bmp"},
        {"C:\\my.fonts/title", "C:\\my.fonts/title.bmp", "C:\\my.fonts/title03.bmp"},
        {"C:/my.fonts/title.fnt", "C:/my.fonts/title.bmp", "C:/my.fonts/title03.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        char path[PATH_SIZE];
        ASSERT_EQ(fontSheetPath(c.output, path), 0);
        EXPECT_STREQ(path, c.sheet);
        ASSERT_EQ(fontPagePath(c.output, 3, path), 0);
        EXPECT_STREQ(path, c.page);
    }
}

TEST(FontConversionJob, RefusesAnOutputWhoseSheetIsTheFontFileAndWritesNothing) {
    // The sheet is the output path with ".bmp" for its extension: a font file
    // named *.bmp is its own sheet, whichever way the path names it.
    const std::string folder = lmtest::twoDriveFolder("font same file");
    ASSERT_FALSE(folder.empty());
    const std::string file = folder + "a long font name.bmp";
    const std::string users = "the user's picture";
    struct Row {
        std::string name, output;
    };
    std::vector<Row> rows;
    ASSERT_EQ(replaceFileContents(file.c_str(), users.data(), users.size()), 0);
    for (int alias = 0; alias < lmtest::ALIAS_COUNT; ++alias) {
        const lmtest::PathAlias a = static_cast<lmtest::PathAlias>(alias);
        rows.push_back(Row{lmtest::aliasName(a), lmtest::aliasOf(file, a)});
        ASSERT_FALSE(rows.back().output.empty()) << rows.back().name;
    }
    rows.push_back(Row{"a font file not there yet", folder + "a new font.BMP"});
    // The file system drops spaces at the end of a name: the font file is
    // written as "a new font.bmp", the sheet's own name.
    rows.push_back(Row{"a font file not there yet, a space at the end", folder + "a new font.bmp "});
    rows.push_back(Row{"the same through \"/\"", folder.substr(0, folder.size() - 1) + "/a new font.bmp  "});
    rows.push_back(Row{"the font file, a space at the end", file + " "});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name + ": " + row.output);
        FontProjectSlot slot = latinSlot("IPAGothic", row.output);
        slot.exportBmp = 1;
        FontConversionOutcome outcome;
        EXPECT_EQ(runFontConversionJob(slot, 1, nullptr, &outcome), 1);
        EXPECT_EQ(sameFile(outcome.sharedOutput.c_str(), row.output.c_str()), 1) << outcome.sharedOutput;
        EXPECT_EQ(fontConversionMessage(outcome), sameFileRefusal(outcome.sharedOutput.c_str()));
        EXPECT_TRUE(fileText(file) == users) << "the file was changed";
        // Nothing else in the folder: no font file, sheet, page or temporary file.
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        do {
            if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0)
                names.push_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
        EXPECT_EQ(names, std::vector<std::string>{"a long font name.bmp"});
    }
    deleteFolder(folder.c_str(), 1);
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
