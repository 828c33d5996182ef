// The font converter's work: a Windows font drawn glyph by glyph into the
// cells of a glyph sheet, written as a font file and optionally as a BMP and
// square texture pages; and the 32 projects of the Font Convert Module kept
// in savedata\tool_zeq32.sav.
#pragma once

#include <cstdint>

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
// Replaces the file with the record; 1 when it could not be written.
int saveFontProjects(const char* programFolder, const FontProjects& projects);

// For the Latin-1 codes 0xE1, 0xE9, 0xF3 and 0xFA: the base letter and the
// accent 0xB4; every other code is its own base with no accent (0).
void splitAcuteVowel(int code, int* base, int* accent);
// The face name as GDI takes it: at most 31 bytes, never half a character.
void fitFaceName(char* out, const char* face);

// Draws every code of the slot's ranges into SURFACE_FONT_SHEET of engine and
// writes the font file. 1 when the layout is refused (glyphs per row below
// 1, a negative margin, a sheet too large), the font cannot be made or the
// file cannot be written; the sheet stays in the engine either way.
int convertFont(SurfaceEngine& engine, TextRenderer& renderer, const FontProjectSlot& slot);

// The sheet as a 32-bit BMP at the output path with ".bmp" for its extension.
int writeFontSheetBmp(SurfaceEngine& engine, const char* outputFile);
// The sheet cut into square pages as wide as it is, white with the sheet's
// alpha, each a 32-bit BMP named output path without extension + "%02d.bmp".
// progress (may be null) is the dialog whose text names each page. Returns
// the pages written.
int writeFontTexturePages(SurfaceEngine& engine, const char* outputFile, HWND__* progress);
