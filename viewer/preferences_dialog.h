// Dialog 137 "環境設定" (plug-in folder, wheel interval, grid, camera and the
// external programs) and dialog 167 "キー割り当て" (the mouse slots). Both
// write the settings file only on OK, and only when something changed.
#pragma once

#include <windows.h>

class Viewer;

// The edit of configured path n: 0 plug-in folder, 1 and 2 the image
// editors, 3 binary editor, 4 text editor, 5 shader compiler; 0 for another n.
int preferencesEditId(int n);

// 0 OK, 1 cancelled.
int runPreferencesDialog(HWND owner, Viewer* viewer);
int runKeyAssignmentDialog(HWND owner, Viewer* viewer);
INT_PTR CALLBACK preferencesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK keyAssignmentDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
