// The development tools' windows, opened from the tools menu. Each exists at
// most once: while it is open its menu item is grey and it sits in its
// modeless-dialog slot. 0 opened or brought to the front, 1 failed.
#pragma once

#include <windows.h>

class SurfaceEngine;
struct ViewerServices;

int openScriptCompileModule();
int openFilePackModule();
int openFontConvertModule();
int openDummyFileGenerator();
int openPathGenerator();
// The preview draws with the viewer's engine.
int openFallingObjectController(SurfaceEngine& engine);

// The LST generator: asks for a folder and writes its list at once.
void runLstGenerator();

// What the viewer set with setViewerServices; members are null before.
const ViewerServices& viewerServices();

// ---- what the tool windows share ----

// Creates the modeless dialog owned by the main window and shows it; when
// the slot already holds a window, that one comes to the front instead.
int openToolDialog(int slot, int dialogId, DLGPROC procedure, LPARAM parameter);
// On WM_INITDIALOG: the window takes its slot and its menu item turns grey.
void registerToolWindow(HWND window, int slot, int menuId);
// On closing: the menu item is enabled again, the slot cleared and the window destroyed.
void closeToolWindow(HWND window, int slot, int menuId);
