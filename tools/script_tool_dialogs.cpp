/*
 * Shows the modal option dialogs of the script tools and moves their settings between the controls
 * and the caller's record. A run function hands its record to runModalDialog; the dialog procedure
 * gets the pointer as lParam at WM_INITDIALOG, keeps it in the window, and its WM_COMMAND cases
 * fetch it again from there. Replace, Text to Script and Voice Numbering read the controls into a
 * local copy and assign it to the record only when no field was refused. Text to Script, Analyze
 * msg and Voice Numbering can also save and load their options as .sav files.
 */
#include "tools/script_tool_dialogs.h"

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
#include "tools/script_compile_module.h"
#include "tools/tool_window_frame.h"

namespace {

// Filters are pairs of description and pattern, each ended by a zero. The terminator the compiler
// adds to the literal is the second zero in a row that ends the list, so the written \0 at the end
// must stay.
const char SAVEDATA_FILTER[] = "Savedata File (*.sav)\0*.sav\0";
const char TEXT_FILTER[] = "Text File (*.txt)\0*.txt\0";
const char TABLE_FILTER[] = "翻訳テーブル (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";

// Gives back the pointer takeRecord stored. The slot holds zero until WM_INITDIALOG, so the
// procedures ask for it only under WM_COMMAND. The type is not checked: Record must be the one the
// same procedure used with takeRecord.
template <typename Record>
Record* recordOf(HWND dialog) {
    return reinterpret_cast<Record*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Stores the dialog's record at WM_INITDIALOG and places the dialog on its owner.
template <typename Record>
Record* takeRecord(HWND dialog, LPARAM lParam, int placeFlags) {
    // Only the pointer is kept. The record stays the caller's and has to live until the modal
    // dialog has closed; nothing here copies or frees it.
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    placeWindow(GetWindow(dialog, GW_OWNER), dialog, 0, 0, placeFlags);
    return reinterpret_cast<Record*>(lParam);
}

// An empty field or one that is no number reads as 0, the same as a typed 0, since ok is not
// passed on. The signed reading is needed for the -1 that Voice Numbering puts into its fields.
int readInt(HWND dialog, int id) {
    BOOL ok = FALSE;
    return static_cast<int>(GetDlgItemInt(dialog, id, &ok, TRUE));
}

// A field read into a buffer of size bytes, a double-byte character cut by
// the end left out.
void readText(HWND dialog, int id, char* out, int size) {
    // Leaves a valid empty string should the control give no text.
    out[0] = 0;
    GetDlgItemTextA(dialog, id, out, size);
    size_t n = 0;
    // Walks from the start in whole characters, because a trail byte can have the value of a lead
    // byte and cannot be told from one when looked at alone. With size 64, 32 double-byte
    // characters are cut to 63 bytes: n goes 0, 2 ... 62, finds a lead byte with the terminator
    // behind it and cuts there, leaving 31 characters.
    while (out[n]) {
        if (isLeadByte(static_cast<unsigned char>(out[n])) && !out[n + 1]) {
            out[n] = 0;
            break;
        }
        // The step of 2 cannot jump over the terminator: a lead byte standing right before it was
        // caught above.
        n += isLeadByte(static_cast<unsigned char>(out[n])) ? 2 : 1;
    }
}

// The .sav chooser of the option dialogs; 0 with a path.
int chooseOptionFile(HWND dialog, int save, char* path) {
    // The callers pass an uninitialised buffer, so it is emptied before the chooser sees it. No
    // size goes along; the buffers passed here have MAX_PATH bytes.
    path[0] = 0;
    return chooseFile(dialog, save, nullptr, path, SAVEDATA_FILTER, 1, "sav", nullptr);
}

// --- 155 Replace ----------------------------------------------------------------

INT_PTR CALLBACK replaceTextDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        takeRecord<ReplaceTexts>(dialog, lParam, PLACE_CENTRE);
        return TRUE;
    }
    // FALSE leaves the message to the system's own dialog handling; TRUE marks it as dealt with.
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        // Cut, or a look-alike of what was typed, either would be written into every file.
        ReplaceTexts read = {};
        // A refused field keeps the dialog open, and || stops at the first one, so the second is
        // looked at only when the first was taken. The record is assigned after both and is
        // unchanged by a refusal.
        if (takeWholeField(dialog, IDC_REPLACE_BEFORE, "置換前", read.before, sizeof read.before,
                           SCRIPT_COMPILE_CAPTION, FIELD_TEXT) != 0 ||
            takeWholeField(dialog, IDC_REPLACE_AFTER, "置換後", read.after, sizeof read.after,
                           SCRIPT_COMPILE_CAPTION, FIELD_TEXT) != 0)
            return TRUE;
        *recordOf<ReplaceTexts>(dialog) = read;
        EndDialog(dialog, DIALOG_OK);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, DIALOG_CANCEL);
        return TRUE;
    }
    return FALSE;
}

// --- 156 Convert FID --------------------------------------------------------------

INT_PTR CALLBACK convertFidDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        takeRecord<int>(dialog, lParam, PLACE_CENTRE);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        // The record is the first element of the caller's array of six ints. Box i is found as
        // IDC_CONVERT_FID_FIRST + i, so the six controls must keep consecutive ids in the order of
        // the array.
        int* enabled = recordOf<int>(dialog);
        for (int i = 0; i < 6; ++i) enabled[i] = isButtonChecked(dialog, IDC_CONVERT_FID_FIRST + i);
        EndDialog(dialog, DIALOG_OK);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, DIALOG_CANCEL);
        return TRUE;
    }
    return FALSE;
}

// --- 158 Text to Script ---------------------------------------------------------------

void showTextToScript(HWND dialog, const TextToScriptOptions& options) {
    // The combo index is itself the option value. The lists must be filled before this runs, as an
    // index without an entry leaves nothing selected.
    SendDlgItemMessageA(dialog, IDC_T2S_NAME_FORMAT, CB_SETCURSEL, static_cast<WPARAM>(options.nameFormat), 0);
    SendDlgItemMessageA(dialog, IDC_T2S_FILE_FORMAT, CB_SETCURSEL, static_cast<WPARAM>(options.fileFormat), 0);
    // The cast to UINT together with TRUE keeps the sign: -1 travels as the largest UINT and is
    // shown as "-1".
    SetDlgItemInt(dialog, IDC_T2S_CHARS_PER_LINE, static_cast<UINT>(options.charsPerLine), TRUE);
    SetDlgItemInt(dialog, IDC_T2S_LINES_PER_PAGE, static_cast<UINT>(options.linesPerPage), TRUE);
    // Showing and reading share this id table, so position i of checks means the same box both
    // ways. Reordering the table changes what the positions in options stand for.
    for (int i = 0; i < 10; ++i) setButtonChecked(dialog, TEXT_TO_SCRIPT_CHECK_IDS[i], options.checks[i] ? 1 : 0);
    SetDlgItemInt(dialog, IDC_T2S_VOICE_DIGITS, static_cast<UINT>(options.voiceDigits), TRUE);
    SetDlgItemTextA(dialog, IDC_T2S_VOICE_EXTENSION, options.voiceExtension);
    SetDlgItemTextA(dialog, IDC_T2S_NAME_LIST, options.nameList);
    SetDlgItemTextA(dialog, IDC_T2S_HEADER, options.header);
    SetDlgItemTextA(dialog, IDC_T2S_FOOTER, options.footer);
}

// The controls; O.K. reads the two counts with atoi, Save as signed numbers.
// 1 when the extension or a file does not fit: it is named, options not to be used.
int readTextToScript(HWND dialog, int countsByAtoi, TextToScriptOptions& options) {
    // Clears the whole struct, so no leftover stack bytes remain behind short texts.
    std::memset(&options, 0, sizeof options);
    // With nothing selected the combo answers CB_ERR, which is stored as -1.
    options.nameFormat = static_cast<int32_t>(SendDlgItemMessageA(dialog, IDC_T2S_NAME_FORMAT, CB_GETCURSEL, 0, 0));
    options.fileFormat = static_cast<int32_t>(SendDlgItemMessageA(dialog, IDC_T2S_FILE_FORMAT, CB_GETCURSEL, 0, 0));
    if (countsByAtoi) {
        char text[64];
        readText(dialog, IDC_T2S_CHARS_PER_LINE, text, sizeof text);
        options.charsPerLine = std::atoi(text);
        readText(dialog, IDC_T2S_LINES_PER_PAGE, text, sizeof text);
        options.linesPerPage = std::atoi(text);
    } else {
        options.charsPerLine = readInt(dialog, IDC_T2S_CHARS_PER_LINE);
        options.linesPerPage = readInt(dialog, IDC_T2S_LINES_PER_PAGE);
    }
    for (int i = 0; i < 10; ++i) options.checks[i] = isButtonChecked(dialog, TEXT_TO_SCRIPT_CHECK_IDS[i]);
    options.voiceDigits = readInt(dialog, IDC_T2S_VOICE_DIGITS);
    // The voice extension is written into the script; the others name files.
    const struct {
        int id;
        const char* label;
        char* out;
        int size;
        int kind;
    } fields[] = {
        {IDC_T2S_VOICE_EXTENSION, "音声ファイルの拡張子", options.voiceExtension, sizeof options.voiceExtension,
         FIELD_TEXT},
        {IDC_T2S_NAME_LIST, "名前リスト", options.nameList, sizeof options.nameList, FIELD_NAME},
        {IDC_T2S_HEADER, "ヘッダー", options.header, sizeof options.header, FIELD_NAME},
        {IDC_T2S_FOOTER, "フッター", options.footer, sizeof options.footer, FIELD_NAME},
    };
    // The out pointers lead into options itself, so the fields before a refused one are already
    // filled when 1 is returned. That is why the caller must drop options then.
    for (const auto& field : fields)
        if (takeWholeField(dialog, field.id, field.label, field.out, field.size, SCRIPT_COMPILE_CAPTION,
                           field.kind) != 0)
            return 1;
    return 0;
}

void startTextToScript(HWND dialog) {
    // The order of the entries gives the stored numbers: the first is 0, and "名前：", the third, is
    // 2. New entries belong at the end if saved values are to keep their meaning.
    static const char* const NAME_FORMATS[] = {"名前「", "＠名前", "名前："};
    static const char* const FILE_FORMATS[] = {"ゲーム スクリプト", "台本"};
    for (const char* text : NAME_FORMATS)
        SendDlgItemMessageA(dialog, IDC_T2S_NAME_FORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    for (const char* text : FILE_FORMATS)
        SendDlgItemMessageA(dialog, IDC_T2S_FILE_FORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The defaults are shown, not the caller's record, which this dialog only writes at O.K. They
    // come after the entries because a combo can select only what it already holds.
    TextToScriptOptions options;
    defaultTextToScriptOptions(&options);
    showTextToScript(dialog, options);
}

INT_PTR CALLBACK textToScriptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        takeRecord<TextToScriptSettings>(dialog, lParam, PLACE_CENTRE);
        startTextToScript(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    char path[MAX_PATH];
    switch (LOWORD(wParam)) {
    case IDOK: {
        // Used now: the files named are the start folder's where relative
        // (Save keeps them as typed).
        TextToScriptOptions options;
        // The || chain fixes the order: the three names are completed only after all controls were
        // read, and the first failure leaves the dialog open with the record unchanged.
        if (readTextToScript(dialog, 1, options) != 0 ||
            makeFieldNameWhole(dialog, "名前リスト", options.nameList, sizeof options.nameList,
                               SCRIPT_COMPILE_CAPTION) != 0 ||
            makeFieldNameWhole(dialog, "ヘッダー", options.header, sizeof options.header, SCRIPT_COMPILE_CAPTION) != 0 ||
            makeFieldNameWhole(dialog, "フッター", options.footer, sizeof options.footer, SCRIPT_COMPILE_CAPTION) != 0)
            return TRUE;
        *recordOf<TextToScriptSettings>(dialog) = textToScriptSettingsOf(options);
        EndDialog(dialog, DIALOG_OK);
        return TRUE;
    }
    case IDCANCEL:
        EndDialog(dialog, DIALOG_CANCEL);
        return TRUE;
    case IDC_T2S_SAVE: {
        TextToScriptOptions options;
        // The fields are read before the chooser opens, so a refused field never leads to a file
        // being picked. Cancelling the chooser ends quietly; only a failed write is reported.
        if (readTextToScript(dialog, 0, options) == 0 && chooseOptionFile(dialog, 1, path) == 0 &&
            saveTextToScriptOptions(path, options) != 0)
            tellSettingsNotSaved(dialog, SCRIPT_COMPILE_CAPTION, path);
        return TRUE;
    }
    case IDC_T2S_LOAD: {
        // Loads into a local copy, so a cancelled chooser or an unreadable file leaves the
        // controls as they are. The caller's record does not change before O.K.
        TextToScriptOptions options;
        if (chooseOptionFile(dialog, 0, path) == 0 && loadTextToScriptOptions(path, &options) == 0)
            showTextToScript(dialog, options);
        return TRUE;
    }
    case IDC_T2S_CHOOSE_NAME_LIST:
        chooseFileForField(dialog, IDC_T2S_NAME_LIST, 0, "名前リスト ファイルを選択してください。", TEXT_FILTER, "txt");
        return TRUE;
    case IDC_T2S_CHOOSE_HEADER:
        chooseFileForField(dialog, IDC_T2S_HEADER, 0, "ヘッダー ファイルを選択してください。", TEXT_FILTER, "txt");
        return TRUE;
    case IDC_T2S_CHOOSE_FOOTER:
        chooseFileForField(dialog, IDC_T2S_FOOTER, 0, "フッター ファイルを選択してください。", TEXT_FILTER, "txt");
        return TRUE;
    default:
        return FALSE;
    }
}

// --- 170 Analyze msg ---------------------------------------------------------------

void showAnalyzeMsg(HWND dialog, const AnalyzeMsgSettings& settings) {
    setButtonChecked(dialog, IDC_ANALYZE_LENGTH, settings.checkLength ? 1 : 0);
    setButtonChecked(dialog, IDC_ANALYZE_HALF_WIDTH, settings.checkHalfWidth ? 1 : 0);
    setButtonChecked(dialog, IDC_ANALYZE_FULL_WIDTH, settings.checkFullWidth ? 1 : 0);
    setButtonChecked(dialog, IDC_ANALYZE_LINE_HEAD, settings.checkLineHead ? 1 : 0);
    SetDlgItemInt(dialog, IDC_ANALYZE_CHARS_PER_LINE, static_cast<UINT>(settings.charsPerLine), TRUE);
    SetDlgItemInt(dialog, IDC_ANALYZE_LINES_PER_PAGE, static_cast<UINT>(settings.linesPerPage), TRUE);
}

INT_PTR CALLBACK analyzeMsgDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Here the record supplies the starting state, so the caller must have filled it.
        // takeRecord hands the pointer back, which lets the dialog be placed and filled in one go.
        showAnalyzeMsg(dialog, *takeRecord<AnalyzeMsgSettings>(dialog, lParam, PLACE_CLIENT_ORIGIN));
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    AnalyzeMsgSettings* settings = recordOf<AnalyzeMsgSettings>(dialog);
    char path[MAX_PATH];
    switch (LOWORD(wParam)) {
    case IDOK:
        // No field can be refused here, so O.K. writes straight into the record without a local
        // copy.
        settings->checkLength = isButtonChecked(dialog, IDC_ANALYZE_LENGTH);
        settings->checkHalfWidth = isButtonChecked(dialog, IDC_ANALYZE_HALF_WIDTH);
        settings->checkFullWidth = isButtonChecked(dialog, IDC_ANALYZE_FULL_WIDTH);
        settings->checkLineHead = isButtonChecked(dialog, IDC_ANALYZE_LINE_HEAD);
        settings->charsPerLine = readInt(dialog, IDC_ANALYZE_CHARS_PER_LINE);
        settings->linesPerPage = readInt(dialog, IDC_ANALYZE_LINES_PER_PAGE);
        EndDialog(dialog, DIALOG_OK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, DIALOG_CANCEL);
        return TRUE;
    case IDC_ANALYZE_SAVE:
        // The record as it stands, not the controls.
        if (chooseOptionFile(dialog, 1, path) == 0 && saveAnalyzeMsgSettings(path, *settings) != 0)
            tellSettingsNotSaved(dialog, SCRIPT_COMPILE_CAPTION, path);
        // Puts the controls back to the record even when the chooser was cancelled, so the window
        // shows what Save works from.
        showAnalyzeMsg(dialog, *settings);
        return TRUE;
    case IDC_ANALYZE_LOAD:
        // Loads straight into the record: closing with Cancel afterwards does not bring the old
        // values back.
        if (chooseOptionFile(dialog, 0, path) == 0 && loadAnalyzeMsgSettings(path, settings) == 0)
            showAnalyzeMsg(dialog, *settings);
        return TRUE;
    default:
        return FALSE;
    }
}

// --- 169 Voice Numbering -----------------------------------------------------------

const int ABBREVIATION_IDS[10] = {1012, 1014, 1016, 1018, 1020, 1051, 1024, 1022, 1066, 1053};
// Same positions pair up: row 4 has its abbreviation in control 1020 and its number in 1029. The
// ids do not run in steps, so the two tables must be changed together.
const int NUMBER_IDS[10] = {1013, 1015, 1017, 1019, 1029, 1050, 1021, 1023, 1030, 1061};

void showVoiceNumbers(HWND dialog, const VoiceNumberingSettings& settings) {
    SetDlgItemInt(dialog, IDC_VOICE_DIGITS, static_cast<UINT>(settings.digits), TRUE);
    for (int i = 0; i < 10; ++i) {
        SetDlgItemTextA(dialog, ABBREVIATION_IDS[i], settings.abbreviations[i]);
        SetDlgItemInt(dialog, NUMBER_IDS[i], static_cast<UINT>(settings.nextNumbers[i]), TRUE);
    }
}

INT_PTR CALLBACK voiceNumberingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        VoiceNumberingSettings* settings = takeRecord<VoiceNumberingSettings>(dialog, lParam, PLACE_CLIENT_ORIGIN);
        // The file name is shown just this once. showVoiceNumbers redraws the digits and the ten
        // rows, which is all that Load needs to call again.
        SetDlgItemTextA(dialog, IDC_VOICE_FILE, settings->file);
        showVoiceNumbers(dialog, *settings);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    VoiceNumberingSettings* settings = recordOf<VoiceNumberingSettings>(dialog);
    char path[MAX_PATH];
    switch (LOWORD(wParam)) {
    case IDOK: {
        // An abbreviation cut to its three bytes would number another speaker's voices.
        VoiceNumberingSettings read;
        std::memset(&read, 0, sizeof read);
        read.digits = readInt(dialog, IDC_VOICE_DIGITS);
        for (int i = 0; i < 10; ++i) {
            char label[32];
            // The label carries the row's index, counted from 0, so the ten alike fields can be
            // told apart when one is refused.
            std::snprintf(label, sizeof label, "略称 %d", i);
            if (takeWholeField(dialog, ABBREVIATION_IDS[i], label, read.abbreviations[i], sizeof read.abbreviations[i],
                               SCRIPT_COMPILE_CAPTION, FIELD_TEXT) != 0)
                return TRUE;
            read.nextNumbers[i] = readInt(dialog, NUMBER_IDS[i]);
        }
        *settings = read;
        EndDialog(dialog, DIALOG_OK);
        return TRUE;
    }
    case IDCANCEL:
        EndDialog(dialog, DIALOG_CANCEL);
        return TRUE;
    case IDC_VOICE_CLEAR_NAMES:
        for (int id : ABBREVIATION_IDS) SetDlgItemTextA(dialog, id, "");
        return TRUE;
    case IDC_VOICE_CLEAR_NUMBERS:
        // Touches the controls only, like clearing the names. The signed flag shows the value as
        // "-1", and readInt gets -1 back from it at O.K.
        for (int id : NUMBER_IDS) SetDlgItemInt(dialog, id, static_cast<UINT>(-1), TRUE);
        return TRUE;
    case IDC_VOICE_SAVE:
        // Writes the record as it stands, as in Analyze msg, but leaves the controls alone.
        if (chooseOptionFile(dialog, 1, path) == 0 && saveVoiceNumbering(path, *settings) != 0)
            tellSettingsNotSaved(dialog, SCRIPT_COMPILE_CAPTION, path);
        return TRUE;
    case IDC_VOICE_LOAD:
        if (chooseOptionFile(dialog, 0, path) == 0 && loadVoiceNumbering(path, settings) == 0)
            showVoiceNumbers(dialog, *settings);
        return TRUE;
    default:
        return FALSE;
    }
}

// --- 171 Acting Script ---------------------------------------------------------------

INT_PTR CALLBACK actingScriptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        takeRecord<ActingScriptChoice>(dialog, lParam, PLACE_CENTRE);
        // Unticks everything from the first id to the second and ticks the third, so no other
        // control may get an id between the two. Export matches the mode 0 set by
        // runActingScriptDialog.
        CheckRadioButton(dialog, IDC_ACTING_EXPORT, IDC_ACTING_IMPORT, IDC_ACTING_EXPORT);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: {
        ActingScriptChoice* choice = recordOf<ActingScriptChoice>(dialog);
        choice->mode = isButtonChecked(dialog, IDC_ACTING_IMPORT) ? 1 : 0;
        // Sized from the record's own member, so the copy below cannot run past it. The record's
        // name is replaced only when the field was accepted.
        char table[sizeof choice->table];
        if (takeWholeName(dialog, IDC_ACTING_TABLE, "翻訳テーブル", table, sizeof table, SCRIPT_COMPILE_CAPTION) != 0)
            return TRUE;
        std::memcpy(choice->table, table, sizeof table);
        EndDialog(dialog, DIALOG_OK);
        return TRUE;
    }
    case IDCANCEL:
        EndDialog(dialog, DIALOG_CANCEL);
        return TRUE;
    case IDC_ACTING_CHOOSE_TABLE:
        chooseFileForField(dialog, IDC_ACTING_TABLE, 0, "Load", TABLE_FILTER, "txt");
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

int runReplaceDialog(HWND owner, ReplaceTexts* texts) {
    // Nothing from an earlier run survives: after Cancel the caller has two empty texts.
    std::memset(texts, 0, sizeof *texts);
    return runModalDialog(owner, IDD_REPLACE_TEXT, replaceTextDialogProc, texts);
}

int runConvertFidDialog(HWND owner, int enabled[6]) {
    // The array is not cleared first; it is written at O.K. only, so Cancel leaves what the caller
    // had in it.
    return runModalDialog(owner, IDD_CONVERT_FID, convertFidDialogProc, enabled);
}

int runTextToScriptDialog(HWND owner, TextToScriptSettings* settings) {
    return runModalDialog(owner, IDD_TEXT_TO_SCRIPT, textToScriptDialogProc, settings);
}

int runAnalyzeMsgDialog(HWND owner, AnalyzeMsgSettings* settings) {
    return runModalDialog(owner, IDD_ANALYZE_MSG, analyzeMsgDialogProc, settings);
}

int runVoiceNumberingDialog(HWND owner, VoiceNumberingSettings* settings) {
    return runModalDialog(owner, IDD_VOICE_NUMBERING, voiceNumberingDialogProc, settings);
}

int runActingScriptDialog(HWND owner, ActingScriptChoice* choice) {
    // Starts at mode 0 with an empty table name, which is also what remains if the dialog is
    // cancelled at once.
    std::memset(choice, 0, sizeof *choice);
    return runModalDialog(owner, IDD_ACTING_SCRIPT, actingScriptDialogProc, choice);
}
