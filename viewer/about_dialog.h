// The about dialog 153 of the Help menu.
#pragma once

#include <windows.h>

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs it modally on the owner; the caller brackets it with the viewer's modal state.
void runAboutDialog(HWND owner);
