// The work of the Script Compile Module, without its window: the settings
// file, the file list of a project folder, the compile job, and the actions
// on the selected scripts with their option files and logs. The window
// (tools/script_compile_window.cpp) reads its controls into these calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/sjis_string.h"
#include "tools/job_progress.h"
#include "tools/text_to_script.h"
#include "tools/translation_table.h"

class CommandLine;
class KeyedList;
struct HWND__;

// savedata\tool_nux32.sav: the project folder and the file masks.
struct ScriptCompileSettings {
    char rootFolder[260];  // with a trailing backslash
    char masks[264];
};
static_assert(sizeof(ScriptCompileSettings) == 524, "tool_nux32.sav holds 524 bytes");

// The program's folder (empty without one) and "*.txt;*.fx".
void defaultScriptCompileSettings(ScriptCompileSettings* settings);
// 0 read; 1 when the file is missing, of another size or damaged: the defaults.
int loadScriptCompileSettings(ScriptCompileSettings* settings);
// 0 written; 1 when the file could not be replaced, the old one whole.
// path (PATH_SIZE bytes), when given, gets the file's path for a message.
int saveScriptCompileSettings(const ScriptCompileSettings& settings, char* path = nullptr);

// The list's items: "<..>", "<folder>" for each folder in the root (not .svn),
// then the files whose lower-cased extension is one of the masks' (each mask
// less its first character: "*.txt" lists ".txt" files). The folders and
// such files it had to leave out go to skipped (listFolder's). An empty root
// lists "<..>" alone.
void listScriptItems(const char* root, const char* masks, std::vector<std::string>* items,
                     SkippedNames* skipped = nullptr);
// Actions are offered while no selected item is a folder ('<').
int isFileSelection(const std::vector<std::string>& selected);
// root (a trailing backslash added) + item; 1 when it does not fit a path.
int scriptItemPath(const char* root, const char* item, char* out);

struct CompileRequest {
    char root[PATH_SIZE];            // with a trailing backslash
    std::vector<std::string> items;  // in list order
    HWND__* owner;                   // owns the compile errors' message boxes; null: debugger output
    JobProgress progress;
};
// The .fx items of a compile for which nothing was started.
struct ShadersNotStarted {
    std::vector<std::string> notSet;      // no shader compiler is set
    std::vector<std::string> notStarted;  // the one set could not be started
    std::string compiler;                 // the one set
};
// Compiles each item to the .sce beside it (a .fx item goes to the shader
// compiler of the settings instead; what it does once started is not looked
// at). 0 when every script compiled, 1 when any failed; a failure goes on
// with the next item. A .fx item for which nothing was started, while no
// shader compiler is set or because the one set cannot be started (not
// there, a folder), has its path in *shaders (when given).
int compileScriptItems(const CompileRequest& request, ShadersNotStarted* shaders = nullptr);
// The .fx files named, then that no shader compiler is set (message 2).
std::string shaderCompilerNotSetText(const std::vector<std::string>& paths);
// The .fx files named, then that the shader compiler, named, could not be started.
std::string shaderCompilerNotStartedText(const std::vector<std::string>& paths, const std::string& compiler);
// "compiler" /T fx_2_0 /Fo "source.obj" "source.fx", each named whole
// (CommandLine::addProgram, addPath); 1 when a path cannot be quoted (or
// does not fit) or a bare compiler's name is found nowhere: nothing is
// then started.
int shaderCommandLine(const char* compiler, const char* source, CommandLine* out);

// The text editor started for each path; 1 when any could not be started
// (a path that cannot be quoted is refused).
int editScriptFiles(const char* editor, const std::vector<std::string>& paths);

// A file an action was asked to write and left as it was, and why.
struct ScriptFileFailure {
    std::string path;
    std::string why;
};
// Why, for a RewriteFault (core/file_replacement.h) or a fault of the
// translation table's (VOICE_NUMBER_TOO_WIDE, TRANSLATION_OUTPUT_IS_INPUT,
// TRANSLATION_TABLE_UTF16, TRANSLATION_TABLE_WITHOUT_ROWS).
const char* scriptFaultText(int fault);
// The items' paths in order; an item that does not fit a path is left out
// and named in failures.
std::vector<std::string> scriptItemPaths(const char* root, const std::vector<std::string>& items,
                                         std::vector<ScriptFileFailure>* failures);
// The message naming the files left as they were, each with why (the first
// few; the rest are counted). outputs 0: files rewritten in place; 1: files
// an action writes from others; 2: files an action reads, whose failure
// stopped it before it wrote anything. Empty when there are none.
std::string scriptFailuresText(const std::vector<ScriptFileFailure>& failures, int outputs);

// Lone CR and lone LF become CR LF in each file; a file left as it was is
// added to failures.
void convertLineEndsOfFiles(const std::vector<std::string>& paths, std::vector<ScriptFileFailure>* failures);
// Texts that Replace takes: not empty and under 128 bytes.
int isReplaceText(const char* text);
// Replaces in every file; *total gets the replacements over all of them, and
// failures each file that could not be rewritten. 2 (nothing done) when
// either text is not a replace text.
int replaceInFiles(const std::vector<std::string>& paths, const char* before, const char* after, int* total,
                   std::vector<ScriptFileFailure>* failures = nullptr);
// The message that ends a replace: the count, and the files not rewritten.
std::string replaceOutcomeText(int total, const std::vector<ScriptFileFailure>& failures);
// Convert FID with the six commands whose flags are set; a file left as it
// was is added to failures.
void convertFidInFiles(const std::vector<std::string>& paths, const int enabled[6],
                       std::vector<ScriptFileFailure>* failures);
// Voice Numbering of one file (settings' next numbers advanced); a file
// left as it was is added to failures.
void renumberVoicesInFile(const char* path, VoiceNumberingSettings* settings,
                          std::vector<ScriptFileFailure>* failures);

// The Text to Script option file (.sav): the dialog's controls.
struct TextToScriptOptions {
    uint8_t zero0[32];
    int32_t nameFormat;    // combo 1065
    int32_t fileFormat;    // combo 1066
    int32_t charsPerLine;  // 1012
    int32_t linesPerPage;  // 1013
    int32_t checks[10];    // 1040, 1050, 1041, 1042, 1048, 1043, 1044, 1045, 1047, 1049
    int32_t voiceDigits;   // 1020
    char voiceExtension[260];
    char nameList[260];
    char header[260];
    char footer[260];
    uint8_t zero1[8];
};
static_assert(sizeof(TextToScriptOptions) == 1140, "the option files hold 1,140 bytes");
// The check boxes in the file's order.
extern const int TEXT_TO_SCRIPT_CHECK_IDS[10];

// The dialog's start: 31 characters, 3 lines, voice digits 4, "ogg", the
// acting-script-only boxes off and the rest on.
void defaultTextToScriptOptions(TextToScriptOptions* options);
TextToScriptSettings textToScriptSettingsOf(const TextToScriptOptions& options);
int saveTextToScriptOptions(const char* path, const TextToScriptOptions& options);
// 1 (options untouched) for a file that is missing, of another size or damaged.
int loadTextToScriptOptions(const char* path, TextToScriptOptions* options);
// Game script: each item to output\<item>; acting script: all of them into
// output\acting_script.txt. 0, or 1 when any conversion failed. An output
// that is one of the files read (the scripts, the lists beside them, the
// name list, header or footer) or another output, under any name, refuses
// the whole run before anything is written: 1, with its path in *refused.
// Each output not written is in failures, with the input that could not be
// read when that was why. The acting script is not written when one of its
// scripts does not fit a path.
int runTextToScript(const char* root, const std::vector<std::string>& items, const TextToScriptSettings& settings,
                    std::string* refused = nullptr, std::vector<ScriptFileFailure>* failures = nullptr);

// 1, 1, 0, 1, 28, 4.
void defaultAnalyzeMsgSettings(AnalyzeMsgSettings* settings);
int saveAnalyzeMsgSettings(const char* path, const AnalyzeMsgSettings& settings);
int loadAnalyzeMsgSettings(const char* path, AnalyzeMsgSettings* settings);
// The findings of every item, each file between "file = [item]" and four blanks.
void analyzeScriptItems(const char* root, const std::vector<std::string>& items, const AnalyzeMsgSettings& settings,
                        KeyedList* log);
// The log of Analyze msg, in output\ beside the scripts.
extern const char* const ANALYZE_MSG_LOG;
// Analyze msg over the items with its log written (writeScriptLog): out gets
// the log's path; 0 written, 1 not. A log that would be one of the scripts
// under any name (output\ a link to their own folder) is refused before
// anything is read or written: 1, with its path in *refused.
int analyzeScriptsIntoLog(const char* root, const std::vector<std::string>& items,
                          const AnalyzeMsgSettings& settings, char* out, std::string* refused = nullptr);

// Digits 4, no abbreviations, every next number -1.
void defaultVoiceNumbering(VoiceNumberingSettings* settings);
int saveVoiceNumbering(const char* path, const VoiceNumberingSettings& settings);
// 1 (settings untouched) for a file that is missing, of another size or damaged.
int loadVoiceNumbering(const char* path, VoiceNumberingSettings* settings);

// The log of Acting Script, in output\ beside the scripts.
extern const char* const ACTING_SCRIPT_LOG;
// Acting Script export: each item's table into output\, and the tables
// written into output\all.txt, which is replaced only when every item's
// table was made (a script without messages has none). 0; 1 (nothing
// written) when the folder's paths do not fit, or an output (a table,
// all.txt, the log) is one of the scripts or another output under any name:
// its path is then in *refused. A table or all.txt not written is in
// failures (and the log).
int exportActingTables(const char* root, const std::vector<std::string>& items, KeyedList* log,
                       std::string* refused = nullptr, std::vector<ScriptFileFailure>* failures = nullptr);
// Import: the translated copies from the table; 1 (nothing done) when the
// table cannot be read, is UTF-16 or has no row (TranslationTable::load):
// the table is then in failures, with why; or when an output (a copy, the
// log) is the table, a script or another output under any name: its path is
// then in *refused. A copy not written is in failures (and the log).
int importActingTables(const char* root, const std::vector<std::string>& items, const char* table, KeyedList* log,
                       std::string* refused = nullptr, std::vector<ScriptFileFailure>* failures = nullptr);

// The log lines, each ended by CR LF, into root + "output\" + name (folders
// made, an old file replaced only when the new one is whole). out gets the
// path. 0 or 1.
int writeScriptLog(const char* root, const char* name, const KeyedList* log, char* out);

// The window's texts: 0 no text editor set, 1 compiling failed, 2 no shader
// compiler set.
const char* scriptCompileMessage(int n);
extern const char* const SCRIPT_COMPILE_CAPTION;
