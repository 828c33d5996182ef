/*
 * Works out what the panels over the picture show and keeps the state they need between frames.
 * The free functions are plain calculations: they turn sizes, pixel counts, file details and EXIF
 * rows into places, bars and texts, which the caller draws. SurfaceText draws text into a pixel
 * buffer and needs setFont, then begin, before draw or fit. OnScreenDisplay holds the fonts, the
 * panel animations, the cached histogram and one marker per picture; attach creates the fonts, and
 * advance moves the animations on by a frame step.
 */
#include "viewer/on_screen_display.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/gdi_font.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "formats/exif_reader.h"
#include "formats/picture_info.h"
#include "shell/messages.h"
#include "surface/surface_engine.h"
#include "surface/text_renderer.h"

namespace {

// One key per panel animation, played once.
const TweenKey PANEL_KEYS[8] = {
    {-255, 0, 15, 1}, {-255, 0, 15, 1}, {-255, 0, 15, 1}, {-255, 0, 15, 1},
    {-255, 0, 15, 1}, {200, 100, 30, 1}, {0, 100, 15, 1}, {100, 0, 15, 1},
};

const std::uint32_t WHITE = 0xFFFFFF;
const std::uint32_t GRAY = 0x808080;

// The texts of these two messages also serve as the path of a picture that has no file;
// filePanelTexts compares against them.
const int NEW_PICTURE_MESSAGE = 58;
const int MONITOR_TEST_MESSAGE = 59;

// The camera panel's lines: tag, first y of its group, line in the group.
struct CameraTag {
    std::uint16_t tag;
    int base;
    int line;
};
const CameraTag CAMERA_TAGS[CAMERA_LINE_COUNT] = {
    {0x920A, 30, 0},  {0x829D, 30, 1},  {0x829A, 30, 2},  {0x8822, 30, 3},  {0x9204, 30, 4},
    {0x9207, 129, 0}, {0xA403, 129, 1}, {0x8827, 129, 2}, {0x9209, 129, 3}, {0x9003, 210, 0},
};
const std::uint16_t TAG_MAKE = 0x010F;
const std::uint16_t TAG_MODEL = 0x0110;

// Bytes of the character at p: 2 for a lead byte with a trail, else 1 (0 at the end).
int charBytes(const char* p) {
    if (!p[0]) return 0;
    // A lead byte just before the end counts as 1, so a loop over the text cannot step past the
    // terminating 0.
    return isLeadByte(static_cast<unsigned char>(p[0])) && p[1] ? 2 : 1;
}

}  // namespace

// ---- places ----

PanelPlace panelPlace(int panel, int viewWidth, int viewHeight, int pictureIsJpeg) {
    // Both sides must exceed the minimum; a view of exactly that size still counts as small and
    // shows only the cursor and file panels.
    const int large = viewWidth > PANEL_MIN_VIEW_WIDTH && viewHeight > PANEL_MIN_VIEW_HEIGHT;
    const int right = viewWidth - PANEL_WIDTH;
    switch (panel) {
    case PANEL_CURSOR_INFO: return PanelPlace{right, 0, PANEL_WIDTH, 24, 1};
    case PANEL_PIP: return PanelPlace{right, 32, PANEL_WIDTH, 210, large};
    // Ends at viewHeight - 124, which leaves 8 pixels above the file panel; the picture-in-picture
    // panel keeps the same gap below the cursor panel (24 to 32).
    case PANEL_HISTOGRAM: return PanelPlace{0, viewHeight - 240, PANEL_WIDTH, 116, large};
    case PANEL_FILE_INFO: return PanelPlace{0, viewHeight - 116, PANEL_WIDTH, 116, 1};
    case PANEL_CAMERA_INFO: return PanelPlace{right, viewHeight - 240, PANEL_WIDTH, 240, large && pictureIsJpeg};
    default: return PanelPlace{0, 0, 0, 0, 0};
    }
}

// Line positions are relative to the panel's own corner. Only as many entries as the returned
// count are filled; the rest of lines stays untouched.
int panelFrameLines(int panel, FrameLine lines[3]) {
    switch (panel) {
    case PANEL_CURSOR_INFO:
        lines[0] = FrameLine{0, 23, PANEL_WIDTH, 1, GRAY};
        lines[1] = FrameLine{0, 0, 1, 24, WHITE};
        return 2;
    case PANEL_PIP:
        lines[0] = FrameLine{0, 0, 1, 209, WHITE};
        lines[1] = FrameLine{0, 0, PANEL_WIDTH, 1, WHITE};
        lines[2] = FrameLine{0, 209, PANEL_WIDTH, 1, GRAY};
        return 3;
    case PANEL_HISTOGRAM:
        lines[0] = FrameLine{0, 0, PANEL_WIDTH, 1, WHITE};
        lines[1] = FrameLine{279, 0, 1, 116, GRAY};
        lines[2] = FrameLine{0, 115, PANEL_WIDTH, 1, GRAY};
        return 3;
    case PANEL_FILE_INFO:
        lines[0] = FrameLine{0, 0, 279, 1, WHITE};
        lines[1] = FrameLine{279, 0, 1, 116, GRAY};
        return 2;
    case PANEL_CAMERA_INFO:
        lines[0] = FrameLine{0, 0, 279, 1, WHITE};
        lines[1] = FrameLine{0, 0, 1, 239, WHITE};
        return 2;
    default:
        return 0;
    }
}

// ---- picture-in-picture ----

PipLayout pipWholePicture(int width, int height) {
    PipLayout layout = {};
    if (width <= 0 || height <= 0) return layout;
    // The scale in 1/256: 71424 = 279 x 256, 53248 = 208 x 256.
    long long scale = std::min(71424 / width, 53248 / height);
    // For 1920 x 1080 the scale is min(37, 49) = 37, giving 277 x 156. A small picture is
    // enlarged: 100 x 100 has scale 532 and becomes 207 x 207.
    long long w = static_cast<long long>(width) * scale / 256;
    long long h = static_cast<long long>(height) * scale / 256;
    if (scale == 0) {
        // Wider than 71424 or higher than 53248 pixels: finer steps, at least a pixel.
        long long fine = std::min(71424LL * 65536 / width, 53248LL * 65536 / height);
        // For 100000 x 1000 the fine scale is 46808, which gives 278 x 2. Without the lower bound
        // of 1 the short side of a very long picture could vanish.
        w = std::max(1LL, width * fine / (256LL * 65536));
        h = std::max(1LL, height * fine / (256LL * 65536));
    }
    layout.srcWidth = width;
    layout.srcHeight = height;
    layout.dstWidth = static_cast<int>(w);
    layout.dstHeight = static_cast<int>(h);
    // Centres the result in the 279 x 208 area; the added 1 steps over the frame line at the left
    // and top. 277 x 156 lands at (2, 27).
    layout.dstX = static_cast<int>(((279 - w) >> 1) + 1);
    layout.dstY = static_cast<int>(((208 - h) >> 1) + 1);
    return layout;
}

namespace {

// One axis of the window around the cursor: source start and size, shift in the panel.
void cursorWindow(int size, int limit, int cursor, int* source, int* length, int* shift) {
    // Near the left or top edge the missing part becomes a shift, so the cursor's pixel keeps its
    // place in the panel. With size 1000, limit 279 and cursor 50 the start would be -89: the
    // source becomes 0, the length 190 and the shift 89, and the cursor still lies at 89 + 50 =
    // 139.
    long long n = std::min(size, limit);
    long long s = static_cast<long long>(cursor) - n / 2;
    long long d = 0;
    if (s < 0) {
        d = -s;
        n -= d;
        s = 0;
    }
    // Cuts the window at the far edge without moving it: size 1000 and cursor 990 start at 851 and
    // keep 148 pixels.
    if (s + n > size - 1) n = size - s - 1;
    // The cursor is so far outside that nothing is left to show.
    if (n <= 0) {
        *source = *length = *shift = 0;
        return;
    }
    *source = static_cast<int>(s);
    *length = static_cast<int>(n);
    *shift = static_cast<int>(d);
}

}  // namespace

PipLayout pipAroundCursor(int width, int height, int cursorImageX, int cursorImageY) {
    PipLayout layout = {};
    if (width <= 0 || height <= 0) return layout;
    int shiftX = 0, shiftY = 0;
    cursorWindow(width, 279, cursorImageX, &layout.srcX, &layout.srcWidth, &shiftX);
    cursorWindow(height, 208, cursorImageY, &layout.srcY, &layout.srcHeight, &shiftY);
    // An axis without pixels empties the whole layout, so no shift or size of the other axis is
    // left behind.
    if (layout.srcWidth == 0 || layout.srcHeight == 0) return PipLayout{};
    layout.dstX = 1 + shiftX;
    layout.dstY = 1 + shiftY;
    layout.dstWidth = layout.srcWidth;
    layout.dstHeight = layout.srcHeight;
    return layout;
}

// ---- histogram ----

void histogramBars(const std::uint32_t counts[4][256], const std::uint32_t maxima[4], int alphaView,
                   std::uint32_t hiddenBits, float scale, HistogramBars* bars) {
    static const std::uint32_t CHANNEL_BITS[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    // In the alpha view these stay set: hiddenBits is ignored, the first three channels are all
    // summed and the bars are white. Otherwise the bar colour is the sum of the shown channels,
    // such as yellow 0xFFFF00 with blue hidden.
    int shown[3] = {1, 1, 1};
    bars->colour = WHITE;
    if (!alphaView) {
        bars->colour = 0;
        for (int c = 0; c < 3; ++c) {
            shown[c] = !(hiddenBits & CHANNEL_BITS[c]);
            if (shown[c]) bars->colour |= CHANNEL_BITS[c];
        }
    }
    bars->drawn = shown[0] || shown[1] || shown[2];
    bars->scale = scale;
    // Counts of a large picture times 100 pass 2^32.
    unsigned long long total = 0;
    for (int c = 0; c < 3; ++c)
        if (shown[c]) total += maxima[c];
    // Each bar is a percentage of the summed channel peaks. With peaks 500, 300 and 200 a level
    // counted 250 times in all gets 25. A total of 0, as when all channels are hidden, gives empty
    // bars instead of a division by zero.
    for (int i = 0; i < 256; ++i) {
        unsigned long long sum = 0;
        for (int c = 0; c < 3; ++c)
            if (shown[c]) sum += counts[c][i];
        bars->value[i] = total ? static_cast<int>(sum * 100 / total) : 0;
    }
}

// y grows downward, so a higher value gives a smaller result: baseline 115, value 50 and scale 100
// give 65. A growing scale lets the bars rise.
int histogramBarTop(int baseline, int value, float scale) {
    return static_cast<int>(static_cast<float>(baseline) - static_cast<float>(value) * scale / 100.0f);
}

// ---- texts ----

void cursorInfoTexts(int imageX, int imageY, std::uint32_t viewPixel, int insideView, char position[40],
                     char colour[40]) {
    std::snprintf(position, 40, "X, Y: %d, %d", imageX, imageY);
    // The pixel is read as 0xRRGGBB, so 0x102030 reads 16, 32, 48; outside the view the pixel is
    // not used.
    if (insideView)
        std::snprintf(colour, 40, "RGB: %d, %d, %d", static_cast<int>((viewPixel >> 16) & 0xFF),
                      static_cast<int>((viewPixel >> 8) & 0xFF), static_cast<int>(viewPixel & 0xFF));
    else
        std::snprintf(colour, 40, "RGB: -, -, -");
}

void filePanelTexts(const FilePanelInput& in, FilePanelTexts* out) {
    // Texts that are not filled below stay empty strings.
    std::memset(out, 0, sizeof *out);
    const char* path = in.path ? in.path : "";
    out->titleColour = in.archiveEntry ? 0xFFDC00 : WHITE;
    // These names are shown whole; for an ordinary file only the name without its folder is kept.
    if (in.archiveEntry || lstrcmpA(path, viewerMessage(NEW_PICTURE_MESSAGE)) == 0 ||
        lstrcmpA(path, viewerMessage(MONITOR_TEST_MESSAGE)) == 0)
        lstrcpynA(out->title, path, sizeof out->title);
    else
        fileNameOf(out->title, path, 0);
    char size[64] = {};
    if (in.info) {
        lstrcpynA(out->format, in.info->shortName, sizeof out->format);
        lstrcpynA(out->pixelFormat, in.info->pixelFormat, sizeof out->pixelFormat);
        std::snprintf(size, sizeof size, "%d x %d x %d", in.info->width, in.info->height, in.info->bitsPerPixel);
    }
    // The arrow appears only when an edit changed the dimensions or depth, as in "800 x 600 x 24
    // ->  400 x 300 x 24". An edit that kept them shows the file's values alone.
    if (in.info && in.modified &&
        (in.imageWidth != in.info->width || in.imageHeight != in.info->height || in.imageBits != in.info->bitsPerPixel))
        std::snprintf(out->size, sizeof out->size, "%s  ->  %d x %d x %d", size, in.imageWidth, in.imageHeight,
                      in.imageBits);
    else
        lstrcpynA(out->size, size, sizeof out->size);
    // index counts from 0: index 0 of 12 reads "1 / 12". Without a file list the text stays empty.
    if (in.count > 0) std::snprintf(out->position, sizeof out->position, "%d / %d", in.index + 1, in.count);
}

// out must hold 514 bytes; a longer make is cut to fit.
void cutMake(const char* make, char* out) {
    const int size = 514;
    lstrcpynA(out, make ? make : "", size);
    // Short makes stay whole, spaces included; from 10 bytes on only the first word is kept, so
    // "ABCDE CORPORATION" becomes "ABCDE".
    if (std::strlen(out) < 10) return;
    // Starts behind the first character, so a leading space cannot leave an empty make.
    for (char* p = out + charBytes(out); *p; p += charBytes(p)) {
        if (*p == ' ') {
            *p = 0;
            return;
        }
    }
}

// Removes the make repeated at the start of the model: "ABCDE X100" with make "ABCDE" gives "
// X100". out must hold 514 bytes, and the result begins with a space in every case.
void trimModel(const char* model, const char* make, char* out) {
    const int size = 514;
    if (!model) model = "";
    if (!make) make = "";
    // Shared leading characters, whole characters only.
    int common = 0;
    for (;;) {
        int n = charBytes(model + common);
        // Comparing the character lengths first keeps a double-byte character in one piece and
        // ends the walk where make ends, before memcmp could read beyond it.
        if (n == 0 || charBytes(make + common) != n || std::memcmp(model + common, make + common, n) != 0) break;
        common += n;
    }
    const char* rest = model;
    // A single shared byte is taken as chance: model "A7" with make "ABC" stays "A7".
    if (common >= 2) {
        rest = model + common;
        if (*rest == ' ') ++rest;
    }
    std::snprintf(out, size, " %s", rest);
}

void cameraPanelTexts(const KeyedList& rows, CameraPanelTexts* out) {
    std::memset(out, 0, sizeof *out);
    // Counts all rows, headings included, not just those shown in the panel.
    out->rowCount = rows.count();
    for (KeyedListNode* node = rows.head(); node; node = node->next) {
        const ExifRow* row = static_cast<const ExifRow*>(node->data);
        if (!row || row->heading || row->tag == 0) continue;
        if (row->tag == TAG_MAKE) {
            // A make of one space counts as absent, so the model is then copied without trimming.
            if (lstrcmpA(row->value, " ") == 0) continue;
            cutMake(row->value, out->make);
            out->hasMake = 1;
            continue;
        }
        if (row->tag == TAG_MODEL) {
            // The model can be trimmed only if the make's row came earlier in the list.
            if (out->hasMake) trimModel(row->value, out->make, out->model);
            else lstrcpynA(out->model, row->value, sizeof out->model);
            out->hasModel = 1;
            continue;
        }
        for (const CameraTag& tag : CAMERA_TAGS) {
            if (tag.tag != row->tag || out->lineCount >= CAMERA_LINE_COUNT) continue;
            CameraLine& line = out->lines[out->lineCount++];
            // The place comes from the tag, not from the order of the rows, so a missing tag
            // leaves its line blank: tag 0x8827 is always at 129 + 2 * 18 = 165.
            line.y = tag.base + tag.line * 18;
            lstrcpynA(line.name, row->name, sizeof line.name);
            lstrcpynA(line.value, row->value, sizeof line.value);
        }
    }
}

// ---- hyper list ----

int hyperListX(int slide, int viewWidth) { return slide * HYPER_STRIP_WIDTH / 100 + viewWidth - HYPER_STRIP_WIDTH; }

// The cursor's height in the view scrolls the list, with 4 pixels of margin at either end. With
// 2000 pixels of cells in a view of 600, cursor 0 gives 4 and cursor 599 gives -1404, where the
// list ends at 596.
int hyperListFirstY(int cellCount, int viewHeight, int cursorY) {
    int t = std::max(0, std::min(cursorY, viewHeight - 1));
    // A view one pixel high would divide by zero.
    double f = viewHeight > 1 ? static_cast<double>(t) / (viewHeight - 1) : 0.0;
    long long content = static_cast<long long>(HYPER_CELL_STEP) * cellCount;
    long long y = 4 - static_cast<long long>(static_cast<double>(content - viewHeight + 8) * f);
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, y)));
}

// ---- text into surfaces ----

SurfaceText::SurfaceText(TextRenderer& renderer)
    : renderer_(renderer), dc_(CreateCompatibleDC(nullptr)), previous_(nullptr), font_(nullptr) {}

// The DC's original font goes back first, so that no font of the caller is still selected when the
// DC is deleted.
SurfaceText::~SurfaceText() {
    if (!dc_) return;
    if (previous_) SelectObject(dc_, previous_);
    DeleteDC(dc_);
}

void SurfaceText::setFont(HFONT font) {
    if (!dc_ || !font) return;
    HGDIOBJ old = SelectObject(dc_, font);
    // Only the first replaced object is the DC's own; later ones are fonts set here and must not
    // overwrite it.
    if (!previous_) previous_ = old;
    font_ = font;
}

// Points the shared renderer at this buffer and font, so it must run again after setFont or when
// another user of the renderer has changed its target. On 1 the renderer is left as it was.
int SurfaceText::begin(std::uint32_t* pixels, int width, int height) {
    if (!dc_ || !font_ || !pixels || width <= 0 || height <= 0) return 1;
    renderer_.setTarget(pixels, width, height);
    renderer_.setFont(dc_);
    return 0;
}

int SurfaceText::begin(SurfaceEngine& engine, int id) {
    Surface* s = engine.findSurface(id);
    return s ? begin(s->pixels, s->width, s->height) : 1;
}

int SurfaceText::draw(int x, int y, const char* text, std::uint32_t colour, int blend) {
    TextStyle style;
    std::memset(&style, 0, sizeof style);
    style.color = colour;
    style.blend = blend;
    return renderer_.drawTextWithEffects(x, y, text, &style);
}

int SurfaceText::fit(int x, int y, const char* text) {
    TextStyle style;
    std::memset(&style, 0, sizeof style);
    return renderer_.measureFit(x, y, text, &style);
}

// ---- the state ----

OnScreenDisplay::OnScreenDisplay()
    : windowSpot_(), histogramSource_(-1), histogramMask_(-1), histogram_(), histogramMax_() {}

OnScreenDisplay::~OnScreenDisplay() {
    for (std::unique_ptr<GdiFont>& font : fonts_)
        if (font) font->destroy();
}

// The window spot starts empty and disabled; setWindowSpot gives it a size and turns it on.
void OnScreenDisplay::attach(HWND window) {
    hotSpots_.init(window, nullptr, nullptr);
    windowSpot_ = HotSpot{0, 0, 0, 0, 0, 1};
    hotSpots_.setSpots(&windowSpot_, 1);
    hotSpots_.enableAll(0);

    HDC dc = GetDC(window);
    for (int i = 0; i < OSD_FONT_COUNT; ++i) {
        const OsdFontPreset* preset = osdFontPreset(i);
        fonts_[i].reset(new GdiFont(this, 0));
        fonts_[i]->create(dc, preset->face, preset->points, preset->weight, preset->italic,
                          preset->pitchAndFamily, 0, SHIFTJIS_CHARSET);
    }
    if (dc) ReleaseDC(window, dc);
}

// The number selects both the tween and its key, and the key is played once from its first value.
void OnScreenDisplay::startAnimation(int n) {
    if (n < 0 || n >= 8) return;
    tweens_[n].play(&PANEL_KEYS[n], 1, TWEEN_STOP);
}

void OnScreenDisplay::stopAnimation(int n) {
    if (n < 0 || n >= 8) return;
    tweens_[n].stop();
}

void OnScreenDisplay::advance(float frameStep) {
    for (Tween& tween : tweens_) tween.advance(frameStep);
}

// An idle panel reads 0, which is also where the keys from -255 end, so nothing jumps when the
// animation stops.
int OnScreenDisplay::fade(int n) {
    if (n < 0 || n >= PANEL_TWEEN_COUNT) return 0;
    return tweens_[n].isPlaying() ? tweens_[n].value() : 0;
}

GdiFont* OnScreenDisplay::font(int n) const { return n >= 0 && n < OSD_FONT_COUNT ? fonts_[n].get() : nullptr; }

HFONT OnScreenDisplay::fontHandle(int n) const {
    GdiFont* f = font(n);
    return f ? f->handle() : nullptr;
}

void OnScreenDisplay::setWindowSpot(int width, int height) {
    windowSpot_ = HotSpot{0, 0, width, height, 1, 1};
    hotSpots_.setSpots(&windowSpot_, 1);
    hotSpots_.enableAll(1);
}

// -1 stands for nothing computed. This is needed when the pixels change under the same surface id,
// which refreshHistogram cannot notice.
void OnScreenDisplay::invalidateHistogram() { histogramSource_ = histogramMask_ = -1; }

int OnScreenDisplay::refreshHistogram(SurfaceEngine& engine, int source, int alphaView, std::uint32_t mask) {
    // The stored counts are reused while source and mask are the same; the alpha view ignores the
    // mask.
    if (source == histogramSource_ && (alphaView || static_cast<int>(mask) == histogramMask_)) return 0;
    HistogramPeaks peaks = {};
    if (engine.computeHistograms(source, histogram_[0], histogram_[1], histogram_[2], histogram_[3], &peaks) != 0) {
        // The arrays may be partly overwritten, so the next call must compute again.
        invalidateHistogram();
        return 1;
    }
    histogramMax_[0] = peaks.red;
    histogramMax_[1] = peaks.green;
    histogramMax_[2] = peaks.blue;
    histogramMax_[3] = peaks.alpha;
    histogramSource_ = source;
    if (!alphaView) histogramMask_ = static_cast<int>(mask);
    return 0;
}

void OnScreenDisplay::buildMarkers(int count) {
    markers_.reset(new KeyedList());
    for (int i = 0; i < count; ++i) {
        int* record = static_cast<int*>(allocBlock(sizeof(int)));
        // When memory runs out the list just ends early, and marker answers -1 for the pictures
        // beyond it.
        if (!record) break;
        *record = 0;
        markers_->append(record);
    }
}

void OnScreenDisplay::forgetMarkers() { markers_.reset(); }

// -1 means no record, as opposed to 0 for a picture without a mark.
int OnScreenDisplay::marker(int index) const {
    const int* record = markers_ ? static_cast<const int*>(markers_->find(index)) : nullptr;
    return record ? *record : -1;
}

// Steps through 0, 1, 2 and back to 0, and returns the new state.
int OnScreenDisplay::cycleMarker(int index) {
    int* record = markers_ ? static_cast<int*>(markers_->find(index)) : nullptr;
    if (!record) return -1;
    *record = (*record + 1) % 3;
    return *record;
}

// Sets the marks to 0 but keeps the records, unlike forgetMarkers, which drops the list.
void OnScreenDisplay::clearMarkers() {
    if (!markers_) return;
    for (KeyedListNode* node = markers_->head(); node; node = node->next)
        if (node->data) *static_cast<int*>(node->data) = 0;
}

void OnScreenDisplay::removeMarker(int index) {
    if (!markers_) return;
    markers_->remove(index);
    // Closes the gap so that the keys match the picture indexes again: after removing 2, the old 3
    // becomes 2.
    markers_->renumber(0);
}
