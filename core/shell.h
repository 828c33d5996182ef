// Opening documents through the shell, and closing the top-level windows of a class.
#pragma once

#include <windows.h>

class KeyedList;

// ShellExecute "open". 0 success, 1 when the shell reports failure.
int shellOpen(HWND owner, const char* file);
// The same, the file's folder given as the folder of what the shell starts.
int shellOpenInFolder(HWND owner, const char* file);

// What collectWindowsOfClass is handed through its LPARAM.
struct WindowSearch {
    KeyedList* list;
    const char* className;
};
// Size of the record kept per window; the window handle comes first.
const int WINDOW_RECORD_SIZE = 48;

// EnumWindows callback: appends a record for each window whose class equals the
// name exactly (case-sensitive); always goes on.
BOOL CALLBACK collectWindowsOfClass(HWND window, LPARAM search);
// Sends WM_CLOSE (after bringing it to the front) to every top-level window of
// the class other than window, waiting for each; then to window itself when asked.
void closeWindowsOfClass(HWND window, const char* className, int includeSelf);
