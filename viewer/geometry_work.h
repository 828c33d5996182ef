// The pixel side and the arithmetic of the size and rotation commands, join
// and split: per-channel works for the editing pattern (viewer/picture_edit.h)
// and what each command makes of a picture's size. Nothing here needs a
// window; the commands, batch processing and the tests run the same code.
#pragma once

#include "viewer/geometry_records.h"
#include "viewer/picture_edit.h"

struct TrimRect;

// One blit of the whole source into the work surface from (0, 0), with the
// operation's parameters: quarter turns (OP_ROTATE_90), flips (OP_FLIP),
// rotation about a centre (OP_ROTATE) and resampling (OP_STRETCH).
struct WholeBlit {
    int operation;
    int p1, p2, p3, p4;
};
int blitWholeChannel(SurfaceEngine& engine, int source, int work, const void* params);

// A rectangle of the source copied to a place in the work surface and cut
// at its edges (OP_COPY | OP_CLIP against the work surface).
struct RegionCopy {
    int srcX, srcY, width, height;
    int dstX, dstY;
};
int copyRegionChannel(SurfaceEngine& engine, int source, int work, const void* params);

// size rounded up to a whole number of multiple (multiple 1 or more).
int roundUpToMultiple(int size, int multiple);
// Where an old side lands in a new one: anchor 0 at the start, 1 centred
// (arithmetic shift), 2 at the end; -1 for another anchor is no offset the
// caller may use, so it checks the anchor first.
int anchorOffset(int anchor, int newSize, int oldSize);

// Canvas size: the rounded size and where the old picture lands in it. 1 for
// a record outside the dialog's ranges.
struct CanvasPlan {
    int width, height;
    RegionCopy copy;
};
int planCanvas(const CanvasParams& p, int oldWidth, int oldHeight, CanvasPlan* plan);

// Crop: the rectangle of the picture kept. 1 for a record outside the
// dialog's ranges or a rectangle that leaves the picture.
int planCrop(const CropParams& p, int width, int height, RegionCopy* copy);
// A crop field as the dialog reads it: the low 16 bits, signed.
int cropFieldValue(int typed);

// Trim: what SurfaceEngine::autoTrim would keep of the channel, its alpha
// bytes taken as 0 so that the key compares colours alone; worked out on a
// copy, the channel is not touched. 0 with kept set, 1 failed (no copy could
// be had), 2 nothing to cut (a picture that is all border included).
int findTrimRect(SurfaceEngine& engine, int channel, const TrimParams& p, TrimRect* kept);

// Automatic rotation: what turns a picture stored with an Exif orientation
// upright. First a flip (0 left-right, 1 top-bottom, -1 none), then a turn
// by angle as the rotation command takes it (0 none). afterFlip is the
// orientation the stored picture has once flipped.
struct ExifTurn {
    int flip;
    int angle;
    int afterFlip;
};
ExifTurn exifTurnFor(int orientation);
// The lossless transform code (formats/jpeg_codec.h) from the picture stored
// with fileOrientation to the picture as opened: what automatic rotation
// applied of that orientation, given the orientation the opened pixels still
// need (savedOrientation; 0 when nothing was applied).
int openedTurn(int fileOrientation, int savedOrientation);

// Join: the side that counts (the first of top, bottom, left, right in
// sides), the joined size and where both pictures go. 1 when no side is set.
struct JoinLayout {
    int width, height;
    int oldX, oldY;  // the picture so far
    int newX, newY;  // the picture joined to it
};
int planJoin(int sides, int oldWidth, int oldHeight, int newWidth, int newHeight, JoinLayout* layout);
// Joins the picture in SURFACE_SECOND to the picture (and its alpha channel
// with withAlpha) as the layout says; the joined picture carries the alpha
// channel in its alpha bytes on the way, and margins are transparent black.
// The result is made in scratch surfaces first (a SURFACE_WORK of the
// result's size already there serves): 1 when they cannot be had, and the
// picture is then as it was. SURFACE_WORK and SURFACE_SECOND are
// gone afterwards either way.
int joinSecondPicture(SurfaceEngine& engine, int withAlpha, const JoinLayout& layout);

// Split: the tiles of a picture, rows top to bottom, columns left to right.
// A tile is the tile size, or the rest of the row or column where the tile
// would pass the edge or where the count of columns or rows is reached.
struct SplitTile {
    int x, y, width, height;
};
class SplitWalk {
public:
    // The record must have passed checkSplitParams.
    SplitWalk(const SplitParams& p, int width, int height);
    // false when every tile has been given.
    bool next(SplitTile* tile);

private:
    SplitParams p_;
    int width_, height_;
    int x_, y_, column_, row_;
    bool done_;
};
// The tiles' names start with the picture's path without the extension of
// its file name ("C:\a.b\photo" stays whole). 1 when the path names no file
// in a folder.
int splitTileBase(const char* picturePath, char* out);
// base + "_%02d.bmp"; 1 when that does not fit a path.
int splitTileName(const char* base, int number, char* out);
