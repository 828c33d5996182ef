// The compile: lines, instructions, operands, message texts and labels.
#include "tools/script_compiler.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/file_handle.h"
#include "core/file_system.h"
#include "shell/messages.h"
#include "tools/macro_library.h"

namespace {

// One-letter masks keep the table below readable. They are bits, so a place that accepts several
// kinds joins them: RIS takes a register, an immediate or a string.
const uint8_t I = OPERAND_IMMEDIATE, R = OPERAND_REGISTER, S = OPERAND_STRING, L = OPERAND_LABEL,
              T = OPERAND_TEXT, RI = R | I, RIS = R | I | S;

struct BuiltIn {
    int opcode;
    const char* name;
    // Shorter lists are filled up with 0 by the initialiser, and that 0 marks the end of the
    // operands. An instruction therefore has at most six.
    uint8_t kinds[6];
};

// The opcode is both the slot in opcodes_ and the byte emitted into the code. Numbers left out
// here leave a slot with an empty name, which emitInstruction passes over.
const BuiltIn BUILT_INS[] = {
    {1, "func", {I}},
    {2, "pushl", {L}},
    {3, "push", {RIS}},
    {4, "push2", {RIS, RIS}},
    {5, "push3", {RIS, RIS, RIS}},
    {6, "push4", {RIS, RIS, RIS, RIS}},
    {7, "pop", {R}},
    {8, "assert", {}},
    {9, "trace", {S}},
    {10, "tracereg", {RI}},
    {11, "dlg", {S}},
    {12, "dlgreg", {RI}},
    {13, "ret", {}},
    {14, "wait", {RI}},
    {15, "waits", {RI}},
    {16, "exit", {L}},
    {17, "jump", {L}},
    {18, "jumpe", {R, RI, L}},
    {19, "jumpne", {R, RI, L}},
    {20, "jumpl", {R, RI, L}},
    {21, "jumple", {R, RI, L}},
    {22, "jumpg", {R, RI, L}},
    {23, "jumpge", {R, RI, L}},
    {24, "tbljump", {R, L, L, L, L}},
    {25, "call", {L}},
    {26, "jumpee", {R, RI, R, RI, L}},
    {27, "jump_i_range", {RI, R, RI, L}},
    {28, "jump_o_range", {RI, R, RI, L}},
    {29, "jumpnene", {R, RI, R, RI, L}},
    {31, "tag", {RI, RI}},
    {33, "taskid", {RI, RI}},
    {34, "taskcreate", {RI, L, RI}},
    {35, "taskcreatef", {RI, S, RI, RI}},
    {36, "taskdelete", {RI}},
    {37, "tasksuspend", {RI, RI}},
    {38, "script", {S, RI}},
    {39, "scriptarg", {RI, RI, RI}},
    {40, "mov", {R, RI}},
    {41, "add", {R, RI}},
    {42, "sub", {R, RI}},
    {43, "mul", {R, RI}},
    {44, "div", {R, RI}},
    {45, "mod", {R, RI}},
    {46, "movadd", {R, RI, RI}},
    {47, "adds", {R, RI, RI}},
    {48, "subs", {R, RI, RI}},
    {49, "addmod", {R, RI, RI}},
    {50, "range", {R, RI, RI}},
    {51, "abs", {R, RI}},
    {52, "or", {R, RI}},
    {53, "and", {R, RI}},
    {54, "xor", {R, RI}},
    {55, "not", {R, RI}},
    {56, "shl", {R, RI}},
    {57, "shr", {R, RI}},
    {58, "rand", {R}},
    {59, "sin", {RI, R}},
    {60, "cos", {RI, R}},
    {62, "unit", {RI, RI, R}},
    {63, "msg", {T}},
};

// Cut to 32 bits, so two names may share a hash. Compare the names as well before treating them as
// equal.
uint32_t hashOf(const char* text) { return static_cast<uint32_t>(hashString(text)); }

}  // namespace

int compiledPathOf(char* path) { return changeNameExtension(path, ".sce"); }

ScriptCompiler::ScriptCompiler(const CharsetMode* charset, HWND__* owner, const char* editorPath)
    : charset_(charset ? charset : &defaultCharset_), owner_(owner), rootLength_(0), errorLine_(-1),
      options_(0), succeeded_(0), source_(nullptr), sourceSize_(0), linePosition_(0), lineIndex_(0),
      lineLength_(0), contentStart_(0), contentEnd_(0), operandIndex_(0), nextPosition_(0), area_(nullptr),
      codePosition_(0), dataPosition_(0), offsetTable_(nullptr), offsetCount_(0), currentOpcode_(0),
      macroCount_(0), lineConsumed_(0), mnemonicWanted_(1), insideMacro_(0), endOfSource_(0), isMacroLibrary_(0),
      definesOnly_(1), instructionCount_(0), tokenCount_(0), typeCount_(0), paramUseCount_(0),
      macroLibrary_(nullptr), macroLibraryIncluded_(0), defineTableIncluded_(0), macroBodyStart_(0),
      conditional_(0), skipping_(0), conditionalLine_(-1), inBlockComment_(0), textOpen_(0), textStartLine_(-1) {
    editorPath_[0] = 0;
    // A path cut to fit would name another program: none is kept then.
    if (editorPath && std::strlen(editorPath) < sizeof editorPath_) std::strcpy(editorPath_, editorPath);
    predefinedName_[0] = 0;
    rootFolder_[0] = sourceFolder_[0] = sourcePath_[0] = reportedSource_[0] = 0;
    message_[0] = shortText_[0] = 0;
    // Done once per object: compileSource wipes just the slots from FIRST_MACRO_SLOT on, so the
    // built-in entries serve each later compile.
    buildOpcodeTable();
    hashDirectiveNames();
}

ScriptCompiler::~ScriptCompiler() {
    releaseCompile();
    clearStringPool();
}

// The keys of poolIndex_ are views into text owned by the entries of stringPool_. The index goes
// first so that no key outlives its text.
void ScriptCompiler::clearStringPool() {
    poolIndex_.clear();
    stringPool_.clear();
}

void ScriptCompiler::buildOpcodeTable() {
    std::memset(opcodes_, 0, sizeof opcodes_);
    for (const BuiltIn& b : BUILT_INS) {
        OpcodeEntry& entry = opcodes_[b.opcode];
        std::strcpy(entry.name, b.name);
        entry.nameHash = hashOf(b.name);
        // Stops at the first 0 kind, and the count follows the last kind copied: jumpe with {R,
        // RI, L} ends with operandCount 3.
        for (int k = 0; k < 6 && b.kinds[k]; ++k) {
            entry.operandKinds[k] = b.kinds[k];
            entry.operandCount = k + 1;
        }
    }
}

// Runs at the end of compile and again in the destructor, so each pointer is reset to null after
// it is freed. The string pool is not released here; clearStringPool does that.
void ScriptCompiler::releaseCompile() {
    std::free(source_);
    source_ = nullptr;
    std::free(area_);
    area_ = nullptr;
    std::free(offsetTable_);
    offsetTable_ = nullptr;
    delete macroLibrary_;
    macroLibrary_ = nullptr;
    defines_.clear();
    defineIndex_.clear();
    nextDefine_.clear();
    labels_.clear();
    labelIndex_.clear();
    references_.clear();
}

// Returns 0 when the output was written or was already up to date, non-zero on failure. succeeded_
// tells the two good cases apart, as it becomes 1 just after a write. On success *errorLine is
// left untouched.
int ScriptCompiler::compile(const char* rootFolder, const char* outputPath, const char* sourcePath,
                            unsigned int options, int* errorLine) {
    succeeded_ = 0;
    macroCount_ = 0;
    errorLine_ = -1;
    message_[0] = 0;
    joinPath(rootFolder ? rootFolder : "", nullptr, rootFolder_);
    rootLength_ = static_cast<int>(std::strlen(rootFolder_));
    sourcePath_[0] = 0;
    // A path that does not fit leaves sourcePath_ empty, and the check below then refuses it as a
    // source that cannot be opened.
    if (sourcePath && std::strlen(sourcePath) < sizeof sourcePath_) std::strcpy(sourcePath_, sourcePath);
    folderOf(sourceFolder_, sourcePath_);
    options_ = options;

    int result = 1;
    if (!outputPath || !outputPath[0] || !sourcePath_[0]) {
        failAt(-1, 0, MSG_SOURCE_CANNOT_OPEN);
    } else if (sameFile(outputPath, sourcePath_)) {
        // The output would replace its own source, under whatever name.
        reportError(sameFileRefusal(outputPath).c_str(), -1, 0);
    } else {
        result = compileSource(outputPath);
    }
    // compileSource returns from many places without freeing its buffers; this one call covers all
    // of those exits.
    releaseCompile();
    if (result != 0 && errorLine) *errorLine = errorLine_;
    return result;
}

// Loads the source, runs it line by line into the code and data areas, patches the labels and
// writes the result. Any failure returns 1 at once and leaves the cleanup to compile.
int ScriptCompiler::compileSource(const char* outputPath) {
    FileHandle file(sourcePath_);
    if (file.open(FileHandle::READ) != 0) return failAt(-1, 0, MSG_SOURCE_CANNOT_OPEN);
    SYSTEMTIME sourceTime;
    file.lastWriteTime(&sourceTime);
    // Leaves with 0 before anything is allocated; succeeded_ stays 0, since nothing was compiled.
    if ((options_ & COMPILE_SKIP_UP_TO_DATE) && needsCompile(outputPath, sourceTime) == 0) return 0;

    sourceSize_ = file.size();
    // One byte more than the file holds, for the closing 0. It also keeps the request above zero
    // for an empty file.
    source_ = static_cast<char*>(std::malloc(static_cast<size_t>(sourceSize_) + 1));
    if (!source_) return failAt(-1, 0, MSG_OUT_OF_MEMORY);
    unsigned int got = 0;
    // An empty file skips the read. A read that delivers fewer bytes than the file size counts as
    // a failure, even without an error code.
    if (sourceSize_ && (file.read(source_, 0, sourceSize_, &got) != 0 || got != sourceSize_))
        return failAt(-1, 0, MSG_SOURCE_CANNOT_OPEN);
    source_[sourceSize_] = 0;
    file.close();

    // One zeroed block holds both areas: code from 0, data from CODE_AREA_SIZE on. codePosition_
    // and dataPosition_ each count from the start of their own area.
    area_ = static_cast<uint8_t*>(std::calloc(CODE_AREA_SIZE + DATA_AREA_SIZE, 1));
    offsetTable_ = static_cast<uint32_t*>(std::calloc(OFFSET_TABLE_ENTRIES, sizeof(uint32_t)));
    macroLibrary_ = new (std::nothrow) MacroLibrary(MACRO_LIBRARY_CAPACITY);
    if (!area_ || !offsetTable_ || !macroLibrary_) return failAt(-1, 0, MSG_OUT_OF_MEMORY);
    codePosition_ = dataPosition_ = 0;
    offsetCount_ = 0;

    // Macro slots belong to the library of one compile.
    std::memset(opcodes_ + FIRST_MACRO_SLOT, 0, sizeof(OpcodeEntry) * (OPCODE_SLOTS - FIRST_MACRO_SLOT));
    mnemonicWanted_ = 1;
    definesOnly_ = 1;
    insideMacro_ = isMacroLibrary_ = endOfSource_ = 0;
    // A compile that stopped inside a message leaves OPCODE_MSG here, and readLine would then stop
    // skipping leading spaces. Slot 0 belongs to no built-in instruction.
    currentOpcode_ = 0;
    instructionCount_ = typeCount_ = paramUseCount_ = 0;
    macroLibraryIncluded_ = defineTableIncluded_ = 0;
    defines_.reserve(4096);
    labels_.reserve(128);
    references_.reserve(128);
    conditional_ = skipping_ = 0;
    conditionalLine_ = -1;
    inBlockComment_ = textOpen_ = 0;
    textStartLine_ = -1;
    // Pooled indices refer to the offset table of the previous compile, so they must not be found
    // in this one.
    clearStringPool();

    if (options_ & COMPILE_PREDEFINE) {
        DefineRecord record;
        std::memset(&record, 0, sizeof record);
        std::strcpy(record.name, predefinedName_);
        record.nameHash = hashOf(record.name);
        if (addDefine(record, 1) != 0) return 1;
    }

    lineIndex_ = 0;
    linePosition_ = 0;
    for (;;) {
        // readLine returns 1 both at the end of the source and on an error; endOfSource_ separates
        // the two.
        if (readLine() != 0) {
            if (!endOfSource_) return 1;
            break;
        }
        // Skipped lines still pass through readLine, which handles directives even then. Otherwise
        // the directive that ends the skipping would go unseen.
        if (!lineConsumed_ && !skipping_ && parseLine() != 0) return 1;
        linePosition_ += static_cast<uint32_t>(lineLength_);
        ++lineIndex_;
    }

    // Tested before the missing operands: an open text also leaves mnemonicWanted_ at 0, and the
    // more general message would hide the real cause and the line where the text began.
    if (textOpen_) return failAt(textStartLine_, 1, MSG_MSG_OPEN);
    if (!mnemonicWanted_) return failAt(lineIndex_, 1, MSG_LAST_OPERANDS_MISSING);
    if (conditional_) {
        ScriptMessage id = conditional_ == 16 ? MSG_IFDEF_OPEN : conditional_ == 32 ? MSG_IFNDEF_OPEN : MSG_ELSE_OPEN;
        return failAt(conditionalLine_, 1, id);
    }
    // Waits until the whole source is read, because a jump may name a label defined further down,
    // and comes before writeOutput because it changes bytes in area_.
    if (!isMacroLibrary_ && resolveLabels() != 0) return 1;

    // The same eight fields in the same order as SYSTEMTIME, taken from the source file's last
    // write time.
    uint16_t time[8] = {sourceTime.wYear, sourceTime.wMonth,  sourceTime.wDayOfWeek, sourceTime.wDay,
                        sourceTime.wHour, sourceTime.wMinute, sourceTime.wSecond,    sourceTime.wMilliseconds};
    if (writeOutput(outputPath, time) != 0) return 1;
    succeeded_ = 1;
    return 0;
}

// Finds the next line and deals with comments, directives and labels itself, setting lineConsumed_
// for them. What remains goes to parseLine. The positions it sets are relative to linePosition_:
// for a TAB, "ret", CR and LF, contentStart_ is 1, contentEnd_ is 4 and lineLength_ is 6.
int ScriptCompiler::readLine() {
    lineConsumed_ = 0;
    if (linePosition_ >= sourceSize_) {
        endOfSource_ = 1;
        return 1;
    }
    const char* line = source_ + linePosition_;
    uint32_t remaining = sourceSize_ - linePosition_;
    // Message text keeps its leading spaces: only TABs are skipped then.
    int spacesToo = currentOpcode_ != OPCODE_MSG;
    uint32_t i = 0;
    while (i < remaining && (line[i] == '\t' || (spacesToo && line[i] == ' '))) ++i;
    // Nothing but blanks is left, which is a normal end and needs no line end.
    if (i >= remaining) {
        endOfSource_ = 1;
        return 1;
    }
    uint32_t start = i;
    // A lead byte takes its trail along; no trail byte is a CR or LF.
    while (i < remaining && line[i] != '\n') {
        if (leadByte(static_cast<unsigned char>(line[i])) && i + 1 < remaining && line[i + 1] != '\n' &&
            line[i + 1] != '\r')
            i += 2;
        else
            ++i;
    }
    // Every line with content must be closed by a LF, the last one included.
    if (i >= remaining) return fail(MSG_NO_LINE_END);
    // Columns are ints: a line of 2 GB is refused as one long field.
    if (i + 1 > 0x7FFFFFFFu) return fail(MSG_FIELD_TOO_LONG, "");
    lineLength_ = static_cast<int>(i + 1);
    // CR LF or a lone LF ends the line.
    uint32_t end = (i > start && line[i - 1] == '\r') ? i - 1 : i;
    contentStart_ = static_cast<int>(start);
    contentEnd_ = static_cast<int>(end);
    const char* content = line + start;
    int length = contentEnd_ - contentStart_;

    if (inBlockComment_) {
        lineConsumed_ = 1;
        if (length >= 2 && content[0] == '*' && content[1] == '/') inBlockComment_ = 0;
        return 0;
    }
    // An empty line between an instruction and its ordinary operands is dropped. Within a message
    // it goes on to parseTextLine as a field of length 0 and is stored as "@L".
    if (length == 0) {
        // An empty line inside a message text is an empty text line.
        lineConsumed_ = mnemonicWanted_ || !(opcodes_[currentOpcode_].operandKinds[0] & OPERAND_TEXT);
        return 0;
    }
    if (length >= 2 && content[0] == '/' && content[1] == '/') {
        lineConsumed_ = 1;
        return 0;
    }
    if (length >= 2 && content[0] == '/' && content[1] == '*') {
        lineConsumed_ = 1;
        inBlockComment_ = 1;
        return 0;
    }
    // Not guarded by skipping_, so that handleDirective can follow the conditionals inside a
    // skipped part.
    if (content[0] == '#') {
        lineConsumed_ = 1;
        return handleDirective(content, length);
    }
    // A label must start in the first column; an indented line ending in a colon is parsed as an
    // instruction or operands instead.
    if (contentStart_ == 0 && content[length - 1] == ':') {
        lineConsumed_ = 1;
        if (skipping_) return 0;
        int nameLength = length - 1;
        char name[32];
        // At most 31 characters plus the closing 0. For the message, the name is first copied and
        // cut, as the source text has no 0 at the end of the name.
        if (nameLength >= 32) {
            char head[32];
            std::memcpy(head, content, 31);
            head[31] = 0;
            return fail(MSG_LABEL_TOO_LONG, shortened(head, 31));
        }
        std::memcpy(name, content, nameLength);
        name[nameLength] = 0;
        return defineLabel(name);
    }
    return 0;
}

// An instruction takes two lines: the mnemonic on one, all its operands, parted by commas, on the
// next. mnemonicWanted_ says which of the two this line is. A message goes on over further lines,
// one text operand per line.
int ScriptCompiler::parseLine() {
    nextPosition_ = contentStart_;
    operandIndex_ = 0;
    if (mnemonicWanted_) return parseField();
    int count = opcodes_[currentOpcode_].operandCount;
    if (count == 0) {
        mnemonicWanted_ = 1;
        return 0;
    }
    for (int i = 0; i < count; ++i)
        if (parseField() != 0) return 1;
    // A macro call's body follows its last operand.
    if (currentOpcode_ >= FIRST_MACRO_SLOT && mnemonicWanted_) return expandMacroBody();
    return 0;
}

// Cuts one field starting at nextPosition_ and moves that past the comma. The scan steps over
// two-byte characters whole, so a trail byte is not taken for a comma. Message text runs to the
// end of the line, commas included.
int ScriptCompiler::parseField() {
    const char* line = source_ + linePosition_;
    int start = nextPosition_;
    int end = start;
    int comma = 0;
    if (currentOpcode_ != OPCODE_MSG) {
        while (end < contentEnd_ && line[end] != ',')
            end += leadByte(static_cast<unsigned char>(line[end])) && end + 1 < contentEnd_ ? 2 : 1;
        comma = end < contentEnd_;
    } else {
        end = contentEnd_;
    }
    ++operandIndex_;
    nextPosition_ = comma ? end + 1 : end;
    int length = end - start;

    if (mnemonicWanted_) {
        // After a message currentOpcode_ is still OPCODE_MSG, so the scan above did not stop at
        // commas. The search through the field catches them in that case.
        if (comma || std::memchr(line + start, ',', length)) return fail(MSG_INSTRUCTION_LINE_END);
        char mnemonic[32];
        if (length >= 31) {
            std::memcpy(mnemonic, line + start, 30);
            mnemonic[30] = 0;
            return fail(MSG_INSTRUCTION_TOO_LONG, shortened(mnemonic, 30));
        }
        std::memcpy(mnemonic, line + start, length);
        mnemonic[length] = 0;
        return emitInstruction(mnemonic);
    }

    char field[FIELD_SIZE];
    if (length >= FIELD_SIZE) {
        std::memcpy(field, line + start, 30);
        field[30] = 0;
        return fail(MSG_FIELD_TOO_LONG, shortened(field, 30));
    }
    std::memcpy(field, line + start, length);
    field[length] = 0;
    const OpcodeEntry& entry = opcodes_[currentOpcode_];
    int kinds = entry.operandKinds[operandIndex_ - 1];
    // On the last operand the next line is expected to hold a mnemonic. This must be set before
    // parseOperand, because parseTextLine sets it back to 0 while a message continues.
    if (operandIndex_ >= entry.operandCount) {
        if (comma) return fail(MSG_OPERAND_LINE_END);
        mnemonicWanted_ = 1;
    }
    if (parseOperand(field, length, kinds) != 0) return 1;
    // Lets "r1, 5" give the fields "r1" and "5". Spaces in front of a comma stay in the field.
    if (comma)
        while (nextPosition_ < contentEnd_ && line[nextPosition_] == ' ') ++nextPosition_;
    return 0;
}

int ScriptCompiler::emitInstruction(const char* mnemonic) {
    uint32_t hash = hashOf(mnemonic);
    int slot = -1;
    // Slots are searched upwards, so a built-in instruction wins over a macro of the same name.
    // The hash sorts out most mismatches before the string compare.
    for (int s = 0; s < OPCODE_SLOTS; ++s) {
        const OpcodeEntry& entry = opcodes_[s];
        if (entry.name[0] && entry.nameHash == hash && std::strcmp(entry.name, mnemonic) == 0) {
            slot = s;
            break;
        }
    }
    if (slot < 0) return fail(MSG_INVALID_INSTRUCTION, mnemonic);
    // A macro has no opcode byte of its own; its body is put into the code once the operands are
    // known.
    if (slot < FIRST_MACRO_SLOT) {
        if (codePosition_ + 1 > CODE_AREA_SIZE) return fail(MSG_CODE_FULL, mnemonic);
        area_[codePosition_++] = static_cast<uint8_t>(slot);
    }
    currentOpcode_ = slot;
    definesOnly_ = 0;
    ++instructionCount_;
    if (opcodes_[slot].operandKinds[0] != 0) {
        mnemonicWanted_ = 0;
        return 0;
    }
    // A macro without parameters is inlined at once.
    return slot >= FIRST_MACRO_SLOT ? expandMacroBody() : 0;
}

// An operand takes five bytes, the tag and then the value in little-endian order. So push with r3
// gives six bytes: 3, OPERAND_REGISTER, 3, 0, 0, 0. The room is checked first, so no operand is
// written in part.
int ScriptCompiler::writeOperand(int tag, uint32_t value, const char* field) {
    if (codePosition_ + 5 > CODE_AREA_SIZE) return fail(MSG_CODE_FULL, field);
    area_[codePosition_] = static_cast<uint8_t>(tag);
    writeLe32(area_ + codePosition_ + 1, value);
    codePosition_ += 5;
    return 0;
}

int ScriptCompiler::writeData(const void* bytes, uint32_t length, const char* field) {
    // Added in 64 bits, as a 32-bit sum could wrap round and pass the test.
    if (static_cast<uint64_t>(dataPosition_) + length > DATA_AREA_SIZE)
        return fail(MSG_DATA_FULL, shortened(field, 30));
    std::memcpy(area_ + CODE_AREA_SIZE + dataPosition_, bytes, length);
    dataPosition_ += length;
    return 0;
}

// Operands for strings and texts carry the index returned here, not the offset into the data area.
int ScriptCompiler::addOffsetEntry(uint32_t dataOffset, int* index, const char* field) {
    if (offsetCount_ >= OFFSET_TABLE_ENTRIES) return fail(MSG_DATA_FULL, shortened(field, 30));
    offsetTable_[offsetCount_] = dataOffset;
    *index = offsetCount_++;
    return 0;
}

int ScriptCompiler::addStringData(const char* text, int length, int* index, const char* field) {
    // The entry comes first because it records where the text will start; writeData moves
    // dataPosition_. With dataPosition_ at 10, "abc" gets the offset 10, fills 10 to 12, and its
    // closing 0 lies at 13.
    if (addOffsetEntry(dataPosition_, index, field) != 0) return 1;
    if (writeData(text, static_cast<uint32_t>(length), field) != 0) return 1;
    return writeData("", 1, field);
}

// Equal texts in macro calls share one index and one copy in the data area.
int ScriptCompiler::poolString(const char* text, int length, int* index, const char* field) {
    auto found = poolIndex_.find(std::string_view(text, static_cast<size_t>(length)));
    if (found != poolIndex_.end()) {
        *index = found->second->index;
        return 0;
    }
    // Kept now, since addStringData moves dataPosition_ past the text.
    uint32_t offset = dataPosition_;
    if (addStringData(text, length, index, field) != 0) return 1;
    // The entry and its text in one block, which the list frees.
    StringPoolEntry* entry = static_cast<StringPoolEntry*>(allocBlock(sizeof(StringPoolEntry) + length + 1));
    if (!entry) return failAt(-1, 0, MSG_OUT_OF_MEMORY);
    entry->length = length;
    entry->text = reinterpret_cast<char*>(entry + 1);
    std::memcpy(entry->text, text, length);
    entry->text[length] = 0;
    entry->hash = static_cast<uint32_t>(hashBytes(text, length));
    entry->dataOffset = offset;
    entry->index = *index;
    stringPool_.append(entry);
    // The key must view the entry's own copy. The text passed in lies in a buffer of parseField
    // that is gone after the call.
    poolIndex_.emplace(std::string_view(entry->text, static_cast<size_t>(length)), entry);
    return 0;
}

// The first matching kind decides, so the order matters: where a register and an immediate are
// both allowed, a leading 'r' selects the register and anything else is evaluated as a number. For
// a macro call the value goes to substituteMacroOperand instead of being appended to the code.
int ScriptCompiler::parseOperand(char* field, int length, int kinds) {
    int macroCall = currentOpcode_ >= FIRST_MACRO_SLOT;
    int operand = operandIndex_ - 1;
    // Comes before the tests of kind: with insideMacro_ set, a field starting with 'p' is a
    // parameter whatever the instruction accepts.
    if (insideMacro_ && field[0] == 'p') return parseMacroParameter(field);

    // The length test keeps a single quote mark from serving as both the opening and the closing
    // one.
    if ((kinds & OPERAND_STRING) && length >= 2 && field[0] == '"' && field[length - 1] == '"') {
        if (insideMacro_) return fail(MSG_STRING_IN_MACRO, field);
        int index = 0;
        if (macroCall) {
            if (poolString(field + 1, length - 2, &index, field) != 0) return 1;
            return substituteMacroOperand(operand, OPERAND_STRING, static_cast<uint32_t>(index), field);
        }
        // Every string of a built-in instruction gets an entry of its own.
        if (addStringData(field + 1, length - 2, &index, field) != 0) return 1;
        return writeOperand(OPERAND_STRING, static_cast<uint32_t>(index), field);
    }

    if ((kinds & OPERAND_REGISTER) && field[0] == 'r') {
        long number = std::strtol(field + 1, nullptr, 0);
        // The cast turns a negative number into a very large one, so one comparison refuses both
        // r-1 and r16.
        if (static_cast<unsigned long>(number) > 15) return fail(MSG_REGISTER_RANGE, field);
        if (macroCall) return substituteMacroOperand(operand, OPERAND_REGISTER, static_cast<uint32_t>(number), field);
        return writeOperand(OPERAND_REGISTER, static_cast<uint32_t>(number), field);
    }

    if (kinds & OPERAND_IMMEDIATE) {
        int32_t value = 0;
        if (evaluateImmediate(field, &value) != 0) return 1;
        if (macroCall) return substituteMacroOperand(operand, OPERAND_IMMEDIATE, static_cast<uint32_t>(value), field);
        return writeOperand(OPERAND_IMMEDIATE, static_cast<uint32_t>(value), field);
    }

    if (kinds & OPERAND_LABEL) {
        if (macroCall) {
            uint32_t use = 0, bodyOffset = 0;
            if (macroOperandPosition(operand, &use, &bodyOffset, field) != 0) return 1;
            // use - bodyOffset is how far the operand lies inside the macro body, and the 1 steps
            // over its tag byte. With use 20, bodyOffset 12 and codePosition_ 100, the value to
            // patch is at 109.
            if (addLabelReference(field, codePosition_ + (use - bodyOffset) + 1) != 0) return 1;
            return substituteMacroOperand(operand, OPERAND_LABEL, 0, field);
        }
        if (codePosition_ + 5 > CODE_AREA_SIZE) return fail(MSG_CODE_FULL, field);
        // Must run before writeOperand, which moves codePosition_. The reference points past the
        // tag to the value, which is written as 0 until resolveLabels fills it in.
        if (addLabelReference(field, codePosition_ + 1) != 0) return 1;
        return writeOperand(OPERAND_LABEL, 0, field);
    }

    if (kinds & OPERAND_TEXT) {
        if (insideMacro_) return fail(MSG_TEXT_IN_MACRO, field);
        // A text has no place in a macro body: the call's operands go into it.
        if (macroCall) return fail(MSG_WRONG_TYPE, field);
        return parseTextLine(field, length);
    }
    return fail(MSG_WRONG_TYPE, field);
}

// 1 when the field ends in '@' followed by tag, both single-byte characters.
int ScriptCompiler::endsWithTag(const char* field, int length, char tag) const {
    // Walks from the front because the last two bytes alone can mislead. If a two-byte character
    // has '@' as its trail byte and 'P' follows, beforeLast is the lead byte at length - 3 and no
    // tag is seen.
    int last = -1, beforeLast = -1;
    for (int i = 0; i < length;) {
        beforeLast = last;
        last = i;
        i += leadByte(static_cast<unsigned char>(field[i])) && i + 1 < length ? 2 : 1;
    }
    return last >= 0 && beforeLast >= 0 && last == length - 1 && beforeLast == length - 2 &&
           field[beforeLast] == '@' && field[last] == tag;
}

// Called once per line of a message. The first line creates the offset entry and the operand,
// later ones just append data, so the lines form one string. "Hi" followed by "Bye@P" is stored as
// "Hi@LBye@P" and a 0, ten bytes.
int ScriptCompiler::parseTextLine(char* field, int length) {
    if (!textOpen_) {
        int index = 0;
        if (addOffsetEntry(dataPosition_, &index, field) != 0) return 1;
        if (writeOperand(OPERAND_TEXT, static_cast<uint32_t>(index), field) != 0) return 1;
        textOpen_ = 1;
        textStartLine_ = currentLine();
    }
    if (endsWithTag(field, length, 'P')) {
        if (writeData(field, static_cast<uint32_t>(length), field) != 0 || writeData("", 1, field) != 0) return 1;
        textOpen_ = 0;
        mnemonicWanted_ = 1;
        return 0;
    }
    // "@W" is stored as "@L", changed in the caller's buffer before it is copied.
    if (endsWithTag(field, length, 'W')) field[length - 1] = 'L';
    if (writeData(field, static_cast<uint32_t>(length), field) != 0) return 1;
    if (!endsWithTag(field, length, 'L') && writeData("@L", 2, field) != 0) return 1;
    // The next line continues the text.
    mnemonicWanted_ = 0;
    return 0;
}

int ScriptCompiler::defineLabel(const char* name) {
    if (std::strcmp(name, "NA") == 0) return fail(MSG_LABEL_BUILT_IN, name);
    // The index stored is the place the record is about to take in labels_, so nothing may be
    // added to labels_ between this and the push_back.
    if (!labelIndex_.emplace(name, labels_.size()).second) return fail(MSG_LABEL_DUPLICATE, name);
    LabelRecord record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.name, name);
    // A label marks the position of the next instruction emitted after it.
    record.codeOffset = codePosition_;
    record.nameHash = hashOf(name);
    labels_.push_back(record);
    return 0;
}

int ScriptCompiler::addLabelReference(const char* name, uint32_t patchPosition) {
    if (std::strlen(name) >= 32) return fail(MSG_LABEL_TOO_LONG, shortened(name, 31));
    LabelReference reference;
    std::memset(&reference, 0, sizeof reference);
    std::strcpy(reference.name, name);
    reference.patchPosition = patchPosition;
    // Kept because a missing label is noticed after the last line, yet has to be reported where it
    // was used.
    reference.line = currentLine();
    reference.nameHash = hashOf(name);
    references_.push_back(reference);
    return 0;
}

int ScriptCompiler::resolveLabels() {
    for (const LabelReference& reference : references_) {
        // The built-in label NA stands for 0.
        if (std::strcmp(reference.name, "NA") == 0) continue;
        auto found = labelIndex_.find(reference.name);
        if (found == labelIndex_.end()) return failAt(reference.line, 1, MSG_LABEL_MISSING, reference.name);
        // Replaces the four value bytes; the tag in front of them stays.
        writeLe32(area_ + reference.patchPosition, labels_[found->second].codeOffset);
    }
    return 0;
}
