// Dialog 126, batch processing: the list of operations built from the
// available ones through each command's own dialog, moved, removed, saved
// to and loaded from .batch files, and run over a folder with the question
// on a failed step.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/dialog_fields.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/open_questions.h"
#include "core/sjis_string.h"
#include "core/window_placement.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "viewer/batch_records.h"
#include "viewer/batch_run.h"
#include "viewer/effect_records.h"
#include "viewer/geometry_records.h"
#include "viewer/main_window.h"
#include "viewer/viewer.h"

namespace {

// Pictures 16 to 23 of the image archive: the background, OK, Cancel, open,
// save, "...", "←" and "→"; the "↑" and "↓" strips are entries 69 and 70,
// loaded above every other dialog's pictures.
const int BATCH_FIRST = SURFACE_SKIN + 4;
const int BATCH_MOVE_STRIPS = SURFACE_SKIN + 18;
const int BATCH_MOVE_ENTRY = 69;
const SkinButton BATCH_BUTTONS[] = {
    {SKIN_OK, BATCH_FIRST + 1},           {SKIN_CANCEL, BATCH_FIRST + 2},
    {IDC_BATCH_OPEN, BATCH_FIRST + 3},    {IDC_BATCH_SAVE, BATCH_FIRST + 4},
    {IDC_BATCH_BROWSE, BATCH_FIRST + 5},  {IDC_BATCH_BROWSE_TARGET, BATCH_FIRST + 5},
    {IDC_BATCH_ADD, BATCH_FIRST + 6},     {IDC_BATCH_REMOVE, BATCH_FIRST + 7},
    {IDC_BATCH_UP, BATCH_MOVE_STRIPS},    {IDC_BATCH_DOWN, BATCH_MOVE_STRIPS + 1},
};
const DialogSkin BATCH_SKIN = {BATCH_FIRST, 8, 16, BATCH_FIRST, BATCH_BUTTONS,
                               sizeof BATCH_BUTTONS / sizeof BATCH_BUTTONS[0]};

const int MESSAGE_OPEN_TITLE = 14;
const int MESSAGE_SAVE_TITLE = 15;
const int MESSAGE_FOLDER_TITLE = 16;
const int MESSAGE_DONE = 17;
const int MESSAGE_NONE_FOUND = 18;
const int MESSAGE_FAILED_STEP = 19;
const int MESSAGE_TARGET_TITLE = 20;
const int MESSAGE_FILTER = 50;
const int NAME_SIZE = 64;
const char* const NOT_LOADED = "バッチ設定ファイルを読み込めませんでした。";
const char* const CAPTION = "バッチ処理";

Viewer* viewerOf(HWND dialog) { return reinterpret_cast<Viewer*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

int listCount(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0)); }

std::vector<int> selectedItems(HWND dialog, int id) {
    int count = static_cast<int>(SendDlgItemMessageA(dialog, id, LB_GETSELCOUNT, 0, 0));
    std::vector<int> items(count > 0 ? count : 0);
    if (count > 0)
        SendDlgItemMessageA(dialog, id, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(items.data()));
    return items;
}

// The chooser of .batch files, starting in the program's savedata\batch
// folder, where they are kept (without a program folder, where the chooser
// starts); the filter message is already the NUL-separated list the file
// dialog takes. 0 with a path.
int chooseBatchFile(HWND owner, int save, char* file) {
    char folder[PATH_SIZE];
    const int hasFolder = programFilePath("savedata\\batch\\", folder) == 0;
    return chooseFile(owner, save, viewerMessage(save ? MESSAGE_SAVE_TITLE : MESSAGE_OPEN_TITLE), file,
                      viewerMessage(MESSAGE_FILTER), 1, save ? "batch" : nullptr, hasFolder ? folder : nullptr);
}

// A name for the run list: the operation's, or its number for a type no list has.
void operationName(char* out, int size, const BatchOperation& op) {
    int position = batchListIndex(op.type);
    if (position >= 0) lstrcpynA(out, batchOperationName(position), size);
    else std::snprintf(out, size, "(%d)", static_cast<int>(op.type));
}

// Save, remove, move and OK only while there is something to run.
void enableRunButtons(HWND dialog) {
    BOOL any = listCount(dialog, IDC_BATCH_RUN_LIST) > 0;
    for (int id : {IDC_BATCH_SAVE, IDC_BATCH_REMOVE, IDC_BATCH_UP, IDC_BATCH_DOWN, SKIN_OK})
        EnableWindow(GetDlgItem(dialog, id), any);
}

struct RunWatch {
    HWND dialog;
};

int askAboutFailure(void* context, const char*, int, const char* refusal) {
    HWND dialog = static_cast<RunWatch*>(context)->dialog;
    // Which file the step would not write over, and why, before the question.
    if (refusal && refusal[0]) showMessageBox(dialog, refusal, messageCaption(), messageKindStyle(MESSAGE_FAILURE));
    // Only No goes on: a question that could not be shown aborts, as Yes does.
    return askViewerQuestion(dialog, MESSAGE_FAILED_STEP) == ANSWER_NO ? BATCH_GO_ON : BATCH_ABORT;
}

// The place in the run shows in the title; the windows are painted between pictures.
void showRunProgress(void* context, int index, int count, const char*) {
    HWND dialog = static_cast<RunWatch*>(context)->dialog;
    char title[128];
    std::snprintf(title, sizeof title, "%s (%d/%d)", CAPTION, index + 1, count);
    SetWindowTextA(dialog, title);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

std::vector<BatchOperation> operationsOf(const KeyedList* list) {
    std::vector<BatchOperation> ops;
    if (!list) return ops;
    for (KeyedListNode* node = list->head(); node; node = node->next)
        if (node->data) ops.push_back(*static_cast<const BatchOperation*>(node->data));
    return ops;
}

}  // namespace

INT_PTR CALLBACK batchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

int Viewer::batchProcess() {
    if (closeImage(1) != 0) return 1;
    // Taken when a run starts, released on the way out: a close asked during
    // the run waits until its end has been told and answered.
    WorkHold report(0);
    batchReport_ = &report;
    setModalOpen(1);
    int ended = runModalDialog(mainWindow, IDD_BATCH, batchDialogProc, this);
    setModalOpen(0);
    batchReport_ = nullptr;
    if (ended != 0) return 2;
    setModalOpen(1);
    // A run in which pictures failed is not told as done; names it could
    // not use are told with their folder after its end.
    const int end = viewState_.batchResult == 1 ? MESSAGE_NONE_FOUND : MESSAGE_DONE;
    if (viewState_.batchResult != 1 && batchFailedPictures_ > 0)
        showMessageBox(mainWindow,
                       withSkippedNames(batchFailedPicturesText(batchFailedPictures_), batchSkippedNames_).c_str(),
                       messageCaption(), messageKindStyle(MESSAGE_FAILURE));
    else if (!batchSkippedNames_.empty())
        showMessageBox(mainWindow, withSkippedNames(viewerMessage(end), batchSkippedNames_).c_str(), messageCaption(),
                       messageKindStyle(MESSAGE_FAILURE));
    else
        showViewerMessage(mainWindow, end);
    setModalOpen(0);
    return 0;
}

void Viewer::openBatchDialog(HWND dialog) {
    viewState_.batchResult = 0;
    SetDlgItemTextA(dialog, IDC_BATCH_FOLDER, settings_.batchFolder);
    SetDlgItemTextA(dialog, IDC_BATCH_PATTERNS, settings_.batchPatterns);
    SendDlgItemMessageA(dialog, IDC_BATCH_RUN_LIST, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessageA(dialog, IDC_BATCH_AVAILABLE, LB_RESETCONTENT, 0, 0);
    batchOperations_.reset(new KeyedList);
    batchNames_.reset(new KeyedList);
    for (int position = 0; position < BATCH_TYPE_COUNT; ++position) {
        char* name = static_cast<char*>(allocBlock(NAME_SIZE));
        if (name) {
            lstrcpynA(name, batchOperationName(position), NAME_SIZE);
            batchNames_->append(name);
        }
        SendDlgItemMessageA(dialog, IDC_BATCH_AVAILABLE, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(batchOperationName(position)));
    }
    enableRunButtons(dialog);
}

void Viewer::freeBatchLists() {
    batchOperations_.reset();
    batchNames_.reset();
}

int Viewer::chooseBatchRecord(HWND owner, BatchOperation& op) {
    switch (op.type) {
    case BATCH_SAVE: return showImageFormatDialog(owner, batchRecord<SaveChoice>(op));
    case BATCH_RESIZE: return showResizeDialog(owner, batchRecord<ResizeParams>(op));
    case BATCH_CANVAS: return showCanvasSizeDialog(owner, batchRecord<CanvasParams>(op));
    case BATCH_CROP: return showCropDialog(owner, batchRecord<CropParams>(op));
    case BATCH_TRIM: return showTrimDialog(owner, batchRecord<TrimParams>(op));
    case BATCH_ANGLE: return showRotateAngleDialog(owner, batchRecord<AngleParams>(op));
    case BATCH_JOIN: return showJoinDialog(owner, batchRecord<JoinParams>(op));
    case BATCH_SPLIT: return showSplitDialog(owner, batchRecord<SplitParams>(op));
    case BATCH_ALPHA_IMPORT: return chooseAlphaImportFile(owner, batchRecord<AlphaImportRecord>(op));
    case BATCH_LOSSLESS: return showLosslessRotationDialog(owner, batchRecord<TransformParams>(op));
    case BATCH_GRAY_SCALE:
    case BATCH_INVERT: return 0;
    default: break;
    }
    if (op.type >= BATCH_FIRST_EFFECT && op.type < BATCH_TYPE_COUNT)
        return showEffectBatchDialog(owner, batchRecord<EffectParams>(op), op.type - BATCH_FIRST_EFFECT);
    return 0;
}

void Viewer::showBatchList(HWND dialog, int select) {
    HWND list = GetDlgItem(dialog, IDC_BATCH_RUN_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    if (batchOperations_) {
        for (KeyedListNode* node = batchOperations_->head(); node; node = node->next) {
            char name[NAME_SIZE];
            operationName(name, sizeof name, *static_cast<const BatchOperation*>(node->data));
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
    }
    if (select >= 0) SendMessageA(list, LB_SETSEL, TRUE, select);
    enableRunButtons(dialog);
}

void Viewer::addBatchOperations(HWND dialog) {
    if (!batchOperations_) return;
    for (int position : selectedItems(dialog, IDC_BATCH_AVAILABLE)) {
        BatchOperation op = batchOperationAt(position);
        int chosen = chooseBatchRecord(dialog, op);
        if (chosen != 0) continue;
        BatchOperation* kept = static_cast<BatchOperation*>(allocBlock(sizeof op));
        if (!kept) continue;
        *kept = op;
        batchOperations_->append(kept);
        SendDlgItemMessageA(dialog, IDC_BATCH_RUN_LIST, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(batchOperationName(position)));
    }
    enableRunButtons(dialog);
}

void Viewer::removeBatchOperations(HWND dialog) {
    if (!batchOperations_) return;
    std::vector<int> selected = selectedItems(dialog, IDC_BATCH_RUN_LIST);
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) batchOperations_->remove(*it);
    batchOperations_->renumber(0);
    showBatchList(dialog, batchOperations_->count() - 1);
}

void Viewer::moveBatchOperations(HWND dialog, int step) {
    if (!batchOperations_ || (step != -1 && step != 1)) return;
    int count = batchOperations_->count();
    std::vector<int> selected = selectedItems(dialog, IDC_BATCH_RUN_LIST);
    std::vector<char> marked(count, 0);
    for (int i : selected)
        if (i >= 0 && i < count) marked[i] = 1;
    // Each selected entry passes the unselected one beside it; a block at the end stays.
    for (int n = 0; n < count; ++n) {
        int i = step < 0 ? n : count - 1 - n;
        int j = i + step;
        if (!marked[i] || j < 0 || j >= count || marked[j]) continue;
        void* moving = batchOperations_->find(i);
        batchOperations_->setData(i, batchOperations_->find(j));
        batchOperations_->setData(j, moving);
        marked[i] = 0;
        marked[j] = 1;
    }
    showBatchList(dialog, -1);
    for (int i = 0; i < count; ++i)
        if (marked[i]) SendDlgItemMessageA(dialog, IDC_BATCH_RUN_LIST, LB_SETSEL, TRUE, i);
}

int Viewer::saveBatchFile(HWND owner) {
    std::vector<BatchOperation> ops = operationsOf(batchOperations_.get());
    if (ops.empty()) return 2;
    char file[PATH_SIZE] = {};
    if (chooseBatchFile(owner, 1, file) != 0) return 2;
    // A file that cannot be written is left as it was, and that is said.
    if (::saveBatchFile(file, ops) != 0) {
        showMessageBox(owner, batchFileNotSavedText(file).c_str(), messageCaption(), messageKindStyle(MESSAGE_FAILURE));
        return 1;
    }
    return 0;
}

int Viewer::loadBatchFile(HWND dialog, const char* path) {
    if (!batchOperations_) return 1;
    char file[PATH_SIZE] = {};
    if (!path) {
        if (chooseBatchFile(dialog, 0, file) != 0) return 2;
        path = file;
    }
    std::vector<BatchOperation> ops;
    if (::loadBatchFile(path, ops) != 0) {
        // A damaged file changes nothing, and says so.
        showMessageBox(dialog, NOT_LOADED, messageCaption(), messageKindStyle(MESSAGE_FAILURE));
        return 1;
    }
    batchOperations_->clear();
    for (const BatchOperation& op : ops) {
        BatchOperation* kept = static_cast<BatchOperation*>(allocBlock(sizeof op));
        if (!kept) break;
        *kept = op;
        batchOperations_->append(kept);
    }
    showBatchList(dialog, -1);
    return 0;
}

int Viewer::runBatchDialog(HWND dialog) {
    char folder[PATH_SIZE] = {};
    char patterns[PATH_SIZE] = {};
    char target[PATH_SIZE] = {};
    // A value that does not fit is refused whole: cut, it could name another folder.
    if (takeWholeField(dialog, IDC_BATCH_FOLDER, "場所", folder, sizeof folder, messageCaption()) != 0 ||
        takeWholeField(dialog, IDC_BATCH_PATTERNS, "拡張子", patterns, sizeof patterns, messageCaption()) != 0 ||
        takeWholeField(dialog, IDC_BATCH_TARGET, "保存先", target, sizeof target, messageCaption()) != 0)
        return -1;
    // A folder that is no whole path would be taken from the folder the
    // program started in, which no one sees: the run writes pictures there.
    const std::string notWhole = folder[0] && !isWholePath(folder)   ? batchSourceNotFullText(folder)
                                 : target[0] && !isWholePath(target) ? batchTargetNotFullText(target)
                                                                     : std::string();
    if (!notWhole.empty()) {
        showMessageBox(dialog, notWhole.c_str(), messageCaption(), messageKindStyle(MESSAGE_FAILURE));
        return -1;
    }
    std::vector<BatchOperation> ops = operationsOf(batchOperations_.get());
    RunWatch watch = {dialog};
    BatchRun run;
    std::memset(&run, 0, sizeof run);
    run.folder = folder;
    run.patterns = patterns;
    run.withSubfolders = isButtonChecked(dialog, IDC_BATCH_SUBFOLDERS);
    run.targetFolder = target;
    run.operations = &ops;
    run.askAbort = askAboutFailure;
    run.progress = showRunProgress;
    run.context = &watch;
    // Nothing in the dialog is pressed again while the run paints it.
    EnableWindow(dialog, FALSE);
    if (batchReport_) batchReport_->take();
    int aborted = runBatch(run);
    EnableWindow(dialog, TRUE);
    SetWindowTextA(dialog, CAPTION);
    lstrcpynA(settings_.batchFolder, folder, sizeof settings_.batchFolder);
    lstrcpynA(settings_.batchPatterns, patterns, sizeof settings_.batchPatterns);
    if (settingsStore_) settingsStore_->save();
    return aborted;
}

// A folder dropped on the dialog becomes the source folder; a file is
// loaded as a batch file. More than one item is ignored, and so is a path
// too long for the buffer: cut, it could name another folder or file.
static void dropOnBatchDialog(Viewer& viewer, HWND dialog, HDROP drop) {
    char path[PATH_SIZE] = {};
    const int read = droppedFileCount(drop) == 1 ? droppedFile(drop, 0, path) : 1;
    if (read == 0) {
        if (!isNotFolder(path)) {
            addTrailingBackslash(path);
            SetDlgItemTextA(dialog, IDC_BATCH_FOLDER, path);
        } else {
            viewer.loadBatchFile(dialog, path);
        }
    }
    DragFinish(drop);
    if (read == PATH_UNSPELLABLE)
        showMessageBox(dialog, unspellablePathText(path).c_str(), messageCaption(), messageKindStyle(MESSAGE_FAILURE));
}

static void browseBatchFolder(HWND dialog, int edit, int title) {
    char start[PATH_SIZE] = {};
    // A value that does not fit starts the chooser from nowhere in particular.
    readWholeField(dialog, edit, start, sizeof start);
    char chosen[PATH_SIZE] = {};
    if (chooseFolder(dialog, viewerMessage(title), chosen, start[0] ? start : nullptr) == 0)
        SetDlgItemTextA(dialog, edit, chosen);
}

INT_PTR CALLBACK batchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    SurfaceEngine* engine = viewerSurfaceEngine();
    INT_PTR result = 0;
    if (handleSkinMessage(dialog, message, wParam, lParam, BATCH_SKIN, engine, &result)) return result;
    Viewer* viewer = message == WM_INITDIALOG ? reinterpret_cast<Viewer*>(lParam) : viewerOf(dialog);
    if (!viewer) return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (engine) loadSkin(*engine, BATCH_MOVE_STRIPS, 2, BATCH_MOVE_ENTRY);
        viewer->openBatchDialog(dialog);
        placeWindow(mainWindow, dialog, 0, 0, PLACE_CENTRE);
        return TRUE;
    case WM_DESTROY:
        if (engine) freeSkin(*engine, BATCH_MOVE_STRIPS, 2);
        viewer->freeBatchLists();
        return FALSE;
    case WM_CTLCOLORSTATIC:
        return skinStaticColors(reinterpret_cast<HDC>(wParam));
    case WM_DROPFILES:
        dropOnBatchDialog(*viewer, dialog, reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_COMMAND:
        if (handleSkinKeys(dialog, wParam)) return TRUE;
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        switch (LOWORD(wParam)) {
        case SKIN_OK:
            if (listCount(dialog, IDC_BATCH_RUN_LIST) > 0) {
                int ended = viewer->runBatchDialog(dialog);
                if (ended >= 0) EndDialog(dialog, ended == 0 ? DIALOG_OK : DIALOG_CANCEL);
            }
            return TRUE;
        case IDC_BATCH_BROWSE: browseBatchFolder(dialog, IDC_BATCH_FOLDER, MESSAGE_FOLDER_TITLE); return TRUE;
        case IDC_BATCH_BROWSE_TARGET: browseBatchFolder(dialog, IDC_BATCH_TARGET, MESSAGE_TARGET_TITLE); return TRUE;
        case IDC_BATCH_ADD: viewer->addBatchOperations(dialog); return TRUE;
        case IDC_BATCH_REMOVE: viewer->removeBatchOperations(dialog); return TRUE;
        case IDC_BATCH_UP: viewer->moveBatchOperations(dialog, -1); return TRUE;
        case IDC_BATCH_DOWN: viewer->moveBatchOperations(dialog, 1); return TRUE;
        case IDC_BATCH_OPEN: viewer->loadBatchFile(dialog, nullptr); return TRUE;
        case IDC_BATCH_SAVE: viewer->saveBatchFile(dialog); return TRUE;
        default: return FALSE;
        }
    default:
        return FALSE;
    }
}
