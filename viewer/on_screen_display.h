// What the viewer draws over the picture and where the cursor meets the
// window: the panel animations, the three on-screen fonts, the window's hot
// spot, the cached histogram, the marker list of the shown folder and the
// hyper list. The panels' places, texts and bars are plain calculations
// below, so that each can be checked without a window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "shell/hot_spot_list.h"
#include "shell/tween.h"
#include "viewer/hyper_list.h"

class GdiFont;
class KeyedList;
class SurfaceEngine;
class TextRenderer;
struct PictureInfo;

const int PANEL_TWEEN_COUNT = 10;
const int OSD_FONT_COUNT = 3;

// The five panels, numbered as their animations.
const int PANEL_CURSOR_INFO = 0;
const int PANEL_PIP = 1;
const int PANEL_HISTOGRAM = 2;
const int PANEL_FILE_INFO = 3;
const int PANEL_CAMERA_INFO = 4;
const int PANEL_COUNT = 5;
// The hyper list's slide.
const int HYPER_LIST_TWEEN = 7;

const int PANEL_WIDTH = 280;
// Three panels need a view larger than the smallest client area.
const int PANEL_MIN_VIEW_WIDTH = 400;
const int PANEL_MIN_VIEW_HEIGHT = 300;

// ---- places ----

struct PanelPlace {
    int x, y, width, height;
    int shown;  // the view is large enough (and, for the camera panel, the picture is a JPEG)
};
PanelPlace panelPlace(int panel, int viewWidth, int viewHeight, int pictureIsJpeg);

// One filled line of a panel's frame, at alpha 128 like the frame itself.
struct FrameLine {
    int x, y, width, height;
    std::uint32_t rgb;
};
// The edge lines of panel n in drawing order; returns their count (at most 3).
int panelFrameLines(int panel, FrameLine lines[3]);

// ---- picture-in-picture ----

// What part of the shown picture goes where in the 280 x 210 panel. Whole
// picture: the whole source stretched to dstWidth x dstHeight; around the
// cursor: srcWidth x srcHeight copied at 100 %, nothing when either is 0.
struct PipLayout {
    int srcX, srcY, srcWidth, srcHeight;
    int dstX, dstY, dstWidth, dstHeight;
};
PipLayout pipWholePicture(int width, int height);
PipLayout pipAroundCursor(int width, int height, int cursorImageX, int cursorImageY);

// ---- histogram ----

const int HISTOGRAM_BAR_X = 12;        // bin i at x 12 + i
const int HISTOGRAM_BASELINE_UP = 131;  // the baseline is H - 131

struct HistogramBars {
    int drawn;             // 0: no channel is shown, no bar
    std::uint32_t colour;  // the or of the shown channels' colours; white for the alpha view
    float scale;           // percent of the full bars while they grow
    int value[256];        // each bin in percent of the shown channels' largest counts
};
// The bars of the counts (R, G, B, A) and their maxima: the shown channels of
// the picture (hiddenBits as the channel masks give them), or the alpha view;
// scale is the growing bars' percentage, 100 when still.
void histogramBars(const std::uint32_t counts[4][256], const std::uint32_t maxima[4], int alphaView,
                   std::uint32_t hiddenBits, float scale, HistogramBars* bars);
// The y a bar of the value reaches from the baseline at the scale.
int histogramBarTop(int baseline, int value, float scale);

// ---- texts ----

// The cursor panel's two texts: the cursor in picture pixels and the colour
// under it in the view (dashes when the cursor is outside the view).
void cursorInfoTexts(int imageX, int imageY, std::uint32_t viewPixel, int insideView, char position[40],
                     char colour[40]);

// What the file panel shows of the picture.
struct FilePanelInput {
    const char* path;         // the view state's path
    int archiveEntry;         // shown from an archive: the title is yellow
    const PictureInfo* info;  // of the picture surface; may be null
    int modified;
    int imageWidth, imageHeight, imageBits;  // the view state's, after edits
    int index, count;         // the place in the folder or archive; count 0: none
};
struct FilePanelTexts {
    char title[260];
    std::uint32_t titleColour;
    char format[48];
    char pixelFormat[48];
    char size[160];
    char position[40];  // empty without a place
};
void filePanelTexts(const FilePanelInput& in, FilePanelTexts* out);

// The camera panel's texts from the Exif rows (ExifRow) in their order.
struct CameraLine {
    int y;
    char name[128];
    char value[514];
};
const int CAMERA_LINE_COUNT = 10;
struct CameraPanelTexts {
    int rowCount;       // 0: the panel says there is no shooting information
    int hasMake;
    char make[514];     // cut to its first word when long
    int hasModel;
    char model[514];    // without the make it begins with, after one blank
    int lineCount;
    CameraLine lines[CAMERA_LINE_COUNT];
};
void cameraPanelTexts(const KeyedList& rows, CameraPanelTexts* out);
// A make of 10 bytes or more ends before its first single-byte blank after
// the first character; out holds 514 bytes.
void cutMake(const char* make, char* out);
// The model without the leading bytes it shares with the make (when two or
// more) and one blank after them, then one blank in front; out holds 514 bytes.
void trimModel(const char* model, const char* make, char* out);

// ---- hyper list ----

const int HYPER_STRIP_WIDTH = 224;
const int HYPER_CELL_WIDTH = 192;
const int HYPER_CELL_HEIGHT = 32;
const int HYPER_CELL_STEP = 40;
const int HYPER_CELL_INDENT = 16;

// The strip's x while it slides in (the animation runs from 100 to 0).
int hyperListX(int slide, int viewWidth);
// The first cell's y: the list scrolls with the cursor's height in the view.
int hyperListFirstY(int cellCount, int viewHeight, int cursorY);

// ---- text into surfaces ----

// Draws Shift_JIS text with a font into a surface through the renderer, the
// font held by a memory device context of its own.
class SurfaceText {
public:
    explicit SurfaceText(TextRenderer& renderer);
    ~SurfaceText();
    SurfaceText(const SurfaceText&) = delete;
    SurfaceText& operator=(const SurfaceText&) = delete;

    // The font later drawing uses; it stays the caller's.
    void setFont(HFONT font);
    // Aims at the pixels; 1 when there is nothing to draw with or into.
    int begin(std::uint32_t* pixels, int width, int height);
    int begin(SurfaceEngine& engine, int id);
    // The x where the text ended; put or blended in the colour (0xRRGGBB).
    int draw(int x, int y, const char* text, std::uint32_t colour, int blend);
    // Bytes of the text that fit from x.
    int fit(int x, int y, const char* text);

private:
    TextRenderer& renderer_;
    HDC dc_;
    HGDIOBJ previous_;
    HFONT font_;
};

// ---- the state ----

class OnScreenDisplay {
public:
    OnScreenDisplay();
    ~OnScreenDisplay();
    OnScreenDisplay(const OnScreenDisplay&) = delete;
    OnScreenDisplay& operator=(const OnScreenDisplay&) = delete;

    // Once the main window exists: the fonts from their presets, and the
    // hot spot, disabled until the window is first fitted to a picture.
    void attach(HWND window);

    // Animation n, 0-7, plays its one key from the start; stop ends it.
    void startAnimation(int n);
    void stopAnimation(int n);
    // Every animation by the frame step.
    void advance(float frameStep);
    Tween& tween(int n) { return tweens_[n]; }
    // A panel's fade: the animation's value while it plays, else 0 (opaque).
    int fade(int n);

    // Font 0 the FPS text, 1 the panels, 2 headings and progress texts; null
    // before attach or for another n.
    GdiFont* font(int n) const;
    HFONT fontHandle(int n) const;

    // The hot spot becomes the window's outer rectangle, enabled.
    void setWindowSpot(int width, int height);
    // 0 inside the window's spot, -1 outside.
    int hitTest(int x, int y) { return hotSpots_.hitTest(x, y); }

    // The histogram is computed anew on its next use.
    void invalidateHistogram();
    // The counts of surface source, computed again when the source changed
    // or, for the picture, the channel mask did. 1 when the source is missing.
    int refreshHistogram(SurfaceEngine& engine, int source, int alphaView, std::uint32_t mask);
    const std::uint32_t (*histogram() const)[256] { return histogram_; }
    const std::uint32_t* histogramMaxima() const { return histogramMax_; }

    // ---- markers: 0, 1 or 2 stars per entry of the shown folder ----
    // A zeroed record for each of count entries, keyed 0 up.
    void buildMarkers(int count);
    // The marker list of the shown folder goes with the folder list.
    void forgetMarkers();
    int hasMarkers() const { return markers_ != nullptr; }
    // The entry's count, or -1 when it has no record.
    int marker(int index) const;
    // 0 -> 1 -> 2 -> 0; the new count, or -1 when the entry has no record.
    int cycleMarker(int index);
    void clearMarkers();

    HyperList& hyperList() { return hyperList_; }
    // The marker of a file taken out of the folder list; the later ones move up one.
    void removeMarker(int index);

private:
    Tween tweens_[PANEL_TWEEN_COUNT];
    std::unique_ptr<GdiFont> fonts_[OSD_FONT_COUNT];
    HotSpotList hotSpots_;
    HotSpot windowSpot_;  // the one spot of hotSpots_
    int histogramSource_;  // what the histogram was computed for; -1 stale
    int histogramMask_;
    std::uint32_t histogram_[4][256];
    std::uint32_t histogramMax_[4];
    std::unique_ptr<KeyedList> markers_;
    HyperList hyperList_;
};
