// "/hbx": one list packed without any window, reported on the debugger output.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "shell/messages.h"
#include "tools/message_text.h"
#include "tools/pack_builder.h"
#include "tools/tool_modes.h"

int packFromCommandLine(const char* listFile, int options, const char* prefix) {
    if (!prefix) prefix = "";
    // The .dat is the list's path with ".dat" for its extension; a '.' in a
    // folder's name is no extension.
    char folder[PATH_SIZE], dat[PATH_SIZE];
    fileFolderOf(folder, listFile);  // none: the current folder
    int fits = std::strlen(listFile) < sizeof dat;
    if (fits) {
        std::strcpy(dat, listFile);
        fits = changeNameExtension(dat, ".dat") == 0;
    }

    int failed = 1;
    char line[1024];
    if (fits) {
        CharsetMode charset;
        PackBuilder builder(&charset, nullptr, 1);
        int result = builder.build(dat, listFile, folder, folder, nullptr, options, prefix);
        for (KeyedListNode* n = builder.errors().head(); n; n = n->next) {
            std::snprintf(line, sizeof line, "[error] %s.\n", static_cast<const char*>(n->data));
            traceText("%s", line);
        }
        if (!builder.refusedOutput().empty())
            traceText("[error] %s.\n", sameFileRefusal(builder.refusedOutput().c_str()).c_str());
        failed = result != 0 || builder.errors().count() > 0;
    }
    std::snprintf(line, sizeof line, "pack: [%s], option=0x%08X, prefix=[%s] - %s.\n", listFile,
                  static_cast<unsigned int>(options), prefix, failed ? "failed" : "complete");
    traceText("%s", line);
    return failed ? 1 : 0;
}
