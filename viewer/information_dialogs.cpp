/*
 * Fills and runs two modal dialogs about a Viewer's picture: one of text fields, one with a list
 * of Exif rows. The Viewer pointer arrives with WM_INITDIALOG and is kept in the dialog's
 * DWLP_USER slot, where later messages find it. Each dialog procedure offers a message to the
 * shared skin code first and handles only what that leaves. The Exif list view is held by the
 * Viewer, so the camera dialog's procedure has to release it when the dialog ends.
 */
#include "viewer/information_dialogs.h"

#include <cstdio>

#include "core/keyed_list.h"
#include "core/list_view.h"
#include "core/window_placement.h"
#include "formats/exif_reader.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "viewer/file_info.h"
#include "viewer/viewer.h"

namespace {

// Pictures 14 and 15 of the image archive; neither dialog has buttons.
const DialogSkin FILE_INFO_SKIN = {SURFACE_SKIN, 1, 14, SURFACE_SKIN, nullptr, 0};
const DialogSkin CAMERA_INFO_SKIN = {SURFACE_SKIN, 1, 15, SURFACE_SKIN, nullptr, 0};

const int MESSAGE_ALPHA = 52;

// The list view of dialog 146, in client pixels.
const int EXIF_LIST_X = 22;
const int EXIF_LIST_Y = 22;
const int EXIF_LIST_WIDTH = 405;
const int EXIF_LIST_HEIGHT = 440;

// Null for messages that come before WM_INITDIALOG has filled the slot, so callers test the
// result.
Viewer* dialogViewer(HWND dialog) { return reinterpret_cast<Viewer*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// Both dialogs keep their viewer and sit centred on the main window.
Viewer* startInfoDialog(HWND dialog, LPARAM viewer) {
    // Stored first, so messages caused by placing or filling the dialog already find the viewer.
    SetWindowLongPtrA(dialog, DWLP_USER, viewer);
    placeWindow(mainWindow, dialog, 0, 0, PLACE_CLIENT_ORIGIN | PLACE_CENTRE);
    return reinterpret_cast<Viewer*>(viewer);
}

}  // namespace

void Viewer::initFileInfoDialog(HWND dialog) {
    FileInfo info;
    fillFileInfo(&info);
    // One buffer serves several fields because each SetDlgItemTextA call hands its text over
    // before the next line is built.
    char text[512];
    SetDlgItemTextA(dialog, IDC_FILE_INFO_NAME, info.name);
    SetDlgItemTextA(dialog, IDC_FILE_INFO_PLACE, info.place);
    fileInfoIndexText(text, sizeof text, info.imageCount);
    SetDlgItemTextA(dialog, IDC_FILE_INFO_INDEX, text);
    SetDlgItemTextA(dialog, IDC_FILE_INFO_FORMAT, info.format);
    // With pixelFormat "A" and extra "B" the field reads "A / B"; an empty extra drops the
    // separator too.
    if (info.extra[0]) std::snprintf(text, sizeof text, "%s / %s", info.pixelFormat, info.extra);
    else std::snprintf(text, sizeof text, "%s", info.pixelFormat);
    SetDlgItemTextA(dialog, IDC_FILE_INFO_DETAIL, text);
    SetDlgItemTextA(dialog, IDC_FILE_INFO_COMPRESSION, info.compression);
    SetDlgItemTextA(dialog, IDC_FILE_INFO_DIMENSIONS, info.dimensions);
    std::snprintf(text, sizeof text, "RGB: %d / %s: %d", info.rgbColours, viewerMessage(MESSAGE_ALPHA),
                  info.alphaColours);
    SetDlgItemTextA(dialog, IDC_FILE_INFO_COLOURS, text);
    SetDlgItemTextA(dialog, IDC_FILE_INFO_SIZE, info.size);
    SetDlgItemTextA(dialog, IDC_FILE_INFO_TIME, info.time);
    SetDlgItemTextA(dialog, IDC_FILE_INFO_LOAD_TIME, info.loadTime);
}

void Viewer::initCameraInfoDialog(HWND dialog) {
    // Replaces, and so destroys, a list view left from an earlier run.
    exifListView_.reset(new ListView());
    // On failure the dialog still opens, just without a list, and the object stays until
    // freeExifListView.
    if (exifListView_->create(appInstance, dialog, EXIF_LIST_X, EXIF_LIST_Y, EXIF_LIST_WIDTH, EXIF_LIST_HEIGHT) !=
        0)
        return;
    exifListView_->addColumn("", 20, 0);
    exifListView_->addColumn(viewerMessage(11), 192, 1);
    exifListView_->addColumn(viewerMessage(12), 192, 2);
    exifListView_->addColumn(viewerMessage(13), 128, 3);
    KeyedList rows;
    ExifReader reader;
    readExifEntries(reader, &rows);
    for (KeyedListNode* node = rows.head(); node; node = node->next) {
        const ExifRow* row = static_cast<const ExifRow*>(node->data);
        if (!row) continue;
        int item = exifListView_->addItem("", row->heading ? 1 : 0);
        // A row that cannot be added is passed over; the rest still follow.
        if (item < 0) continue;
        exifListView_->setItemText(item, 1, row->name);
        exifListView_->setItemText(item, 2, row->value);
        // Offset 0 leaves the last column blank. An offset of 282 shows as "0x0000011A (282)"; the
        // longest result, for a negative value, takes 25 bytes with its terminator.
        if (row->entryOffset != 0) {
            char offset[32];
            std::snprintf(offset, sizeof offset, "0x%08X (%d)", static_cast<unsigned int>(row->entryOffset),
                          row->entryOffset);
            exifListView_->setItemText(item, 3, offset);
        }
    }
}

// Can run twice for one dialog, on cancel and on destroy; resetting an empty pointer does nothing.
void Viewer::freeExifListView() { exifListView_.reset(); }

INT_PTR CALLBACK fileInfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    // A nonzero return means the skin code has dealt with the message, and result is its answer to
    // the dialog manager.
    if (handleSkinMessage(dialog, message, wParam, lParam, FILE_INFO_SKIN, viewerSurfaceEngine(), &result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        if (Viewer* viewer = startInfoDialog(dialog, lParam)) viewer->initFileInfoDialog(dialog);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // For this message the dialog manager takes the returned value itself as the background
        // brush.
        return skinStaticColors(reinterpret_cast<HDC>(wParam));
    case WM_COMMAND:
        return handleSkinKeys(dialog, wParam) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK cameraInfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (handleSkinMessage(dialog, message, wParam, lParam, CAMERA_INFO_SKIN, viewerSurfaceEngine(), &result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        if (Viewer* viewer = startInfoDialog(dialog, lParam)) viewer->initCameraInfoDialog(dialog);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return skinStaticColors(reinterpret_cast<HDC>(wParam));
    case WM_COMMAND:
        // Escape arrives as IDCANCEL. The list is released before handleSkinKeys acts on the
        // command.
        if (LOWORD(wParam) == IDCANCEL)
            if (Viewer* viewer = dialogViewer(dialog)) viewer->freeExifListView();
        return handleSkinKeys(dialog, wParam) ? TRUE : FALSE;
    case WM_DESTROY:
        // The list view goes with the dialog, however it ends.
        if (Viewer* viewer = dialogViewer(dialog)) viewer->freeExifListView();
        return FALSE;
    default:
        return FALSE;
    }
}

// The dialog keeps the bare pointer, so the viewer must outlive this modal call.
void runFileInfoDialog(HWND owner, Viewer* viewer) {
    runModalDialog(owner, IDD_FILE_INFO, fileInfoDialogProc, viewer);
}

void runCameraInfoDialog(HWND owner, Viewer* viewer) {
    runModalDialog(owner, IDD_CAMERA_INFO, cameraInfoDialogProc, viewer);
}
