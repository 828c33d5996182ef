/*
 * Converts scenario text into a game script or an acting script, and checks the message lines of
 * finished scripts. parseSource turns a source into an ordered list of records: script lines,
 * labels, speakers or narration, and messages. generateGameScript or generateActingScript then
 * walks that list, and writeOutput adds header and footer. Settings, name list and conversion
 * tables must be in place before parsing, because calls are already expanded while the lines are
 * read. Voice counters live in the name list and run on from one source to the next. analyzeMsg
 * stands apart and uses only the charset.
 */
#include "tools/text_to_script.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "core/text_table.h"
#include "tools/message_text.h"

namespace {

// choices_ gets this many slots and choiceCount_ is held to it, which keeps the indexing in
// writeChoiceMenu within bounds.
const int MAX_CHOICES = 32;
const char* const FULL_WIDTH_SPACE = "　";
// Serves twice: as the mark that ends a speaker's name in style 0, and in generateMessage as the
// sign that wrapped lines are to be indented.
const char* const OPENING_BRACKET = "「";

// A text shorter than the prefix differs at its terminator, so it is never read past its end.
bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool startsWith(const std::string& text, const char* prefix) { return startsWith(text.c_str(), prefix); }

const char* skipBlanks(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

const char* skipTabs(const char* text) {
    while (*text == '\t') ++text;
    return text;
}

std::string trimmed(const std::string& text) {
    // Working byte by byte from the end is possible in Shift-JIS because trail bytes start at
    // 0x40, above both space and tab. A text of blanks only gives "".
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

// A table cell with its blanks trimmed at both ends; "" when missing.
std::string trimmedCell(const TextTable& table, int row, int column) {
    const char* cell = table.cell(row, column, 0);
    // A short row thus gives "", which atoi turns into 0 where a number is wanted.
    return cell ? trimmed(cell) : std::string();
}

std::string upperCased(std::string text) {
    if (!text.empty()) toUpperAscii(&text[0]);
    return text;
}

// The text between the first two double quotes, or the whole text without them.
std::string unquoted(const std::string& text) {
    // The quoted part is never longer than the text, so size + 1 bytes are enough. Returning
    // through c_str() ends the result at its terminator instead of keeping the zeros behind it.
    std::string out(text.size() + 1, '\0');
    if (firstQuoted(&out[0], text.c_str()) != 0) return text;
    return out.c_str();
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// Index of the character (one or two bytes) in the text, or -1.
int findCharacter(const MessageText& text, const char* line, const char* character) {
    const size_t n = std::strlen(character);
    // Steps by whole characters and compares only those of the same length. A plain byte search
    // could hit the trail byte of one character together with the lead byte of the next.
    for (const char* p = line; *p; p += text.charLength(p))
        if (static_cast<size_t>(text.charLength(p)) == n && std::strncmp(p, character, n) == 0)
            return static_cast<int>(p - line);
    return -1;
}

bool hasDoubleByte(const MessageText& text, const char* line) {
    for (const char* p = line; *p; p += text.charLength(p))
        if (text.charLength(p) == 2) return true;
    return false;
}

// One output line of its parts, each added where it stands (no text is made
// of them first).
template <typename... Parts>
void putLine(std::string& out, int indent, const Parts&... parts) {
    // indent must not be negative, as the cast would make it a huge count. The fold below appends
    // from left to right, each += giving out back for the next part.
    out.append(static_cast<size_t>(indent), '\t');
    (out += ... += parts);
    out += "\r\n";
}

// The value of a template placeholder from the call's argument of that index.
std::string placeholderValue(const MessageText& text, const ScriptCall& call, int index, char type, int width) {
    // A placeholder past the call's arguments has no value.
    if (index < 0 || static_cast<size_t>(index) >= call.arguments.size()) return std::string();
    const std::string& argument = call.arguments[index];
    std::string value = unquoted(argument);
    switch (type) {
    case 'd': {
        // Drops leading zeros but keeps the last digit: "007" gives "7" and "000" gives "0". The
        // width is not used for this type.
        size_t zeros = 0;
        while (zeros + 1 < value.size() && value[zeros] == '0') ++zeros;
        return value.substr(zeros);
    }
    case 'n':
    case 'N': {
        std::string bare(value.size() + 1, '\0');
        stripExtension(&bare[0], value.c_str(), 0);
        value = bare.c_str();
        break;
    }
    case 's':
    case 'S':
        break;
    default:
        // An unknown type letter takes the argument as written, with its quotes and without case
        // or width handling.
        return argument;
    }
    if (type == 'S' || type == 'N') value = upperCased(value);
    if (width > 0) {
        // Counted in characters: padded with leading zeros, or only the last ones kept.
        std::vector<size_t> starts;
        // Notes the byte offset of every character, so a cut never splits one. With width 4, "12"
        // becomes "0012"; "voice0123" has nine characters, and everything before starts[9 - 4] = 5
        // is erased, leaving "0123". A value of just that width stays as it is.
        for (const char* p = value.c_str(); *p; p += text.charLength(p)) starts.push_back(p - value.c_str());
        if (starts.size() < static_cast<size_t>(width)) value.insert(0, width - starts.size(), '0');
        else value.erase(0, starts[starts.size() - width]);
    }
    return value;
}

// A cell with its placeholder "$(" index(2 digits) type width(1 digit) ")" filled in.
std::string expandCell(const MessageText& text, const std::string& cell, const ScriptCall& call) {
    // Only the first placeholder of a cell is filled, and it takes seven bytes. In "FID_$(02S0)_X"
    // the index is 2, the type S and the width 0, so with "bgm01" in quotes as the third argument
    // the cell becomes FID_BGM01_X. Anything that breaks the pattern is kept literally.
    const size_t at = cell.find("$(");
    if (at == std::string::npos || at + 7 > cell.size()) return cell;
    const char* p = cell.c_str() + at;
    if (!std::isdigit(static_cast<unsigned char>(p[2])) || !std::isdigit(static_cast<unsigned char>(p[3])) ||
        !std::isdigit(static_cast<unsigned char>(p[5])) || p[6] != ')')
        return cell;
    const int index = (p[2] - '0') * 10 + (p[3] - '0');
    return cell.substr(0, at) + placeholderValue(text, call, index, p[4], p[5] - '0') + cell.substr(at + 7);
}

// Cells up to the first empty one, each with its placeholder filled in.
std::vector<std::string> expandCells(const MessageText& text, const TemplateLine& line, const ScriptCall& call) {
    std::vector<std::string> cells;
    for (const std::string& cell : line.cells) {
        // Tested on the template's own cell, before filling in. A placeholder that turns out empty
        // therefore still takes its place between the commas.
        if (cell.empty()) break;
        cells.push_back(expandCell(text, cell, call));
    }
    return cells;
}

std::vector<std::string> splitArguments(const std::string& text) {
    std::vector<std::string> arguments;
    // Blank text means no arguments, not one empty argument. Otherwise empty ones are kept, "a,,b"
    // giving three, because templates and generateMultiMessage address arguments by position.
    if (trimmed(text).empty()) return arguments;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        arguments.push_back(trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return arguments;
}

}  // namespace

// Only the pointer to the charset is held and it is never freed here, so it must outlive the
// converter.
TextToScriptConverter::TextToScriptConverter(const CharsetMode* charset)
    : charset_(charset), settings_(), nameListLoaded_(false), voiceTable_(nullptr), tabCalls_(false),
      inBlockComment_(false), choiceState_(0), choiceCount_(0) {}

TextToScriptConverter::~TextToScriptConverter() { delete voiceTable_; }

void TextToScriptConverter::takeSettings(const TextToScriptSettings& settings) {
    settings_ = settings;
    char* extension = settings_.voiceExtension;
    // Ends the extension by force before the string functions touch it. The work is on the
    // converter's copy; the caller's settings keep what they had, and an empty extension becomes
    // OGG.
    extension[sizeof settings_.voiceExtension - 1] = 0;
    if (!extension[0]) std::strcpy(extension, "OGG");
    else toUpperAscii(extension);
    traceText("text to script: voice extension = [%s].\n", extension);
}

void TextToScriptConverter::loadNameList(const char* path) {
    TextTable table(charset_, '\t', 0);
    // A list that cannot be read is traced but does not stop the conversion. Every speaker then
    // counts as unlisted, and nameListLoaded_ stays false for the check in generateActingScript.
    if (table.parse(path, 0, TT_SKIP_EMPTY | TT_SKIP_COMMENTS, TT_TRIM) != 0) {
        traceText("[error] file open [%s] - failed.\n", path);
        return;
    }
    nameListLoaded_ = true;
    // Five-digit numbers go up in tens from 10, four-digit ones in ones from 1. The step in
    // generateActingScript makes the same choice and must be changed along with this one.
    const int firstVoice = settings_.voiceDigits == 5 ? 10 : 1;
    for (int row = 0; row < table.rowCount(); ++row) {
        NameListEntry entry;
        entry.name = trimmedCell(table, row, 0);
        entry.abbreviation = trimmedCell(table, row, 1);
        entry.red = std::atoi(trimmedCell(table, row, 2).c_str());
        entry.green = std::atoi(trimmedCell(table, row, 3).c_str());
        entry.blue = std::atoi(trimmedCell(table, row, 4).c_str());
        entry.voiceCounter = firstVoice;
        traceText("    name: %02d: [%s] = [%s], color = (%d, %d, %d).\n", static_cast<int>(names_.size()),
                  entry.name.c_str(), entry.abbreviation.c_str(), entry.red, entry.green, entry.blue);
        // Must come before push_back, while size() is still the index the entry will get. When a
        // name occurs twice emplace keeps the first row, so lookups never reach the second.
        nameIndex_.emplace(entry.name, static_cast<int>(names_.size()));
        names_.push_back(entry);
    }
}

int TextToScriptConverter::loadCodeConv(const char* folder) {
    // No separator is put in between, so folder has to end with one.
    std::string path = std::string(folder) + "list_code_conv.txt";
    TextTable table(charset_, ',', 0);
    if (table.parse(path.c_str(), 0, 0, TT_TRIM) != 0) return 1;
    // The old templates are dropped only after the new table could be read.
    templates_.clear();
    templatesByName_.clear();
    bool open = false;
    int nextKind = TEMPLATE_INSTRUCTION;
    for (int row = 0; row < table.rowCount(); ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < table.cellCount(row); ++column)
            cells.push_back(table.cell(row, column, TT_SKIP_SPACES | TT_SKIP_TABS));
        if (!cells.empty() && cells[0] == "#func") {
            // A "#func" with nothing but empty cells behind it closes the block; rows are then
            // ignored until the next one with content. Past this check there are at least two
            // cells, so cells[1] exists.
            bool onlyFunc = true;
            for (size_t i = 1; i < cells.size(); ++i) onlyFunc = onlyFunc && cells[i].empty();
            open = !onlyFunc;
            if (!open) continue;
            CodeTemplate added;
            added.name = cells[1];
            // The cells up to the first empty one are pairs of argument index and expected value,
            // which findTemplate reads two at a time.
            for (size_t i = 2; i < cells.size() && !cells[i].empty(); ++i) added.patterns.push_back(cells[i]);
            added.countedLines = 0;
            // Positions are stored instead of pointers, because push_back may move the templates.
            // The position is taken before the template is added, and the list keeps the order of
            // the file.
            templatesByName_[added.name].push_back(templates_.size());
            templates_.push_back(added);
            nextKind = TEMPLATE_INSTRUCTION;
            continue;
        }
        if (!open) continue;
        // Comment lines leave the alternation of instruction and operand lines as it is.
        TemplateLine line;
        const bool comment = !cells.empty() && startsWith(cells[0], "//");
        // Rows "msg", "// note", "text" become instruction, comment and operands: the comment does
        // not use up a turn. A blank row is no comment and does use one up.
        line.kind = comment ? TEMPLATE_COMMENT : nextKind;
        if (!comment) nextKind = nextKind == TEMPLATE_INSTRUCTION ? TEMPLATE_OPERANDS : TEMPLATE_INSTRUCTION;
        line.cells = cells;
        CodeTemplate& current = templates_.back();
        // expandTemplate takes this many lines from the front, so blank rows at the end of a block
        // are stored but not written.
        if (!cells.empty() && !cells[0].empty()) ++current.countedLines;
        current.lines.push_back(line);
    }
    return 0;
}

int TextToScriptConverter::loadCvConv(const char* folder) {
    std::string path = std::string(folder) + "list_cv_conv.txt";
    TextTable table(charset_, '\t', 0);
    if (table.parse(path.c_str(), 0, TT_SKIP_EMPTY | TT_SKIP_COMMENTS, TT_TRIM) != 0) return 1;
    // Built apart and put in place at the end, so a table that cannot be read leaves the earlier
    // one in use.
    VoiceTable* voices = new VoiceTable;
    for (int row = 0; row < table.rowCount(); ++row) {
        const std::string prefix = trimmedCell(table, row, 0);
        const int length = std::atoi(trimmedCell(table, row, 1).c_str());
        // Added for every row, even those skipped below, because the row number is also the index
        // into constants.
        voices->constants.push_back(trimmedCell(table, row, 2));
        // A missing or unreadable length comes out of atoi as 0 too and so matches any voice name.
        if (length == 0 && voices->firstAnyRow < 0) voices->firstAnyRow = row;
        // A prefix of another length than its row gives never matches.
        if (length <= 0 || prefix.size() != static_cast<size_t>(length)) continue;
        // The first row with a prefix wins, and each length is listed once, so a lookup needs one
        // map search per distinct length.
        if (voices->firstRowOf.emplace(prefix, row).second &&
            std::find(voices->lengths.begin(), voices->lengths.end(), prefix.size()) == voices->lengths.end())
            voices->lengths.push_back(prefix.size());
    }
    delete voiceTable_;
    voiceTable_ = voices;
    return 0;
}

// The constant of the first row whose prefix length is 0 or whose prefix
// begins the voice name; empty when none.
std::string TextToScriptConverter::lookupVoiceConstant(const std::string& voiceName) const {
    if (!voiceTable_) return std::string();
    // Gives the result of a scan from the top without doing one. Take row 0 with "ab", row 1 with
    // length 0 and row 2 with "abc": for "abc01" first starts at 1, "ab" lowers it to 0, and "abc"
    // in row 2 comes too late.
    int first = voiceTable_->firstAnyRow;
    for (size_t length : voiceTable_->lengths) {
        if (length > voiceName.size()) continue;
        auto found = voiceTable_->firstRowOf.find(voiceName.substr(0, length));
        if (found != voiceTable_->firstRowOf.end() && (first < 0 || found->second < first)) first = found->second;
    }
    return first < 0 ? std::string() : voiceTable_->constants[static_cast<size_t>(first)];
}

int TextToScriptConverter::findName(const std::string& name) const {
    // The bytes must match exactly; case and inner blanks count.
    auto found = nameIndex_.find(name);
    return found == nameIndex_.end() ? -1 : found->second;
}

void TextToScriptConverter::addRecord(int kind, int indent, std::string line) {
    ScriptRecord record;
    record.kind = kind;
    record.indent = indent;
    record.lines.push_back(std::move(line));
    records_.push_back(std::move(record));
}

// --- Parsing -----------------------------------------------------------------

int TextToScriptConverter::parseSource(const char* path) {
    TextTable table(charset_, 0, 0);
    if (table.parse(path, 0, 0, TT_TRIM) != 0) return 1;
    // Makes the converter ready for the next source. The voice counters in names_ are left alone
    // on purpose of the numbering, which runs on through all sources of one acting script.
    records_.clear();
    inBlockComment_ = false;
    choiceState_ = 0;
    const MessageText text(charset_);
    for (int row = 0; row < table.rowCount(); ++row) {
        const char* line = lineOf(table, row, 0);
        const char* body = skipBlanks(line);
        if (!body[0]) continue;
        if (inBlockComment_ || startsWith(line, "/*")) {
            // The opening line itself never ends the block.
            const size_t n = std::strlen(line);
            if (inBlockComment_ && n >= 2 && std::strcmp(line + n - 2, "*/") == 0) inBlockComment_ = false;
            else inBlockComment_ = true;
            addRecord(RECORD_LINE, 1, std::string("//") + line);
            continue;
        }
        if (startsWith(body, "//")) {
            const char* afterTabs = skipTabs(line);
            // "//@@" passes the rest through without its marker and without indent: "//@@START:"
            // becomes "START:" in the first column.
            if (startsWith(afterTabs, "//@@")) addRecord(RECORD_LINE, 0, afterTabs + 4);
            else addRecord(RECORD_LINE, 1, line);
            continue;
        }
        // Asked before the general tests, since the lines of a choice would otherwise pass for
        // code or speech. What it declines, such as speech inside a case, goes on below as usual.
        if (choiceState_ != 0 && parseChoiceLine(body)) continue;
        ScriptCall call;
        if (parseCall(line, call)) {
            // A template comes first, so one named PrintMultiMessage takes the place of the
            // built-in handling. A call nobody knows is kept as a comment.
            if (const CodeTemplate* found = findTemplate(call)) expandTemplate(*found, call);
            else if (call.name == "PrintMultiMessage") generateMultiMessage(call);
            else addRecord(RECORD_LINE, 1, std::string("//") + line);
            continue;
        }
        if (parseChoiceDeclaration(line)) continue;
        const size_t n = std::strlen(line);
        // n is at least 1 because blank lines were passed over above. A line that ends with a
        // semicolon and has no double-byte character is taken for code and kept as a comment; with
        // one it counts as speech.
        if (line[n - 1] == ';' && !hasDoubleByte(text, line)) {
            addRecord(RECORD_LINE, 1, std::string("//") + line);
            continue;
        }
        if (startsWith(line, "★")) continue;
        splitSpeaker(line);
    }
    return 0;
}

// Handles one line of a choice and answers true when the line is used up. State 1 collects the
// texts after the declaration, state 2 waits for the brace after "switch", and state 3 turns case,
// break and the closing brace into labels and jumps.
bool TextToScriptConverter::parseChoiceLine(const char* body) {
    if (choiceState_ == 1) {
        const int bracket = findCharWithin(body, 32, '[');
        // The whole name must stand right before the bracket. For a choice named sel, the line
        // sel[1] = "No"; stores No in slot 1. An index out of range or a missing quoted text
        // stores nothing, yet the line still counts as used.
        if (bracket >= 0 && choiceName_.compare(0, std::string::npos, body, bracket) == 0) {
            const int index = std::atoi(body + bracket + 1);
            std::string choice(std::strlen(body) + 1, '\0');
            if (index >= 0 && index < MAX_CHOICES && firstQuoted(&choice[0], body + bracket) == 0)
                choices_[index] = choice.c_str();
            return true;
        }
        if (startsWith(body, "switch")) {
            choiceState_ = 2;
            return true;
        }
        return false;
    }
    if (choiceState_ == 2) {
        if (!startsWith(body, "{")) return false;
        // The menu can be written only now, when all texts have been collected.
        writeChoiceMenu();
        choiceState_ = 3;
        return true;
    }
    const std::string name = upperCased(choiceName_);
    if (startsWith(body, "case")) {
        const int number = std::atoi(skipBlanks(body + 4));
        // Must spell the label as writeChoiceMenu does in its jump table: "case 1:" of a choice
        // named sel gives SEL_1:.
        addRecord(RECORD_LABEL, 0, name + "_" + std::to_string(number) + ":");
        addRecord(RECORD_LINE, 1, "msg");
        const std::string choice = number >= 0 && number < MAX_CHOICES ? choices_[number] : std::string();
        addRecord(RECORD_LINE, 1, "\t《選択肢》 " + choice + "@El@P");
        return true;
    }
    if (startsWith(body, "break")) {
        // Every break leads to the one end label, which the closing brace writes.
        addRecord(RECORD_LINE, 1, "jump");
        addRecord(RECORD_LINE, 1, "\t" + name + "_END");
        return true;
    }
    // The first line starting with a brace ends the choice, so a nested block inside a case would
    // end it early.
    if (startsWith(body, "}")) {
        addRecord(RECORD_LABEL, 0, name + "_END:");
        choiceName_.clear();
        choiceState_ = 0;
        return true;
    }
    return false;
}

bool TextToScriptConverter::parseChoiceDeclaration(const char* line) {
    const MessageText text(charset_);
    const char* p = skipTabs(line);
    // A double-byte character marks the line as speech, not as a declaration.
    if (!startsWith(p, "char*") || std::strlen(line) <= 5 || hasDoubleByte(text, line)) return false;
    p = skipBlanks(p + 5);
    const char* first = std::strchr(p, '[');
    const char* last = std::strrchr(p, '[');
    // Needs a bracket with something before it. From "char* sel[3];" the name is sel and the count
    // 3.
    if (!first || last == p) return false;
    choiceName_.assign(p, last - p);
    choiceCount_ = std::atoi(first + 1);
    if (choiceCount_ < 0) choiceCount_ = 0;
    if (choiceCount_ > MAX_CHOICES) choiceCount_ = MAX_CHOICES;
    // All slots are emptied, whatever the count, so no text of an earlier choice shows up in this
    // one.
    choices_.assign(MAX_CHOICES, std::string());
    choiceState_ = 1;
    return true;
}

bool TextToScriptConverter::parseCall(const char* line, ScriptCall& call) const {
    std::string arguments;
    if (tabCalls_) {
        // In this form a call is a tab, the name, a tab and the arguments, which end at the next
        // tab or at the end of the line. A name alone is a call without arguments.
        if (line[0] != '\t') return false;
        const char* nameEnd = std::strchr(line + 1, '\t');
        if (!nameEnd) {
            call.name = line + 1;
        } else {
            call.name.assign(line + 1, nameEnd);
            const char* end = std::strchr(nameEnd + 1, '\t');
            arguments = end ? std::string(nameEnd + 1, end) : std::string(nameEnd + 1);
        }
    } else {
        // Takes the first "(" and the first ")" after it, and wants a ";" somewhere behind. "Wait(
        // 30 );" gives the name Wait and the argument 30.
        const char* open = std::strchr(line, '(');
        const char* close = open ? std::strchr(open, ')') : nullptr;
        if (!close || !std::strchr(close, ';')) return false;
        call.name = trimmed(std::string(line, open));
        arguments.assign(open + 1, close);
    }
    // Without a name it is no call, and parseSource tries the line as something else.
    if (call.name.empty()) return false;
    call.arguments = splitArguments(arguments);
    return true;
}

void TextToScriptConverter::splitSpeaker(const char* line) {
    const MessageText text(charset_);
    std::string name;
    std::string message = line;
    bool hasMessage = true;
    // Style 1 has the name alone on a line after "＠", so its message record gets no text.
    if (settings_.nameStyle == 1) {
        if (startsWith(line, "＠")) {
            name = line + std::strlen("＠");
            hasMessage = false;
        }
    } else {
        const char* mark = settings_.nameStyle == 2 ? "：" : OPENING_BRACKET;
        const int at = findCharacter(text, line, mark);
        // A mark at the very start gives 0 and so no name: a line beginning with the bracket is
        // narration. "名前「はい」" splits in style 0 into 名前 and 「はい」.
        if (at > 0) {
            name.assign(line, at);
            // Style 0 keeps the bracket with the text; style 2 drops the colon.
            message = settings_.nameStyle == 2 ? line + at + std::strlen(mark) : line + at;
        }
    }
    // Exactly one speaker or narration record goes in front of each message. generateActingScript
    // depends on it to decide whether the message is shown.
    if (!name.empty()) addRecord(RECORD_SPEAKER, 0, name);
    else records_.push_back(ScriptRecord{RECORD_NARRATION, 0, {}});
    ScriptRecord record{RECORD_MESSAGE, 0, {}};
    if (hasMessage) record.lines.push_back(std::move(message));
    records_.push_back(std::move(record));
}

// --- Calls ---------------------------------------------------------------------

const CodeTemplate* TextToScriptConverter::findTemplate(const ScriptCall& call) const {
    const auto named = templatesByName_.find(call.name);
    if (named == templatesByName_.end()) return nullptr;
    // Tried in the order of the file, and the first match wins, so templates with patterns must
    // stand before a general one of the same name. A template without patterns matches every call
    // of its name; one with half a pair is passed over.
    for (size_t at : named->second) {
        const CodeTemplate& candidate = templates_[at];
        if (candidate.patterns.size() % 2 != 0) continue;
        bool match = true;
        for (size_t i = 0; match && i < candidate.patterns.size(); i += 2) {
            const int index = std::atoi(candidate.patterns[i].c_str());
            // A pattern for an argument the call does not have never holds.
            if (index < 0 || static_cast<size_t>(index) >= call.arguments.size()) {
                match = false;
                break;
            }
            const std::string& expected = candidate.patterns[i + 1];
            const std::string& argument = call.arguments[index];
            // An expected value that opens with a quote needs to match only the beginning: "bgm
            // without a closing quote accepts "bgm01". Others, such as numbers and constants, must
            // be equal.
            match = startsWith(expected, "\"") ? argument.compare(0, expected.size(), expected) == 0
                                               : argument == expected;
        }
        if (match) return &candidate;
    }
    return nullptr;
}

void TextToScriptConverter::expandTemplate(const CodeTemplate& codeTemplate, const ScriptCall& call) {
    const MessageText text(charset_);
    const size_t count = std::min(static_cast<size_t>(codeTemplate.countedLines), codeTemplate.lines.size());
    for (size_t i = 0; i < count; ++i) {
        const TemplateLine& line = codeTemplate.lines[i];
        std::string out;
        if (line.kind == TEMPLATE_INSTRUCTION) {
            // The mnemonic alone; later cells only when they are comments.
            for (size_t c = 0; c < line.cells.size(); ++c) {
                // The cells "msg", "x", "// note" thus give "msg // note".
                if (c > 0 && !startsWith(line.cells[c], "//")) continue;
                if (c > 0) out += ' ';
                out += expandCell(text, line.cells[c], call);
            }
        } else {
            out = joined(expandCells(text, line, call), ", ");
            // The tab puts operands one step deeper than their instruction; comment lines stay
            // level with it.
            if (line.kind == TEMPLATE_OPERANDS) out.insert(0, "\t");
        }
        addRecord(RECORD_LINE, 1, out);
    }
}

void TextToScriptConverter::generateMultiMessage(const ScriptCall& call) {
    // Three speakers take four arguments each from index 1 on: name, text and voice are at 1, 2,
    // 3, then 5, 6, 7, then 9, 10, 11. A place that is missing, empty or NULL is left out on its
    // own, so a speaker may have a text but no voice.
    auto present = [&call](size_t index) {
        return index < call.arguments.size() && !call.arguments[index].empty() && call.arguments[index] != "NULL";
    };
    bool anyVoice = false;
    std::vector<std::string> names, texts;
    for (int speaker = 0; speaker < 3; ++speaker) {
        const size_t voice = 3 + 4 * speaker;
        if (!present(voice)) continue;
        // The heading is written once, before the first voice, and not at all when there is none.
        if (!anyVoice) addRecord(RECORD_LINE, 1, "//音声:");
        anyVoice = true;
        const std::string voiceName = unquoted(call.arguments[voice]);
        addRecord(RECORD_LINE, 1, "vPlayMulti");
        // The constant is looked up with the name as written and only the id is upper-cased, so
        // prefixes in the table have to match the case of the source. The last operand is the
        // speaker's place, 0 to 2, even if an earlier one has no voice.
        addRecord(RECORD_LINE, 1,
                  "\t" + lookupVoiceConstant(voiceName) + ", FID_VOICE_" + upperCased(voiceName) + ", " +
                      std::to_string(speaker));
    }
    for (int speaker = 0; speaker < 3; ++speaker) {
        if (present(1 + 4 * speaker)) names.push_back(unquoted(call.arguments[1 + 4 * speaker]));
        if (present(2 + 4 * speaker)) texts.push_back(unquoted(call.arguments[2 + 4 * speaker]));
    }
    const std::string name = joined(names, "・");
    addRecord(RECORD_LINE, 1, "msgName");
    addRecord(RECORD_LINE, 1, settings_.nameBrackets ? "\t\"【" + name + "】\"" : "\t\"" + name + "\"");
    addRecord(RECORD_LINE, 1, "tag");
    // One less than the number of texts: three texts give 2.
    addRecord(RECORD_LINE, 1, "\tTAG_TYPE_SUB_COUNT, " + std::to_string(static_cast<int>(texts.size()) - 1));
    addRecord(RECORD_LINE, 1, "msg");
    for (size_t i = 0; i < texts.size(); ++i)
        addRecord(RECORD_LINE, 1, "\t" + texts[i] + (i + 1 == texts.size() ? "@I@P" : ""));
}

void TextToScriptConverter::writeChoiceMenu() {
    const int n = choiceCount_;
    const std::string name = upperCased(choiceName_);
    addRecord(RECORD_LINE, 1, "// 選択肢:");
    addRecord(RECORD_LINE, 1, "script");
    addRecord(RECORD_LINE, 1, n < 4 ? "\t\"\", FID_SCRIPT_LIB_ADV_SEL_IN" : "\t\"\", FID_SCRIPT_LIB_ADV_SEL_IN_L");
    addRecord(RECORD_LINE, 1, "msg");
    // Every menu size from 2 to 5 has its own run of codes, each starting where the one before
    // ends: 1-2, 3-5, 6-9 and 10-14. The third of three choices gets @B05. Other sizes start at 0.
    const int base = n == 2 ? 1 : n == 3 ? 3 : n == 4 ? 6 : n == 5 ? 10 : 0;
    for (int i = 0; i < n; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "@B%02d@S", base + i);
        addRecord(RECORD_LINE, 1, "\t" + choices_[i] + code + (i + 1 == n ? "@I@P" : ""));
    }
    addRecord(RECORD_LINE, 1, "script");
    addRecord(RECORD_LINE, 1, "\t\"\", FID_SCRIPT_LIB_ADV_SEL_OUT");
    // Labels go out in tables of four, and r15 is lowered by 4 before each further table. Five
    // choices give entries 0 to 3 first, then 4 with three NA to fill up.
    for (int group = 0; group * 4 < n; ++group) {
        if (group > 0) {
            addRecord(RECORD_LINE, 1, "sub");
            addRecord(RECORD_LINE, 1, "\tr15, 4");
        }
        std::vector<std::string> labels;
        for (int i = group * 4; i < group * 4 + 4; ++i)
            labels.push_back(i < n ? name + "_" + std::to_string(i) : std::string("NA"));
        addRecord(RECORD_LINE, 1, "tbljump");
        addRecord(RECORD_LINE, 1, "\tr15, " + joined(labels, ", "));
    }
    addRecord(RECORD_LINE, 1, "assert");
}

// --- Game script ---------------------------------------------------------------

void TextToScriptConverter::generateGameScript(std::string& out) const {
    for (size_t i = 0; i < records_.size(); ++i) {
        const ScriptRecord& record = records_[i];
        switch (record.kind) {
        case RECORD_LINE:
            // Covers all lines stored as RECORD_LINE, which includes expanded calls and choice
            // menus as well as comments. Labels are written whatever this setting says.
            if (settings_.comment) putLine(out, record.indent, record.lines[0]);
            break;
        case RECORD_LABEL:
            putLine(out, 0, record.lines[0]);
            break;
        case RECORD_SPEAKER:
            generateSpeaker(out, record.lines[0]);
            break;
        case RECORD_MESSAGE:
            generateMessage(out, static_cast<int>(i), record);
            break;
        // Narration writes nothing itself; its message record follows and does the work.
        default:
            break;
        }
    }
}

void TextToScriptConverter::generateSpeaker(std::string& out, const std::string& name) const {
    const int found = findName(name);
    // Null for a speaker not in the list. The blocks below that need an abbreviation are then
    // skipped, while the face window is faded out instead of changed.
    const NameListEntry* entry = found >= 0 ? &names_[found] : nullptr;
    std::string line;
    if (settings_.faceWindow) {
        if (entry) {
            putLine(out, 1, "scriptSetParam7");
            putLine(out, 2, "GID_FACE1, FID_GRAPHIC_F_", entry->abbreviation,
                    "_01_01_DEF_BMP, FACE_X, FACE_Y, 0, 0, TIME_FACE_FADE");
            putLine(out, 1, "script");
            putLine(out, 2, "\"\", FID_SCRIPT_LIB_FACE_IN_SCE");
        } else {
            putLine(out, 1, "scriptSetParam4");
            putLine(out, 2, "GID_FACE1, 0, 0, TIME_FACE_FADE");
            putLine(out, 1, "script");
            putLine(out, 2, "\"\", FID_SCRIPT_LIB_FACE_OUT_SCE");
        }
    }
    if (settings_.expression && entry) {
        putLine(out, 1, "scriptSetParam3");
        putLine(out, 2, "GID_CHAR1, FID_GRAPHIC_C_", entry->abbreviation, "_01_01_DEF_BMP, TIME_CHAR_FADE");
        putLine(out, 1, "script");
        putLine(out, 2, "\"\", FID_SCRIPT_LIB_CHAR_CHANGE_FACE_SCE");
    }
    if (settings_.voice && entry) {
        // The numbers are 0 here: Voice Numbering fills them in later.
        putLine(out, 1, "sPlayMsgV");
        // Both formats take the same four arguments. Abbreviation ABC with four digits and OGG
        // gives CHAR_NO_ABC and FID_SOUND_VOICE_ABC_0000_OGG.
        appendFormat(line, settings_.voiceDigits == 5 ? "CHAR_NO_%s, \"sound.dat\", FID_SOUND_VOICE_%s_%05d_%s"
                                                       : "CHAR_NO_%s, \"sound.dat\", FID_SOUND_VOICE_%s_%04d_%s",
                     entry->abbreviation.c_str(), entry->abbreviation.c_str(), 0, settings_.voiceExtension);
        putLine(out, 2, line);
    }
    const std::string shownName = settings_.nameBrackets ? "【" + name + "】" : name;
    if (settings_.textColour) {
        // Speakers not in the list are shown in white.
        const int red = entry ? entry->red : 255, green = entry ? entry->green : 255,
                  blue = entry ? entry->blue : 255;
        // appendFormat adds to what is there, and line may still hold the voice operands.
        line.clear();
        if (settings_.nameWindow) {
            putLine(out, 1, "msgNameWithColor");
            appendFormat(line, "\"%s\", %d, %d, %d", shownName.c_str(), red, green, blue);
        } else {
            putLine(out, 1, "msgColor");
            appendFormat(line, "0, %d, %d, %d", red, green, blue);
        }
        putLine(out, 2, line);
    } else if (settings_.nameWindow) {
        putLine(out, 1, "msgName");
        putLine(out, 2, "\"", shownName, "\"");
    }
}

void TextToScriptConverter::generateMessage(std::string& out, int index, const ScriptRecord& record) const {
    if (record.lines.empty()) traceText("[error] %d: テキストの無い msg 命令が出力されます。\n", index);
    const MessageText text(charset_);
    // Both lists span all lines of the record, so ruby and colour numbers run on from line to line
    // instead of starting again.
    KeyedList rubies, colours;
    MessageTagParser ruby(charset_), colour(charset_);
    ruby.setSpans(&rubies);
    colour.setSpans(&colours);
    // Each line without its tags, with the codes to write before each of its
    // bytes (and after its last one); a line without tags is its own text and
    // has no codes.
    struct Processed {
        const std::string* text;
        std::string stripped;
        std::vector<std::string> codes;
    };
    // Sized once and never grown, because text may point to the stripped string inside the same
    // element and would dangle if elements moved.
    std::vector<Processed> lines(record.lines.size());
    for (size_t k = 0; k < record.lines.size(); ++k) {
        const std::string& line = record.lines[k];
        Processed& processed = lines[k];
        processed.text = &line;
        // Only a '<' begins a tag.
        if (line.find('<') == std::string::npos) continue;
        // The lists already hold the tags of earlier lines; only a higher count afterwards shows
        // that this line added some.
        const int rubiesBefore = rubies.count(), coloursBefore = colours.count();
        ruby.scan("R", line.c_str(), 0);
        colour.scan("C", line.c_str(), 1);
        MessageTagParser* tagged = rubies.count() > rubiesBefore    ? &ruby
                                   : colours.count() > coloursBefore ? &colour
                                                                     : nullptr;
        // A '<' that belongs to no tag stays in the text as it is.
        if (!tagged) continue;
        processed.stripped.assign(line.size() + 1, '\0');
        tagged->strip(&processed.stripped[0], line.c_str());
        // Cuts the zero-filled buffer to its real length. The codes are sized by it, with one
        // place more for a tag that closes behind the last byte.
        processed.stripped.resize(std::strlen(processed.stripped.c_str()));
        processed.text = &processed.stripped;
        processed.codes.resize(processed.stripped.size() + 1);
        ruby.appendCodes(processed.codes);
        colour.appendCodes(processed.codes);
    }
    ruby.clearSpans();
    colour.clearSpans();

    int number = 0;
    for (KeyedListNode* node = rubies.head(); node; node = node->next, ++number) {
        std::string line;
        appendFormat(line, "%d, \"%s\"", number, static_cast<const TagSpan*>(node->data)->attribute);
        putLine(out, 1, "msgRubi");
        putLine(out, 2, line);
    }
    number = 0;
    for (KeyedListNode* node = colours.head(); node; node = node->next, ++number) {
        // The attribute holds the hex digits without a prefix: ff8000 gives 255, 128, 0. The user
        // colours are numbered from 4 on.
        const std::string hex = std::string("0x") + static_cast<const TagSpan*>(node->data)->attribute;
        const unsigned long rgb = std::strtoul(hex.c_str(), nullptr, 16);
        std::string line;
        appendFormat(line, "FNT_MSG, FNT_COLOR_USER_%d, %d, %d, %d", number + 4, static_cast<int>((rgb >> 16) & 255),
                     static_cast<int>((rgb >> 8) & 255), static_cast<int>(rgb & 255));
        putLine(out, 1, "fntColor");
        putLine(out, 2, line);
    }
    putLine(out, 1, "msg");

    // Counted in bytes, where a double-byte character takes two: 20 characters per line allow 40
    // bytes, or 40 half-width characters.
    const int width = settings_.charsPerLine * 2;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = *lines[k].text;
        const std::vector<std::string>& codes = lines[k].codes;
        const char* end = k + 1 == lines.size() ? "@I@P" : "";
        // A count of 0 or less turns wrapping off, and each line is written in one piece.
        if (settings_.charsPerLine <= 0) {
            putLine(out, 2, line, end);
            continue;
        }
        out += "\t\t";
        const bool continued = startsWith(line, OPENING_BRACKET);
        int used = 0;
        bool breakNext = false;
        for (size_t at = 0; at < line.size();) {
            const char* p = line.c_str() + at;
            // Taken as one unit, so a break can never fall between the "@" and the "K".
            const bool keyWait = p[0] == '@' && p[1] == 'K';
            const int n = keyWait ? 2 : text.charLength(p);
            // @K counts but never starts a line; a character that may not start
            // a line stays on it, and the next one breaks instead.
            if (!keyWait && used > 0 && (breakNext || used + n > width)) {
                // Suppose 4 bytes fit and "。" may not start a line: in "ああ。い" the third character
                // would pass the limit but stays, setting breakNext, and "い" opens the new line.
                // Only one character can hang over like this, since breakNext then forces the
                // break whatever follows.
                if (!breakNext && text.isLineHeadForbidden(p)) {
                    breakNext = true;
                } else {
                    out += "\r\n\t\t";
                    // Speech that opened with a bracket is indented by one full-width space, so
                    // its text lines up behind the bracket. A space already there is not doubled.
                    if (continued && !startsWith(p, FULL_WIDTH_SPACE)) out += FULL_WIDTH_SPACE;
                    used = 0;
                    breakNext = false;
                }
            }
            // Written after a possible break, so a code lands on the same line as the character it
            // belongs to. at is a byte offset into the stripped text, as the codes expect.
            if (!codes.empty()) out += codes[at];
            out.append(p, static_cast<size_t>(n));
            used += n;
            at += static_cast<size_t>(n);
        }
        // A tag that closes at the end of the line still gets its code.
        if (!codes.empty()) out += codes[line.size()];
        out += end;
        out += "\r\n";
    }
    putLine(out, 1, "// ****************************************************");
}

// --- Acting script -------------------------------------------------------------

void TextToScriptConverter::generateActingScript(std::string& out) {
    bool printing = !settings_.voiceList;
    if (settings_.wholeScript) {
        // With wholeScript a source is shown only if at least one of its speakers is in the name
        // list. Otherwise it adds nothing to the output, and the run goes on with the next source.
        if (!nameListLoaded_) {
            traceText("    name: 一致する名前が存在しない為、スキップ。(名前リスト自体が存在しない)\n");
            return;
        }
        bool anyListed = false;
        for (const ScriptRecord& record : records_)
            anyListed = anyListed || (record.kind == RECORD_SPEAKER && findName(record.lines[0]) >= 0);
        if (!anyListed) {
            traceText("    name: 一致する名前が存在しない為、スキップ。\n");
            return;
        }
        printing = false;
    }
    // The same step that loadNameList started the counters with: 00010, 00020 for five digits,
    // 0001, 0002 for four.
    const int step = settings_.voiceDigits == 5 ? 10 : 1;
    for (const ScriptRecord& record : records_) {
        switch (record.kind) {
        case RECORD_LINE:
            if (settings_.comment) {
                // Comments lose their "//"; the other lines are shown as they are.
                const char* line = record.lines[0].c_str();
                const char* afterTabs = skipTabs(line);
                out += "\t\t";
                // Only leading tabs are passed over to find the "//"; a line without it keeps its
                // tabs.
                out += startsWith(afterTabs, "//") ? afterTabs + 2 : line;
                out += "\r\n";
            }
            break;
        case RECORD_NARRATION:
            if (settings_.voiceList) {
                printing = false;
            } else {
                // Two tabs leave the number and name columns empty, so narration stands in the
                // same column as speech.
                out += "\t\t";
                printing = true;
            }
            break;
        case RECORD_SPEAKER: {
            const std::string& name = record.lines[0];
            const int found = findName(name);
            NameListEntry* entry = found >= 0 ? &names_[found] : nullptr;
            if (entry) {
                // The voice list shows the bare number; otherwise it follows the abbreviation, as
                // in ABC_0001. Speakers not in the list get an empty number column below, or are
                // left out of a voice list.
                if (settings_.voiceList) appendFormat(out, "%d", entry->voiceCounter);
                else if (settings_.voiceDigits == 5)
                    appendFormat(out, "　%s_%05d", entry->abbreviation.c_str(), entry->voiceCounter);
                else appendFormat(out, "%s_%04d", entry->abbreviation.c_str(), entry->voiceCounter);
                out += "\t" + name + "\t";
                // Changes the name list itself, which is why this generator is not const and why
                // the numbers continue in the next source.
                entry->voiceCounter += step;
                printing = true;
            } else if (settings_.voiceList) {
                printing = false;
            } else {
                out += "\t" + name + "\t";
                printing = true;
            }
            break;
        }
        case RECORD_MESSAGE:
            if (printing) {
                out += "「";
                for (const std::string& line : record.lines) out += line;
                out += "」\r\n";
                if (settings_.blankLine) out += "\r\n";
                // Each message needs its own speaker or narration record to be shown.
                printing = false;
            }
            break;
        default:
            break;
        }
    }
}

// --- Runs ----------------------------------------------------------------------

int TextToScriptConverter::unread(const char* path) {
    // Remembers which input failed and gives the failure code for the caller to return. The path
    // stays empty when only the output could not be written, which tells the two cases apart.
    unreadInput_ = path;
    return 1;
}

int TextToScriptConverter::writeOutput(const char* destination, const std::string& body) {
    // Header and footer are both read before anything is written, so a missing one leaves the
    // destination untouched.
    std::vector<unsigned char> header, footer;
    if (settings_.headerPath[0]) {
        traceText("text to script: header file = [%s].\n", settings_.headerPath);
        if (readWholeFile(settings_.headerPath, header) != 0) {
            traceText("[error] file open [%s] - failed.\n", settings_.headerPath);
            return unread(settings_.headerPath);
        }
    }
    if (settings_.footerPath[0]) {
        traceText("text to script: footer file = [%s].\n", settings_.footerPath);
        if (readWholeFile(settings_.footerPath, footer) != 0) {
            traceText("[error] file open [%s] - failed.\n", settings_.footerPath);
            return unread(settings_.footerPath);
        }
    }
    // The bytes are joined as they are. A header has to end its last line itself, or the script's
    // first line continues it.
    std::string whole(header.begin(), header.end());
    whole += body;
    whole.append(footer.begin(), footer.end());
    if (writeOutputFile(destination, whole.data(), whole.size()) != 0) return 1;
    traceText("text to script: complete.\n");
    return 0;
}

int TextToScriptConverter::convertToGameScript(const char* destination, const char* source,
                                               const TextToScriptSettings& settings) {
    traceText("text to script: type = [Game Script].\n");
    traceText("text to script: dst file = [%s].\n", destination);
    traceText("text to script: src file = [%s].\n", source);
    unreadInput_.clear();
    char extension[PATH_SIZE];
    extensionOf(extension, source, 1);
    tabCalls_ = std::strcmp(extension, ".bsb") == 0;
    // Must precede loadNameList, which takes the first voice number from the settings.
    takeSettings(settings);
    if (settings_.nameListPath[0]) loadNameList(settings_.nameListPath);
    char folder[PATH_SIZE];
    folderOf(folder, source);
    // Both tables are looked for in the source's own folder and are required, unlike the name
    // list. They come before parseSource, which already uses them to expand calls.
    if (loadCodeConv(folder) != 0) return unread((std::string(folder) + "list_code_conv.txt").c_str());
    if (loadCvConv(folder) != 0) return unread((std::string(folder) + "list_cv_conv.txt").c_str());
    if (parseSource(source) != 0) return unread(source);
    std::string out;
    generateGameScript(out);
    return writeOutput(destination, out);
}

int TextToScriptConverter::convertToActingScript(const char* destination, const KeyedList* sources,
                                                 const TextToScriptSettings& settings) {
    traceText("text to script: type = [Acting Script].\n");
    traceText("text to script: dst file = [%s].\n", destination);
    unreadInput_.clear();
    // Reset here, as an earlier game script run may have left it set.
    tabCalls_ = false;
    takeSettings(settings);
    if (settings_.nameListPath[0]) loadNameList(settings_.nameListPath);
    std::string out;
    int index = 0;
    // All sources add to one text that is written at the end, so a single unreadable source ends
    // the run with no output. Generating has to follow each parse at once, because the next
    // parseSource clears the records.
    for (KeyedListNode* node = sources->head(); node; node = node->next, ++index) {
        const char* source = static_cast<const char*>(node->data);
        traceText("text to script: src file %d = [%s].\n", index, source);
        if (parseSource(source) != 0) {
            traceText("[error] file open [%s] - failed.\n", source);
            return unread(source);
        }
        generateActingScript(out);
    }
    return writeOutput(destination, out);
}

// --- Message analyser ----------------------------------------------------------

int TextToScriptConverter::analyzeMsg(const char* path, const AnalyzeMsgSettings& settings, KeyedList* log) {
    TextTable table(charset_, 0, 0);
    // 1 means only that the file could not be read. Findings go to the log and the answer is still
    // 0.
    if (table.parse(path, 0, 0, TT_TRIM) != 0) {
        appendLogLine(log, "    [error] ファイルが開けませんでした。");
        return 1;
    }
    const MessageText text(charset_);
    enum { OUTSIDE, UNTIL_PAGE_END, ONE_LINE } state = OUTSIDE;
    std::string stripped;
    for (int row = 0; row < table.rowCount(); ++row) {
        const int lineNumber = row + 1;
        const char* line = lineOf(table, row, TT_SKIP_TABS);
        // Comments are passed over before the state is looked at, so one between "msgName" and its
        // operand does not count as the operand.
        if (startsWith(line, "//")) continue;
        if (state == OUTSIDE) {
            // After "msg" the lines are checked up to the one that ends with @P; the other three
            // instructions have just one line to check.
            if (std::strcmp(line, "msg") == 0) state = UNTIL_PAGE_END;
            else if (std::strcmp(line, "msgName") == 0 || std::strcmp(line, "msgNameWithColor") == 0 ||
                     std::strcmp(line, "savSetText") == 0)
                state = ONE_LINE;
            if (std::strlen(line) >= 1024)
                appendLogLine(log, "    [warning] %5d 行目: 1 行あたりの文字数が長すぎます。", lineNumber);
            continue;
        }
        // Looked at in the raw line, as the message codes are taken out below. Over-long lines
        // skip the other checks but can still end the message.
        const bool pageEnd = endsWithCode(text, line, "@P");
        if (std::strlen(line) >= 1024) {
            appendLogLine(log, "    [warning] %5d 行目: 1 行あたりの文字数が長すぎます。", lineNumber);
        } else {
            stripped.assign(std::strlen(line) + 1, '\0');
            text.stripMessageCodes(&stripped[0], line);
            const char* message = stripped.c_str();
            // Twice the count in bytes, the same measure as the wrapping in generateMessage: with
            // 20, a line of 41 bytes is reported.
            if (settings.checkLength && static_cast<int>(std::strlen(message)) > settings.charsPerLine * 2)
                appendLogLine(log, "    %5d 行目: 1 行の文字数が %d 文字を超えています。", lineNumber,
                              settings.charsPerLine);
            for (const char* p = message; *p; p += text.charLength(p)) {
                // One log line is written for each character found, so a line with three
                // half-width characters gives three.
                if (text.charLength(p) == 1 && settings.checkHalfWidth)
                    appendLogLine(log, "    %5d 行目: 半角文字 [%c] が含まれています。", lineNumber, *p);
                if (text.charLength(p) == 2 && settings.checkFullWidth)
                    appendLogLine(log, "    %5d 行目: 全角文字 [%.2s] が含まれています。", lineNumber, p);
            }
            if (settings.checkLineHead && message[0] && text.charLength(message) == 2 &&
                text.isLineHeadForbidden(message) == 2)
                appendLogLine(log, "    %5d 行目: 行頭の [%.2s] が禁則文字です。", lineNumber, message);
        }
        if (state == ONE_LINE || pageEnd) state = OUTSIDE;
    }
    return 0;
}
