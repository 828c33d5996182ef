// The preprocessor: directives, the inclusion of compiled define tables and
// macro libraries, macro definitions and macro calls.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/file_handle.h"
#include "core/file_system.h"
#include "tools/macro_library.h"
#include "tools/script_compiler.h"

namespace {

// Each code is one bit, so that handleDirective can test for a group with one mask. conditional_
// holds the same numbers 16, 32 and 64 for the open branch.
const int DIRECTIVE_INCLUDE = 1, DIRECTIVE_DEFINE = 2, DIRECTIVE_MACRO = 4, DIRECTIVE_TYPE = 8,
          DIRECTIVE_IFDEF = 16, DIRECTIVE_IFNDEF = 32, DIRECTIVE_ELSE = 64, DIRECTIVE_ENDIF = 128,
          DIRECTIVE_FAILED = 256;
// In the order of the names whose hashes the compiler keeps.
const int DIRECTIVE_CODES[8] = {DIRECTIVE_DEFINE, DIRECTIVE_INCLUDE, DIRECTIVE_MACRO, DIRECTIVE_TYPE,
                                DIRECTIVE_IFDEF,  DIRECTIVE_IFNDEF,  DIRECTIVE_ELSE,  DIRECTIVE_ENDIF};
// DIRECTIVE_CODES and directiveHash_ share this order; an entry moved in one must move in the
// others.
const char* const DIRECTIVE_WORDS[8] = {"define", "include", "macro", "type", "ifdef", "ifndef", "else", "endif"};

int isBlank(char c) { return c == ' ' || c == '\t'; }

int skipBlanks(const char* text, int length, int position) {
    while (position < length && isBlank(text[position])) ++position;
    return position;
}

int wordEnd(const char* text, int length, int position) {
    while (position < length && !isBlank(text[position])) ++position;
    return position;
}

// Nothing but blanks, or blanks and a "//" comment, from position on.
int restIsComment(const char* text, int length, int position) {
    position = skipBlanks(text, length, position);
    return position >= length || (position + 1 < length && text[position] == '/' && text[position + 1] == '/');
}

// A quoted text at position, as #include and #macro take it: close gets the
// closing quote's position; 1 when there is no opening quote, or a TAB or the
// line end comes before the closing one.
int findQuoted(const char* text, int length, int position, int* close) {
    if (position >= length || text[position] != '"') return 1;
    // Searching byte by byte is enough in Shift_JIS: trail bytes start at 0x40, so none can look
    // like a quote or a TAB.
    int end = position + 1;
    while (end < length && text[end] != '"' && text[end] != '\t') ++end;
    if (end >= length || text[end] != '"') return 1;
    *close = end;
    return 0;
}

// A NUL-terminated copy of at most size - 1 bytes.
void copyText(char* out, int size, const char* text, int length) {
    if (length > size - 1) length = size - 1;
    if (length < 0) length = 0;
    std::memcpy(out, text, length);
    out[length] = 0;
}

}  // namespace

void ScriptCompiler::hashDirectiveNames() {
    for (int i = 0; i < 8; ++i) directiveHash_[i] = static_cast<uint32_t>(hashString(DIRECTIVE_WORDS[i]));
}

// content starts at the '#', so the word starts at position 1.
int ScriptCompiler::lookupDirective(const char* content, int length) {
    int end = 1;
    while (end < length && !isBlank(content[end])) ++end;
    char word[16];
    copyText(word, sizeof word, content + 1, end - 1);
    // The longest directives, "include" and so on, have at most 7 letters. The test also keeps a
    // word cut to fit the buffer from being compared.
    if (end - 1 <= 7) {
        uint32_t hash = static_cast<uint32_t>(hashString(word));
        // The hash rules out most mismatches cheaply; strcmp decides when two words share one.
        for (int i = 0; i < 8; ++i)
            if (directiveHash_[i] == hash && std::strcmp(DIRECTIVE_WORDS[i], word) == 0) return DIRECTIVE_CODES[i];
    }
    fail(MSG_UNKNOWN_DIRECTIVE, shortened(word, 15));
    // Not the result of fail, which is 1 and would read as DIRECTIVE_INCLUDE.
    return DIRECTIVE_FAILED;
}

int ScriptCompiler::handleDirective(const char* content, int length) {
    // The lookup comes before the skipping test, so an unknown directive is an error in a skipped
    // branch too.
    int code = lookupDirective(content, length);
    if (code == DIRECTIVE_FAILED) return 1;
    // A skipped branch still keeps its conditional directives.
    if (skipping_ && (code & (DIRECTIVE_DEFINE | DIRECTIVE_INCLUDE | DIRECTIVE_MACRO | DIRECTIVE_TYPE))) return 0;
    switch (code) {
    case DIRECTIVE_DEFINE: return handleDefine(content, length);
    case DIRECTIVE_INCLUDE: return handleInclude(content, length);
    case DIRECTIVE_MACRO: return handleMacro(content, length);
    case DIRECTIVE_TYPE: return handleType(content, length);
    case DIRECTIVE_IFDEF: return handleIfdef(content, length, 0);
    case DIRECTIVE_IFNDEF: return handleIfdef(content, length, 1);
    case DIRECTIVE_ELSE: return handleElse(content, length);
    default: return handleEndif(content, length);
    }
}

int ScriptCompiler::handleDefine(const char* content, int length) {
    // 7 is the length of "#define"; the other handlers start behind their own word in the same
    // way.
    int position = skipBlanks(content, length, 7);
    if (position >= length) return fail(MSG_DEFINE_NO_NAME);
    int end = wordEnd(content, length, position);
    char head[64];
    if (end - position >= 64) {
        copyText(head, sizeof head, content + position, 63);
        return fail(MSG_DEFINE_NAME_TOO_LONG, shortened(head, 63));
    }
    DefineRecord record;
    // Leaves type and value at 0, which is what a define without a value keeps.
    std::memset(&record, 0, sizeof record);
    copyText(record.name, sizeof record.name, content + position, end - position);
    record.nameHash = static_cast<uint32_t>(hashString(record.name));

    position = skipBlanks(content, length, end);
    if (position < length) {
        // The value is a single word without blanks: "#define A 4|1" gives 5. Whatever follows the
        // next blank is not read.
        end = wordEnd(content, length, position);
        // Longer words are refused by the evaluator, which shows their start.
        char word[FIELD_SIZE];
        copyText(word, sizeof word, content + position, end - position);
        // A comment straight after the name leaves the define without a value.
        if (!(word[0] == '/' && word[1] == '/')) {
            int32_t value = 0;
            if (evaluateImmediate(word, &value) != 0) return 1;
            record.type = 1;
            record.value = value;
        }
    }
    return addDefine(record, 1);
}

int ScriptCompiler::addDefine(const DefineRecord& record, int testDuplicates) {
    // The type -1 matches any, so a name cannot be defined once with a value and once without.
    if (testDuplicates && findDefine(record.name, -1) >= 0) return fail(MSG_DEFINE_DUPLICATE, record.name);
    pushDefine(record);
    return 0;
}

// Appends the record to the chain of its name. A record whose hash is not
// that of its name (from a damaged table) is never found, as no lookup
// matches it, and joins no chain.
void ScriptCompiler::pushDefine(const DefineRecord& record) {
    const int at = static_cast<int>(defines_.size());
    // Both vectors grow together: nextDefine_[i] always belongs to defines_[i].
    defines_.push_back(record);
    nextDefine_.push_back(-1);
    if (record.nameHash != static_cast<uint32_t>(hashString(record.name))) return;
    // emplace leaves an existing chain untouched, so first stays the earliest define of the name.
    auto added = defineIndex_.emplace(record.name, DefineChain{at, at});
    if (added.second) return;
    // The old last one is linked before last moves on. For a name at 3 and now at 7, first stays
    // 3, nextDefine_[3] becomes 7 and last becomes 7.
    nextDefine_[static_cast<size_t>(added.first->second.last)] = at;
    added.first->second.last = at;
}

// The first define of the name (of the type, unless it is negative), or -1.
int ScriptCompiler::findDefine(const char* name, int type) const {
    auto found = defineIndex_.find(name);
    if (found == defineIndex_.end()) return -1;
    int at = found->second.first;
    while (at >= 0 && type >= 0 && defines_[static_cast<size_t>(at)].type != type)
        at = nextDefine_[static_cast<size_t>(at)];
    return at;
}

// Conditionals do not nest: one is refused while another is open, even inside a skipped branch,
// because handleDirective still passes it here. That is why the single flags conditional_ and
// skipping_ are enough.
int ScriptCompiler::handleIfdef(const char* content, int length, int negate) {
    if (conditional_) {
        static const ScriptMessage inIfdef[2] = {MSG_IFDEF_IN_IFDEF, MSG_IFNDEF_IN_IFDEF};
        static const ScriptMessage inIfndef[2] = {MSG_IFDEF_IN_IFNDEF, MSG_IFNDEF_IN_IFNDEF};
        static const ScriptMessage inElse[2] = {MSG_IFDEF_IN_ELSE, MSG_IFNDEF_IN_ELSE};
        // The open branch picks the table, and negate picks the message for the directive just
        // met.
        const ScriptMessage* table = conditional_ == 16 ? inIfdef : conditional_ == 32 ? inIfndef : inElse;
        return fail(table[negate]);
    }
    int position = skipBlanks(content, length, negate ? 7 : 6);
    if (position >= length) return fail(negate ? MSG_IFNDEF_NO_NAME : MSG_IFDEF_NO_NAME);
    int end = wordEnd(content, length, position);
    char name[64];
    if (end - position >= 64) {
        copyText(name, sizeof name, content + position, 63);
        return fail(negate ? MSG_IFNDEF_NAME_TOO_LONG : MSG_IFDEF_NAME_TOO_LONG, shortened(name, 63));
    }
    copyText(name, sizeof name, content + position, end - position);
    int defined = findDefine(name, -1) >= 0;
    // #ifdef skips when the name is missing, #ifndef when it is present; whether the define has a
    // value does not matter.
    skipping_ = negate ? defined : !defined;
    conditional_ = negate ? 32 : 16;
    // Remembers where the open branch began; #else moves it to its own line and #endif sets it to
    // -1.
    conditionalLine_ = currentLine();
    return 0;
}

int ScriptCompiler::handleElse(const char* content, int length) {
    if (conditional_ == 64) return fail(MSG_ELSE_IN_ELSE);
    if (conditional_ == 0) return fail(MSG_ELSE_UNPAIRED);
    // Only blanks may follow #else, whereas #endif also takes a // comment.
    if (skipBlanks(content, length, 5) < length) return fail(MSG_ELSE_TRAILING);
    // Flipping is enough, as exactly one of the two branches is compiled.
    skipping_ = !skipping_;
    conditional_ = 64;
    conditionalLine_ = currentLine();
    return 0;
}

int ScriptCompiler::handleEndif(const char* content, int length) {
    if (conditional_ == 0) return fail(MSG_ENDIF_UNPAIRED);
    if (!restIsComment(content, length, 6)) return fail(MSG_ENDIF_TRAILING);
    conditional_ = 0;
    skipping_ = 0;
    conditionalLine_ = -1;
    return 0;
}

// The named source must exist, but it is not read: its compiled form is found under the bin
// folder, and the kind stored there decides whether defines or macros are taken in.
int ScriptCompiler::handleInclude(const char* content, int length) {
    int position = skipBlanks(content, length, 8);
    if (position >= length) return fail(MSG_INCLUDE_NO_NAME);
    int start = position + 1, close = 0;
    if (findQuoted(content, length, position, &close) != 0) return fail(MSG_NOT_STRING);
    int pathLength = close - start;
    // Also limits the quoted path to 253 bytes, so the copy into path below is never cut.
    if (std::strlen(sourceFolder_) + pathLength + 2 >= 256) {
        char head[256];
        copyText(head, sizeof head, content + position, length - position);
        return fail(MSG_STRING_TOO_LONG, shortened(head, 255));
    }
    char path[256];
    copyText(path, sizeof path, content + start, pathLength);
    // A byte search: a trail byte 0x5C counts too.
    if (std::memchr(path, '\\', pathLength)) return fail(MSG_INCLUDE_BACKSLASH);
    replaceChar('\\', '/', path);
    if (!restIsComment(content, length, close + 1)) return fail(MSG_INCLUDE_LINE_END);

    char joined[PATH_SIZE];
    joinPath(sourceFolder_, path, joined);
    if (!joined[0] || fileMissing(joined)) return fail(MSG_INCLUDE_NOT_FOUND, joined);
    // The compiled form lies below the root's bin folder, at the source's place.
    char compiled[PATH_SIZE];
    // With the root "C:\g\", the source "C:\g\s\a.txt" leads to "C:\g\bin\s\a.sce". No separator
    // is added before "bin", so rootFolder_ has to end with one, and joined is taken to start with
    // the root, as only its length is tested. A path cut by snprintf is refused.
    if (std::strlen(joined) < static_cast<size_t>(rootLength_) ||
        std::snprintf(compiled, sizeof compiled, "%sbin\\%s", rootFolder_, joined + rootLength_) >=
            static_cast<int>(sizeof compiled) ||
        compiledPathOf(compiled) != 0)
        return fail(MSG_INCLUDE_NOT_FOUND, joined);
    // 2 is a define table and 1 a macro library. Other kinds, and -1 for a file that is no
    // compiled script, end in the report below, which names the compiled path.
    int kind = probeCompiledKind(compiled);
    if (kind == 2) return includeDefineTable(compiled);
    if (kind == 1) return includeMacroLibrary(compiled);
    return fail(MSG_INCLUDE_NOT_FOUND, compiled);
}

int ScriptCompiler::includeDefineTable(const char* path) {
    // The first table has to come before the source's own defines; once one is in, further tables
    // are accepted.
    if (!defines_.empty() && !defineTableIncluded_) return fail(MSG_INCLUDE_AFTER_DEFINE, path);
    FileHandle file(path);
    if (file.open(FileHandle::READ) != 0) return fail(MSG_INCLUDE_CANNOT_OPEN, path);
    uint32_t size = file.size();
    if (size == 0) return fail(MSG_INCLUDE_EMPTY_FILE, path);
    std::vector<uint8_t> bytes(size);
    unsigned int got = 0;
    // A short read counts as failure, since the rest of the buffer would be zeros and not file
    // content.
    if (file.read(bytes.data(), 0, size, &got) != 0 || got != size) return fail(MSG_INCLUDE_CANNOT_OPEN, path);
    // The record count is believed only as far as the file holds the records.
    if (size < static_cast<uint32_t>(COMPILED_HEADER_SIZE)) return fail(MSG_INCLUDE_DAMAGED, path);
    uint32_t count = readLe32(bytes.data() + 8);
    // Multiplied in 64 bits; a huge count could wrap in 32 and seem to fit the file.
    if (COMPILED_HEADER_SIZE + static_cast<uint64_t>(count) * sizeof(DefineRecord) > size)
        return fail(MSG_INCLUDE_DAMAGED, path);
    for (uint32_t i = 0; i < count; ++i) {
        DefineRecord record;
        std::memcpy(&record, bytes.data() + COMPILED_HEADER_SIZE + i * sizeof(DefineRecord), sizeof record);
        // The name is used as a C string from here on, so it must end even if the file's bytes do
        // not.
        record.name[sizeof record.name - 1] = 0;
        // No duplicate test, unlike #define: a repeated name joins the chain, and lookups find the
        // earliest one of the wanted type.
        pushDefine(record);
    }
    defineTableIncluded_ = 1;
    return 0;
}

int ScriptCompiler::includeMacroLibrary(const char* path) {
    // One library per compile: a second would take the first one's bodies away.
    if (macroLibraryIncluded_) return fail(MSG_SECOND_MACRO_LIBRARY, path);
    // The fault lies in the library and not in a line of this source, hence -1 as the line.
    if (macroLibrary_->load(path) != 0) return reportError(macroLibrary_->messageText(), -1, 1);
    // 384 slots less the first 64 leave room for 320 macros; the loop ends there even if the
    // library holds more.
    for (int n = 0; n < macroLibrary_->count() && macroCount_ < OPCODE_SLOTS - FIRST_MACRO_SLOT; ++n) {
        MacroRecord record;
        std::memcpy(&record, macroLibrary_->record(n), sizeof record);
        OpcodeEntry& entry = opcodes_[FIRST_MACRO_SLOT + macroCount_];
        std::memset(&entry, 0, sizeof entry);
        // strnlen stops after 31 bytes, so a name stored without its NUL is not read past.
        copyText(entry.name, sizeof entry.name, record.name, static_cast<int>(strnlen(record.name, 31)));
        entry.nameHash = static_cast<uint32_t>(hashString(entry.name));
        entry.operandCount = static_cast<int32_t>(record.parameterCount);
        std::memcpy(entry.operandKinds, record.parameterKinds, record.parameterCount);
        // calledMacro uses this number to find the library record again when the macro is called.
        entry.macroIndex = macroCount_;
        ++macroCount_;
    }
    macroLibraryIncluded_ = 1;
    return 0;
}

// Hands out a copy, so changes last only once storeBuildingMacro writes them back. The same record
// is returned until the closing #macro advances dataPosition_. Copied with memcpy because the area
// is plain bytes with no promise of alignment.
MacroRecord ScriptCompiler::buildingMacro() const {
    MacroRecord record;
    std::memcpy(&record, area_ + CODE_AREA_SIZE + dataPosition_, sizeof record);
    return record;
}

void ScriptCompiler::storeBuildingMacro(const MacroRecord& record) {
    std::memcpy(area_ + CODE_AREA_SIZE + dataPosition_, &record, sizeof record);
}

// Valid only while currentOpcode_ is a macro's slot.
MacroRecord ScriptCompiler::calledMacro() const {
    MacroRecord record;
    std::memcpy(&record, macroLibrary_->record(opcodes_[currentOpcode_].macroIndex), sizeof record);
    return record;
}

// One directive both opens and closes a definition: with a quoted name it starts a macro, and the
// next one, bare, ends it. In between, the body's code goes to the code area as usual while its
// record waits at the data position.
int ScriptCompiler::handleMacro(const char* content, int length) {
    if (insideMacro_) {
        if (!restIsComment(content, length, 6)) return fail(MSG_MACRO_LINE_END);
        // Each parameter written in the body was counted by parseMacroParameter; the total must
        // equal the number of kinds given by #type.
        if (paramUseCount_ != typeCount_) return fail(MSG_MACRO_PARAMETER_COUNT, paramUseCount_, typeCount_);
        MacroRecord record = buildingMacro();
        // A body begun at code offset 100 and ended at 120 has length 20.
        record.bodyLength = codePosition_ - macroBodyStart_;
        record.parameterCount = static_cast<uint32_t>(typeCount_);
        storeBuildingMacro(record);
        // Only now is the record final; moving on earlier would make buildingMacro read the wrong
        // place.
        dataPosition_ += sizeof(MacroRecord);
        insideMacro_ = 0;
        isMacroLibrary_ = 1;
        typeCount_ = paramUseCount_ = 0;
        return 0;
    }
    int position = skipBlanks(content, length, 6);
    if (position >= length) return fail(MSG_MACRO_NO_NAME);
    int start = position + 1, close = 0;
    if (findQuoted(content, length, position, &close) != 0) return fail(MSG_MACRO_NOT_STRING);
    if (!restIsComment(content, length, close + 1)) return fail(MSG_MACRO_LINE_END);
    char name[32];
    if (close - start >= 32) {
        copyText(name, sizeof name, content + start, 31);
        return fail(MSG_MACRO_NAME_TOO_LONG, shortened(name, 31));
    }
    copyText(name, sizeof name, content + start, close - start);
    // buildingMacro and storeBuildingMacro do not check for room, so a whole record must fit from
    // here on.
    if (dataPosition_ + sizeof(MacroRecord) > DATA_AREA_SIZE) return fail(MSG_DATA_FULL, shortened(name, 30));
    // Only the name is cleared, so parameter kinds already stored by a #type line ahead of this
    // one survive.
    MacroRecord record = buildingMacro();
    std::memset(record.name, 0, sizeof record.name);
    std::strcpy(record.name, name);
    record.bodyOffset = codePosition_;
    storeBuildingMacro(record);
    macroBodyStart_ = codePosition_;
    insideMacro_ = 1;
    return 0;
}

int ScriptCompiler::handleType(const char* content, int length) {
    if (dataPosition_ + sizeof(MacroRecord) > DATA_AREA_SIZE) return fail(MSG_DATA_FULL, "#type");
    MacroRecord record = buildingMacro();
    int position = 5;
    for (int i = 0;; ++i) {
        position = skipBlanks(content, length, position);
        if (position >= length) break;
        int end = wordEnd(content, length, position);
        // A macro has at most 16 parameters, over all its #type lines too.
        if (i >= 16 || typeCount_ >= 16) return fail(MSG_TYPE_TOO_MANY, 16);
        char word[32];
        copyText(word, sizeof word, content + position, end - position);
        // Base 0 takes decimal and 0x forms: "0x03" stores OPERAND_IMMEDIATE together with
        // OPERAND_REGISTER. Only the low byte is kept.
        record.parameterKinds[i] = static_cast<uint8_t>(std::strtol(word, nullptr, 0));
        ++typeCount_;
        position = end;
    }
    // Written back once at the end, so a refused line leaves the record as it was.
    storeBuildingMacro(record);
    return 0;
}

// Handles a parameter used inside a macro body. Its place in the code is noted in the record, so
// that a later call can put the real operand there.
int ScriptCompiler::parseMacroParameter(const char* field) {
    long number = std::strtol(field + 1, nullptr, 0);
    // The unsigned cast turns a negative number into a huge one, so one test keeps the index
    // within 0 to 15.
    if (static_cast<unsigned long>(number) > 15) return fail(MSG_PARAMETER_RANGE, field);
    ++paramUseCount_;
    MacroRecord record = buildingMacro();
    if (currentOpcode_ >= FIRST_MACRO_SLOT) {
        // A call inside a macro body: the parameter sits where the called body takes this operand.
        uint32_t use = 0, bodyOffset = 0;
        if (macroOperandPosition(operandIndex_ - 1, &use, &bodyOffset, field) != 0) return 1;
        // The called body will be copied to codePosition_, so the operand keeps its distance from
        // the body's start: with the body at 100, the operand at 108 and codePosition_ 40, it ends
        // up at 48. This holds only if codePosition_ does not move before the copy.
        record.parameterUse[number] = codePosition_ + (use - bodyOffset);
        storeBuildingMacro(record);
        return substituteMacroOperand(operandIndex_ - 1, OPERAND_MACRO_PARAM, static_cast<uint32_t>(number), field);
    }
    // Noted before writeOperand puts the operand there, so it points at the tag byte.
    record.parameterUse[number] = codePosition_;
    storeBuildingMacro(record);
    return writeOperand(OPERAND_MACRO_PARAM, static_cast<uint32_t>(number), field);
}

// Where operand n of the called macro lies in the library's code; a number
// the body never uses has no place, and nothing is written outside the body.
int ScriptCompiler::macroOperandPosition(int operand, uint32_t* use, uint32_t* bodyOffset, const char* field) {
    MacroRecord record = calledMacro();
    // An operand number out of range becomes 0, which the next test always refuses. The 5 there is
    // a tag byte and a 32-bit value: a body at 100 with length 20 accepts positions 101 to 115.
    uint32_t at = operand >= 0 && operand < 16 ? record.parameterUse[operand] : 0;
    // A body starts with an instruction, so no operand lies at its first byte.
    if (at <= record.bodyOffset ||
        static_cast<uint64_t>(at) + 5 > static_cast<uint64_t>(record.bodyOffset) + record.bodyLength)
        return fail(MSG_PARAMETER_NOT_IN_BODY, field);
    *use = at;
    *bodyOffset = record.bodyOffset;
    return 0;
}

// Writes the operand into the library's own copy of the body, not into the output. The values stay
// until the next call overwrites them, so every operand has to be set before expandMacroBody
// copies the body.
int ScriptCompiler::substituteMacroOperand(int operand, int tag, uint32_t value, const char* field) {
    uint32_t use = 0, bodyOffset = 0;
    if (macroOperandPosition(operand, &use, &bodyOffset, field) != 0) return 1;
    uint8_t* at = macroLibrary_->codeBase() + use;
    at[0] = static_cast<uint8_t>(tag);
    writeLe32(at + 1, value);
    return 0;
}

// Appends the called body, with its operands already substituted, at the current code position.
int ScriptCompiler::expandMacroBody() {
    MacroRecord record = calledMacro();
    // Added in 64 bits, so a large bodyLength cannot wrap past the limit.
    if (static_cast<uint64_t>(codePosition_) + record.bodyLength > CODE_AREA_SIZE)
        return fail(MSG_CODE_FULL, opcodes_[currentOpcode_].name);
    std::memcpy(area_ + codePosition_, macroLibrary_->codeBase() + record.bodyOffset, record.bodyLength);
    codePosition_ += record.bodyLength;
    return 0;
}
