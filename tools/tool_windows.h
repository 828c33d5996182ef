// The development tools' windows, opened from the tools menu. Each exists at
// most once: while it is open its menu item is grey and it sits in its
// modeless-dialog slot. 0 opened or brought to the front, 1 failed.
#pragma once

class SurfaceEngine;
struct ViewerServices;

int openScriptCompileModule();
int openFilePackModule();
int openFontConvertModule();
int openDummyFileGenerator();
int openPathGenerator();
// The preview draws with the viewer's engine.
int openFallingObjectController(SurfaceEngine& engine);

// 1 while the window is open: its menu item stays grey meanwhile.
int isScriptCompileModuleOpen();
int isFilePackModuleOpen();

// The LST generator: asks for a folder and writes its list at once.
void runLstGenerator();

// What the viewer set with setViewerServices; members are null before.
const ViewerServices& viewerServices();
