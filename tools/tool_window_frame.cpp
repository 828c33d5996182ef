#include "tools/tool_window_frame.h"

#include <string>

#include "core/dialog_fields.h"
#include "core/file_system.h"
#include "core/menu_bar.h"
#include "core/modeless_dialog.h"
#include "core/open_questions.h"
#include "core/window_placement.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"

static const UINT WM_JOB_DONE = WM_APP + 41;

const char JOB_RESULT_FOLLOWS[] = "結果はほかの処理の後に表示";

int openToolDialog(int slot, int templateId, DLGPROC procedure, LPARAM parameter) {
    ModelessDialog& dialog = modelessDialogs[slot];
    if (dialog.isOpen()) {
        ShowWindow(dialog.window(), SW_RESTORE);
        SetForegroundWindow(dialog.window());
        return 0;
    }
    HINSTANCE instance = appInstance ? appInstance : GetModuleHandleA(nullptr);
    HWND window = CreateDialogParamA(instance, MAKEINTRESOURCEA(templateId), mainWindow, procedure, parameter);
    if (!window) return 1;
    ShowWindow(window, SW_SHOW);
    return 0;
}

void enterToolWindow(int slot, HWND window, int menuId) {
    modelessDialogs[slot].setWindow(window);
    if (menuBar) menuBar->enable(menuId, 0);
}

void leaveToolWindow(int slot, HWND window, int menuId) {
    if (menuBar) menuBar->enable(menuId, 1);
    if (modelessDialogs[slot].window() == window) modelessDialogs[slot].clearWindow();
    DestroyWindow(window);
}

void tellSettingsNotSaved(HWND owner, const char* caption, const char* path) {
    const std::string text = path && path[0] ? settingsFileNotSavedText(path) : programFolderUnusableText();
    showMessageBox(owner, text.c_str(), caption, MB_OK | MB_ICONWARNING);
}

void tellSettingsNotSavedOnClose(const char* caption, const char* path) {
    if (programFolder()[0]) tellSettingsNotSaved(mainWindow, caption, path);
}

int chooseFileForField(HWND dialog, int fieldId, int save, const char* title, const char* filter,
                       const char* defaultExtension) {
    char path[MAX_PATH] = "";
    // A value that does not fit starts the chooser empty, as one it cannot use does.
    readWholeField(dialog, fieldId, path, sizeof path);
    int result = chooseFile(dialog, save, title, path, filter, 1, defaultExtension, nullptr);
    // A field that holds no usable path must not keep the chooser from opening.
    if (result == 1 && path[0]) {
        path[0] = 0;
        result = chooseFile(dialog, save, title, path, filter, 1, defaultExtension, nullptr);
    }
    if (result == 0) SetDlgItemTextA(dialog, fieldId, path);
    return result;
}

int ToolJob::start(WorkerThread::Job job) {
    finish();
    worker_ = new WorkerThread;
    if (worker_->create(0) != 0 || worker_->start(job, 0) != 0) {
        delete worker_;
        worker_ = nullptr;
        return 1;
    }
    beginBackgroundJob();
    return 0;
}

void ToolJob::release() {
    delete worker_;
    worker_ = nullptr;
    endBackgroundJob();
}

void ToolJob::finish() {
    if (!worker_) return;
    waitForWorker(worker_);
    worker_->poll();
    release();
}

namespace {

struct JobDialog {
    ToolJob* job;
    WorkerThread::Job run;
    HWND* progressDialog;
    int placeFlags;
    // The questions open on this thread with the dialog's own.
    int questions;
    // The owner while it is held for the result, with its caption from before.
    HWND heldOwner;
    std::string caption;
};

// The dialog ends, but its caller, who shows the result, cannot go on before
// the loop running above the dialog's own (another window's job or question)
// has ended. Meanwhile the owner, which the dialog's end enabled, would drop
// every click without a word: it stays disabled and says that its result follows.
void holdOwnerForResult(JobDialog& setup, HWND owner) {
    if (!owner || setup.heldOwner) return;
    char caption[256] = {};
    GetWindowTextA(owner, caption, sizeof caption);
    setup.heldOwner = owner;
    setup.caption = caption;
    EnableWindow(owner, FALSE);
    SetWindowTextA(owner, (setup.caption + " - " + JOB_RESULT_FOLLOWS).c_str());
}

void releaseOwner(JobDialog& setup) {
    if (!setup.heldOwner) return;
    if (IsWindow(setup.heldOwner)) {
        SetWindowTextA(setup.heldOwner, setup.caption.c_str());
        EnableWindow(setup.heldOwner, TRUE);
    }
    setup.heldOwner = nullptr;
}

INT_PTR CALLBACK jobDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        JobDialog* setup = reinterpret_cast<JobDialog*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        placeWindow(GetWindow(dialog, GW_OWNER), dialog, 0, 0, setup->placeFlags);
        *setup->progressDialog = dialog;
        if (setup->job->start(setup->run) != 0) EndDialog(dialog, DIALOG_CANCEL);
        return TRUE;
    }
    case WM_JOB_DONE: {
        JobDialog* setup = reinterpret_cast<JobDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
        HWND owner = GetWindow(dialog, GW_OWNER);
        EndDialog(dialog, wParam == 0 ? DIALOG_OK : DIALOG_CANCEL);
        if (setup && threadQuestionCount() > setup->questions) holdOwnerForResult(*setup, owner);
        return TRUE;
    }
    default:
        // Neither Escape nor anything else ends it: only the job does.
        return FALSE;
    }
}

}  // namespace

int runJobDialog(HWND owner, int templateId, int placeFlags, ToolJob* job, WorkerThread::Job run,
                 HWND* progressDialog) {
    JobDialog setup = {job, run, progressDialog, placeFlags, 0, nullptr, std::string()};
    HINSTANCE instance = appInstance ? appInstance : GetModuleHandleA(nullptr);
    INT_PTR result;
    {
        QuestionHold question;
        setup.questions = threadQuestionCount();
        result = DialogBoxParamA(instance, MAKEINTRESOURCEA(templateId), owner, jobDialogProc,
                                 reinterpret_cast<LPARAM>(&setup));
    }
    // The result is shown next: the owner held for it is itself again.
    releaseOwner(setup);
    *progressDialog = nullptr;
    // The job has handed over its result and is returning: its worker goes now.
    job->finish();
    return result == DIALOG_OK ? 0 : 1;
}

void endJobDialog(HWND progressDialog, int result) {
    if (progressDialog) PostMessageA(progressDialog, WM_JOB_DONE, static_cast<WPARAM>(result), 0);
}
