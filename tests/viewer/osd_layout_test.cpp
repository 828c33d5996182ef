// The on-screen panels as arithmetic and texts: where each panel lies and
// when the view is large enough for it, the picture-in-picture's scale and
// window, the histogram's bars, the panels' texts (the camera panel's from
// Exif fixtures made by exiftool), the hyper list's rows and cell ids, and
// one hyper-list cell made from a picture.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/gdi_font.h"
#include "core/keyed_list.h"
#include "formats/exif_reader.h"
#include "formats/picture_info.h"
#include "shell/messages.h"
#include "surface/surface_engine.h"
#include "surface/text_renderer.h"
#include "tests/support/fixtures.h"
#include "viewer/hyper_list.h"
#include "viewer/on_screen_display.h"
#include "viewer/surface_ids.h"

namespace {

// A place is worked out whether or not the panel is shown, so hidden rows still check coordinates.
// The x of the right-hand panels is w - 280 (401 gives 121); the histogram and the camera panel
// start at h - 240 (768 gives 528), the file panel at h - 116. The cursor and file panels show at
// both 400 x 300 and 401 x 301; the other three need w above 400 and h above 300 together, and the
// camera panel needs the jpeg flag too.
TEST(OsdLayout, PanelsTakeTheirPlacesAndTheLargerOnesNeedMoreThanTheSmallestView) {
    struct Case {
        int panel, w, h, jpeg;
        PanelPlace place;
    } cases[] = {
        {PANEL_CURSOR_INFO, 400, 300, 0, {120, 0, 280, 24, 1}},
        {PANEL_PIP, 400, 300, 0, {120, 32, 280, 210, 0}},
        {PANEL_HISTOGRAM, 400, 300, 0, {0, 60, 280, 116, 0}},
        {PANEL_FILE_INFO, 400, 300, 0, {0, 184, 280, 116, 1}},
        {PANEL_CAMERA_INFO, 400, 300, 1, {120, 60, 280, 240, 0}},
        {PANEL_CURSOR_INFO, 401, 301, 0, {121, 0, 280, 24, 1}},
        {PANEL_PIP, 401, 301, 0, {121, 32, 280, 210, 1}},
        {PANEL_HISTOGRAM, 401, 301, 0, {0, 61, 280, 116, 1}},
        {PANEL_FILE_INFO, 401, 301, 0, {0, 185, 280, 116, 1}},
        {PANEL_CAMERA_INFO, 401, 301, 1, {121, 61, 280, 240, 1}},
        {PANEL_CAMERA_INFO, 401, 301, 0, {121, 61, 280, 240, 0}},
        // One side at the minimum is enough to hide them.
        {PANEL_PIP, 401, 300, 0, {121, 32, 280, 210, 0}},
        {PANEL_HISTOGRAM, 400, 768, 0, {0, 528, 280, 116, 0}},
        {PANEL_CAMERA_INFO, 1024, 768, 1, {744, 528, 280, 240, 1}},
    };
    for (const Case& c : cases) {
        PanelPlace p = panelPlace(c.panel, c.w, c.h, c.jpeg);
        SCOPED_TRACE(testing::Message() << "panel " << c.panel << " in " << c.w << "x" << c.h);
        EXPECT_EQ(p.x, c.place.x);
        EXPECT_EQ(p.y, c.place.y);
        EXPECT_EQ(p.width, c.place.width);
        EXPECT_EQ(p.height, c.place.height);
        EXPECT_EQ(p.shown, c.place.shown);
    }
}

// The picture goes into 279 x 208 pixels at (1, 1) by one whole-number scale in 1/256, the smaller
// of the two sides' scales. For 4000 x 3000: 279 * 256 / 4000 and 208 * 256 / 3000 both truncate
// to 17, giving 265 x 199, and half of what is left over puts it at 1 + 7 and 1 + 4. For 100000 x
// 10 that scale truncates to 0, yet both sides must stay at least one pixel.
TEST(OsdLayout, PipScalesTheWholePictureIntoItsCentre) {
    struct Case {
        int w, h;
        int dstX, dstY, dstWidth, dstHeight;
    } cases[] = {
        {558, 416, 1, 1, 279, 208},      // twice the panel: scale 128
        {4000, 3000, 8, 5, 265, 199},    // scale 17
        {100, 80, 11, 1, 259, 207},      // enlarged: scale 665
        {1, 1, 36, 1, 208, 208},
        {279, 10, 1, 100, 279, 10},       // scale 256
        {100000, 10, 1, 104, 278, 1},    // past the 1/256 scale: never an empty overview
    };
    for (const Case& c : cases) {
        PipLayout at = pipWholePicture(c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // The source is the whole picture at each scale; only the destination rectangle changes.
        EXPECT_EQ(at.srcWidth, c.w);
        EXPECT_EQ(at.srcHeight, c.h);
        EXPECT_EQ(at.dstX, c.dstX);
        EXPECT_EQ(at.dstY, c.dstY);
        EXPECT_EQ(at.dstWidth, c.dstWidth);
        EXPECT_EQ(at.dstHeight, c.dstHeight);
    }
}

// The window is 279 x 208 at 100 %, starting 139 left of and 104 above the cursor: 500 - 139 = 361
// and 400 - 104 = 296. At (10, 5) it would begin 129 and 99 pixels outside the picture, so it
// loses that much (150 x 109) and its place in the panel moves by the same amount, to (130, 100).
// At x 995 it begins at 856 and ends at 999, hence a width of 143. The 100 x 80 picture, smaller
// than the window both ways, is expected at (1, 1) without such a shift.
TEST(OsdLayout, PipAroundTheCursorIsAWindowCentredOnIt) {
    struct Case {
        int w, h, cx, cy;
        int srcX, srcY, width, height, dstX, dstY;
    } cases[] = {
        {1000, 800, 500, 400, 361, 296, 279, 208, 1, 1},
        // Near the top-left corner the window moves right and down in the panel.
        {1000, 800, 10, 5, 0, 0, 150, 109, 130, 100},
        // Near the far corner it stops one pixel short of the picture's edge.
        {1000, 800, 995, 795, 856, 691, 143, 108, 1, 1},
        {100, 80, 50, 40, 0, 0, 99, 79, 1, 1},
        // A cursor far outside the picture: nothing to copy.
        {1000, 800, 5000, 400, 0, 0, 0, 0, 0, 0},
        {1000, 800, -500, 400, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PipLayout at = pipAroundCursor(c.w, c.h, c.cx, c.cy);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.cx << "," << c.cy);
        EXPECT_EQ(at.srcX, c.srcX);
        EXPECT_EQ(at.srcY, c.srcY);
        // The copy is not scaled, so one width and one height stand for both source and
        // destination. An empty result has its panel position at 0 as well, not at 1.
        EXPECT_EQ(at.srcWidth, c.width);
        EXPECT_EQ(at.srcHeight, c.height);
        EXPECT_EQ(at.dstX, c.dstX);
        EXPECT_EQ(at.dstY, c.dstY);
    }
}

// A bar's value is the sum of the shown channels' counts in that bin, times the scale, divided by
// the sum of those channels' maxima, truncated. With all three shown the divisor is 50 + 100 + 100
// = 250: bin 0 gives 200 * 100 / 250 = 80 and bin 10 gives 20. With green hidden it is 150, and
// bins 0, 10 and 200 give 66, 33 and 16.
TEST(OsdLayout, HistogramBarsAddTheShownChannelsInTheirColours) {
    // 100 pixels: red 10 (half), 200 and 250 (a quarter each); green and blue 0.
    static std::uint32_t counts[4][256];
    // The array is static and keeps its counts after the test ends, so it is cleared here in case
    // the test is repeated in the same process.
    std::memset(counts, 0, sizeof counts);
    counts[0][10] = 50;
    counts[0][200] = 25;
    counts[0][250] = 25;
    counts[1][0] = 100;
    counts[2][0] = 100;
    // Each entry is the largest count of its channel's 256 bins and has to agree with the counts
    // above, as the expected bars are derived from both.
    const std::uint32_t maxima[4] = {50, 100, 100, 0};
    struct Case {
        int alphaView;
        std::uint32_t hidden;
        int drawn;
        std::uint32_t colour;
        int bin0, bin10, bin200;
    } cases[] = {
        {0, 0x000000, 1, 0xFFFFFF, 80, 20, 10},
        {0, 0xFF0000, 1, 0x00FFFF, 100, 0, 0},  // red hidden: cyan
        {0, 0xFFFF00, 1, 0x0000FF, 100, 0, 0},  // blue alone
        {0, 0x00FF00, 1, 0xFF00FF, 66, 33, 16},
        {0, 0xFFFFFF, 0, 0x000000, 0, 0, 0},    // nothing shown: no bars
        {1, 0xFFFFFF, 1, 0xFFFFFF, 80, 20, 10}, // the alpha view ignores the masks
    };
    for (const Case& c : cases) {
        HistogramBars bars;
        histogramBars(counts, maxima, c.alphaView, c.hidden, 100.0f, &bars);
        SCOPED_TRACE(testing::Message() << std::hex << "hidden " << c.hidden << " alpha view " << c.alphaView);
        EXPECT_EQ(bars.drawn, c.drawn);
        // With no channel shown only the drawn flag is specified; the colour and bins in that row
        // are placeholders and are not compared.
        if (!c.drawn) continue;
        EXPECT_EQ(bars.colour, c.colour);
        EXPECT_EQ(bars.value[0], c.bin0);
        EXPECT_EQ(bars.value[10], c.bin10);
        EXPECT_EQ(bars.value[200], c.bin200);
        // Bin 1 holds no pixel in any channel, so it stays 0 whatever is shown.
        EXPECT_EQ(bars.value[1], 0);
    }
}

// Each count fits in 32 bits, but their sums do not: bin 5 adds up to 6,000,000,000 and the maxima
// to 9,000,000,000, while 32 bits end at 4,294,967,295. The sums and the product with the scale
// need a wider type to reach 66 and 33.
TEST(OsdLayout, HistogramOfALargePictureDoesNotOverflow) {
    static std::uint32_t counts[4][256];
    std::memset(counts, 0, sizeof counts);
    counts[0][5] = 3000000000u;
    counts[1][5] = 3000000000u;
    counts[2][7] = 3000000000u;
    const std::uint32_t maxima[4] = {3000000000u, 3000000000u, 3000000000u, 0};
    HistogramBars bars;
    histogramBars(counts, maxima, 0, 0, 100.0f, &bars);
    EXPECT_EQ(bars.value[5], 66);
    EXPECT_EQ(bars.value[7], 33);
}

// The top is the baseline 169 less value * scale / 100, and the truncation comes after the
// subtraction: 21 at scale 50 is 10.5 high, and 158.5 becomes 158, where truncating the height
// first would give 159. A scale of 0 leaves every bar on the baseline.
TEST(OsdLayout, HistogramBarsGrowWithTheirScale) {
    struct Case {
        int value;
        float scale;
        int top;
    } cases[] = {{20, 100.0f, 149}, {20, 50.0f, 159}, {21, 50.0f, 158}, {0, 100.0f, 169}, {100, 0.0f, 169}};
    for (const Case& c : cases) EXPECT_EQ(histogramBarTop(169, c.value, c.scale), c.top) << c.value << " " << c.scale;
}

// The inside flag alone decides whether a colour is written: (-5, -1) with the flag set still gets
// its numbers, and (700, 20) without it gets dashes although a pixel was passed. The pixel is
// 0xRRGGBB with its top byte ignored, so 0x00AB1280 reads 171, 18, 128.
TEST(OsdTexts, CursorPanelShowsPicturePixelsAndTheViewColour) {
    struct Case {
        int x, y;
        std::uint32_t pixel;
        int inside;
        const char* position;
        const char* colour;
    } cases[] = {
        {12, 34, 0x00AB1280, 1, "X, Y: 12, 34", "RGB: 171, 18, 128"},
        {-5, -1, 0xFF000000, 1, "X, Y: -5, -1", "RGB: 0, 0, 0"},
        {700, 20, 0x00FFFFFF, 0, "X, Y: 700, 20", "RGB: -, -, -"},
    };
    for (const Case& c : cases) {
        char position[40], colour[40];
        cursorInfoTexts(c.x, c.y, c.pixel, c.inside, position, colour);
        EXPECT_STREQ(position, c.position);
        EXPECT_STREQ(colour, c.colour);
    }
}

// The position is the zero-based index plus one over the count (2 of 10 reads "3 / 10") and stays
// empty when the count is 0. The arrow with the second size needs both the flag after the picture
// info and a size that differs: row 3 has the flag but equal sizes, row 4 differs but lacks the
// flag. With the field after the path set, the title keeps its folder and takes another colour.
TEST(OsdTexts, FilePanelShowsNameFormatSizeAndPlace) {
    PictureInfo png = {};
    png.width = 640;
    png.height = 480;
    png.bitsPerPixel = 24;
    lstrcpynA(png.shortName, "PNG", sizeof png.shortName);
    lstrcpynA(png.pixelFormat, "8:8:8 RGB", sizeof png.pixelFormat);
    struct Case {
        FilePanelInput in;
        const char* title;
        std::uint32_t titleColour;
        const char* size;
        const char* position;
    } cases[] = {
        {{"C:\\pics\\photo.png", 0, &png, 0, 640, 480, 24, 2, 10}, "photo.png", 0xFFFFFF, "640 x 480 x 24", "3 / 10"},
        {{"C:\\pics\\photo.png", 0, &png, 1, 320, 240, 24, 0, 1}, "photo.png", 0xFFFFFF,
         "640 x 480 x 24  ->  320 x 240 x 24", "1 / 1"},
        {{"C:\\pics\\photo.png", 0, &png, 1, 640, 480, 24, 0, 0}, "photo.png", 0xFFFFFF, "640 x 480 x 24", ""},
        {{"C:\\pics\\photo.png", 0, &png, 0, 320, 240, 32, 0, 0}, "photo.png", 0xFFFFFF, "640 x 480 x 24", ""},
        {{viewerMessage(58), 0, &png, 1, 640, 480, 24, -1, 0}, viewerMessage(58), 0xFFFFFF, "640 x 480 x 24", ""},
        {{"shots\\entry.png", 1, &png, 0, 640, 480, 24, 4, 7}, "shots\\entry.png", 0xFFDC00, "640 x 480 x 24",
         "5 / 7"},
    };
    for (const Case& c : cases) {
        FilePanelTexts t;
        filePanelTexts(c.in, &t);
        SCOPED_TRACE(c.in.path);
        EXPECT_STREQ(t.title, c.title);
        EXPECT_EQ(t.titleColour, c.titleColour);
        EXPECT_STREQ(t.format, "PNG");
        EXPECT_STREQ(t.pixelFormat, "8:8:8 RGB");
        EXPECT_STREQ(t.size, c.size);
        EXPECT_STREQ(t.position, c.position);
    }
}

// A make of 10 bytes or more is cut at its first blank after the first character. "ABCDEFGHI " is
// exactly 10 bytes and loses its trailing blank, which fixes the limit as inclusive; without a
// blank to cut at, the make stays whole.
TEST(OsdTexts, LongMakesEndAtTheirFirstWord) {
    struct Case {
        const char* make;
        const char* cut;
    } cases[] = {
        {"Kestrel Optic Co.", "Kestrel"},
        {"Wren Co", "Wren Co"},              // under 10 bytes: kept
        {"ABCDEFGHIJ", "ABCDEFGHIJ"},
        {"ABCDEFGHI ", "ABCDEFGHI"},
        {" Leading blank", " Leading"},      // the first character is never the cut
        {"\x93\xfa\x96\x7b Camera Works", "\x93\xfa\x96\x7b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[514];
        cutMake(c.make, out);
        EXPECT_STREQ(out, c.cut) << c.make;
    }
}

// The bytes that model and make share at the start are dropped if there are at least two, and the
// result starts with one blank: the model's own if the rest begins with it, otherwise an added
// one. "TestModel" shares "TestM" with "TestMake" and leaves " odel"; "Test Model 1" shares only
// "Test" and keeps its own blank. In the double-byte row three bytes match, but the third is a
// lead byte, so the cut goes back to two.
TEST(OsdTexts, ModelsLoseTheMakeTheyBeginWith) {
    struct Case {
        const char* model;
        const char* make;
        const char* shown;
    } cases[] = {
        {"Kestrel K-10 Pro", "Kestrel", " K-10 Pro"},
        {"K-10", "Kestrel", " K-10"},        // one shared byte is not enough
        {"Wren W1", "Wren", " W1"},
        {"NIKON D70", "NIKON", " D70"},
        {"Canon", "Canon", " "},
        {"TestModel", "TestMake", " odel"},   // shared bytes, not words
        {"Test Model 1", "TestMake", " Model 1"},
        // Whole characters only: a shared lead byte stays with its character.
        {"AB\x82\xa2 X", "AB\x82\xa0", " \x82\xa2 X"},
        {"\x93\xfa\x96\x7b\x8c\xf5\x8a\x77 X1", "\x93\xfa\x96\x7b", " \x8c\xf5\x8a\x77 X1"},
    };
    for (const Case& c : cases) {
        char out[514];
        trimModel(c.model, c.make, out);
        EXPECT_STREQ(out, c.shown) << c.model << " / " << c.make;
    }
}

// What one photo should give. A null make or model means the matching has-flag must be clear, and
// the text itself is then not compared.
struct CameraExpect {
    const char* fixture;
    int rows;  // 0: none, 1: some
    const char* make;   // null: none
    const char* model;
};

TEST(OsdTexts, CameraPanelTextsOfExiftoolPhotos) {
    const CameraExpect cases[] = {
        {"viewer/osd/camera.jpg", 1, "Kestrel", " K-10 Pro"},
        {"viewer/osd/wren.jpg", 1, "Wren", " W1"},
        {"viewer/osd/longmake.jpg", 1, "KESTRELOPTICALWORKS", " K1"},
        {"codecs/jpeg/exif_ii.jpg", 1, "TestMake", " Model 1"},
        {"viewer/osd/plain.jpg", 0, nullptr, nullptr},
    };
    for (const CameraExpect& c : cases) {
        SCOPED_TRACE(c.fixture);
        // List and reader are new for each photo, so rows from one cannot make a photo without
        // Exif data appear to have some.
        KeyedList rows;
        ExifReader reader;
        reader.read(lmtest::fixturePath(c.fixture).c_str(), nullptr, 0, &rows, EXIF_JAPANESE);
        CameraPanelTexts texts;
        cameraPanelTexts(rows, &texts);
        EXPECT_EQ(texts.rowCount > 0, c.rows == 1);
        EXPECT_EQ(texts.hasMake, c.make != nullptr);
        EXPECT_EQ(texts.hasModel, c.model != nullptr);
        if (c.make) {
            EXPECT_STREQ(texts.make, c.make);
        }
        if (c.model) {
            EXPECT_STREQ(texts.model, c.model);
        }
    }
}

// The lines stand 18 pixels apart within a group and 27 between groups (102 to 129, 183 to 210).
// They are looked up by their y, so their order in the texts does not matter.
TEST(OsdTexts, CameraPanelListsTheTenShootingValuesInTheirRows) {
    KeyedList rows;
    ExifReader reader;
    ASSERT_EQ(reader.read(lmtest::fixturePath("viewer/osd/camera.jpg").c_str(), nullptr, 0, &rows, EXIF_JAPANESE), 0);
    CameraPanelTexts texts;
    cameraPanelTexts(rows, &texts);
    struct Line {
        int y;
        const char* name;
        const char* value;
    } expected[] = {
        {48, "F ナンバー", "F 2.8"},
        {66, "露光時間", "1/250 秒"},
        {84, "露出制御モード", "標準プログラム"},
        {102, "露光補正量", "EV -0.50"},
        {129, "測光モード", "マルチ パターン (分割)"},
        {147, "ホワイト バランス", "オート"},
        {165, "ISO 感度", "200"},
        {183, "フラッシュ", "未使用"},
        {210, "撮影日時", "2021:06:07 08:09:10"},
        {30, "焦点距離", "6.20 mm"},
    };
    // Exactly ten lines, together with ten different y values found below, leaves no room for a
    // duplicate or an extra line.
    ASSERT_EQ(texts.lineCount, 10);
    for (const Line& e : expected) {
        const CameraLine* found = nullptr;
        for (int i = 0; i < texts.lineCount; ++i)
            if (texts.lines[i].y == e.y) found = &texts.lines[i];
        ASSERT_NE(found, nullptr) << e.y;
        EXPECT_STREQ(found->name, e.name) << e.y;
        EXPECT_STREQ(found->value, e.value) << e.y;
    }
}

// The strip is 224 wide and slide is the percentage of it still hidden: at 50 it stands at 800 -
// 112 = 688, at 100 just outside the view, at 0 fully in.
TEST(HyperListLayout, StripSlidesInFromTheRightEdge) {
    struct Case {
        int slide, w, x;
    } cases[] = {{100, 800, 800}, {50, 800, 688}, {0, 800, 576}, {0, 401, 177}};
    for (const Case& c : cases) EXPECT_EQ(hyperListX(c.slide, c.w), c.x) << c.slide << " " << c.w;
}

// The cursor's height is limited to 0 to h - 1, and the first cell's y runs evenly between the two
// ends. In a view of 601 the ends are 4 and -603, so the middle, 300, falls at -299.5 and is
// expected as -299.
TEST(HyperListLayout, ListScrollsWithTheCursorsHeight) {
    struct Case {
        int cells, h, cursorY, firstY;
    } cases[] = {
        // 30 cells, 1200 pixels, in a view of 600: the first at 4 with the
        // cursor at the top, the list's end at 600 - 4 with it at the bottom.
        {30, 600, 0, 4},
        {30, 600, 599, -604},
        {30, 600, -50, 4},
        {30, 600, 10000, -604},
        {30, 601, 300, -299},
        // A short list moves down by the same rule.
        {5, 600, 0, 4},
        {5, 600, 599, 396},
        {0, 600, 599, 596},
    };
    for (const Case& c : cases) {
        int y = hyperListFirstY(c.cells, c.h, c.cursorY);
        EXPECT_EQ(y, c.firstY) << c.cells << " cells, view " << c.h << ", cursor " << c.cursorY;
        // Checks the bottom end from the cell step instead of the table: -604 + 40 * 30 = 596,
        // which is 600 - 4.
        if (c.cursorY >= c.h - 1 && c.cells > 0) {
            EXPECT_EQ(y + HYPER_CELL_STEP * c.cells, c.h - 4);
        }
    }
}

TEST(HyperListLayout, CellIdsNeverMeetTheViewersOtherSurfaces) {
    // 900 entries from 101 up would have reached the font converter's sheet, 1000.
    for (int index : {0, 1, 899, 900, 1999, 1000000}) {
        int id = hyperListCellId(index);
        EXPECT_GT(id, 1000) << index;
        EXPECT_EQ(id, SURFACE_HYPER_CELL_FIRST + index);
    }
    // The last index whose id still fits in an int. One more would overflow the addition, so it
    // gets -1, as does a negative index.
    EXPECT_EQ(hyperListCellId(INT_MAX - SURFACE_HYPER_CELL_FIRST), INT_MAX);
    EXPECT_EQ(hyperListCellId(INT_MAX - SURFACE_HYPER_CELL_FIRST + 1), -1);
    EXPECT_EQ(hyperListCellId(-1), -1);
}

// The name is 70 bytes and the buffer 64, which leaves 63 and the terminator; the cut takes the
// extension with it. The folder is removed before the cut and does not count towards the 63.
TEST(HyperListLayout, CellNamesAreCutTo63Bytes) {
    std::string name(66, 'n');
    name += ".bmp";
    ASSERT_EQ(name.size(), 70u);
    char out[64];
    hyperListCellName(("C:\\folder\\" + name).c_str(), out);
    EXPECT_EQ(std::string(out), name.substr(0, 63));
    // The same buffer still holds the long name, so the short one must bring its own terminator.
    hyperListCellName("C:\\folder\\short.png", out);
    EXPECT_STREQ(out, "short.png");
}

// A picture of one colour, w x h, as a 24-bit BMP in scratch.
std::string flatPicture(const char* name, int w, int h, std::uint32_t rgb) {
    std::string path = lmtest::scratchPath(name);
    // A separate engine that ends with this function: the caller's surface ids are left alone, and
    // only the saved file remains.
    SurfaceEngine engine(0, 0, 32);
    engine.createSurface(1, w, h, 0);
    SurfaceEngine::fillPixels(engine.getPixels(1), w, h, rgb);
    engine.saveSurface(1, path.c_str(), 24, nullptr);
    return path;
}

TEST(HyperListCell, ThumbnailOnRedThenTheNameOnAHalfTransparentGround) {
    SurfaceEngine engine(0, 0, 32);
    TextRenderer renderer(512);
    GdiFont font(nullptr, 0);
    const OsdFontPreset* preset = osdFontPreset(1);
    ASSERT_EQ(font.create(nullptr, preset->face, preset->points, preset->weight, preset->italic,
                          preset->pitchAndFamily, 0, SHIFTJIS_CHARSET), 0);
    // Declared after the font and the renderer it uses, and so destroyed before them.
    SurfaceText text(renderer);
    text.setFont(font.handle());

    std::vector<std::uint32_t> cell;
    // A tall picture keeps its aspect: 8 of the 32 thumbnail columns, red beside it.
    ASSERT_EQ(makeHyperListCell(engine, text, flatPicture("cell_tall.bmp", 16, 64, 0x00FF00).c_str(), &cell), 0);
    // Must hold before any pixel is read, because the lambda below indexes the vector without a
    // range check.
    ASSERT_EQ(cell.size(), static_cast<size_t>(HYPER_CELL_WIDTH * HYPER_CELL_HEIGHT));
    auto at = [&](int x, int y) { return cell[y * HYPER_CELL_WIDTH + x]; };
    // 16 x 64 shrinks to 8 x 32 and stands at the left edge, not centred: column 4 is picture,
    // while columns 20 and 31 are already ground.
    EXPECT_EQ(at(4, 16), 0xFF00FF00u);
    EXPECT_EQ(at(20, 16), 0xFFEE0000u);
    EXPECT_EQ(at(31, 31), 0xFFEE0000u);
    // The text area: red at half alpha, the name and size in white blended over it.
    EXPECT_EQ(at(190, 30), 0x80EE0000u);
    int white = 0;
    for (int y = 0; y < HYPER_CELL_HEIGHT; ++y)
        for (int x = 36; x < HYPER_CELL_WIDTH; ++x) {
            // Drawing the text must change colours only; each pixel here keeps the half alpha,
            // including those under the letters.
            EXPECT_EQ(at(x, y) >> 24, 0x80u);
            // Only fully white pixels count, as blended letter edges are some shade between white
            // and red. The number depends on the font's shapes, hence a lower bound instead of an
            // exact count.
            if ((at(x, y) & 0xFFFFFF) == 0xFFFFFF) ++white;
        }
    EXPECT_GT(white, 20) << "the name and the size are drawn";
    // The engine's ids the cell was made in are free again.
    for (int id : {1, 2, 3}) EXPECT_EQ(engine.findSurface(id), nullptr);

    // The result here is 1, against 0 for the picture above, and the cell's contents are not
    // looked at afterwards.
    EXPECT_EQ(makeHyperListCell(engine, text, lmtest::fixturePath("viewer/road/c.png").c_str(), &cell), 1);
}

}  // namespace
