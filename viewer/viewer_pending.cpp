// Members of the Viewer that the view, the command dispatcher, the open and
// save roads, the view commands and the camera transfer bring. Until they
// arrive each does nothing (and returns 0); the ones here keep the program
// running and closable.
#include "viewer/viewer.h"

#include "resources/resource.h"
#include "viewer/about_dialog.h"
#include "viewer/main_window.h"

void Viewer::tick(int target) {
    pollJob();
    if (!(viewState_.flags & VS_OPEN)) return;
    // Composition of the view arrives with the view.
}

void Viewer::paint(HWND) {}

void Viewer::onCommand(WPARAM wParam) {
    if (isBusy() || isModalOpen()) return;
    // The full dispatcher arrives later; Exit and About work from the start.
    switch (LOWORD(wParam)) {
    case IDM_FILE_EXIT:
        if (mainWindow) PostMessageA(mainWindow, WM_CLOSE, 0, 0);
        break;
    case IDM_HELP_ABOUT:
        setModalOpen(1);
        runAboutDialog(mainWindow);
        setModalOpen(0);
        break;
    default:
        break;
    }
}

int Viewer::open(const char* path, int archiveIndex, int loadMode, const void* record) {
    lstrcpynA(pathToOpen_, path ? path : "", sizeof pathToOpen_);
    currentArchiveIndex_ = archiveIndex;
    return 0;
}

void Viewer::closeImage(int shrink) {}
void Viewer::toggleFullScreen(int mode) {}
void Viewer::runMouseAction(int slot) {}
void Viewer::setBackgroundImage(const char* path) {}
void Viewer::clearUndo() {}
void Viewer::initBackgroundMenu() {}
void Viewer::checkZoomFilterItem() {}
void Viewer::onSaveFinished(int result) {}
void Viewer::startPanelAnimation(int index) {}
void Viewer::transferPhotos() {}
void Viewer::ejectCamera() {}

int isCameraVolumeArrival(WPARAM wParam, LPARAM lParam, const char* cameraLocation) { return 0; }
