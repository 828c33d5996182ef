/*
 * Runs a modal list of the connected USB storage devices and, on OK, copies the selected line's
 * text into the caller's settings record, whose address arrives with WM_INITDIALOG and waits in
 * DWLP_USER until then.
 */
#include "viewer/camera_device_dialog.h"

#include "core/dialog_fields.h"
#include "core/keyed_list.h"
#include "core/usb_devices.h"
#include "core/window_placement.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/process_objects.h"
#include "shell/settings.h"
#include "viewer/viewer.h"

// Pictures 57 to 59 in surfaces of their own: the dialog opens over the preferences.
static const int DEVICE_SKIN_FIRST = SURFACE_SKIN + 15;
static const SkinButton DEVICE_BUTTONS[] = {{SKIN_OK, DEVICE_SKIN_FIRST + 1}, {SKIN_CANCEL, DEVICE_SKIN_FIRST + 2}};
// The closing 2 is the length of DEVICE_BUTTONS and has to change with it.
static const DialogSkin DEVICE_SKIN = {DEVICE_SKIN_FIRST, 3, 57, DEVICE_SKIN_FIRST, DEVICE_BUTTONS, 2};

static const int LIST_MARGIN = 8;

static void fillDevices(HWND dialog) {
    KeyedList devices;
    listUsbStorageDevices(&devices);
    for (KeyedListNode* node = devices.head(); node; node = node->next)
        if (node->data) SendDlgItemMessageA(dialog, IDC_CAMERA_DEVICE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node->data));
    fitListBoxExtent(dialog, IDC_CAMERA_DEVICE_LIST, LIST_MARGIN);
}

// Ends the dialog with OK on every path, so that result alone does not prove that a location was
// stored.
static void acceptDevice(HWND dialog) {
    Settings* settings = reinterpret_cast<Settings*>(GetWindowLongPtrA(dialog, DWLP_USER));
    HWND list = GetDlgItem(dialog, IDC_CAMERA_DEVICE_LIST);
    LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (settings && index != LB_ERR) {
        // LB_GETTEXT takes no buffer size, so the length is checked first. It leaves out the
        // terminating zero, hence the strict comparison: a field of 100 bytes takes 99 characters,
        // not 100.
        LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        char text[sizeof settings->cameraLocation];
        // A text that would not fit is no location of ours.
        if (length != LB_ERR && length < static_cast<LRESULT>(sizeof text) &&
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)) != LB_ERR)
            lstrcpynA(settings->cameraLocation, text, sizeof settings->cameraLocation);
    }
    EndDialog(dialog, DIALOG_OK);
}

INT_PTR CALLBACK cameraDeviceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    // The skin sees each message first; one it handles never reaches the switch.
    if (handleSkinMessage(dialog, message, wParam, lParam, DEVICE_SKIN, viewerSurfaceEngine(), &result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        // Filled only here: a device plugged in later shows up when the dialog is opened again.
        fillDevices(dialog);
        placeWindow(mainWindow, dialog, 0, 0, PLACE_CENTRE);
        return TRUE;
    case WM_COMMAND:
        if (handleSkinKeys(dialog, wParam)) return TRUE;
        if (LOWORD(wParam) == SKIN_OK) {
            acceptDevice(dialog);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

int runCameraDeviceDialog(HWND owner, Settings& settings) {
    // The record is passed by address, which holds because the call is modal and returns only
    // after the dialog has ended.
    return runModalDialog(owner, IDD_CAMERA_DEVICE, cameraDeviceDialogProc, &settings);
}
