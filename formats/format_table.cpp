/*
 * Answers questions about file formats from constant tables, without touching a file or keeping
 * state. Lookups by format id go through findFormat to one FORMATS row, which ties together the
 * save formats, names, patterns, capabilities and alpha maps. A save format is known by its
 * position in its list, and the alpha maps refer to those positions, so reordering a list means
 * changing its maps too. The display order and the filter rows are separate tables that must be
 * kept in step with FORMATS by hand.
 */
#include "formats/format_table.h"

namespace {

// The position in the array is the save format number that callers pass around; bits is the depth
// of a stored pixel.
struct SaveFormat {
    const char* name;
    int bits;
};

// Alpha adjustment: index pairs (from, to); the list ends with from -1.
struct IndexMap {
    int from;
    int to;
};

struct FormatEntry {
    int id;
    const SaveFormat* saveFormats;
    // 0 for PSD, whose saveFormats is null.
    int saveFormatEntries;
    const char* filterText;
    const char* shortName;
    // Unused places are null, but SGI fills all four and so has no null at its end. A reader must
    // stop at four as well as at null.
    const char* extensions[4];
    const char* combined;
    // The first number is typed by hand and equals saveFormatEntries except for JAB, which has one
    // named save format but 0 here. The second is a position in the save format list, or -1 for
    // PSD.
    FormatCaps caps;
    // Neither map may be null, because formatAdjustSaveFormat reads the first pair without a test;
    // a format with nothing to change uses NONE.
    const IndexMap* withAlpha;
    const IndexMap* withoutAlpha;
};

const SaveFormat BMP_FORMATS[] = {
    {"5:5:5 RGB (16 bit)", 16},    {"1:5:5:5 ARGB (16 bit)", 16}, {"5:6:5 RGB (16 bit)", 16},
    {"4:4:4 RGB (16 bit)", 16},    {"4:4:4:4 ARGB (16 bit)", 16}, {"8:8:8 RGB (24 bit)", 24},
    {"8:8:8:8 ARGB (32 bit)", 32},
};
const SaveFormat DDS_FORMATS[] = {
    {"Gray (256 colors)", 8},     {"Alpha (256 colors)", 8},     {"Gray Alpha (256 colors)", 16},
    {"4:4:4:4 ARGB (16 bit)", 16}, {"1:5:5:5 ARGB (16 bit)", 16}, {"5:6:5 RGB (16 bit)", 16},
    {"5:5:5 RGB (16 bit)", 16},    {"8:8:8 RGB (24 bit)", 24},    {"8:8:8:8 ARGB (32 bit)", 32},
};
const SaveFormat FNT_FORMATS[] = {{"Alpha (256 colors)", 8}};
const SaveFormat JAB_FORMATS[] = {{"8:8:8:8 RGB (32 bit)", 32}};
const SaveFormat JPEG_FORMATS[] = {
    {"Gray (256 colors)", 8}, {"8:8:8 RGB (24 bit)", 24}, {"8:8:8:8 CMYK (32 bit)", 32}};
const SaveFormat PCX_FORMATS[] = {{"8:8:8 RGB (24 bit)", 24}};
const SaveFormat RGB_RGBA_FORMATS[] = {{"8:8:8 RGB (24 bit)", 24}, {"8:8:8:8 ARGB (32 bit)", 32}};
const SaveFormat SGI_FORMATS[] = {
    {"Gray (256 colors)", 8}, {"8:8:8 RGB (24 bit)", 24}, {"8:8:8:8 ARGB (32 bit)", 32}};
const SaveFormat TGA_FORMATS[] = {
    {"Gray (256 colors)", 8}, {"5:5:5 RGB (16 bit)", 16}, {"8:8:8 RGB (24 bit)", 24},
    {"8:8:8:8 ARGB (32 bit)", 32}};
const SaveFormat TIFF_FORMATS[] = {
    {"Gray (8 bit)", 8}, {"8:8:8 RGB (24 bit)", 24}, {"8:8:8:8 ARGB (32 bit)", 32}};

// Just the end mark, so the search stops at once and the save format comes back unchanged.
const IndexMap NONE[] = {{-1, -1}};
// 5:5:5 (0) and 5:6:5 (2) both go to 1:5:5:5 (1). The way back from 1 leads to 0, so a 5:6:5
// choice does not survive adding and then dropping alpha.
const IndexMap BMP_WITH[] = {{0, 1}, {2, 1}, {3, 4}, {5, 6}, {-1, -1}};
const IndexMap BMP_WITHOUT[] = {{1, 0}, {4, 3}, {6, 5}, {-1, -1}};
const IndexMap DDS_WITH[] = {{0, 2}, {5, 4}, {6, 4}, {7, 8}, {-1, -1}};
// This list has no 4:4:4 entry, so 4:4:4:4 (3) drops to 5:5:5 (6), as 1:5:5:5 (4) does. The
// alpha-only format 1 is in neither DDS map and stays as it is.
const IndexMap DDS_WITHOUT[] = {{2, 0}, {3, 6}, {4, 6}, {8, 7}, {-1, -1}};
// Shared by PNG and PIC, which use the same two save formats.
const IndexMap ONE_WITH[] = {{0, 1}, {-1, -1}};
const IndexMap ONE_WITHOUT[] = {{1, 0}, {-1, -1}};
// Shared by SGI and TIFF, where 0 is gray, 1 is RGB and 2 is ARGB. Gray becomes ARGB with alpha
// and then RGB without it, not gray again.
const IndexMap TWO_WITH[] = {{0, 2}, {1, 2}, {-1, -1}};
const IndexMap TWO_WITHOUT[] = {{2, 1}, {-1, -1}};
const IndexMap TGA_WITH[] = {{0, 3}, {1, 3}, {2, 3}, {-1, -1}};
const IndexMap TGA_WITHOUT[] = {{3, 2}, {-1, -1}};

// Works on real arrays; a pointer would give a wrong count without an error.
#define COUNT_OF(a) static_cast<int>(sizeof(a) / sizeof((a)[0]))

// In the order of the format ids.
const FormatEntry FORMATS[] = {
    {FORMAT_BMP, BMP_FORMATS, COUNT_OF(BMP_FORMATS), "BMP (*.bmp, *.ico, *.cur)", "BMP",
     {"*.bmp", "*.ico", "*.cur", nullptr}, "*.bmp;*.ico;*.cur", {7, 6, 0}, BMP_WITH, BMP_WITHOUT},
    {FORMAT_DDS, DDS_FORMATS, COUNT_OF(DDS_FORMATS), "DDS (*.dds)", "DDS", {"*.dds", nullptr},
     "*.dds", {9, 8, 0}, DDS_WITH, DDS_WITHOUT},
    {FORMAT_JPEG, JPEG_FORMATS, COUNT_OF(JPEG_FORMATS), "JPEG (*.jpg)", "JPEG", {"*.jpg", nullptr},
     "*.jpg", {3, 1, CAPS_QUALITY}, NONE, NONE},
    {FORMAT_PCX, PCX_FORMATS, COUNT_OF(PCX_FORMATS), "PCX (*.pcx)", "PCX", {"*.pcx", nullptr},
     "*.pcx", {1, 0, 0}, NONE, NONE},
    {FORMAT_PNG, RGB_RGBA_FORMATS, COUNT_OF(RGB_RGBA_FORMATS), "PNG (*.png)", "PNG",
     {"*.png", nullptr}, "*.png", {2, 1, 0}, ONE_WITH, ONE_WITHOUT},
    {FORMAT_SGI, SGI_FORMATS, COUNT_OF(SGI_FORMATS), "SGI (*.sgi, *.rgb, *.rgba, *.bw)", "SGI",
     {"*.sgi", "*.rgb", "*.rgba", "*.bw"}, "*.sgi;*.rgb;*.rgba;*.bw", {3, 2, 0}, TWO_WITH,
     TWO_WITHOUT},
    {FORMAT_TGA, TGA_FORMATS, COUNT_OF(TGA_FORMATS), "TGA (*.tga)", "TGA", {"*.tga", nullptr},
     "*.tga", {4, 3, 0}, TGA_WITH, TGA_WITHOUT},
    {FORMAT_TIFF, TIFF_FORMATS, COUNT_OF(TIFF_FORMATS), "TIFF (*.tif)", "TIFF", {"*.tif", nullptr},
     "*.tif", {3, 2, 0}, TWO_WITH, TWO_WITHOUT},
    {FORMAT_PSD, nullptr, 0, "PSD / Photoshop (*.psd)", "PSD / Photoshop", {"*.psd", nullptr},
     "*.psd", {0, -1, 0}, NONE, NONE},
    {FORMAT_PIC, RGB_RGBA_FORMATS, COUNT_OF(RGB_RGBA_FORMATS), "PIC / SOFTIMAGE (*.pic)",
     "PIC / SOFTIMAGE", {"*.pic", nullptr}, "*.pic", {2, 1, CAPS_OPTION | CAPS_OPTION_ON}, ONE_WITH,
     ONE_WITHOUT},
    {FORMAT_FNT, FNT_FORMATS, COUNT_OF(FNT_FORMATS), "FNT (*.fnt)", "FNT", {"*.fnt", nullptr},
     "*.fnt", {1, 0, 0}, NONE, NONE},
    {FORMAT_JAB, JAB_FORMATS, COUNT_OF(JAB_FORMATS), "JPEG and BMP (*.jab)", "JPEG and BMP",
     {"*.jab", nullptr}, "*.jab", {0, 0, 0}, NONE, NONE},
};

// Every list the user sees; ends with -1.
const int ALPHABETICAL[] = {FORMAT_BMP, FORMAT_DDS, FORMAT_FNT, FORMAT_JAB, FORMAT_JPEG,
                            FORMAT_PCX, FORMAT_PIC, FORMAT_PNG, FORMAT_PSD, FORMAT_SGI,
                            FORMAT_TGA, FORMAT_TIFF, -1};

struct FilterRow {
    const char* extension;
    int formatId;
};

// The position here is the row number of filterExtension and filterFormat. The three BMP rows must
// stay first, because filterFormat answers for them without looking at the table.
const FilterRow FILTER_ROWS[] = {
    {"*.bmp", FORMAT_BMP}, {"*.ico", FORMAT_BMP}, {"*.cur", FORMAT_BMP},  {"*.dds", FORMAT_DDS},
    {"*.fnt", FORMAT_FNT}, {"*.jab", FORMAT_JAB}, {"*.jpg", FORMAT_JPEG}, {"*.pcx", FORMAT_PCX},
    {"*.pic", FORMAT_PIC}, {"*.png", FORMAT_PNG}, {"*.psd", FORMAT_PSD},  {"*.sgi", FORMAT_SGI},
    {"*.rgb", FORMAT_SGI}, {"*.rgba", FORMAT_SGI}, {"*.bw", FORMAT_SGI},  {"*.tga", FORMAT_TGA},
    {"*.tif", FORMAT_TIFF},
};

// Compares ids instead of using the id as an index, so a lookup does not depend on the order of
// FORMATS.
const FormatEntry* findFormat(int formatId) {
    for (const FormatEntry& entry : FORMATS)
        if (entry.id == formatId) return &entry;
    return nullptr;
}

}  // namespace

const char* formatSaveFormat(int formatId, int index, int* bits) {
    const FormatEntry* entry = findFormat(formatId);
    if (!entry) return nullptr;
    // Tested before the index, so for PSD even an index out of range sets bits to 0.
    if (!entry->saveFormats) {
        if (bits) *bits = 0;
        return nullptr;
    }
    if (index < 0 || index >= entry->saveFormatEntries) return nullptr;
    if (bits) *bits = entry->saveFormats[index].bits;
    return entry->saveFormats[index].name;
}

void formatCaps(int formatId, FormatCaps* caps) {
    const FormatEntry* entry = findFormat(formatId);
    *caps = entry ? entry->caps : FormatCaps{0, -1, 0};
}

int formatAdjustSaveFormat(int formatId, int saveFormat, int alpha) {
    const FormatEntry* entry = findFormat(formatId);
    if (!entry) return -1;
    // JAB has a single save format, so whatever number comes in, the answer is 0.
    if (formatId == FORMAT_JAB) return 0;
    // The first match is the answer and is not mapped again: DDS format 3 gives 6 without alpha,
    // but has no pair in DDS_WITH and stays 3 with alpha. A number outside the save format list
    // also comes back unchanged.
    for (const IndexMap* m = alpha ? entry->withAlpha : entry->withoutAlpha; m->from != -1; ++m)
        if (m->from == saveFormat) return m->to;
    return saveFormat;
}

const char* formatName(int formatId, int withPattern) {
    const FormatEntry* entry = findFormat(formatId);
    if (!entry) return "";
    return withPattern ? entry->filterText : entry->shortName;
}

const char* formatExtension(int formatId, int index) {
    const FormatEntry* entry = findFormat(formatId);
    if (!entry) return "";
    // Must come before the range test, which would refuse -1 as negative.
    if (index == -1) return entry->combined;
    if (index < 0 || index >= 4 || !entry->extensions[index]) return "";
    return entry->extensions[index];
}

// The end mark is not counted: 13 array elements give 12 formats.
int formatCount() { return COUNT_OF(ALPHABETICAL) - 1; }

// Searches for the position instead of indexing with it, so a negative or too large one finds
// nothing and gives -1.
int formatAt(int position) {
    // At most 32 entries are looked at.
    for (int i = 0; i < 32 && ALPHABETICAL[i] != -1; ++i)
        if (i == position) return ALPHABETICAL[i];
    return -1;
}

int filterCount() { return COUNT_OF(FILTER_ROWS); }

const char* filterExtension(int row) {
    return row >= 0 && row < filterCount() ? FILTER_ROWS[row].extension : "";
}

// Row 3 gives FORMAT_DDS, row 16 FORMAT_TIFF and row 17 gives -1.
int filterFormat(int row) {
    if (row < 3) return FORMAT_BMP;  // the three BMP rows, and anything before them
    return row < filterCount() ? FILTER_ROWS[row].formatId : -1;
}
