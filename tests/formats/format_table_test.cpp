// The format table answers every format question for every id, whether or
// not its codec is built in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formats/format_table.h"
#include "formats/image_file.h"

namespace {

// One expected row per format. The number of save formats is kept apart from the caps because the
// two can differ: JAB reports a count of 0 in its caps, yet its table has one entry that
// getSaveFormat returns.
struct FormatRow {
    int id;
    const char* filterText;
    const char* shortName;
    const char* combined;
    FormatCaps caps;
    int saveFormats;  // entries of its save-format table
};

// The order matters, because the listing test compares by position. It follows the first
// extension, not the name: *.jab comes before *.jpg although "JPEG and BMP" would sort after
// "JPEG". A new format needs its row at the right place here and a higher count in that test.
const FormatRow FORMATS[] = {
    {FORMAT_BMP, "BMP (*.bmp, *.ico, *.cur)", "BMP", "*.bmp;*.ico;*.cur", {7, 6, 0}, 7},
    {FORMAT_DDS, "DDS (*.dds)", "DDS", "*.dds", {9, 8, 0}, 9},
    {FORMAT_FNT, "FNT (*.fnt)", "FNT", "*.fnt", {1, 0, 0}, 1},
    {FORMAT_JAB, "JPEG and BMP (*.jab)", "JPEG and BMP", "*.jab", {0, 0, 0}, 1},
    {FORMAT_JPEG, "JPEG (*.jpg)", "JPEG", "*.jpg", {3, 1, CAPS_QUALITY}, 3},
    {FORMAT_PCX, "PCX (*.pcx)", "PCX", "*.pcx", {1, 0, 0}, 1},
    {FORMAT_PIC, "PIC / SOFTIMAGE (*.pic)", "PIC / SOFTIMAGE", "*.pic", {2, 1, CAPS_OPTION | CAPS_OPTION_ON}, 2},
    {FORMAT_PNG, "PNG (*.png)", "PNG", "*.png", {2, 1, 0}, 2},
    {FORMAT_PSD, "PSD / Photoshop (*.psd)", "PSD / Photoshop", "*.psd", {0, -1, 0}, 0},
    {FORMAT_SGI, "SGI (*.sgi, *.rgb, *.rgba, *.bw)", "SGI", "*.sgi;*.rgb;*.rgba;*.bw", {3, 2, 0}, 3},
    {FORMAT_TGA, "TGA (*.tga)", "TGA", "*.tga", {4, 3, 0}, 4},
    {FORMAT_TIFF, "TIFF (*.tif)", "TIFF", "*.tif", {3, 2, 0}, 3},
};

TEST(FormatTable, ListsTheFormatsAlphabetically) {
    ImageFile file(0);
    ASSERT_EQ(file.getFormatCount(), 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(file.getFormatAt(i), FORMATS[i].id) << i;
    // Both ends are checked: the positions run from 0 to 11, and one outside them gives -1 instead
    // of an id.
    EXPECT_EQ(file.getFormatAt(12), -1);
    EXPECT_EQ(file.getFormatAt(-1), -1);
}

TEST(FormatTable, NamesExtensionsCapsAndSaveFormatsOfEveryFormat) {
    ImageFile file(0);
    for (const FormatRow& row : FORMATS) {
        SCOPED_TRACE(row.shortName);
        char text[260];
        file.getFormatName(row.id, 1, text);
        EXPECT_STREQ(text, row.filterText);
        file.getFormatName(row.id, 0, text);
        EXPECT_STREQ(text, row.shortName);
        // Index -1 asks for all patterns joined by semicolons, the form a file dialog filter
        // takes; indexes from 0 up pick a single pattern.
        file.getFormatExtension(row.id, text, -1);
        EXPECT_STREQ(text, row.combined);
        // The first pattern of the combined one is extension 0.
        file.getFormatExtension(row.id, text, 0);
        EXPECT_EQ(std::string(row.combined).substr(0, std::strlen(text)), text);
        FormatCaps caps;
        file.getCaps(row.id, &caps);
        EXPECT_EQ(caps.saveFormatCount, row.caps.saveFormatCount);
        EXPECT_EQ(caps.defaultSaveFormat, row.caps.defaultSaveFormat);
        EXPECT_EQ(caps.flags, row.caps.flags);
        for (int i = 0; i < row.saveFormats; ++i) {
            // -7 is no valid depth, so the check below passes only if the call really stored one.
            int bits = -7;
            EXPECT_NE(file.getSaveFormat(row.id, i, &bits), nullptr) << i;
            EXPECT_TRUE(bits == 8 || bits == 16 || bits == 24 || bits == 32) << bits;
        }
        int bits = -7;
        // The index just past the last entry must give null, which lets a caller walk the table
        // until null. For PSD that is already index 0.
        EXPECT_EQ(file.getSaveFormat(row.id, row.saveFormats, &bits), nullptr);
    }
}

TEST(FormatTable, SaveFormatNamesAndDepths) {
    ImageFile file(0);
    int bits = 0;
    EXPECT_STREQ(file.getSaveFormat(FORMAT_BMP, 1, &bits), "1:5:5:5 ARGB (16 bit)");
    EXPECT_EQ(bits, 16);
    EXPECT_STREQ(file.getSaveFormat(FORMAT_BMP, 6, &bits), "8:8:8:8 ARGB (32 bit)");
    EXPECT_EQ(bits, 32);
    EXPECT_STREQ(file.getSaveFormat(FORMAT_DDS, 2, &bits), "Gray Alpha (256 colors)");
    // 16 bits here are 8 of gray and 8 of alpha; the 256 colors in the name count the gray levels
    // alone.
    EXPECT_EQ(bits, 16);
    EXPECT_STREQ(file.getSaveFormat(FORMAT_JPEG, 2, &bits), "8:8:8:8 CMYK (32 bit)");
    EXPECT_STREQ(file.getSaveFormat(FORMAT_TIFF, 0, &bits), "Gray (8 bit)");
    EXPECT_EQ(bits, 8);
    EXPECT_STREQ(file.getSaveFormat(FORMAT_FNT, 0, &bits), "Alpha (256 colors)");
    EXPECT_STREQ(file.getSaveFormat(FORMAT_JAB, 0, &bits), "8:8:8:8 RGB (32 bit)");
    EXPECT_EQ(bits, 32);
    // PSD saves nothing: null and 0 bits; an unknown id leaves the bits alone.
    bits = 5;
    EXPECT_EQ(file.getSaveFormat(FORMAT_PSD, 0, &bits), nullptr);
    EXPECT_EQ(bits, 0);
    bits = 5;
    EXPECT_EQ(file.getSaveFormat(3, 0, &bits), nullptr);
    EXPECT_EQ(bits, 5);
    EXPECT_EQ(file.getSaveFormat(FORMAT_BMP, -1, &bits), nullptr);
}

TEST(FormatTable, ExtensionPatternsOfTheSgiAndBmpFormats) {
    const char* sgi[] = {"*.sgi", "*.rgb", "*.rgba", "*.bw"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(formatExtension(FORMAT_SGI, i), sgi[i]);
    // Past the last pattern the answer is an empty string and not null, so callers can compare or
    // copy it without a null check.
    EXPECT_STREQ(formatExtension(FORMAT_SGI, 4), "");
    EXPECT_STREQ(formatExtension(FORMAT_BMP, 2), "*.cur");
    EXPECT_STREQ(formatExtension(FORMAT_PNG, 1), "");
}

TEST(FormatTable, UnknownIdsAnswerEmpty) {
    ImageFile file(0);
    // These ids lie below, between and above the ones in use; 3 and 10 to 14, for example, are
    // gaps in the numbering.
    for (int id : {-1, 0, 3, 10, 14, 19, 1000}) {
        char text[260] = "x";
        file.getFormatName(id, 1, text);
        EXPECT_STREQ(text, "");
        // The text is filled again because the call before has just emptied it; otherwise a
        // getFormatExtension that wrote nothing would pass.
        std::strcpy(text, "x");
        file.getFormatExtension(id, text, -1);
        EXPECT_STREQ(text, "");
        // The fives must all be overwritten: an unknown id still fills the caps, with no save
        // formats and -1 as the default.
        FormatCaps caps = {5, 5, 5};
        file.getCaps(id, &caps);
        EXPECT_EQ(caps.saveFormatCount, 0);
        EXPECT_EQ(caps.defaultSaveFormat, -1);
        EXPECT_EQ(caps.flags, 0);
        EXPECT_EQ(formatAdjustSaveFormat(id, 0, 1), -1);
    }
}

TEST(FormatTable, FilterRowsOnePerExtension) {
    ImageFile file(0);
    const char* extensions[] = {"*.bmp", "*.ico", "*.cur", "*.dds", "*.fnt", "*.jab",
                                "*.jpg", "*.pcx", "*.pic", "*.png", "*.psd", "*.sgi",
                                "*.rgb", "*.rgba", "*.bw", "*.tga", "*.tif"};
    // The ids are plain numbers, so renumbering a format constant fails here. A format repeats
    // once per extension, as BMP does three times and SGI four, which makes 17 rows out of 12
    // formats.
    const int formats[] = {1, 1, 1, 2, 17, 18, 4, 5, 16, 6, 15, 7, 7, 7, 7, 8, 9};
    ASSERT_EQ(file.getFilterCount(), 17);
    for (int row = 0; row < 17; ++row) {
        char text[260];
        file.getFilterExtension(row, text);
        EXPECT_STREQ(text, extensions[row]);
        EXPECT_EQ(file.getFilterFormat(row), formats[row]);
    }
    char text[260] = "x";
    file.getFilterExtension(17, text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(file.getFilterFormat(17), -1);
}

TEST(FormatTable, AlphaAdjustmentOfEveryFormat) {
    // {format, index, alpha} -> index; indexes not listed keep their value.
    struct Row {
        int id;
        int with[9];
        int without[9];
    };
    // Position i holds the answer for index i. For BMP, 5 becomes 6 with alpha and 6 becomes 5
    // without, while 7 and 8 lie past its table and stay. Switching there and back need not
    // restore the index: DDS 3 becomes 6 without alpha, and 6 becomes 4 with it.
    const Row rows[] = {
        {FORMAT_BMP, {1, 1, 1, 4, 4, 6, 6, 7, 8}, {0, 0, 2, 3, 3, 5, 5, 7, 8}},
        {FORMAT_DDS, {2, 1, 2, 3, 4, 4, 4, 8, 8}, {0, 1, 0, 6, 6, 5, 6, 7, 7}},
        {FORMAT_JPEG, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {FORMAT_PCX, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {FORMAT_PNG, {1, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 2, 3, 4, 5, 6, 7, 8}},
        {FORMAT_SGI, {2, 2, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 1, 3, 4, 5, 6, 7, 8}},
        {FORMAT_TGA, {3, 3, 3, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 2, 4, 5, 6, 7, 8}},
        {FORMAT_TIFF, {2, 2, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 1, 3, 4, 5, 6, 7, 8}},
        {FORMAT_PSD, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {FORMAT_PIC, {1, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 2, 3, 4, 5, 6, 7, 8}},
        {FORMAT_FNT, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {FORMAT_JAB, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    ImageFile file(0);
    for (const Row& row : rows) {
        PictureInfo info = {};
        info.formatId = row.id;
        for (int i = 0; i < 9; ++i) {
            // Set once for two calls, so adjustSaveFormat must return the new index and leave the
            // info as it is. If it stored the result, BMP index 2 would turn into 1 in the first
            // call and the second would answer 0 instead of 2.
            info.saveFormat = i;
            EXPECT_EQ(file.adjustSaveFormat(&info, 1), row.with[i]) << row.id << " " << i;
            EXPECT_EQ(file.adjustSaveFormat(&info, 0), row.without[i]) << row.id << " " << i;
        }
        // A picture that matches no save format stays without one, except JAB.
        info.saveFormat = -1;
        // JAB answers 0 whatever the index, since its table has only that one entry.
        EXPECT_EQ(file.adjustSaveFormat(&info, 1), row.id == FORMAT_JAB ? 0 : -1);
        EXPECT_EQ(file.adjustSaveFormat(&info, 0), row.id == FORMAT_JAB ? 0 : -1);
    }
}

}  // namespace
