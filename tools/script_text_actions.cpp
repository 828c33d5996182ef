// The Script Compile Module's actions on the selected scripts: line ends,
// Replace, Convert FID, Text to Script, Analyze msg, Voice Numbering and the
// Acting Script tables, with their option files and logs.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "tools/convert_fid.h"
#include "tools/message_text.h"
#include "tools/script_compile_module.h"
#include "tools/script_compiler.h"
#include "tools/tool_files.h"

namespace {

// An operation whose outputs meet its inputs writes nothing: *refused gets
// the output's path. 1 then, else 0.
int refuseSharedFiles(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                      std::string* refused) {
    // The index that comes back picks the path to report, and a negative one means that no output
    // is also an input. *refused is set in both cases, so a caller can tell a refusal (path
    // filled) from another failure (path empty).
    int shared = firstSharedFile(outputs, inputs);
    if (refused) *refused = shared < 0 ? std::string() : outputs[shared];
    return shared < 0 ? 0 : 1;
}

// Null and empty paths are skipped, since an option the user left blank, such as no header, names
// no file to compare. The list can therefore be shorter than its source and must not be indexed
// alongside it.
void addPath(std::vector<std::string>& paths, const char* path) {
    if (path && path[0]) paths.push_back(path);
}

const char* const PATH_TOO_LONG = "パスが長すぎます。";

// A null failures list is allowed and means that the caller does not want the reasons. The return
// values do not depend on it.
void addFailure(std::vector<ScriptFileFailure>* failures, const std::string& path, const std::string& why) {
    if (failures) failures->push_back({path, why});
}

// The path root + item as it would be, also when it does not fit a path.
std::string wholeItemPath(const char* root, const std::string& item) {
    // The joined path is for messages, not for opening a file. The root goes through a fixed
    // buffer because addTrailingBackslash works in place, while the item is added as a std::string
    // and so keeps its full length.
    char folder[PATH_SIZE];
    std::snprintf(folder, sizeof folder, "%s", root);
    addTrailingBackslash(folder);
    return folder + item;
}

// At most this many files are named in a message; the rest are counted.
const size_t NAMED_FAILURES = 8;

}  // namespace

// The default answers for REWRITE_NOT_WRITTEN and for any code without a case of its own, so a new
// fault code is reported as a write failure until it gets a case here.
const char* scriptFaultText(int fault) {
    switch (fault) {
    case REWRITE_NOT_READ: return "ファイルを読めませんでした。";
    case REWRITE_UTF16: return "UTF-16 のテキストです。書き換えられるのは Shift_JIS のテキストだけです。";
    case REWRITE_NUL: return "NUL バイトを含んでいます。書き換えられるのは Shift_JIS のテキストだけです。";
    case VOICE_NUMBER_TOO_WIDE: return "音声の番号が、音声の桁数に収まりません。";
    case TRANSLATION_OUTPUT_IS_INPUT: return "出力先が、この処理の入力と同じファイルです。";
    case TRANSLATION_TABLE_UTF16: return "UTF-16 のテキストです。翻訳テーブルとして読めるのは Shift_JIS のテキストだけです。";
    case TRANSLATION_TABLE_WITHOUT_ROWS:
        return "翻訳テーブルの行がありません。TAB 区切りの 2 列目にスクリプト名、3 列目にメッセージ番号のある行が必要です。";
    default: return "ファイルを書き込めませんでした (使用中か、書き込みが許されていないか、ディスクがいっぱいです)。";
    }
}

// Items that do not fit are dropped from the result, so its indexes need not match those of items.
// Code that needs both side by side, as runTextToScript does, keeps its own list with empty
// places.
std::vector<std::string> scriptItemPaths(const char* root, const std::vector<std::string>& items,
                                         std::vector<ScriptFileFailure>* failures) {
    std::vector<std::string> paths;
    for (const std::string& item : items) {
        char path[PATH_SIZE];
        if (scriptItemPath(root, item.c_str(), path) == 0) paths.push_back(path);
        else addFailure(failures, wholeItemPath(root, item), PATH_TOO_LONG);
    }
    return paths;
}

// outputs chooses the wording: 0 for files rewritten in place, 1 for files written elsewhere, 2
// for inputs whose failure stopped the whole run. An empty list gives an empty string, which
// callers can take as nothing to show.
std::string scriptFailuresText(const std::vector<ScriptFileFailure>& failures, int outputs) {
    if (failures.empty()) return std::string();
    const char* notDone = outputs == 2 ? "読み込めませんでした。"
                          : outputs    ? "出力できませんでした。"
                                       : "書き換えられませんでした。";
    // For 2 the opening sentence also says that nothing was written, while notDone still serves
    // the closing line that counts the rest.
    std::string text = outputs == 2 ? "次のファイルを読み込めなかった為、何も出力しませんでした。"
                                    : std::string("次のファイルは") + notDone;
    // With 10 failures the first 8 are named with their reasons, and the closing line counts the
    // other 2.
    for (size_t i = 0; i < failures.size() && i < NAMED_FAILURES; ++i)
        text += "\n\n" + failures[i].path + "\n" + failures[i].why;
    if (failures.size() > NAMED_FAILURES)
        text += "\n\nほかに " + std::to_string(failures.size() - NAMED_FAILURES) + " 個のファイルも" + notDone;
    return text;
}

// A file that fails is noted and the loop goes on, so one locked script does not keep the others
// from being converted. The fault starts at 0 for each file so that no earlier reason is carried
// over.
void convertLineEndsOfFiles(const std::vector<std::string>& paths, std::vector<ScriptFileFailure>* failures) {
    for (const std::string& path : paths) {
        int fault = 0;
        if (normalizeLineEnds(path.c_str(), &fault) != 0) addFailure(failures, path, scriptFaultText(fault));
    }
}

// The length is counted in bytes, 1 to 127, so a two-byte Shift_JIS character takes two of them.
// An empty replacement is refused as well, because replaceInFiles puts both texts through this
// test.
int isReplaceText(const char* text) {
    size_t n = std::strlen(text);
    return n > 0 && n < 128 ? 1 : 0;
}

// Returns 2 when a text cannot be used, before any file is touched, and 0 otherwise, even if some
// files failed. Those are found in failures, and *total counts the replacements in the files that
// succeeded.
int replaceInFiles(const std::vector<std::string>& paths, const char* before, const char* after, int* total,
                   std::vector<ScriptFileFailure>* failures) {
    *total = 0;
    if (!isReplaceText(before) || !isReplaceText(after)) return 2;
    // A find text that unescapes to nothing (a "\x" alone) finds nothing.
    std::vector<char> find(std::strlen(before) + 1);
    // The unescaped bytes are needed just for this length test and are then dropped. replaceInFile
    // gets the texts as the user typed them, still escaped.
    if (unescape(find.data(), before) == 0) return 2;
    for (const std::string& path : paths) {
        int count = 0;
        int fault = 0;
        // The count is added on success alone, so replacements in a file that could not be
        // rewritten are not claimed in the total.
        if (replaceInFile(path.c_str(), before, after, &count, &fault) == 0) *total += count;
        else addFailure(failures, path, scriptFaultText(fault));
    }
    return 0;
}

// Joins the count and the failures into one message. With a total of 0 and one failure, the text
// is the failure list alone, since "not found" could not be vouched for.
std::string replaceOutcomeText(int total, const std::vector<ScriptFileFailure>& failures) {
    char count[128];
    if (total != 0) std::snprintf(count, sizeof count, "%dヶ所の文字列を置換しました。", total);
    // A file that could not be rewritten may well hold the text.
    else if (failures.empty()) std::snprintf(count, sizeof count, "%s", "置換する文字列は見つかりませんでした。");
    else count[0] = 0;
    // count is empty here when there is nothing to say about the total, and the blank line that
    // separates the two parts is then left out too.
    std::string text = count;
    if (!failures.empty()) text += (text.empty() ? "" : "\n\n") + scriptFailuresText(failures, 0);
    return text;
}

// enabled follows the order of CONVERT_FID_COMMANDS, entry by entry, so reordering that table also
// changes which command each switch controls.
void convertFidInFiles(const std::vector<std::string>& paths, const int enabled[6],
                       std::vector<ScriptFileFailure>* failures) {
    ConvertFidCommand commands[CONVERT_FID_COMMAND_COUNT];
    for (int i = 0; i < CONVERT_FID_COMMAND_COUNT; ++i) {
        // The switches are set on a local copy, so the shared command table keeps its own values
        // for the next run.
        commands[i] = CONVERT_FID_COMMANDS[i];
        commands[i].enabled = enabled[i] ? 1 : 0;
    }
    CharsetMode charset;
    for (const std::string& path : paths) {
        // Each file gets a new compiler, so nothing one script leaves in it can affect the next.
        // The charset object alone is shared by the whole run.
        ScriptCompiler compiler(&charset, nullptr, nullptr);
        int fault = 0;
        if (compiler.convertFid(path.c_str(), commands, CONVERT_FID_COMMAND_COUNT, &fault) != 0)
            addFailure(failures, path, scriptFaultText(fault));
    }
}

void renumberVoicesInFile(const char* path, VoiceNumberingSettings* settings,
                          std::vector<ScriptFileFailure>* failures) {
    CharsetMode charset;
    TranslationTable table(&charset);
    int fault = 0;
    // settings is handed on by pointer and not copied, so whatever renumberVoices changes in it is
    // seen by the caller, and by the next file if the same settings are used again.
    if (table.renumberVoices(path, settings, &fault) != 0) addFailure(failures, path, scriptFaultText(fault));
}

// --- Text to Script -----------------------------------------------------------

const int TEXT_TO_SCRIPT_CHECK_IDS[10] = {1040, 1050, 1041, 1042, 1048, 1043, 1044, 1045, 1047, 1049};

// Clearing the whole struct first sets the formats to 0 and the paths to empty. It also gives the
// unused bytes fixed values, which matters because saveTextToScriptOptions writes the struct byte
// for byte.
void defaultTextToScriptOptions(TextToScriptOptions* options) {
    std::memset(options, 0, sizeof *options);
    options->charsPerLine = 31;
    options->linesPerPage = 3;
    // The two acting-script choices and the blank line start off.
    static const int32_t CHECKS[10] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 0};
    std::memcpy(options->checks, CHECKS, sizeof CHECKS);
    options->voiceDigits = 4;
    std::strcpy(options->voiceExtension, "ogg");
}

// Turns the stored record into the form the converter takes. The two structs differ in layout, so
// a new option has to be added to both and copied here.
TextToScriptSettings textToScriptSettingsOf(const TextToScriptOptions& options) {
    TextToScriptSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.nameStyle = options.nameFormat;
    settings.fileFormat = options.fileFormat;
    settings.charsPerLine = options.charsPerLine;
    settings.linesPerPage = options.linesPerPage;
    // The boxes stand in the file in the order of the settings' flags.
    int* flags[10] = {&settings.wholeScript, &settings.voiceList, &settings.textColour, &settings.nameWindow,
                      &settings.nameBrackets, &settings.faceWindow, &settings.expression, &settings.voice,
                      &settings.comment, &settings.blankLine};
    // The position alone links a box to its flag: checks[2] sets textColour and checks[9] sets
    // blankLine. Any nonzero value from the file becomes 1.
    for (int i = 0; i < 10; ++i) *flags[i] = options.checks[i] ? 1 : 0;
    settings.voiceDigits = options.voiceDigits;
    // The copies take the size of the target arrays, so the arrays in TextToScriptOptions must be
    // at least as large. The terminator comes along with the bytes.
    std::memcpy(settings.voiceExtension, options.voiceExtension, sizeof settings.voiceExtension);
    std::memcpy(settings.nameListPath, options.nameList, sizeof settings.nameListPath);
    std::memcpy(settings.headerPath, options.header, sizeof settings.headerPath);
    std::memcpy(settings.footerPath, options.footer, sizeof settings.footerPath);
    return settings;
}

// The file is the raw bytes of the struct, so the order, type and size of its fields are the file
// format. Changing them changes what existing option files mean.
int saveTextToScriptOptions(const char* path, const TextToScriptOptions& options) {
    return writeRecordFile(path, &options, sizeof options);
}

int loadTextToScriptOptions(const char* path, TextToScriptOptions* options) {
    // The record is read into a local and copied out after the checks, so on failure the caller's
    // options, such as the defaults, stay as they were.
    TextToScriptOptions read;
    if (readRecordFile(path, &read, sizeof read) != 0) return 1;
    // Strings from a file may fill their arrays without a terminating NUL, and later string calls
    // would then read past the end. One such string rejects the whole record.
    if (!isTerminated(read.voiceExtension, sizeof read.voiceExtension) ||
        !isTerminated(read.nameList, sizeof read.nameList) || !isTerminated(read.header, sizeof read.header) ||
        !isTerminated(read.footer, sizeof read.footer))
        return 1;
    *options = read;
    return 0;
}

namespace {

// Why a conversion wrote nothing to its destination.
std::string conversionFaultText(const TextToScriptConverter& converter) {
    // The converter names an input it could not read. If it names none, the failure is put down to
    // writing the output.
    if (converter.unreadInput().empty()) return scriptFaultText(REWRITE_NOT_WRITTEN);
    return "ファイル [" + converter.unreadInput() + "] を読めませんでした。";
}

}  // namespace

int runTextToScript(const char* root, const std::vector<std::string>& items, const TextToScriptSettings& settings,
                    std::string* refused, std::vector<ScriptFileFailure>* failures) {
    if (refused) refused->clear();
    CharsetMode charset;
    char source[PATH_SIZE];
    char destination[PATH_SIZE];
    int failed = 0;
    // What the conversion reads besides the scripts: the lists beside them,
    // and the name list, header and footer the user chose.
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    addPath(inputs, settings.nameListPath);
    addPath(inputs, settings.headerPath);
    addPath(inputs, settings.footerPath);
    std::vector<std::string> sourcePaths;
    for (const std::string& item : items) {
        // In acting script mode this flag stops the run further down. In game script mode it just
        // reaches the return value, and the other items are still converted.
        if (scriptItemPath(root, item.c_str(), source) != 0) failed = 1;
        // An item that does not fit a path stays in its place, empty.
        sourcePaths.push_back(source);
        // addPath leaves out the empty path of an item that did not fit, while sourcePaths keeps
        // it so that its indexes match items.
        addPath(inputs, source);
    }
    if (settings.fileFormat == 1) {
        const char* const ACTING_SCRIPT = "output\\acting_script.txt";
        if (scriptItemPath(root, ACTING_SCRIPT, destination) != 0) {
            addFailure(failures, wholeItemPath(root, ACTING_SCRIPT), PATH_TOO_LONG);
            return 1;
        }
        outputs.push_back(destination);
        if (refuseSharedFiles(outputs, inputs, refused) != 0) return 1;
        // A script left out would shift the voice numbers of every script
        // after it: as for a script that cannot be read, nothing is written.
        KeyedList sources;
        for (size_t i = 0; i < items.size(); ++i) {
            if (!sourcePaths[i].empty())
                sources.appendText(sourcePaths[i].c_str());
            else
                addFailure(failures, destination, "ファイル [" + wholeItemPath(root, items[i]) + "] のパスが長すぎます。");
        }
        // The test comes after the loop so that each item with too long a path is reported, not
        // just the first. They are listed under the destination because that is the file that was
        // not made.
        if (failed) return 1;
        TextToScriptConverter converter(&charset);
        if (converter.convertToActingScript(destination, &sources, settings) != 0) {
            addFailure(failures, destination, conversionFaultText(converter));
            failed = 1;
        }
        return failed;
    }
    // source can be reused as scratch space here because sourcePaths and inputs hold their own
    // copies of the earlier paths.
    for (const char* list : {"list_code_conv.txt", "list_cv_conv.txt"})
        if (scriptItemPath(root, list, source) == 0) addPath(inputs, source);
    std::vector<std::string> destinations;
    for (const std::string& item : items) {
        // The folder adds 7 characters, so an item can fit as a source and still be too long as a
        // destination. That is why both paths are tested before converting.
        std::string output = "output\\" + item;
        // An empty string marks a destination that does not fit and keeps destinations in step
        // with items.
        if (scriptItemPath(root, output.c_str(), destination) != 0) destination[0] = 0;
        destinations.push_back(destination);
        addPath(outputs, destination);
    }
    // The outputs are compared with the inputs as whole lists before the first conversion, because
    // the output of one script could otherwise overwrite another that is still to be read.
    if (refuseSharedFiles(outputs, inputs, refused) != 0) return 1;
    for (size_t i = 0; i < items.size(); ++i) {
        if (sourcePaths[i].empty() || destinations[i].empty()) {
            addFailure(failures, wholeItemPath(root, "output\\" + items[i]), PATH_TOO_LONG);
            failed = 1;
            continue;
        }
        // A new converter for each script means that unreadInput(), which supplies the reason,
        // speaks of this script and not of an earlier one.
        TextToScriptConverter converter(&charset);
        if (converter.convertToGameScript(destinations[i].c_str(), sourcePaths[i].c_str(), settings) != 0) {
            addFailure(failures, destinations[i], conversionFaultText(converter));
            failed = 1;
        }
    }
    return failed;
}

// --- Analyze msg and Voice Numbering ------------------------------------------

const char* const ANALYZE_MSG_LOG = "analyze_msg.txt";

// The values are given by position, so inserting or moving a field of AnalyzeMsgSettings shifts
// these defaults without an error where the types still fit.
void defaultAnalyzeMsgSettings(AnalyzeMsgSettings* settings) { *settings = AnalyzeMsgSettings{1, 1, 0, 1, 28, 4}; }

int saveAnalyzeMsgSettings(const char* path, const AnalyzeMsgSettings& settings) {
    return writeRecordFile(path, &settings, sizeof settings);
}

int loadAnalyzeMsgSettings(const char* path, AnalyzeMsgSettings* settings) {
    return readRecordFile(path, settings, sizeof *settings);
}

// Each item gives a block in the log: its name, the lines analyzeMsg adds, and a spacer line of
// four blanks. An item whose path does not fit has just the name and the spacer.
void analyzeScriptItems(const char* root, const std::vector<std::string>& items, const AnalyzeMsgSettings& settings,
                        KeyedList* log) {
    CharsetMode charset;
    for (const std::string& item : items) {
        appendLogLine(log, "file = [%s]", item.c_str());
        char path[PATH_SIZE];
        if (scriptItemPath(root, item.c_str(), path) == 0) {
            TextToScriptConverter converter(&charset);
            converter.analyzeMsg(path, settings, log);
        }
        appendLogLine(log, "    ");
    }
}

// out receives the path of the log, which also serves as the output in the shared file test. On a
// result other than 0, *refused tells whether that test was the cause.
int analyzeScriptsIntoLog(const char* root, const std::vector<std::string>& items,
                          const AnalyzeMsgSettings& settings, char* out, std::string* refused) {
    if (refused) refused->clear();
    std::string file = std::string("output\\") + ANALYZE_MSG_LOG;
    if (scriptItemPath(root, file.c_str(), out) != 0) return 1;
    // output\ may reach the scripts' own folder (a link or junction).
    std::vector<std::string> scripts;
    char path[PATH_SIZE];
    for (const std::string& item : items)
        if (scriptItemPath(root, item.c_str(), path) == 0) scripts.push_back(path);
    if (refuseSharedFiles(std::vector<std::string>(1, out), scripts, refused) != 0) return 1;
    KeyedList log;
    analyzeScriptItems(root, items, settings, &log);
    // writeScriptLog builds the path again from the same root and name, so out ends up with the
    // path that was tested above.
    return writeScriptLog(root, ANALYZE_MSG_LOG, &log, out);
}

void defaultVoiceNumbering(VoiceNumberingSettings* settings) {
    std::memset(settings, 0, sizeof *settings);
    settings->digits = 4;
    // The memset would leave these at 0, so -1 has to be set after it. The loop variable is a
    // reference, without which the array would not change.
    for (int& next : settings->nextNumbers) next = -1;
}

int saveVoiceNumbering(const char* path, const VoiceNumberingSettings& settings) {
    return writeRecordFile(path, &settings, sizeof settings);
}

int loadVoiceNumbering(const char* path, VoiceNumberingSettings* settings) {
    VoiceNumberingSettings read;
    if (readRecordFile(path, &read, sizeof read) != 0 || !isTerminated(read.file, sizeof read.file)) return 1;
    // The loop variable is a pointer, so its own sizeof would give the size of a pointer. The
    // length is taken from the array element for that reason.
    for (const char* abbreviation : read.abbreviations)
        if (!isTerminated(abbreviation, sizeof read.abbreviations[0])) return 1;
    *settings = read;
    return 0;
}

// --- Acting Script ------------------------------------------------------------

const char* const ACTING_SCRIPT_LOG = "log_acting_script.txt";

namespace {

// Each item's script and the table written for it (empty where the item
// does not fit a path), the log among the outputs.
void actingFiles(const char* root, const std::vector<std::string>& items, std::vector<std::string>* scripts,
                 std::vector<std::string>* tables, std::vector<std::string>* outputs) {
    // scripts and tables get one entry per item, in the same order, so callers can index the three
    // together. outputs leaves out the empty ones and is meant just for the shared file test.
    char path[PATH_SIZE];
    char written[PATH_SIZE];
    for (const std::string& item : items) {
        // Cleared for each item, since the buffer would otherwise still hold the previous item's
        // output when this one does not fit.
        written[0] = 0;
        if (scriptItemPath(root, item.c_str(), path) == 0) translationOutputPath(path, written);
        scripts->push_back(path);
        tables->push_back(written);
        addPath(*outputs, written);
    }
    std::string log = std::string("output\\") + ACTING_SCRIPT_LOG;
    // The log is listed although it is not written here, so that a later writeScriptLog under this
    // name cannot land on a script.
    if (scriptItemPath(root, log.c_str(), path) == 0) outputs->push_back(path);
}

// A table or translated copy of items[i] not written: the script when it was
// the script that could not be read, else the output.
void addTableFailure(std::vector<ScriptFileFailure>* failures, const char* root, const std::string& item,
                     const std::string& script, const std::string& output, int fault) {
    // The empty script is tested first because no table call was made for it: its fault is still 0
    // and would give a misleading reason.
    if (script.empty()) addFailure(failures, wholeItemPath(root, item), PATH_TOO_LONG);
    else addFailure(failures, fault == REWRITE_NOT_READ ? script : output, scriptFaultText(fault));
}

}  // namespace

// Returns 1 when the run stops before any table is made, because the path of all.txt is too long
// or an output is also an input. Failures of single tables still return 0 and are found in
// failures and the log.
int exportActingTables(const char* root, const std::vector<std::string>& items, KeyedList* log,
                       std::string* refused, std::vector<ScriptFileFailure>* failures) {
    if (refused) refused->clear();
    CharsetMode charset;
    TranslationTable table(&charset);
    char all[PATH_SIZE];
    if (scriptItemPath(root, "output\\all.txt", all) != 0) return 1;
    std::vector<std::string> scripts, tables, outputs;
    actingFiles(root, items, &scripts, &tables, &outputs);
    outputs.push_back(all);
    std::vector<std::string> inputs;
    for (const std::string& script : scripts) addPath(inputs, script.c_str());
    if (refuseSharedFiles(outputs, inputs, refused) != 0) return 1;
    // all.txt gathers the tables as this run wrote them; it takes the old
    // one's place only when every table was made, so a failed run keeps the
    // last good one.
    std::string gathered;
    // One table that fails clears this for good, but the loop goes on so that the remaining tables
    // are made and each failure is reported.
    bool complete = true;
    for (size_t i = 0; i < items.size(); ++i) {
        appendLogLine(log, "file = [%s]", items[i].c_str());
        std::string written;
        int fault = 0;
        // The empty test comes first, so exportTable is not called for an item without a path.
        if (scripts[i].empty() || table.exportTable(scripts[i].c_str(), 0, log, &written, &fault) != 0) {
            addTableFailure(failures, root, items[i], scripts[i], tables[i], fault);
            complete = false;
        }
        // The text is joined in the order of items. After a failure it is still gathered but not
        // used, as the block below then skips the write.
        gathered += written;
        appendLogLine(log, "    ");
    }
    if (!complete) {
        const char* why = "出力できなかった翻訳テーブルがある為、書き込みませんでした。";
        appendLogLine(log, "    [error] %s(%s)", why, all);
        addFailure(failures, all, why);
    } else if (writeOutputFile(all, gathered.data(), gathered.size()) != 0) {
        appendLogLine(log, "    [error] ファイルに出力できませんでした。(%s)", all);
        addFailure(failures, all, scriptFaultText(REWRITE_NOT_WRITTEN));
    }
    return 0;
}

// Returns 1 if the table cannot be loaded or an output is also an input, in both cases before any
// copy is written. After that it returns 0, and scripts that fail are listed in failures while the
// rest go on.
int importActingTables(const char* root, const std::vector<std::string>& items, const char* tablePath,
                       KeyedList* log, std::string* refused, std::vector<ScriptFileFailure>* failures) {
    if (refused) refused->clear();
    CharsetMode charset;
    TranslationTable table(&charset);
    // A table that gives nothing would blank every message of the last
    // good copies: the run stops before it writes anything.
    int fault = 0;
    if (table.load(tablePath, &fault) != 0) {
        addFailure(failures, tablePath, scriptFaultText(fault));
        return 1;
    }
    std::vector<std::string> scripts, tables, outputs;
    actingFiles(root, items, &scripts, &tables, &outputs);
    // The table counts as an input along with the scripts, so a run whose output would overwrite
    // the table is refused.
    std::vector<std::string> inputs(1, tablePath);
    for (const std::string& script : scripts) addPath(inputs, script.c_str());
    if (refuseSharedFiles(outputs, inputs, refused) != 0) return 1;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        appendLogLine(log, "file = [%s]", item.c_str());
        // importTable gets the path and this name separately: the path leads to the script, while
        // the name without its extension stands for the script in the table.
        char name[PATH_SIZE];
        // A name without an extension is the script's name whole.
        if (stripExtension(name, item.c_str(), 1) != 0) std::snprintf(name, sizeof name, "%s", item.c_str());
        // A separate fault for each item, starting at 0, hides the one used for loading the table,
        // so an old code cannot be reported for this script.
        int fault = 0;
        if (scripts[i].empty() || table.importTable(scripts[i].c_str(), name, 0, log, &fault) != 0)
            addTableFailure(failures, root, item, scripts[i], tables[i], fault);
        appendLogLine(log, "    ");
    }
    return 0;
}

// out is filled before the write, so the caller can name the log even when writing it fails.
// Returns nonzero if the path does not fit or the file cannot be written.
int writeScriptLog(const char* root, const char* name, const KeyedList* log, char* out) {
    std::string file = std::string("output\\") + name;
    if (scriptItemPath(root, file.c_str(), out) != 0) return 1;
    std::string text;
    for (KeyedListNode* n = log->head(); n; n = n->next) {
        // An entry without data becomes a blank line. Each entry ends in CR LF, the last one too,
        // and an empty log gives a text of zero bytes.
        if (n->data) text += static_cast<const char*>(n->data);
        text += "\r\n";
    }
    return writeOutputFile(out, text.data(), text.size());
}
