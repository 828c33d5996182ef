/*
 * Works out where the pixels of a size, crop, trim, join or split command go, and moves them
 * between the engine's numbered surfaces. The plan functions only calculate: planCanvas and
 * planCrop yield the RegionCopy that copyRegionChannel takes as its params, and planJoin the
 * layout for joinSecondPicture. SplitWalk hands out tiles until next returns false, and
 * splitTileBase prepares the base that splitTileName numbers. SURFACE_WORK and SURFACE_SECOND are
 * shared scratch surfaces, so nothing a caller needs may be left in them across findTrimRect or
 * joinSecondPicture.
 */
#include "viewer/geometry_work.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/sjis_string.h"
#include "formats/jpeg_codec.h"
#include "surface/surface_engine.h"
#include "viewer/picture_edit.h"

namespace {

// A whole-surface blit of one picture into another at (x, y), unclipped.
int copyAt(SurfaceEngine& engine, int destination, int source, int x, int y, int width, int height) {
    return engine.blit(blitRequest(destination, source, x, y, width, height, OP_COPY));
}

// 0 when snprintf's length fitted a path; else out is emptied and 1.
int fitPath(char* out, int length) {
    // snprintf reports the length without the final zero, so a length of exactly PATH_SIZE is
    // already one too long. A negative length is an encoding error.
    if (length >= 0 && length < PATH_SIZE) return 0;
    out[0] = 0;
    return 1;
}

}  // namespace

// Shares its signature with copyRegionChannel, so params must point to a WholeBlit here and to a
// RegionCopy there.
int blitWholeChannel(SurfaceEngine& engine, int source, int work, const void* params) {
    const WholeBlit& b = *static_cast<const WholeBlit*>(params);
    int width = 0, height = 0;
    if (engine.getSize(source, &width, &height) != 0) return 1;
    BlitRequest r = blitRequest(work, source, 0, 0, width, height, b.operation);
    r.p1 = b.p1;
    r.p2 = b.p2;
    r.p3 = b.p3;
    r.p4 = b.p4;
    // An empty picture has nothing to move; any other refusal is a failure.
    int result = engine.blit(r);
    return result == 1 ? 1 : 0;
}

int copyRegionChannel(SurfaceEngine& engine, int source, int work, const void* params) {
    const RegionCopy& c = *static_cast<const RegionCopy*>(params);
    int width = 0, height = 0;
    // The work surface must already exist in its new size, with its margins filled: this only
    // copies over it.
    if (engine.getSize(work, &width, &height) != 0) return 1;
    ClipRect& clip = engine.clipRect();
    // The clip rectangle belongs to the engine and is shared, so it is put back before returning.
    // Clipping is needed because a canvas smaller than the picture gives negative offsets.
    clip.save();
    clip.set(0, 0, width, height);
    BlitRequest r = blitRequest(work, source, c.dstX, c.dstY, c.width, c.height, OP_COPY | OP_CLIP);
    r.srcX = c.srcX;
    r.srcY = c.srcY;
    // Clipped away entirely (a canvas that misses the picture) leaves the margins alone.
    engine.blit(r);
    clip.restore();
    return 0;
}

int roundUpToMultiple(int size, int multiple) {
    // 100 with a multiple of 16 leaves 4 and becomes 100 + 16 - 4 = 112; 96 stays 96. The multiple
    // must not be 0, which planCanvas checks first.
    int rest = size % multiple;
    return rest ? size + multiple - rest : size;
}

int anchorOffset(int anchor, int newSize, int oldSize) {
    switch (anchor) {
    case 0: return 0;
    // The shift rounds down for negative differences too: from 101 to 50 gives -51 >> 1 = -26,
    // where a division would give -25.
    case 1: return (newSize - oldSize) >> 1;
    case 2: return newSize - oldSize;
    default: return -1;
    }
}

int planCanvas(const CanvasParams& p, int oldWidth, int oldHeight, CanvasPlan* plan) {
    if (checkCanvasParams(p) != 0) return 1;
    plan->width = roundUpToMultiple(p.width, p.multipleX);
    plan->height = roundUpToMultiple(p.height, p.multipleY);
    // The anchors use the rounded size: width 100 with multiple 16 becomes 112, so an 80 wide
    // picture anchored right starts at 32, not 20.
    plan->copy = RegionCopy{0, 0, oldWidth, oldHeight, anchorOffset(p.anchorX, plan->width, oldWidth),
                            anchorOffset(p.anchorY, plan->height, oldHeight)};
    return 0;
}

int planCrop(const CropParams& p, int width, int height, RegionCopy* copy) {
    if (checkCropParams(p) != 0) return 1;
    // The range check has already limited each value to 16 bits, so the sums stay below 65535 and
    // can't overflow.
    if (p.x < 0 || p.y < 0 || p.x + p.width > width || p.y + p.height > height) return 1;
    *copy = RegionCopy{p.x, p.y, p.width, p.height, 0, 0};
    return 0;
}

// Keeps the low 16 bits as a signed number: 70000 becomes 4464 and 65535 becomes -1.
int cropFieldValue(int typed) { return static_cast<std::int16_t>(typed & 0xFFFF); }

int findTrimRect(SurfaceEngine& engine, int channel, const TrimParams& p, TrimRect* kept) {
    if (checkTrimParams(p) != 0 || engine.duplicateSurface(SURFACE_WORK, channel) != 0) return 1;
    // Done on the duplicate, so the channel being measured keeps its own setting.
    engine.setAlpha(SURFACE_WORK, 0);
    TrimRect rect = {};
    int result = engine.autoTrim(SURFACE_WORK, p.sides, static_cast<std::uint32_t>(p.color), &rect);
    // Deleted before the result is looked at, so the scratch copy goes on failure too. The
    // caller's kept is written only on success.
    engine.deleteSurface(SURFACE_WORK);
    if (result != 0) return result == 2 ? 2 : 1;
    // A picture that is all border is left whole, as the engine leaves it
    // when both opposite sides are asked for.
    if (rect.width < 1 || rect.height < 1) return 2;
    *kept = rect;
    return 0;
}

ExifTurn exifTurnFor(int orientation) {
    switch (orientation) {
    case 2: return ExifTurn{0, 0, 1};
    case 3: return ExifTurn{-1, 180, 3};
    case 4: return ExifTurn{1, 0, 1};
    case 5: return ExifTurn{0, 90, 8};
    // Orientations 5 and 7 carry the same last two values as 8 and 6, and differ from them only in
    // the first, 0 instead of -1.
    case 6: return ExifTurn{-1, -90, 6};
    case 7: return ExifTurn{0, -90, 6};
    case 8: return ExifTurn{-1, 90, 8};
    default: return ExifTurn{-1, 0, orientation};
    }
}

int openedTurn(int fileOrientation, int savedOrientation) {
    if (savedOrientation == 0) return 0;
    // The file's orientation is the turn applied so far and then the one still needed.
    return combineTransforms(transformForOrientation(fileOrientation),
                             inverseTransform(transformForOrientation(savedOrientation)));
}

int planJoin(int sides, int oldWidth, int oldHeight, int newWidth, int newHeight, JoinLayout* layout) {
    // The canvas takes the larger side across the join, and the smaller picture sits at its left
    // or top edge. 100 x 50 with 80 x 60 on top gives 100 x 110, the old picture at y 60.
    int wide = oldWidth > newWidth ? oldWidth : newWidth;
    int tall = oldHeight > newHeight ? oldHeight : newHeight;
    if (sides & JOIN_TOP)
        *layout = JoinLayout{wide, oldHeight + newHeight, 0, newHeight, 0, 0};
    else if (sides & JOIN_BOTTOM)
        *layout = JoinLayout{wide, oldHeight + newHeight, 0, 0, 0, oldHeight};
    else if (sides & JOIN_LEFT)
        *layout = JoinLayout{oldWidth + newWidth, tall, newWidth, 0, 0, 0};
    else if (sides & JOIN_RIGHT)
        *layout = JoinLayout{oldWidth + newWidth, tall, 0, 0, oldWidth, 0};
    else
        return 1;
    return 0;
}

int joinSecondPicture(SurfaceEngine& engine, int withAlpha, const JoinLayout& layout) {
    int oldWidth = 0, oldHeight = 0, newWidth = 0, newHeight = 0;
    // Stays 1 unless the swaps are reached, so every earlier failure reports itself.
    int result = 1;
    if (engine.getSize(SURFACE_IMAGE, &oldWidth, &oldHeight) == 0 &&
        engine.getSize(SURFACE_SECOND, &newWidth, &newHeight) == 0 &&
        readyWorkSurface(engine, layout.width, layout.height, 1) == 0) {
        // The old picture with its alpha channel in its alpha bytes, then the new one with its own.
        copyAt(engine, SURFACE_WORK, SURFACE_IMAGE, layout.oldX, layout.oldY, oldWidth, oldHeight);
        if (withAlpha) {
            BlitRequest r = blitRequest(SURFACE_WORK, SURFACE_ALPHA, layout.oldX, layout.oldY, oldWidth, oldHeight,
                                        OP_ALPHA_CHANNEL);
            r.p1 = 1;
            engine.blit(r);
        }
        copyAt(engine, SURFACE_WORK, SURFACE_SECOND, layout.newX, layout.newY, newWidth, newHeight);
        // The second picture is in the work surface by now, which frees its surface to hold the
        // joined alpha channel.
        engine.deleteSurface(SURFACE_SECOND);
        // The new alpha channel is the joined alpha bytes as a gray picture.
        if (!withAlpha || engine.createSurface(SURFACE_SECOND, layout.width, layout.height, 1) == 0) {
            if (withAlpha) {
                BlitRequest r =
                    blitRequest(SURFACE_SECOND, SURFACE_WORK, 0, 0, layout.width, layout.height, OP_ALPHA_CHANNEL);
                r.p1 = 2;
                engine.blit(r);
            }
            result = engine.swapSurfaces(SURFACE_IMAGE, SURFACE_WORK);
            if (result == 0 && withAlpha) {
                result = engine.swapSurfaces(SURFACE_ALPHA, SURFACE_SECOND);
                // Swaps the old picture back, so that image and alpha never come from different
                // joins.
                if (result != 0) engine.swapSurfaces(SURFACE_IMAGE, SURFACE_WORK);
            }
            if (result == 0 && withAlpha) engine.setAlpha(SURFACE_IMAGE, 0);
        }
    }
    // Reached on every path. After a successful swap the work surface holds the old picture, so
    // this is what frees it; the second picture is gone even after a failure.
    engine.deleteSurface(SURFACE_WORK);
    engine.deleteSurface(SURFACE_SECOND);
    return result;
}

SplitWalk::SplitWalk(const SplitParams& p, int width, int height)
    : p_(p), width_(width), height_(height), x_(0), y_(0), column_(1), row_(1),
      done_(width < 1 || height < 1 || checkSplitParams(p) != 0) {}

bool SplitWalk::next(SplitTile* tile) {
    if (done_) return false;
    tile->x = x_;
    tile->y = y_;
    // The last tile takes whatever is left. A width of 100 in tiles of 40 gives 40, 40 and 20, but
    // with 2 columns 40 and 60.
    tile->width = (x_ + p_.tileWidth > width_ || column_ == p_.columns) ? width_ - x_ : p_.tileWidth;
    tile->height = (y_ + p_.tileHeight > height_ || row_ == p_.rows) ? height_ - y_ : p_.tileHeight;
    // Strictly less, so a width of 80 in tiles of 40 ends after two tiles instead of adding an
    // empty third.
    if (column_ != p_.columns && x_ + p_.tileWidth < width_) {
        x_ += p_.tileWidth;
        ++column_;
    } else if (row_ != p_.rows && y_ + p_.tileHeight < height_) {
        x_ = 0;
        column_ = 1;
        y_ += p_.tileHeight;
        ++row_;
    } else {
        // The tile filled above is still handed out; only the next call returns false.
        done_ = true;
    }
    return true;
}

int splitTileBase(const char* picturePath, char* out) {
    char folder[PATH_SIZE], name[PATH_SIZE], bare[PATH_SIZE];
    // Emptied first, so a caller finds no stale path after a failure.
    out[0] = 0;
    if (folderOf(folder, picturePath) != 0 || fileNameOf(name, picturePath, 0) != 0 || !name[0]) return 1;
    // A name without a dot is the bare name itself.
    if (stripExtension(bare, name, 0) != 0) std::strcpy(bare, name);
    return fitPath(out, std::snprintf(out, PATH_SIZE, "%s%s", folder, bare));
}

int splitTileName(const char* base, int number, char* out) {
    // The number has at least two digits: 3 gives "_03.bmp" and 100 gives "_100.bmp".
    return fitPath(out, std::snprintf(out, PATH_SIZE, "%s_%02d.bmp", base, number));
}
