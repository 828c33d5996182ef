// The document and view state of the open picture, and the dialog choices
// kept for the run. Both are flat records: the undo snapshot copies a whole
// ViewState, and closing a picture zero-fills it.
#pragma once

#include <cstdint>

#include "shell/settings.h"

typedef struct HWND__* HWND;

// ViewState flag bits.
const std::uint32_t VS_OPEN = 0x1;
const std::uint32_t VS_MODIFIED = 0x2;
const std::uint32_t VS_FULL_SCREEN = 0x4;            // survives closing a picture
const std::uint32_t VS_REPAINT = 0x8;
const std::uint32_t VS_KEEP_SETTINGS = 0x10;
const std::uint32_t VS_NAVIGATING = 0x20;            // survives closing a picture
const std::uint32_t VS_EXIF_ROTATED = 0x100;
const std::uint32_t VS_FITTING = 0x200;
const std::uint32_t VS_CURSOR_PANEL_BUILT = 0x1000;
const std::uint32_t VS_FILE_PANEL_BUILT = 0x2000;
const std::uint32_t VS_CAMERA_PANEL_BUILT = 0x4000;
const std::uint32_t VS_HISTOGRAM_BUILT = 0x8000;
const std::uint32_t VS_BACKGROUND_STALE = 0x10000;
const std::uint32_t VS_MODAL = 0x100000;
const std::uint32_t VS_PIP_BUILT = 0x1000000;

// Zoom in 1/256 percent.
const int ZOOM_100_PERCENT = 25600;

// The last save choice; a batch record of the same shape stands in for it.
struct SaveChoice {
    std::int32_t formatId;
    std::int32_t saveFormat;  // index into the format's save pixel formats
    std::int32_t bits;        // 24 or 32
    std::int32_t option;
    std::int32_t quality;     // 1 to 100
};

struct ViewState {
    std::uint32_t flags;
    HWND dialogOwner;      // owner of the editing dialog being run
    void* dialogRecord;    // the record that dialog fills
    std::int32_t batchResult;
    std::int32_t shownChannel;  // 1 the picture, 2 its alpha channel
    std::int32_t shownWidth;
    std::int32_t shownHeight;
    std::int32_t angle;    // degrees, modulo 360
    std::int32_t zoomX;
    std::int32_t zoomY;
    std::int32_t effectIndex;
    std::int32_t effectOp;  // non-zero: the frame tick previews the effect
    std::int32_t effectP1;
    std::int32_t effectP2;
    std::int32_t effectP3;
    std::int32_t effectP4;
    std::int32_t loadTime;  // ms
    char archivePath[260];
    std::int32_t entryPosition;
    std::int32_t entrySize;
    char path[260];
    std::int32_t imageWidth;
    std::int32_t imageHeight;
    std::int32_t imageBits;
    std::int32_t imageHasAlpha;
    char transferFolder[260];
    char firstTransferredFile[260];
    Settings settingsCopy;  // what the preferences dialog compares against
    char savePath[260];
    SaveChoice saveChoice;
    // The Exif orientation a JPEG save gives the carried segment once the
    // pixels were turned upright; 0 keeps the source's.
    std::int32_t savedOrientation;
};

// Zero-filled, then zoom 100 % on both axes.
void resetViewStateRecord(ViewState& state);

// Dialog choices remembered for the run only, never saved.
struct DialogDefaults {
    std::int32_t resizeFilter;
    std::int32_t canvasMultipleX;
    std::int32_t canvasMultipleY;
    std::int32_t canvasAnchorX;
    std::int32_t canvasAnchorY;
    std::int32_t cropX;
    std::int32_t cropY;
    std::int32_t cropWidth;
    std::int32_t cropHeight;
    std::int32_t trimSides;  // bits
    std::int32_t trimColor;
    std::int32_t losslessTransform;
    std::int32_t windowX;  // kept when a picture is closed
    std::int32_t windowY;
    std::int32_t zoomX;    // of the picture closed last
    std::int32_t zoomY;
};
static_assert(sizeof(DialogDefaults) == 16 * 4, "sixteen integers");

// Zero-filled, then the defaults of the run's start.
void setDialogDefaults(DialogDefaults& defaults);
