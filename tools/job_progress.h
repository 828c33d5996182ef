// The progress dialog a tool's job reports to from its worker thread: a
// folder text, a file text, a percent text and a progress bar.
#pragma once

struct HWND__;

struct JobProgress {
    HWND__* dialog;  // null: nothing is shown
    int folderId;
    int fileId;
    int percentId;
    int barId;
};

// The folder, and a bar of count steps.
void showJobStart(const JobProgress& progress, const char* folder, int count);
// Item done of count: its text, "%3d%% (%d/%d)" and the bar.
void showJobStep(const JobProgress& progress, int done, int count, const char* item);
