#include "viewer/camera_transfer.h"

#include <commctrl.h>
#include <dbt.h>

#include <cstdio>
#include <cstring>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/open_questions.h"
#include "core/sjis_string.h"
#include "core/usb_devices.h"
#include "core/window_placement.h"
#include "core/worker_thread.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "viewer/camera_device_dialog.h"
#include "viewer/menu_state.h"
#include "viewer/viewer.h"

namespace {

// The dialog's own message: one change of what it shows, sent by the job.
const UINT WM_TRANSFER_PROGRESS = WM_APP + 2;
const UINT_PTR POLL_TIMER = 1;
const UINT POLL_INTERVAL = 100;

// Picture 56 of the image archive behind the lines; no skin buttons.
const DialogSkin TRANSFER_SKIN = {SURFACE_SKIN, 1, 56, SURFACE_SKIN, nullptr, 0};

// A name that stays free however long the transfer.
const int MAX_NAME_NUMBER = 9999;

// The transfer's worker finds its transfer here: one transfer at a time.
CameraTransfer* runningTransfer = nullptr;

struct ProgressChange {
    const char* text;
    int value;
};

void show(const TransferProgress* progress, int what, const char* text, int value = 0) {
    if (progress && progress->show) progress->show(progress->context, what, text, value);
}

void showCount(const TransferProgress* progress, int done, int count) {
    char line[64];
    transferPercentLine(done, count, line, sizeof line);
    show(progress, PROGRESS_PERCENT, line);
    show(progress, PROGRESS_POSITION, "", done);
}

// Where a photo goes: its name on the camera with a lower-case extension, or
// with " (2)", " (3)", ... when that name is taken: by a photo of the camera
// or one this transfer brought (by any name of the file: the destination
// may be a folder of the camera itself), or by any other file there. A copy
// finds its photo already there when the file of a name holds the photo's
// very bytes (*there = 1): an earlier copy of the card, kept as it is. 1 when
// no name fits.
int chooseTarget(const PhotoTransfer& transfer, const FileEntry& photo, const FileSet& taken, char* target, int* there) {
    *there = 0;
    char extension[PATH_SIZE];
    nameExtensionOf(extension, photo.path, 1);
    for (int n = 1; n <= MAX_NAME_NUMBER; ++n) {
        char number[16] = "";
        if (n > 1) std::snprintf(number, sizeof number, " (%d)", n);
        int length = std::snprintf(target, PATH_SIZE, "%s%s%s%s", transfer.destination, photo.name, number, extension);
        if (length < 0 || length >= PATH_SIZE) return 1;
        if (taken.holds(target)) continue;
        if (fileMissing(target)) return 0;
        // A file there is never replaced: a card whose numbering started
        // again brings other photos under an earlier transfer's names.
        if (!transfer.move && sameFileBytes(target, photo.path)) {
            *there = 1;
            return 0;
        }
    }
    return 1;
}

// The whole copy first, never over a file; a moved photo leaves the camera
// only after it. A source that cannot be deleted stays as well: nothing is
// lost.
int transferPhoto(const PhotoTransfer& transfer, const char* source, const char* target) {
    if (copyFileVerified(target, source, 0) != 0) return 1;
    if (transfer.move) deleteFile(source, 0);
    return 0;
}

// Shown over the skin: the old text goes with the background behind it.
void setOverlayText(HWND dialog, int id, const char* text) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return;
    SetWindowTextA(control, text);
    RECT rc = {};
    GetWindowRect(control, &rc);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
    InvalidateRect(dialog, &rc, TRUE);
    InvalidateRect(control, nullptr, TRUE);
}

void applyChange(HWND dialog, int what, const ProgressChange& change) {
    switch (what) {
    case PROGRESS_STATE: setOverlayText(dialog, IDC_TRANSFER_STATE, change.text); break;
    case PROGRESS_FILE: setOverlayText(dialog, IDC_TRANSFER_FILE, change.text); break;
    case PROGRESS_PERCENT: setOverlayText(dialog, IDC_TRANSFER_PERCENT, change.text); break;
    case PROGRESS_TITLE: SetWindowTextA(dialog, change.text); break;
    case PROGRESS_RANGE:
        SendDlgItemMessageA(dialog, IDC_TRANSFER_BAR, PBM_SETRANGE32, 0, change.value);
        SendDlgItemMessageA(dialog, IDC_TRANSFER_BAR, PBM_SETSTEP, 1, 0);
        break;
    case PROGRESS_POSITION: SendDlgItemMessageA(dialog, IDC_TRANSFER_BAR, PBM_SETPOS, change.value, 0); break;
    default: break;
    }
}

void showInDialog(void* context, int what, const char* text, int value) {
    static_cast<CameraTransfer*>(context)->show(what, text, value);
}

// No camera set: the question, and on Yes the choice of the camera. 1 when
// that choice was cancelled or the question could not be shown (the command
// ends); No goes on without a camera.
int askForCamera(Settings& settings) {
    if (settings.cameraLocation[0]) return 0;
    int answer = askViewerQuestion(mainWindow, 34);
    if (answer != ANSWER_YES) return answer == ANSWER_NO ? 0 : 1;
    return runCameraDeviceDialog(mainWindow, settings) == 0 ? 0 : 1;
}

}  // namespace

void transferPercentLine(int done, int count, char* out, int size) {
    long long percent = count > 0 ? static_cast<long long>(done) * 100 / count : 0;
    std::snprintf(out, static_cast<size_t>(size), "%3d%% (%d/%d)", static_cast<int>(percent), done, count);
}

void photoExtensions(const char* patterns, KeyedList* out) {
    KeyedList pieces;
    splitString(patterns, ';', &pieces);
    for (KeyedListNode* node = pieces.head(); node; node = node->next) {
        char* piece = static_cast<char*>(node->data);
        while (*piece == ' ' || *piece == '\t') ++piece;
        if (!*piece) continue;
        // The first character is the pattern's "*".
        piece += isLeadByte(static_cast<unsigned char>(piece[0])) && piece[1] ? 2 : 1;
        size_t n = std::strlen(piece);
        while (n > 0 && (piece[n - 1] == ' ' || piece[n - 1] == '\t')) --n;
        if (n == 0) continue;
        char* extension = static_cast<char*>(allocBlock(n + 1));
        std::memcpy(extension, piece, n);
        extension[n] = 0;
        toLowerAscii(extension);
        out->append(extension);
    }
}

int unitMaskHasDrive(unsigned long mask, char letter) {
    for (int i = 0; i < 26; ++i)
        if ((mask & (1ul << i)) && (letter == 'A' + i || letter == 'a' + i)) return 1;
    return 0;
}

int isCameraVolumeArrival(WPARAM wParam, LPARAM lParam, const char* cameraLocation) {
    if (wParam != DBT_DEVICEARRIVAL || !lParam) return 0;
    const DEV_BROADCAST_HDR* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (header->dbch_devicetype != DBT_DEVTYP_VOLUME || header->dbch_size < sizeof(DEV_BROADCAST_VOLUME)) return 0;
    unsigned long mask = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam)->dbcv_unitmask;
    char root[PATH_SIZE];
    if (findDriveOfUsbDevice(cameraLocation, root) != 0) return 0;
    return unitMaskHasDrive(mask, root[0]);
}

int transferCameraPhotos(const PhotoTransfer& transfer, const TransferProgress* progress, TransferOutcome* outcome) {
    outcome->found = 0;
    outcome->transferred = 0;
    outcome->firstFile[0] = 0;
    outcome->failed.clear();
    outcome->skipped.clear();
    show(progress, PROGRESS_STATE, viewerMessage(36));
    show(progress, PROGRESS_FILE, "");
    show(progress, PROGRESS_PERCENT, "");
    show(progress, PROGRESS_RANGE, "", 0);

    char root[PATH_SIZE];
    if (findDriveOfUsbDevice(transfer.location, root) != 0) return 1;
    KeyedList extensions;
    photoExtensions(transfer.patterns, &extensions);
    KeyedList photos;
    // A name the code page cannot spell is no path to its photo: it stays
    // on the camera (never deleted by a move) and is counted.
    if (extensions.count() > 0)
        listFolder(root, nullptr, &extensions, &photos, LIST_FILES | LIST_RECURSE, &outcome->skipped);
    int count = photos.count();
    outcome->found = count;
    if (count == 0) return 0;

    char line[2 * PATH_SIZE];
    std::snprintf(line, sizeof line, "%s: %s", viewerMessage(35), transfer.destination);
    show(progress, PROGRESS_STATE, line);
    show(progress, PROGRESS_TITLE, viewerMessage(transfer.move ? 38 : 37));
    show(progress, PROGRESS_RANGE, "", count);
    showCount(progress, 0, count);

    // Nothing is ever copied over a photo of the card, nor over one that
    // this transfer brought.
    FileSet taken;
    for (KeyedListNode* node = photos.head(); node; node = node->next)
        taken.add(static_cast<const FileEntry*>(node->data)->path);
    int done = 0;
    for (KeyedListNode* node = photos.head(); node; node = node->next) {
        const FileEntry& photo = *static_cast<const FileEntry*>(node->data);
        show(progress, PROGRESS_FILE, photo.path);
        char target[PATH_SIZE];
        int there = 0;
        if (chooseTarget(transfer, photo, taken, target, &there) == 0 &&
            (there || transferPhoto(transfer, photo.path, target) == 0)) {
            taken.add(target);
            if (!outcome->firstFile[0]) lstrcpynA(outcome->firstFile, target, sizeof outcome->firstFile);
            ++outcome->transferred;
        } else {
            outcome->failed.push_back(photo.path);
        }
        showCount(progress, ++done, count);
    }
    show(progress, PROGRESS_STATE, viewerMessage(39));
    show(progress, PROGRESS_FILE, "");
    show(progress, PROGRESS_PERCENT, "");
    return 0;
}

// ---- the transfer's job and its progress dialog ----

CameraTransfer::CameraTransfer()
    : dialog_(nullptr), viewer_(nullptr), request_(), watcher_(nullptr), syncWaiting_(0), syncing_(0) {}

CameraTransfer::~CameraTransfer() { waitForWorker(job_.get()); }

int CameraTransfer::run(HWND owner, Viewer& viewer, const PhotoTransfer& transfer) {
    viewer_ = &viewer;
    request_ = transfer;
    failed_.clear();
    skipped_.clear();
    // Photos on their way are long work, as a save is: a close waits for them.
    WorkHold moving;
    int result = runModalDialog(owner, IDD_CAMERA_TRANSFER, transferProgressDialogProc, this);
    dialog_ = nullptr;
    return result;
}

int CameraTransfer::startJob(HWND dialog) {
    dialog_ = dialog;
    // A worker left from before is waited for: it may still be moving files.
    waitForWorker(job_.get());
    job_.reset(new WorkerThread());
    if (job_->create(0) != 0) {
        job_.reset();
        return 1;
    }
    runningTransfer = this;
    job_->start(transferPhotosJob, 0);
    return 0;
}

int CameraTransfer::pollEnded() {
    if (!job_ || job_->poll() == POLL_RUNNING) return 0;
    job_.reset();
    return 1;
}

int CameraTransfer::work() {
    if (!viewer_) return 1;
    ViewState& vs = viewer_->viewState();
    vs.firstTransferredFile[0] = 0;
    TransferProgress toDialog = {showInDialog, this};
    TransferOutcome outcome;
    int result = transferCameraPhotos(request_, &toDialog, &outcome);
    failed_ = outcome.failed;
    skipped_ = outcome.skipped;
    lstrcpynA(vs.firstTransferredFile, outcome.firstFile, sizeof vs.firstTransferredFile);
    if (result == 0 && outcome.found > 0) {
        if (mainWindow) SetForegroundWindow(mainWindow);
        Settings& settings = viewer_->settings();
        lstrcpynA(settings.transferDestination, request_.destination, sizeof settings.transferDestination);
        viewer_->settingsStore()->save();
    }
    return result;
}

void CameraTransfer::show(int what, const char* text, int value) {
    ProgressChange change = {text, value};
    if (dialog_) SendMessageA(dialog_, WM_TRANSFER_PROGRESS, static_cast<WPARAM>(what), reinterpret_cast<LPARAM>(&change));
    const TransferProgress* watcher = watcher_;
    if (watcher && watcher->show) watcher->show(watcher->context, what, text, value);
}

int transferPhotosJob(int) { return runningTransfer ? runningTransfer->work() : 1; }

INT_PTR CALLBACK transferProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    CameraTransfer* transfer = reinterpret_cast<CameraTransfer*>(GetWindowLongPtrA(dialog, DWLP_USER));
    // Every message first asks whether the job has ended; the timer keeps
    // them coming after its last change.
    if (transfer && message != WM_DESTROY && transfer->pollEnded()) EndDialog(dialog, DIALOG_OK);
    INT_PTR result = 0;
    if (handleSkinMessage(dialog, message, wParam, lParam, TRANSFER_SKIN, viewerSurfaceEngine(), &result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        placeWindow(mainWindow, dialog, 0, 0, PLACE_CENTRE);
        SetTimer(dialog, POLL_TIMER, POLL_INTERVAL, nullptr);
        if (!lParam || reinterpret_cast<CameraTransfer*>(lParam)->startJob(dialog) != 0) EndDialog(dialog, DIALOG_CANCEL);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return skinStaticColors(reinterpret_cast<HDC>(wParam));
    case WM_TRANSFER_PROGRESS:
        applyChange(dialog, static_cast<int>(wParam), *reinterpret_cast<const ProgressChange*>(lParam));
        return TRUE;
    case WM_COMMAND:
        // No way out while photos are on their way: the dialog ends with the job.
        return TRUE;
    case WM_DESTROY:
        KillTimer(dialog, POLL_TIMER);
        return FALSE;
    default:
        return FALSE;
    }
}

// ---- the automatic transfer ----

void CameraTransfer::requestSync() {
    // The arrivals of the camera that a running transfer brings are its own.
    if (syncing_) return;
    syncWaiting_ = 1;
    // Posted: the system waits for the device message to return.
    if (mainWindow) PostMessageA(mainWindow, WM_CAMERA_SYNC, 0, 0);
}

void CameraTransfer::resumeSync() {
    if (syncWaiting_ && !syncing_ && mainWindow) PostMessageA(mainWindow, WM_CAMERA_SYNC, 0, 0);
}

void CameraTransfer::runWaitingSync(Viewer& viewer) {
    if (!syncWaiting_ || syncing_) return;
    // A save or a tool's job works on the surfaces and files the transfer
    // would touch, and a modal dialog is in the middle of its own work.
    if (viewer.isModalOpen() || viewer.isBusy() || backgroundJobCount() > 0) {
        if (backgroundJobCount() > 0) postWhenJobsEnd(WM_CAMERA_SYNC);
        return;
    }
    syncWaiting_ = 0;
    syncing_ = 1;
    // A close asked meanwhile follows the whole of it: transfer, ejection and
    // the first photo, not a question box of the ejection.
    WorkHold sync;
    viewer.transferPhotos();
    viewer.ejectCamera();
    char first[PATH_SIZE];
    lstrcpynA(first, viewer.viewState().firstTransferredFile, sizeof first);
    if (first[0]) viewer.open(first, -1, -1, nullptr);
    syncing_ = 0;
}

// ---- the Viewer's camera commands ----

void Viewer::transferPhotos() {
    setModalOpen(1);
    ViewState& vs = viewState_;
    int go = askForCamera(settings_) == 0;
    if (go) {
        const char* last = settings_.transferDestination;
        go = chooseFolder(mainWindow, viewerMessage(32), vs.transferFolder,
                          (last[0] && !fileMissing(last)) ? last : nullptr) == 0;
    }
    if (go) {
        PhotoTransfer transfer = {};
        lstrcpynA(transfer.location, settings_.cameraLocation, sizeof transfer.location);
        lstrcpynA(transfer.patterns, settings_.cameraPatterns, sizeof transfer.patterns);
        lstrcpynA(transfer.destination, vs.transferFolder, sizeof transfer.destination);
        transfer.move = copiesAllPhotos() ? 0 : 1;
        // Until the photos that did not arrive have been read.
        WorkHold transferring;
        if (cameraTransfer_->run(mainWindow, *this, transfer) == 0) {
            const std::vector<std::string>& failed = cameraTransfer_->failedPhotos();
            std::string left = withSkippedNames(failed.empty() ? std::string() : photosNotTransferredText(failed),
                                                cameraTransfer_->skippedPhotos());
            if (!left.empty())
                showMessageBox(mainWindow, left.c_str(), messageCaption(), messageKindStyle(MESSAGE_FAILURE));
        }
    }
    setModalOpen(0);
}

int Viewer::chooseCamera(HWND owner) { return runCameraDeviceDialog(owner, settings_); }

void Viewer::ejectCamera() {
    setModalOpen(1);
    if (askForCamera(settings_) == 0) ejectUsbStorageDevice(settings_.cameraLocation);
    setModalOpen(0);
}

void Viewer::setAutoSync(int flag) {
    setStoredChoice(settings_.autoSync, flag, IDM_CAMERA_AUTO_SYNC_OFF, IDM_CAMERA_AUTO_SYNC_ON);
}

void Viewer::setTransferMethod(int method) {
    setStoredChoice(settings_.transferMethod, method, IDM_CAMERA_TRANSFER_COPY, IDM_CAMERA_TRANSFER_MOVE);
}
