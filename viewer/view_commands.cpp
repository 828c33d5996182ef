// The View menu's commands.
#include "viewer/viewer.h"

void Viewer::toggleGrid() {}
void Viewer::selectChannel(int) {}
void Viewer::toggleChannelMask(int) {}
void Viewer::setInitialChannel(int) {}
void Viewer::setBackgroundMode(int) {}
int Viewer::chooseBackground(int) { return 1; }
void Viewer::toggleFullScreen(int) {}
void Viewer::toggleAlwaysOnTop() {}
void Viewer::refresh() {}
void Viewer::setAnchor(int) {}
void Viewer::setPositionCorrection(int) {}
void Viewer::zoomIn(int) {}
void Viewer::zoomOut(int) {}
void Viewer::setZoom(int, int) {}
void Viewer::showZoomDialog() {}
void Viewer::setZoomFilter(int) {}
void Viewer::checkZoomFilterItem() {}
int Viewer::zoomFilterFlags() const { return 0; }
void Viewer::setAutoScaling(int) {}
void Viewer::setZoomOnOpen(int) {}
void Viewer::initBackgroundMenu() {}
void Viewer::setBackgroundImage(const char*) {}
