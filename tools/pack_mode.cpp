// "/hbx": one list packed without any window, reported on the debugger output.
#include <cstdio>
#include <cstring>

#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "shell/messages.h"
#include "tools/message_text.h"
#include "tools/pack_builder.h"
#include "tools/tool_modes.h"

int packFromCommandLine(const char* listFile, int options, const char* prefix) {
    if (!listFile) listFile = "";
    if (!prefix) prefix = "";
    // The .dat is the list's path with ".dat" for its extension; a '.' in a
    // folder's name is no extension. The prefix begins every identifier.
    char list[PATH_SIZE], dat[PATH_SIZE], name[PACK_TEXT_SIZE];
    // A relative list is the start folder's, and so are its .dat and exports.
    int fits = readToolModePath(listFile, list, sizeof list, 1) == 0;
    if (fits) {
        std::strcpy(dat, list);
        fits = changeNameExtension(dat, ".dat") == 0;
        if (!fits) traceTooLongPath(listFile);
    }
    if (readToolModeName(prefix, name, sizeof name) != 0) fits = 0;

    int failed = 1;
    char line[1024];
    if (fits) {
        char folder[PATH_SIZE];
        fileFolderOf(folder, list);
        CharsetMode charset;
        PackBuilder builder(&charset, nullptr, 1);
        int result = builder.build(dat, list, folder, folder, nullptr, options, name);
        for (KeyedListNode* n = builder.errors().head(); n; n = n->next) {
            std::snprintf(line, sizeof line, "[error] %s.\n", static_cast<const char*>(n->data));
            traceText("%s", line);
        }
        if (!builder.refusedOutput().empty())
            traceText("[error] %s.\n", sameFileRefusal(builder.refusedOutput().c_str()).c_str());
        failed = result != 0 || builder.errors().count() > 0;
    }
    traceText("pack: [%s], option=0x%08X, prefix=[%s] - %s.\n", listFile, static_cast<unsigned int>(options), prefix,
              failed ? "failed" : "complete");
    return failed ? 1 : 0;
}
