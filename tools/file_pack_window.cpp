// Dialog 119, the File Pack Module: 32 project presets, the build behind a
// progress dialog with its errors in a result dialog, the list and the .dat
// opened in the configured editors, and a dropped folder as list text on
// the clipboard. The work itself is in tools/file_pack_module.cpp.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/clipboard.h"
#include "core/command_line.h"
#include "core/dialog_fields.h"
#include "core/file_system.h"
#include "core/modeless_dialog.h"
#include "core/open_questions.h"
#include "core/window_placement.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "tools/file_pack_module.h"
#include "tools/tool_files.h"
#include "tools/tool_window_frame.h"
#include "tools/tool_windows.h"

namespace {

struct CheckBit {
    int id;
    uint32_t bit;
};
const CheckBit OUTPUT_CHECKS[] = {{IDC_PACK_OFFSET_FILE, 0x10}, {IDC_PACK_SIZE_FILE, 0x20}, {IDC_PACK_ID_FILE, 0x40},
                                  {IDC_PACK_DEF_ID_FILE, 0x80}, {IDC_PACK_FOR_SCRIPT, 0x100}};

const char LIST_FILTER[] = "List File (*.lst)\0*.lst\0All Files (*.*)\0*.*\0";
const char DAT_FILTER[] = "Data File (*.dat)\0*.dat\0All Files (*.*)\0*.*\0";

struct FilePackWindow {
    PackProjects projects;
    ToolJob job;
    PackRequest request;
};
FilePackWindow state;

int projectNumber(HWND window) {
    int number = 0;
    clampIntField(window, IDC_PACK_PROJECT, 0, PACK_PROJECT_COUNT - 1, &number);
    return number;
}

uint32_t optionsOfFields(HWND window) {
    uint32_t checked = 0;
    for (const CheckBit& check : OUTPUT_CHECKS)
        if (isButtonChecked(window, check.id)) checked |= check.bit;
    int type = static_cast<int>(SendDlgItemMessageA(window, IDC_PACK_TYPE, CB_GETCURSEL, 0, 0));
    return packOptionsOf(checked, type);
}

void showPackProject(HWND window, int number) {
    PackProject& project = state.projects.projects[number];
    fillExportFolder(&project);
    SetDlgItemTextA(window, IDC_PACK_LIST, project.listPath);
    SetDlgItemTextA(window, IDC_PACK_DAT, project.datPath);
    SetDlgItemTextA(window, IDC_PACK_PREFIX, project.prefix);
    SetDlgItemTextA(window, IDC_PACK_EXPORT, project.exportFolder);
    for (const CheckBit& check : OUTPUT_CHECKS) setButtonChecked(window, check.id, (project.options & check.bit) ? 1 : 0);
    HWND type = GetDlgItem(window, IDC_PACK_TYPE);
    SendMessageA(type, CB_RESETCONTENT, 0, 0);
    for (int n = 8; n <= 10; ++n) SendMessageA(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(filePackMessage(n)));
    SendMessageA(type, CB_SETCURSEL, static_cast<WPARAM>(packTypeOf(project.options)), 0);
}

// The four text fields whole, each into its buffer; 1 when one does not fit:
// it is named and the buffers are not to be used.
int takePackFields(HWND window, char* listPath, char* datPath, char* prefix, char* exportFolder) {
    return takeWholeField(window, IDC_PACK_LIST, "in", listPath, PATH_SIZE, FILE_PACK_CAPTION) != 0 ||
           takeWholeField(window, IDC_PACK_DAT, "out", datPath, PATH_SIZE, FILE_PACK_CAPTION) != 0 ||
           // The prefix is text of the define table, not a name.
           takeWholeField(window, IDC_PACK_PREFIX, "prefix", prefix, PACK_PREFIX_SIZE, FILE_PACK_CAPTION,
                          FIELD_TEXT) != 0 ||
           takeWholeField(window, IDC_PACK_EXPORT, "path", exportFolder, PATH_SIZE, FILE_PACK_CAPTION) != 0;
}

// 1 when a field does not fit: the project is left as it was.
int storePackProject(HWND window, int number) {
    PackProject read = state.projects.projects[number];
    if (takePackFields(window, read.listPath, read.datPath, read.prefix, read.exportFolder) != 0) return 1;
    read.options = optionsOfFields(window);
    state.projects.projects[number] = read;
    return 0;
}

int runPackJob(int) {
    int failed = runPackRequest(&state.request);
    endJobDialog(state.request.progress.dialog, failed);
    return 0;
}

INT_PTR CALLBACK packResultDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        placeWindow(mainWindow, dialog, 0, 0, PLACE_CENTRE);
        const std::vector<std::string>* errors = reinterpret_cast<const std::vector<std::string>*>(lParam);
        for (const std::string& error : *errors)
            SendDlgItemMessageA(dialog, IDC_PACK_ERRORS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(error.c_str()));
        fitListBoxExtent(dialog, IDC_PACK_ERRORS, 8);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDC_PACK_RESULT_CLOSE || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, DIALOG_OK);
        return TRUE;
    }
    return FALSE;
}

void pack(HWND window) {
    PackRequest& request = state.request;
    // The fields as they stand; they are not stored into the project. One
    // that does not fit builds nothing.
    if (takePackFields(window, request.listPath, request.datPath, request.prefix, request.exportFolder) != 0) return;
    // The job reads them on its own thread, whole: a relative name is the
    // start folder's, and so is an empty export folder (the one the text
    // files of a bare name would reach).
    if (!request.exportFolder[0]) std::strcpy(request.exportFolder, ".");
    if (makeFieldNameWhole(window, "in", request.listPath, PATH_SIZE, FILE_PACK_CAPTION) != 0 ||
        makeFieldNameWhole(window, "out", request.datPath, PATH_SIZE, FILE_PACK_CAPTION) != 0 ||
        makeFieldNameWhole(window, "path", request.exportFolder, PATH_SIZE, FILE_PACK_CAPTION) != 0)
        return;
    request.options = optionsOfFields(window);
    request.threadCount = 0;
    request.progress = JobProgress{nullptr, IDC_PROGRESS_FOLDER, IDC_PROGRESS_FILE, IDC_PROGRESS_PERCENT,
                                   IDC_PROGRESS_BAR};
    request.errors.clear();
    request.refusedOutput.clear();
    // A close asked during the build waits until its errors are read.
    WorkHold work;
    runJobDialog(window, IDD_PACK_PROGRESS, PLACE_CLIENT_ORIGIN | PLACE_CENTRE, &state.job, runPackJob,
                 &request.progress.dialog);
    if (!request.refusedOutput.empty())
        showMessageBox(window, sameFileRefusal(request.refusedOutput.c_str()).c_str(), FILE_PACK_CAPTION,
                       MB_OK | MB_ICONEXCLAMATION);
    else if (!request.errors.empty())
        runModalDialog(window, IDD_PACK_RESULT, packResultDialogProc, &request.errors);
}

// The field's file in the configured editor; nothing without either.
void openInEditor(HWND window, int fieldId, const char* label, int tool) {
    char editor[PATH_SIZE];
    char path[PATH_SIZE] = "";
    if (takeWholeField(window, fieldId, label, path, sizeof path, FILE_PACK_CAPTION) != 0) return;
    if (!path[0] || configuredToolPath(tool, editor) != 0) return;
    CommandLine arguments;
    // A path that cannot be quoted is refused here and nothing starts.
    if (arguments.addPath(path) == 0) runProgram(editor, arguments, 0, nullptr);
}

void saveProject(HWND window) {
    if (storePackProject(window, projectNumber(window)) != 0) return;
    char path[PATH_SIZE] = "";
    if (savePackProjects(state.projects, path) != 0) tellSettingsNotSaved(window, FILE_PACK_CAPTION, path);
    else showMessageBox(window, filePackMessage(3), FILE_PACK_CAPTION, MB_OK | MB_ICONINFORMATION);
}

void selectProject(HWND window, int number) {
    state.projects.current = static_cast<uint32_t>(number);
    showPackProject(window, number);
    SetDlgItemInt(window, IDC_PACK_PROJECT, static_cast<UINT>(number), TRUE);
}

void onDrop(HWND window, HDROP drop) {
    char path[PATH_SIZE] = "";
    // A path too long for the buffer is ignored: cut, it could name another
    // list or folder. So could a name the code page cannot spell: refused.
    const int read = droppedFileCount(drop) == 1 ? droppedFile(drop, 0, path) : 1;
    if (read == 0) {
        int shift = GetKeyState(VK_SHIFT) < 0 ? 1 : 0;
        char extension[PATH_SIZE];
        extensionOf(extension, path, 1);
        if (isNotFolder(path) == 0) {
            SkippedNames skipped;
            std::string text = folderListText(path, shift, &skipped);
            if (!text.empty()) copyTextToClipboard(window, text.c_str());
            // The list lacks them: said, with their folder.
            if (!skipped.empty())
                showMessageBox(window, skippedNamesText(skipped).c_str(), FILE_PACK_CAPTION, MB_OK | MB_ICONWARNING);
        } else if (std::strcmp(extension, ".lst") == 0) {
            int number = findProjectOfList(state.projects, path);
            if (number >= 0) selectProject(window, number);
        }
    }
    DragFinish(drop);
    if (read == PATH_UNSPELLABLE)
        showMessageBox(window, unspellablePathText(path).c_str(), FILE_PACK_CAPTION, MB_OK | MB_ICONEXCLAMATION);
}

// The projects as they are, with the number shown as the current one; the
// fields are not stored (Save does that). 1 when the file was not written.
int keepProjects(HWND window, char* path) {
    state.projects.current = static_cast<uint32_t>(projectNumber(window));
    return savePackProjects(state.projects, path);
}

void closeWindow(HWND window) {
    char path[PATH_SIZE] = "";
    int failed = keepProjects(window, path);
    state.job.finish();
    leaveToolWindow(SLOT_FILE_PACK, window, IDM_TOOL_FILE_PACK);
    // Said once the window is gone: a file that cannot be written must not
    // keep the user in it.
    if (failed) tellSettingsNotSavedOnClose(FILE_PACK_CAPTION, path);
}

void onInit(HWND window) {
    enterToolWindow(SLOT_FILE_PACK, window, IDM_TOOL_FILE_PACK);
    DragAcceptFiles(window, TRUE);
    loadPackProjects(&state.projects);
    // The up-down beside the project number, made here as the number's buddy.
    RECT field = {};
    GetWindowRect(GetDlgItem(window, IDC_PACK_PROJECT), &field);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&field), 2);
    HINSTANCE instance = appInstance ? appInstance : GetModuleHandleA(nullptr);
    HWND spin = CreateWindowExA(0, UPDOWN_CLASSA, "",
                                WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, field.right,
                                field.top, 16, field.bottom - field.top, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PACK_PROJECT_SPIN)), instance, nullptr);
    SendMessageA(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(window, IDC_PACK_PROJECT)), 0);
    SendMessageA(spin, UDM_SETRANGE32, 0, PACK_PROJECT_COUNT - 1);
    SendMessageA(spin, UDM_SETPOS32, 0, static_cast<LPARAM>(state.projects.current));
    selectProject(window, static_cast<int>(state.projects.current));
}

void onCommand(HWND window, int id, int code) {
    switch (id) {
    case IDC_PACK_PACK: pack(window); return;
    case IDCANCEL: closeWindow(window); return;
    case IDC_PACK_PROJECT: projectNumber(window); return;
    case IDC_PACK_CHOOSE_LIST:
        chooseFileForField(window, IDC_PACK_LIST, 0, filePackMessage(0), LIST_FILTER, nullptr);
        return;
    case IDC_PACK_CHOOSE_DAT:
        chooseFileForField(window, IDC_PACK_DAT, 1, filePackMessage(1), DAT_FILTER, "dat");
        return;
    case IDC_PACK_CHOOSE_EXPORT: {
        char start[PATH_SIZE] = "";
        char chosen[PATH_SIZE] = "";
        readWholeField(window, IDC_PACK_EXPORT, start, sizeof start);
        if (chooseFolder(window, filePackMessage(2), chosen, start) == 0) SetDlgItemTextA(window, IDC_PACK_EXPORT, chosen);
        return;
    }
    case IDC_PACK_OPEN_LIST: openInEditor(window, IDC_PACK_LIST, "in", TOOL_TEXT_EDITOR); return;
    case IDC_PACK_OPEN_DAT: openInEditor(window, IDC_PACK_DAT, "out", TOOL_BINARY_EDITOR); return;
    case IDC_PACK_SAVE: saveProject(window); return;
    default: (void)code; return;
    }
}

INT_PTR CALLBACK filePackModuleDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInit(window);
        return TRUE;
    case WM_COMMAND:
        // Nothing starts over a running build (its progress dialog has the window).
        if (state.job.exists()) return TRUE;
        onCommand(window, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_VSCROLL:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(window, IDC_PACK_PROJECT_SPIN))
            showPackProject(window, projectNumber(window));
        return TRUE;
    case WM_DROPFILES:
        onDrop(window, reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_DESTROY:
        // Destroyed with the main window: the project number kept as a close keeps it.
        if (modelessDialogs[SLOT_FILE_PACK].window() == window) {
            keepProjects(window, nullptr);
            modelessDialogs[SLOT_FILE_PACK].clearWindow();
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

int openFilePackModule() { return openToolDialog(SLOT_FILE_PACK, IDD_FILE_PACK, filePackModuleDialogProc); }

int isFilePackModuleOpen() { return modelessDialogs[SLOT_FILE_PACK].isOpen(); }
