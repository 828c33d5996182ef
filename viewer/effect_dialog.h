// Dialog 125, the parameters of one effect: modeless beside the main window
// while the frame tick previews the effect, or modal as the batch form that
// fills a record.
#pragma once

#include <windows.h>

class Viewer;
struct EffectParams;

// The modeless form for the view state's effect index; null when it cannot be made.
HWND createEffectDialog(Viewer* viewer);
// The batch form, centred on its owner: the record (its effect index set)
// receives the values. 0 OK, 1 Cancel.
int runEffectBatchDialog(HWND owner, Viewer* viewer, EffectParams* record);

INT_PTR CALLBACK effectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK effectBatchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
