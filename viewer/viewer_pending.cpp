// Members of the Viewer that are still on their way. Until they arrive each
// does nothing (and returns 0 or 1 as a failure); the ones here keep the
// program running and closable.
#include "viewer/viewer.h"

#include "resources/resource.h"
#include "viewer/about_dialog.h"
#include "viewer/main_window.h"

void Viewer::tick(int) {
    pollJob();
    if (!(viewState_.flags & VS_OPEN)) return;
}
void Viewer::paint(HWND) {}
void Viewer::drawBackground(int, int) {}
int Viewer::isAlphaCompositeView() const { return 0; }
void Viewer::startPanelAnimation(int) {}
void Viewer::stopPanelAnimation(int) {}

void Viewer::onCommand(WPARAM wParam) {
    if (isBusy() || isModalOpen()) return;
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
void Viewer::updateTitle(int) {}
void Viewer::setModified(int) {}
void Viewer::markModified(int) {}
void Viewer::fitWindowToImage() {}
void Viewer::enableDocumentMenus() {}
void Viewer::disableDocumentMenus() {}
void Viewer::selectInitialChannel() {}
void Viewer::setNavigationLoop(int) {}
void Viewer::exit() {}
void Viewer::scrollToTopOrBottom(int) {}
void Viewer::enableMenu(int, int) {}

int Viewer::open(const char* path, int archiveIndex, int, const void*) {
    lstrcpynA(pathToOpen_, path ? path : "", sizeof pathToOpen_);
    currentArchiveIndex_ = archiveIndex;
    return 1;
}
int Viewer::loadImage(const char*, int) { return 1; }
void Viewer::closeImage(int) {}
void Viewer::closeAll() {}
int Viewer::newImage(const NewImageRecord*) { return 1; }
void Viewer::openFirstFile() {}
void Viewer::openPreviousFile(int) {}
void Viewer::openNextFile(int) {}
void Viewer::openLastFile() {}
void Viewer::buildFolderList() {}
void Viewer::buildFileFilter(char* buffer, int size, int) {
    if (buffer && size > 0) buffer[0] = 0;
}

int Viewer::save(const SaveChoice*, int) { return 1; }
int Viewer::saveAs(int) { return 2; }
int Viewer::showImageFormatDialog(HWND, SaveChoice*) { return 1; }
void Viewer::onSaveFinished(int) {}
void Viewer::drawJobProgress(int) {}
int Viewer::runSaveJob() { return 1; }

void Viewer::takeUndoSnapshot(const char*) {}
void Viewer::popUndoCaption() {}
void Viewer::undo() {}
void Viewer::clearUndo() {}
int Viewer::undoCaptionCount() const { return 0; }

void Viewer::runMouseAction(int) {}
void Viewer::transferPhotos() {}
void Viewer::ejectCamera() {}

int isCameraVolumeArrival(WPARAM, LPARAM, const char*) { return 0; }
