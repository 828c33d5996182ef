// The text-to-script converter: a scenario written as annotated dialogue text
// becomes engine script source or an acting script (a TAB-separated screenplay
// with voice numbers); and the message analyser of script sources.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class CharsetMode;
class KeyedList;

// The options of one run.
struct TextToScriptSettings {
    int nameStyle;       // 0 the name before 「, 1 a line ＠name, 2 the name before ：
    int fileFormat;      // 0 game script, 1 acting script
    int charsPerLine;    // wrapping width in full-width characters; 0 no wrapping
    int linesPerPage;    // not used by the converter
    int wholeScript;     // acting script: only sources in which a listed name speaks
    int voiceList;       // acting script: only the lines of listed names
    int textColour;      // a text colour per character
    int nameWindow;
    int nameBrackets;    // the name in 【】
    int faceWindow;
    int expression;      // change the expression on every line
    int voice;           // play the voice
    int comment;         // write comments (and every other plain line)
    int blankLine;       // acting script: an empty line between lines
    int voiceDigits;     // 5 gives five-digit voice numbers, else four
    char voiceExtension[260];  // empty means OGG
    char nameListPath[260];    // empty: no name list
    char headerPath[260];
    char footerPath[260];
};

// The checks of Analyze msg, also the content of its .sav files.
struct AnalyzeMsgSettings {
    int checkLength;     // lines longer than charsPerLine
    int checkHalfWidth;
    int checkFullWidth;
    int checkLineHead;   // a first character that may not start a line
    int charsPerLine;
    int linesPerPage;    // not checked
};
static_assert(sizeof(AnalyzeMsgSettings) == 24, "the .sav files hold 24 bytes");

// Kinds of the parsed units of a source.
const int RECORD_LINE = 0;       // comments, choice menus, expanded calls: one line
const int RECORD_LABEL = 1;      // choice labels: one line, no indent
const int RECORD_NARRATION = 2;  // a dialogue line without a speaker
const int RECORD_SPEAKER = 3;    // a dialogue line with a speaker: the name
const int RECORD_MESSAGE = 4;    // the text of a dialogue line (none for a ＠name line)

struct ScriptRecord {
    int kind;
    int indent;  // TABs written before the line
    std::vector<std::string> lines;
};

struct NameListEntry {
    std::string name;
    std::string abbreviation;
    int red, green, blue;
    int voiceCounter;
};

struct ScriptCall {
    std::string name;
    std::vector<std::string> arguments;  // trimmed, quotes kept
};

// One output line of a template.
const int TEMPLATE_COMMENT = 1;
const int TEMPLATE_INSTRUCTION = 2;
const int TEMPLATE_OPERANDS = 3;

struct TemplateLine {
    int kind;
    std::vector<std::string> cells;
};

// One #func block of list_code_conv.txt.
struct CodeTemplate {
    std::string name;
    std::vector<std::string> patterns;  // pairs of argument index and expected text
    int countedLines;                   // lines with a non-empty first cell
    std::vector<TemplateLine> lines;
};

// The rows of list_cv_conv.txt as the lookup of a voice name needs them: the
// name's prefixes of the lengths the table uses are looked up, the rows are
// not walked.
struct VoiceTable {
    std::vector<std::string> constants;               // by row
    int firstAnyRow = -1;                             // the first row of prefix length 0
    std::unordered_map<std::string, int> firstRowOf;  // a prefix's first row
    std::vector<size_t> lengths;                      // the prefix lengths used, each once
};

class TextToScriptConverter {
public:
    explicit TextToScriptConverter(const CharsetMode* charset);
    ~TextToScriptConverter();
    TextToScriptConverter(const TextToScriptConverter&) = delete;
    TextToScriptConverter& operator=(const TextToScriptConverter&) = delete;

    // Needs list_code_conv.txt and list_cv_conv.txt beside the source. 0
    // written, 1 failed (nothing written).
    int convertToGameScript(const char* destination, const char* source, const TextToScriptSettings& settings);
    // sources: a list of path texts, written in list order into one file.
    int convertToActingScript(const char* destination, const KeyedList* sources,
                              const TextToScriptSettings& settings);
    // After a conversion that failed: the input it could not read (a list
    // beside the source, a source, the header or the footer); empty when it
    // was the destination that could not be written.
    const std::string& unreadInput() const { return unreadInput_; }
    // Appends one line per finding to log; 1 when the file cannot be read.
    int analyzeMsg(const char* path, const AnalyzeMsgSettings& settings, KeyedList* log);

private:
    void takeSettings(const TextToScriptSettings& settings);
    void loadNameList(const char* path);
    int loadCodeConv(const char* folder);
    int loadCvConv(const char* folder);
    int parseSource(const char* path);
    bool parseChoiceLine(const char* body);
    bool parseChoiceDeclaration(const char* line);
    bool parseCall(const char* line, ScriptCall& call) const;
    void splitSpeaker(const char* line);
    const CodeTemplate* findTemplate(const ScriptCall& call) const;
    void expandTemplate(const CodeTemplate& codeTemplate, const ScriptCall& call);
    void generateMultiMessage(const ScriptCall& call);
    void writeChoiceMenu();
    std::string lookupVoiceConstant(const std::string& voiceName) const;
    int findName(const std::string& name) const;  // index, or -1
    void generateGameScript(std::string& out) const;
    void generateSpeaker(std::string& out, const std::string& name) const;
    void generateMessage(std::string& out, int index, const ScriptRecord& record) const;
    void generateActingScript(std::string& out);
    int writeOutput(const char* destination, const std::string& body);
    // Keeps the input a conversion could not read; returns 1.
    int unread(const char* path);
    void addRecord(int kind, int indent, std::string line);

    const CharsetMode* charset_;
    TextToScriptSettings settings_;
    std::vector<ScriptRecord> records_;
    bool nameListLoaded_;
    std::vector<NameListEntry> names_;
    std::unordered_map<std::string, int> nameIndex_;  // a name's first entry
    std::vector<CodeTemplate> templates_;
    // The templates of each name, in list order: a call looks at its own only.
    std::unordered_map<std::string, std::vector<size_t>> templatesByName_;
    VoiceTable* voiceTable_;
    bool tabCalls_;
    // Parsing state of the current source.
    bool inBlockComment_;
    int choiceState_;
    std::string choiceName_;
    int choiceCount_;
    std::vector<std::string> choices_;
    std::string unreadInput_;
};
