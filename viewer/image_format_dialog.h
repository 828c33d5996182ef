// Dialog 162 "画像フォーマット": the format, pixel format, option and
// quality a picture is saved with.
#pragma once

#include <windows.h>

struct SaveChoice;

INT_PTR CALLBACK imageFormatDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Fills the lower half of the dialog (pixel formats, option, quality, OK) for the format.
void fillSaveOptionCombo(HWND dialog, int formatId);
// Runs the dialog modally, owned by owner and centred on placeOn's client
// area; record gives the format preselected and receives the choice on OK.
// 0 OK, 1 cancelled, -1 when the dialog could not be shown.
int runImageFormatDialog(HWND owner, HWND placeOn, SaveChoice* record);
