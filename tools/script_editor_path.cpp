#include "tools/script_compiler.h"

// Reads the settings' text editor path once the settings are reachable from the tools.
void scriptEditorPath(char* out) { out[0] = 0; }
