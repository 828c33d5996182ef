// Commands that take a parameter record from batch processing or else ask
// for one in their dialog.
#pragma once

#include "shell/process_objects.h"
#include "viewer/viewer.h"

// The record given, or else the one the command's dialog on the main window
// fills into chosen; null when the dialog was cancelled.
template <typename Record>
const Record* recordOrDialog(Viewer& viewer, const Record* record, Record* chosen,
                             int (Viewer::*show)(HWND, Record*)) {
    if (record) return record;
    return (viewer.*show)(mainWindow, chosen) == 0 ? chosen : nullptr;
}
