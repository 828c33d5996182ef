// The Path Generator: tables of numbers (lines, a sine arc, a lemniscate, a
// bicubic kernel) written as text for inclusion in program source.
#include <windows.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dialog_fields.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/modeless_dialog.h"
#include "core/open_questions.h"
#include "core/sjis_string.h"
#include "core/window_placement.h"
#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "shell/process_objects.h"
#include "tools/small_generators.h"
#include "tools/tool_window_frame.h"
#include "tools/tool_windows.h"

namespace {

const char* const PATH_GENERATOR_MESSAGES[] = {
    "Export",
    "Text File (*.txt)",
    "Export complete!!",
    "Line (float)",
    "Line (int)",
    "Sin (0 to 180 deg.)",
    "Lemniscate of Gerono",
    "Bi-Cubic",
    "Export failed!! The file could not be written.",
    "Export failed!! A table has at most %d lines.",
};

const char* const PATH_GENERATOR_CAPTION = "Path Generator";
const double PI = 3.14159265358979;
const float DEGREE = 0.0174532923847437f;
const int BICUBIC_LAST = 8192;

void appendLine(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void appendLine(std::string& text, const char* format, ...) {
    char line[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
    text += "\r\n";
}

void appendFloat(std::string& text, float value) { appendLine(text, "\t{%ff},", static_cast<double>(value)); }

// Rounded half away from zero, then truncated.
int roundAway(float value) { return static_cast<int>(value > 0.0f ? value + 0.5f : value - 0.5f); }

// value + 0.5 truncated; the float nearest to 2147483647 is 2^31, which
// would not convert, so the top end is held at the int's largest value.
int roundedInt(float value) {
    const float rounded = value + 0.5f;
    return rounded >= 2147483648.0f ? INT_MAX : static_cast<int>(rounded);
}

// Types 0 to 2: count values from one end of the range to the other; the
// sine arc rises to the far end and comes back.
void appendStraightOrArc(std::string& text, int type, int from, int to, int count) {
    const int rising = from < to;
    const int low = rising ? from : to;
    // Two ends far apart (-2000000000 to 2000000000) lie further apart than an int holds.
    const long long wide = rising ? static_cast<long long>(to) - from : static_cast<long long>(from) - to;
    const float span = static_cast<float>(wide);
    for (int i = 0; i < count; ++i) {
        // Counting down from the far end when the range falls, so the table
        // still runs from its first end to its second.
        const int k = rising ? i : count - 1 - i;
        float value;
        if (count == 1) {
            value = static_cast<float>(low);
        } else if (type == 2) {
            value = static_cast<float>(low + span * std::sin(PI * k / (count - 1)));
        } else {
            value = low + span * static_cast<float>(k) / static_cast<float>(count - 1);
        }
        if (type == 1) appendLine(text, "\t{%d},", roundedInt(value));
        else appendFloat(text, value);
    }
}

void appendLemniscate(std::string& text, int from, int to, float scale1, float scale2) {
    const int step = from < to ? 1 : -1;
    for (long long d = from;; d += step) {
        const float r = static_cast<float>(d) * DEGREE;
        const float x = scale1 * std::sin(r);
        const float y = scale2 * std::sin(r) * std::cos(r);
        appendLine(text, "\t{%d, %d},", roundAway(x * 4096.0f), roundAway(y * 4096.0f));
        if (d == to) break;
    }
}

// The cubic convolution kernel with a = -0.75, taken at 2 / i.
void appendBicubic(std::string& text) {
    for (int i = 0; i <= BICUBIC_LAST; ++i) {
        const double x = i == 0 ? 0.0 : 2.0 / i;
        double k;
        if (x <= 1.0) k = 1.25 * x * x * x - 2.25 * x * x + 1.0;
        else k = -0.75 * x * x * x + 3.75 * x * x - 6.0 * x + 3.0;
        appendLine(text, "\t%d,", static_cast<int>(k * 4096.0));
    }
}

}  // namespace

const char* pathGeneratorMessage(int n) { return PATH_GENERATOR_MESSAGES[n]; }

int buildPathText(int type, int from, int to, float scale1, float scale2, std::string& text) {
    text.clear();
    switch (type) {
    case 0:
    case 1:
    case 2:
        // A count that is no number or beyond the limit writes nothing.
        if (!(scale1 < PATH_LINE_LIMIT + 1.0f)) return 1;
        if (scale1 >= 1.0f) appendStraightOrArc(text, type, from, to, static_cast<int>(scale1));
        return 0;
    case 3:
        if (std::llabs(static_cast<long long>(to) - from) >= PATH_LINE_LIMIT) return 1;
        appendLemniscate(text, from, to, scale1, scale2);
        return 0;
    case 4: appendBicubic(text); return 0;
    default: return 1;
    }
}

namespace {

struct PathPreset {
    const char* from;
    const char* to;
    const char* scale1;
    const char* scale2;
};

const PathPreset PATH_PRESETS[PATH_TYPE_COUNT] = {
    {"0", "100", "60", "0"},     {"0", "100", "60", "0"},     {"0", "100", "60", "0"},
    {"0", "360", "1.0", "1.0"},  {"0", "360", "1.0", "1.0"},
};

void showPreset(HWND dialog, int type) {
    if (type < 0 || type >= PATH_TYPE_COUNT) return;
    SetDlgItemTextA(dialog, IDC_PATH_FROM, PATH_PRESETS[type].from);
    SetDlgItemTextA(dialog, IDC_PATH_TO, PATH_PRESETS[type].to);
    SetDlgItemTextA(dialog, IDC_PATH_SCALE_1, PATH_PRESETS[type].scale1);
    SetDlgItemTextA(dialog, IDC_PATH_SCALE_2, PATH_PRESETS[type].scale2);
}

int chosenType(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageA(dialog, IDC_PATH_TYPE, CB_GETCURSEL, 0, 0));
}

// OK: the file first, then the table of the chosen type.
void generatePath(HWND dialog) {
    char filter[128] = {};
    int used = std::snprintf(filter, sizeof filter, "%s", pathGeneratorMessage(1)) + 1;
    used += std::snprintf(filter + used, sizeof filter - used, "*.txt") + 1;
    used += std::snprintf(filter + used, sizeof filter - used, "All Files (*.*)") + 1;
    std::snprintf(filter + used, sizeof filter - used, "*.*");
    char file[PATH_SIZE] = {};
    if (chooseFile(dialog, 1, pathGeneratorMessage(0), file, filter, 1, "txt", nullptr) != 0) return;
    std::string text;
    int from = static_cast<int>(GetDlgItemInt(dialog, IDC_PATH_FROM, nullptr, TRUE));
    int to = static_cast<int>(GetDlgItemInt(dialog, IDC_PATH_TO, nullptr, TRUE));
    float scale1 = readFloatField(dialog, IDC_PATH_SCALE_1);
    float scale2 = readFloatField(dialog, IDC_PATH_SCALE_2);
    const int type = chosenType(dialog);
    if (type < 0 || type >= PATH_TYPE_COUNT) return;  // no type chosen: nothing to write
    // Nothing is written without a word: a table past its limit or a file
    // that cannot be written (a folder of that name) is said.
    std::string failure;
    if (buildPathText(type, from, to, scale1, scale2, text) != 0) {
        char limit[128];
        std::snprintf(limit, sizeof limit, pathGeneratorMessage(9), PATH_LINE_LIMIT);
        failure = limit;
    } else if (replaceFileContents(file, text.data(), text.size()) != 0) {
        failure = std::string(file) + "\n\n" + pathGeneratorMessage(8);
    }
    if (!failure.empty()) {
        showMessageBox(dialog, failure.c_str(), PATH_GENERATOR_CAPTION, MB_OK | MB_ICONWARNING);
        return;
    }
    showMessageBox(dialog, pathGeneratorMessage(2), PATH_GENERATOR_CAPTION, MB_OK | MB_ICONINFORMATION);
}

INT_PTR CALLBACK pathGeneratorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        enterToolWindow(SLOT_PATH_GENERATOR, dialog, IDM_TOOL_PATH_GENERATOR);
        placeWindow(mainWindow, dialog, 0, 0, PLACE_CLIENT_ORIGIN);
        for (int type = 0; type < PATH_TYPE_COUNT; ++type)
            SendDlgItemMessageA(dialog, IDC_PATH_TYPE, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(pathGeneratorMessage(3 + type)));
        SendDlgItemMessageA(dialog, IDC_PATH_TYPE, CB_SETCURSEL, 0, 0);
        showPreset(dialog, 0);
        // Loading and saving settings have no function.
        EnableWindow(GetDlgItem(dialog, IDC_PATH_LOAD), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_PATH_SAVE), FALSE);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: generatePath(dialog); return TRUE;
        case IDCANCEL: leaveToolWindow(SLOT_PATH_GENERATOR, dialog, IDM_TOOL_PATH_GENERATOR); return TRUE;
        case IDC_PATH_TYPE:
            if (HIWORD(wParam) == CBN_SELCHANGE) showPreset(dialog, chosenType(dialog));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

int openPathGenerator() { return openToolDialog(SLOT_PATH_GENERATOR, IDD_PATH_GENERATOR, pathGeneratorDialogProc, 0); }
