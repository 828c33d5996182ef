// Hit tests of the cursor against a list of rectangles in the window, with an
// optional cursor change when the cursor enters or leaves one.
#pragma once

#include <windows.h>

#include <cstdint>

struct HotSpot {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    std::int32_t enabled;
    std::int32_t normalCursor;  // non-zero: the normal cursor over it, else the alternate one
};

class HotSpotList {
public:
    HotSpotList();
    // Cursors are pointers to handles; null means no cursor change.
    void init(HWND window, const HCURSOR* normalCursor, const HCURSOR* alternateCursor);
    // The spots stay the caller's.
    void setSpots(HotSpot* spots, int count);
    void enableAll(int flag);
    // Index of the first enabled spot holding the point, or -1.
    int hitTest(int x, int y);
    int currentHit() const { return currentHit_; }
    int previousHit() const { return previousHit_; }

private:
    void showCursor(const HCURSOR* cursor) const;

    HotSpot* spots_;
    int count_;
    int previousHit_;
    int currentHit_;
    int lastX_;
    int lastY_;
    HWND window_;
    const HCURSOR* normalCursor_;
    const HCURSOR* alternateCursor_;
    // Shared by every list: the mapping of window points to spot coordinates.
    static float offsetX_, offsetY_, scaleX_, scaleY_;
};
