/*
 * Takes the messages of a script out as TAB-separated text, puts translated ones back into a copy
 * of the script, and renumbers voice identifiers in the script itself. Import draws on the table
 * that load has indexed by script name and message number; with none loaded, each name and message
 * it looks up is logged as not found. Export and voice numbering never touch that table. Export
 * and import walk a script with the same three states and raise the message number at the same
 * place, a text line ending in @P. A change to one walk must be made in the other, or translations
 * land on the wrong messages.
 */
#include "tools/translation_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "core/text_table.h"
#include "shell/messages.h"
#include "tools/message_text.h"

namespace {

const char* const CANNOT_OPEN = "    [error] ファイルが開けませんでした。";

// The output of an export or import, written whole or not at all; one that
// could not be written is named in the log.
int writeTranslationOutput(const char* path, const std::string& text, KeyedList* log) {
    if (writeOutputFile(path, text.data(), text.size()) == 0) return 0;
    appendLogLine(log, "    [error] ファイルに出力できませんでした。(%s)", path);
    return 1;
}

// The script's file name without its extension (the whole name when it has none).
void scriptNameOf(const char* path, char* out) {
    if (stripExtension(out, path, 1) == 0) return;
    if (fileNameOf(out, path, 0) != 0) std::snprintf(out, PATH_SIZE, "%s", path);
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The empty row that the reader gives for the text after a final line end.
bool isFinalEmptyRow(const TextTable& table, int row) {
    // The loops that copy a script end each row with CR LF, so copying this row too would add one
    // more blank line at the end on every pass.
    return row == table.rowCount() - 1 && table.row(row)->kind == 1;
}

// The line feed keeps name and number apart: without it script "ev1" number 12 and script "ev11"
// number 2 would share the key "ev112".
std::string messageKey(const char* scriptName, int number) {
    std::string key = scriptName;
    key += '\n';
    key += std::to_string(number);
    return key;
}

// The refusal of an output that is one of its operation's own files, as log
// lines: the first marked as an error.
void appendRefusalLines(KeyedList* log, const char* path) {
    const std::string text = sameFileRefusal(path);
    const char* prefix = "    [error] ";
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        // The last piece has no line feed, so its end is the text's size and the next start lies
        // beyond it, which stops the loop. Blank lines of the text are left out.
        if (end == std::string::npos) end = text.size();
        if (end > start) {
            appendLogLine(log, "%s%s", prefix, text.substr(start, end - start).c_str());
            prefix = "    ";
        }
        start = end + 1;
    }
}

}  // namespace

// For a script C:\work\ev01.txt this gives C:\work\output\ev01.txt, provided folderOf leaves the
// final backslash on, since none is added here. Export and import both write to this path, so for
// one script the later run replaces the other's file.
void translationOutputPath(const char* scriptPath, char* out) {
    char folder[PATH_SIZE];
    char name[PATH_SIZE];
    folderOf(folder, scriptPath);
    scriptNameOf(scriptPath, name);
    std::snprintf(out, PATH_SIZE, "%soutput\\%s.txt", folder, name);
}

TranslationTable::TranslationTable(const CharsetMode* charset) : charset_(charset), table_(nullptr) {}

TranslationTable::~TranslationTable() { clear(); }

// rowOf_ holds row numbers of table_, so the two go together. While no table is held the index is
// empty, and that is what keeps lookup from using a null table_.
void TranslationTable::clear() {
    delete table_;
    table_ = nullptr;
    rowOf_.clear();
    tablePath_.clear();
}

int TranslationTable::load(const char* path, int* fault) {
    clear();
    std::vector<unsigned char> bytes;
    // The parser takes its length as an unsigned int; a larger file would be cut short by the cast
    // below.
    if (readWholeFile(path, bytes) != 0 || bytes.size() > 0xFFFFFFFFu) {
        traceText("[error] table file: open [%s] - failed.\n", path);
        return rewriteFailed(fault, REWRITE_NOT_READ);
    }
    // Read byte by byte, UTF-16 cells hold no name a script has.
    if (startsWithUtf16Mark(bytes)) return rewriteFailed(fault, TRANSLATION_TABLE_UTF16);
    table_ = new TextTable(charset_, '\t', 0);
    // A length of 0 names a file: an empty table gives no rows at all.
    if (!bytes.empty())
        table_->parse(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned int>(bytes.size()), 0, TT_TRIM);
    bool named = false;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const char* name = table_->cell(row, 1, TT_SKIP_SPACES | TT_SKIP_TABS);
        const char* at = table_->cell(row, 2, 0);
        if (!name || !at) continue;
        // emplace keeps an existing entry, which makes the first of two equal rows win. atoi gives
        // 0 for a cell without digits, so such a row stands for message 0 of its name.
        rowOf_.emplace(messageKey(name, std::atoi(at)), row);
        if (name[0]) named = true;
    }
    // Rows whose name cell is empty are indexed too but do not count: a table made only of those
    // is refused and dropped.
    if (!named) {
        clear();
        return rewriteFailed(fault, TRANSLATION_TABLE_WITHOUT_ROWS);
    }
    // Set only once the load has succeeded; importTable compares its output with this path so as
    // not to write over the table.
    tablePath_ = path;
    return 0;
}

// The cell of the first row of the script name and number; a later row of
// the same two is never read.
const char* TranslationTable::lookup(const char* scriptName, int number, int column) const {
    auto found = rowOf_.find(messageKey(scriptName, number));
    return found == rowOf_.end() ? nullptr : table_->cell(found->second, column, 0);
}

const char* TranslationTable::lookupName(const char* scriptName, int number) const {
    return lookup(scriptName, number, 5);
}

const char* TranslationTable::lookupText(const char* scriptName, int number) const {
    return lookup(scriptName, number, 6);
}

// A message with a speaker becomes script name, number, speaker and text; one without has an empty
// speaker cell, as in "ev01", 3, "", text. The text lines of one message are joined with nothing
// between them. These columns are not the ones load reads, where the script name is the second
// cell and the number the third. written is filled only after the file has been written, and stays
// empty on failure or when the script has no messages.
int TranslationTable::exportTable(const char* scriptPath, int, KeyedList* log, std::string* written, int* fault) {
    if (written) written->clear();
    TextTable script(charset_, 0, 0);
    if (script.parse(scriptPath, 0, 0, TT_TRIM) != 0) {
        appendLogLine(log, "%s", CANNOT_OPEN);
        return rewriteFailed(fault, REWRITE_NOT_READ);
    }
    char name[PATH_SIZE];
    scriptNameOf(scriptPath, name);
    const MessageText text(charset_);
    std::string out;
    std::string stripped;
    int number = 0;
    bool prefixWritten = false;
    enum { OUTSIDE, NAME_LINE, MESSAGE } state = OUTSIDE;
    for (int row = 0; row < script.rowCount(); ++row) {
        const char* line = lineOf(script, row, TT_SKIP_TABS);
        if (!line[0] || startsWith(line, "//")) continue;
        if (state == OUTSIDE) {
            const bool nameLine = std::strcmp(line, "msgName") == 0 || std::strcmp(line, "msgNameWithColor") == 0;
            const bool message = std::strcmp(line, "msg") == 0;
            // The flag outlives the name line, so the msg that follows it continues the same row
            // instead of starting a second one.
            if ((nameLine || message) && !prefixWritten) {
                appendFormat(out, "%s\t%d\t", name, number);
                prefixWritten = true;
            }
            if (nameLine) state = NAME_LINE;
            if (message) {
                out += '\t';
                state = MESSAGE;
            }
        } else if (state == NAME_LINE) {
            // The buffer is as long as the whole line and padded with NULs; appending through
            // c_str() leaves the padding out.
            std::string speaker(std::strlen(line), '\0');
            if (firstQuoted(&speaker[0], line) == 0) out += speaker.c_str();
            state = OUTSIDE;
        } else {
            stripped.resize(std::strlen(line) + 1);
            text.stripMessageCodes(&stripped[0], line);
            out += stripped.c_str();
            if (endsWithCode(text, line, "@P")) {
                out += "\r\n";
                ++number;
                prefixWritten = false;
                state = OUTSIDE;
            }
        }
    }
    if (out.empty()) return 0;
    // A message left open at the end still ends its line.
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
    char outputPath[PATH_SIZE];
    translationOutputPath(scriptPath, outputPath);
    if (writeTranslationOutput(outputPath, out, log) != 0) return rewriteFailed(fault, REWRITE_NOT_WRITTEN);
    if (written) written->swap(out);
    return 0;
}

// scriptName must be the name the table's rows carry; it is not derived from scriptPath. A missing
// name or text is logged and replaced by a placeholder, and the import still succeeds, so the log
// is the only sign of it. Comments and blank lines are copied even inside a message, and then
// stand before its translated line.
int TranslationTable::importTable(const char* scriptPath, const char* scriptName, int, KeyedList* log, int* fault) {
    char outputPath[PATH_SIZE];
    translationOutputPath(scriptPath, outputPath);
    // The translated copy never takes the place of what it is made from.
    if (sameFile(outputPath, scriptPath) || (!tablePath_.empty() && sameFile(outputPath, tablePath_.c_str()))) {
        appendRefusalLines(log, outputPath);
        return rewriteFailed(fault, TRANSLATION_OUTPUT_IS_INPUT);
    }
    TextTable script(charset_, 0, 0);
    if (script.parse(scriptPath, 0, 0, TT_TRIM) != 0) {
        appendLogLine(log, "%s", CANNOT_OPEN);
        return rewriteFailed(fault, REWRITE_NOT_READ);
    }
    const MessageText text(charset_);
    std::string out;
    int number = 0;
    bool withColour = false;
    enum { OUTSIDE, NAME_LINE, MESSAGE } state = OUTSIDE;
    for (int row = 0; row < script.rowCount(); ++row) {
        if (isFinalEmptyRow(script, row)) break;
        const char* raw = lineOf(script, row, 0);
        const char* line = lineOf(script, row, TT_SKIP_TABS);
        if (!line[0] || startsWith(line, "//")) {
            out += raw;
            out += "\r\n";
            continue;
        }
        if (state == OUTSIDE) {
            if (std::strcmp(line, "msgName") == 0 || std::strcmp(line, "msgNameWithColor") == 0) {
                withColour = std::strcmp(line, "msgNameWithColor") == 0;
                state = NAME_LINE;
            } else if (std::strcmp(line, "msg") == 0) {
                state = MESSAGE;
            }
            out += raw;
            out += "\r\n";
        } else if (state == NAME_LINE) {
            const char* name = lookupName(scriptName, number);
            if (!name) {
                appendLogLine(log, "    [error] 名前が見つかりませんでした。(%s-%d)", scriptName, number);
                name = "";
            }
            // The operand line is built anew, so nothing of the old one survives: a coloured name
            // gets FNT_COLOR_USER_5 whatever colour it had.
            appendFormat(out, withColour ? "\t\t\"%s\", FNT_COLOR_USER_5\r\n" : "\t\t\"%s\"\r\n", name);
            state = OUTSIDE;
        } else if (endsWithCode(text, line, "@P")) {
            // The message's text lines become one line from the table.
            const char* translated = lookupText(scriptName, number);
            if (translated) {
                appendFormat(out, "\t\t%s@I@P\r\n", translated);
            } else {
                appendLogLine(log, "    [error] メッセージが見つかりませんでした。(%s-%d)", scriptName, number);
                out += "\t\t\" @I@P\"\r\n";
            }
            // Counted even when no translation was found, so that later messages keep their
            // numbers.
            ++number;
            state = OUTSIDE;
        }
    }
    if (out.empty()) return 0;
    if (writeTranslationOutput(outputPath, out, log) != 0) return rewriteFailed(fault, REWRITE_NOT_WRITTEN);
    return 0;
}

// Rewrites the script in place. Each slot whose next number is not -1 numbers the voices of its
// abbreviation in script order, by 1 with four digits and by 10 with five: from 120 come 0120,
// 0121 or 00120, 00130. Any digits setting but 5 means four.
int TranslationTable::renumberVoices(const char* scriptPath, VoiceNumberingSettings* settings, int* fault) {
    TextTable script(charset_, ',', 0);
    // A script the table cannot give back whole is left as it is.
    if (parseRewritableScript(script, scriptPath, 0, TT_TRIM, fault) != 0) return 1;
    const int digits = settings->digits == 5 ? 5 : 4;
    const int step = digits == 5 ? 10 : 1;
    const int limit = digits == 5 ? 99999 : 9999;
    int counters[10];
    for (int k = 0; k < 10; ++k) counters[k] = settings->nextNumbers[k];

    std::string out;
    std::string cell;
    bool operandLine = false;
    for (int row = 0; row < script.rowCount(); ++row) {
        if (isFinalEmptyRow(script, row)) break;
        const int cells = script.cellCount(row);
        // The flag comes from the row before, so only the row directly below sPlayMsgV is taken as
        // its operands.
        const bool voiceOperands = operandLine;
        const char* first = script.cell(row, 0, TT_SKIP_SPACES | TT_SKIP_TABS);
        operandLine = first && std::strcmp(first, "sPlayMsgV") == 0;
        for (int column = 0; column < cells; ++column) {
            if (column > 0) out += ',';
            cell = script.cell(row, column, 0);
            const char* id = script.cell(row, column, TT_SKIP_SPACES | TT_SKIP_TABS);
            // The count of blanks before the identifier, needed because the raw cell is edited and
            // its indent kept. With two TABs in front, the number starts at 2 + 20 = 22 in the
            // cell.
            const size_t at = static_cast<size_t>(id - script.cell(row, column, 0));
            // FID_SOUND_VOICE_, the abbreviation at 16, '_', the number at 20.
            if (voiceOperands && column == 2 && std::strlen(id) >= static_cast<size_t>(20 + digits)) {
                for (int k = 0; k < 10; ++k) {
                    const char* abbreviation = settings->abbreviations[k];
                    // strnlen reads at most four characters, so an abbreviation field without a
                    // NUL is not overrun. If two slots share an abbreviation, the first takes all
                    // its voices.
                    if (settings->nextNumbers[k] == -1 || strnlen(abbreviation, 4) != 3 ||
                        std::strncmp(id + 16, abbreviation, 3) != 0)
                        continue;
                    if (counters[k] < 0 || counters[k] > limit) {
                        // A wider number would run over the identifier's suffix.
                        traceText("[error] voice numbering: [%s] %d does not fit %d digits - failed.\n", scriptPath,
                                  counters[k], digits);
                        return rewriteFailed(fault, VOICE_NUMBER_TOO_WIDE);
                    }
                    char number[8];
                    std::snprintf(number, sizeof number, "%0*d", digits, counters[k]);
                    cell.replace(at + 20, static_cast<size_t>(digits), number);
                    counters[k] += step;
                    break;
                }
            }
            out += cell;
        }
        out += "\r\n";
    }
    if (replaceFileContents(scriptPath, reinterpret_cast<const unsigned char*>(out.data()), out.size()) != 0)
        return rewriteFailed(fault, REWRITE_NOT_WRITTEN);
    // The counters go back only after the script has been replaced, so a failed run leaves the
    // settings as they were and can be repeated with the same numbers.
    for (int k = 0; k < 10; ++k)
        if (settings->nextNumbers[k] != -1) settings->nextNumbers[k] = counters[k];
    return 0;
}
