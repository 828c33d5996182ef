/*
 * Keeps the pack tool's project records and turns one request into a PackBuilder run. The records
 * are read and written as a single block of raw bytes, and defaults take over when that block
 * cannot be read or fails its check. Small helpers translate between option bits and a type
 * number, and another writes a folder's files as a quoted list.
 */
#include "tools/file_pack_module.h"

#include <cstdio>
#include <cstring>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "tools/pack_builder.h"
#include "tools/tool_files.h"

const char* const FILE_PACK_CAPTION = "HBX32";

static const char* const FILE_PACK_SETTINGS_FILE = "tool_hbx32.sav";

// An index outside the table gives an empty string. Entries 8 to 10 follow the order of the types
// 0 to 2 from packTypeOf.
const char* filePackMessage(int n) {
    static const char* const MESSAGES[] = {
        "select file.", "select file.", "select path.", "プロジェクト設定をセーブしました。", "", "", "", "",
        "No Independent", "Independent", "Independent & Time table",
    };
    return n >= 0 && n < static_cast<int>(sizeof MESSAGES / sizeof MESSAGES[0]) ? MESSAGES[n] : "";
}

void defaultPackProjects(PackProjects* projects) {
    // The record is saved as raw bytes, so the unused tails of its strings are zeroed too.
    std::memset(projects, 0, sizeof *projects);
    for (PackProject& project : projects->projects) {
        std::strcpy(project.prefix, "FID_");
        project.options = PACK_INDEPENDENT;
    }
}

// The bytes come straight from a file: current must be a valid index, and strings without a
// terminator would be read past their end.
static int isWhole(const PackProjects& projects) {
    if (projects.current >= static_cast<uint32_t>(PACK_PROJECT_COUNT)) return 0;
    for (const PackProject& p : projects.projects)
        if (!isTerminated(p.listPath, sizeof p.listPath) || !isTerminated(p.datPath, sizeof p.datPath) ||
            !isTerminated(p.exportFolder, sizeof p.exportFolder) || !isTerminated(p.prefix, sizeof p.prefix))
            return 0;
    return 1;
}

// projects is usable either way: 0 means the saved record, 1 the defaults.
int loadPackProjects(PackProjects* projects) {
    char path[PATH_SIZE];
    // The record is large: read into place, checked, replaced by the defaults when damaged.
    if (toolSettingsPath(FILE_PACK_SETTINGS_FILE, path) == 0 && readRecordFile(path, projects, sizeof *projects) == 0 &&
        isWhole(*projects))
        return 0;
    defaultPackProjects(projects);
    return 1;
}

// A caller's path buffer needs PATH_SIZE characters and receives the file's path; null means it is
// not wanted.
int savePackProjects(const PackProjects& projects, char* path) {
    char own[PATH_SIZE];
    if (!path) path = own;
    if (toolSettingsPath(FILE_PACK_SETTINGS_FILE, path) != 0) return 1;
    return writeRecordFile(path, &projects, sizeof projects);
}

// The time table bit counts only together with the independent bit, so packOptionsOf sets both for
// type 2.
int packTypeOf(uint32_t options) {
    if (!(options & PACK_INDEPENDENT)) return 0;
    return (options & PACK_TIME_TABLE) ? 2 : 1;
}

uint32_t packOptionsOf(uint32_t checkedBits, int type) {
    uint32_t options = checkedBits & PACK_OUTPUT_BITS;
    if (type == 1) options |= PACK_INDEPENDENT;
    if (type == 2) options |= PACK_INDEPENDENT | PACK_TIME_TABLE;
    return options;
}

// A folder already entered is kept.
void fillExportFolder(PackProject* project) {
    if (project->exportFolder[0]) return;
    fileFolderOf(project->exportFolder, project->datPath);
}

int findProjectOfList(const PackProjects& projects, const char* listPath) {
    for (int i = 0; i < PACK_PROJECT_COUNT; ++i)
        if (samePath(projects.projects[i].listPath, listPath)) return i;
    return -1;
}

int runPackRequest(PackRequest* request) {
    request->errors.clear();
    request->refusedOutput.clear();
    char folder[PATH_SIZE];
    // Copied so that the added backslash does not show up in the request.
    std::memcpy(folder, request->exportFolder, sizeof folder);
    folder[PATH_SIZE - 1] = 0;
    addTrailingBackslash(folder);
    CharsetMode charset;
    PackBuilder builder(&charset, nullptr, 1);
    builder.setThreadCount(request->threadCount);
    if (request->progress.dialog)
        builder.bindProgress(request->progress.dialog, request->progress.folderId, request->progress.fileId,
                             request->progress.percentId, request->progress.barId);
    int result = builder.build(request->datPath, request->listPath, folder, folder, nullptr,
                               static_cast<int>(request->options), request->prefix);
    // The texts are copied because the builder's list ends with this function.
    for (KeyedListNode* n = builder.errors().head(); n; n = n->next)
        if (n->data) request->errors.push_back(static_cast<const char*>(n->data));
    request->refusedOutput = builder.refusedOutput();
    // A build that returns 0 but listed errors still counts as failed.
    return result == 0 && request->errors.empty() ? 0 : 1;
}

std::string folderListText(const char* folder, int recursive, SkippedNames* skipped) {
    char root[PATH_SIZE];
    std::snprintf(root, sizeof root, "%s", folder);
    // A folder too long for root was cut above, and listing the cut path could name another
    // folder.
    if (std::strlen(folder) >= sizeof root || addTrailingBackslash(root) != 0) return std::string();
    KeyedList entries;
    listFolder(root, nullptr, nullptr, &entries, LIST_FILES | LIST_SORT_BY_PATH | (recursive ? LIST_RECURSE : 0),
               skipped);
    const size_t rootLength = std::strlen(root);
    std::string text;
    for (KeyedListNode* n = entries.head(); n; n = n->next) {
        const FileEntry* entry = static_cast<const FileEntry*>(n->data);
        if (!entry || std::strlen(entry->path) < rootLength) continue;
        char relative[PATH_SIZE];
        std::snprintf(relative, sizeof relative, "%s", entry->path + rootLength);
        if (std::strncmp(relative, ".svn", 4) == 0) continue;
        replaceChar('/', '\\', relative);
        text += '"';
        text += relative;
        text += "\",\r\n";
    }
    return text;
}
