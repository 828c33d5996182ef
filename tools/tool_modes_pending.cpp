// Until the tools themselves are built, a tool-mode command line says so on
// the debugger output and ends with failure. The tools replace this file.
#include "tools/tool_modes.h"

#include "tools/message_text.h"

static int toolNotAvailable(const char* mode) {
    traceText("%s: this tool mode is not available yet\n", mode);
    return 1;
}


int convertBinaryToText(const char*) { return toolNotAvailable("/b2t"); }
