// Message text of script sources: the '@' control codes, the line-head rule of
// Japanese text, the ruby and colour tags, and the tools' text output helpers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CharsetMode;
class KeyedList;
class TextTable;

// Removal of control codes and the line-head rule; lead bytes follow the
// owner's charset mode.
class MessageText {
public:
    explicit MessageText(const CharsetMode* charset) : charset_(charset) {}

    // out holds strlen(text) + 1 bytes; a code cut off by the end of the text
    // takes only what is there.
    void stripMessageCodes(char* out, const char* text) const;
    // 0 may start a line, 1 a single byte that may not, 2 a double-byte one.
    int isLineHeadForbidden(const char* p) const;
    // 2 for a lead byte with its trail byte, 1 otherwise (also for a lead byte
    // right before the end of the text).
    int charLength(const char* p) const;

private:
    const CharsetMode* charset_;
};

// One tagged part of a message text; -1 where not set.
struct TagSpan {
    char attribute[256];  // the opening tag's text after the name and one more character
    int openStart;        // '<' of the opening tag
    int closeStart;       // '<' of the closing tag
    int openEnd;          // '>' of the opening tag
    int closeEnd;         // '>' of the closing tag
    int outStart;         // where the content begins in the stripped text
    int outEnd;           // where it ends
};

// Collects the spans of one tag name ("R" ruby, "C" colour) in a message text
// and turns them into message codes. The span list is the caller's; spans are
// numbered by their place in it, so a message's lines can share one list.
class MessageTagParser {
public:
    explicit MessageTagParser(const CharsetMode* charset);

    void setSpans(KeyedList* spans);
    // Forgets the list; it stays the caller's.
    void clearSpans();
    // mode 0 ruby, 1 colour: decides the codes of codeAt.
    void scan(const char* tag, const char* text, int mode);
    // The text without the tags of the last scan; out holds strlen(text) + 1
    // bytes. Sets the spans' output positions.
    void strip(char* out, const char* text);
    // The code to write before the character at this position of the stripped
    // text, or null.
    const char* codeAt(int position);
    // Appends codeAt of every position from 0 to codes.size() - 1 to its
    // element, in one walk of the spans.
    void appendCodes(std::vector<std::string>& codes);

private:
    // The code at the end of the span of this number in the list.
    const char* closingCode(int number);

    KeyedList* spans_;
    const CharsetMode* charset_;
    char code_[32];
    int mode_;
    int firstOfScan_;  // number of the first span the last scan added
};

// A formatted line on the debugger output (1,024 bytes at most).
void traceText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Where traced lines go instead of the debugger output (null: back to it);
// returns the previous one. For tests, which read the lines.
using TraceSink = void (*)(const char* line);
TraceSink setTraceSink(TraceSink sink);
// A tool mode's command-line item that holds a path or a name, read whole
// (readCommandLineItem); one that does not fit is named on the error output
// as "[error] %s.\n". 0 read, 1 refused (out empty).
int readToolModePath(const char* item, char* out, size_t size, int whole);
int readToolModeName(const char* item, char* out, size_t size);
// The refusal of a path item whose file name made from it does not fit.
void traceTooLongPath(const char* item);
// Appends formatted text to out.
void appendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends a formatted line (without line end) to a log of text lines.
void appendLogLine(KeyedList* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes a whole output file, making its folders: the bytes go to a temporary
// file beside it that then takes its place, so a failure leaves an old file whole.
int writeOutputFile(const char* path, const char* data, size_t size);
// Reads a script that is to be rewritten through a table and parses it into
// table as TextTable::parse would the file. 1 (table unchanged) when the file
// cannot be read or a table would not give it back whole: a NUL byte ends a
// cell, and text that begins with a UTF-16 byte-order mark is read byte by
// byte as if it were Shift_JIS. *fault (when given) gets the RewriteFault of
// a failure.
int parseRewritableScript(TextTable& table, const char* path, int lineFlags, int cellFlags, int* fault = nullptr);
// The text of a row of a one-cell-per-line table with the given blanks
// skipped; "" for an empty row.
const char* lineOf(const TextTable& table, int row, int skipFlags);
// Whether the text's last characters are the single-byte code (a trail byte
// is never taken for part of it).
bool endsWithCode(const MessageText& text, const char* line, const char* code);
