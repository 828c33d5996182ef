// The photo transfer from a camera: the work of one transfer (a plain
// function over files), its background job with the progress dialog that
// starts and polls it, and the automatic transfer when the camera arrives.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/file_system.h"

class KeyedList;
class Viewer;
class WorkerThread;

// Posted to the main window for an automatic transfer; it runs once nothing
// else does.
const UINT WM_CAMERA_SYNC = WM_APP + 1;

// What one transfer does, fixed before it starts.
struct PhotoTransfer {
    char location[260];     // the camera's location text
    char patterns[260];     // ";"-separated, such as "*.jpg"
    char destination[260];  // with a trailing backslash
    int move;               // 1 move all, 0 copy all
};

// What a transfer shows: the three lines of its progress dialog, the title
// and the bar.
const int PROGRESS_STATE = 0;     // text
const int PROGRESS_FILE = 1;      // text: the photo on its way
const int PROGRESS_PERCENT = 2;   // text: "%3d%% (%d/%d)"
const int PROGRESS_TITLE = 3;     // text
const int PROGRESS_RANGE = 4;     // value: the bar runs from 0 to it
const int PROGRESS_POSITION = 5;  // value
struct TransferProgress {
    void (*show)(void* context, int what, const char* text, int value);
    void* context;
};

struct TransferOutcome {
    int found;              // photos that match the patterns
    int transferred;        // of them, copied or moved
    char firstFile[260];    // where the first photo arrived, "" when none did
    std::vector<std::string> failed;  // photos that did not arrive, by their path on the camera
    SkippedNames skipped;   // names the code page cannot spell: left on the camera
};

// The line after done of count photos: whole percentages, 100 only once all are done.
void transferPercentLine(int done, int count, char* out, int size);
// The extensions of the ";"-separated patterns, lower case with their dot
// ("*.JPG" gives ".jpg"), as allocBlock strings.
void photoExtensions(const char* patterns, KeyedList* out);
// 1 when the unit mask of a volume event holds the drive letter.
int unitMaskHasDrive(unsigned long mask, char letter);

// Copies or moves every photo below the camera's drive into the destination,
// named as on the camera with a lower-case extension. Nothing is
// overwritten: a name taken gets " (2)", " (3)", ...; a move deletes a photo
// from the camera only once its whole copy is in place; a copy takes a file
// there that holds the photo's very bytes for its copy (so copying a card
// again brings no duplicates) and counts that photo as transferred. progress
// may be null. 0 done (nothing to transfer too), 1 when the camera's drive
// is not found.
int transferCameraPhotos(const PhotoTransfer& transfer, const TransferProgress* progress, TransferOutcome* outcome);

class CameraTransfer {
public:
    CameraTransfer();
    // A transfer on its way moves files: it is waited for, never cut short.
    ~CameraTransfer();
    CameraTransfer(const CameraTransfer&) = delete;
    CameraTransfer& operator=(const CameraTransfer&) = delete;

    int isRunning() const { return job_ ? 1 : 0; }

    // Runs the progress dialog 139 modally on owner while the transfer runs on
    // its worker; the viewer's first transferred file, the last destination
    // and the settings file follow the transfer. 0 when the dialog ran. A
    // close asked meanwhile waits (WorkHold).
    int run(HWND owner, Viewer& viewer, const PhotoTransfer& transfer);
    // Tests watch what the dialog is shown (on the worker thread); null stops.
    void watch(const TransferProgress* watcher) { watcher_ = watcher; }

    // The camera arrived: an automatic transfer is asked for (WM_CAMERA_SYNC).
    void requestSync();
    // A modal dialog closed: a transfer that waited for it may run now.
    void resumeSync();
    // WM_CAMERA_SYNC: the transfer, the ejection and the first photo opened,
    // when no job runs and no modal dialog is open; otherwise it keeps waiting.
    void runWaitingSync(Viewer& viewer);
    int isSyncWaiting() const { return syncWaiting_; }

    // For the dialog and the job.
    int startJob(HWND dialog);
    // 1 once the job has ended (the worker is then gone).
    int pollEnded();
    int work();
    void show(int what, const char* text, int value);
    // The photos the last transfer could not bring, by their path on the camera.
    const std::vector<std::string>& failedPhotos() const { return failed_; }
    // The names on the camera the last transfer could not use, by folder.
    const SkippedNames& skippedPhotos() const { return skipped_; }

private:
    std::unique_ptr<WorkerThread> job_;
    HWND dialog_;
    Viewer* viewer_;
    PhotoTransfer request_;
    const TransferProgress* watcher_;
    int syncWaiting_;
    int syncing_;
    std::vector<std::string> failed_;
    SkippedNames skipped_;
};

// Dialog 139 "写真を転送しています"; lParam is the CameraTransfer.
INT_PTR CALLBACK transferProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The job on the transfer's worker thread.
int transferPhotosJob(int argument);
