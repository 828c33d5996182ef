/*
 * Runs two modal dialogs over the viewer's settings: the preferences with their paths, camera and
 * numbers, and the table that gives each mouse slot an action. The preferences dialog copies the
 * settings when it opens, since the camera chooser can change them while it is up; OK compares
 * with that copy and Cancel restores it. Tables tie each control to its settings member, so
 * filling and reading are loops over the same rows. The mouse dialog changes nothing before OK and
 * therefore needs no copy. Both keep the viewer's pointer in the dialog's user data.
 */
#include "viewer/preferences_dialog.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dialog_fields.h"
#include "core/file_system.h"
#include "core/sjis_string.h"
#include "core/window_placement.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "viewer/mouse_actions.h"
#include "viewer/viewer.h"

namespace {

// Pictures 63 to 66: the background, OK, Cancel and every "...".
const SkinButton PREFERENCES_BUTTONS[] = {
    {SKIN_OK, SURFACE_SKIN + 1},
    {SKIN_CANCEL, SURFACE_SKIN + 2},
    {IDC_PREF_BROWSE_PLUGIN, SURFACE_SKIN + 3},
    {IDC_PREF_BROWSE_CAMERA, SURFACE_SKIN + 3},
    {IDC_PREF_BROWSE_IMAGE_EDITOR_1, SURFACE_SKIN + 3},
    {IDC_PREF_BROWSE_IMAGE_EDITOR_2, SURFACE_SKIN + 3},
    {IDC_PREF_BROWSE_BINARY_EDITOR, SURFACE_SKIN + 3},
    {IDC_PREF_BROWSE_TEXT_EDITOR, SURFACE_SKIN + 3},
    {IDC_PREF_BROWSE_SHADER_COMPILER, SURFACE_SKIN + 3},
};
// Four pictures from number 63 on. The 9 is the length of PREFERENCES_BUTTONS, in which the seven
// "..." share one picture.
const DialogSkin PREFERENCES_SKIN = {SURFACE_SKIN, 4, 63, SURFACE_SKIN, PREFERENCES_BUTTONS, 9};

// Pictures 60 to 62: the background, OK and Cancel.
const SkinButton KEY_ASSIGNMENT_BUTTONS[] = {{SKIN_OK, SURFACE_SKIN + 1}, {SKIN_CANCEL, SURFACE_SKIN + 2}};
const DialogSkin KEY_ASSIGNMENT_SKIN = {SURFACE_SKIN, 3, 60, SURFACE_SKIN, KEY_ASSIGNMENT_BUTTONS, 2};

// Index n means the same path in both tables below: 0 is the plug-in folder, 1 to 5 are programs.
// isToolPathMissing(0) in the plug-in code uses the same 0. The camera is not among them, as it
// has its own chooser.
const int TOOL_PATH_COUNT = 6;
const int PATH_EDITS[TOOL_PATH_COUNT] = {
    IDC_PREF_PLUGIN_FOLDER, IDC_PREF_IMAGE_EDITOR_1, IDC_PREF_IMAGE_EDITOR_2,
    IDC_PREF_BINARY_EDITOR, IDC_PREF_TEXT_EDITOR,    IDC_PREF_SHADER_COMPILER,
};
// The "..." of each configured path, in the same order.
const int BROWSE_BUTTONS[TOOL_PATH_COUNT] = {
    IDC_PREF_BROWSE_PLUGIN,        IDC_PREF_BROWSE_IMAGE_EDITOR_1, IDC_PREF_BROWSE_IMAGE_EDITOR_2,
    IDC_PREF_BROWSE_BINARY_EDITOR, IDC_PREF_BROWSE_TEXT_EDITOR,    IDC_PREF_BROWSE_SHADER_COMPILER,
};

// Also the base for the program choosers' texts: path n uses 44 + n, so the numbers 45 to 49
// belong to paths 1 to 5 and have to stay in their order.
const int MESSAGE_CHOOSE_PLUGIN_FOLDER = 44;
const int MESSAGE_PROGRAM_FILTER = 51;

// Every text field of the dialog, the setting behind it and the label that
// names it when its value does not fit.
struct TextField {
    int id;
    // The type fits only members of exactly 260 bytes, which is what makes sizeof of the member
    // the right limit when a field is read.
    char (Settings::*field)[260];
    const char* label;
};
const TextField TEXT_FIELDS[] = {
    {IDC_PREF_PLUGIN_FOLDER, &Settings::pluginFolder, "プラグインの場所"},
    {IDC_PREF_CAMERA, &Settings::cameraLocation, "機種名"},
    {IDC_PREF_CAMERA_PATTERNS, &Settings::cameraPatterns, "拡張子"},
    {IDC_PREF_IMAGE_EDITOR_1, &Settings::imageEditor1, "画像編集ツール 1"},
    {IDC_PREF_IMAGE_EDITOR_2, &Settings::imageEditor2, "画像編集ツール 2"},
    {IDC_PREF_BINARY_EDITOR, &Settings::binaryEditor, "バイナリー エディター"},
    {IDC_PREF_TEXT_EDITOR, &Settings::textEditor, "テキスト エディター"},
    {IDC_PREF_SHADER_COMPILER, &Settings::shaderCompiler, "シェーダー コンパイラー"},
};
struct NumberField {
    int id;
    std::int32_t Settings::*field;
};
const NumberField NUMBER_FIELDS[] = {
    {IDC_PREF_WHEEL_INTERVAL, &Settings::inputInterval},
    {IDC_PREF_GRID_SPACING, &Settings::gridSpacing},
    {IDC_PREF_GRID_DIVISIONS, &Settings::gridDivisions},
};

// Leading blanks, an optional sign and digits; anything else ends the number,
// and text that is no number gives 0.
std::int32_t readNumber(HWND dialog, int id) {
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    // "12px" gives 12 and "abc" gives 0. On overflow strtol stops at the limits of long, which is
    // 32 bits on Windows, so "9999999999" gives 2147483647; the two tests below do the same where
    // long is wider.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(value);
}

Viewer* dialogViewer(HWND dialog) { return reinterpret_cast<Viewer*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

Viewer* startDialog(HWND dialog, LPARAM viewer) {
    // Stored before anything else, because the later messages get the viewer only from here.
    SetWindowLongPtrA(dialog, DWLP_USER, viewer);
    placeWindow(mainWindow, dialog, 0, 0, PLACE_CLIENT_ORIGIN | PLACE_CENTRE);
    return reinterpret_cast<Viewer*>(viewer);
}

// The configured path whose "..." this is; -1 for another control.
int browsedPath(int id) {
    // The plug-in folder gives 0, so a caller looking for a program has to test for more than 0,
    // not just for -1.
    for (int n = 0; n < TOOL_PATH_COUNT; ++n)
        if (BROWSE_BUTTONS[n] == id) return n;
    return -1;
}

}  // namespace

// An index out of range gives 0, which the browse methods take as "no such field" and return.
int preferencesEditId(int n) { return n >= 0 && n < TOOL_PATH_COUNT ? PATH_EDITS[n] : 0; }

void Viewer::fillPreferencesDialog(HWND dialog) {
    // What OK compares against, and what Cancel puts back.
    viewState_.settingsCopy = settings_;
    for (const TextField& f : TEXT_FIELDS) SetDlgItemTextA(dialog, f.id, settings_.*f.field);
    for (const NumberField& f : NUMBER_FIELDS) {
        char text[16];
        // The longest value, "-2147483648", takes 11 characters and the terminator, so 16 bytes
        // are enough.
        std::snprintf(text, sizeof text, "%d", settings_.*f.field);
        SetDlgItemTextA(dialog, f.id, text);
    }
}

// Returns 0 when nothing changed or the settings were saved, 1 when saving failed and 2 when a
// text did not fit. The dialog stays open only for 2.
int Viewer::applyPreferencesDialog(HWND dialog) {
    const Settings& before = viewState_.settingsCopy;
    // Every text is read before any is kept: one that does not fit changes nothing.
    Settings read = settings_;
    for (const TextField& f : TEXT_FIELDS)
        if (takeWholeField(dialog, f.id, f.label, read.*f.field, sizeof(read.*f.field), messageCaption()) != 0)
            return 2;
    // Reached only when every text fitted. The number fields cannot fail, so they are written
    // straight into the settings.
    for (const TextField& f : TEXT_FIELDS) std::memcpy(settings_.*f.field, read.*f.field, sizeof(read.*f.field));
    for (const NumberField& f : NUMBER_FIELDS) settings_.*f.field = readNumber(dialog, f.id);
    // Compares the structures byte by byte, so anything changed since the dialog opened counts,
    // not only the fields in the tables. With no difference the store is not written.
    if (std::memcmp(&settings_, &before, sizeof settings_) == 0) return 0;
    if (settingsStore_->save() != 0) return 1;
    if (lstrcmpA(settings_.pluginFolder, before.pluginFolder) != 0) {
        // The old list has to go first: loadPlugins returns at once while a list exists, and the
        // new folder would not be read.
        freePlugins();
        loadPlugins();
    }
    return 0;
}

void Viewer::browsePreferenceFolder(HWND dialog, int n) {
    int edit = preferencesEditId(n);
    if (!edit) return;
    char start[PATH_SIZE] = {};
    // A value that does not fit starts the chooser from nowhere in particular.
    readWholeField(dialog, edit, start, sizeof start);
    char chosen[PATH_SIZE] = {};
    // Only the edit field changes; the setting follows when OK reads the fields, so Cancel has
    // nothing to undo here.
    if (chooseFolder(dialog, viewerMessage(MESSAGE_CHOOSE_PLUGIN_FOLDER), chosen, start[0] ? start : nullptr) == 0)
        SetDlgItemTextA(dialog, edit, chosen);
}

void Viewer::browsePreferenceProgram(HWND dialog, int n) {
    int edit = preferencesEditId(n);
    // Path 0 is a folder and belongs to browsePreferenceFolder; a file chooser would not fit it.
    if (!edit || n == 0) return;
    char file[PATH_SIZE] = {};
    readWholeField(dialog, edit, file, sizeof file);
    // file is both the starting value and the result. For the binary editor n is 3, so the text is
    // message 47.
    if (chooseFile(dialog, 0, viewerMessage(MESSAGE_CHOOSE_PLUGIN_FOLDER + n), file,
                   viewerMessage(MESSAGE_PROGRAM_FILTER), 1, nullptr, nullptr) == 0)
        SetDlgItemTextA(dialog, edit, file);
}

int Viewer::isToolPathMissing(int n) { return settingsStore_->isToolPathMissing(n); }

INT_PTR CALLBACK preferencesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (handleSkinMessage(dialog, message, wParam, lParam, PREFERENCES_SKIN, viewerSurfaceEngine(), &result))
        return result;
    switch (message) {
    case WM_INITDIALOG:
        if (Viewer* viewer = startDialog(dialog, lParam)) viewer->fillPreferencesDialog(dialog);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return skinStaticColors(reinterpret_cast<HDC>(wParam));
    case WM_COMMAND: {
        Viewer* viewer = dialogViewer(dialog);
        int id = LOWORD(wParam);
        // Must run before handleSkinKeys, which may close the dialog and return. It does not close
        // anything itself.
        if (viewer && (id == IDCANCEL || id == SKIN_CANCEL)) {
            // Nothing chosen while the dialog was open stays, the camera included.
            viewer->settings() = viewer->viewState().settingsCopy;
        }
        if (handleSkinKeys(dialog, wParam)) return TRUE;
        // Edit fields also send WM_COMMAND, for instance while the user types; those notifications
        // end here.
        if (!viewer || HIWORD(wParam) != BN_CLICKED) return FALSE;
        if (id == SKIN_OK) {
            // A text that does not fit keeps the dialog open with it.
            if (viewer->applyPreferencesDialog(dialog) != 2) EndDialog(dialog, DIALOG_OK);
        } else if (id == IDC_PREF_BROWSE_CAMERA) {
            // The chosen camera is already in the settings at this point; the field is updated so
            // that OK reads the same text back.
            if (viewer->chooseCamera(dialog) == 0)
                SetDlgItemTextA(dialog, IDC_PREF_CAMERA, viewer->settings().cameraLocation);
        } else if (id == IDC_PREF_BROWSE_PLUGIN) {
            viewer->browsePreferenceFolder(dialog, 0);
        } else if (browsedPath(id) > 0) {
            viewer->browsePreferenceProgram(dialog, browsedPath(id));
        } else {
            return FALSE;
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

int runPreferencesDialog(HWND owner, Viewer* viewer) {
    return runModalDialog(owner, IDD_PREFERENCES, preferencesDialogProc, viewer);
}

INT_PTR CALLBACK keyAssignmentDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (handleSkinMessage(dialog, message, wParam, lParam, KEY_ASSIGNMENT_SKIN, viewerSurfaceEngine(), &result))
        return result;
    switch (message) {
    case WM_INITDIALOG: {
        Viewer* viewer = startDialog(dialog, lParam);
        // The combo boxes have consecutive ids from IDC_KEY_SLOT_FIRST, one for each slot. An
        // action's number is its line in the box, so names are added in action order and the boxes
        // must not sort them.
        for (int slot = 0; slot < MOUSE_SLOT_COUNT; ++slot) {
            HWND combo = GetDlgItem(dialog, IDC_KEY_SLOT_FIRST + slot);
            for (int action = 0; action < MOUSE_ACTION_COUNT; ++action)
                SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mouseActionName(action)));
            // A value no action has (a damaged file) shows no choice and is kept.
            int action = viewer ? viewer->settings().mouseActions[slot] : 0;
            // CB_SETCURSEL clears the selection for an index outside the list, and CB_GETCURSEL
            // then answers CB_ERR, which is -1.
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(action), 0);
        }
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        return skinStaticColors(reinterpret_cast<HDC>(wParam));
    case WM_COMMAND: {
        if (handleSkinKeys(dialog, wParam)) return TRUE;
        Viewer* viewer = dialogViewer(dialog);
        if (LOWORD(wParam) != SKIN_OK || !viewer) return FALSE;
        Settings& settings = viewer->settings();
        int changed = 0;
        for (int slot = 0; slot < MOUSE_SLOT_COUNT; ++slot) {
            int chosen = static_cast<int>(SendDlgItemMessageA(dialog, IDC_KEY_SLOT_FIRST + slot, CB_GETCURSEL, 0, 0));
            // A box without a choice gives a negative value and its slot keeps what it had; a
            // choice equal to the setting does not count as a change.
            if (chosen < 0 || chosen == settings.mouseActions[slot]) continue;
            settings.mouseActions[slot] = chosen;
            changed = 1;
        }
        // One save for all slots together, and none when OK is pressed without a change.
        if (changed) viewer->settingsStore()->save();
        EndDialog(dialog, DIALOG_OK);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

int runKeyAssignmentDialog(HWND owner, Viewer* viewer) {
    return runModalDialog(owner, IDD_KEY_ASSIGNMENT, keyAssignmentDialogProc, viewer);
}
