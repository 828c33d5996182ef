/*
 * Turns pictures from an embedded archive into the look of a dialog. handleSkinMessage drives it:
 * the pictures are loaded into engine surfaces at WM_INITDIALOG, composed and shown on each paint
 * message, and deleted at WM_DESTROY. The compose functions work only on surfaces and narrow the
 * engine's shared clip rectangle while they draw; showSurface then carries the result to the
 * window. The background and button surfaces are derived from the first picture's number, so that
 * number ties a dialog's drawing and its clean-up together.
 */
#include "shell/dialog_skin.h"

#include <vector>

#include "core/back_buffer.h"
#include "core/open_questions.h"
#include "core/pack_archive.h"
#include "resources/resource.h"
#include "shell/process_objects.h"
#include "surface/surface_engine.h"

int skinBackgroundSurface(int firstSurface) {
    switch (firstSurface) {
    case 40: return 70;
    case 44: return 72;
    case 52: return 74;
    case 55: return 76;
    default: return -1;
    }
}

int loadSkinPictures(SurfaceEngine& engine, const void* archive, unsigned int archiveSize,
                     int firstSurface, int count, int firstEntry) {
    // Asking for no pictures is a failure too: a count of 0 gives 1.
    if (!archive || archiveSize == 0 || count <= 0) return 1;
    PackArchive pack;
    if (pack.open(archive, archiveSize) != 0) return 1;
    if (pack.readEntries(firstEntry, firstEntry + count, 0) != 0) return 1;
    // One buffer serves the pictures in turn, so loadSurface must be done with the bytes before
    // the next extract overwrites them.
    std::vector<unsigned char> buffer(SKIN_PICTURE_BUFFER);
    for (int i = 0; i < count; ++i) {
        int size = pack.extract(firstEntry + i, buffer.data(), SKIN_PICTURE_BUFFER, 0);
        if (size <= 0) return 1;
        if (engine.loadSurface(firstSurface + i, nullptr, buffer.data(), 0, size, 0, nullptr) != 0)
            return 1;
    }
    return 0;
}

void freeSkinSurfaces(SurfaceEngine& engine, int firstSurface, int count) {
    for (int i = 0; i < count; ++i) engine.deleteSurface(firstSurface + i);
    int background = skinBackgroundSurface(firstSurface);
    // The composed pair goes with the pictures: first surface 44 also deletes 72 and 73.
    if (background >= 0) {
        engine.deleteSurface(background);
        engine.deleteSurface(background + 1);
    }
}

// Draws to (0, 0) of dst with the operation's parameters at zero; callers set the p fields they
// need afterwards.
static BlitRequest blitOf(int dst, int src, int srcX, int srcY, int width, int height, int operation) {
    return BlitRequest{dst, src, 0, 0, srcX, srcY, width, height, operation, 0, 0, 0, 0, NO_BLEND};
}

// The source rectangle into (0, 0, w, h) of dst: copied at its own size,
// else stretched bilinearly. The caller has set the clip rectangle.
static void fitInto(SurfaceEngine& engine, int dst, int src, int srcX, int srcY, int srcW, int srcH,
                    int w, int h) {
    if (srcW == w && srcH == h) {
        engine.blit(blitOf(dst, src, srcX, srcY, srcW, srcH, OP_COPY | OP_CLIP));
        return;
    }
    // For a stretch, the request's width and height are those of the source, and the target size
    // travels in p1 and p2.
    BlitRequest stretch = blitOf(dst, src, srcX, srcY, srcW, srcH, OP_STRETCH | OP_CLIP);
    stretch.p1 = w;
    stretch.p2 = h;
    stretch.p4 = STRETCH_BILINEAR;
    engine.blit(stretch);
}

int composeSkinBackground(SurfaceEngine& engine, int backgroundSurface, int pictureSurface, int w, int h) {
    if (w <= 0 || h <= 0) return 1;
    if (!engine.findSurface(backgroundSurface)) engine.createSurface(backgroundSurface, w, h, 1);
    Surface* picture = engine.findSurface(pictureSurface);
    // The second lookup catches a background that could not be created.
    if (!picture || !engine.findSurface(backgroundSurface)) return 1;
    // The clip rectangle belongs to the engine and is held by reference, so it must be restored
    // before returning or later drawing would be cut to this size.
    ClipRect& clip = engine.clipRect();
    clip.save();
    clip.set(0, 0, w, h);
    fitInto(engine, backgroundSurface, pictureSurface, 0, 0, picture->width, picture->height, w, h);
    clip.restore();
    return 0;
}

int skinButtonFrame(unsigned int itemState, int* lighten) {
    *lighten = 0;
    if (itemState & ODS_DISABLED) {
        *lighten = 1;
        return 0;
    }
    // The order matters: a button being pressed usually has the focus as well, and ODS_SELECTED
    // with ODS_FOCUS must give frame 2.
    if (itemState & ODS_SELECTED) return 2;
    if (itemState & ODS_FOCUS) return 1;
    return 0;
}

int composeSkinButton(SurfaceEngine& engine, int buttonSurface, int stripSurface, int w, int h,
                      unsigned int itemState) {
    if (w <= 0 || h <= 0) return 1;
    // Made anew on each draw, because all buttons of a dialog share this surface and may differ in
    // size.
    engine.createSurface(buttonSurface, w, h, 1);
    Surface* strip = engine.findSurface(stripSurface);
    if (!strip || !engine.findSurface(buttonSurface)) return 1;
    int lighten = 0;
    int frame = skinButtonFrame(itemState, &lighten);
    // Rounded down: a strip 64 rows high has frames of 21 rows and its last row is unused. A strip
    // of fewer than three rows is refused below.
    int frameHeight = strip->height / 3;
    if (frameHeight <= 0) return 1;
    ClipRect& clip = engine.clipRect();
    clip.save();
    clip.set(0, 0, w, h);
    if (!lighten) {
        // Frames lie one below the other: in a strip 90 rows high, frame 2 starts at row 60.
        fitInto(engine, buttonSurface, stripSurface, 0, frame * frameHeight, strip->width, frameHeight, w, h);
    } else {
        int source = stripSurface;
        // The brightness blit does not scale. A frame of another size is first stretched into the
        // button surface, which is then brightened onto itself; a frame that fits is brightened
        // straight from the strip.
        if (strip->width != w || frameHeight != h) {
            fitInto(engine, buttonSurface, stripSurface, 0, 0, strip->width, frameHeight, w, h);
            source = buttonSurface;
        }
        BlitRequest brighten = blitOf(buttonSurface, source, 0, 0, w, h, OP_BRIGHTNESS | OP_CLIP);
        brighten.p1 = brighten.p2 = brighten.p3 = SKIN_DISABLED_LIGHTEN;
        engine.blit(brighten);
    }
    clip.restore();
    return 0;
}

void showSurface(SurfaceEngine& engine, int id, HWND window, HDC dc) {
    Surface* surface = engine.findSurface(id);
    if (!surface || !dc) return;
    BackBuffer buffer(window);
    if (buffer.create(surface->width, surface->height, 32, 0, 0) != 0) return;
    buffer.drawPixels(surface->pixels, surface->width, surface->height);
    BitBlt(dc, 0, 0, surface->width, surface->height, buffer.dc(), 0, 0, SRCCOPY);
    buffer.release();
}

int loadSkin(SurfaceEngine& engine, int firstSurface, int count, int firstEntry) {
    ResourceBlob blob;
    blob.load(appInstance, IDR_IMAGE_ARCHIVE, "Binary");
    return loadSkinPictures(engine, blob.data(), blob.size(), firstSurface, count, firstEntry);
}

void freeSkin(SurfaceEngine& engine, int firstSurface, int count) { freeSkinSurfaces(engine, firstSurface, count); }

void paintSkinBackground(SurfaceEngine& engine, HWND dialog, HDC dc, int backgroundSurface, int pictureSurface) {
    RECT client = {};
    GetClientRect(dialog, &client);
    // A client rectangle starts at (0, 0), so right and bottom are its size. An empty one makes
    // the composition fail and nothing is shown.
    if (composeSkinBackground(engine, backgroundSurface, pictureSurface, client.right, client.bottom) == 0)
        showSurface(engine, backgroundSurface, dialog, dc);
}

void drawSkinButton(SurfaceEngine& engine, const DRAWITEMSTRUCT* item, int buttonSurface, int stripSurface) {
    if (!item) return;
    int w = item->rcItem.right - item->rcItem.left;
    int h = item->rcItem.bottom - item->rcItem.top;
    if (composeSkinButton(engine, buttonSurface, stripSurface, w, h, item->itemState) == 0)
        showSurface(engine, buttonSurface, item->hwndItem, item->hDC);
}

// *result is written only when 1 is returned; on 0 the dialog procedure decides for itself.
int handleSkinMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const DialogSkin& skin,
                      SurfaceEngine* engine, INT_PTR* result) {
    if (!engine) return 0;
    int background = skinBackgroundSurface(skin.firstSurface);
    switch (message) {
    case WM_INITDIALOG:
        loadSkin(*engine, skin.firstSurface, skin.count, skin.firstEntry);
        return 0;  // the dialog goes on with its own set-up
    case WM_ERASEBKGND:
        paintSkinBackground(*engine, dialog, reinterpret_cast<HDC>(wParam), background, skin.pictureSurface);
        *result = 1;
        return 1;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // WM_DRAWITEM also comes from menus, lists and other controls, which are left to the
        // dialog.
        if (!item || item->CtlType != ODT_BUTTON) return 0;
        for (int i = 0; i < skin.buttonCount; ++i) {
            if (skin.buttons[i].controlId != static_cast<int>(item->CtlID)) continue;
            // The shared button surface, one above the background, can be reused at once because
            // each button is shown before the next is composed.
            drawSkinButton(*engine, item, background + 1, skin.buttons[i].stripSurface);
            *result = 1;
            return 1;
        }
        return 0;
    }
    case WM_DESTROY:
        freeSkin(*engine, skin.firstSurface, skin.count);
        return 0;
    default:
        return 0;
    }
}

INT_PTR skinStaticColors(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // The null brush paints nothing, so the picture stays visible behind the text. A stock object
    // needs no deleting.
    return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
}

int handleSkinKeys(HWND dialog, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    // The dialog manager sends IDOK for Enter when there is no default button. It differs from
    // SKIN_OK, whose own clicks reach the default case and are left to the dialog.
    case IDOK: {
        HWND cancel = GetDlgItem(dialog, SKIN_CANCEL);
        int target = (cancel && GetFocus() == cancel) ? SKIN_CANCEL : SKIN_OK;
        // Sent as a button click, so the dialog procedure runs the same code for Enter as for the
        // mouse.
        if (GetDlgItem(dialog, target))
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(target, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, target)));
        return 1;
    }
    case IDCANCEL:
    case SKIN_CANCEL:
        EndDialog(dialog, DIALOG_CANCEL);
        return 1;
    default:
        return 0;
    }
}

int runModalDialog(HWND owner, int templateId, DLGPROC procedure, const void* record) {
    // Lives until the modal loop inside DialogBoxParamA has ended, so the question counts as open
    // for that whole time.
    QuestionHold question;
    INT_PTR result = DialogBoxParamA(appInstance, MAKEINTRESOURCEA(templateId), owner, procedure,
                                     reinterpret_cast<LPARAM>(record));
    return result == DIALOG_OK ? 0 : 1;
}
