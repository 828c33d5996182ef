#include "viewer/image_format_dialog.h"

#include "viewer/view_state.h"

INT_PTR CALLBACK imageFormatDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

void fillSaveOptionCombo(HWND, int) {}

int runImageFormatDialog(HWND, HWND, SaveChoice*) { return 1; }
