#include "tools/script_compiler.h"

#include <cstring>

#include "shell/process_objects.h"
#include "shell/settings.h"

// Read from the file each time: another running copy may have changed it.
void scriptEditorPath(char* out) {
    out[0] = 0;
    // Without the program's folder there is no settings file to read, and
    // none must be made in the caller's working folder.
    if (!programFolder()[0]) return;
    Settings settings;
    SettingsStore store(programFolder(), &settings);
    if (store.isToolPathMissing(4) != 0) return;
    std::memcpy(out, settings.textEditor, sizeof settings.textEditor);
    out[sizeof settings.textEditor - 1] = 0;
}
