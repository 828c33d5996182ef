// Members of the Viewer that are still on their way. Until they arrive each
// does nothing.
#include "viewer/viewer.h"

int Viewer::chooseCamera(HWND) { return 1; }
void Viewer::loadPlugins() {}
void Viewer::transferPhotos() {}
void Viewer::ejectCamera() {}

int isCameraVolumeArrival(WPARAM, LPARAM, const char*) { return 0; }
