/*
 * Fills the caller's buffer with the path configured for the text editor.
 */
#include "tools/script_compiler.h"
#include "tools/tool_files.h"

void scriptEditorPath(char* out) { configuredToolPath(TOOL_TEXT_EDITOR, out); }
