// The font converter's work: a Windows font drawn glyph by glyph into the
// cells of a glyph sheet, written as a font file and optionally as a BMP and
// square texture pages; and the 32 projects of the Font Convert Module kept
// in savedata\tool_zeq32.sav.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SurfaceEngine;
class TextRenderer;
struct HWND__;

// The glyph sheet's surface in the converter's engine.
const int SURFACE_FONT_SHEET = 1000;

// One project: the font, the output file and the sheet's layout.
struct FontProjectSlot {
    char faceName[128];
    std::int32_t pointSize;
    std::int32_t weight;          // 400 normal, 700 bold
    std::int32_t italic;          // 0 or 1
    std::uint8_t pitchAndFamily;  // as the font chooser reports it; bit 0x2 variable pitch
    std::uint8_t charset;
    std::uint8_t reserved[2];
    char outputFile[260];         // the .fnt path
    std::int32_t exportBmp;
    std::int32_t rangeMask;       // CHAR_RANGE_ bits
    std::int32_t glyphsPerRow;
    std::int32_t marginLeft;
    std::int32_t marginTop;
    std::int32_t marginRight;
    std::int32_t marginBottom;
};

const int FONT_PROJECT_COUNT = 32;

// The settings file is this record, read and written in one piece.
struct FontProjects {
    std::uint32_t currentSlot;
    FontProjectSlot slots[FONT_PROJECT_COUNT];
};

static_assert(sizeof(FontProjectSlot) == 432, "font project layout");
static_assert(sizeof(FontProjects) == 13828, "font project file size");

// "select file.", "プロジェクト設定をセーブしました。", "フォントの変換に失敗しました。".
const char* fontConvertMessage(int n);

// The progress dialog's texts in order of use: reading the settings,
// converting, the BMP, the texture pages, then page n (a format taking n).
const char* fontConvertProgressText(int n);

void setDefaultFontProjects(FontProjects& projects);
// Reads programFolder + "savedata\tool_zeq32.sav"; the defaults when it cannot
// be opened. Whatever the file holds, the slot index is one of the 32 and
// every text ends inside its field.
void loadFontProjects(const char* programFolder, FontProjects& projects);
// Replaces the file with the record; 1 when it could not be written, the old
// one whole. path (PATH_SIZE bytes), when given, gets the file's path for a
// message.
int saveFontProjects(const char* programFolder, const FontProjects& projects, char* path = nullptr);

// For the Latin-1 codes 0xE1, 0xE9, 0xF3 and 0xFA: the base letter and the
// accent 0xB4; every other code is its own base with no accent (0).
void splitAcuteVowel(int code, int* base, int* accent);
// The face name as GDI takes it: at most 31 bytes, never half a character.
void fitFaceName(char* out, const char* face);

// The sheet's grid and what the font file needs beside it.
struct FontSheetLayout {
    int rangeMask;      // the slot's ranges, CHAR_RANGE_KANJI_2_EXT with CHAR_RANGE_KANJI_2
    int cellWidth;
    int cellHeight;
    int glyphCount;
    std::vector<std::int16_t> metrics;  // 4 per glyph; empty for a fixed-pitch font
};

// Draws every code of the slot's ranges into SURFACE_FONT_SHEET of engine.
// 1 when the layout is refused (glyphs per row below 1, a negative margin, a
// sheet too large to make) or the font cannot be made.
int drawFontSheet(SurfaceEngine& engine, TextRenderer& renderer, const FontProjectSlot& slot,
                  FontSheetLayout* layout);

// drawFontSheet, then the font file. 1 when the sheet cannot be drawn or the
// file cannot be written; the sheet stays in the engine either way.
int convertFont(SurfaceEngine& engine, TextRenderer& renderer, const FontProjectSlot& slot);

// Where the exports go: the output path without its extension + ".bmp", and
// + "%02d.bmp" for page n. 1 for an empty or overlong path.
int fontSheetPath(const char* outputFile, char* path);
int fontPagePath(const char* outputFile, int page, char* path);

// Why an export was not written.
enum FontExportFault {
    FONT_EXPORT_TOO_LARGE = 1,  // a side past the largest a picture file takes
    FONT_EXPORT_EMPTY,          // a side of 0: nothing was drawn
    FONT_EXPORT_NOT_MADE,       // no memory for the page
    FONT_EXPORT_NOT_WRITTEN,    // the file could not be written
    FONT_EXPORT_FOLDER,         // a folder has the file's name
    FONT_EXPORT_BAD_PATH,       // no name can be made from the output path
};

struct FontExportFailure {
    std::string path;
    int fault;
    int width, height;  // of the picture
    int olderFileLeft;  // a file of that name, not written by this conversion, is still there
};

// The sheet as a 32-bit BMP at fontSheetPath; 0 written. A failure is added
// to failures when given.
int writeFontSheetBmp(SurfaceEngine& engine, const char* outputFile,
                      std::vector<FontExportFailure>* failures = nullptr);
// The sheet cut into square pages as wide as it is, white with the sheet's
// alpha, each a 32-bit BMP at fontPagePath. progress (may be null) is the
// dialog whose text names each page. Returns the pages written; each page
// not written is added to failures when given.
int writeFontTexturePages(SurfaceEngine& engine, const char* outputFile, HWND__* progress,
                          std::vector<FontExportFailure>* failures = nullptr);

// What a conversion ended with.
struct FontConversionOutcome {
    int result = 1;            // 0 the font file was written
    std::string sharedOutput;  // set: an output is one file with another, nothing was written
    std::vector<FontExportFailure> failures;  // the BMP and pages not written
    // The sheet's grid, for the glyphs a row that make it fit.
    int glyphCount = 0, cellWidth = 0, cellHeight = 0;
};

// The whole conversion as the Font Convert Module runs it: the font file and,
// with the slot's exportBmp, the sheet's BMP and, with exportTexture too, its
// pages. Every output is checked against the others first; where two are one
// file nothing is written. progress (may be null) shows the steps. Returns
// outcome->result.
int runFontConversionJob(const FontProjectSlot& slot, int exportTexture, HWND__* progress,
                         FontConversionOutcome* outcome);

// The glyphs a row whose sheet and pages keep both sides within the largest
// a picture file takes: 0 and the range from first to last, or 1 when no
// number of glyphs a row makes them fit.
int fittingGlyphsPerRow(int glyphCount, int cellWidth, int cellHeight, int* first, int* last);

// What the module says when the conversion ends: the refusal of an output
// that is another, the failure of the font file, the exports not written and
// why; empty when everything was written.
std::string fontConversionMessage(const FontConversionOutcome& outcome);
