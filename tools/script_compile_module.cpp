// The Script Compile Module's settings file, file list, compile job and Edit.
#include "tools/script_compile_module.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/command_line.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "tools/script_compiler.h"
#include "tools/tool_files.h"

// Keeps a small settings record, turns a root folder and masks into list items, and runs chosen
// items through the script compiler, the shader compiler or the text editor. The item strings are
// the link between the steps: listScriptItems makes them, with folders in angle brackets, and
// compileScriptItems joins them to the root again through scriptItemPath. Nothing is remembered
// between calls, so settings, requests and results all belong to the caller. In a run over several
// items a failure is noted in the result and the loop goes on.
const char* const SCRIPT_COMPILE_CAPTION = "Script Compile Module";

static const char* const SCRIPT_COMPILE_SETTINGS_FILE = "tool_nux32.sav";

const char* scriptCompileMessage(int n) {
    static const char* const MESSAGES[] = {
        "テキスト エディターが設定されていません。\n環境設定で設定してください。",
        "コンパイルに失敗しました。",
        "シェーダー コンパイラーが設定されていません。\n環境設定で設定してください。",
    };
    return n >= 0 && n < 3 ? MESSAGES[n] : "";
}

void defaultScriptCompileSettings(ScriptCompileSettings* settings) {
    // The record is written to disk byte for byte, so the bytes behind each string's terminator
    // have to be set too.
    std::memset(settings, 0, sizeof *settings);
    std::snprintf(settings->rootFolder, sizeof settings->rootFolder, "%s", programFolder());
    std::snprintf(settings->masks, sizeof settings->masks, "%s", "*.txt;*.fx");
}

int loadScriptCompileSettings(ScriptCompileSettings* settings) {
    char path[PATH_SIZE];
    ScriptCompileSettings read;
    // The checks run in this order because the strings mean nothing until the record has been
    // read. Both must end inside their arrays, as later code uses them as C strings. The local
    // copy keeps a damaged record out of the caller's settings.
    if (toolSettingsPath(SCRIPT_COMPILE_SETTINGS_FILE, path) == 0 && readRecordFile(path, &read, sizeof read) == 0 &&
        isTerminated(read.rootFolder, sizeof read.rootFolder) && isTerminated(read.masks, sizeof read.masks)) {
        *settings = read;
        return 0;
    }
    defaultScriptCompileSettings(settings);
    return 1;
}

int saveScriptCompileSettings(const ScriptCompileSettings& settings, char* path) {
    char own[PATH_SIZE];
    // With a path passed in, the caller can name the file even when the write after this fails.
    if (!path) path = own;
    if (toolSettingsPath(SCRIPT_COMPILE_SETTINGS_FILE, path) != 0) return 1;
    return writeRecordFile(path, &settings, sizeof settings);
}

// The last part of a listed path.
static std::string nameOfEntry(const FileEntry* entry) {
    char name[PATH_SIZE];
    // Falls back to the whole listed path, so the entry still appears.
    if (fileNameOf(name, entry->path, 0) != 0) return entry->path;
    return name;
}

static void sortByName(std::vector<std::string>& names) {
    // lstrcmpA orders by the user's locale, not by byte value; names it finds equal keep the order
    // they were listed in.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return lstrcmpA(a.c_str(), b.c_str()) < 0; });
}

void listScriptItems(const char* root, const char* masks, std::vector<std::string>* items, SkippedNames* skipped) {
    items->clear();
    items->push_back("<..>");
    // No root (the default without a program folder) is no folder, never
    // the current one.
    if (!root[0]) return;

    // Names without a dot have no sort key in a listing; the folders are
    // ordered here by their whole names.
    std::vector<std::string> folders;
    KeyedList entries;
    listFolderWithDirs(root, &entries, LIST_SORT_BY_NAME, skipped);
    for (KeyedListNode* n = entries.head(); n; n = n->next) {
        const FileEntry* entry = static_cast<const FileEntry*>(n->data);
        if (!entry || !entry->isFolder) continue;
        std::string name = nameOfEntry(entry);
        // The match is exact, so a folder spelled ".SVN" is still listed.
        if (name != ".svn") folders.push_back(name);
    }
    sortByName(folders);
    // Windows allows no '<' in a file name, so the bracket alone tells a folder from a file;
    // isFileSelection relies on that.
    for (const std::string& name : folders) items->push_back("<" + name + ">");

    KeyedList pieces;
    splitString(masks, ';', &pieces);
    KeyedList extensions;
    for (KeyedListNode* n = pieces.head(); n; n = n->next) {
        const char* piece = static_cast<const char*>(n->data);
        // Empty pieces, as in "*.txt;;*.fx", give no extension.
        if (!piece || !piece[0]) continue;
        // The mask's first character goes: "*.txt" is the extension ".txt".
        extensions.appendText(piece + 1);
    }
    // Without a usable mask the list ends after the folders.
    if (extensions.count() == 0) return;
    std::vector<std::string> files;
    KeyedList found;
    listFolder(root, nullptr, &extensions, &found, LIST_FILES | LIST_SORT_BY_NAME, skipped);
    for (KeyedListNode* n = found.head(); n; n = n->next)
        if (n->data) files.push_back(nameOfEntry(static_cast<const FileEntry*>(n->data)));
    sortByName(files);
    items->insert(items->end(), files.begin(), files.end());
}

int isFileSelection(const std::vector<std::string>& selected) {
    // One folder among the items is enough for 0; an empty selection gives 1.
    for (const std::string& item : selected)
        if (!item.empty() && item[0] == '<') return 0;
    return 1;
}

int scriptItemPath(const char* root, const char* item, char* out) {
    char folder[PATH_SIZE];
    std::snprintf(folder, sizeof folder, "%s", root);
    addTrailingBackslash(folder);
    int n = std::snprintf(out, PATH_SIZE, "%s%s", folder, item);
    // The length of root is tested as well because the copy into folder may have cut it: a cut
    // root could otherwise name a different, existing folder. out must hold PATH_SIZE bytes and is
    // empty on failure.
    if (n < 0 || n >= PATH_SIZE || std::strlen(root) >= sizeof folder) {
        out[0] = 0;
        return 1;
    }
    return 0;
}

int shaderCommandLine(const char* compiler, const char* source, CommandLine* out) {
    *out = CommandLine();
    char base[PATH_SIZE];
    // "C:\fx\glow.fx" gives the base "C:\fx\glow", hence "glow.obj" and "glow.fx" beside each
    // other. If the extension can't be taken off, both endings are added to the whole source path.
    if (stripExtension(base, source, 0) != 0) std::snprintf(base, sizeof base, "%s", source);
    std::string object = std::string(base) + ".obj";
    std::string effect = std::string(base) + ".fx";
    if (object.size() >= static_cast<size_t>(PATH_SIZE) || effect.size() >= static_cast<size_t>(PATH_SIZE)) return 1;
    out->addProgram(compiler);
    out->addText("/T fx_2_0 /Fo");
    out->addPath(object.c_str());
    out->addPath(effect.c_str());
    return out->isValid() ? 0 : 1;
}

int compileScriptItems(const CompileRequest& request, ShadersNotStarted* shaders) {
    const int count = static_cast<int>(request.items.size());
    showJobStart(request.progress, request.root, count);
    char editor[PATH_SIZE] = "";
    scriptEditorPath(editor);
    char shaderCompiler[PATH_SIZE] = "";
    // The setting is looked up at the first .fx item and kept for the rest of the run, so a run of
    // scripts alone never reads it.
    int shaderCompilerRead = 0;
    int failed = 0;
    CharsetMode charset;
    for (int i = 0; i < count; ++i) {
        const char* item = request.items[static_cast<size_t>(i)].c_str();
        showJobStep(request.progress, i + 1, count, item);
        char source[PATH_SIZE];
        if (scriptItemPath(request.root, item, source) != 0) {
            failed = 1;
            continue;
        }
        char extension[PATH_SIZE];
        extensionOf(extension, item, 1);
        if (std::strcmp(extension, ".fx") == 0) {
            if (!shaderCompilerRead) {
                configuredToolPath(TOOL_SHADER_COMPILER, shaderCompiler);
                if (shaders) shaders->compiler = shaderCompiler;
            }
            shaderCompilerRead = 1;
            // Neither this case nor a failed start below sets failed. A run can return 0 with
            // shaders left undone, so the caller has to look at the lists in shaders too.
            if (!shaderCompiler[0]) {
                if (shaders) shaders->notSet.push_back(source);
                continue;
            }
            // Only whether it started is looked at, not its outcome.
            CommandLine line;
            if (shaderCommandLine(shaderCompiler, source, &line) != 0 || runProgram(line, 0, nullptr) != 0)
                if (shaders) shaders->notStarted.push_back(source);
            continue;
        }
        char output[PATH_SIZE];
        // compiledPathOf changes the path in place, and the source path is still needed for the
        // compile.
        std::memcpy(output, source, sizeof output);
        if (compiledPathOf(output) != 0) {
            failed = 1;
            continue;
        }
        // Each script gets a new compiler, while the charset object is shared by the whole run.
        ScriptCompiler compiler(&charset, request.owner, editor);
        if (compiler.compile(request.root, output, source, 0) != 0) failed = 1;
    }
    return failed;
}

// A long selection is named in part, as the other actions' failures are.
static std::string shaderLines(const std::vector<std::string>& paths) {
    const size_t named = 8;
    std::string text = pathLines(paths, named);
    // With 11 paths this line counts 3 more; with exactly 8 it is not added.
    if (paths.size() > named) text += "ほかに " + std::to_string(paths.size() - named) + " 個のファイル\n";
    return text;
}

std::string shaderCompilerNotSetText(const std::vector<std::string>& paths) {
    return shaderLines(paths) + "\n" + scriptCompileMessage(2);
}

std::string shaderCompilerNotStartedText(const std::vector<std::string>& paths, const std::string& compiler) {
    return shaderLines(paths) + "\nシェーダー コンパイラー [" + compiler +
           "] を起動できませんでした。\n環境設定を確認してください。";
}

int editScriptFiles(const char* editor, const std::vector<std::string>& paths) {
    int failed = 0;
    // One program start per path, and a failed start does not keep the later files from being
    // opened. An empty list returns 0.
    for (const std::string& path : paths) {
        CommandLine line;
        line.addProgram(editor);
        line.addPath(path.c_str());
        if (runProgram(line, 0, nullptr) != 0) failed = 1;
    }
    return failed;
}
