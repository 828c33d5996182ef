// The Script Compile Module and File Pack Module windows are not here yet:
// their menu items do nothing until they are.
#include "tools/tool_windows.h"

int openScriptCompileModule() { return 1; }

int openFilePackModule() { return 1; }
