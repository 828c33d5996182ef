// The two information dialogs of the shown picture: 147 "ファイル情報" and
// 146 "撮影情報". Both are modal, closed with Escape or the close box.
#pragma once

#include <windows.h>

class Viewer;

void runFileInfoDialog(HWND owner, Viewer* viewer);
void runCameraInfoDialog(HWND owner, Viewer* viewer);
INT_PTR CALLBACK fileInfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK cameraInfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
