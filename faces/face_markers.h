// Where a face's marker is drawn in the view.
#pragma once

struct FaceRect;
struct TrimRect;

// The face's rectangle zoomed (zoomX, zoomY in 1/256 percent) and grown to
// percent % about its own centre, placed at the picture's offset in the view
// (offsetX, offsetY). At 100 % it covers the zoomed face exactly.
TrimRect faceMarkerRect(const FaceRect& face, int zoomX, int zoomY, int percent, int offsetX, int offsetY);
