// The development tools' windows that the tools menu opens. Each exists at
// most once; while it is open its menu item is grey.
#pragma once

int openScriptCompileModule();  // 0 opened or brought to front, 1 failed
int openFilePackModule();

// 1 while the window is open: its menu item stays grey meanwhile.
int isScriptCompileModuleOpen();
int isFilePackModuleOpen();
