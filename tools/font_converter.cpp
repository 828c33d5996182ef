/*
 * Draws a Windows font into a sheet of equal cells and turns that sheet into a font file, a BMP
 * and square texture pages; it also loads and saves the project record. runFontConversionJob
 * drives the conversion: it checks the output names, drawFontSheet measures and then draws the
 * glyphs, and the writers read the result back. What they share is the surface SURFACE_FONT_SHEET
 * in one engine and the FontSheetLayout beside it, so the sheet has to be drawn before a writer
 * runs. Exports that fail are gathered in a list, which fontConversionMessage later puts into
 * words.
 */
#include "tools/font_converter.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/gdi_font.h"
#include "core/sjis_string.h"
#include "formats/codec_support.h"
#include "resources/dev_tool_dialogs.h"
#include "shell/messages.h"
#include "surface/font_file_writer.h"
#include "surface/surface_engine.h"
#include "surface/text_renderer.h"

namespace {

const char* const FONT_CONVERT_MESSAGES[] = {
    "select file.",
    "プロジェクト設定をセーブしました。",
    "フォントの変換に失敗しました。",
};

const char* const FONT_PROGRESS_TEXTS[] = {
    "設定を取得しています。\n\nしばらくお待ちください。",
    "フォントを変換しています。\n\nしばらくお待ちください。",
    "BMP を出力しています。\n\nしばらくお待ちください。",
    "テクスチャーを出力しています。\n\nしばらくお待ちください。",
    "テクスチャー (%d) を出力しています。\n\nしばらくお待ちください。",
};

const char SETTINGS_FILE[] = "savedata\\tool_zeq32.sav";
// The converter's second surface: a copy of the sheet, a texture page.
const int SHEET_WORK_SURFACE = 3;
const int SHIFT_JIS_CHARSET_ID = 128;
// One of these bits in a slot's mask is enough for drawFontSheet to ask for the Shift-JIS charset
// in place of the slot's own.
const int DOUBLE_BYTE_RANGES = CHAR_RANGE_KANA | CHAR_RANGE_NON_KANJI | CHAR_RANGE_KANJI_1 | CHAR_RANGE_KANJI_2;
const int ACUTE_ACCENT = 0xB4;

int settingsPath(const char* programFolder, char* out) { return pathBelowFolder(programFolder, SETTINGS_FILE, out); }

// The code as the text GDI is asked about: one byte, or two with the lead first.
void codeText(int range, int code, char* text) {
    // Code 0x82A0 in a two-byte range becomes the bytes 0x82, 0xA0 and a terminator, so text needs
    // room for three bytes.
    if (TextRenderer::rangeCharBytes(range) == 2) {
        text[0] = static_cast<char>(code >> 8);
        text[1] = static_cast<char>(code & 0xFF);
        text[2] = 0;
    } else {
        text[0] = static_cast<char>(code);
        text[1] = 0;
    }
}

// The glyph's text and, in the Latin extension, the accent drawn over it.
void glyphText(int range, int code, char* text, int* accent) {
    *accent = 0;
    // Code 0xE9 leaves here as the text "e" with accent 0xB4. The two are drawn one after the
    // other into the same cell.
    if (range == 6) {
        int base = code;
        splitAcuteVowel(code, &base, accent);
        codeText(range, base, text);
    } else {
        codeText(range, code, text);
    }
}

struct GlyphSize {
    int width, height, offsetX, offsetY;
};

GlyphSize measureGlyph(HDC dc, const char* text) {
    // This zero size is also the answer for a blank, which therefore never widens the cell and
    // gets a width of 0 in the metrics.
    GlyphSize size = {0, 0, 0, 0};
    // Each FIXED holds its fraction first and its whole part second, so {0, 1} is 1.0 and the
    // glyph is neither scaled nor turned.
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS metrics = {};
    // Through unsigned char, because a plain char of 0x80 or more could be negative and would
    // spoil the code when widened.
    UINT code = static_cast<unsigned char>(text[0]);
    int length = 1;
    if (text[1]) {
        code = code << 8 | static_cast<unsigned char>(text[1]);
        length = 2;
    }
    // With no buffer given, GDI returns just the byte count of the bitmap but still fills in
    // metrics, which is what is wanted here.
    DWORD bytes = GetGlyphOutlineA(dc, code, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity);
    // No bitmap (a blank) or no glyph at all: nothing to measure.
    if (bytes == 0 || bytes == GDI_ERROR) return size;
    SIZE extent = {};
    // The size is the text extent, meaning the advance and the line height, not the box of inked
    // pixels. Glyphs of one font thus share a baseline inside their cells.
    GetTextExtentPoint32A(dc, text, length, &extent);
    size.width = extent.cx;
    size.height = extent.cy;
    // Only an origin left of or below zero is kept: -2 gives an offset of -2, while 3 gives 0.
    size.offsetX = metrics.gmptGlyphOrigin.x < 0 ? metrics.gmptGlyphOrigin.x : 0;
    size.offsetY = metrics.gmptGlyphOrigin.y < 0 ? metrics.gmptGlyphOrigin.y : 0;
    return size;
}

// The memory device context and font the converter measures and draws with.
class GlyphDevice {
public:
    GlyphDevice() : dc_(CreateCompatibleDC(nullptr)), font_(nullptr, 0) {}
    // The order matters: GDI does not delete a font that is still selected, so the font leaves the
    // device context first, then is destroyed, and the context goes last. The early returns of
    // drawFontSheet rely on this clean-up.
    ~GlyphDevice() {
        font_.restore(dc_);
        font_.destroy();
        if (dc_) DeleteDC(dc_);
    }
    // A copy would hold the same device context and delete it a second time.
    GlyphDevice(const GlyphDevice&) = delete;
    GlyphDevice& operator=(const GlyphDevice&) = delete;

    // Returns 1 with nothing selected when there is no device context or the font cannot be made.
    // After 0 the font stays selected until restore or the destructor.
    int select(const char* face, const FontProjectSlot& slot, int charset) {
        if (!dc_) return 1;
        if (font_.create(dc_, face, slot.pointSize, slot.weight, slot.italic, slot.pitchAndFamily, 0, charset) != 0)
            return 1;
        font_.select(dc_);
        return 0;
    }
    void restore() { font_.restore(dc_); }
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    GdiFont font_;
};

}  // namespace

const char* fontConvertMessage(int n) { return FONT_CONVERT_MESSAGES[n]; }

// n is used as an index unchecked, so it must be 0 to 4. Text 4 is a pattern and has to go through
// snprintf with the page number.
const char* fontConvertProgressText(int n) { return FONT_PROGRESS_TEXTS[n]; }

void setDefaultFontProjects(FontProjects& projects) {
    // Clearing first leaves the names empty and the margins 0, and gives the reserved and padding
    // bytes a fixed value, since the record is saved as raw memory.
    std::memset(&projects, 0, sizeof projects);
    for (FontProjectSlot& slot : projects.slots) {
        slot.pointSize = 22;
        slot.weight = 400;
        slot.rangeMask = CHAR_RANGE_LATIN | DOUBLE_BYTE_RANGES;
        slot.glyphsPerRow = 16;
    }
}

void loadFontProjects(const char* programFolder, FontProjects& projects) {
    char path[PATH_SIZE];
    std::vector<unsigned char> bytes;
    if (settingsPath(programFolder, path) != 0 || readWholeFile(path, bytes, 0, sizeof projects) != 0) {
        setDefaultFontProjects(projects);
        return;
    }
    // A file shorter than the record fills only its front, and the fields behind it stay 0 rather
    // than holding leftovers.
    std::memset(&projects, 0, sizeof projects);
    std::memcpy(&projects, bytes.data(), bytes.size());
    // currentSlot is unsigned, so this one comparison also catches a value that was stored as
    // negative.
    if (projects.currentSlot >= FONT_PROJECT_COUNT) projects.currentSlot = 0;
    for (FontProjectSlot& slot : projects.slots) {
        // A name that fills its whole field in the file would have no terminator, and later string
        // calls would run on into the next field.
        slot.faceName[sizeof slot.faceName - 1] = 0;
        slot.outputFile[sizeof slot.outputFile - 1] = 0;
    }
}

int saveFontProjects(const char* programFolder, const FontProjects& projects, char* path) {
    char own[PATH_SIZE];
    // The path has to be built somewhere even when the caller does not ask for it.
    if (!path) path = own;
    if (settingsPath(programFolder, path) != 0) return 1;
    return replaceFileContents(path, &projects, sizeof projects);
}

void splitAcuteVowel(int code, int* base, int* accent) {
    *base = code;
    *accent = 0;
    switch (code) {
    case 0xE1: *base = 'a'; break;
    case 0xE9: *base = 'e'; break;
    case 0xF3: *base = 'o'; break;
    case 0xFA: *base = 'u'; break;
    default: return;
    }
    *accent = ACUTE_ACCENT;
}

// Counts whole characters until the next one would pass 31 bytes. After 30 single bytes a two-byte
// character would make 32, so the copy stops at 30. out must hold LF_FACESIZE bytes.
void fitFaceName(char* out, const char* face) {
    const int limit = LF_FACESIZE - 1;
    int n = 0;
    while (face[n]) {
        // A lead byte right before the terminator counts as one byte, otherwise the loop would
        // step over the end of the string.
        int step = isLeadByte(static_cast<unsigned char>(face[n])) && face[n + 1] ? 2 : 1;
        if (n + step > limit) break;
        n += step;
    }
    std::memcpy(out, face, static_cast<size_t>(n));
    out[n] = 0;
}

// Works in two passes over the same ranges and codes in the same order: the first finds the
// largest glyph, which fixes the cell, and the second draws. The running index ties a glyph's
// metrics to its cell, so a change to one loop must be made in the other. The grid numbers in
// layout stay 0 unless the whole function succeeds.
int drawFontSheet(SurfaceEngine& engine, TextRenderer& renderer, const FontProjectSlot& slot,
                  FontSheetLayout* layout) {
    layout->rangeMask = 0;
    layout->cellWidth = layout->cellHeight = layout->glyphCount = 0;
    layout->metrics.clear();
    const int perRow = slot.glyphsPerRow;
    const int left = slot.marginLeft, top = slot.marginTop, right = slot.marginRight, bottom = slot.marginBottom;
    // Checked before anything else because perRow divides below.
    if (perRow < 1 || left < 0 || top < 0 || right < 0 || bottom < 0) return 1;

    char face[LF_FACESIZE];
    fitFaceName(face, slot.faceName);
    // Drops bits beyond the known ranges, which the loops below would never visit.
    int mask = slot.rangeMask & ((1 << CHAR_RANGE_COUNT) - 1);
    const int charset = (mask & DOUBLE_BYTE_RANGES) ? SHIFT_JIS_CHARSET_ID : slot.charset;
    GlyphDevice device;
    if (device.select(face, slot, charset) != 0) return 1;
    HDC dc = device.dc();

    // Added before counting, so that the count, the sheet and the mask handed to the font file
    // agree on the extra range.
    if (mask & CHAR_RANGE_KANJI_2) mask |= CHAR_RANGE_KANJI_2_EXT;
    // This count sizes both the metrics and the rows, so it must equal the number of steps the
    // loops below take.
    const int count = TextRenderer::countGlyphs(mask, CHAR_RANGE_COUNT);
    // Rounds up: 100 glyphs at 16 a row make 6 full rows and a seventh for the last 4.
    const int rows = count / perRow + (count % perRow ? 1 : 0);
    std::vector<int16_t>& metrics = layout->metrics;
    // Only variable-pitch fonts carry an advance per glyph.
    if (slot.pitchAndFamily & 0x2) metrics.assign(static_cast<size_t>(count) * 4, 0);

    int widest = 0, tallest = 0, index = 0;
    char text[4];
    int accent = 0;
    for (int range = 0; range < CHAR_RANGE_COUNT; ++range) {
        if (!(mask & (1 << range))) continue;
        const int last = TextRenderer::rangeBound(range, 1);
        for (int code = TextRenderer::rangeBound(range, 0); code <= last; ++code, ++index) {
            // The accent is not used in this pass; an accented vowel is measured by its base
            // letter alone.
            glyphText(range, code, text, &accent);
            GlyphSize size = measureGlyph(dc, text);
            if (size.width > widest) widest = size.width;
            if (size.height > tallest) tallest = size.height;
            // Empty metrics also tell writeSheetFontFile that the font has a fixed pitch.
            if (!metrics.empty()) {
                int16_t* m = &metrics[static_cast<size_t>(index) * 4];
                m[0] = static_cast<int16_t>(size.width);
                m[1] = 0;
                m[2] = static_cast<int16_t>(size.offsetX);
                m[3] = static_cast<int16_t>(size.offsetY);
            }
        }
    }

    // Summed in 64 bits, since two large margins could overflow an int. The sheet's sides are
    // compared with INT_MAX before they are narrowed. A 24 x 30 cell with 16 a row and 7 rows
    // gives a sheet of 384 x 210.
    const long long cellWidth = static_cast<long long>(left) + widest + right;
    const long long cellHeight = static_cast<long long>(top) + tallest + bottom;
    const long long sheetWidth = cellWidth * perRow, sheetHeight = cellHeight * rows;
    if (sheetWidth > INT_MAX || sheetHeight > INT_MAX) return 1;
    const int w = static_cast<int>(sheetWidth), h = static_cast<int>(sheetHeight);
    if (engine.createSurface(SURFACE_FONT_SHEET, w, h, 1) != 0) return 1;
    Surface* sheet = engine.findSurface(SURFACE_FONT_SHEET);
    if (!sheet) return 1;

    // The renderer is lent the sheet's pixels and the device context. Both are taken back after
    // the drawing, because the context ends with this function while the renderer lives on.
    renderer.setTarget(sheet->pixels, w, h);
    renderer.setFont(dc);
    TextStyle style;
    std::memset(&style, 0, sizeof style);
    // The left and top margins shift the glyph inside its cell; the right and bottom ones only
    // make the cell larger.
    style.offsetX = left;
    style.offsetY = top;
    style.color = 0xFFFFFF;
    index = 0;
    for (int range = 0; range < CHAR_RANGE_COUNT; ++range) {
        if (!(mask & (1 << range))) continue;
        // A code of a single-byte range is one character even where it is a
        // lead byte (0xED of the Latin extension): GDI is asked for it alone,
        // as the measuring pass asked.
        renderer.setCharsetMode(TextRenderer::rangeCharBytes(range) == 1 ? 1 : 0);
        const int last = TextRenderer::rangeBound(range, 1);
        for (int code = TextRenderer::rangeBound(range, 0); code <= last; ++code, ++index) {
            // Glyph 18 with 16 a row lands in column 2 of row 1, which for a 24 x 30 cell is x 48,
            // y 30.
            const int x = static_cast<int>(cellWidth * (index % perRow));
            const int y = static_cast<int>(cellHeight * (index / perRow));
            glyphText(range, code, text, &accent);
            renderer.drawTextWithEffects(x, y, text, &style);
            // The accent goes to the same x and y as its base letter, so it takes no cell of its
            // own and does not move the index.
            if (accent) {
                char mark[2] = {static_cast<char>(accent), 0};
                renderer.drawTextWithEffects(x, y, mark, &style);
            }
        }
    }
    device.restore();
    renderer.setTarget(nullptr, 0, 0);
    renderer.setFont(nullptr);
    renderer.setCharsetMode(0);

    // When the copy cannot be made the sheet is kept as drawn and the result is still 0. The copy
    // is deleted at once because writeFontTexturePages uses the same surface number for its pages.
    if (engine.createSurface(SHEET_WORK_SURFACE, w, h, 0) == 0) {
        engine.blit(blitRequest(SHEET_WORK_SURFACE, SURFACE_FONT_SHEET, 0, 0, w, h, OP_COPY));
        BlitRequest blend = blitRequest(SURFACE_FONT_SHEET, SHEET_WORK_SURFACE, 0, 0, w, h, OP_ALPHA_BLEND);
        blend.p2 = ALPHA_KEEP;
        engine.blit(blend);
        engine.deleteSurface(SHEET_WORK_SURFACE);
    }
    layout->rangeMask = mask;
    layout->cellWidth = static_cast<int>(cellWidth);
    layout->cellHeight = static_cast<int>(cellHeight);
    layout->glyphCount = count;
    return 0;
}

namespace {

// The pixels go by surface number, so the sheet must still be in the engine. A null metrics
// pointer stands for a fixed-pitch font.
int writeSheetFontFile(SurfaceEngine& engine, const char* outputFile, const FontSheetLayout& layout) {
    const int16_t* metrics = layout.metrics.empty() ? nullptr : layout.metrics.data();
    return writeFontFile(&engine, SURFACE_FONT_SHEET, outputFile, layout.rangeMask, layout.cellWidth,
                         layout.cellHeight, layout.glyphCount, metrics);
}

}  // namespace

int convertFont(SurfaceEngine& engine, TextRenderer& renderer, const FontProjectSlot& slot) {
    FontSheetLayout layout;
    if (drawFontSheet(engine, renderer, slot, &layout) != 0) return 1;
    return writeSheetFontFile(engine, slot.outputFile, layout);
}

namespace {

// The output path without its extension; 1 for an empty or overlong path.
int outputStem(const char* outputFile, char* stem) {
    // The length is tested before strcpy, as stem holds no more than PATH_SIZE bytes with the
    // terminator.
    size_t length = std::strlen(outputFile);
    if (length == 0 || length >= static_cast<size_t>(PATH_SIZE)) return 1;
    std::strcpy(stem, outputFile);
    return changeNameExtension(stem, "");
}

}  // namespace

int fontSheetPath(const char* outputFile, char* path) {
    char stem[PATH_SIZE];
    if (outputStem(outputFile, stem) != 0) return 1;
    // snprintf returns the length the full text would have had, so PATH_SIZE or more means the
    // name was cut and must not be used.
    return std::snprintf(path, PATH_SIZE, "%s.bmp", stem) >= PATH_SIZE ? 1 : 0;
}

int fontPagePath(const char* outputFile, int page, char* path) {
    char stem[PATH_SIZE];
    if (outputStem(outputFile, stem) != 0) return 1;
    // Page 3 of "font.fnt" is "font03.bmp". Two digits are the least, not the most: page 100 gives
    // "font100.bmp".
    return std::snprintf(path, PATH_SIZE, "%s%02d.bmp", stem, page) >= PATH_SIZE ? 1 : 0;
}

namespace {

// Looks at the disk at the moment of the call, so it belongs right after the failed attempt.
void addFailure(std::vector<FontExportFailure>* failures, const char* path, int fault, int width, int height) {
    if (!failures) return;
    FontExportFailure failure;
    failure.path = path;
    failure.fault = fault;
    failure.width = width;
    failure.height = height;
    const DWORD attributes = GetFileAttributesA(path);
    // The invalid value has every bit set, the directory bit included, so it has to be ruled out
    // first.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A folder in the way explains only a failed write; a fault found earlier, such as a
        // picture too large, keeps its own reason.
        if (fault == FONT_EXPORT_NOT_WRITTEN) failure.fault = FONT_EXPORT_FOLDER;
        failure.olderFileLeft = 0;
    } else {
        // Every write goes through a file beside the target: a file there now
        // is one from before.
        failure.olderFileLeft = attributes != INVALID_FILE_ATTRIBUTES;
    }
    failures->push_back(failure);
}

// The fault of a picture of this size before any work, or 0.
int sizeFault(int width, int height) {
    if (width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE) return FONT_EXPORT_TOO_LARGE;
    if (width < 1 || height < 1) return FONT_EXPORT_EMPTY;
    return 0;
}

}  // namespace

int writeFontSheetBmp(SurfaceEngine& engine, const char* outputFile, std::vector<FontExportFailure>* failures) {
    char path[PATH_SIZE];
    if (fontSheetPath(outputFile, path) != 0) {
        addFailure(failures, outputFile, FONT_EXPORT_BAD_PATH, 0, 0);
        return 1;
    }
    int w = 0, h = 0;
    if (engine.getSize(SURFACE_FONT_SHEET, &w, &h) != 0) return 1;
    if (int fault = sizeFault(w, h)) {
        addFailure(failures, path, fault, w, h);
        return 1;
    }
    if (engine.saveSurface(SURFACE_FONT_SHEET, path, 32, nullptr) == 0) return 0;
    addFailure(failures, path, FONT_EXPORT_NOT_WRITTEN, w, h);
    return 1;
}

int writeFontTexturePages(SurfaceEngine& engine, const char* outputFile, HWND__* progress,
                          std::vector<FontExportFailure>* failures) {
    int w = 0, h = 0;
    // A width of 0 would divide by zero in the page count below.
    if (engine.getSize(SURFACE_FONT_SHEET, &w, &h) != 0 || w < 1) return 0;
    char path[PATH_SIZE];
    // Tried once before the loop, so an unusable path is reported a single time and not for each
    // page.
    if (fontPagePath(outputFile, 0, path) != 0) {
        addFailure(failures, outputFile, FONT_EXPORT_BAD_PATH, 0, 0);
        return 0;
    }
    // A sheet 1000 wide and 2500 high gives 3 pages, the last one partly filled.
    const int pages = h / w + (h % w ? 1 : 0);
    // A page is as tall as the sheet is wide: past the largest side none is
    // made, which would also take w x w pixels of memory for nothing.
    const int fault = sizeFault(w, w);
    int written = 0;
    for (int i = 0; i < pages; ++i) {
        if (progress) {
            char text[256];
            std::snprintf(text, sizeof text, fontConvertProgressText(4), i);
            SetDlgItemTextA(progress, IDC_FONT_PROGRESS_TEXT, text);
        }
        // Can still fail after page 0 passed, since the name grows by a digit at page 100. Later
        // names are no shorter, so the loop ends.
        if (fontPagePath(outputFile, i, path) != 0) {
            addFailure(failures, outputFile, FONT_EXPORT_BAD_PATH, 0, 0);
            break;
        }
        // Goes on rather than stopping, so that each page is listed with its own path.
        if (fault) {
            addFailure(failures, path, fault, w, w);
            continue;
        }
        if (engine.createSurface(SHEET_WORK_SURFACE, w, w, 1) != 0) {
            addFailure(failures, path, FONT_EXPORT_NOT_MADE, w, w);
            continue;
        }
        const int firstRow = i * w;
        // For 1000 x 2500, page 2 starts at row 2000 and copies the 500 rows that are left.
        const int rowCount = h - firstRow < w ? h - firstRow : w;
        BlitRequest copy = blitRequest(SHEET_WORK_SURFACE, SURFACE_FONT_SHEET, 0, 0, w, rowCount, OP_COPY);
        copy.srcY = firstRow;
        engine.blit(copy);
        // Must follow the copy: the copy brings the sheet's alpha, and the fill then turns the
        // colours white. The other way round the sheet's own colours would return.
        engine.fillRgb(SHEET_WORK_SURFACE, 255, 255, 255);
        if (engine.saveSurface(SHEET_WORK_SURFACE, path, 32, nullptr) == 0) ++written;
        else addFailure(failures, path, FONT_EXPORT_NOT_WRITTEN, w, w);
        engine.deleteSurface(SHEET_WORK_SURFACE);
    }
    return written;
}

namespace {

void showProgress(HWND progress, int n) {
    if (progress) SetDlgItemTextA(progress, IDC_FONT_PROGRESS_TEXT, fontConvertProgressText(n));
}

}  // namespace

int runFontConversionJob(const FontProjectSlot& slot, int exportTexture, HWND__* progress,
                         FontConversionOutcome* outcome) {
    *outcome = FontConversionOutcome();
    showProgress(progress, 0);
    std::vector<std::string> outputs(1, slot.outputFile);
    char path[PATH_SIZE];
    // A sheet name that cannot be made is merely left out of the comparison; writeFontSheetBmp
    // reports it later.
    if (slot.exportBmp && fontSheetPath(slot.outputFile, path) == 0) outputs.push_back(path);
    // The font file and the sheet are known before any glyph is drawn.
    int shared = firstSharedFile(outputs, std::vector<std::string>());
    // A negative value means no clash; otherwise it is the index of the output to name in the
    // refusal.
    if (shared >= 0) {
        outcome->sharedOutput = outputs[static_cast<size_t>(shared)];
        return outcome->result = 1;
    }
    showProgress(progress, 1);
    SurfaceEngine engine(0, 0, 32);
    TextRenderer renderer(512);
    FontSheetLayout layout;
    if (drawFontSheet(engine, renderer, slot, &layout) != 0) {
        engine.deleteSurface(SURFACE_FONT_SHEET);
        return outcome->result = 1;
    }
    // Kept for fontConversionMessage, which works out from them how many glyphs a row would fit.
    outcome->glyphCount = layout.glyphCount;
    outcome->cellWidth = layout.cellWidth;
    outcome->cellHeight = layout.cellHeight;
    int w = 0, h = 0;
    engine.getSize(SURFACE_FONT_SHEET, &w, &h);
    // Pages need both switches, and the width test protects the division below.
    const int exportPages = slot.exportBmp && exportTexture && w > 0;
    if (exportPages) {
        // The pages are known once the sheet's size is.
        const int pages = h / w + (h % w ? 1 : 0);
        for (int i = 0; i < pages && fontPagePath(slot.outputFile, i, path) == 0; ++i) outputs.push_back(path);
        // The second check covers the whole list again, and it comes before the first write so
        // that a refusal leaves the disk untouched.
        shared = firstSharedFile(outputs, std::vector<std::string>());
        if (shared >= 0) {
            outcome->sharedOutput = outputs[static_cast<size_t>(shared)];
            engine.deleteSurface(SURFACE_FONT_SHEET);
            return outcome->result = 1;
        }
    }
    // The result speaks for the font file alone. The exports are tried even if it failed, and
    // their troubles go to failures.
    outcome->result = writeSheetFontFile(engine, slot.outputFile, layout);
    if (slot.exportBmp) {
        showProgress(progress, 2);
        writeFontSheetBmp(engine, slot.outputFile, &outcome->failures);
        if (exportPages) {
            showProgress(progress, 3);
            writeFontTexturePages(engine, slot.outputFile, progress, &outcome->failures);
        }
    }
    engine.deleteSurface(SURFACE_FONT_SHEET);
    return outcome->result;
}

// The width limits how many glyphs fit in a row and the height how few. If the largest side were
// 1000, 500 glyphs of 20 x 30 would allow at most 50 a row and 33 rows, so the answer would be 16
// to 50. Pages are as wide as the sheet, so the width limit covers them too.
int fittingGlyphsPerRow(int glyphCount, int cellWidth, int cellHeight, int* first, int* last) {
    *first = *last = 0;
    if (glyphCount < 1 || cellWidth < 1 || cellHeight < 1) return 1;
    // As wide as the largest side allows, no wider than all glyphs in one row.
    const int widest = std::min(MAX_PICTURE_SIDE / cellWidth, glyphCount);
    const int rowsAllowed = MAX_PICTURE_SIDE / cellHeight;
    // A cell higher than the limit allows 0 rows, which would divide by zero in the next step.
    if (widest < 1 || rowsAllowed < 1) return 1;
    // The fewest glyphs a row that keep the rows within the height.
    const long long fewest = (static_cast<long long>(glyphCount) + rowsAllowed - 1) / rowsAllowed;
    if (fewest > widest) return 1;
    *first = static_cast<int>(fewest);
    *last = widest;
    return 0;
}

namespace {

// At most this many files are named; the rest are counted.
const size_t NAMED_FAILURES = 8;

// The pattern may take up to three ints and nothing else; arguments it does not use are ignored.
// Text beyond 511 bytes is cut.
std::string format(const char* pattern, int a, int b = 0, int c = 0) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

std::string faultText(const FontExportFailure& failure) {
    switch (failure.fault) {
    case FONT_EXPORT_TOO_LARGE:
        return format("画像の大きさ %d x %d が、BMP に書ける最大の辺 %d を超えています。", failure.width,
                      failure.height, MAX_PICTURE_SIDE);
    case FONT_EXPORT_EMPTY:
        return format("画像の大きさが %d x %d で、書き出すものがありません。", failure.width, failure.height);
    case FONT_EXPORT_NOT_MADE:
        return format("%d x %d の画像を作るメモリが足りません。", failure.width, failure.height);
    case FONT_EXPORT_FOLDER: return "同じ名前のフォルダーがあります。";
    case FONT_EXPORT_BAD_PATH: return "出力ファイルの名前からファイル名を作れません。";
    default: return "ファイルを書き込めませんでした (使用中か、書き込みが許されていないか、メモリが足りません)。";
    }
}

}  // namespace

// A shared output is told alone, as nothing was written then. Otherwise the font file's failure
// comes first, then the exports, then advice on the glyphs a row.
std::string fontConversionMessage(const FontConversionOutcome& outcome) {
    if (!outcome.sharedOutput.empty()) return sameFileRefusal(outcome.sharedOutput.c_str());
    std::string text;
    if (outcome.result != 0) text = fontConvertMessage(2);
    if (outcome.failures.empty()) return text;
    text += outcome.result != 0 ? "\n\n次のファイルも出力できませんでした。"
                                : "フォント ファイルは出力しましたが、次のファイルは出力できませんでした。";
    int tooLarge = 0;
    for (size_t i = 0; i < outcome.failures.size(); ++i) {
        const FontExportFailure& failure = outcome.failures[i];
        // Noted before the limit on named files applies, so the advice appears even if the picture
        // too large is the ninth or later.
        tooLarge |= failure.fault == FONT_EXPORT_TOO_LARGE;
        if (i >= NAMED_FAILURES) continue;
        text += "\n\n" + failure.path + "\n" + faultText(failure);
        if (failure.olderFileLeft)
            text += "\n同じ名前の古いファイルが残っていますが、この変換で出力したものではありません。";
    }
    // With 11 failures, 8 are named and this line counts the other 3.
    if (outcome.failures.size() > NAMED_FAILURES)
        text += format("\n\nほかに %d 個のファイルも出力できませんでした。",
                       static_cast<int>(outcome.failures.size() - NAMED_FAILURES));
    if (tooLarge) {
        int first = 0, last = 0;
        if (fittingGlyphsPerRow(outcome.glyphCount, outcome.cellWidth, outcome.cellHeight, &first, &last) != 0)
            text += "\n\n1 行の文字数 (count x) をどう変えても収まりません。ポイントか余白を小さくするか、"
                    "文字の範囲を減らしてください。";
        else if (first == last)
            text += format("\n\n1 行の文字数 (count x) を %d にすると収まります。", first);
        else
            text += format("\n\n1 行の文字数 (count x) を %d から %d にすると収まります。", first, last);
    }
    return text;
}
