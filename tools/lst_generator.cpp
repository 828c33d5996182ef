// The LST generator: a list file of every file below a chosen folder, in the
// entry form of the pack builder's lists.
#include <windows.h>

#include <cstring>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/open_questions.h"
#include "core/sjis_string.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "tools/small_generators.h"
#include "tools/tool_windows.h"

static const char* const LST_GENERATOR_MESSAGES[] = {
    "LST ファイルに登録するフォルダーを選択してください。",
    "LST ファイルを生成しました。",
    "LST ファイルを生成できませんでした。",
};

const char* lstGeneratorMessage(int n) { return LST_GENERATOR_MESSAGES[n]; }

// Writes one quoted line per file, relative to folder: with "C:\data\" the file "C:\data\a.png"
// becomes "a.png" in quotes, then a comma and CR LF. A path that does not begin with folder is
// kept whole.
std::string buildLstText(const char* folder, const KeyedList& files) {
    const size_t folderLength = std::strlen(folder);
    std::string text;
    for (KeyedListNode* node = files.head(); node; node = node->next) {
        const FileEntry* entry = static_cast<const FileEntry*>(node->data);
        char relative[PATH_SIZE];
        const char* path = entry->path;
        // lstrcpynA ends the text within the buffer even when it has to cut it.
        lstrcpynA(relative, std::strncmp(path, folder, folderLength) == 0 ? path + folderLength : path,
                  sizeof relative);
        replaceChar('/', '\\', relative);
        text += '"';
        text += relative;
        text += "\",\r\n";
    }
    return text;
}

// folder must end with a separator, since the file name is appended directly and buildLstText
// strips exactly this prefix.
int generateLstFile(const char* folder, SkippedNames* skipped) {
    KeyedList files;
    listFolder(folder, nullptr, nullptr, &files, LIST_FILES | LIST_RECURSE, skipped);
    // With no files found it fails before writing, so an existing list is not replaced by an empty
    // one.
    if (files.count() == 0) return 1;
    std::string text = buildLstText(folder, files);
    std::string output = std::string(folder) + "output.lst";
    if (output.size() >= static_cast<size_t>(PATH_SIZE)) return 1;
    return replaceFileContents(output.c_str(), text.data(), text.size());
}

void runLstGenerator() {
    char folder[PATH_SIZE] = {};
    // Without a chosen folder it ends silently.
    if (chooseFolder(mainWindow, lstGeneratorMessage(0), folder, nullptr) != 0) return;
    // The list lacks the names it could not use: told with their folders.
    SkippedNames skipped;
    const int written = generateLstFile(folder, &skipped) == 0;
    const std::string text = withSkippedNames(lstGeneratorMessage(written ? 1 : 2), skipped);
    // The information icon needs both a written list and no skipped names.
    showMessageBox(mainWindow, text.c_str(), LM_BUILD_TAG,
                   MB_OK | (written && skipped.empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
}
