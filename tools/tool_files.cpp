#include "tools/tool_files.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/file_system.h"
#include "core/sjis_string.h"
#include "shell/process_objects.h"
#include "shell/settings.h"
#include "tools/message_text.h"

int readRecordFile(const char* path, void* record, size_t size) {
    std::vector<unsigned char> bytes;
    // One byte more than the record shows a longer file.
    if (readWholeFile(path, bytes, 0, static_cast<uint64_t>(size) + 1) != 0 || bytes.size() != size) return 1;
    std::memcpy(record, bytes.data(), size);
    return 0;
}

int writeRecordFile(const char* path, const void* record, size_t size) {
    return writeOutputFile(path, static_cast<const char*>(record), size);
}

int isTerminated(const char* field, size_t size) { return std::memchr(field, 0, size) ? 1 : 0; }

int toolSettingsPath(const char* name, char* out) {
    char below[PATH_SIZE];
    if (std::snprintf(below, sizeof below, "savedata\\%s", name) >= PATH_SIZE) {
        out[0] = 0;
        return 1;
    }
    return programFilePath(below, out);
}

int configuredToolPath(int n, char* out) {
    out[0] = 0;
    // Without the program's folder there is no settings file to read, and
    // none must be made in the caller's working folder.
    if (!programFolder()[0]) return 1;
    Settings settings;
    SettingsStore store(programFolder(), &settings);
    if (store.isToolPathMissing(n) != 0) return 1;
    const char* fields[] = {settings.pluginFolder, settings.imageEditor1, settings.imageEditor2,
                            settings.binaryEditor, settings.textEditor, settings.shaderCompiler};
    std::memcpy(out, fields[n], PATH_SIZE);
    out[PATH_SIZE - 1] = 0;
    return 0;
}
