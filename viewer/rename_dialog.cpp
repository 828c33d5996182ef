#include "viewer/rename_dialog.h"

#include "core/sjis_string.h"
#include "core/window_placement.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "viewer/viewer.h"

// Pictures 11 to 13 of the image archive: the background, OK and Cancel.
static const SkinButton RENAME_BUTTONS[] = {{SKIN_OK, SURFACE_SKIN + 1}, {SKIN_CANCEL, SURFACE_SKIN + 2}};
static const DialogSkin RENAME_SKIN = {SURFACE_SKIN, 3, 11, SURFACE_SKIN, RENAME_BUTTONS, 2};

// The name without its extension is selected, so that typing replaces just that.
static void startEdit(HWND dialog, const char* name) {
    HWND edit = GetDlgItem(dialog, IDC_RENAME_NAME);
    SetWindowTextA(edit, name);
    char stem[PATH_SIZE];
    int bytes = stripExtension(stem, name, 0) == 0 ? lstrlenA(stem) : lstrlenA(name);
    // The edit counts characters, not bytes.
    int characters = bytes > 0 ? MultiByteToWideChar(CP_ACP, 0, name, bytes, nullptr, 0) : 0;
    SendMessageA(edit, EM_SETSEL, 0, characters);
    SetFocus(edit);
}

INT_PTR CALLBACK renameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (handleSkinMessage(dialog, message, wParam, lParam, RENAME_SKIN, viewerSurfaceEngine(), &result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        placeWindow(mainWindow, dialog, 0, 0, PLACE_CLIENT_ORIGIN | PLACE_CENTRE);
        startEdit(dialog, reinterpret_cast<const char*>(lParam));
        return FALSE;  // the focus was set
    case WM_CTLCOLORSTATIC:
        return skinStaticColors(reinterpret_cast<HDC>(wParam));
    case WM_COMMAND:
        if (handleSkinKeys(dialog, wParam)) return TRUE;
        if (LOWORD(wParam) == SKIN_OK) {
            char* name = reinterpret_cast<char*>(GetWindowLongPtrA(dialog, DWLP_USER));
            // A name that does not fit is refused whole, and the dialog stays.
            char typed[PATH_SIZE];
            if (takeWholeField(dialog, IDC_RENAME_NAME, "新しい名前", typed, sizeof typed, messageCaption()) != 0)
                return TRUE;
            if (name) lstrcpynA(name, typed, PATH_SIZE);
            EndDialog(dialog, DIALOG_OK);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

int runRenameDialog(HWND owner, char* name) {
    return runModalDialog(owner, IDD_RENAME, renameDialogProc, name);
}
