// What the viewer draws over the picture and where the cursor meets the
// window: the panel animations, the three on-screen fonts, the window's hot
// spot, the cached histogram and the marker list of the shown folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "shell/hot_spot_list.h"
#include "shell/tween.h"

class GdiFont;
class KeyedList;

const int PANEL_TWEEN_COUNT = 10;
const int OSD_FONT_COUNT = 3;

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

    // Font 0 the FPS text, 1 the panels, 2 headings and progress texts; null
    // before attach or for another n.
    GdiFont* font(int n) const;

    // The hot spot becomes the window's outer rectangle, enabled.
    void setWindowSpot(int width, int height);
    // 0 inside the window's spot, -1 outside.
    int hitTest(int x, int y) { return hotSpots_.hitTest(x, y); }

    // The histogram is computed anew on its next use.
    void invalidateHistogram();
    // The marker list of the shown folder goes with the folder list.
    void forgetMarkers();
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
};
