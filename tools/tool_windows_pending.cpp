// Until the tool windows are built, no menu id opens one (their menu items
// stay grey) and no falling-object preview plays. The tools replace this file.
#include "tools/tool_modes.h"

int openToolWindow(int, SurfaceEngine&, TextRenderer&) { return -1; }

void tickFallingObjects(float) {}
