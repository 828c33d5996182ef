/*
 * Runs a modal box whose texts are filled in once, at WM_INITDIALOG. The shared skin handler gets
 * each message first, and the switch here sees only what that handler declines.
 */
#include "viewer/about_dialog.h"

#include "core/window_placement.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "viewer/viewer.h"

static const char SOFTWARE_VERSION[] = "1.95.000";
static const char MAKER_NOTICE[] = "Copyright (C) Lumasight. All rights reserved.";

// Picture 68 of the image archive behind the texts; no skin buttons.
static const DialogSkin ABOUT_SKIN = {SURFACE_SKIN, 1, 68, SURFACE_SKIN, nullptr, 0};

// The prefix and value together may take at most 127 bytes, because wsprintfA is not told the size
// of the buffer.
static void setItemText(HWND dialog, int id, const char* prefix, const char* value) {
    char text[128];
    wsprintfA(text, "%s%s", prefix, value);
    SetDlgItemTextA(dialog, id, text);
}

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (handleSkinMessage(dialog, message, wParam, lParam, ABOUT_SKIN, viewerSurfaceEngine(), &result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        setItemText(dialog, IDC_ABOUT_MODEL, ": ", LM_BUILD_TAG);
        // The prefix carries the V, so this item reads ": V1.95.000".
        setItemText(dialog, IDC_ABOUT_VERSION, ": V", SOFTWARE_VERSION);
        setItemText(dialog, IDC_ABOUT_LANGUAGE, ": ", uiLanguageName());
        SetDlgItemTextA(dialog, IDC_ABOUT_NOTICE, MAKER_NOTICE);
        placeWindow(mainWindow, dialog, 0, 0, PLACE_CENTRE);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // For this message the dialog manager takes the returned value itself as the background
        // brush, so it is passed on unchanged, not reduced to TRUE.
        return skinStaticColors(reinterpret_cast<HDC>(wParam));
    case WM_COMMAND:
        return handleSkinKeys(dialog, wParam) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

void runAboutDialog(HWND owner) {
    runModalDialog(owner, IDD_ABOUT, aboutDialogProc, nullptr);
}
