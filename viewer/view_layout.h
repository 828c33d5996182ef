// Where the window, its view and the zoomed picture go: the sizes, limits,
// scroll ranges and window rectangle of fitting the window to the picture,
// and the picture's place in the view on each frame. Plain arithmetic on the
// numbers the window step measures, so that each case can be checked
// without a window.
#pragma once

// zoom x size / 25600 in 64 bits (1600 % of a wide picture passes 2^31 on
// the way), at most the largest int.
int zoomedSize(int zoom, int size);

// What fitting the window to the picture starts from.
struct WindowFitInput {
    int zoomX, zoomY;            // 1/256 percent
    int shownWidth, shownHeight;
    int fullScreen;
    int alreadyScaled;           // automatic scaling has been applied to this picture
    int shrinkLarge;             // automatic scaling of pictures larger than the window
    int enlargeSmall;            // and of smaller ones
    int screenWidth, screenHeight;
    int workWidth, workHeight;   // the work area
    int verticalBarWidth, horizontalBarHeight;
    int dialogFrameWidth, dialogFrameHeight, captionHeight, menuHeight;
    int gridSpacing, gridDivisions;
    // Where each bar's position sits in its range, 0-100, kept by a bar that
    // scrolls afterwards (50 for a bar that could not scroll before).
    int horizontalPercent, verticalPercent;
    // The window's rectangle now, and what the frame adds around a client
    // area on each side.
    int windowX, windowY, windowWidth, windowHeight;
    int frameLeft, frameTop, frameRight, frameBottom;
    int keepCentre;              // the window keeps its centre, else its top-left corner
};

struct ScrollRange {
    int total, page, lineStep, pageStep, position;
};

struct WindowFit {
    int zoomX, zoomY;            // changed by automatic scaling
    int scaled;                  // automatic scaling was decided on now (or before)
    int clientWidth, clientHeight;
    int verticalBar, horizontalBar;  // the bars the window shows
    int outerWidth, outerHeight;     // the client area with the bars
    ScrollRange horizontal, vertical;
    int viewWidth, viewHeight;       // the view surface
    int windowX, windowY, windowWidth, windowHeight;
};

WindowFit fitWindow(const WindowFitInput& in);

// What the picture's place in the view starts from on a frame.
struct ViewPlacementInput {
    int scrollX, scrollY;        // the bars' positions
    int cursorX, cursorY;        // client coordinates
    int zoomX, zoomY;
    int shownWidth, shownHeight;
    int targetWidth, targetHeight;
    int fullScreen;
    int dragging, dragStartX, dragStartY;
};

struct ViewPlacement {
    int offsetX, offsetY;        // the picture's top-left corner in the target
    int centringX, centringY;    // full screen: what centres a smaller picture
    int cursorImageX, cursorImageY;  // the cursor in picture pixels
    int backgroundStale;         // what lies around the picture may have moved
};

// The picture starts at minus the scroll position; in full screen a
// picture smaller than the target is centred; while the left button drags,
// it follows the cursor from where the drag started.
ViewPlacement placeView(const ViewPlacementInput& in);
