/*
 * Starts documents through ShellExecute and closes windows by class name in two passes, first
 * collecting the handles in a list and then sending the messages.
 */
#include "core/shell.h"

#include <cstring>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"

static int openWithShell(HWND owner, const char* file, const char* folder) {
    HINSTANCE result = ShellExecuteA(owner, "open", file, nullptr, folder, SW_SHOWNORMAL);
    // ShellExecute returns a number rather than a real handle; values above 32 mean success.
    return reinterpret_cast<INT_PTR>(result) <= 32 ? 1 : 0;
}

int shellOpen(HWND owner, const char* file) { return openWithShell(owner, file, nullptr); }

int shellOpenInFolder(HWND owner, const char* file) {
    // Named whole first: the shell looks for a relative name in the folder it
    // is given. The folder goes to what is started; this process's current
    // folder stays where it is.
    char whole[PATH_SIZE], folder[PATH_SIZE];
    if (!file || wholePathOf(file, whole, sizeof whole) != 0) return 1;
    // If no folder can be split off, the shell gets null and the file is still opened.
    return openWithShell(owner, whole, folderOf(folder, whole) == 0 ? folder : nullptr);
}

BOOL CALLBACK collectWindowsOfClass(HWND window, LPARAM search) {
    const WindowSearch* wanted = reinterpret_cast<const WindowSearch*>(search);
    char name[256];
    if (GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, wanted->className) == 0) {
        void* record = allocBlock(WINDOW_RECORD_SIZE);
        std::memset(record, 0, WINDOW_RECORD_SIZE);
        // Copied as bytes to the start of the record, where closeWindowsOfClass reads it back the
        // same way.
        std::memcpy(record, &window, sizeof window);
        wanted->list->append(record);
    }
    return TRUE;
}

static void closeWindow(HWND window) {
    SetForegroundWindow(window);
    SendMessageA(window, WM_CLOSE, 0, 0);
}

// Closing waits until the enumeration is over, so windows do not vanish during it. The given
// window comes last, whatever its class.
void closeWindowsOfClass(HWND window, const char* className, int includeSelf) {
    KeyedList windows;
    WindowSearch search = {&windows, className};
    EnumWindows(collectWindowsOfClass, reinterpret_cast<LPARAM>(&search));
    for (KeyedListNode* node = windows.head(); node; node = node->next) {
        HWND found;
        std::memcpy(&found, node->data, sizeof found);
        if (found != window) closeWindow(found);
    }
    if (includeSelf && window) closeWindow(window);
}
