/*
 * Sends a job's progress to the controls of a dialog, first the folder and the bar's range, then
 * one update per item; without a dialog both calls do nothing.
 */
#include "tools/job_progress.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>

void showJobStart(const JobProgress& progress, const char* folder, int count) {
    HWND dialog = progress.dialog;
    if (!dialog) return;
    SetDlgItemTextA(dialog, progress.folderId, folder);
    SendDlgItemMessageA(dialog, progress.barId, PBM_SETRANGE32, 0, count);
    SendDlgItemMessageA(dialog, progress.barId, PBM_SETSTEP, 1, 0);
}

void showJobStep(const JobProgress& progress, int done, int count, const char* item) {
    HWND dialog = progress.dialog;
    // A count of 0 would divide by zero below.
    if (!dialog || count <= 0) return;
    char percent[64];
    // Multiplied in 64 bits to avoid overflow, then rounded down: 2 of 3 shows 66%.
    std::snprintf(percent, sizeof percent, "%3d%% (%d/%d)", static_cast<int>(100ll * done / count), done, count);
    // The bar first: whoever reads the percent text finds the bar there already.
    SendDlgItemMessageA(dialog, progress.barId, PBM_SETPOS, done, 0);
    SetDlgItemTextA(dialog, progress.fileId, item);
    SetDlgItemTextA(dialog, progress.percentId, percent);
}
