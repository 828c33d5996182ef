/*
 * Clears each record bytewise, then sets the fields whose starting value is not zero.
 */
#include "viewer/view_state.h"

#include <cstring>

void resetViewStateRecord(ViewState& state) {
    // The byte fill needs every member, settingsCopy included, to stay a trivial type.
    std::memset(&state, 0, sizeof state);
    state.zoomX = ZOOM_100_PERCENT;
    state.zoomY = ZOOM_100_PERCENT;
}

void setDialogDefaults(DialogDefaults& d) {
    std::memset(&d, 0, sizeof d);
    d.resizeFilter = 1;
    d.canvasMultipleX = 1;
    d.canvasMultipleY = 1;
    d.cropWidth = 1;
    d.cropHeight = 1;
    d.zoomX = ZOOM_100_PERCENT;
    d.zoomY = ZOOM_100_PERCENT;
}
