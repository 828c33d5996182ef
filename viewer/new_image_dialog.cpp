#include "viewer/new_image_dialog.h"

#include "viewer/viewer.h"

INT_PTR CALLBACK newImageDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

int runNewImageDialog(HWND, NewImageRecord*) { return 1; }
