// The "/nux" mode: one script source compiled to the .sce beside it, with no
// window. Reports go to the debugger output; the result is the exit code.
#include <cstdio>
#include <cstring>

#include "core/sjis_string.h"
#include "tools/message_text.h"
#include "tools/script_compiler.h"
#include "tools/tool_modes.h"

int compileFromCommandLine(const char* source, int options) {
    const char* given = source ? source : "";
    // The editor runs in its own folder: it is handed the source's full path.
    char full[PATH_SIZE], output[PATH_SIZE];
    int result = 1;
    if (readToolModePath(given, full, sizeof full, 1) == 0) {
        std::strcpy(output, full);
        if (compiledPathOf(output) != 0) {
            traceTooLongPath(given);
        } else {
            char editor[PATH_SIZE] = "";
            scriptEditorPath(editor);
            CharsetMode charset;
            ScriptCompiler compiler(&charset, nullptr, editor);
            // No project root in this mode.
            result = compiler.compile("", output, full, static_cast<unsigned int>(options));
        }
    }
    traceText("compile [%s], option=0x%08X - %s.\n", given, static_cast<unsigned int>(options),
              result == 0 ? "complete" : "failed");
    return result == 0 ? 0 : 1;
}
