// Translation tables of script messages (export for translators, import of a
// translated table into a translated copy of the script) and Voice Numbering.
#pragma once

#include <string>
#include <unordered_map>

class CharsetMode;
class KeyedList;
class TextTable;

// The options of Voice Numbering, also the content of its .sav files.
struct VoiceNumberingSettings {
    char file[260];            // the file being numbered (shown in the dialog)
    int digits;                // 5 gives five-digit numbers stepping by 10, else four digits by 1
    char abbreviations[10][4];
    int nextNumbers[10];       // -1: abbreviation not used
};
static_assert(sizeof(VoiceNumberingSettings) == 344, "the .sav files hold 344 bytes");

// renumberVoices' own fault beside the RewriteFault ones: a number that would
// not fit its digits.
const int VOICE_NUMBER_TOO_WIDE = 16;
// importTable's refusal of an output that is the script or the table.
const int TRANSLATION_OUTPUT_IS_INPUT = 17;
// load's refusals of a table an import could take nothing from: UTF-16 text
// (a byte-order mark), or no row with a script name and a message number.
const int TRANSLATION_TABLE_UTF16 = 18;
const int TRANSLATION_TABLE_WITHOUT_ROWS = 19;

// Where exportTable and importTable write: output\<script name>.txt in the
// script's folder.
void translationOutputPath(const char* scriptPath, char* out);

class TranslationTable {
public:
    explicit TranslationTable(const CharsetMode* charset);
    ~TranslationTable();
    TranslationTable(const TranslationTable&) = delete;
    TranslationTable& operator=(const TranslationTable&) = delete;

    void clear();
    // Reads a TAB-separated translation table: column 1 script name, 2 message
    // number, 5 translated name, 6 translated text. 0, or 1 (no table) when
    // the file cannot be read, is UTF-16 or has no row with a script name and
    // a message number: an import from it would blank every message. *fault
    // (when given) then gets REWRITE_NOT_READ, TRANSLATION_TABLE_UTF16 or
    // TRANSLATION_TABLE_WITHOUT_ROWS.
    int load(const char* path, int* fault = nullptr);
    // The cell of the first row of this script and message number, or null.
    const char* lookupName(const char* scriptName, int number) const;
    const char* lookupText(const char* scriptName, int number) const;

    // Writes output\<script name>.txt beside the script: one line per message
    // (script name, number, speaker, text without codes). 0 or 1; mode is not
    // used. A script without messages writes nothing. *written (when given)
    // gets the table as it was written, empty when none was. An output that
    // cannot be written is a failure named in the log; *fault (when given)
    // gets REWRITE_NOT_READ (the script) or REWRITE_NOT_WRITTEN (the output).
    int exportTable(const char* scriptPath, int mode, KeyedList* log, std::string* written = nullptr,
                    int* fault = nullptr);
    // Writes a translated copy of the script to the same output file, each
    // message one text line from the loaded table. 0 or 1; mode is not used.
    // An output that is the script or the loaded table's file, under any
    // name, is refused with the refusal in the log, and nothing is written;
    // one that cannot be written is named in the log. *fault as for the
    // export, or TRANSLATION_OUTPUT_IS_INPUT for the refusal.
    int importTable(const char* scriptPath, const char* scriptName, int mode, KeyedList* log, int* fault = nullptr);
    // Renumbers the voice identifiers after each sPlayMsgV and advances the
    // settings' next numbers. 1 (nothing changed) when the file cannot be read
    // or written, holds what the rewrite would lose (a NUL byte, a UTF-16
    // byte-order mark), or a number would not fit its field; *fault (when
    // given) then gets a RewriteFault or VOICE_NUMBER_TOO_WIDE.
    int renumberVoices(const char* scriptPath, VoiceNumberingSettings* settings, int* fault = nullptr);

private:
    const char* lookup(const char* scriptName, int number, int column) const;

    const CharsetMode* charset_;
    TextTable* table_;
    std::string tablePath_;  // the loaded table's file
    // The first row of each script name and message number, keyed by the
    // name, a line feed (which no cell holds) and the number.
    std::unordered_map<std::string, int> rowOf_;
};
