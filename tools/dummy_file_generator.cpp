// The Dummy File Generator: a zero-filled file of a given size, and numbered
// copies of a file.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/dialog_fields.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/modeless_dialog.h"
#include "core/open_questions.h"
#include "core/sjis_string.h"
#include "core/window_placement.h"
#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "tools/small_generators.h"
#include "tools/tool_window_frame.h"
#include "tools/tool_windows.h"

namespace {

// Writes a zero-filled file of a chosen size and copies a source file to a run of numbered names
// beside it, both driven from one dialog. The O.K. button reads the fields, refuses a dummy file
// that would land on the source or on one of its copies, then writes the zeros and after them the
// copies. The collision check and the copying build their names with the same function, so they
// agree on which files are touched. A copy that fails is recorded in a report and the run goes on.
const char* const DUMMY_FILE_MESSAGES[] = {
    "出力ファイルを選択",
    "ダミー ファイルの生成に失敗しました。",
    "ダミー ファイルを生成しました。",
    "すべてのファイル (*.*)",
    "複製元のファイルを選択",
};

const char DUMMY_CAPTION[] = "Dummy File Generator";
// This bounds both the zero buffer in memory and the length of a single write.
const unsigned int DUMMY_PIECE_BYTES = 32u * 1024 * 1024;
// 2097151 * 1024 is 2147482624, the largest whole number of kilobytes below 2 GB; 2047 is the same
// bound in megabytes.
const long long KILOBYTE_LIMIT = 2097151;
const long long MEGABYTE_LIMIT = 2047;

}  // namespace

// The index is used unchecked, so callers must stay within 0 to 4, and the order of the table is
// part of the contract.
const char* dummyFileMessage(int n) { return DUMMY_FILE_MESSAGES[n]; }

// Negative values become 0. A size in bytes has no upper limit here.
long long clampDummySize(long long value, int unit) {
    if (value < 0) return 0;
    if (unit == DUMMY_KILOBYTES && value > KILOBYTE_LIMIT) return KILOBYTE_LIMIT;
    if (unit == DUMMY_MEGABYTES && value > MEGABYTE_LIMIT) return MEGABYTE_LIMIT;
    return value;
}

// Clamping comes before the multiplication: 3000 megabytes become 2047, which gives 2146435072
// bytes.
long long dummyFileBytes(long long value, int unit) {
    long long size = clampDummySize(value, unit);
    if (unit == DUMMY_KILOBYTES) return size * 1024;
    if (unit == DUMMY_MEGABYTES) return size * 1048576;
    return size;
}

int writeDummyFile(const char* path, long long size) {
    // The file handle's offsets are 32-bit.
    if (size < 0 || size > 0xFFFFFFFFll) return 1;
    std::vector<unsigned char> zeros;
    // A size of 0 makes the piece 0 as well; the loop below then never starts and an empty file is
    // committed.
    const unsigned int piece = size < DUMMY_PIECE_BYTES ? static_cast<unsigned int>(size) : DUMMY_PIECE_BYTES;
    if (!tryResize(zeros, piece)) return 1;
    FileReplacement out(path);
    if (out.create() != 0) return 1;
    for (long long offset = 0; offset < size; offset += piece) {
        long long left = size - offset;
        // The last piece is cut to what is left: 70 MB goes out as 32, 32 and 6.
        unsigned int n = left < piece ? static_cast<unsigned int>(left) : piece;
        if (out.write(zeros.data(), static_cast<unsigned int>(offset), n) != 0) return 1;
        // Gigabytes are written without holding up the rest of the system.
        Sleep(1);
    }
    // Reached only after every piece was written; the early returns above leave without a commit.
    return out.commit();
}

namespace {

// The copy's whole name, also one past PATH_SIZE, so that it can be named.
std::string fullCopyName(const char* source, const char* prefix, int digits, long long v) {
    char folder[PATH_SIZE], extension[PATH_SIZE], number[32];
    // Beside the source, also when '/' separates its folders; the extension
    // is the name's own (empty without one), never a folder's.
    fileFolderOf(folder, source);
    nameExtensionOf(extension, source, 0);
    // With 4 digits, 7 becomes 0007; any other digit count takes the second form, where 7 becomes
    // 00070. The widths are minimums, so larger numbers simply grow longer. The product is
    // computed in long long and cannot overflow for int ranges.
    if (digits == 4) std::snprintf(number, sizeof number, "%04lld", v);
    else std::snprintf(number, sizeof number, "%05lld", v * 10);
    return std::string(folder) + prefix + number + extension;
}

int copyFault(const char* name, const char* source) {
    // INVALID_FILE_ATTRIBUTES has all bits set, so each flag test below must rule it out first.
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return COPY_FOLDER;
    // Tested before the read-only flag, so a read-only source is reported as the source itself.
    if (sameFile(name, source)) return COPY_IS_SOURCE;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return COPY_READ_ONLY;
    return COPY_NOT_WRITTEN;
}

const char* copyFaultText(int fault) {
    switch (fault) {
    case COPY_READ_ONLY: return "読み取り専用のファイルがあります。";
    case COPY_FOLDER: return "同じ名前のフォルダーがあります。";
    case COPY_IS_SOURCE: return "複製元のファイルそのものです。";
    case COPY_NAME_TOO_LONG: return "パスが長すぎます。";
    default: return "ファイルを書き込めませんでした (複製元を読めないか、使用中か、ディスクがいっぱいです)。";
    }
}

}  // namespace

// out must have room for PATH_SIZE characters. A name of exactly PATH_SIZE is refused too, because
// its terminator would not fit, and out is then left empty.
int numberedCopyName(char* out, const char* source, const char* prefix, int digits, long long v) {
    const std::string name = fullCopyName(source, prefix, digits, v);
    if (name.size() >= static_cast<size_t>(PATH_SIZE)) {
        out[0] = 0;
        return 1;
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    return 0;
}

NumberedCopyReport copyNumberedFiles(const char* source, const char* prefix, int digits, int first, int last) {
    NumberedCopyReport report;
    // The counter is wider than the int bounds, so a last of INT_MAX still ends the loop. When
    // first is above last nothing is copied and the report stays empty.
    for (long long v = first; v <= last; ++v) {
        char name[PATH_SIZE];
        int fault;
        // The length fault is settled here because name is empty in that case and could not be
        // examined by copyFault.
        if (numberedCopyName(name, source, prefix, digits, v) != 0) fault = COPY_NAME_TOO_LONG;
        else if (copyFile(name, source) == 0) continue;
        else fault = copyFault(name, source);
        // A range of millions that all fail is counted, not kept.
        if (report.named.size() < NAMED_COPY_FAILURES)
            report.named.push_back({fullCopyName(source, prefix, digits, v), fault});
        // Counts every failure, whether or not its name was kept, so the message can tell how many
        // were left out.
        ++report.notWritten;
    }
    return report;
}

std::string numberedCopyFailureText(const NumberedCopyReport& report, int dummyWritten) {
    std::string text = dummyWritten ? "ダミー ファイルは生成しましたが、次の連番ファイルは複製できませんでした。"
                                    : "次の連番ファイルは複製できませんでした。";
    for (const NumberedCopyFailure& failure : report.named)
        text += "\n\n" + failure.path + "\n" + copyFaultText(failure.fault);
    // If 12 copies failed and 5 of them were kept by name, this gives 7.
    const long long others = report.notWritten - static_cast<long long>(report.named.size());
    if (others > 0) {
        char more[128];
        std::snprintf(more, sizeof more, "\n\nほかに %lld 個のファイルも複製できませんでした。", others);
        text += more;
    }
    return text;
}

int dummyFileMeetsCopies(const char* output, const char* source, const char* prefix, int digits, int first,
                         int last) {
    // Without an output or a source there are no two files that could meet.
    if (!output[0] || !source[0]) return 0;
    if (sameFile(output, source)) return 1;
    // The copies go beside the source.
    char outputFolder[PATH_SIZE], sourceFolder[PATH_SIZE];
    // Different folders settle the question without walking the range. If either folder cannot be
    // determined, the walk decides.
    if (fileFolderOf(outputFolder, output) == 0 && fileFolderOf(sourceFolder, source) == 0 &&
        !sameFile(outputFolder, sourceFolder))
        return 0;
    // Names too long to build are passed over, since copying refuses them as well.
    for (long long v = first; v <= last; ++v) {
        char name[PATH_SIZE];
        if (numberedCopyName(name, source, prefix, digits, v) == 0 && sameFile(output, name)) return 1;
    }
    return 0;
}

namespace {

int chosenUnit(HWND dialog) {
    if (isButtonChecked(dialog, IDC_DUMMY_BYTES)) return DUMMY_BYTES;
    if (isButtonChecked(dialog, IDC_DUMMY_KILOBYTES)) return DUMMY_KILOBYTES;
    // Megabytes also stand for the case where no unit button is checked.
    return DUMMY_MEGABYTES;
}

long long sizeFieldValue(HWND dialog) {
    BOOL isNumber = FALSE;
    int value = static_cast<int>(GetDlgItemInt(dialog, IDC_DUMMY_SIZE, &isNumber, TRUE));
    // Text that is not a number, or does not fit an int, counts as 0.
    return isNumber ? value : 0;
}

void clampSizeField(HWND dialog) {
    long long value = sizeFieldValue(dialog);
    long long bound = clampDummySize(value, chosenUnit(dialog));
    // Setting the text raises EN_CHANGE and enters this function again; the value then equals its
    // bound, which ends the recursion. Writing it unconditionally would never settle.
    if (bound != value) SetDlgItemInt(dialog, IDC_DUMMY_SIZE, static_cast<UINT>(bound), TRUE);
}

// The O.K. button: the dummy file, then the copies.
void generateDummyFiles(HWND dialog) {
    char output[PATH_SIZE] = {}, source[PATH_SIZE] = {}, prefix[PATH_SIZE] = {};
    // A value that does not fit is refused whole: cut, it could name another
    // file. A relative name is the start folder's.
    if (takeWholeName(dialog, IDC_DUMMY_OUTPUT, "出力ファイル", output, sizeof output, DUMMY_CAPTION) != 0 ||
        takeWholeName(dialog, IDC_DUMMY_SOURCE, "複製元のファイル", source, sizeof source, DUMMY_CAPTION) != 0 ||
        takeWholeField(dialog, IDC_DUMMY_PREFIX, "接頭語", prefix, sizeof prefix, DUMMY_CAPTION) != 0)
        return;
    BOOL ok = FALSE;
    int digits = static_cast<int>(GetDlgItemInt(dialog, IDC_DUMMY_DIGITS, &ok, TRUE));
    // An empty source, or a digit count that is unreadable or not positive, turns the copying off
    // and leaves only the dummy file.
    const bool copies = source[0] && ok && digits > 0;
    // No success flag is asked for, so an unreadable bound counts as 0.
    int first = static_cast<int>(GetDlgItemInt(dialog, IDC_DUMMY_FIRST, nullptr, TRUE));
    int last = static_cast<int>(GetDlgItemInt(dialog, IDC_DUMMY_LAST, nullptr, TRUE));
    // The zeros would take the place of the file to copy, or of a copy.
    if (copies && dummyFileMeetsCopies(output, source, prefix, digits, first, last)) {
        showMessageBox(dialog, sameFileRefusal(output).c_str(), DUMMY_CAPTION, MB_OK | MB_ICONWARNING);
        return;
    }
    // An empty output skips the zeros, so copies can be made alone.
    if (output[0]) {
        // The unit may have changed after the field was clamped: the size is
        // taken within the unit's limit again.
        long long size = dummyFileBytes(sizeFieldValue(dialog), chosenUnit(dialog));
        if (writeDummyFile(output, size) != 0) {
            showMessageBox(dialog, dummyFileMessage(1), DUMMY_CAPTION, MB_OK | MB_ICONWARNING);
            // After a failed dummy file the copies are not attempted.
            return;
        }
    }
    if (copies) {
        const NumberedCopyReport report = copyNumberedFiles(source, prefix, digits, first, last);
        if (report.notWritten) {
            showMessageBox(dialog, numberedCopyFailureText(report, output[0] != 0).c_str(), DUMMY_CAPTION,
                           MB_OK | MB_ICONWARNING);
            return;
        }
    }
    showMessageBox(dialog, dummyFileMessage(2), DUMMY_CAPTION, MB_OK | MB_ICONINFORMATION);
}

// "..." of either file: the save chooser for the dummy file, the open chooser for the source.
void chooseInto(HWND dialog, int field, int save) {
    char filter[64] = {};
    const char* name = dummyFileMessage(3);
    size_t length = std::strlen(name);
    std::memcpy(filter, name, length);
    // The pattern goes after the name's terminator, and its 4 bytes include its own. The zeroed
    // rest of the buffer supplies the extra NUL that ends a filter list.
    std::memcpy(filter + length + 1, "*.*", 4);
    char file[PATH_SIZE] = {};
    // A value that does not fit starts the chooser empty.
    if (save) readWholeField(dialog, field, file, sizeof file);
    const char* title = dummyFileMessage(save ? 0 : 4);
    // The field keeps its text unless the chooser returns 0.
    if (chooseFile(dialog, save, title, file, filter, 1, nullptr, nullptr) == 0) SetDlgItemTextA(dialog, field, file);
}

INT_PTR CALLBACK dummyFileGeneratorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        enterToolWindow(SLOT_DUMMY_FILE, dialog, IDM_TOOL_DUMMY_FILE_GENERATOR);
        placeWindow(mainWindow, dialog, 0, 0, PLACE_CLIENT_ORIGIN);
        // These defaults give the plain four-digit numbering and, with first and last both 0, a
        // single copy numbered 0000 once a source is named.
        SetDlgItemInt(dialog, IDC_DUMMY_DIGITS, 4, TRUE);
        SetDlgItemInt(dialog, IDC_DUMMY_FIRST, 0, TRUE);
        SetDlgItemInt(dialog, IDC_DUMMY_LAST, 0, TRUE);
        setButtonChecked(dialog, IDC_DUMMY_MEGABYTES, 1);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: generateDummyFiles(dialog); return TRUE;
        // Slot and menu id must match those given to enterToolWindow when the dialog was set up.
        case IDCANCEL: leaveToolWindow(SLOT_DUMMY_FILE, dialog, IDM_TOOL_DUMMY_FILE_GENERATOR); return TRUE;
        case IDC_DUMMY_CHOOSE_OUTPUT: chooseInto(dialog, IDC_DUMMY_OUTPUT, 1); return TRUE;
        case IDC_DUMMY_CHOOSE_SOURCE: chooseInto(dialog, IDC_DUMMY_SOURCE, 0); return TRUE;
        case IDC_DUMMY_SIZE:
            // Only a change of the text clamps the size; other notifications from the field are
            // just marked as handled.
            if (HIWORD(wParam) == EN_CHANGE) clampSizeField(dialog);
            return TRUE;
        }
        break;
    }
    // FALSE leaves other messages and unknown commands to the dialog manager.
    return FALSE;
}

}  // namespace

int openDummyFileGenerator() {
    return openToolDialog(SLOT_DUMMY_FILE, IDD_DUMMY_FILE, dummyFileGeneratorDialogProc, 0);
}
