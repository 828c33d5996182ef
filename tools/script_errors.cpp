// Compile error reports: the message table, the message box or debug output,
// and the text editor started at the failing line.
#include "tools/script_errors.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/command_line.h"
#include "core/file_system.h"
#include "core/open_questions.h"
#include "core/sjis_string.h"
#include "tools/message_text.h"
#include "tools/script_compiler.h"

// Indexed directly by ScriptMessage, so the entries must stand in the order of that enumeration. A
// leading "%5d" is filled with the line number by failFormatted; the conversions after it take the
// caller's arguments, in number and type as written here. Entries without it, such as those about
// macro files, the output file or memory, show no line number.
static const char* const MESSAGES[MSG_COUNT] = {
    "%5d: [#%s]\n\n  不明なプリプロセッサです。",
    "%5d: \n\n  マクロ内のパラメーター数 (%d) が定義 (%d) と異なります。",
    "%5d: #macro\n\n  行末が不正です。",
    "%5d: #macro\n\n  <文字列型>でありません。",
    "%5d: #macro\n\n  マクロ名が指定されていません。",
    "%5d: #type\n\n  パラメーターの数が上限 (%d) を超えています。",
    "%5d: \n\n  #ifdef 内で #ifdef は使用できません。",
    "%5d: \n\n  #ifndef 内で #ifdef は使用できません。",
    "%5d: \n\n  #else 内で #ifdef は使用できません。",
    "%5d: [%s...]\n\n  #ifdef の定義名が長すぎます。",
    "%5d: \n\n  #ifdef に定義名がありません。",
    "%5d: \n\n  #ifdef 内で #ifndef は使用できません。",
    "%5d: \n\n  #ifndef 内で #ifndef は使用できません。",
    "%5d: \n\n  #else 内で #ifndef は使用できません。",
    "%5d: [%s...]\n\n  #ifndef の定義名が長すぎます。",
    "%5d: \n\n  #ifndef に定義名がありません。",
    "%5d: \n\n  #else の末尾に不要な文字列が存在します。",
    "%5d: \n\n  #else 内で #else は使用できません。",
    "%5d: \n\n  #else と #ifdef/#ifndef がペアになっていません。",
    "%5d: \n\n  #endif の末尾に不要な文字列が存在します。",
    "%5d: \n\n  #endif と #ifdef/#ifndef/#else がペアになっていません。",
    "%5d: [%s]\n\n  コード領域が容量オーバーです。",
    "%5d: [%s]\n\n  不正な命令です。",
    "%5d: [%s]\n\n  定義名が重複しています。",
    "%5d: [%s]\n\n  不正な書式です。",
    "%5d: [%s]\n\n  不正な書式です。\n  即値の先頭に不要な'0'が含まれています。",
    "%5d: [%s]\n\n  未定義の定数です。",
    "%5d: [%s]\n\n  ラベルが重複しています。",
    "%5d: [%s]\n\n  内蔵ラベルは使用できません。",
    "%5d: [%s...]\n\n  ラベルが長すぎます。",
    "%5d: [%s]\n\n  ラベルが存在しません。",
    "%5d: #include\n\n  [%s] のファイル サイズが 0 です。",
    "%5d: #include\n\n  [%s] が開けません。",
    "%5d: #include\n\n  [%s] のインクルード前に定義が存在します。",
    "%5d: #include\n\n  [%s]が見つかりません。",
    "%5d: #include\n\n  行末が不正です。",
    "%5d: #include\n\n  パスに '\\' は使用できません。\n  '/' を使用してください。",
    "%5d: [%s...]\n\n  <文字列型>: 制限を超えています。",
    "%5d: \n\n  <文字列型>でありません。",
    "%5d: #include\n\n  ファイル名が指定されていません。",
    "%5d: [%s]\n\n  <イミディエイト型>: 制限を超えています。",
    "%5d: [%s]\n\n  <イミディエイト型>: 不正な書式です。",
    "%5d: [%s]\n\n  <イミディエイト型>: ' ) ' で閉じていません。",
    "%5d: [%s]\n\n  <イミディエイト型>: ' ( ' で閉じていません。",
    "%5d: [%s]\n\n  <イミディエイト型>: 値が見つかりません。",
    "%5d: [%s...]\n\n  <イミディエイト型>: 制限を超えています。",
    "%5d: [%s...]\n\n  #define の定義名が長すぎます。",
    "%5d: \n\n  #define に定義名がありません。",
    "%5d: [%s]\n\n  パラメーターの型が間違っています。",
    "%5d: [%s]\n\n  マクロ内でテキストは使用できません。",
    "%5d: [%s]\n\n  <レジスタ型>: 範囲外の値です。",
    "%5d: [%s]\n\n  マクロ内で文字列は使用できません。",
    "%5d: [%s]\n\n  <パラメーター型>: 範囲外の値です。",
    "%5d: \n\n  改行コードが見つかりません。",
    "%5d: \n\n  パラメーターの行末の書式が不正です。",
    "%5d: [%s...]\n\n  命令が長すぎます。",
    "%5d: \n\n  命令の行末の書式が不正です。",
    "%5d: \n\n  #ifdef が閉じられていません。",
    "%5d: \n\n  #ifndef が閉じられていません。",
    "%5d: \n\n  #else が閉じられていません。",
    "%5d: \n\n  msg が @P で閉じられていません。",
    "%5d: \n\n  最後の行のパラメーターが存在しません。",
    "\n  ファイルが開けません。",
    "\n\n  マクロ ファイル: [%s]\n  ファイル サイズ (%d bytes) が不正です。",
    "\n\n  マクロ ファイル: [%s]\n  マクロ登録数 (%d) が上限 (%d) を超えました。",
    "\n\n  マクロ ファイル: [%s]\n  ファイルが開けませんでした。",
    "%5d: [%s...]\n\n  データ領域が容量オーバーです。",
    "%5d: [%s...]\n\n  パラメーターが長すぎます。",
    "%5d: [%s...]\n\n  マクロ名が長すぎます。",
    "\n\n  マクロ ファイル: [%s]\n  ファイルの内容が不正です。",
    "%5d: #include\n\n  [%s] のファイル サイズが不正です。",
    "%5d: #include\n\n  [%s]\n  マクロ ファイルは 1 つしかインクルードできません。",
    "%5d: [%s]\n\n  <パラメーター型>: マクロ内に使用箇所がありません。",
    "\n  メモリーが足りません。",
    "\n\n  出力ファイル: [%s]\n  %s",
};

// An id outside the table gives an empty format, so a report then shows no text instead of reading
// past the array.
const char* scriptMessageFormat(ScriptMessage id) {
    return id >= 0 && id < MSG_COUNT ? MESSAGES[id] : "";
}

// Editors known to take the line switch /j.
static int takesLineSwitch(const char* editorPath) {
    char name[PATH_SIZE];
    // When no file name can be split off, the whole string is compared instead.
    if (fileNameOf(name, editorPath, 0) != 0) std::snprintf(name, sizeof name, "%s", editorPath);
    // Lowered first, since the comparisons below are against lower-case names.
    toLowerAscii(name);
    return std::strcmp(name, "wzpro.exe") == 0 || std::strcmp(name, "wzeditor.exe") == 0 ||
           std::strcmp(name, "hidemaru.exe") == 0;
}

void ScriptCompiler::startEditor(int line) {
    // A bare name is looked for as the system looks for a program; a missing
    // editor starts nothing.
    if (!editorPath_[0]) return;
    CommandLine arguments;
    if (takesLineSwitch(editorPath_)) {
        char lineSwitch[24];
        std::snprintf(lineSwitch, sizeof lineSwitch, "/j%d", line);
        arguments.addText(lineSwitch);
    }
    arguments.addPath(reportedSource());
    runProgram(editorPath_, arguments, 0, nullptr);
}

// Null or a path too long for the buffer leaves reportedSource_ empty, and reportedSource() then
// falls back to sourcePath_.
void ScriptCompiler::reportSourceAs(const char* path) {
    reportedSource_[0] = 0;
    // A name cut to fit would be another file's.
    if (path && std::strlen(path) < sizeof reportedSource_) std::strcpy(reportedSource_, path);
}

// Stores the text and line for the caller of compile, starts the editor if asked, then shows the
// report: a message box when there is an owner window, debug output otherwise. The fixed result of
// 1 lets callers end with "return fail(...)".
int ScriptCompiler::reportError(const char* message, int line, int openEditor) {
    // failFormatted has already built its text in message_, and snprintf must not copy a buffer
    // onto itself.
    if (message != message_) std::snprintf(message_, sizeof message_, "%s", message);
    errorLine_ = line;
    if (openEditor) startEditor(line);
    char text[PATH_SIZE + sizeof message_ + 64];
    if (owner_) {
        std::snprintf(text, sizeof text, "%s\n%s", reportedSource(), message_);
        showMessageBox(owner_, text, "コンパイル エラー", MB_OK | MB_ICONWARNING);
    } else {
        std::snprintf(text, sizeof text, "コンパイル エラー - %s\n%s\n", reportedSource(), message_);
        // Passed through "%s" because the text may hold source fragments with '%' in them.
        traceText("%s", text);
    }
    return 1;
}

int ScriptCompiler::failFormatted(int line, ScriptMessage id, int openEditor, va_list args) {
    const char* format = scriptMessageFormat(id);
    int used = 0;
    // The line comes first; the rest of the format takes the caller's values.
    if (std::strncmp(format, "%5d", 3) == 0) {
        used = std::snprintf(message_, sizeof message_, "%5d", line);
        format += 3;
    }
    // Only the space left after the line number is offered, so a long message is cut and still
    // ends in NUL.
    std::vsnprintf(message_ + used, sizeof message_ - used, format, args);
    return reportError(message_, line, openEditor);
}

// Reports at the line being read and asks for the editor. The arguments must match the message's
// format after its line number, as the compiler cannot check them here.
int ScriptCompiler::fail(ScriptMessage id, ...) {
    va_list args;
    va_start(args, id);
    failFormatted(currentLine(), id, 1, args);
    va_end(args);
    return 1;
}

// For reports that belong to another line than the current one, or that should not open the
// editor.
int ScriptCompiler::failAt(int line, int openEditor, ScriptMessage id, ...) {
    va_list args;
    va_start(args, id);
    failFormatted(line, id, openEditor, args);
    va_end(args);
    return 1;
}

// The result lies in shortText_ and lasts until the next call, so one report can use only one
// shortened text.
const char* ScriptCompiler::shortened(const char* text, int maxBytes) {
    if (maxBytes >= static_cast<int>(sizeof shortText_)) maxBytes = sizeof shortText_ - 1;
    int n = 0;
    while (text[n]) {
        // A lead byte counts as two bytes only if something follows it. With two double-byte
        // characters and maxBytes 3, the second would reach 4, so just the first is kept.
        int step = leadByte(static_cast<unsigned char>(text[n])) && text[n + 1] ? 2 : 1;
        if (n + step > maxBytes) break;
        n += step;
    }
    std::memcpy(shortText_, text, n);
    shortText_[n] = 0;
    return shortText_;
}
