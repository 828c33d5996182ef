/*
 * Lets the user pick how a picture is saved and puts the choice into the caller's record. The
 * run's data travels to the dialog procedure as the creation parameter and is kept in the dialog's
 * user data. Choosing a format refills the pixel formats and sets the option, quality and OK
 * controls to what that format allows. OK reads the controls back and closes the dialog; until
 * then the record is left as it was.
 */
#include "viewer/image_format_dialog.h"

#include "core/dialog_fields.h"
#include "core/window_placement.h"
#include "formats/image_file.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/process_objects.h"
#include "viewer/view_state.h"
#include "viewer/viewer.h"

// Pictures 8 to 10 of the image archive: the background, OK and Cancel.
static const SkinButton IMAGE_FORMAT_BUTTONS[] = {{SKIN_OK, SURFACE_SKIN + 1}, {SKIN_CANCEL, SURFACE_SKIN + 2}};
static const DialogSkin IMAGE_FORMAT_SKIN = {SURFACE_SKIN, 3, 8, SURFACE_SKIN, IMAGE_FORMAT_BUTTONS, 2};

namespace {

// What the dialog is given: the record to preselect from and fill, and the
// window it is centred on; shown is set once the dialog is up.
struct ImageFormatRun {
    // May be null: nothing is preselected then, and OK closes the dialog without storing the
    // choice.
    SaveChoice* record;
    HWND placeOn;
    int shown;
};

LRESULT sendItem(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}

// Every format that can be saved, in the lists' order; item data is its position.
void fillFormatCombo(HWND dialog, int preselect) {
    ImageFile query(0);
    // The first entry is selected when the preselected format is not in the list, as with -1.
    int selected = 0;
    int count = query.getFormatCount();
    for (int position = 0; position < count; ++position) {
        int formatId = query.getFormatAt(position);
        FormatCaps caps;
        query.getCaps(formatId, &caps);
        // Formats that cannot be saved are left out, so an entry's index and its position part
        // ways: with positions 0, 1 and 2 and no saving for 1, the entries carry 0 and 2. That is
        // why the position is kept as item data.
        if (caps.saveFormatCount <= 0) continue;
        char name[260];
        query.getFormatName(formatId, 1, name);
        LRESULT item = sendItem(dialog, IDC_IMAGE_FORMAT_FORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (item < 0) continue;
        sendItem(dialog, IDC_IMAGE_FORMAT_FORMAT, CB_SETITEMDATA, static_cast<WPARAM>(item), position);
        if (formatId == preselect) selected = static_cast<int>(item);
    }
    sendItem(dialog, IDC_IMAGE_FORMAT_FORMAT, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// The format id of the chosen entry, -1 when none is chosen.
int chosenFormat(HWND dialog) {
    LRESULT item = sendItem(dialog, IDC_IMAGE_FORMAT_FORMAT, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected.
    if (item < 0) return -1;
    LRESULT position = sendItem(dialog, IDC_IMAGE_FORMAT_FORMAT, CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
    ImageFile query(0);
    return query.getFormatAt(static_cast<int>(position));
}

void acceptChoice(HWND dialog) {
    // Enter reaches here even while OK is greyed.
    if (!IsWindowEnabled(GetDlgItem(dialog, SKIN_OK))) return;
    LRESULT pixels = sendItem(dialog, IDC_IMAGE_FORMAT_PIXELS, CB_GETCURSEL, 0, 0);
    // Without a pixel format chosen the dialog stays open and the record is untouched.
    if (pixels < 0) return;
    const ImageFormatRun* run = reinterpret_cast<const ImageFormatRun*>(GetWindowLongPtrA(dialog, DWLP_USER));
    int quality = 100;
    clampIntField(dialog, IDC_IMAGE_FORMAT_QUALITY, 1, 100, &quality);
    if (run && run->record) {
        SaveChoice* record = run->record;
        record->formatId = chosenFormat(dialog);
        record->saveFormat = static_cast<int>(pixels);
        record->bits = static_cast<int>(
            sendItem(dialog, IDC_IMAGE_FORMAT_PIXELS, CB_GETITEMDATA, static_cast<WPARAM>(pixels), 0));
        // Option and quality are stored even when the format greys them; they then hold what
        // fillSaveOptionCombo set, which for the quality is 100.
        record->option = isButtonChecked(dialog, IDC_IMAGE_FORMAT_OPTION);
        record->quality = quality;
    }
    EndDialog(dialog, DIALOG_OK);
}

// Check boxes and labels go over the picture; the quality field keeps its
// own background even while it is greyed.
INT_PTR staticColors(WPARAM wParam, LPARAM lParam) {
    // A greyed edit field asks for its colours with WM_CTLCOLORSTATIC, as labels do, so it has to
    // be told apart by its id. FALSE leaves it to the default colours.
    if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_IMAGE_FORMAT_QUALITY) return FALSE;
    return skinStaticColors(reinterpret_cast<HDC>(wParam));
}

}  // namespace

// Sets each of these controls afresh, so a quality or option chosen for one format is not carried
// over to the next.
void fillSaveOptionCombo(HWND dialog, int formatId) {
    ImageFile query(0);
    FormatCaps caps;
    query.getCaps(formatId, &caps);
    sendItem(dialog, IDC_IMAGE_FORMAT_PIXELS, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < caps.saveFormatCount; ++i) {
        int bits = 0;
        const char* name = query.getSaveFormat(formatId, i, &bits);
        if (!name) continue;
        LRESULT item = sendItem(dialog, IDC_IMAGE_FORMAT_PIXELS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // The bit depth rides along as item data, from where acceptChoice takes it into the
        // record.
        if (item >= 0) sendItem(dialog, IDC_IMAGE_FORMAT_PIXELS, CB_SETITEMDATA, static_cast<WPARAM>(item), bits);
    }
    sendItem(dialog, IDC_IMAGE_FORMAT_PIXELS, CB_SETCURSEL, static_cast<WPARAM>(caps.defaultSaveFormat), 0);
    EnableWindow(GetDlgItem(dialog, IDC_IMAGE_FORMAT_OPTION), (caps.flags & CAPS_OPTION) != 0);
    setButtonChecked(dialog, IDC_IMAGE_FORMAT_OPTION, (caps.flags & CAPS_OPTION_ON) != 0);
    EnableWindow(GetDlgItem(dialog, IDC_IMAGE_FORMAT_QUALITY), (caps.flags & CAPS_QUALITY) != 0);
    SetDlgItemInt(dialog, IDC_IMAGE_FORMAT_QUALITY, 100, TRUE);
    // acceptChoice relies on this state to turn down Enter for a format without pixel formats.
    EnableWindow(GetDlgItem(dialog, SKIN_OK), caps.saveFormatCount > 0);
}

INT_PTR CALLBACK imageFormatDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    // The skin sees each message first, and one it handles does not reach the switch below.
    if (handleSkinMessage(dialog, message, wParam, lParam, IMAGE_FORMAT_SKIN, viewerSurfaceEngine(), &result)) return result;
    switch (message) {
    case WM_INITDIALOG: {
        // Kept here because lParam carries the run in this message alone; acceptChoice reads it
        // back later.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        ImageFormatRun* run = reinterpret_cast<ImageFormatRun*>(lParam);
        if (run) run->shown = 1;
        fillFormatCombo(dialog, run && run->record ? run->record->formatId : -1);
        // Called directly because CB_SETCURSEL sends no CBN_SELCHANGE. It must follow
        // fillFormatCombo, whose selection chosenFormat reads.
        fillSaveOptionCombo(dialog, chosenFormat(dialog));
        placeWindow(run ? run->placeOn : nullptr, dialog, 0, 0, PLACE_CLIENT_ORIGIN | PLACE_CENTRE);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        return staticColors(wParam, lParam);
    case WM_COMMAND:
        if (handleSkinKeys(dialog, wParam)) return TRUE;
        if (LOWORD(wParam) == SKIN_OK) {
            acceptChoice(dialog);
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_IMAGE_FORMAT_FORMAT && HIWORD(wParam) == CBN_SELCHANGE) {
            fillSaveOptionCombo(dialog, chosenFormat(dialog));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

int runImageFormatDialog(HWND owner, HWND placeOn, SaveChoice* record) {
    // Can live on the stack, since the modal call returns only after the dialog is gone.
    ImageFormatRun run = {record, placeOn, 0};
    int result = runModalDialog(owner, IDD_IMAGE_FORMAT, imageFormatDialogProc, &run);
    // A dialog that never came up was not cancelled (its 0 is no OK either).
    return run.shown ? result : -1;
}
