/*
 * Finds the rectangle under a window point and swaps the cursor when the hit changes. setSpots
 * supplies the list, which must outlive its use here, and hitTest is then called with each new
 * position. The mapping from window to spot coordinates is static, so init on one list resets it
 * for all.
 */
#include "shell/hot_spot_list.h"

#include <cmath>
#include <cstdint>

float HotSpotList::offsetX_ = 0.0f;
float HotSpotList::offsetY_ = 0.0f;
float HotSpotList::scaleX_ = 1.0f;
float HotSpotList::scaleY_ = 1.0f;

HotSpotList::HotSpotList()
    : spots_(nullptr), count_(0), previousHit_(-1), currentHit_(-1), lastX_(0), lastY_(0),
      window_(nullptr), normalCursor_(nullptr), alternateCursor_(nullptr) {}

void HotSpotList::init(HWND window, const HCURSOR* normalCursor, const HCURSOR* alternateCursor) {
    window_ = window;
    normalCursor_ = normalCursor;
    alternateCursor_ = alternateCursor;
    offsetX_ = offsetY_ = 0.0f;
    scaleX_ = scaleY_ = 1.0f;
}

void HotSpotList::showCursor(const HCURSOR* cursor) const {
    if (cursor) SetCursor(*cursor);
}

void HotSpotList::setSpots(HotSpot* spots, int count) {
    spots_ = spots;
    count_ = spots ? count : 0;
    // Indexes into the old list mean nothing in the new one.
    previousHit_ = currentHit_ = -1;
    showCursor(normalCursor_);
}

void HotSpotList::enableAll(int flag) {
    for (int i = 0; i < count_; ++i) spots_[i].enabled = flag;
}

// Truncated towards zero, in double so every int maps exactly; a point mapped
// beyond the int range hits nothing.
static std::int64_t mapCoordinate(int v, float offset, float scale) {
    double mapped = std::trunc((static_cast<double>(v) - offset) / scale);
    // Written as a negated range so that NaN fails it too. INT64_MIN lies left of and above every
    // possible spot.
    if (!(mapped > -4.0e9 && mapped < 4.0e9)) return INT64_MIN;
    return static_cast<std::int64_t>(mapped);
}

int HotSpotList::hitTest(int x, int y) {
    lastX_ = x;
    lastY_ = y;
    std::int64_t px = mapCoordinate(x, offsetX_, scaleX_);
    std::int64_t py = mapCoordinate(y, offsetY_, scaleY_);
    int hit = -1;
    // Where spots overlap, the lowest index wins.
    for (int i = 0; i < count_ && hit < 0; ++i) {
        const HotSpot& s = spots_[i];
        if (!s.enabled) continue;
        // 64-bit sums: a spot at the edge of the int range does not wrap.
        if (px >= s.x && px < static_cast<std::int64_t>(s.x) + s.width && py >= s.y &&
            py < static_cast<std::int64_t>(s.y) + s.height)
            hit = i;
    }
    // Updated on each test, even without a change: while the cursor stays on one spot, previous
    // and current hit are equal.
    previousHit_ = currentHit_;
    if (hit >= 0) {
        if (hit == currentHit_) return hit;
        currentHit_ = hit;
        if (normalCursor_) showCursor(spots_[hit].normalCursor ? normalCursor_ : alternateCursor_);
        return hit;
    }
    if (currentHit_ != -1) {
        currentHit_ = -1;
        showCursor(normalCursor_);
    }
    return -1;
}
