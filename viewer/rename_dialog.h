// Dialog 149 "名前の変更": the new name of the shown file.
#pragma once

#include <windows.h>

// name (a 260-byte buffer) holds the file name to start from and receives the
// edited one. 0 OK, 1 cancelled.
int runRenameDialog(HWND owner, char* name);
INT_PTR CALLBACK renameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
