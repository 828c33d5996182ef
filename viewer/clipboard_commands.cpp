// The clipboard: the shown channel copied as a bitmap, the view cut as the
// window shows it, a bitmap pasted into the shown channel (or as a new
// picture), and the right click's text of the cursor position and colour.
#include "viewer/viewer.h"

#include <cstdio>

#include "core/back_buffer.h"
#include "core/clipboard.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "surface/surface_engine.h"
#include "viewer/cursor_info.h"
#include "viewer/menu_state.h"

namespace {

const char CUT_CAPTION[] = "カット";
const char PASTE_CAPTION[] = "ペースト";

const int RIGHT_CLICK_ITEMS[3] = {IDM_RIGHT_CLICK_XY, IDM_RIGHT_CLICK_RGB_DECIMAL, IDM_RIGHT_CLICK_RGB_HEX};

// The clipboard's pixels go into a new work surface of their size.
void* workSurfaceBlock(void* context, int width, int height) {
    SurfaceEngine* engine = static_cast<SurfaceEngine*>(context);
    if (engine->createSurface(SURFACE_WORK, width, height, 1) != 0) return nullptr;
    return engine->getPixels(SURFACE_WORK);
}

int shownChannel() { return isAlphaChannelShown() ? SURFACE_ALPHA : SURFACE_IMAGE; }

// Appends ", " (when the text is not empty) and the part.
void appendPart(char* text, int size, const char* part) {
    int length = lstrlenA(text);
    std::snprintf(text + length, static_cast<size_t>(size - length), "%s%s", length ? ", " : "", part);
}

}  // namespace

int formatCursorInfo(char* text, int size, int parts, int x, int y, int insideView, std::uint32_t pixel) {
    if (!text || size <= 0) return 0;
    text[0] = 0;
    char part[64];
    if (parts & CURSOR_INFO_POSITION) {
        std::snprintf(part, sizeof part, "%d, %d", x, y);
        appendPart(text, size, part);
    }
    int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    if ((parts & CURSOR_INFO_DECIMAL) && insideView) {
        std::snprintf(part, sizeof part, "%3d, %3d, %3d", red, green, blue);
        appendPart(text, size, part);
    }
    if ((parts & CURSOR_INFO_HEX) && insideView) {
        std::snprintf(part, sizeof part, "0x%08X", static_cast<unsigned int>(pixel & 0xFFFFFF));
        appendPart(text, size, part);
    }
    return lstrlenA(text);
}

int Viewer::putSurfaceOnClipboard(int id) {
    Surface* surface = surfaceEngine_ ? surfaceEngine_->findSurface(id) : nullptr;
    if (!surface) return 1;
    BackBuffer buffer(mainWindow);
    if (buffer.create(surface->width, surface->height, 32, 0, 0) != 0) return 1;
    buffer.drawPixels(surface->pixels, surface->width, surface->height);
    HBITMAP bitmap = buffer.takeBitmap();
    // Taken, the bitmap is the clipboard's; refused, it is still ours.
    if (putBitmapOnClipboard(mainWindow, bitmap) != 0) {
        DeleteObject(bitmap);
        return 1;
    }
    return 0;
}

int Viewer::copyToClipboard() {
    if (!(viewState_.flags & VS_OPEN)) return 0;
    return putSurfaceOnClipboard(shownChannel());
}

int Viewer::cutToClipboard() {
    ViewState& vs = viewState_;
    if (!(vs.flags & VS_OPEN) || !surfaceEngine_) return 0;
    SurfaceEngine& engine = *surfaceEngine_;
    int width = 0, height = 0;
    if (engine.getSize(SURFACE_VIEW, &width, &height) != 0) return 1;
    if (engine.createSurface(SURFACE_CUT, width, height, 1) != 0) return 1;
    // The new surface has no background yet, whatever the view has.
    vs.flags |= VS_BACKGROUND_STALE;
    tick(SURFACE_CUT);
    int failed = putSurfaceOnClipboard(SURFACE_CUT);
    engine.deleteSurface(SURFACE_CUT);
    // Nothing is cleared unless the clipboard holds what was cut.
    if (failed) return 1;
    if (takeUndoSnapshot(CUT_CAPTION) != 0) return 1;
    engine.fillSurface(shownChannel(), 0, 0, 0, 0);
    setModified(1);
    return 0;
}

int Viewer::pasteFromClipboard() {
    if (!surfaceEngine_) return 1;
    SurfaceEngine& engine = *surfaceEngine_;
    int width = 0, height = 0, bits = 0;
    int read = readClipboardBitmap(mainWindow, workSurfaceBlock, &engine, &width, &height, &bits);
    if (read < 0) return 0;
    if (read != 0) {
        engine.deleteSurface(SURFACE_WORK);
        return 1;
    }
    if (!(viewState_.flags & VS_OPEN)) {
        NewImageRecord picture = {width, height, bits == 32 ? 32 : 24};
        if (newImage(&picture) != 0) {
            engine.deleteSurface(SURFACE_WORK);
            return 1;
        }
        Sleep(1);
    }
    // Converted before the snapshot: a conversion that the memory cannot
    // hold leaves the undo step before.
    if (bits != 32) {
        if (engine.createSurface(SURFACE_SECOND, width, height, 1) != 0) {
            engine.deleteSurface(SURFACE_WORK);
            showEditFailure(editNotDoneText(pictureNoMemoryText(width, height), 0));
            return 1;
        }
        BlitRequest r = blitRequest(SURFACE_SECOND, SURFACE_WORK, 0, 0, width, height, OP_CONVERT_FORMAT);
        r.p1 = 32;
        r.p2 = bits;
        engine.blit(r);
        engine.swapSurfaces(SURFACE_WORK, SURFACE_SECOND);
        engine.deleteSurface(SURFACE_SECOND);
    }
    if (takeUndoSnapshot(PASTE_CAPTION) != 0) {
        engine.deleteSurface(SURFACE_WORK);
        return 1;
    }
    // The picture keeps its size: the bitmap is cut at its right and bottom edges.
    int channel = shownChannel();
    int channelWidth = 0, channelHeight = 0;
    engine.getSize(channel, &channelWidth, &channelHeight);
    ClipRect& clip = engine.clipRect();
    clip.save();
    clip.set(0, 0, channelWidth, channelHeight);
    int op = channel == SURFACE_ALPHA ? OP_GRAYSCALE : OP_COPY;
    engine.blit(blitRequest(channel, SURFACE_WORK, 0, 0, width, height, op | OP_CLIP));
    clip.restore();
    engine.deleteSurface(SURFACE_WORK);
    setModified(1);
    return 0;
}

int Viewer::setRightClickOption(int n) {
    if (n < 0 || n > 2) return 1;
    settings_.rightClick[n] = settings_.rightClick[n] ? 0 : 1;
    setMark(RIGHT_CLICK_ITEMS[n], settings_.rightClick[n]);
    return settingsStore_->save();
}

void Viewer::copyCursorInfo() {
    if (!surfaceEngine_) return;
    int parts = (copiesCursorPosition() ? CURSOR_INFO_POSITION : 0) | (copiesColorDecimal() ? CURSOR_INFO_DECIMAL : 0) |
                (copiesColorHex() ? CURSOR_INFO_HEX : 0);
    int width = 0, height = 0;
    surfaceEngine_->getSize(SURFACE_VIEW, &width, &height);
    int x = pointer_.x, y = pointer_.y;
    int inside = x >= 0 && x < width && y >= 0 && y < height;
    std::uint32_t pixel = inside ? surfaceEngine_->getPixel(SURFACE_VIEW, x, y) : 0;
    char text[3 * 64];
    if (formatCursorInfo(text, sizeof text, parts, placement_.cursorImageX, placement_.cursorImageY, inside, pixel) > 0)
        copyTextToClipboard(mainWindow, text);
}
