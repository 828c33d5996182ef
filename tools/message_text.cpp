/*
 * Walks message text one character at a time, so that trail bytes are not mistaken for codes, and
 * turns tagged parts into '@' codes. The tag parser works in a fixed order: setSpans() lends it a
 * list, scan() appends the tag positions found in the raw text, strip() copies the text without
 * tags and notes where each part landed, and codeAt() or appendCodes() look codes up by those
 * landing positions. The remaining functions trace and log formatted text, read tool-mode
 * arguments, and read or write whole files for the tools.
 */
#include "tools/message_text.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/command_line.h"
#include "core/debug_output.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "core/text_table.h"
#include "shell/messages.h"

namespace {

// Single bytes that may not start a line ('?' stands twice in the table).
const unsigned char FORBIDDEN_SINGLE[] = {0x21, 0x25, 0x29, 0x2C, 0x2E, 0x3A, 0x3B, 0x3F, 0x5D,
                                          0x7D, 0x3F, 0xA1, 0xA3, 0xA4, 0xA5, 0xA7, 0xA8, 0xA9,
                                          0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xDE, 0xDF};

// Double-byte characters that may not start a line: closing brackets and
// punctuation, small kana, iteration and prolonged-sound marks.
const unsigned char FORBIDDEN_DOUBLE[][2] = {
    {0x81, 0x8B}, {0x81, 0x66}, {0x81, 0x68}, {0x81, 0xF1}, {0x81, 0x8C}, {0x81, 0x8D}, {0x81, 0x8E},
    {0x81, 0x41}, {0x81, 0x42}, {0x81, 0x58}, {0x81, 0x72}, {0x81, 0x74}, {0x81, 0x76}, {0x81, 0x78},
    {0x81, 0x7A}, {0x81, 0x6C}, {0x82, 0x9F}, {0x82, 0xA1}, {0x82, 0xA3}, {0x82, 0xA5}, {0x82, 0xA7},
    {0x82, 0xC1}, {0x82, 0xE1}, {0x82, 0xE3}, {0x82, 0xE5}, {0x82, 0xEC}, {0x81, 0x4A}, {0x81, 0x4B},
    {0x81, 0x54}, {0x81, 0x55}, {0x83, 0x40}, {0x83, 0x42}, {0x83, 0x44}, {0x83, 0x46}, {0x83, 0x48},
    {0x83, 0x62}, {0x83, 0x83}, {0x83, 0x85}, {0x83, 0x87}, {0x83, 0x8E}, {0x83, 0x95}, {0x83, 0x96},
    {0x81, 0x45}, {0x81, 0x5B}, {0x81, 0x52}, {0x81, 0x53}, {0x81, 0x49}, {0x81, 0x93}, {0x81, 0x6A},
    {0x81, 0x43}, {0x81, 0x44}, {0x81, 0x46}, {0x81, 0x47}, {0x81, 0x48}, {0x81, 0x6E}, {0x81, 0x70},
    {0x81, 0x91}};

// Characters an '@' code takes, '@' included, by the letter after it.
int codeLength(char letter) {
    // "@R01abc" loses four characters and leaves "abc". With an unlisted letter, or '@' at the end
    // of the text, just the '@' goes and what follows is treated as ordinary text.
    switch (letter) {
    case 'A': case 'B': case 'C': case 'R':
        return 4;
    case 'E':
        return 3;
    case 'V':
        return 5;
    case '@': case 'F': case 'I': case 'K': case 'L': case 'N': case 'P': case 'S': case 'T': case 'W':
        return 2;
    default:
        return 1;
    }
}

// Without a charset mode the global isLeadByte decides.
bool isLead(const CharsetMode* charset, unsigned char c) {
    return charset ? charset->isLeadByte(c) != 0 : isLeadByte(c) != 0;
}

}  // namespace

int MessageText::charLength(const char* p) const {
    // A lead byte with nothing behind it counts as 1, so a walk that adds this length cannot step
    // over the terminator.
    return isLead(charset_, static_cast<unsigned char>(p[0])) && p[1] ? 2 : 1;
}

void MessageText::stripMessageCodes(char* out, const char* text) const {
    size_t o = 0;
    for (const char* p = text; *p;) {
        if (charLength(p) == 2) {
            out[o++] = p[0];
            out[o++] = p[1];
            p += 2;
        } else if (*p == '@') {
            // The code's length comes from its letter; the text may end inside it,
            // and a double-byte character inside it goes whole.
            const char* end = p + codeLength(p[1]);
            while (p < end && *p) p += charLength(p);
        } else {
            out[o++] = *p++;
        }
    }
    out[o] = 0;
}

int MessageText::isLineHeadForbidden(const char* p) const {
    const unsigned char c = static_cast<unsigned char>(p[0]);
    if (isLead(charset_, c)) {
        const unsigned char trail = static_cast<unsigned char>(p[1]);
        // A lead byte is judged by the pair table alone. At the end of the text its trail is 0,
        // which matches no pair, so the answer is 0.
        for (const unsigned char* pair : FORBIDDEN_DOUBLE)
            if (pair[0] == c && pair[1] == trail) return 2;
        return 0;
    }
    for (unsigned char single : FORBIDDEN_SINGLE)
        if (single == c) return 1;
    return 0;
}

MessageTagParser::MessageTagParser(const CharsetMode* charset)
    : spans_(nullptr), charset_(charset), code_(), mode_(0), firstOfScan_(0) {}

// Spans already in the list count as older than the next scan, so strip() and codeAt() pass over
// them until scan() adds some.
void MessageTagParser::setSpans(KeyedList* spans) {
    spans_ = spans;
    firstOfScan_ = spans ? spans->count() : 0;
}

void MessageTagParser::clearSpans() {
    spans_ = nullptr;
    firstOfScan_ = 0;
}

// The positions start at -1, which no position in a text equals, so an unset one never yields a
// code.
static TagSpan* newSpan(int openStart) {
    TagSpan* span = static_cast<TagSpan*>(allocBlock(sizeof(TagSpan)));
    span->attribute[0] = 0;
    span->openStart = openStart;
    span->closeStart = span->openEnd = span->closeEnd = span->outStart = span->outEnd = -1;
    return span;
}

void MessageTagParser::scan(const char* tag, const char* text, int mode) {
    if (!spans_ || !text || !tag || !tag[0]) return;
    mode_ = mode;
    // Spans of earlier lines stay in the list and keep their numbers; this mark separates them
    // from the ones about to be added.
    firstOfScan_ = spans_->count();
    const size_t tagLength = std::strlen(tag);
    const size_t length = std::strlen(text);
    enum { OUTSIDE, OPENING, CONTENT, CLOSING } state = OUTSIDE;
    TagSpan* span = nullptr;
    for (size_t i = 0; i < length;) {
        const char c = text[i];
        // A pair is stepped over whole in every state, so its trail byte is not compared with the
        // tag characters.
        if (isLead(charset_, static_cast<unsigned char>(c)) && i + 1 < length) {
            i += 2;
            continue;
        }
        if (state == OUTSIDE) {
            // Only the name's length is compared, and one more character must follow it.
            if (c == '<' && length - (i + 1) > tagLength && std::strncmp(text + i + 1, tag, tagLength) == 0) {
                span = newSpan(static_cast<int>(i));
                state = OPENING;
            }
        } else if (state == OPENING) {
            if (c == '>') {
                span->openEnd = static_cast<int>(i);
                // Skips '<', the name and one separator. In "<R=ka>X</R>" with tag "R" the
                // attribute starts at 3 and '>' is at 5, giving "ka"; for "<R>" the start lies
                // past '>' and the attribute is empty. Longer ones are cut to 255 bytes.
                size_t from = span->openStart + 1 + tagLength + 1;
                size_t n = i > from ? i - from : 0;
                if (n >= sizeof span->attribute) n = sizeof span->attribute - 1;
                std::memcpy(span->attribute, text + from, n);
                span->attribute[n] = 0;
                state = CONTENT;
            }
        } else if (state == CONTENT) {
            // The name in the closing tag is not compared: any "</" with a character after it ends
            // the content. An opening tag inside the content is plain content, so spans do not
            // nest.
            if (c == '<' && text[i + 1] == '/' && text[i + 2] != 0) {
                span->closeStart = static_cast<int>(i);
                state = CLOSING;
            }
        } else if (c == '>') {
            span->closeEnd = static_cast<int>(i);
            spans_->append(span);
            // The list holds the block now; clearing the pointer keeps the cleanup after the loop
            // from freeing it.
            span = nullptr;
            state = OUTSIDE;
        }
        ++i;
    }
    // A span still open at the end of the text is dropped.
    if (span) freeBlock(span);
}

// For "ab<R=ka>X</R>c" this copies "ab", sets outStart to 2, copies "X", sets outEnd to 3 and goes
// on behind the closing tag, giving "abXc". Needs the text that was last scanned, since the spans
// hold byte positions in it.
void MessageTagParser::strip(char* out, const char* text) {
    size_t o = 0;
    size_t from = 0;
    const size_t length = std::strlen(text);
    if (spans_) {
        for (KeyedListNode* node = spans_->head(); node; node = node->next) {
            if (node->key < firstOfScan_) continue;
            TagSpan* span = static_cast<TagSpan*>(node->data);
            // Positions that do not fit this text (another text's spans) are passed over.
            if (span->openStart < static_cast<int>(from) || span->openEnd < span->openStart ||
                span->closeStart < span->openEnd || span->closeEnd < span->closeStart ||
                span->closeEnd >= static_cast<int>(length))
                continue;
            size_t before = span->openStart - from;
            std::memcpy(out + o, text + from, before);
            o += before;
            // A tag at the start of the text, or directly behind another one, keeps outStart at -1
            // after a scan and gets no opening code. Behind another span, that span's closing code
            // already ends in "@W".
            if (before) span->outStart = static_cast<int>(o);
            size_t content = span->closeStart - span->openEnd - 1;
            std::memcpy(out + o, text + span->openEnd + 1, content);
            o += content;
            span->outEnd = static_cast<int>(o);
            from = span->closeEnd + 1;
        }
    }
    std::memcpy(out + o, text + from, length - from);
    out[o + length - from] = 0;
}

// Span 0 gives "@R00@W" in mode 0 and "@Ct4@W" otherwise. The text lives in code_, so the next
// call overwrites it.
const char* MessageTagParser::closingCode(int number) {
    if (mode_ == 0) std::snprintf(code_, sizeof code_, "@R%02d@W", number);
    else std::snprintf(code_, sizeof code_, "@Ct%d@W", number + 4);
    return code_;
}

const char* MessageTagParser::codeAt(int position) {
    if (!spans_) return nullptr;
    int number = 0;
    // number also advances over skipped spans, because closing codes use the place in the whole
    // list, not the place within the last scan.
    for (KeyedListNode* node = spans_->head(); node; node = node->next, ++number) {
        if (node->key < firstOfScan_) continue;
        const TagSpan* span = static_cast<const TagSpan*>(node->data);
        if (span->outStart == position) return "@W";
        if (span->outEnd == position) return closingCode(number);
    }
    return nullptr;
}

void MessageTagParser::appendCodes(std::vector<std::string>& codes) {
    if (!spans_) return;
    // As in codeAt, the first span at a position gives its code, its start
    // before its end.
    std::vector<bool> given(codes.size(), false);
    // Drops unset positions and those past the end of codes. The code is copied into the element
    // at once, before closingCode() reuses its buffer, and is added behind whatever the element
    // already holds.
    auto give = [&](int position, const char* code) {
        if (position < 0 || static_cast<size_t>(position) >= codes.size() || given[position]) return;
        given[position] = true;
        codes[position] += code;
    };
    int number = 0;
    for (KeyedListNode* node = spans_->head(); node; node = node->next, ++number) {
        if (node->key < firstOfScan_) continue;
        const TagSpan* span = static_cast<const TagSpan*>(node->data);
        give(span->outStart, "@W");
        give(span->outEnd, closingCode(number));
    }
}

static TraceSink traceSink = nullptr;

// Hands back the old sink so that a caller can restore it.
TraceSink setTraceSink(TraceSink sink) {
    TraceSink previous = traceSink;
    traceSink = sink;
    return previous;
}

// Longer text is cut to 1,023 characters and still terminated.
void traceText(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (traceSink) traceSink(text);
    else debugOutput(text);
}

void traceTooLongPath(const char* item) { traceText("[error] %s.\n", pathTooLongText(item).c_str()); }

int readToolModePath(const char* item, char* out, size_t size, int whole) {
    const int rc = readCommandLineItem(item, out, size, whole);
    if (rc == 0) return 0;
    // The message is made from what the failed read left in out, so out may be emptied only after
    // it.
    if (rc == PATH_UNSPELLABLE) traceText("[error] %s\n", unspellablePathText(out).c_str());
    else traceTooLongPath(item);
    out[0] = '\0';
    return 1;
}

int readToolModeName(const char* item, char* out, size_t size) {
    if (readCommandLineItem(item, out, size, 0) == 0) return 0;
    traceText("[error] %s.\n", nameTooLongText(item).c_str());
    return 1;
}

static void appendFormatList(std::string& out, const char* format, va_list args) {
    // Measuring uses up args, so the second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    if (n > 0) {
        size_t at = out.size();
        // vsnprintf also writes a terminator, so one extra byte is made and then cut off: 5
        // characters added to 3 grow the string to 9, then back to 8. An empty or failed format
        // adds nothing.
        out.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(&out[at], static_cast<size_t>(n) + 1, format, again);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

void appendFormat(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendFormatList(out, format, args);
    va_end(args);
}

void appendLogLine(KeyedList* log, const char* format, ...) {
    // Most lines fit the buffer: the log's copy is then the only text made.
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n >= 0 && static_cast<size_t>(n) < sizeof buffer) {
        log->appendText(buffer, static_cast<size_t>(n));
        return;
    }
    std::string text;
    // The first pass used up args, so the list is started again. Lines of 512 bytes or more come
    // here, as 511 is the most the buffer holds beside the terminator.
    va_start(args, format);
    appendFormatList(text, format, args);
    va_end(args);
    log->appendText(text.c_str(), text.size());
}

int writeOutputFile(const char* path, const char* data, size_t size) {
    char folder[PATH_SIZE];
    // A path without a folder skips this step. The result of making the folders is not looked at;
    // the caller gets the result of the replacement.
    if (folderOf(folder, path) == 0 && fileMissing(folder)) makeFolderPath(folder);
    return replaceFileContents(path, reinterpret_cast<const unsigned char*>(data), size);
}

int parseRewritableScript(TextTable& table, const char* path, int lineFlags, int cellFlags, int* fault) {
    int why = 0;
    std::vector<unsigned char> bytes;
    // The checks form one chain, so table.parse() runs only on bytes that passed them all and a
    // refused file leaves the table untouched. The size limit lets the length fit the unsigned int
    // that parse() takes.
    if (readWholeFile(path, bytes) != 0 || bytes.size() > 0xFFFFFFFFu) why = REWRITE_NOT_READ;
    // UTF-16 text holds NUL bytes as well: its mark says more.
    else if (startsWithUtf16Mark(bytes)) why = REWRITE_UTF16;
    else if (std::memchr(bytes.data(), 0, bytes.size())) why = REWRITE_NUL;
    // A length of 0 names a file: an empty script is read as one.
    else if (bytes.empty() ? table.parse(path, 0, lineFlags, cellFlags) != 0
                           : table.parse(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<unsigned int>(bytes.size()), lineFlags, cellFlags) != 0)
        why = REWRITE_NOT_READ;
    return why ? rewriteFailed(fault, why) : 0;
}

const char* lineOf(const TextTable& table, int row, int skipFlags) {
    // A null cell becomes "", so callers can measure or compare the line without a test.
    const char* text = table.cell(row, 0, skipFlags);
    return text ? text : "";
}

bool endsWithCode(const MessageText& text, const char* line, const char* code) {
    const size_t length = std::strlen(line);
    const size_t codeLength = std::strlen(code);
    if (length < codeLength || std::strcmp(line + length - codeLength, code) != 0) return false;
    // The code must begin on a character boundary.
    const char* start = line + length - codeLength;
    // Equal bytes are not enough: in 0x83 0x41 the last byte equals "A" but is a trail byte.
    // Walking from the line's start jumps from 0 to 2, past the match at 1, so the answer is
    // false.
    const char* p = line;
    while (p < start) p += text.charLength(p);
    return p == start;
}
