// The zoom steps of the View menu and the zoom dialog 159. The step rules
// are plain arithmetic so they can be checked without a window.
#pragma once

#include <windows.h>

// Zoom is kept in 1/256 percent.
const int ZOOM_ONE_PERCENT = 256;
const int ZOOM_LARGEST = 409600;  // 1600 %

// The zoom after one step in or out (fine: 10 % steps, else the coarse
// steps of 25, 100 or 400 %); -1 when the step is refused.
int zoomInStep(int zoom, int fine);
int zoomOutStep(int zoom, int fine);

// The zoom dialog's text for a zoom: whole percent when the zoom is one
// (give or take 1/256), else two decimals.
void formatZoomPercent(int zoom, char* out, int size);

// lParam of WM_INITDIALOG: the int zoom shown, replaced by the one entered on OK.
INT_PTR CALLBACK zoomDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs dialog 159 modally on the owner: 0 with *zoom set, 1 cancelled.
int runZoomDialog(HWND owner, int* zoom);
