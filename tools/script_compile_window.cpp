// Dialog 120, the Script Compile Module: a project folder's scripts listed
// by mask, and the compiler, the editor and the text tools run on the
// selected ones. The work itself is in tools/script_compile_module.cpp.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/dialog_fields.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/modeless_dialog.h"
#include "core/open_questions.h"
#include "core/sjis_string.h"
#include "core/window_placement.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "tools/script_compile_module.h"
#include "tools/script_tool_dialogs.h"
#include "tools/tool_files.h"
#include "tools/tool_window_frame.h"
#include "tools/tool_windows.h"

namespace {

const int ACTION_BUTTONS[] = {IDC_SCRIPT_COMPILE,         IDC_SCRIPT_EDIT,         IDC_SCRIPT_CONVERT_FID,
                              IDC_SCRIPT_TEXT_TO_SCRIPT,  IDC_SCRIPT_CONVERT_LF,   IDC_SCRIPT_REPLACE,
                              IDC_SCRIPT_ANALYZE_MSG,     IDC_SCRIPT_VOICE_NUMBERING, IDC_SCRIPT_ACTING_SCRIPT};

// The window's job and the options its actions keep for the program's run.
struct ScriptCompileWindow {
    ToolJob job;
    CompileRequest request;
    ShadersNotStarted shaders;
    int analyzeSet = 0;
    AnalyzeMsgSettings analyze;
    int voiceSet = 0;
    VoiceNumberingSettings voice;
};
ScriptCompileWindow state;

const char ROOT_LABEL[] = "Path";
const char MASKS_LABEL[] = "Extension";

void tell(HWND window, const char* text, UINT icon) {
    showMessageBox(window, text, SCRIPT_COMPILE_CAPTION, MB_OK | icon);
}

// The root folder as typed, with its trailing backslash, as the settings
// file keeps it. Not 0 (readWholeField's refusals) when the field does not
// fit a path with one or cannot be spelled: root is then empty, and nothing
// is done with a cut or look-alike folder; the refusal, naming the field, is
// put in told when asked.
int readRootText(HWND window, char* root, std::wstring* told) {
    unsigned int character = 0;
    int refused = readWholeField(window, IDC_SCRIPT_ROOT, root, PATH_SIZE, FIELD_NAME, &character);
    if (!refused && root[0] && addTrailingBackslash(root) != 0) refused = 1;
    if (!refused) return 0;
    root[0] = 0;
    if (told) *told = fieldRefusalText(ROOT_LABEL, PATH_SIZE - 1, refused, character);
    return refused;
}

// The root the list and the actions work in: the field's folder made whole
// against the start folder, with its trailing backslash (a chooser open in
// another window meanwhile shows another current folder); empty for an
// empty field, which is no folder. Not 0 when it is refused as readRootText
// refuses or cannot be made whole: root is then empty; told with the field
// named when asked, or its refusal put in told.
int readRoot(HWND window, char* root, int tellRefusal = 0, std::wstring* told = nullptr) {
    std::wstring text;
    int refused = readRootText(window, root, &text);
    if (!refused && !root[0]) return 0;
    if (!refused) {
        char whole[PATH_SIZE];
        refused = wholePathOf(root, whole, sizeof whole);
        if (!refused && addTrailingBackslash(whole) != 0) refused = 1;
        if (!refused) {
            std::strcpy(root, whole);
            return 0;
        }
        text = wideOfText((refused == PATH_UNSPELLABLE ? unspellablePathText(whole)
                                                       : wholeNameTooLongText(ROOT_LABEL, root))
                              .c_str());
        root[0] = 0;
    }
    if (told) *told = text;
    if (tellRefusal) showWideMessageBox(window, text.c_str(), SCRIPT_COMPILE_CAPTION, MB_OK | MB_ICONWARNING);
    return refused;
}

std::vector<std::string> selectedItems(HWND window) {
    std::vector<std::string> items;
    HWND list = GetDlgItem(window, IDC_SCRIPT_FILES);
    int count = static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0));
    if (count <= 0) return items;
    std::vector<int> indexes(static_cast<size_t>(count));
    count = static_cast<int>(SendMessageA(list, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(indexes.data())));
    for (int i = 0; i < count; ++i) {
        LRESULT length = SendMessageA(list, LB_GETTEXTLEN, indexes[static_cast<size_t>(i)], 0);
        if (length < 0) continue;
        std::string text(static_cast<size_t>(length) + 1, '\0');
        SendMessageA(list, LB_GETTEXT, indexes[static_cast<size_t>(i)], reinterpret_cast<LPARAM>(&text[0]));
        text.resize(std::strlen(text.c_str()));
        items.push_back(text);
    }
    return items;
}

// The selected files' paths; an item that does not fit a path is left out
// and named in failures.
std::vector<std::string> selectedPaths(HWND window, std::vector<ScriptFileFailure>* failures) {
    char root[PATH_SIZE];
    readRoot(window, root);
    return scriptItemPaths(root, selectedItems(window), failures);
}

void enableActions(HWND window, int on) {
    for (int id : ACTION_BUTTONS) EnableWindow(GetDlgItem(window, id), on ? TRUE : FALSE);
}

void fillScriptFileList(HWND window) {
    char root[PATH_SIZE];
    char masks[PATH_SIZE] = "";
    std::vector<std::string> items;
    SkippedNames skipped;
    // A field that does not fit, or cannot be spelled, lists nothing, so no
    // action finds a file under a cut or look-alike name; why is said.
    std::wstring refused;
    unsigned int character = 0;
    if (readRoot(window, root, 0, &refused) == 0) {
        const int rc = readWholeField(window, IDC_SCRIPT_MASKS, masks, sizeof masks, FIELD_NAME, &character);
        if (rc == 0) listScriptItems(root, masks, &items, &skipped);
        else refused = fieldRefusalText(MASKS_LABEL, PATH_SIZE, rc, character);
    }
    // Said in the window, not in a box: the list is filled again at every
    // letter typed into the fields.
    const std::wstring said = refused.empty() ? wideOfText(skippedNamesText(skipped).c_str()) : refused;
    SetDlgItemTextW(window, IDC_SCRIPT_LEFT_OUT, said.c_str());
    HWND list = GetDlgItem(window, IDC_SCRIPT_FILES);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& item : items) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    fitListBoxExtent(window, IDC_SCRIPT_FILES, 8);
    enableActions(window, 0);
}

// 1 when the file was not written; path gets its path. 2 when a field does
// not fit or cannot be spelled: nothing is written (the file from before
// stays) and refused gets the message naming it.
int saveFields(HWND window, char* path, std::wstring* refused) {
    ScriptCompileSettings settings;
    std::memset(&settings, 0, sizeof settings);
    if (readRootText(window, settings.rootFolder, refused) != 0) return 2;
    unsigned int character = 0;
    const int rc = readWholeField(window, IDC_SCRIPT_MASKS, settings.masks, PATH_SIZE, FIELD_NAME, &character);
    if (rc != 0) {
        if (refused) *refused = fieldRefusalText(MASKS_LABEL, PATH_SIZE, rc, character);
        return 2;
    }
    return saveScriptCompileSettings(settings, path);
}

// The files an action left as they were, named, when there are any.
void tellFailures(HWND window, const std::vector<ScriptFileFailure>& failures, int outputs) {
    if (!failures.empty()) tell(window, scriptFailuresText(failures, outputs).c_str(), MB_ICONWARNING);
}

// Where a log went, or that it could not be written there, with the outputs
// the run could not write.
void tellLog(HWND window, const char* path, int failed,
             const std::vector<ScriptFileFailure>& failures = std::vector<ScriptFileFailure>()) {
    char text[PATH_SIZE + 64];
    std::snprintf(text, sizeof text, failed ? "結果を [%s] に出力できませんでした。" : "結果を [%s] に出力しました。", path);
    std::string message = text;
    if (!failures.empty()) message += "\n\n" + scriptFailuresText(failures, 1);
    tell(window, message.c_str(), failed || !failures.empty() ? MB_ICONWARNING : MB_ICONINFORMATION);
}

// The log into output\ beside the scripts, and where it went.
void writeLog(HWND window, const char* name, const KeyedList& log,
              const std::vector<ScriptFileFailure>& failures = std::vector<ScriptFileFailure>()) {
    char root[PATH_SIZE];
    readRoot(window, root);
    char path[PATH_SIZE] = "";
    tellLog(window, path, writeScriptLog(root, name, &log, path), failures);
}

int compileJob(int) {
    int failed = compileScriptItems(state.request, &state.shaders);
    endJobDialog(state.request.progress.dialog, failed);
    return 0;
}

void compileSelection(HWND window) {
    CompileRequest& request = state.request;
    readRoot(window, request.root);
    request.items = selectedItems(window);
    request.owner = window;
    state.shaders = ShadersNotStarted();
    request.progress = JobProgress{nullptr, IDC_PROGRESS_FOLDER, IDC_PROGRESS_FILE, IDC_PROGRESS_PERCENT,
                                   IDC_PROGRESS_BAR};
    // A close asked during the compile waits until its reports are read.
    WorkHold work;
    int failed = runJobDialog(window, IDD_COMPILE_PROGRESS, PLACE_CENTRE, &state.job, compileJob,
                              &request.progress.dialog);
    if (!state.shaders.notSet.empty())
        tell(window, shaderCompilerNotSetText(state.shaders.notSet).c_str(), MB_ICONWARNING);
    if (!state.shaders.notStarted.empty())
        tell(window, shaderCompilerNotStartedText(state.shaders.notStarted, state.shaders.compiler).c_str(),
             MB_ICONWARNING);
    if (failed) tell(window, scriptCompileMessage(1), MB_ICONWARNING);
}

void editSelectedScript(HWND window) {
    char editor[PATH_SIZE];
    if (configuredToolPath(TOOL_TEXT_EDITOR, editor) != 0) {
        tell(window, scriptCompileMessage(0), MB_ICONWARNING);
        return;
    }
    editScriptFiles(editor, selectedPaths(window, nullptr));
}

void convertLineEndsOfSelection(HWND window) {
    std::vector<ScriptFileFailure> failures;
    convertLineEndsOfFiles(selectedPaths(window, &failures), &failures);
    tellFailures(window, failures, 0);
}

void replaceInSelection(HWND window) {
    ReplaceTexts texts;
    if (runReplaceDialog(window, &texts) != 0) return;
    int total = 0;
    std::vector<ScriptFileFailure> failures;
    const std::vector<std::string> paths = selectedPaths(window, &failures);
    if (replaceInFiles(paths, texts.before, texts.after, &total, &failures) != 0) return;
    tell(window, replaceOutcomeText(total, failures).c_str(), failures.empty() ? MB_ICONINFORMATION : MB_ICONWARNING);
}

void convertFidOfSelection(HWND window) {
    int enabled[6] = {};
    if (runConvertFidDialog(window, enabled) != 0) return;
    std::vector<ScriptFileFailure> failures;
    convertFidInFiles(selectedPaths(window, &failures), enabled, &failures);
    tellFailures(window, failures, 0);
}

void runTextToScriptOnSelection(HWND window) {
    TextToScriptSettings settings;
    if (runTextToScriptDialog(window, &settings) != 0) return;
    char root[PATH_SIZE];
    readRoot(window, root);
    std::string refused;
    std::vector<ScriptFileFailure> failures;
    runTextToScript(root, selectedItems(window), settings, &refused, &failures);
    if (!refused.empty()) tell(window, sameFileRefusal(refused.c_str()).c_str(), MB_ICONWARNING);
    else tellFailures(window, failures, 1);
}

void runAnalyzeMsg(HWND window) {
    if (!state.analyzeSet) defaultAnalyzeMsgSettings(&state.analyze);
    state.analyzeSet = 1;
    if (runAnalyzeMsgDialog(window, &state.analyze) != 0) return;
    char root[PATH_SIZE];
    readRoot(window, root);
    char path[PATH_SIZE] = "";
    std::string refused;
    int failed = analyzeScriptsIntoLog(root, selectedItems(window), state.analyze, path, &refused);
    if (!refused.empty()) tell(window, sameFileRefusal(refused.c_str()).c_str(), MB_ICONWARNING);
    else tellLog(window, path, failed);
}

void runVoiceNumbering(HWND window) {
    if (!state.voiceSet) defaultVoiceNumbering(&state.voice);
    state.voiceSet = 1;
    char root[PATH_SIZE];
    readRoot(window, root);
    std::vector<ScriptFileFailure> failures;
    for (const std::string& item : selectedItems(window)) {
        std::snprintf(state.voice.file, sizeof state.voice.file, "%s", item.c_str());
        // Cancel stops the whole run; the files numbered before it are told of.
        if (runVoiceNumberingDialog(window, &state.voice) != 0) break;
        const std::vector<std::string> path = scriptItemPaths(root, {item}, &failures);
        if (!path.empty()) renumberVoicesInFile(path[0].c_str(), &state.voice, &failures);
    }
    tellFailures(window, failures, 0);
}

void runActingScript(HWND window) {
    ActingScriptChoice choice;
    if (runActingScriptDialog(window, &choice) != 0) return;
    char root[PATH_SIZE];
    readRoot(window, root);
    KeyedList log;
    std::string refused;
    std::vector<ScriptFileFailure> failures;
    int result = choice.mode == 0
                     ? exportActingTables(root, selectedItems(window), &log, &refused, &failures)
                     : importActingTables(root, selectedItems(window), choice.table, &log, &refused, &failures);
    if (!refused.empty()) {
        tell(window, sameFileRefusal(refused.c_str()).c_str(), MB_ICONWARNING);
        return;
    }
    // An import refused for its table wrote nothing, not even the log.
    if (choice.mode == 1 && result != 0) {
        tellFailures(window, failures, 2);
        return;
    }
    writeLog(window, ACTING_SCRIPT_LOG, log, failures);
}

void openListItem(HWND window) {
    std::vector<std::string> items = selectedItems(window);
    if (items.empty()) return;
    const std::string& first = items.front();
    char root[PATH_SIZE];
    readRoot(window, root);
    if (first == "<..>") {
        char parent[PATH_SIZE];
        // Nothing above a drive's root.
        if (parentFolderOf(root, parent) == 0) SetDlgItemTextA(window, IDC_SCRIPT_ROOT, parent);
    } else if (first[0] == '<' && first.size() >= 2) {
        std::string folder = std::string(root) + first.substr(1, first.size() - 2) + "\\";
        if (folder.size() < static_cast<size_t>(PATH_SIZE)) SetDlgItemTextA(window, IDC_SCRIPT_ROOT, folder.c_str());
    } else {
        compileSelection(window);
    }
}

void chooseRoot(HWND window) {
    char root[PATH_SIZE];
    readRoot(window, root);
    char chosen[PATH_SIZE] = "";
    if (chooseFolder(window, nullptr, chosen, root) == 0) SetDlgItemTextA(window, IDC_SCRIPT_ROOT, chosen);
}

void closeWindow(HWND window) {
    char path[PATH_SIZE] = "";
    std::wstring refused;
    int failed = saveFields(window, path, &refused);
    state.job.finish();
    leaveToolWindow(SLOT_SCRIPT_COMPILE, window, IDM_TOOL_SCRIPT_COMPILE);
    // Said once the window is gone: a file that cannot be written must not
    // keep the user in it.
    if (failed == 2) showWideMessageBox(mainWindow, refused.c_str(), SCRIPT_COMPILE_CAPTION, MB_OK | MB_ICONWARNING);
    else if (failed) tellSettingsNotSavedOnClose(SCRIPT_COMPILE_CAPTION, path);
}

void onInit(HWND window) {
    enterToolWindow(SLOT_SCRIPT_COMPILE, window, IDM_TOOL_SCRIPT_COMPILE);
    placeWindow(mainWindow, window, 0, 0, PLACE_CLIENT_ORIGIN);
    ScriptCompileSettings settings;
    loadScriptCompileSettings(&settings);
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, settings.rootFolder);
    SetDlgItemTextA(window, IDC_SCRIPT_MASKS, settings.masks);
    fillScriptFileList(window);
}

int isActionButton(int id) {
    for (int button : ACTION_BUTTONS)
        if (button == id) return 1;
    return 0;
}

// Every action works below the root: one that does not fit is refused first, named.
bool rootFits(HWND window) {
    char root[PATH_SIZE];
    return readRoot(window, root, 1) == 0;
}

void onCommand(HWND window, int id, int code) {
    switch (id) {
    case IDC_SCRIPT_ROOT:
    case IDC_SCRIPT_MASKS:
        if (code == EN_CHANGE) fillScriptFileList(window);
        return;
    case IDC_SCRIPT_FILES:
        if (code == LBN_SELCHANGE) enableActions(window, isFileSelection(selectedItems(window)));
        else if (code == LBN_DBLCLK && rootFits(window)) openListItem(window);
        return;
    case IDC_SCRIPT_CHOOSE_ROOT: chooseRoot(window); return;
    default: break;
    }
    if (isActionButton(id) && !rootFits(window)) return;
    switch (id) {
    case IDC_SCRIPT_COMPILE: compileSelection(window); return;
    case IDC_SCRIPT_EDIT: editSelectedScript(window); return;
    case IDC_SCRIPT_CONVERT_LF: convertLineEndsOfSelection(window); return;
    case IDC_SCRIPT_REPLACE: replaceInSelection(window); return;
    case IDC_SCRIPT_CONVERT_FID: convertFidOfSelection(window); return;
    case IDC_SCRIPT_TEXT_TO_SCRIPT: runTextToScriptOnSelection(window); return;
    case IDC_SCRIPT_ANALYZE_MSG: runAnalyzeMsg(window); return;
    case IDC_SCRIPT_VOICE_NUMBERING: runVoiceNumbering(window); return;
    case IDC_SCRIPT_ACTING_SCRIPT: runActingScript(window); return;
    case IDCANCEL: closeWindow(window); return;
    default: return;
    }
}

INT_PTR CALLBACK scriptCompileModuleDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        onInit(window);
        return TRUE;
    case WM_COMMAND:
        // Nothing starts over a running compile (its progress dialog has the window).
        if (state.job.exists()) return TRUE;
        onCommand(window, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DESTROY:
        // Destroyed with the main window: kept as a close would keep it.
        if (modelessDialogs[SLOT_SCRIPT_COMPILE].window() == window) {
            saveFields(window, nullptr, nullptr);
            modelessDialogs[SLOT_SCRIPT_COMPILE].clearWindow();
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

int openScriptCompileModule() {
    return openToolDialog(SLOT_SCRIPT_COMPILE, IDD_SCRIPT_COMPILE, scriptCompileModuleDialogProc);
}

int isScriptCompileModuleOpen() { return modelessDialogs[SLOT_SCRIPT_COMPILE].isOpen(); }
