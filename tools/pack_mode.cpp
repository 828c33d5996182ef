// "/hbx": one list packed without any window, reported on the debugger output.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "tools/pack_builder.h"
#include "tools/tool_modes.h"

int packFromCommandLine(const char* listFile, int options, const char* prefix) {
    // The .dat is the list's path with ".dat" for its extension; only a '.'
    // in the file name starts the extension.
    char dat[PATH_SIZE];
    int cut = -1;
    for (int i = 0; listFile[i];) {
        unsigned char c = static_cast<unsigned char>(listFile[i]);
        if (isLeadByte(c) && listFile[i + 1]) {
            i += 2;
            continue;
        }
        if (c == '\\') cut = -1;
        else if (c == '.') cut = i;
        ++i;
    }
    int stem = cut >= 0 ? cut : static_cast<int>(std::strlen(listFile));
    std::snprintf(dat, sizeof dat, "%.*s.dat", stem, listFile);
    char folder[PATH_SIZE];
    folderOf(folder, listFile);

    CharsetMode charset;
    PackBuilder builder(&charset, nullptr, 1);
    int result = builder.build(dat, listFile, folder, folder, nullptr, options, prefix);
    char line[1024];
    for (KeyedListNode* n = builder.errors().head(); n; n = n->next) {
        std::snprintf(line, sizeof line, "[error] %s.\n", static_cast<const char*>(n->data));
        OutputDebugStringA(line);
    }
    int failed = result != 0 || builder.errors().count() > 0;
    std::snprintf(line, sizeof line, "pack: [%s], option=0x%08X, prefix=[%s] - %s.\n", listFile,
                  static_cast<unsigned int>(options), prefix, failed ? "failed" : "complete");
    OutputDebugStringA(line);
    return failed ? 1 : 0;
}
