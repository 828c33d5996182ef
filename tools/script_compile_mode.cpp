// The "/nux" mode: one script source compiled to the .sce beside it, with no
// window. Reports go to the debugger output; the result is the exit code.
#include <windows.h>

#include <cstdio>

#include "core/sjis_string.h"
#include "tools/message_text.h"
#include "tools/script_compiler.h"
#include "tools/tool_modes.h"

int compileFromCommandLine(const char* source, int options) {
    const char* given = source ? source : "";
    // The editor runs in its own folder: it is handed the source's full path.
    char full[PATH_SIZE];
    DWORD length = given[0] ? GetFullPathNameA(given, sizeof full, full, nullptr) : 0;
    if (length == 0 || length >= sizeof full) std::snprintf(full, sizeof full, "%s", given);
    char output[PATH_SIZE];
    std::snprintf(output, sizeof output, "%s", full);

    int result = 1;
    if (compiledPathOf(output) == 0) {
        char editor[PATH_SIZE] = "";
        scriptEditorPath(editor);
        CharsetMode charset;
        ScriptCompiler compiler(&charset, nullptr, editor);
        // No project root in this mode.
        result = compiler.compile("", output, full, static_cast<unsigned int>(options));
    }
    char text[PATH_SIZE + 64];
    std::snprintf(text, sizeof text, "compile [%s], option=0x%08X - %s.\n", given, static_cast<unsigned int>(options),
                  result == 0 ? "complete" : "failed");
    traceText("%s", text);
    return result == 0 ? 0 : 1;
}
