#include "viewer/effect_dialog.h"

#include <commctrl.h>

#include <climits>

#include "core/dialog_fields.h"
#include "core/window_placement.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/process_objects.h"
#include "viewer/effect_table.h"
#include "viewer/viewer.h"

namespace {

// Pictures 50 to 52 of the image archive in surfaces of their own (52-54):
// the dialog stays open beside the other skinned dialogs.
const int EFFECT_SKIN_FIRST = SURFACE_SKIN + 12;
const SkinButton EFFECT_BUTTONS[] = {{SKIN_OK, EFFECT_SKIN_FIRST + 1}, {SKIN_CANCEL, EFFECT_SKIN_FIRST + 2}};
const DialogSkin EFFECT_SKIN = {EFFECT_SKIN_FIRST, 3, 50, EFFECT_SKIN_FIRST, EFFECT_BUTTONS, 2};

const int LABEL = 0, TRACKBAR = EFFECT_PARAMETER_COUNT, EDIT = 2 * EFFECT_PARAMETER_COUNT;

// What one dialog works for: the viewer, and in the batch form the record.
struct EffectDialogState {
    Viewer* viewer;
    EffectParams* record;
};

EffectDialogState* stateOf(HWND dialog) {
    return reinterpret_cast<EffectDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

int controlOf(int kind, int n) { return effectControlId(kind + n); }

// The row of a control of the kind, -1 for other controls.
int rowOf(int kind, int id) {
    for (int n = 0; n < EFFECT_PARAMETER_COUNT; ++n)
        if (controlOf(kind, n) == id) return n;
    return -1;
}

// Row n's range; one fitted to a picture of no size holds its minimum alone.
void rangeOf(int index, int n, int* minimum, int* maximum) {
    const EffectParameter* p = effectParameter(index, n);
    *minimum = p ? p->minimum : 0;
    *maximum = p ? p->maximum : 0;
    if (*maximum < *minimum) *maximum = *minimum;
}

std::int32_t* viewStateValue(ViewState& vs, int n) {
    std::int32_t* values[EFFECT_PARAMETER_COUNT] = {&vs.effectP1, &vs.effectP2, &vs.effectP3, &vs.effectP4};
    return values[n];
}

std::int32_t* recordValue(EffectParams& record, int n) {
    std::int32_t* values[EFFECT_PARAMETER_COUNT] = {&record.p1, &record.p2, &record.p3, &record.p4};
    return values[n];
}

// The value of row n goes into the view state (the preview) and the batch record.
void storeValue(const EffectDialogState& s, int n, int value) {
    *viewStateValue(s.viewer->viewState(), n) = value;
    if (s.record) *recordValue(*s.record, n) = value;
}

int valueOf(const EffectDialogState& s, int n) { return *viewStateValue(s.viewer->viewState(), n); }

void moveTrackbar(HWND dialog, int n, int value) {
    SendDlgItemMessageA(dialog, controlOf(TRACKBAR, n), TBM_SETPOS, TRUE, value);
}

// Shows value in row n: the trackbar and the edit, whose change stores it.
void showValue(HWND dialog, const EffectDialogState& s, int n, int value) {
    storeValue(s, n, value);
    moveTrackbar(dialog, n, value);
    SetDlgItemInt(dialog, controlOf(EDIT, n), static_cast<UINT>(value), TRUE);
}

void startRows(HWND dialog, const EffectDialogState& s) {
    int index = s.viewer->viewState().effectIndex;
    const ViewState& vs = s.viewer->viewState();
    fitEffectToPicture(index, vs.imageWidth, vs.imageHeight);
    for (int n = 0; n < EFFECT_PARAMETER_COUNT; ++n) {
        const EffectParameter* p = effectParameter(index, n);
        int minimum = 0, maximum = 0;
        rangeOf(index, n, &minimum, &maximum);
        int initial = p->initial < minimum ? minimum : p->initial > maximum ? maximum : p->initial;
        SetDlgItemTextA(dialog, controlOf(LABEL, n), p->label);
        // The ends one by one: a picture-sized range passes the 16 bits of
        // TBM_SETRANGE. Some trackbars place the thumb for a new range only
        // when the position changes, so it moves away and back.
        HWND trackbar = GetDlgItem(dialog, controlOf(TRACKBAR, n));
        SendMessageA(trackbar, TBM_SETRANGEMIN, FALSE, minimum);
        SendMessageA(trackbar, TBM_SETRANGEMAX, FALSE, maximum);
        SendMessageA(trackbar, TBM_SETPOS, FALSE, initial == minimum ? maximum : minimum);
        showValue(dialog, s, n, initial);
        InvalidateRect(trackbar, nullptr, TRUE);
    }
    for (int box = 0; box < EFFECT_LINK_COUNT; ++box) {
        EnableWindow(GetDlgItem(dialog, effectLinkBoxId(box)), effectLinkFlag(index, LINK_ENABLED, box));
        setButtonChecked(dialog, effectLinkBoxId(box), effectLinkFlag(index, LINK_CHECKED, box));
    }
}

// EN_CHANGE of row n's edit. A number above the maximum is replaced by it
// at once; one below the minimum stays as typed (a "1" on the way to "16")
// and the minimum is used until OK clamps the text.
void onEditChanged(HWND dialog, const EffectDialogState& s, int n) {
    int minimum = 0, maximum = 0;
    rangeOf(s.viewer->viewState().effectIndex, n, &minimum, &maximum);
    int value = 0;
    clampIntField(dialog, controlOf(EDIT, n), INT_MIN, maximum, &value);
    if (value < minimum) value = minimum;
    storeValue(s, n, value);
    moveTrackbar(dialog, n, value);
    if (GetFocus() == GetDlgItem(dialog, controlOf(EDIT, n))) s.viewer->propagateLinkedParameter(dialog, n);
}

void onTrackbarMoved(HWND dialog, const EffectDialogState& s, HWND trackbar) {
    int n = rowOf(TRACKBAR, GetDlgCtrlID(trackbar));
    if (n < 0) return;
    int value = static_cast<int>(SendMessageA(trackbar, TBM_GETPOS, 0, 0));
    showValue(dialog, s, n, value);
    s.viewer->propagateLinkedParameter(dialog, n);
}

// OK: every edit within its range, the text too.
void acceptValues(HWND dialog, const EffectDialogState& s) {
    for (int n = 0; n < EFFECT_PARAMETER_COUNT; ++n) {
        int minimum = 0, maximum = 0;
        rangeOf(s.viewer->viewState().effectIndex, n, &minimum, &maximum);
        int value = minimum;
        clampIntField(dialog, controlOf(EDIT, n), minimum, maximum, &value);
        storeValue(s, n, value);
        moveTrackbar(dialog, n, value);
    }
}

// Labels and link boxes go over the picture; trackbars and edits keep their own backgrounds.
INT_PTR staticColors(WPARAM wParam, LPARAM lParam) {
    int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    if (rowOf(LABEL, id) < 0 && id != effectLinkBoxId(0) && id != effectLinkBoxId(1) && id != effectLinkBoxId(2))
        return FALSE;
    return skinStaticColors(reinterpret_cast<HDC>(wParam));
}

// The two forms share everything but their ends; batch is 1 for the modal one.
INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int batch) {
    EffectDialogState* s = stateOf(dialog);
    if (message == WM_INITDIALOG) {
        const EffectDialogState* start = reinterpret_cast<const EffectDialogState*>(lParam);
        if (!start || !start->viewer) return FALSE;
        s = new EffectDialogState(*start);
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
    }
    if (!s) return FALSE;
    INT_PTR result = 0;
    if (handleSkinMessage(dialog, message, wParam, lParam, EFFECT_SKIN, s->viewer->surfaceEngine(), &result))
        return result;
    switch (message) {
    case WM_INITDIALOG:
        SetWindowTextA(dialog, effectName(s->viewer->viewState().effectIndex));
        startRows(dialog, *s);
        if (batch) placeWindow(GetWindow(dialog, GW_OWNER), dialog, 0, 0, PLACE_CENTRE);
        else s->viewer->onEffectDialogOpened(dialog);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return staticColors(wParam, lParam);
    case WM_HSCROLL:
        if (lParam) onTrackbarMoved(dialog, *s, reinterpret_cast<HWND>(lParam));
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        int row = rowOf(EDIT, id);
        if (row >= 0 && HIWORD(wParam) == EN_CHANGE) {
            onEditChanged(dialog, *s, row);
            return TRUE;
        }
        if (!batch && (id == IDCANCEL || id == SKIN_CANCEL)) {
            s->viewer->finishEffectDialog(0);
            return TRUE;
        }
        if (handleSkinKeys(dialog, wParam)) return TRUE;
        if (id != SKIN_OK) return FALSE;
        if (batch) {
            acceptValues(dialog, *s);
            EndDialog(dialog, DIALOG_OK);
        } else {
            // The dialog may be gone when this returns, closed by OK or by
            // a reload while the refusal was open: s is not read again.
            acceptValues(dialog, *s);
            s->viewer->finishEffectDialog(1);
        }
        return TRUE;
    }
    case WM_DESTROY:
        if (!batch) s->viewer->onEffectDialogClosed(dialog);
        return FALSE;
    case WM_NCDESTROY:
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        delete s;
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

INT_PTR CALLBACK effectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return handleMessage(dialog, message, wParam, lParam, 0);
}

INT_PTR CALLBACK effectBatchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return handleMessage(dialog, message, wParam, lParam, 1);
}

HWND createEffectDialog(Viewer* viewer) {
    EffectDialogState start = {viewer, nullptr};
    return CreateDialogParamA(appInstance, MAKEINTRESOURCEA(IDD_EFFECT), mainWindow, effectDialogProc,
                              reinterpret_cast<LPARAM>(&start));
}

int runEffectBatchDialog(HWND owner, Viewer* viewer, EffectParams* record) {
    EffectDialogState start = {viewer, record};
    return runModalDialog(owner, IDD_EFFECT, effectBatchDialogProc, &start);
}

void Viewer::propagateLinkedParameter(HWND dialog, int n) {
    const EffectDialogState* s = stateOf(dialog);
    if (!s || n < 0 || n >= EFFECT_PARAMETER_COUNT) return;
    int checked[EFFECT_LINK_COUNT];
    for (int box = 0; box < EFFECT_LINK_COUNT; ++box) checked[box] = isButtonChecked(dialog, effectLinkBoxId(box));
    int rows[EFFECT_PARAMETER_COUNT];
    int count = linkedRows(n, checked, rows);
    int value = valueOf(*s, n);
    for (int i = 0; i < count; ++i) showValue(dialog, *s, rows[i], value);
}
