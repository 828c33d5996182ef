// Dialog 148 "新規作成": the size and depth of a new picture.
#pragma once

#include <windows.h>

struct NewImageRecord;

INT_PTR CALLBACK newImageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the dialog modally on owner, filling record on OK. 0 OK, 1 cancelled.
int runNewImageDialog(HWND owner, NewImageRecord* record);
