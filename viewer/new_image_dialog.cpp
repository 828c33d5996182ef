/*
 * Asks for the width, height and depth of a new picture in a skinned modal dialog.
 * runNewImageDialog passes the caller's record as the dialog parameter; WM_INITDIALOG stores it in
 * DWLP_USER, and acceptFields fetches it from there to fill it on OK. The record must therefore
 * live until the dialog returns.
 */
#include "viewer/new_image_dialog.h"

#include "core/clipboard.h"
#include "core/dialog_fields.h"
#include "core/window_placement.h"
#include "formats/codec_support.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/process_objects.h"
#include "viewer/viewer.h"

// Pictures 5 to 7 of the image archive: the background, OK and Cancel.
static const SkinButton NEW_IMAGE_BUTTONS[] = {{SKIN_OK, SURFACE_SKIN + 1}, {SKIN_CANCEL, SURFACE_SKIN + 2}};
static const DialogSkin NEW_IMAGE_SKIN = {SURFACE_SKIN, 3, 5, SURFACE_SKIN, NEW_IMAGE_BUTTONS, 2};

// The largest side every reader and writer takes.
static const int NEW_IMAGE_MAX_SIDE = MAX_PICTURE_SIDE;

// Proposes the size of the bitmap on the clipboard, ready for pasting, or 800 x 600 when
// clipboardBitmapSize does not return 0. The depth starts as ARGB.
static void startFields(HWND dialog) {
    int width = 800;
    int height = 600;
    int clipWidth = 0;
    int clipHeight = 0;
    if (clipboardBitmapSize(dialog, &clipWidth, &clipHeight) == 0) {
        width = clipWidth;
        height = clipHeight;
    }
    SetDlgItemInt(dialog, IDC_NEW_IMAGE_WIDTH, static_cast<UINT>(width), TRUE);
    SetDlgItemInt(dialog, IDC_NEW_IMAGE_HEIGHT, static_cast<UINT>(height), TRUE);
    CheckRadioButton(dialog, IDC_NEW_IMAGE_RGB, IDC_NEW_IMAGE_ARGB, IDC_NEW_IMAGE_ARGB);
}

// Fills the record before EndDialog, so the caller finds it complete when the modal call returns.
// Both sides are held to 1 up to NEW_IMAGE_MAX_SIDE.
static void acceptFields(HWND dialog) {
    NewImageRecord* record = reinterpret_cast<NewImageRecord*>(GetWindowLongPtrA(dialog, DWLP_USER));
    int width = 1;
    int height = 1;
    clampIntField(dialog, IDC_NEW_IMAGE_WIDTH, 1, NEW_IMAGE_MAX_SIDE, &width);
    clampIntField(dialog, IDC_NEW_IMAGE_HEIGHT, 1, NEW_IMAGE_MAX_SIDE, &height);
    if (record) {
        record->width = width;
        record->height = height;
        // Only a checked RGB button gives 24 bits; any other state gives 32.
        record->bits = isButtonChecked(dialog, IDC_NEW_IMAGE_RGB) ? 24 : 32;
    }
    EndDialog(dialog, DIALOG_OK);
}

INT_PTR CALLBACK newImageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    // The skin sees each message first, and one it handles does not reach the switch below.
    if (handleSkinMessage(dialog, message, wParam, lParam, NEW_IMAGE_SKIN, viewerSurfaceEngine(), &result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        // Must be stored before OK can arrive, since acceptFields has no other way to the record.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        startFields(dialog);
        placeWindow(mainWindow, dialog, 0, 0, PLACE_CENTRE);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return skinStaticColors(reinterpret_cast<HDC>(wParam));
    case WM_COMMAND:
        if (handleSkinKeys(dialog, wParam)) return TRUE;
        if (LOWORD(wParam) == SKIN_OK) {
            acceptFields(dialog);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

int runNewImageDialog(HWND owner, NewImageRecord* record) {
    return runModalDialog(owner, IDD_NEW_IMAGE, newImageDialogProc, record);
}
