// The help menu's manual and home page: documents that the shell opens in
// their own viewers.
#include "viewer/viewer.h"

#include "core/sjis_string.h"
#include "shell/process_objects.h"

namespace {

// The product's home page. Empty: the manual, which opens at its first page,
// so that the item shows something real without a network.
const char HOME_PAGE_ADDRESS[] = "";

// The help file beside the program; empty without a program folder or where
// the name does not fit a path.
void manualPath(char* out) { programFilePath("lm.chm", out); }

}  // namespace

void Viewer::openManual() {
    char path[PATH_SIZE];
    manualPath(path);
    if (path[0]) fileShell_.openInFolder(mainWindow, path);
    // A moment for the shell to bring its viewer up before the next command.
    Sleep(100);
}

void Viewer::openHomePage() {
    char manual[PATH_SIZE];
    const char* address = HOME_PAGE_ADDRESS;
    if (!address[0]) {
        manualPath(manual);
        address = manual;
    }
    if (address[0]) fileShell_.open(mainWindow, address);
    Sleep(100);
}
