// The script compiler: one script source (Shift_JIS, line-oriented, with the
// preprocessor's directives and macros) into one compiled script file. One
// object per compile: made, asked to compile once, deleted.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "tools/compiled_script.h"
#include "tools/script_errors.h"

class MacroLibrary;
struct HWND__;
struct _SYSTEMTIME;

// Option bits of compile.
const unsigned int COMPILE_SKIP_UP_TO_DATE = 0x1;
const unsigned int COMPILE_PREDEFINE = 0x2;

// Operand kind masks; the same numbers are the tags written into the code.
const int OPERAND_IMMEDIATE = 0x01;
const int OPERAND_REGISTER = 0x02;
const int OPERAND_STRING = 0x04;
const int OPERAND_LABEL = 0x10;
const int OPERAND_MACRO_PARAM = 0x20;
const int OPERAND_TEXT = 0x40;

const int OPCODE_SLOTS = 384;
const int FIRST_MACRO_SLOT = 64;
const int OPCODE_MSG = 63;

const uint32_t CODE_AREA_SIZE = 0x400000;
const uint32_t DATA_AREA_SIZE = 0x400000;
const int OFFSET_TABLE_ENTRIES = 262144;
const int FIELD_SIZE = 1024;

struct OpcodeEntry {
    char name[32];
    uint8_t operandKinds[16];
    int32_t operandCount;
    int32_t macroIndex;
    uint32_t nameHash;
};

struct LabelRecord {
    char name[32];
    uint32_t codeOffset;
    uint32_t nameHash;
};

struct LabelReference {
    char name[32];
    uint32_t patchPosition;  // code offset of the label's u32
    int32_t line;
    uint32_t nameHash;
};

// A string passed to a macro call; equal strings share one data entry.
struct StringPoolEntry {
    int32_t length;
    char* text;
    uint32_t hash;
    uint32_t dataOffset;
    int32_t index;  // its offset-table entry
};

struct ConvertFidCommand;

class ScriptCompiler {
public:
    // editorPath: the text editor opened at an error's line, or null.
    ScriptCompiler(const CharsetMode* charset, HWND__* owner, const char* editorPath);
    ~ScriptCompiler();
    ScriptCompiler(const ScriptCompiler&) = delete;
    ScriptCompiler& operator=(const ScriptCompiler&) = delete;

    // 0 when the output was written (or found up to date with option 0x1), 1 on
    // failure; *errorLine then gets the reported line (-1 when the source cannot
    // be opened or the output cannot be written).
    int compile(const char* rootFolder, const char* outputPath, const char* sourcePath, unsigned int options,
                int* errorLine = nullptr);
    const char* errorText() const { return message_; }
    // The name reports give the source, and the file the editor opens, where
    // the source is read from a copy; null or empty: the source path itself.
    void reportSourceAs(const char* path);

    // 1 when the output cannot be read or its stored source time differs from
    // sourceTime to the second.
    static int needsCompile(const char* outputPath, const _SYSTEMTIME& sourceTime);
    // -1 when the file is no compiled script, else its kind without the kind bit.
    static int probeCompiledKind(const char* path);

    // The one report path of every compile error; always returns 1.
    int reportError(const char* message, int line, int openEditor);

    // Convert FID over a script with this compiler's charset mode (tools/convert_fid.h).
    // *fault (when given) gets the RewriteFault of a failure.
    int convertFid(const char* path, const ConvertFidCommand* commands, int count, int* fault = nullptr);

private:
    int compileSource(const char* outputPath);

    // Lines and fields.
    int readLine();
    int parseLine();
    int parseField();
    int emitInstruction(const char* mnemonic);
    int parseOperand(char* field, int length, int kinds);
    int parseMacroParameter(const char* field);
    int parseTextLine(char* field, int length);
    int endsWithTag(const char* field, int length, char tag) const;
    int writeOperand(int tag, uint32_t value, const char* field);
    int writeData(const void* bytes, uint32_t length, const char* field);
    int addOffsetEntry(uint32_t dataOffset, int* index, const char* field);
    int addStringData(const char* text, int length, int* index, const char* field);
    int poolString(const char* text, int length, int* index, const char* field);
    void clearStringPool();

    // Labels.
    int defineLabel(const char* name);
    int addLabelReference(const char* name, uint32_t patchPosition);
    int resolveLabels();

    // Immediate expressions.
    int evaluateImmediate(const char* text, int32_t* value);
    int applyOperators(int first, int last);
    int parseValue(const char* text, int length, int type, int32_t* value);

    // Directives and macros.
    void hashDirectiveNames();
    int lookupDirective(const char* content, int length);
    int handleDirective(const char* content, int length);
    int handleDefine(const char* content, int length);
    int handleInclude(const char* content, int length);
    int handleMacro(const char* content, int length);
    int handleType(const char* content, int length);
    int handleIfdef(const char* content, int length, int negate);
    int handleElse(const char* content, int length);
    int handleEndif(const char* content, int length);
    int addDefine(const DefineRecord& record, int testDuplicates);
    void pushDefine(const DefineRecord& record);
    int findDefine(const char* name, int type) const;
    int includeDefineTable(const char* path);
    int includeMacroLibrary(const char* path);
    int substituteMacroOperand(int operand, int tag, uint32_t value, const char* field);
    int macroOperandPosition(int operand, uint32_t* use, uint32_t* bodyOffset, const char* field);
    int expandMacroBody();
    // The record being defined sits at the data area's write position.
    MacroRecord buildingMacro() const;
    void storeBuildingMacro(const MacroRecord& record);
    MacroRecord calledMacro() const;

    // Reports: the message with the current line.
    int fail(ScriptMessage id, ...);
    int failAt(int line, int openEditor, ScriptMessage id, ...);
    int failFormatted(int line, ScriptMessage id, int openEditor, va_list args);
    void startEditor(int line);
    const char* reportedSource() const { return reportedSource_[0] ? reportedSource_ : sourcePath_; }
    // At most maxBytes of text without splitting a double-byte character.
    const char* shortened(const char* text, int maxBytes);

    void buildOpcodeTable();
    void releaseCompile();
    // Reports an output it could not put in place, naming it and why.
    int writeOutput(const char* outputPath, const uint16_t* sourceTime);
    int currentLine() const { return lineIndex_ + 1; }
    int leadByte(unsigned char c) const { return charset_->isLeadByte(c); }

    const CharsetMode* charset_;
    CharsetMode defaultCharset_;
    HWND__* owner_;
    char editorPath_[PATH_SIZE];
    char predefinedName_[64];
    char rootFolder_[PATH_SIZE];
    int rootLength_;
    char sourceFolder_[PATH_SIZE];
    char sourcePath_[PATH_SIZE];
    char reportedSource_[PATH_SIZE];
    char message_[1024];
    int errorLine_;
    unsigned int options_;
    int succeeded_;

    // The source, read whole, and the current line.
    char* source_;
    uint32_t sourceSize_;
    uint32_t linePosition_;
    int lineIndex_;
    int lineLength_;
    int contentStart_;
    int contentEnd_;
    int operandIndex_;
    int nextPosition_;

    // The 8 MB area: code in the first half, data in the second.
    uint8_t* area_;
    uint32_t codePosition_;
    uint32_t dataPosition_;
    uint32_t* offsetTable_;
    int offsetCount_;

    OpcodeEntry opcodes_[OPCODE_SLOTS];
    int currentOpcode_;
    int macroCount_;

    // Compile state.
    int lineConsumed_;
    int mnemonicWanted_;
    int insideMacro_;
    int endOfSource_;
    int isMacroLibrary_;
    int definesOnly_;
    int instructionCount_;

    // Expression scratch.
    int tokenKind_[16];
    int32_t tokenValue_[16];
    int tokenCount_;

    uint32_t directiveHash_[8];
    int typeCount_;
    int paramUseCount_;
    MacroLibrary* macroLibrary_;
    int macroLibraryIncluded_;
    int defineTableIncluded_;
    uint32_t macroBodyStart_;

    std::vector<DefineRecord> defines_;
    std::vector<LabelRecord> labels_;
    std::vector<LabelReference> references_;
    // Indexes into the tables, so that a source of many names compiles in
    // time in proportion to its length: the first and the last define of a
    // name, with each define's next one of its name (-1 at the last); the
    // label of a name; the pooled entry of a text.
    struct DefineChain {
        int first;
        int last;
    };
    std::unordered_map<std::string, DefineChain> defineIndex_;
    std::vector<int> nextDefine_;
    std::unordered_map<std::string, size_t> labelIndex_;
    std::unordered_map<std::string_view, const StringPoolEntry*> poolIndex_;

    int conditional_;
    int skipping_;
    int conditionalLine_;
    int inBlockComment_;
    int textOpen_;
    int textStartLine_;

    KeyedList stringPool_;
    char shortText_[256];
};

// The .sce path beside a source: the file name's extension replaced, or
// appended to a name without one. 1 when it does not fit a path.
int compiledPathOf(char* path);

// The text editor configured in the settings, empty when none; the /nux mode
// opens it at a compile error's line.
void scriptEditorPath(char* out);
