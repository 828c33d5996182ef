/*
 * Builds the viewer's Japanese texts and shows some of them in message boxes. A table entry's
 * number selects its text and its kind, the kind selects buttons and icon, and the button pressed
 * is reduced to an answer. The other builders set a path, label or count into a sentence; a null
 * path, name or label reads as empty. The field functions read a dialog field and, when its value
 * cannot be used, show the matching refusal and return 1. Narrow texts are Shift_JIS, while those
 * that may show a character outside it are built as wide strings.
 */
#include "shell/messages.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "core/dialog_fields.h"
#include "core/file_system.h"
#include "core/open_questions.h"
#include "core/sjis_string.h"
#include "formats/codec_support.h"

// Shift_JIS once compiled; "\0" parts are the filters' inner NULs, and the
// literal's own NUL ends each filter with the double NUL the file dialogs want.
static const char* const MESSAGES[VIEWER_MESSAGE_COUNT] = {
    /*  0 */ "開く",
    /*  1 */ "別名で保存",
    /*  2 */ "変更をセーブしますか？",
    /*  3 */ "セーブに失敗しました。",
    /*  4 */ "保存できないピクセル フォーマットです。\n別名で保存してください。",
    /*  5 */ "ファイルが削除できませんでした。",
    /*  6 */ "指定されたファイルは既に存在します。\n別の名前を指定してください。",
    /*  7 */ "コピー先のフォルダーを選択してください。",
    /*  8 */ "コピー先のフォルダーには、既に同じファイルが存在します。\nファイルを上書きしますか？",
    /*  9 */ "移動先のフォルダーを選択してください。",
    /* 10 */ "移動先のフォルダーには、既に同じファイルが存在します。\nファイルを上書きしますか？",
    /* 11 */ "項目",
    /* 12 */ "情報",
    /* 13 */ "オフセット",
    /* 14 */ "バッチ設定を開く",
    /* 15 */ "バッチ設定を保存する",
    /* 16 */ "対象の画像のあるフォルダーを選択してください。",
    /* 17 */ "バッチ処理が完了しました。",
    /* 18 */ "バッチ処理の対象の画像が見つかりませんでした。",
    /* 19 */ "バッチ処理でエラーが発生しました。\n処理を中断しますか？",
    /* 20 */ "保存先のフォルダーを選択してください。",
    /* 21 */ "アーカイブ内の画像を開けませんでした。",
    /* 22 */ "アーカイブ内の画像を開けませんでした。",
    /* 23 */ "アーカイブ内の画像を保存できませんでした。",
    /* 24 */ "αチャンネル操作 - インポート",
    /* 25 */ "画像のサイズが RGB チャンネルと異なる為、使用できません。",
    /* 26 */ "結合する画像を選択してください。",
    /* 27 */ "結合する画像のあるフォルダーを選択してください。",
    /* 28 */ "撮影情報 なし",
    /* 29 */ "背景に表示する画像を選択してください。",
    /* 30 */ "削除するファイルのあるフォルダーを選択してください。",
    /* 31 */ "Mac 固有ファイルを削除しました。",
    /* 32 */ "写真の転送先フォルダーを選択してください。",
    /* 33 */ "デジタル カメラの場所が設定されていません。\n環境設定で設定してください。",
    /* 34 */ "デジタル カメラの機種が設定されていません。\n設定しますか？",
    /* 35 */ "転送先",
    /* 36 */ "転送の開始処理を行っています。",
    /* 37 */ "写真を転送しています　(すべてコピー)",
    /* 38 */ "写真を転送しています　(すべて移動)",
    /* 39 */ "転送の終了処理を行っています。",
    /* 40 */ "プラグイン フォルダーを設定してください。",
    /* 41 */ "画像編集ツールが設定されていません。",
    /* 42 */ "画像編集ツールが設定されていません。",
    /* 43 */ "バイナリー エディターが設定されていません。",
    /* 44 */ "プラグインの場所を選択してください。",
    /* 45 */ "画像編集ツールを選択してください。",
    /* 46 */ "画像編集ツールを選択してください。",
    /* 47 */ "バイナリー エディターを選択してください。",
    /* 48 */ "テキスト エディターを選択してください。",
    /* 49 */ "シェーダー コンパイラーを選択してください。",
    /* 50 */ "バッチ設定ファイル (*.batch)\0*.batch\0すべてのファイル (*.*)\0*.*\0",
    /* 51 */ "実行ファイル (*.exe)\0*.exe\0すべてのファイル (*.*)\0*.*\0",
    /* 52 */ "α",
    /* 53 */ "バイト",
    /* 54 */ "秒",
    /* 55 */ "フレーム",
    /* 56 */ "すべての画像",
    /* 57 */ "すべてのファイル",
    /* 58 */ "<新規作成>",
    /* 59 */ "<モニターの調整>",
};

// The pointer is into static storage, so nobody frees it. Entries 50 and 51 must be handed on as
// this pointer: strlen or a std::string copy stops at the first inner NUL and loses the patterns.
const char* viewerMessage(int n) { return MESSAGES[n]; }

// Must stay in step with the table. A question missing from these cases would fall to MESSAGE_NONE
// and show with a lone OK button, whose IDOK questionAnswer turns into ANSWER_NONE, so the user
// could never agree.
int viewerMessageKind(int n) {
    switch (n) {
    case 2: case 8: case 10:
        return MESSAGE_QUESTION;
    case 19: case 34:
        return MESSAGE_QUESTION_WARNING;
    case 3: case 4: case 5: case 6: case 18: case 21: case 22: case 23: case 25:
    case 40: case 41: case 42: case 43:
        return MESSAGE_FAILURE;
    case 17: case 31:
        return MESSAGE_COMPLETION;
    default:
        return MESSAGE_NONE;
    }
}

unsigned int messageKindStyle(int kind) {
    switch (kind) {
    case MESSAGE_QUESTION: return MB_YESNO | MB_ICONQUESTION;
    case MESSAGE_QUESTION_WARNING: return MB_YESNO | MB_ICONEXCLAMATION;
    case MESSAGE_COMPLETION: return MB_OK | MB_ICONINFORMATION;
    default: return MB_OK | MB_ICONEXCLAMATION;
    }
}

const char* messageCaption() { return LM_BUILD_TAG; }

int showViewerMessage(HWND owner, int n) {
    return showMessageBox(owner, viewerMessage(n), messageCaption(),
                          messageKindStyle(viewerMessageKind(n)));
}

// IDOK lands in the default too, so a yes or no can come only from the two question kinds, entries
// 2, 8, 10, 19 and 34 of the table.
int questionAnswer(int pressed) {
    switch (pressed) {
    case IDYES: return ANSWER_YES;
    case IDNO: return ANSWER_NO;
    default: return ANSWER_NONE;
    }
}

int askViewerQuestion(HWND owner, int n) { return questionAnswer(showViewerMessage(owner, n)); }

int askQuestion(HWND owner, const char* text) {
    return questionAnswer(showMessageBox(owner, text, messageCaption(), messageKindStyle(MESSAGE_QUESTION)));
}

// The path comes first, then a blank line, then the reason; the refusals below that name a path or
// name at their head keep this layout.
std::string sameFileRefusal(const char* path) {
    return std::string(path ? path : "") +
           "\n\n出力先が、この処理の入力または別の出力と同じファイルです。ファイルを失わないよう、何も書き込みませんでした。";
}

std::string existingFileRefusal(const char* path) {
    return std::string(path ? path : "") + "\n\n同じ名前のファイルが既に存在する為、上書きしませんでした。";
}

std::string saveNameTooLongText(const char* path) {
    return std::string(path ? path : "") +
           "\n\n画像フォーマットの拡張子を付けるとパスが長すぎる為、保存しませんでした。\n別の名前を指定してください。";
}

std::string saveDialogFailedText() {
    return "保存先や画像フォーマットを選ぶダイアログを表示できなかった為、保存しませんでした。";
}

std::string tileNotWrittenText(const char* path, int others) {
    std::string text = std::string(path ? path : "") + "\n\n分割した画像をこのファイルに書き込めませんでした。";
    // others leaves out the tile already named: with three failed tiles the caller passes 2, and
    // with 0 the line is dropped.
    if (others > 0) text += "\nほかに " + std::to_string(others) + " 個のファイルも書き込めませんでした。";
    return text;
}

std::string editedBeforeTurnText(const char* path) {
    return std::string(path ? path : "") +
           "\n\n画像が編集されている為、ロスレス回転できません。\nロスレス回転はファイルそのものを回転する為、編集より前に実行してください。";
}

std::string turnNotWrittenText(const char* path) {
    return std::string(path ? path : "") + "\n\nこのファイルをロスレス回転できませんでした。ファイルは元のままです。";
}

std::string pathTooLongText(const char* path) {
    return std::string(path ? path : "") + "\n\nパスが長すぎる為、開けませんでした。";
}

std::string nameTooLongText(const char* name) {
    return std::string(name ? name : "") + "\n\n名前が長すぎる為、使用できませんでした。";
}

// text is what the user entered and may be null; folder is the Japanese noun that starts the
// sentence and must not be, since it is appended unchecked. Both callers pass a literal.
static std::string folderNotFullText(const char* text, const char* folder) {
    return std::string(text ? text : "") + "\n\n" + folder +
           "は、ドライブ名から始まる完全なパスで指定してください。";
}

std::string batchSourceNotFullText(const char* text) { return folderNotFullText(text, "対象の画像のあるフォルダー"); }

std::string batchTargetNotFullText(const char* text) { return folderNotFullText(text, "保存先のフォルダー"); }

// size counts the terminating NUL, so a 260-byte field is reported as taking 259 half-width
// characters. The result is cut at 255 bytes if a very long label is passed.
std::string fieldTooLongText(const char* label, int size) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "「%s」が長すぎます。\n半角 %d 文字 (全角文字は 2 文字分) 以内で指定してください。",
                  label ? label : "", size - 1);
    return text;
}

namespace {

// Shift_JIS text of this file in wide characters.
std::wstring wideOf(const std::string& text) { return wideOfText(text.c_str()); }

// Pads to four hex digits, so 0xE9 gives (U+00E9), and longer codes keep all their digits. Even
// eight digits need only 13 of the 16 wide characters, NUL included.
std::wstring codeOf(unsigned int character) {
    wchar_t code[16];
    std::swprintf(code, 16, L"(U+%04X)", character);
    return code;
}

}  // namespace

std::wstring characterLabel(unsigned int character) {
    if (character == 0) return std::wstring();
    // Covers the C0 controls, DEL with the C1 controls, the combining marks 0x300 to 0x36F and the
    // surrogates 0xD800 to 0xDFFF. Between the brackets these would be invisible, join the bracket
    // or be malformed, so 0x301 gives just (U+0301).
    const bool hidden = character < 0x20 || (character >= 0x7F && character < 0xA0) ||
                        (character >= 0x300 && character < 0x370) || (character >= 0xD800 && character < 0xE000);
    if (hidden) return codeOf(character);
    std::wstring shown;
    // Windows wide characters are UTF-16, so a code above 0xFFFF needs a surrogate pair. For
    // 0x1F600 the offset is 0xF600: its upper bits 0x3D give 0xD83D, its lower ten bits 0x200 give
    // 0xDE00.
    if (character >= 0x10000) {
        shown += static_cast<wchar_t>(0xD800 + ((character - 0x10000) >> 10));
        shown += static_cast<wchar_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
    } else {
        shown += static_cast<wchar_t>(character);
    }
    return wideOf("「") + shown + wideOf("」") + codeOf(character);
}

// The fixed parts are converted from Shift_JIS piece by piece and the character is added already
// wide, because it is the very one Shift_JIS cannot hold. For character 0 the label is empty and
// the sentence still reads whole.
std::wstring fieldUnspellableText(const char* label, unsigned int character) {
    std::wstring text = wideOf(std::string("「") + (label ? label : "") + "」に扱えない文字");
    text += characterLabel(character);
    text += wideOf("がある為、使用できませんでした。\nShift_JIS で表せる文字だけで指定してください。");
    // A sibling of 0 means there is no replacement to suggest, and the last line is left out.
    const unsigned int sibling = shiftJisSiblingOf(character);
    if (sibling != 0)
        text += wideOf("\nこの欄では、同じ形の") + characterLabel(sibling) + wideOf(" を使ってください。");
    return text;
}

// Any rc other than FIELD_UNSPELLABLE is told as too long, so a new result code of readWholeField
// needs its own branch here. The character matters only in the unspellable case.
std::wstring fieldRefusalText(const char* label, int size, int rc, unsigned int character) {
    return rc == FIELD_UNSPELLABLE ? fieldUnspellableText(label, character) : wideOf(fieldTooLongText(label, size));
}

// Silent on success. The refusal goes through the wide message box because it may have to show the
// character that the narrow code page lacks.
int takeWholeField(HWND dialog, int id, const char* label, char* out, int size, const char* caption, int kind) {
    unsigned int refused = 0;
    const int rc = readWholeField(dialog, id, out, size, kind, &refused);
    if (rc == 0) return 0;
    showWideMessageBox(dialog, fieldRefusalText(label, size, rc, refused).c_str(), caption, MB_OK | MB_ICONWARNING);
    return 1;
}

std::string wholeNameTooLongText(const char* label, const char* name) {
    return std::string("「") + (label ? label : "") + "」の [" + (name ? name : "") +
           "] は、プログラムを開始したフォルダーからのパスが長すぎる為、使用できませんでした。";
}

// name is both input and output and must not be null. It is replaced only when the whole path and
// its NUL fit in size bytes, so a size of 260 admits 259 bytes.
int makeFieldNameWhole(HWND owner, const char* label, char* name, int size, const char* caption) {
    if (!name[0]) return 0;
    char whole[PATH_SIZE];
    const int rc = wholePathOf(name, whole, sizeof whole);
    // Two limits apply: wholePathOf works within PATH_SIZE, while the caller's buffer may be
    // smaller. A path that passes the first and not the second has rc 0 and is reported below as
    // too long.
    if (rc == 0 && std::strlen(whole) < static_cast<size_t>(size)) {
        std::strcpy(name, whole);
        return 0;
    }
    // The text has to be built before name is emptied, since the too-long message quotes name as
    // typed. The unspellable message takes the contents of whole instead.
    const std::string text = rc == PATH_UNSPELLABLE ? unspellablePathText(whole) : wholeNameTooLongText(label, name);
    name[0] = 0;
    showMessageBox(owner, text.c_str(), caption, MB_OK | MB_ICONWARNING);
    return 1;
}

// The early return keeps the failure: a refused field leaves out empty, and makeFieldNameWhole
// would accept an empty name and return 0. It also means the user sees one box at most.
int takeWholeName(HWND dialog, int id, const char* label, char* out, int size, const char* caption) {
    if (takeWholeField(dialog, id, label, out, size, caption) != 0) return 1;
    return makeFieldNameWhole(dialog, label, out, size, caption);
}

// The face name is appended as it came, in wide characters; taking it through Shift_JIS would lose
// the character being reported.
std::wstring unspellableFontText(const wchar_t* face, unsigned int character) {
    return wideOf("フォント「") + (face ? face : L"") + wideOf("」は、名前に Shift_JIS で表せない文字") +
           characterLabel(character) + wideOf("がある為、使用できません。\n別のフォントを選んでください。");
}

std::string batchFileNotSavedText(const char* path) {
    return std::string(path ? path : "") + "\n\nバッチ設定ファイルを保存できませんでした。";
}

std::string settingsFileNotSavedText(const char* path) {
    return std::string(path ? path : "") +
           "\n\n設定ファイルを保存できませんでした (使用中か、書き込みが許されていないか、ディスクがいっぱいです)。";
}

std::string programFolderUnusableText() {
    return "このプログラムのフォルダーは、名前に使えない文字があるか、パスが長すぎる為、使用できません。\n"
           "設定は既定の値で始まり、保存されません。";
}

std::string batchFailedPicturesText(int failed) {
    return "バッチ処理が終了しました。\n" + std::to_string(failed) + " 個の画像でエラーが発生しました。";
}

// Every line ends in a newline, the last one too, and an empty list gives an empty string. Callers
// that want no trailing newline remove it themselves.
std::string pathLines(const std::vector<std::string>& paths, size_t named) {
    std::string lines;
    for (size_t i = 0; i < paths.size() && i < named; ++i) lines += paths[i] + "\n";
    return lines;
}

std::string fileListText(const std::string& heading, const std::vector<std::string>& paths, const char* notDone) {
    std::string text = heading + "\n" + pathLines(paths);
    // Drops the newline after the last path or, with no paths, the one after the heading. The
    // string cannot be empty here because that newline was just added.
    text.pop_back();
    // With 12 paths, ten are listed and this line counts the other 2. notDone completes the
    // sentence, so it has to be a verb phrase with its full stop.
    if (paths.size() > NAMED_FILES)
        text += "\n\nほかに " + std::to_string(paths.size() - NAMED_FILES) + " 個のファイルも" + notDone;
    return text;
}

// The heading brings its own newline and fileListText adds another, which leaves a blank line
// above the paths.
std::string macFilesNotDeletedText(const std::vector<std::string>& paths) {
    return fileListText("次の Mac 固有ファイルは削除できませんでした (使用中か、削除が許されていません)。\n", paths,
                        "削除できませんでした。");
}

std::string photosNotTransferredText(const std::vector<std::string>& paths) {
    return fileListText("次の写真は転送できませんでした。写真はカメラに残っています。\n", paths,
                        "転送できませんでした。");
}

std::string unusableNamesText(const char* folder, int count) {
    return std::string(folder ? folder : "") + " の " + std::to_string(count) +
           " 個のファイルは、名前に扱えない文字がある為、使用できませんでした。";
}

std::string tooLongNamesText(const char* folder, int count) {
    return std::string(folder ? folder : "") + " の " + std::to_string(count) +
           " 個のファイルは、パスが長すぎる為、使用できませんでした。";
}

// NAMED_FILES limits folders here, not files, and a named folder can take two lines, one for each
// reason. Folders past the limit are only summed: with 12 entries whose last two left out 3 and 4
// files, the closing line says 2 folders and 7 files.
std::string skippedNamesText(const SkippedNames& skipped) {
    std::string text;
    int otherFolders = 0, otherFiles = 0;
    // Puts the newline before every line but the first, so the text has none at its end and stays
    // empty when nothing was skipped.
    auto line = [&text](const std::string& told) { text += (text.empty() ? "" : "\n") + told; };
    for (size_t i = 0; i < skipped.size(); ++i) {
        const LeftOutNames& names = skipped[i];
        if (i >= NAMED_FILES) {
            ++otherFolders;
            otherFiles += names.unspellable + names.tooLong;
            continue;
        }
        if (names.unspellable > 0) line(unusableNamesText(names.folder.c_str(), names.unspellable));
        if (names.tooLong > 0) line(tooLongNamesText(names.folder.c_str(), names.tooLong));
    }
    if (otherFolders > 0)
        text += "\nほかに " + std::to_string(otherFolders) + " 個のフォルダーの " + std::to_string(otherFiles) +
                " 個のファイルも使用できませんでした。";
    return text;
}

// The blank line appears only when both parts have text; if one is empty the other is returned
// alone, and if both are, the result is empty and can serve as a test for nothing to report.
std::string withSkippedNames(const std::string& report, const SkippedNames& skipped) {
    std::string names = skippedNamesText(skipped);
    if (names.empty()) return report;
    return report.empty() ? names : report + "\n\n" + names;
}

std::string pictureTooLargeText() {
    char text[256];
    std::snprintf(text, sizeof text,
                  "この操作を行うと画像が大きくなりすぎる為、実行できません。\n画像の幅と高さは最大 %d ピクセルです。",
                  MAX_PICTURE_SIDE);
    return text;
}

std::string pictureNoMemoryText(int width, int height) {
    char text[128];
    std::snprintf(text, sizeof text, "%d x %d の画像を作るメモリが足りません。", width, height);
    return text;
}

std::string undoCopyNoMemoryText() { return "元に戻す為の画像のコピーを作るメモリが足りません。"; }

std::string pictureWorkFailedText() { return "画像を処理できませんでした。"; }

// why is expected without a newline at its end, as the reason texts above are built; each added
// line brings its own in front.
std::string editNotDoneText(const std::string& why, int earlierStepLost) {
    std::string text = why + "\nこの操作は実行しませんでした。";
    if (earlierStepLost) text += "\n直前の操作も、もう元に戻せません。";
    return text;
}

std::string joinStoppedText(const std::string& why) {
    return why + "\n結合はここで止まりました。それまでに結合した画像は残っています。";
}

const char* uiLanguageName() { return "Japanese"; }

static const OsdFontPreset OSD_FONT_PRESETS[OSD_FONT_PRESET_COUNT] = {
    {"ＭＳ ゴシック", 11, 600, 0, FIXED_PITCH | FF_MODERN},
    {"ＭＳ Ｐゴシック", 10, 400, 0, VARIABLE_PITCH | FF_MODERN},
    {"ＭＳ Ｐゴシック", 11, 600, 0, VARIABLE_PITCH | FF_MODERN},
};

// n must be 0 to 2, as nothing checks it. The preset is shared static data that callers read and
// do not free.
const OsdFontPreset* osdFontPreset(int n) { return &OSD_FONT_PRESETS[n]; }
