#include "viewer/on_screen_display.h"

#include "core/gdi_font.h"
#include "core/keyed_list.h"
#include "shell/messages.h"

namespace {

// One key per panel animation, played once.
const TweenKey PANEL_KEYS[8] = {
    {-255, 0, 15, 1}, {-255, 0, 15, 1}, {-255, 0, 15, 1}, {-255, 0, 15, 1},
    {-255, 0, 15, 1}, {200, 100, 30, 1}, {0, 100, 15, 1}, {100, 0, 15, 1},
};

}  // namespace

OnScreenDisplay::OnScreenDisplay()
    : windowSpot_(), histogramSource_(-1), histogramMask_(-1), histogram_(), histogramMax_() {}

OnScreenDisplay::~OnScreenDisplay() {
    for (std::unique_ptr<GdiFont>& font : fonts_)
        if (font) font->destroy();
}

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

GdiFont* OnScreenDisplay::font(int n) const { return n >= 0 && n < OSD_FONT_COUNT ? fonts_[n].get() : nullptr; }

void OnScreenDisplay::setWindowSpot(int width, int height) {
    windowSpot_ = HotSpot{0, 0, width, height, 1, 1};
    hotSpots_.setSpots(&windowSpot_, 1);
    hotSpots_.enableAll(1);
}

void OnScreenDisplay::invalidateHistogram() { histogramSource_ = histogramMask_ = -1; }

void OnScreenDisplay::forgetMarkers() { markers_.reset(); }

void OnScreenDisplay::removeMarker(int index) {
    if (!markers_) return;
    markers_->remove(index);
    markers_->renumber(0);
}
