#include "tools/script_compiler.h"

#include <cstring>

#include "shell/process_objects.h"
#include "shell/settings.h"

// Read from the file each time: another running copy may have changed it.
void scriptEditorPath(char* out) {
    out[0] = 0;
    Settings settings;
    SettingsStore store(programFolder(), &settings);
    if (store.isToolPathMissing(4) != 0) return;
    std::memcpy(out, settings.textEditor, sizeof settings.textEditor);
    out[sizeof settings.textEditor - 1] = 0;
}
