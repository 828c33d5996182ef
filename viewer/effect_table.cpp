/*
 * Holds the fixed facts about each effect (menu item, operation, parameter rows, row links) and
 * answers the questions the command code and the dialog ask about them. Effect numbers index one
 * table, and lookups with a number outside it return -1, null, 0 or an empty text instead of
 * reading past it. Later functions take the operation code from effectOpCode rather than the
 * effect number. The table is writable shared state: fitEffectToPicture rewrites picture-sized
 * ranges in place, so it has to run before a dialog reads the ranges for a picture.
 */
#include "viewer/effect_table.h"

#include <climits>

#include "resources/resource.h"
#include "surface/operations.h"

namespace {

// One row of the table, found by effect number. The four parameters stand in the order of p1 to p4
// in the view state and the batch record.
struct EffectEntry {
    int menuId;
    const char* name;
    int op;
    EffectParameter parameters[EFFECT_PARAMETER_COUNT];
    int linksEnabled;  // bit n: link box n
    // The boxes ticked when the dialog opens; linksEnabled alone decides whether the user can
    // change them.
    int linksChecked;
};

// A row the effect has no use for: its range of 0 to 0 holds the value at 0, and the dialog shows
// "-" as its label.
#define UNUSED {0, 0, 0, "-"}
// Box k joins parameter row k to the one below it, so BOX_1 | BOX_2 ties the first three rows
// together, as for R, G and B.
const int BOX_1 = 1, BOX_2 = 2, BOX_3 = 4;

// The position here is the effect number that batch records store, so reordering or inserting
// entries changes what an existing record runs. An entry left out would be filled with zeros, with
// null texts, and not reported by the compiler. Ranges that depend on the picture, such as the -1
// rows of OP_ALPHA_ROTATE, are provisional until fitEffectToPicture sets them.
EffectEntry effects[EFFECT_COUNT] = {
    {IDM_EFFECT_BRIGHTNESS, "色調補正 - 明るさ", OP_BRIGHTNESS,
     {{-255, 255, 0, "明るさ R"}, {-255, 255, 0, "明るさ G"}, {-255, 255, 0, "明るさ B"}, UNUSED},
     BOX_1 | BOX_2, BOX_1 | BOX_2},
    {IDM_EFFECT_CONTRAST, "色調補正 - コントラスト", OP_CONTRAST,
     {{0, 255, 0, "黒の下限値"}, {0, 255, 255, "白の上限値"}, UNUSED, UNUSED}, BOX_1, 0},
    {IDM_EFFECT_HUE_SATURATION, "色調補正 - 色相・彩度・明度", OP_HSV,
     {{0, 360, 0, "色相"}, {-100, 100, 0, "彩度"}, {-100, 100, 0, "明度"}, UNUSED}, BOX_2, 0},
    {IDM_EFFECT_SHARPNESS, "色調補正 - シャープネス", OP_SHARPNESS,
     {{0, 3000, 300, "シャープネス"}, {0, 1, 0, "フィルターの種類"}, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_GAMMA, "色調補正 - ガンマ", OP_GAMMA,
     {{10, 1000, 100, "ガンマ R"}, {10, 1000, 100, "ガンマ G"}, {10, 1000, 100, "ガンマ B"}, UNUSED},
     BOX_1 | BOX_2, BOX_1 | BOX_2},
    {IDM_EFFECT_COLOR_BALANCE, "色調補正 - カラー バランス", OP_COLOR_BALANCE,
     {{-100, 100, 0, "カラー レベル R"}, {-100, 100, 0, "カラー レベル G"}, {-100, 100, 0, "カラー レベル B"},
      UNUSED},
     BOX_1 | BOX_2, 0},
    {IDM_EFFECT_GRAYSCALE, "色調補正 - グレー スケール", OP_GRAYSCALE, {UNUSED, UNUSED, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_INVERT, "色調補正 - 階調の反転", OP_INVERT, {UNUSED, UNUSED, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_THRESHOLD, "色調補正 - 2 階調化", OP_TWO_LEVEL,
     {{0, 100, 50, "境界のしきい値"}, UNUSED, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_POSTERIZE, "色調補正 - ポスタリゼーション", OP_POSTERIZE,
     {{2, 255, 4, "階調数"}, UNUSED, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_EQUALIZE, "色調補正 - ヒストグラム平均化", OP_HISTOGRAM_EQUALIZE,
     {{-255, 255, 0, "明るさの補正値"}, UNUSED, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_SEPIA, "色調補正 - セピア調", OP_SEPIA,
     {{0, 255, 240, "基準値 R"}, {0, 255, 200, "基準値 G"}, {0, 255, 145, "基準値 B"}, UNUSED}, BOX_1 | BOX_2, 0},
    {IDM_EFFECT_TONE_MAPPING, "色調補正 - トーン マッピング", OP_TONE_MAP,
     {{0, 1, 0, "トーン カーブの種類"}, {0, 1000, 200, "赤の露光値"}, {0, 1000, 200, "緑の露光値"},
      {0, 1000, 200, "青の露光値"}},
     BOX_2 | BOX_3, BOX_2 | BOX_3},
    {IDM_EFFECT_DISPLACEMENT, "変形 - 置換マッピング", OP_DISPLACEMENT_MAP,
     {{0, 100, 10, "水平比率"}, {0, 100, 10, "垂直比率"}, UNUSED, UNUSED}, BOX_1, 0},
    {IDM_EFFECT_LENS, "変形 - レンズ", OP_LENS, {{-256, 256, 128, "投影距離"}, UNUSED, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_POLAR, "変形 - 極座標", OP_POLAR,
     {{0, 100, 50, "円の中心位置 X"}, {0, 100, 50, "円の中心位置 Y"}, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_RASTER, "変形 - ラスター", OP_RASTER,
     {{0, 1, 0, "軸"}, {-256, 256, 16, "振幅"}, {0, 360, 0, "周期"}, UNUSED}, 0, 0},
    {IDM_EFFECT_FILL, "特殊効果 - 塗りつぶし", OP_FILL,
     {{0, 255, 0, "塗りつぶし色 R"}, {0, 255, 0, "塗りつぶし色 G"}, {0, 255, 0, "塗りつぶし色 B"}, UNUSED},
     BOX_1 | BOX_2, 0},
    {IDM_EFFECT_OUTLINE, "特殊効果 - 縁取り", OP_OUTLINE,
     {{0, 255, 0, "枠の色 R"}, {0, 255, 0, "枠の色 G"}, {0, 255, 0, "枠の色 B"}, {1, 32, 1, "枠の太さ"}},
     BOX_1 | BOX_2, 0},
    {IDM_EFFECT_BLUR, "特殊効果 - ぼかし", OP_BLUR,
     {{1, 100, 90, "画像の荒さ"}, {0, 32, 0, "ぼかす強さ"}, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_MOSAIC, "特殊効果 - モザイク", OP_MOSAIC,
     {{1, 100, 8, "モザイクの粗さ"}, UNUSED, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_NOISE, "特殊効果 - ノイズ", OP_NOISE,
     {{0, 256, 192, "ノイズの透明度 R"}, {0, 256, 192, "ノイズの透明度 G"}, {0, 256, 192, "ノイズの透明度 B"},
      UNUSED},
     BOX_1 | BOX_2, BOX_1 | BOX_2},
    {IDM_EFFECT_EDGE_DETECT, "特殊効果 - エッジ検出", OP_EDGE_DETECT,
     {{0, 6, 3, "フィルターの種類"}, {-10, 10, 1, "フィルターの強さ"}, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_FILTER, "特殊効果 - フィルター", OP_FILTER,
     {{0, 0, 0, "フィルターの種類"}, UNUSED, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_BLEND, "合成 - 半透明", OP_TRANSLUCENT,
     {{0, 256, 128, "透明度 R"}, {0, 256, 128, "透明度 G"}, {0, 256, 128, "透明度 B"}, UNUSED},
     BOX_1 | BOX_2, BOX_1 | BOX_2},
    {IDM_EFFECT_BLEND_ADD, "合成 - 半透明 (加算)", OP_ADD,
     {{-256, 256, 0, "透明度 R"}, {-256, 256, 0, "透明度 G"}, {-256, 256, 0, "透明度 B"}, UNUSED},
     BOX_1 | BOX_2, BOX_1 | BOX_2},
    {IDM_EFFECT_BLEND_SUBTRACT, "合成 - 半透明 (減算)", OP_SUBTRACT,
     {{-256, 256, 0, "透明度 R"}, {-256, 256, 0, "透明度 G"}, {-256, 256, 0, "透明度 B"}, UNUSED},
     BOX_1 | BOX_2, BOX_1 | BOX_2},
    {IDM_EFFECT_ALPHA, "合成 - αチャンネル", OP_ALPHA_BLEND,
     {{-255, 255, 0, "透明度"}, UNUSED, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_ALPHA_ADD, "合成 - αチャンネル (加算)", OP_ALPHA_ADD,
     {{-256, 256, 0, "明るさの補正値 R"}, {-256, 256, 0, "明るさの補正値 G"}, {-256, 256, 0, "明るさの補正値 B"},
      UNUSED},
     BOX_1 | BOX_2, BOX_1 | BOX_2},
    {IDM_EFFECT_ALPHA_SUBTRACT, "合成 - αチャンネル (減算)", OP_ALPHA_SUBTRACT,
     {{-256, 256, 0, "明るさの補正値 R"}, {-256, 256, 0, "明るさの補正値 G"}, {-256, 256, 0, "明るさの補正値 B"},
      UNUSED},
     BOX_1 | BOX_2, BOX_1 | BOX_2},
    {IDM_EFFECT_ALPHA_COPY, "合成 - αチャンネル (コピー)", OP_ALPHA_COPY,
     {{-255, 255, 0, "透明度"}, UNUSED, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_ALPHA_INVERT, "合成 - αチャンネル (階調の反転)", OP_ALPHA_INVERT,
     {{-255, 255, 0, "透明度"}, UNUSED, UNUSED, UNUSED}, 0, 0},
    {IDM_EFFECT_ALPHA_ROTATE, "合成 - αチャンネル (回転)", OP_ALPHA_ROTATE,
     {{0, 360, 0, "角度"}, {-1, -1, -1, "回転の中心位置 X"}, {-1, -1, 0, "回転の中心位置 Y"},
      {-255, 255, 0, "透明度"}},
     0, 0},
    {IDM_EFFECT_ALPHA_RASTER, "合成 - αチャンネル (ラスター)", OP_ALPHA_RASTER,
     {{0, 1, 0, "軸"}, {-256, 256, 16, "振幅"}, {0, 360, 0, "周期"}, {-255, 255, 0, "透明度"}}, 0, 0},
    {IDM_EFFECT_COLOR_KEY, "合成 - カラー キー", OP_COLOR_KEY,
     {{0, 255, 0, "透過色 R"}, {0, 255, 0, "透過色 G"}, {0, 255, 0, "透過色 B"}, UNUSED}, BOX_1 | BOX_2, 0},
};
#undef UNUSED

// Three blocks of four: labels, trackbars, edits. The dialog adds a block start (0, 4 or 8) to a
// row number, so index 6 is the trackbar of the third row; the order must stay in step with those
// starts.
const int CONTROL_IDS[EFFECT_PARAMETER_COUNT * 3] = {
    IDC_EFFECT_LABEL_1,    IDC_EFFECT_LABEL_2,    IDC_EFFECT_LABEL_3,    IDC_EFFECT_LABEL_4,
    IDC_EFFECT_TRACKBAR_1, IDC_EFFECT_TRACKBAR_2, IDC_EFFECT_TRACKBAR_3, IDC_EFFECT_TRACKBAR_4,
    IDC_EFFECT_EDIT_1,     IDC_EFFECT_EDIT_2,     IDC_EFFECT_EDIT_3,     IDC_EFFECT_EDIT_4,
};
const int LINK_BOX_IDS[EFFECT_LINK_COUNT] = {IDC_EFFECT_LINK_1, IDC_EFFECT_LINK_2, IDC_EFFECT_LINK_3};

int isEffect(int index) { return index >= 0 && index < EFFECT_COUNT; }

// The minimum stays as the table has it.
void fitRange(EffectParameter& parameter, int maximum, int initial) {
    parameter.maximum = maximum;
    parameter.initial = initial;
}

}  // namespace

int effectOpCode(int index) { return isEffect(index) ? effects[index].op : -1; }

// Points into the table itself, so a write through it changes the effect for every later caller.
EffectParameter* effectParameter(int index, int n) {
    if (!isEffect(index) || n < 0 || n >= EFFECT_PARAMETER_COUNT) return nullptr;
    return &effects[index].parameters[n];
}

// Any kind other than LINK_CHECKED reads the enabled bits. With BOX_2 | BOX_3 the bits are 6, so
// box 0 gives 0 and boxes 1 and 2 give 1.
int effectLinkFlag(int index, int kind, int box) {
    if (!isEffect(index) || box < 0 || box >= EFFECT_LINK_COUNT) return 0;
    int bits = kind == LINK_CHECKED ? effects[index].linksChecked : effects[index].linksEnabled;
    return (bits >> box) & 1;
}

// An empty text rather than null, so callers can join it to a message without a test.
const char* effectName(int index) { return isEffect(index) ? effects[index].name : ""; }

int effectMenuId(int index) { return isEffect(index) ? effects[index].menuId : -1; }

int effectIndexOfMenu(int id) {
    for (int i = 0; i < EFFECT_COUNT; ++i)
        if (effects[i].menuId == id) return i;
    return -1;
}

int effectControlId(int n) { return n >= 0 && n < EFFECT_PARAMETER_COUNT * 3 ? CONTROL_IDS[n] : -1; }

int effectLinkBoxId(int n) { return n >= 0 && n < EFFECT_LINK_COUNT ? LINK_BOX_IDS[n] : -1; }

// Narrows or widens the ranges that are measured in pixels. The result stays in the table until
// the next fit, and effects not listed keep their constants.
void fitEffectToPicture(int index, int width, int height) {
    if (!isEffect(index)) return;
    EffectParameter* p = effects[index].parameters;
    switch (effects[index].op) {
    case OP_OUTLINE: {
        // Half the shorter side, at least 1 so that the range never falls below its minimum:
        // 640x480 gives 240, 1x1 gives 1. The initial thickness is left alone.
        int side = (width < height ? width : height) >> 1;
        p[3].maximum = side < 1 ? 1 : side;
        break;
    }
    case OP_MOSAIC:
        // A block may be as wide as the picture. The start value is 8, or the width when that is
        // smaller: a width of 5 starts at 5.
        fitRange(p[0], width, width < 8 ? width : 8);
        break;
    case OP_POLAR:
        // The centre is in pixels and starts in the middle: 640x480 gives 320 and 240.
        fitRange(p[0], width, width >> 1);
        fitRange(p[1], height, height >> 1);
        break;
    case OP_ALPHA_ROTATE:
        fitRange(p[1], width, width >> 1);
        fitRange(p[2], height, height >> 1);
        break;
    default:
        break;
    }
}

// Collects the rows that follow row n, walking up and then down until a box is unticked; n itself
// is not in the list. With boxes {1, 1, 0} and n = 2 the rows are 1 and 0, and the count is 2. The
// caller keeps n within 0 to EFFECT_PARAMETER_COUNT - 1.
int linkedRows(int n, const int checked[EFFECT_LINK_COUNT], int rows[EFFECT_PARAMETER_COUNT]) {
    int count = 0;
    for (int row = n - 1; row >= 0 && checked[row]; --row) rows[count++] = row;
    // Going down, the box between row - 1 and row has the number row - 1; going up it has the
    // number of the upper row.
    for (int row = n + 1; row < EFFECT_PARAMETER_COUNT && checked[row - 1]; ++row) rows[count++] = row;
    return count;
}

int effectLaysOverBackground(int op) {
    switch (op) {
    case OP_TRANSLUCENT:
    case OP_ADD:
    case OP_SUBTRACT:
    case OP_COLOR_KEY:
    case OP_LENS:
    case OP_RASTER:
        return 1;
    default:
        // The operations that read the alpha channel count too, except displacement, so one added
        // to effectReadsAlphaChannel is included here as well.
        return effectReadsAlphaChannel(op) && op != OP_DISPLACEMENT_MAP;
    }
}

// effectNeeds and effectLaysOverBackground both build on this list, so a change here also changes
// which menu items are enabled.
int effectReadsAlphaChannel(int op) {
    switch (op) {
    case OP_DISPLACEMENT_MAP:
    case OP_ALPHA_BLEND:
    case OP_ALPHA_ADD:
    case OP_ALPHA_SUBTRACT:
    case OP_ALPHA_COPY:
    case OP_ALPHA_INVERT:
    case OP_ALPHA_RASTER:
    case OP_ALPHA_ROTATE:
        return 1;
    default:
        return 0;
    }
}

// An operation not listed gives 0. Of the alpha readers, displacement, raster and rotation are
// absent.
int effectWorksPixelByPixel(int op) {
    switch (op) {
    case OP_BRIGHTNESS:
    case OP_CONTRAST:
    case OP_HSV:
    case OP_GAMMA:
    case OP_COLOR_BALANCE:
    case OP_GRAYSCALE:
    case OP_INVERT:
    case OP_TWO_LEVEL:
    case OP_POSTERIZE:
    case OP_SEPIA:
    case OP_TONE_MAP:
    case OP_FILL:
    case OP_TRANSLUCENT:
    case OP_ADD:
    case OP_SUBTRACT:
    case OP_ALPHA_BLEND:
    case OP_ALPHA_ADD:
    case OP_ALPHA_SUBTRACT:
    case OP_ALPHA_COPY:
    case OP_ALPHA_INVERT:
    case OP_COLOR_KEY:
        return 1;
    default:
        return 0;
    }
}

// Rotation takes its angle in hundredths of the dialog's unit: 90 becomes 9000. The product is
// made in 64 bits and then clamped, so 21474837 gives INT_MAX instead of overflowing.
int effectOperationP1(int op, int p1) {
    if (op != OP_ALPHA_ROTATE) return p1;
    // A record from a file may hold any value: kept within an int.
    long long hundredths = static_cast<long long>(p1) * 100;
    if (hundredths > INT_MAX) return INT_MAX;
    if (hundredths < INT_MIN) return INT_MIN;
    return static_cast<int>(hundredths);
}

// At most one need for an operation; an unknown code such as -1 has none.
int effectNeeds(int op) {
    if (op == OP_LENS) return EFFECT_NEEDS_SQUARE;
    if (op == OP_SHARPNESS) return EFFECT_NEEDS_TWO_PIXELS;
    return effectReadsAlphaChannel(op) ? EFFECT_NEEDS_ALPHA_CHANNEL : 0;
}

// Tests only the needs asked for and returns those that fail, 0 when the picture fits. Several may
// fail together: a 1x5 picture asked for both size needs leaves both unmet.
int unmetEffectNeeds(int needs, int width, int height, int hasAlphaChannel) {
    int unmet = 0;
    if ((needs & EFFECT_NEEDS_SQUARE) && width != height) unmet |= EFFECT_NEEDS_SQUARE;
    if ((needs & EFFECT_NEEDS_TWO_PIXELS) && (width < 2 || height < 2)) unmet |= EFFECT_NEEDS_TWO_PIXELS;
    if ((needs & EFFECT_NEEDS_ALPHA_CHANNEL) && !hasAlphaChannel) unmet |= EFFECT_NEEDS_ALPHA_CHANNEL;
    return unmet;
}
