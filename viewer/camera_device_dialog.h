// Dialog 127 "接続されているハードウェア": the camera chosen among the USB
// mass-storage devices. The transfer and the preferences both run it.
#pragma once

#include <windows.h>

struct Settings;

INT_PTR CALLBACK cameraDeviceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// OK stores the selected device's location text in the settings record (the
// file is written by whoever saves next); OK without a selection stores
// nothing. 0 OK, 1 cancelled.
int runCameraDeviceDialog(HWND owner, Settings& settings);
