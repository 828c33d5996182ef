// The effects: the menu items, the modeless parameter dialog whose values
// the frame tick previews, OK applying the effect to the shown channel, and
// the batch records. An effect applies to the picture as it is when its OK
// is pressed, and only when that picture fits it: the picture may have
// changed while the dialog was open.
#include "viewer/viewer.h"

#include <string>

#include "core/modeless_dialog.h"
#include "core/open_questions.h"
#include "resources/resource.h"
#include "shell/frame_timer.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "surface/surface_engine.h"
#include "viewer/effect_dialog.h"
#include "viewer/effect_table.h"
#include "viewer/effect_work.h"
#include "viewer/menu_state.h"
#include "viewer/picture_edit.h"

namespace {

const char EFFECT_NOT_NOW[] = "ほかのダイアログか処理の途中のため、効果は適用していません。\n"
                              "それが終わってから、もう一度 OK を押してください。";

// A batch record applies an effect that reads the alpha channel to a
// picture without one as opaque; the dialog was offered for one that had it.
const int RECORD_NEEDS = EFFECT_NEEDS_SQUARE | EFFECT_NEEDS_TWO_PIXELS;
const int OFFERED_NEEDS = RECORD_NEEDS | EFFECT_NEEDS_ALPHA_CHANNEL;

// Why the effect is not applied to a picture of width x height: the first of the needs it leaves unmet.
std::string unfitEffectText(int index, int unmet, int width, int height) {
    std::string text = std::string("「") + effectName(index) + "」は";
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (unmet & EFFECT_NEEDS_SQUARE)
        return text + "正方形の画像にだけ適用できます。いまの画像は " + size + " です。";
    if (unmet & EFFECT_NEEDS_TWO_PIXELS)
        return text + "幅と高さが 2 ピクセル以上の画像にだけ適用できます。いまの画像は " + size + " です。";
    return text + "αチャンネルのある画像にだけ適用できます。いまの画像にはαチャンネルがありません。";
}

}  // namespace

int Viewer::effectCommand(int index, int mode) {
    if (effectOpCode(index) < 0 || (mode != 0 && mode != 1)) return 1;
    closeEffectDialog();
    viewState_.effectIndex = index;
    if (mode == 1) {
        const EffectParameter* p[EFFECT_PARAMETER_COUNT];
        for (int n = 0; n < EFFECT_PARAMETER_COUNT; ++n) p[n] = effectParameter(index, n);
        return runEffect(index, p[0]->initial, p[1]->initial, p[2]->initial, p[3]->initial, RECORD_NEEDS);
    }
    HWND dialog = createEffectDialog(this);
    if (!dialog) return 1;
    // Active, so that Enter and Escape reach it at once.
    ShowWindow(dialog, SW_SHOW);
    return 0;
}

void Viewer::closeEffectDialog() {
    HWND dialog = effectDialog_;
    if (!dialog) return;
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    effectDialog_ = nullptr;
}

void Viewer::onEffectDialogOpened(HWND dialog) {
    effectDialog_ = dialog;
    viewState_.effectOp = effectOpCode(viewState_.effectIndex);
    // The preview goes on while the dialog has the focus.
    setKeepRunning(1);
    if (frameTimer) frameTimer->reset(0.0f);
    modelessDialogs[SLOT_EFFECT_DIALOG].setWindow(dialog);
    if (mainWindow) modelessDialogs[SLOT_EFFECT_DIALOG].placeBeside(mainWindow, 1, 0, 0);
}

void Viewer::onEffectDialogClosed(HWND dialog) {
    if (!dialog || dialog != effectDialog_) return;
    effectDialog_ = nullptr;
    viewState_.effectOp = 0;
    setKeepRunning(0);
    modelessDialogs[SLOT_EFFECT_DIALOG].clearWindow();
    // The preview of the whole picture is not kept past its dialog.
    if (surfaceEngine_) surfaceEngine_->deleteSurface(SURFACE_PREVIEW);
    previewKept_ = 0;
}

int Viewer::finishEffectDialog(int apply) {
    ViewState& vs = viewState_;
    int result = 0;
    if (apply) {
        // Never inside another command: a job reads or writes the picture's
        // surfaces, and a command whose dialog or question is open may reload
        // the picture after it, dropping the edit. The dialog stays for an OK
        // once that is over; the box is the main window's, since the dialog
        // may go with a reload meanwhile.
        if (isCommandUnderWay()) {
            setModalOpen(1);
            showMessageBox(mainWindow, EFFECT_NOT_NOW, messageCaption(), messageKindStyle(MESSAGE_FAILURE));
            setModalOpen(0);
            return 1;
        }
        // The picture may have changed since the dialog opened: the dialog
        // stays for an OK on a picture that fits again (an undo).
        if ((vs.flags & VS_OPEN) && refuseUnfitEffect(vs.effectIndex, OFFERED_NEEDS) != 0) return 1;
        result = runEffect(vs.effectIndex, vs.effectP1, vs.effectP2, vs.effectP3, vs.effectP4, OFFERED_NEEDS);
    }
    HWND dialog = effectDialog_;
    if (dialog) DestroyWindow(dialog);
    onEffectDialogClosed(dialog);
    return result;
}

int Viewer::unmetEffectNeedsNow(int needs) const {
    int width = 0, height = 0;
    if (!surfaceEngine_ || surfaceEngine_->getSize(SURFACE_IMAGE, &width, &height) != 0) return needs;
    return unmetEffectNeeds(needs, width, height, pictureHasAlphaChannel());
}

int Viewer::refuseUnfitEffect(int index, int needs) {
    int unmet = unmetEffectNeedsNow(needs & effectNeeds(effectOpCode(index)));
    if (!unmet) return 0;
    int width = 0, height = 0;
    if (surfaceEngine_) surfaceEngine_->getSize(SURFACE_IMAGE, &width, &height);
    showEditFailure(editNotDoneText(unfitEffectText(index, unmet, width, height), 0));
    return 1;
}

int Viewer::previewedEffectOp() const {
    int op = viewState_.effectOp;
    // No preview of what OK would refuse.
    return op && unmetEffectNeedsNow(effectNeeds(op) & OFFERED_NEEDS) ? 0 : op;
}

int Viewer::runEffect(int index, int p1, int p2, int p3, int p4, int needs) {
    ViewState& vs = viewState_;
    if (!(vs.flags & VS_OPEN) || !surfaceEngine_) return 1;
    if (refuseUnfitEffect(index, needs) != 0) return 1;
    vs.effectOp = effectOpCode(index);
    vs.effectP1 = p1;
    vs.effectP2 = p2;
    vs.effectP3 = p3;
    vs.effectP4 = p4;
    int result = applyEffect(effectName(index));
    vs.effectOp = 0;
    return result;
}

EffectRun Viewer::effectRun(int channel) const {
    const ViewState& vs = viewState_;
    EffectRun run;
    run.op = vs.effectOp;
    run.p1 = effectOperationP1(vs.effectOp, vs.effectP1);
    run.p2 = vs.effectP2;
    run.p3 = vs.effectP3;
    run.p4 = vs.effectP4;
    run.alphaChannel = pictureHasAlphaChannel() ? SURFACE_ALPHA : -1;
    run.grayResult = channel == SURFACE_ALPHA;
    run.background = backgroundFill();
    return run;
}

int Viewer::applyEffect(const char* caption) {
    if (!surfaceEngine_) return 1;
    SurfaceEngine& engine = *surfaceEngine_;
    int channel = isAlphaChannelShown() ? SURFACE_ALPHA : SURFACE_IMAGE;
    int width = 0, height = 0;
    if (engine.getSize(channel, &width, &height) != 0) return 1;
    EffectRun run = effectRun(channel);
    // The effect is made before the snapshot: one that the memory cannot
    // hold, or that its operation declines, leaves the picture and the
    // step before to undo as they were.
    if (readyWorkSurface(engine, width, height, 0) != 0) {
        showEditFailure(editNotDoneText(pictureNoMemoryText(width, height), 0));
        return 1;
    }
    int result = 0;
    if (applyEffectWork(engine, channel, SURFACE_WORK, &run) != 0) {
        showEditFailure(editNotDoneText(pictureWorkFailedText(), 0));
        result = 1;
    } else if (takeUndoSnapshot(caption) != 0) {
        result = 1;
    } else if (engine.swapSurfaces(channel, SURFACE_WORK) != 0) {
        dropFailedSnapshot();
        result = 1;
    }
    engine.deleteSurface(SURFACE_WORK);
    // The size never changes: no refit.
    if (result == 0) finishEdit(FINISH_MODIFIED);
    return result;
}

int Viewer::applyBatchEffect(const EffectParams* record) {
    if (!record || checkEffectParams(*record) != 0) return 1;
    viewState_.effectIndex = record->effectIndex;
    return runEffect(record->effectIndex, record->p1, record->p2, record->p3, record->p4, RECORD_NEEDS);
}

int Viewer::showEffectBatchDialog(HWND owner, EffectParams* record, int index) {
    if (!record || effectOpCode(index) < 0) return 1;
    record->effectIndex = index;
    record->p1 = record->p2 = record->p3 = record->p4 = 0;
    ViewState& vs = viewState_;
    vs.effectIndex = index;
    vs.dialogOwner = owner;
    vs.dialogRecord = record;
    setModalOpen(1);
    int result = runEffectBatchDialog(owner, this, record);
    setModalOpen(0);
    vs.dialogOwner = nullptr;
    vs.dialogRecord = nullptr;
    return result;
}

void Viewer::enableEffectMenus(int on) {
    // Each item by every need of its effect, the same test as its OK's and
    // its preview's: the one place the items follow the picture.
    for (int index = 0; index < EFFECT_COUNT; ++index) {
        int needs = effectNeeds(effectOpCode(index)) & OFFERED_NEEDS;
        enableCommand(effectMenuId(index), on && !unmetEffectNeedsNow(needs));
    }
}
