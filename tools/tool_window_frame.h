// What every tool window does alike: it exists once, in its modeless-dialog
// slot, with its menu item grey meanwhile; and it runs its background job
// behind a modal progress dialog that only the job ends.
#pragma once

#include <windows.h>

#include "core/worker_thread.h"

// Creates the modeless dialog owned by the main window and shows it, or
// brings an open one to the front. parameter reaches WM_INITDIALOG. 0 or 1.
int openToolDialog(int slot, int templateId, DLGPROC procedure, LPARAM parameter = 0);
// WM_INITDIALOG: the slot takes the window, the menu item goes grey.
void enterToolWindow(int slot, HWND window, int menuId);
// Closing: the menu item comes back, the slot is cleared, the window destroyed.
void leaveToolWindow(int slot, HWND window, int menuId);

// A tool's settings or option file that could not be written, named, in a
// warning box with the tool's caption: the file from before is whole. With
// no path (the program has no folder to keep it in), why.
void tellSettingsNotSaved(HWND owner, const char* caption, const char* path);
// The same for a window's close, after which no one asked: nothing where the
// program has no folder, which its start has said once.
void tellSettingsNotSavedOnClose(const char* caption, const char* path);

// The open (or, with save, the save) file chooser started from the field's
// text; the chosen path goes into the field. 0 chosen, 2 cancelled, 1 failed.
int chooseFileForField(HWND dialog, int fieldId, int save, const char* title, const char* filter,
                       const char* defaultExtension);

// What a tool window's caption adds while its job's result waits for another loop.
extern const char JOB_RESULT_FOLLOWS[];

// One job at a time of a tool window. Closing the main window waits for a
// running job, and so does everything here that would delete it: a job that
// writes files is never cut short. The worker lives no longer than the
// progress dialog, which the tool window waits on.
class ToolJob {
public:
    ToolJob() : worker_(nullptr) {}
    ~ToolJob() { finish(); }
    ToolJob(const ToolJob&) = delete;
    ToolJob& operator=(const ToolJob&) = delete;

    // A new worker runs the job (an earlier one is finished first). 1 when
    // no thread can be had.
    int start(WorkerThread::Job job);
    // Waits until a running job has returned, then deletes its worker.
    void finish();
    int exists() const { return worker_ ? 1 : 0; }

private:
    void release();

    WorkerThread* worker_;
};

// Runs the progress dialog modally over owner; its WM_INITDIALOG stores
// its handle in *progressDialog (for the job's reports) and starts the job.
// placeFlags: placeWindow's flags relative to owner. Returns what the job
// handed to endJobDialog, or 1 when it could not start. The job's own hold on
// a close ends here: a caller that reports the result holds a WorkHold
// around this call and its reports. A job that ends while another loop runs
// above the dialog's (another window's job or question) cannot return here
// before that loop ends: until then the owner stays disabled, its caption
// followed by " - " and JOB_RESULT_FOLLOWS.
int runJobDialog(HWND owner, int templateId, int placeFlags, ToolJob* job, WorkerThread::Job run,
                 HWND* progressDialog);
// From the job, last: the progress dialog ends with the result.
void endJobDialog(HWND progressDialog, int result);
