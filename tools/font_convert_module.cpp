// The Font Convert Module window: 32 font projects and the conversion, run
// on a worker thread behind a small progress dialog. The conversion draws in
// a surface engine and text renderer of its own, so the viewer's frame tick
// and commands never meet it on the viewer's surfaces.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/dialog_fields.h"
#include "core/file_system.h"
#include "core/gdi_font.h"
#include "core/modeless_dialog.h"
#include "core/open_questions.h"
#include "core/sjis_string.h"
#include "core/window_placement.h"
#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "surface/text_renderer.h"
#include "tools/font_converter.h"
#include "tools/tool_window_frame.h"
#include "tools/tool_windows.h"

namespace {

const char CAPTION[] = "ZEQ32";

struct RangeBox {
    int id;
    int bit;
};

const RangeBox RANGE_BOXES[] = {
    {IDC_FONT_RANGE_LATIN, CHAR_RANGE_LATIN},         {IDC_FONT_RANGE_KANA, CHAR_RANGE_KANA},
    {IDC_FONT_RANGE_NON_KANJI, CHAR_RANGE_NON_KANJI}, {IDC_FONT_RANGE_KANJI_1, CHAR_RANGE_KANJI_1},
    {IDC_FONT_RANGE_KANJI_2, CHAR_RANGE_KANJI_2},     {IDC_FONT_RANGE_LATIN_EXT, CHAR_RANGE_LATIN_EXT},
};

// The window's state besides the controls. One window at a time.
struct FontConvertWindow {
    FontProjects projects;
    // Of the font last chosen or shown: they have no control of their own.
    std::uint8_t pitchAndFamily;
    std::uint8_t charset;
    HWND window;
    HWND progress;
    ToolJob job;
    // What the running conversion was asked for, read from the controls
    // before it started.
    FontProjectSlot request;
    int exportTexture;
    // What it ended with, read once its worker is done.
    FontConversionOutcome outcome;
};

FontConvertWindow state;

int currentSlotNumber(HWND dialog) {
    int slot = 0;
    clampIntField(dialog, IDC_FONT_SLOT, 0, FONT_PROJECT_COUNT - 1, &slot);
    return slot;
}

int fieldInt(HWND dialog, int id) { return static_cast<int>(GetDlgItemInt(dialog, id, nullptr, TRUE)); }

void updatePixels(HWND dialog) {
    SetDlgItemInt(dialog, IDC_FONT_PIXELS, static_cast<UINT>(pointsToPixels(nullptr, fieldInt(dialog, IDC_FONT_POINTS), 0)),
                  TRUE);
}

void updateConvertButton(HWND dialog) {
    int ready = GetWindowTextLengthA(GetDlgItem(dialog, IDC_FONT_FACE)) > 0 &&
                GetWindowTextLengthA(GetDlgItem(dialog, IDC_FONT_OUTPUT)) > 0;
    EnableWindow(GetDlgItem(dialog, IDOK), ready);
}

void showSlot(HWND dialog, int number) {
    const FontProjectSlot& slot = state.projects.slots[number];
    SetDlgItemTextA(dialog, IDC_FONT_FACE, slot.faceName);
    SetDlgItemInt(dialog, IDC_FONT_POINTS, static_cast<UINT>(slot.pointSize), TRUE);
    SetDlgItemInt(dialog, IDC_FONT_WEIGHT, static_cast<UINT>(slot.weight), TRUE);
    setButtonChecked(dialog, IDC_FONT_ITALIC, slot.italic);
    SetDlgItemTextA(dialog, IDC_FONT_OUTPUT, slot.outputFile);
    setButtonChecked(dialog, IDC_FONT_EXPORT_BMP, slot.exportBmp);
    for (const RangeBox& box : RANGE_BOXES) setButtonChecked(dialog, box.id, (slot.rangeMask & box.bit) != 0);
    SetDlgItemInt(dialog, IDC_FONT_PER_ROW, static_cast<UINT>(slot.glyphsPerRow), TRUE);
    SetDlgItemInt(dialog, IDC_FONT_MARGIN_LEFT, static_cast<UINT>(slot.marginLeft), TRUE);
    SetDlgItemInt(dialog, IDC_FONT_MARGIN_TOP, static_cast<UINT>(slot.marginTop), TRUE);
    SetDlgItemInt(dialog, IDC_FONT_MARGIN_RIGHT, static_cast<UINT>(slot.marginRight), TRUE);
    SetDlgItemInt(dialog, IDC_FONT_MARGIN_BOTTOM, static_cast<UINT>(slot.marginBottom), TRUE);
    state.pitchAndFamily = slot.pitchAndFamily;
    state.charset = slot.charset;
    updatePixels(dialog);
    updateConvertButton(dialog);
}

// 1 when the face name or the file does not fit: it is named and out is left as it was.
int readSlot(HWND dialog, FontProjectSlot& out) {
    FontProjectSlot slot;
    std::memset(&slot, 0, sizeof slot);
    if (takeWholeField(dialog, IDC_FONT_FACE, "Font - name", slot.faceName, sizeof slot.faceName, CAPTION) != 0 ||
        takeWholeField(dialog, IDC_FONT_OUTPUT, "File - name", slot.outputFile, sizeof slot.outputFile, CAPTION) != 0)
        return 1;
    slot.pointSize = fieldInt(dialog, IDC_FONT_POINTS);
    slot.weight = fieldInt(dialog, IDC_FONT_WEIGHT);
    slot.italic = isButtonChecked(dialog, IDC_FONT_ITALIC);
    slot.pitchAndFamily = state.pitchAndFamily;
    slot.charset = state.charset;
    slot.exportBmp = isButtonChecked(dialog, IDC_FONT_EXPORT_BMP);
    for (const RangeBox& box : RANGE_BOXES)
        if (isButtonChecked(dialog, box.id)) slot.rangeMask |= box.bit;
    slot.glyphsPerRow = fieldInt(dialog, IDC_FONT_PER_ROW);
    slot.marginLeft = fieldInt(dialog, IDC_FONT_MARGIN_LEFT);
    slot.marginTop = fieldInt(dialog, IDC_FONT_MARGIN_TOP);
    slot.marginRight = fieldInt(dialog, IDC_FONT_MARGIN_RIGHT);
    slot.marginBottom = fieldInt(dialog, IDC_FONT_MARGIN_BOTTOM);
    out = slot;
    return 0;
}

// The job: convert, then the BMP and the texture pages when asked for.
int runFontConversion(int) {
    runFontConversionJob(state.request, state.exportTexture, state.progress, &state.outcome);
    endJobDialog(state.progress, state.outcome.result != 0 ? 1 : 0);
    return 0;
}

void convert(HWND dialog) {
    // Enter reaches here while Convert is grey.
    if (!IsWindowEnabled(GetDlgItem(dialog, IDOK)) || state.job.exists()) return;
    // The job writes on its own thread: the output is named whole before it
    // starts, a relative name the start folder's.
    if (readSlot(dialog, state.request) != 0 ||
        makeFieldNameWhole(dialog, "File - name", state.request.outputFile, sizeof state.request.outputFile,
                           CAPTION) != 0)
        return;
    state.exportTexture = isButtonChecked(dialog, IDC_FONT_EXPORT_TEXTURE);
    state.window = dialog;
    state.outcome = FontConversionOutcome();
    // A close asked during the conversion waits until its message is read.
    WorkHold work;
    runJobDialog(dialog, IDD_FONT_CONVERT_PROGRESS, PLACE_CLIENT_ORIGIN | PLACE_CENTRE, &state.job, runFontConversion,
                 &state.progress);
    // A worker that never started leaves the outcome a failure.
    const std::string text = fontConversionMessage(state.outcome);
    if (!text.empty()) showMessageBox(dialog, text.c_str(), CAPTION, MB_OK | MB_ICONWARNING);
}

void chooseFont(HWND dialog) {
    LOGFONTW font;
    std::memset(&font, 0, sizeof font);
    char face[128] = {};
    // A name that does not fit, or that the code page cannot spell, starts
    // the chooser from no face.
    readWholeField(dialog, IDC_FONT_FACE, face, sizeof face);
    char start[LF_FACESIZE];
    fitFaceName(start, face);
    MultiByteToWideChar(CP_ACP, 0, start, -1, font.lfFaceName, LF_FACESIZE);
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    font.lfWeight = fieldInt(dialog, IDC_FONT_WEIGHT);
    font.lfItalic = static_cast<BYTE>(isButtonChecked(dialog, IDC_FONT_ITALIC));
    font.lfPitchAndFamily = state.pitchAndFamily;
    font.lfCharSet = state.charset;
    CHOOSEFONTW choose;
    std::memset(&choose, 0, sizeof choose);
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = dialog;
    choose.lpLogFont = &font;
    choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_NOVERTFONTS | CF_INACTIVEFONTS;
    {
        QuestionHold question;
        if (!ChooseFontW(&choose)) return;
    }
    // Read through the ANSI chooser, a face the code page cannot spell comes
    // back as a look-alike, which may be another installed font.
    char chosen[sizeof face];
    if (spellSystemName(font.lfFaceName, chosen, sizeof chosen) != 0) {
        const std::wstring text = unspellableFontText(font.lfFaceName, firstUnspellableChar(font.lfFaceName, 0));
        showWideMessageBox(dialog, text.c_str(), CAPTION, MB_OK | MB_ICONWARNING);
        return;
    }
    SetDlgItemTextA(dialog, IDC_FONT_FACE, chosen);
    SetDlgItemInt(dialog, IDC_FONT_POINTS, static_cast<UINT>(choose.iPointSize / 10), TRUE);
    SetDlgItemInt(dialog, IDC_FONT_WEIGHT, static_cast<UINT>(font.lfWeight), TRUE);
    setButtonChecked(dialog, IDC_FONT_ITALIC, font.lfItalic ? 1 : 0);
    state.pitchAndFamily = font.lfPitchAndFamily;
    state.charset = font.lfCharSet;
    updateConvertButton(dialog);
}

void chooseOutput(HWND dialog) {
    static const char FILTER[] = "フォント ファイル (*.fnt)\0*.fnt\0すべてのファイル (*.*)\0*.*\0";
    char file[PATH_SIZE] = {};
    readWholeField(dialog, IDC_FONT_OUTPUT, file, sizeof file);
    if (chooseFile(dialog, 1, fontConvertMessage(0), file, FILTER, 1, "fnt", nullptr) == 0)
        SetDlgItemTextA(dialog, IDC_FONT_OUTPUT, file);
}

void saveSlot(HWND dialog) {
    if (readSlot(dialog, state.projects.slots[currentSlotNumber(dialog)]) != 0) return;
    char path[PATH_SIZE] = "";
    if (saveFontProjects(programFolder(), state.projects, path) != 0) tellSettingsNotSaved(dialog, CAPTION, path);
    else showMessageBox(dialog, fontConvertMessage(1), CAPTION, MB_OK | MB_ICONINFORMATION);
}

void close(HWND dialog) {
    state.job.finish();
    state.projects.currentSlot = static_cast<std::uint32_t>(currentSlotNumber(dialog));
    char path[PATH_SIZE] = "";
    int failed = saveFontProjects(programFolder(), state.projects, path);
    state.window = nullptr;
    leaveToolWindow(SLOT_FONT_CONVERT, dialog, IDM_TOOL_FONT_CONVERT);
    // Said once the window is gone: a file that cannot be written must not
    // keep the user in it.
    if (failed) tellSettingsNotSavedOnClose(CAPTION, path);
}

void onInit(HWND dialog) {
    enterToolWindow(SLOT_FONT_CONVERT, dialog, IDM_TOOL_FONT_CONVERT);
    state.window = dialog;
    loadFontProjects(programFolder(), state.projects);
    const int current = static_cast<int>(state.projects.currentSlot);
    CreateUpDownControl(WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS, 0, 0,
                        0, 0, dialog, IDC_FONT_SLOT_SPIN, appInstance ? appInstance : GetModuleHandleA(nullptr),
                        GetDlgItem(dialog, IDC_FONT_SLOT), FONT_PROJECT_COUNT - 1, 0, current);
    SetDlgItemInt(dialog, IDC_FONT_SLOT, static_cast<UINT>(current), TRUE);
    showSlot(dialog, current);
}

// Half-width kana and the Latin extension share the byte values 0xA0 to 0xFF.
void keepExclusive(HWND dialog, int clicked, int other) {
    if (isButtonChecked(dialog, clicked)) setButtonChecked(dialog, other, 0);
}

INT_PTR onCommand(HWND dialog, int id, int notification) {
    switch (id) {
    case IDOK: convert(dialog); return TRUE;
    case IDCANCEL: close(dialog); return TRUE;
    case IDC_FONT_SAVE: saveSlot(dialog); return TRUE;
    case IDC_FONT_CHOOSE_FACE: chooseFont(dialog); return TRUE;
    case IDC_FONT_CHOOSE_OUTPUT: chooseOutput(dialog); return TRUE;
    case IDC_FONT_SLOT:
        if (notification == EN_CHANGE) currentSlotNumber(dialog);
        return TRUE;
    case IDC_FONT_POINTS: updatePixels(dialog); return TRUE;
    case IDC_FONT_FACE:
    case IDC_FONT_OUTPUT:
        if (notification == EN_CHANGE) updateConvertButton(dialog);
        return TRUE;
    case IDC_FONT_RANGE_KANA: keepExclusive(dialog, IDC_FONT_RANGE_KANA, IDC_FONT_RANGE_LATIN_EXT); return TRUE;
    case IDC_FONT_RANGE_LATIN_EXT: keepExclusive(dialog, IDC_FONT_RANGE_LATIN_EXT, IDC_FONT_RANGE_KANA); return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK fontConvertModuleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: onInit(dialog); return TRUE;
    case WM_COMMAND: return onCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_VSCROLL:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_FONT_SLOT_SPIN))
            showSlot(dialog, currentSlotNumber(dialog));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int openFontConvertModule() {
    return openToolDialog(SLOT_FONT_CONVERT, IDD_FONT_CONVERT, fontConvertModuleDialogProc, 0);
}
