#include "tools/font_converter.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/file_system.h"
#include "core/gdi_font.h"
#include "core/sjis_string.h"
#include "resources/dev_tool_dialogs.h"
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
const int DOUBLE_BYTE_RANGES = CHAR_RANGE_KANA | CHAR_RANGE_NON_KANJI | CHAR_RANGE_KANJI_1 | CHAR_RANGE_KANJI_2;
const int ACUTE_ACCENT = 0xB4;

int settingsPath(const char* programFolder, char* out) {
    int length = std::snprintf(out, PATH_SIZE, "%s%s", programFolder, SETTINGS_FILE);
    return length < 0 || length >= PATH_SIZE ? 1 : 0;
}

// The code as the text GDI is asked about: one byte, or two with the lead first.
void codeText(int range, int code, char* text) {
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
    GlyphSize size = {0, 0, 0, 0};
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS metrics = {};
    UINT code = static_cast<unsigned char>(text[0]);
    int length = 1;
    if (text[1]) {
        code = code << 8 | static_cast<unsigned char>(text[1]);
        length = 2;
    }
    DWORD bytes = GetGlyphOutlineA(dc, code, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity);
    // No bitmap (a blank) or no glyph at all: nothing to measure.
    if (bytes == 0 || bytes == GDI_ERROR) return size;
    SIZE extent = {};
    GetTextExtentPoint32A(dc, text, length, &extent);
    size.width = extent.cx;
    size.height = extent.cy;
    size.offsetX = metrics.gmptGlyphOrigin.x < 0 ? metrics.gmptGlyphOrigin.x : 0;
    size.offsetY = metrics.gmptGlyphOrigin.y < 0 ? metrics.gmptGlyphOrigin.y : 0;
    return size;
}

// The memory device context and font the converter measures and draws with.
class GlyphDevice {
public:
    GlyphDevice() : dc_(CreateCompatibleDC(nullptr)), font_(nullptr, 0) {}
    ~GlyphDevice() {
        font_.restore(dc_);
        font_.destroy();
        if (dc_) DeleteDC(dc_);
    }
    GlyphDevice(const GlyphDevice&) = delete;
    GlyphDevice& operator=(const GlyphDevice&) = delete;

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

const char* fontConvertProgressText(int n) { return FONT_PROGRESS_TEXTS[n]; }

void setDefaultFontProjects(FontProjects& projects) {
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
    std::memset(&projects, 0, sizeof projects);
    std::memcpy(&projects, bytes.data(), bytes.size());
    if (projects.currentSlot >= FONT_PROJECT_COUNT) projects.currentSlot = 0;
    for (FontProjectSlot& slot : projects.slots) {
        slot.faceName[sizeof slot.faceName - 1] = 0;
        slot.outputFile[sizeof slot.outputFile - 1] = 0;
    }
}

int saveFontProjects(const char* programFolder, const FontProjects& projects) {
    char path[PATH_SIZE];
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

void fitFaceName(char* out, const char* face) {
    const int limit = LF_FACESIZE - 1;
    int n = 0;
    while (face[n]) {
        int step = isLeadByte(static_cast<unsigned char>(face[n])) && face[n + 1] ? 2 : 1;
        if (n + step > limit) break;
        n += step;
    }
    std::memcpy(out, face, static_cast<size_t>(n));
    out[n] = 0;
}

int convertFont(SurfaceEngine& engine, TextRenderer& renderer, const FontProjectSlot& slot) {
    const int perRow = slot.glyphsPerRow;
    const int left = slot.marginLeft, top = slot.marginTop, right = slot.marginRight, bottom = slot.marginBottom;
    if (perRow < 1 || left < 0 || top < 0 || right < 0 || bottom < 0) return 1;

    char face[LF_FACESIZE];
    fitFaceName(face, slot.faceName);
    int mask = slot.rangeMask & ((1 << CHAR_RANGE_COUNT) - 1);
    const int charset = (mask & DOUBLE_BYTE_RANGES) ? SHIFT_JIS_CHARSET_ID : slot.charset;
    GlyphDevice device;
    if (device.select(face, slot, charset) != 0) return 1;
    HDC dc = device.dc();

    if (mask & CHAR_RANGE_KANJI_2) mask |= CHAR_RANGE_KANJI_2_EXT;
    const int count = TextRenderer::countGlyphs(mask, CHAR_RANGE_COUNT);
    const int rows = count / perRow + (count % perRow ? 1 : 0);
    std::vector<int16_t> metrics;
    // Only variable-pitch fonts carry an advance per glyph.
    if (slot.pitchAndFamily & 0x2) metrics.assign(static_cast<size_t>(count) * 4, 0);

    int widest = 0, tallest = 0, index = 0;
    char text[4];
    int accent = 0;
    for (int range = 0; range < CHAR_RANGE_COUNT; ++range) {
        if (!(mask & (1 << range))) continue;
        const int last = TextRenderer::rangeBound(range, 1);
        for (int code = TextRenderer::rangeBound(range, 0); code <= last; ++code, ++index) {
            glyphText(range, code, text, &accent);
            GlyphSize size = measureGlyph(dc, text);
            if (size.width > widest) widest = size.width;
            if (size.height > tallest) tallest = size.height;
            if (!metrics.empty()) {
                int16_t* m = &metrics[static_cast<size_t>(index) * 4];
                m[0] = static_cast<int16_t>(size.width);
                m[1] = 0;
                m[2] = static_cast<int16_t>(size.offsetX);
                m[3] = static_cast<int16_t>(size.offsetY);
            }
        }
    }

    const long long cellWidth = static_cast<long long>(left) + widest + right;
    const long long cellHeight = static_cast<long long>(top) + tallest + bottom;
    const long long sheetWidth = cellWidth * perRow, sheetHeight = cellHeight * rows;
    if (sheetWidth > INT_MAX || sheetHeight > INT_MAX) return 1;
    const int w = static_cast<int>(sheetWidth), h = static_cast<int>(sheetHeight);
    if (engine.createSurface(SURFACE_FONT_SHEET, w, h, 1) != 0) return 1;
    Surface* sheet = engine.findSurface(SURFACE_FONT_SHEET);
    if (!sheet) return 1;

    renderer.setTarget(sheet->pixels, w, h);
    renderer.setFont(dc);
    TextStyle style;
    std::memset(&style, 0, sizeof style);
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
            const int x = static_cast<int>(cellWidth * (index % perRow));
            const int y = static_cast<int>(cellHeight * (index / perRow));
            glyphText(range, code, text, &accent);
            renderer.drawTextWithEffects(x, y, text, &style);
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

    if (engine.createSurface(SHEET_WORK_SURFACE, w, h, 0) == 0) {
        engine.blit(blitRequest(SHEET_WORK_SURFACE, SURFACE_FONT_SHEET, 0, 0, w, h, OP_COPY));
        BlitRequest blend = blitRequest(SURFACE_FONT_SHEET, SHEET_WORK_SURFACE, 0, 0, w, h, OP_ALPHA_BLEND);
        blend.p2 = ALPHA_KEEP;
        engine.blit(blend);
        engine.deleteSurface(SHEET_WORK_SURFACE);
    }
    return writeFontFile(&engine, SURFACE_FONT_SHEET, slot.outputFile, mask, static_cast<int>(cellWidth),
                         static_cast<int>(cellHeight), count, metrics.empty() ? nullptr : metrics.data());
}

namespace {

// The output path without its extension; 1 for an empty or overlong path.
int outputStem(const char* outputFile, char* stem) {
    size_t length = std::strlen(outputFile);
    if (length == 0 || length >= static_cast<size_t>(PATH_SIZE)) return 1;
    char extension[PATH_SIZE];
    extensionOf(extension, outputFile, 0);
    // A dot in a folder's name starts no extension.
    if (findChar(extension, "\\") < 0) length -= std::strlen(extension);
    std::memcpy(stem, outputFile, length);
    stem[length] = 0;
    return 0;
}

}  // namespace

int writeFontSheetBmp(SurfaceEngine& engine, const char* outputFile) {
    char stem[PATH_SIZE], path[PATH_SIZE];
    if (outputStem(outputFile, stem) != 0) return 1;
    if (std::snprintf(path, sizeof path, "%s.bmp", stem) >= static_cast<int>(sizeof path)) return 1;
    return engine.saveSurface(SURFACE_FONT_SHEET, path, 32, nullptr);
}

int writeFontTexturePages(SurfaceEngine& engine, const char* outputFile, HWND__* progress) {
    int w = 0, h = 0;
    char stem[PATH_SIZE];
    if (engine.getSize(SURFACE_FONT_SHEET, &w, &h) != 0 || w < 1 || outputStem(outputFile, stem) != 0) return 0;
    const int pages = h / w + (h % w ? 1 : 0);
    int written = 0;
    for (int i = 0; i < pages; ++i) {
        if (progress) {
            char text[256];
            std::snprintf(text, sizeof text, fontConvertProgressText(4), i);
            SetDlgItemTextA(progress, IDC_FONT_PROGRESS_TEXT, text);
        }
        char path[PATH_SIZE];
        if (std::snprintf(path, sizeof path, "%s%02d.bmp", stem, i) >= static_cast<int>(sizeof path)) break;
        if (engine.createSurface(SHEET_WORK_SURFACE, w, w, 1) != 0) break;
        const int firstRow = i * w;
        const int rowCount = h - firstRow < w ? h - firstRow : w;
        BlitRequest copy = blitRequest(SHEET_WORK_SURFACE, SURFACE_FONT_SHEET, 0, 0, w, rowCount, OP_COPY);
        copy.srcY = firstRow;
        engine.blit(copy);
        engine.fillRgb(SHEET_WORK_SURFACE, 255, 255, 255);
        if (engine.saveSurface(SHEET_WORK_SURFACE, path, 32, nullptr) == 0) ++written;
        engine.deleteSurface(SHEET_WORK_SURFACE);
    }
    return written;
}
