/*
 * Path and text helpers that work on NUL-terminated bytes in the system code page, where a
 * character may take two bytes. The path functions walk from the start of the text, because a byte
 * seen from the end cannot be told apart as a character or the second half of one. They share
 * lastSingle and fileNamePart to find separators and dots, and copyPath to enforce the 260-byte
 * limit. Most report failure through the return value and an empty output. The two comparison and
 * display helpers that need real characters convert to UTF-16 first.
 */
#include "core/sjis_string.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/keyed_list.h"

// Asks Windows about the system's ANSI code page, so which bytes count as lead bytes depends on
// the machine's setting: 0x83 is one under code page 932 and not under 1252.
int isLeadByte(unsigned char c) { return IsDBCSLeadByte(c) ? 1 : 0; }

// The :: is needed. Without it the name finds this member again and the call recurses without end.
int CharsetMode::isLeadByte(unsigned char c) const { return mode_ == 1 ? 0 : ::isLeadByte(c); }

namespace {

// Length of the character at p: 2 for a lead byte with a byte after it, 1 otherwise
// (a lead byte right before the NUL ends the text).
size_t charLength(const char* p) {
    return isLeadByte(static_cast<unsigned char>(*p)) && p[1] ? 2 : 1;
}

// Index of the last single-byte occurrence of c, or -1.
int lastSingle(const char* text, char c) {
    // Scans forward and keeps the latest hit instead of searching back from the end, since a trail
    // byte can equal c.
    int last = -1;
    for (const char* p = text; *p;) {
        if (isLeadByte(static_cast<unsigned char>(*p))) {
            // A lead byte with only the NUL after it ends the walk; stepping two bytes would jump
            // over the terminator.
            if (!p[1]) break;
            p += 2;
            continue;
        }
        if (*p == c) last = static_cast<int>(p - text);
        ++p;
    }
    return last;
}

// Copies n bytes of src to out as a path; 1 (out empty) when it does not fit.
int copyPath(char* out, const char* src, size_t n) {
    // n leaves out the NUL, so 259 bytes is the longest path that fits.
    if (n >= static_cast<size_t>(PATH_SIZE)) {
        out[0] = 0;
        return 1;
    }
    // memmove allows out and src to overlap, as when a caller cuts a path down within its own
    // buffer.
    std::memmove(out, src, n);
    out[n] = 0;
    return 0;
}

// The text in UTF-16; false when it is not text of the code page.
bool wideText(const char* text, std::wstring* out) {
    // With a length of -1 the count includes the NUL, so empty text gives 1 and succeeds, while 0
    // means the conversion failed. The closing resize drops that NUL from the string.
    int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 0) return false;
    out->assign(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, &(*out)[0], n) != n) return false;
    out->resize(static_cast<size_t>(n - 1));
    return true;
}

}  // namespace

// The separator stays on the result: in "C:\a\b.txt" the last one is at 4, so five bytes are
// copied and out is "C:\a\". A path without a backslash gives 1 and an empty out.
int folderOf(char* out, const char* path) {
    int sep = lastSingle(path, '\\');
    if (sep < 0) {
        out[0] = 0;
        return 1;
    }
    return copyPath(out, path, sep + 1);
}

// Tracks the last two separators in one pass. For "C:\a\b.txt" they are at 2 and 4, so the name
// starts at 5 and, with withParent, at 3, giving "a\b.txt". When there is just one separator,
// withParent has no effect.
int fileNameOf(char* out, const char* path, int withParent) {
    int last = -1, previous = -1;
    for (const char* p = path; *p;) {
        if (isLeadByte(static_cast<unsigned char>(*p))) {
            if (!p[1]) break;
            p += 2;
            continue;
        }
        if (*p == '\\') {
            previous = last;
            last = static_cast<int>(p - path);
        }
        ++p;
    }
    if (last < 0) {
        out[0] = 0;
        return 1;
    }
    int from = (withParent && previous >= 0) ? previous + 1 : last + 1;
    return copyPath(out, path + from, std::strlen(path + from));
}

int stripExtension(char* out, const char* path, int nameOnly) {
    char name[PATH_SIZE];
    const char* source = path;
    if (nameOnly) {
        // fileNameOf fails for two reasons. Without a separator the path is already a bare name
        // and source stays on it; with one, the name did not fit and the call must fail.
        if (fileNameOf(name, path, 0) == 0) source = name;
        else if (lastSingle(path, '\\') >= 0) {  // a name too long for a path buffer
            out[0] = 0;
            return 1;
        }
    }
    int dot = lastSingle(source, '.');
    if (dot < 0) {
        out[0] = 0;
        return 1;
    }
    return copyPath(out, source, dot);
}

// The returned length counts the dot: "a.TXT" with lowerCase gives ".txt" and 4. No dot, or an
// extension too long for the buffer, gives an empty out and 0.
int extensionOf(char* out, const char* path, int lowerCase) {
    int dot = lastSingle(path, '.');
    if (dot < 0 || copyPath(out, path + dot, std::strlen(path + dot)) != 0) {
        out[0] = 0;
        return 0;
    }
    if (lowerCase) toLowerAscii(out);
    return static_cast<int>(std::strlen(out));
}

// newExtension brings its own dot: "a.txt" with ".bmp" keeps one byte and becomes "a.bmp". A path
// without a dot gets the extension appended. The length is checked before anything is written, and
// path must be a buffer of PATH_SIZE bytes.
int changeExtension(char* path, const char* newExtension) {
    int dot = lastSingle(path, '.');
    size_t keep = dot < 0 ? std::strlen(path) : static_cast<size_t>(dot);
    if (keep + std::strlen(newExtension) >= static_cast<size_t>(PATH_SIZE)) return 1;
    std::strcpy(path + keep, newExtension);
    return 0;
}

int fileNamePart(const char* path, int* extension) {
    int name = 0, dot = -1;
    const char* p = path;
    while (*p) {
        if (isLeadByte(static_cast<unsigned char>(*p))) {
            if (!p[1]) break;
            p += 2;
            continue;
        }
        if (*p == '\\' || *p == '/') {
            name = static_cast<int>(p - path) + 1;
            // Forgets a dot seen in a folder's name. For "C:\a.b\c" the dot at 4 is dropped at the
            // separator at 6, so the name starts at 7 and the extension is placed at the end, 8.
            dot = -1;
        } else if (*p == '.') {
            dot = static_cast<int>(p - path);
        }
        ++p;
    }
    if (extension) *extension = dot >= 0 ? dot : static_cast<int>(std::strlen(path));
    return name;
}

int fileFolderOf(char* out, const char* path) {
    int name = fileNamePart(path, nullptr);
    if (name == 0) {
        out[0] = 0;
        return 1;
    }
    return copyPath(out, path, static_cast<size_t>(name));
}

int nameExtensionOf(char* out, const char* path, int lowerCase) {
    int dot = 0;
    fileNamePart(path, &dot);
    // Without an extension, dot is at the NUL, so an empty text is copied and the length is 0, the
    // same result as when it does not fit.
    if (copyPath(out, path + dot, std::strlen(path + dot)) != 0) return 0;
    if (lowerCase) toLowerAscii(out);
    return static_cast<int>(std::strlen(out));
}

int changeNameExtension(char* path, const char* newExtension) {
    int dot = 0;
    fileNamePart(path, &dot);
    if (static_cast<size_t>(dot) + std::strlen(newExtension) >= static_cast<size_t>(PATH_SIZE)) return 1;
    std::strcpy(path + dot, newExtension);
    return 0;
}

// Returns 0 when the text ends in a backslash afterwards, 1 when it is empty or has no room. text
// must be a PATH_SIZE buffer; 258 bytes is the longest text that can still grow.
int addTrailingBackslash(char* text) {
    size_t n = std::strlen(text);
    if (n == 0) return 1;
    // The last character is a single-byte backslash only when no lead byte takes it.
    const char* last = nullptr;
    for (const char* p = text; *p; p += charLength(p)) last = p;
    // last is the start of the final character, so a two-byte character whose trail byte is 0x5C
    // does not count as a separator and still gets a backslash added.
    if (last && last[0] == '\\' && last == text + n - 1) return 0;
    if (n + 1 >= static_cast<size_t>(PATH_SIZE)) return 1;
    text[n] = '\\';
    text[n + 1] = 0;
    return 0;
}

// Closing the path with a backslash first makes "C:\a\b" and "C:\a\b\" give the same answer:
// separators at 2, 4 and 6, cut after the one at 4, leaving "C:\a\". The work copy also lets out
// be the same buffer as path.
int parentFolderOf(const char* path, char* out) {
    char work[PATH_SIZE];
    if (copyPath(work, path, std::strlen(path)) != 0 || (work[0] && addTrailingBackslash(work) != 0)) {
        out[0] = 0;
        return 1;
    }
    int last = -1, previous = -1;
    for (const char* p = work; *p;) {
        if (isLeadByte(static_cast<unsigned char>(*p))) {
            if (!p[1]) break;
            p += 2;
            continue;
        }
        if (*p == '\\') {
            previous = last;
            last = static_cast<int>(p - work);
        }
        ++p;
    }
    // Fewer than two separators means there is no parent: a root such as "C:\" is handed back as
    // it is, with 1.
    if (previous < 0) {
        std::strcpy(out, work);
        return 1;
    }
    return copyPath(out, work, previous + 1);
}

int pathBelowFolder(const char* folder, const char* name, char* out) {
    // Emptied before the inputs are read, so out must not be the buffer of folder or name.
    out[0] = 0;
    if (!folder || !folder[0] || !name) return 1;
    const int n = std::snprintf(out, PATH_SIZE, "%s%s", folder, name);
    // snprintf returns the length the whole text needs, so PATH_SIZE or more means it was cut; a
    // cut path could name another file and is discarded.
    if (n < 0 || n >= PATH_SIZE) {
        out[0] = 0;
        return 1;
    }
    return 0;
}

int isWholePath(const char* path) {
    if (!path) return 0;
    // Setting bit 0x20 folds upper case onto lower case, 'C' 0x43 to 'c' 0x63, so one range test
    // covers both.
    const unsigned char letter = static_cast<unsigned char>(path[0]) | 0x20;
    // The tests run left to right and stop at the first mismatch, so a short text is not read past
    // its NUL. "C:a" fails here because it is relative to the drive's current folder.
    if (letter >= 'a' && letter <= 'z' && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return 1;
    return (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') && path[2] ? 1 : 0;
}

std::wstring wideOfText(const char* text) {
    // Without MB_ERR_INVALID_CHARS, invalid bytes do not make the conversion fail as they do in
    // wideText. Null, empty text and a failed call all end at n <= 1.
    const int n = text ? MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0) : 0;
    if (n <= 1) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

int joinPath(const char* base, const char* relative, char* out) {
    // The path is built in work and copied at the end, so out may be the same buffer as base or
    // relative.
    char work[PATH_SIZE];
    size_t baseLength = std::strlen(base);
    size_t relativeLength = relative ? std::strlen(relative) : 0;
    if (baseLength + relativeLength >= static_cast<size_t>(PATH_SIZE)) {
        out[0] = 0;
        return 1;
    }
    std::memcpy(work, base, baseLength);
    if (relative) std::memcpy(work + baseLength, relative, relativeLength);
    work[baseLength + relativeLength] = 0;

    int result = 1;
    bool again = true;
    // Each fold shortens the text by at least three bytes, so the loop ends. The scan restarts
    // from the front after a fold because previous then points at a separator that has been
    // overwritten.
    while (again) {
        again = false;
        size_t previous = 0;
        bool seenSeparator = false;
        for (size_t i = 0; work[i];) {
            if (isLeadByte(static_cast<unsigned char>(work[i]))) {
                if (!work[i + 1]) break;
                i += 2;
                continue;
            }
            if (work[i] == '\\' || work[i] == '/') {
                if (work[i + 1] == '.' && work[i + 2] == '.') {
                    size_t from = seenSeparator ? previous : 0;
                    // Drops the folder before the ".." as well. In "C:\a\..\b" the separator at 4
                    // starts the "\..", previous is 2, and the tail from 7 moves to 2, giving
                    // "C:\b". The + 1 brings the NUL along.
                    std::memmove(work + from, work + i + 3, std::strlen(work + i + 3) + 1);
                    result = 0;
                    again = true;
                    break;
                }
                previous = i;
                seenSeparator = true;
            }
            ++i;
        }
    }
    std::strcpy(out, work);
    return result;
}

int samePath(const char* a, const char* b) {
    if (!a || !b) return 0;
    if (std::strcmp(a, b) == 0) return 1;
    // Ordinal, as the file system compares: no locale's word sort, whose
    // ignored characters would make two names one.
    std::wstring wideA, wideB;
    if (!wideText(a, &wideA) || !wideText(b, &wideB)) return 0;
    return CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                                static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

// Walks by character because a trail byte can have the value of a letter, such as 0x61, and
// changing it would turn the character into another one. Returns 1 when something was changed; the
// length stays the same.
int toUpperAscii(char* text) {
    int changed = 0;
    for (char* p = text; *p; p += charLength(p))
        if (*p >= 'a' && *p <= 'z' && charLength(p) == 1) {
            *p = static_cast<char>(*p - 'a' + 'A');
            changed = 1;
        }
    return changed;
}

int toLowerAscii(char* text) {
    int changed = 0;
    for (char* p = text; *p; p += charLength(p))
        if (*p >= 'A' && *p <= 'Z' && charLength(p) == 1) {
            *p = static_cast<char>(*p - 'A' + 'a');
            changed = 1;
        }
    return changed;
}

// three must have three readable bytes. A replaced character is not upper-cased afterwards, so
// replacement appears in the text just as given.
void upperCaseReplacing(char replacement, const char* three, char* text) {
    for (char* p = text; *p; p += charLength(p)) {
        if (charLength(p) != 1) continue;
        if (*p == three[0] || *p == three[1] || *p == three[2]) *p = replacement;
        else if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }
}

void replaceChar(char to, char from, char* text) {
    for (char* p = text; *p; p += charLength(p))
        if (charLength(p) == 1 && *p == from) *p = to;
}

// character is a string holding one character of one or two bytes. The result is a byte offset,
// not a character count; an empty character matches nothing and gives -1.
int findChar(const char* text, const char* character) {
    bool twoBytes = character[0] && character[1];
    for (const char* p = text; *p; p += charLength(p)) {
        size_t n = charLength(p);
        if (!twoBytes && n == 1 && *p == character[0]) return static_cast<int>(p - text);
        if (twoBytes && n == 2 && p[0] == character[0] && p[1] == character[1])
            return static_cast<int>(p - text);
    }
    return -1;
}

int findSubstring(const char* text, const char* pattern) {
    const char* hit = std::strstr(text, pattern);
    // strstr finds an empty pattern at offset 0; that is kept for text with content, while empty
    // text gives -1.
    if (!hit || (!*pattern && !*text)) return -1;
    return static_cast<int>(hit - text);
}

// Adds one piece more than there are separators, empty ones included: "a,,b" gives "a", "" and
// "b", and empty text gives one empty piece. Each piece is a fresh allocBlock copy handed to the
// list, so text may go away afterwards.
void splitString(const char* text, char separator, KeyedList* list) {
    const char* start = text;
    const char* p = text;
    for (;;) {
        bool end = !*p;
        if (end || (charLength(p) == 1 && *p == separator)) {
            size_t n = static_cast<size_t>(p - start);
            char* piece = static_cast<char*>(allocBlock(n + 1));
            std::memcpy(piece, start, n);
            piece[n] = 0;
            list->append(piece);
            if (end) return;
            start = p + 1;
            ++p;
            continue;
        }
        p += charLength(p);
    }
}

// A plain byte search is enough, since 0x22 is below the range of Shift_JIS trail bytes. out must
// have room for the quoted text and its NUL, and is left untouched when a quote is missing.
int firstQuoted(char* out, const char* text) {
    const char* open = std::strchr(text, '"');
    if (!open) return 1;
    const char* close = std::strchr(open + 1, '"');
    if (!close) return 1;
    size_t n = static_cast<size_t>(close - open - 1);
    std::memcpy(out, open + 1, n);
    out[n] = 0;
    return 0;
}

int unescape(char* out, const char* text) {
    size_t o = 0;
    const char* p = text;
    while (*p) {
        if (charLength(p) == 2) {
            out[o++] = p[0];
            out[o++] = p[1];
            p += 2;
            continue;
        }
        if (*p != '\\' || !p[1]) {
            out[o++] = *p++;
            continue;
        }
        char next = p[1];
        if (next == '\\') {
            out[o++] = '\\';
            p += 2;
        } else if (next == 'n') {
            // Two source bytes become two output bytes, CR LF, which keeps the output no longer
            // than the source.
            out[o++] = '\r';
            out[o++] = '\n';
            p += 2;
        } else if (next == 't') {
            out[o++] = '\t';
            p += 2;
        } else if (next == 'x') {
            if (!p[2]) break;  // nothing after the x: the output ends before the backslash
            // Takes up to two digits: "\x41" is read as "0x41" and gives 'A'. When the text ends
            // after one digit, that digit is used alone.
            char hex[5] = {'0', 'x', p[2], p[3] ? p[3] : '\0', 0};
            out[o++] = static_cast<char>(std::strtol(hex, nullptr, 16));
            p += p[3] ? 4 : 3;  // consume only characters that exist
        } else {
            // An unknown escape keeps its backslash; the character after it is handled on the next
            // round, so "\q" stays "\q".
            out[o++] = *p++;
        }
    }
    out[o] = 0;
    return static_cast<int>(o);
}

// Bytes are added as signed values, so 0xFF adds -1, and the sum is unsigned so that overflow
// wraps. "ab" gives 97 * 37 + 98 = 3687.
int hashBytes(const void* buffer, int length) {
    const signed char* bytes = static_cast<const signed char*>(buffer);
    unsigned int h = 0;
    for (int i = 0; i < length; ++i) h = h * 37u + static_cast<unsigned int>(static_cast<int>(bytes[i]));
    int value = static_cast<int>(h);
    // abs of INT_MIN has no int result, so it is returned unchanged and is the one negative value
    // a caller can get.
    return value == INT_MIN ? value : std::abs(value);
}

int hashString(const char* text) { return hashBytes(text, static_cast<int>(std::strlen(text))); }

int spanOfChars(const char* text, const char* set) {
    if (!text || !set || !*set) return 0;
    return static_cast<int>(std::strspn(text, set));
}

// A negative limit searches to the NUL; otherwise only the first limit bytes are looked at, so 0
// gives -1.
int findCharWithin(const char* text, int limit, char c) {
    if (!text) return -1;
    for (int i = 0; text[i] && (limit < 0 || i < limit); ++i)
        if (text[i] == c) return i;
    return -1;
}

// Zeroes everything from the last c on and returns how many bytes that was: "a.b.c" cut at '.'
// becomes "a.b" and returns 2. Without a c only the first byte is kept. Text shorter than two
// bytes is left alone.
int cutAtLastChar(char* text, char c) {
    int n = static_cast<int>(std::strlen(text));
    if (n < 2) return 0;
    const char* last = std::strrchr(text, c);
    int from = last ? static_cast<int>(last - text) : 1;
    std::memset(text + from, 0, static_cast<size_t>(n - from));
    return n - from;
}
