/*
 * Computes the window size, scroll ranges and picture position from plain numbers, with no window
 * calls and no state kept between calls. fitWindow first settles the zoom and the client size,
 * then derives the bars, the scroll ranges and the window rectangle from them, so its steps depend
 * on their order. placeView works per frame from the scroll positions, the cursor and a drag in
 * progress. Sizes are multiplied by the zoom in 64 bits before they are narrowed to int.
 */
#include "viewer/view_layout.h"

#include <algorithm>

namespace {

const long long ZOOM_100 = 25600;
const int MIN_WIDTH = 400;   // the smallest client area
const int MIN_HEIGHT = 300;

long long zoomed64(int zoom, int size) { return static_cast<long long>(zoom) * size / ZOOM_100; }

int clampInt(long long value) {
    return static_cast<int>(std::max<long long>(-0x7FFFFFFFLL - 1, std::min<long long>(value, 0x7FFFFFFF)));
}

// A bar that will scroll keeps its relative position; one that will not starts at 0.
ScrollRange scrollRange(long long total, long long page, int lineStep, int pageStep, int percent) {
    // With total 1000, page 600 and 50 percent the position is 200, half of the 400 that can be
    // scrolled.
    long long position = total > page ? (total - page) * percent / 100 : 0;
    return ScrollRange{clampInt(std::max<long long>(total, 1)), clampInt(page), lineStep, pageStep,
                       clampInt(position)};
}

}  // namespace

int zoomedSize(int zoom, int size) {
    long long z = zoomed64(zoom, size);
    return z > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(z);
}

WindowFit fitWindow(const WindowFitInput& in) {
    WindowFit fit = {};
    fit.zoomX = in.zoomX;
    fit.zoomY = in.zoomY;
    fit.scaled = in.alreadyScaled;
    const long long vBar = in.verticalBarWidth, hBar = in.horizontalBarHeight;
    long long limitW = 0, limitH = 0, zw = 0, zh = 0, cw = 0, ch = 0;
    // Automatic scaling changes the zoom once; the sizes are then taken again.
    for (int pass = 0; pass < 3; ++pass) {
        zw = zoomed64(fit.zoomX, in.shownWidth);
        zh = zoomed64(fit.zoomY, in.shownHeight);
        cw = std::max<long long>(zw, MIN_WIDTH);
        ch = std::max<long long>(zh, MIN_HEIGHT);
        if (in.fullScreen) {
            // Larger than the screen: the whole screen less the scroll bars.
            if (in.screenWidth < cw) cw = in.screenWidth - vBar;
            if (in.screenHeight < ch) ch = in.screenHeight - hBar;
            limitW = in.screenWidth;
            limitH = in.screenHeight;
        } else {
            limitW = in.workWidth - 2LL * in.dialogFrameWidth;
            limitH = in.workHeight - 2LL * in.dialogFrameHeight - in.captionHeight - in.menuHeight;
            if (cw > limitW) cw = limitW - vBar;
            if (ch > limitH) ch = limitH - hBar;
        }
        if (fit.scaled) break;
        // Set even when no scaling applies, so that decision counts as made too. After a zoom
        // change the next pass retakes the sizes and ends at the check above, so the third pass is
        // never reached.
        fit.scaled = 1;
        long long zoom = 0;
        if (in.shrinkLarge && (cw < zw || ch < zh) && zw > 0 && zh > 0) {
            // Adding the bar back restores the full limit of a side that was cut: with a limit of
            // 1000, a bar of 17 and a side of 2000, 983 + 17 gives 12800, or 50 %. The quotient is
            // the zoom itself, which presumes a start at 100 %.
            zoom = std::min((cw + vBar) * ZOOM_100 / zw, (ch + hBar) * ZOOM_100 / zh);
        } else if (in.enlargeSmall && zw >= MIN_WIDTH && zh >= MIN_HEIGHT && (cw < limitW || ch < limitH) &&
                   cw > 0 && ch > 0) {
            // The smaller ratio keeps both sides inside: 600 x 600 in 1200 x 900 gives 38400, or
            // 150 %. Pictures under 400 x 300 stay out, as cw or ch is then the raised minimum and
            // not their size.
            zoom = std::min(limitW * ZOOM_100 / cw, limitH * ZOOM_100 / ch);
        } else {
            break;
        }
        // Kept inside the range the zoom commands use.
        zoom = std::max<long long>(256, std::min<long long>(zoom, 409600));
        fit.zoomX = fit.zoomY = static_cast<int>(zoom);
    }
    fit.verticalBar = ch < zh;
    fit.horizontalBar = cw < zw;
    if (cw < 1) cw = 1;
    if (ch < 1) ch = 1;
    long long outerW = cw + (fit.verticalBar ? vBar : 0);
    long long outerH = ch + (fit.horizontalBar ? hBar : 0);
    fit.clientWidth = clampInt(cw);
    fit.clientHeight = clampInt(ch);
    fit.outerWidth = clampInt(outerW);
    fit.outerHeight = clampInt(outerH);

    int spacing = in.gridSpacing > 0 ? in.gridSpacing : 1;
    // At least 1, as it divides the page step: spacing 64 with 4 divisions at 200 % gives steps of
    // 128 and 32.
    int divisions = in.gridDivisions > 0 ? in.gridDivisions : 1;
    int pageStep = clampInt(zoomed64(fit.zoomX, spacing));
    int lineStep = pageStep / divisions;
    fit.horizontal = scrollRange(zw, cw, lineStep, pageStep, in.horizontalPercent);
    fit.vertical = scrollRange(zh, ch, lineStep, pageStep, in.verticalPercent);

    if (in.fullScreen) {
        fit.viewWidth = in.screenWidth - (fit.verticalBar ? in.verticalBarWidth : 0);
        fit.viewHeight = in.screenHeight - (fit.horizontalBar ? in.horizontalBarHeight : 0);
        fit.windowWidth = in.screenWidth;
        fit.windowHeight = in.screenHeight;
        return fit;
    }
    fit.viewWidth = fit.clientWidth;
    fit.viewHeight = fit.clientHeight;
    fit.windowWidth = clampInt(outerW + in.frameLeft + in.frameRight);
    fit.windowHeight = clampInt(outerH + in.frameTop + in.frameBottom);
    fit.windowX = in.windowX;
    fit.windowY = in.windowY;
    // An 800 wide window at x 100 that becomes 600 wide moves to x 200, so its centre stays at
    // 500.
    if (in.keepCentre) {
        fit.windowX += (in.windowWidth - fit.windowWidth) / 2;
        fit.windowY += (in.windowHeight - fit.windowHeight) / 2;
    }
    return fit;
}

ViewPlacement placeView(const ViewPlacementInput& in) {
    ViewPlacement p = {};
    p.offsetX = -in.scrollX;
    p.offsetY = -in.scrollY;
    if (in.fullScreen) {
        int zw = zoomedSize(in.zoomX, in.shownWidth);
        int zh = zoomedSize(in.zoomY, in.shownHeight);
        // Centring replaces the scroll offset: 800 in a target of 1920 starts at 560.
        if (zw < in.targetWidth) {
            p.centringX = (in.targetWidth - zw) >> 1;
            p.offsetX = p.centringX;
            p.backgroundStale = 1;
        }
        if (zh < in.targetHeight) {
            p.centringY = (in.targetHeight - zh) >> 1;
            p.offsetY = p.centringY;
            p.backgroundStale = 1;
        }
    }
    // Whole percents: a zoom under 1 % would divide by zero.
    int percentX = std::max(1, in.zoomX / 256), percentY = std::max(1, in.zoomY / 256);
    // Taken from the scroll position, without the drag added below. With no scroll, cursor 660,
    // centring 560 and 200 %, the result is 50.
    p.cursorImageX = clampInt((static_cast<long long>(in.scrollX) + in.cursorX - p.centringX) * 100 / percentX);
    p.cursorImageY = clampInt((static_cast<long long>(in.scrollY) + in.cursorY - p.centringY) * 100 / percentY);
    if (in.dragging) {
        int dx = in.cursorX - in.dragStartX, dy = in.cursorY - in.dragStartY;
        if (dx || dy) {
            p.offsetX += dx;
            p.offsetY += dy;
            p.backgroundStale = 1;
        }
    }
    return p;
}
