// Shift_JIS-aware string and path functions. Wherever a single-byte character
// is looked for, a lead byte takes the byte after it along, so a trail byte
// 0x5C is never taken for a path separator. Path buffers are 260 bytes.
#pragma once

#include <cstddef>
#include <string>

class KeyedList;

const int PATH_SIZE = 260;

int isLeadByte(unsigned char c);

class CharsetMode {
public:
    CharsetMode() : mode_(0) {}
    void setMode(int mode) { mode_ = mode; }
    int mode() const { return mode_; }
    // Mode 1 is single-byte text; any other mode follows the code page.
    int isLeadByte(unsigned char c) const;

private:
    int mode_;
};

// Paths. Outputs are NUL-terminated and never longer than PATH_SIZE bytes.
int folderOf(char* out, const char* path);
int fileNameOf(char* out, const char* path, int withParent);
int stripExtension(char* out, const char* path, int nameOnly);
int extensionOf(char* out, const char* path, int lowerCase);
// 1 when the result would not fit a path buffer (the path is left unchanged).
int changeExtension(char* path, const char* newExtension);
// The same over the file's own name alone, for callers that make a file's
// name from a path: '\' and '/' both end a folder, and a '.' in a folder's
// name is never an extension (the functions above take it for one).
// fileNamePart returns where the name starts (0 without a folder) and sets
// *extension, when given, to where the name's extension starts: its last
// '.', or the end of the path when the name has none.
int fileNamePart(const char* path, int* extension);
// The text before the name, separator included; out empty and 1 without one.
int fileFolderOf(char* out, const char* path);
int nameExtensionOf(char* out, const char* path, int lowerCase);
// "" takes the extension away. 1 when the result would not fit a path
// buffer (the path is left unchanged).
int changeNameExtension(char* path, const char* newExtension);
int addTrailingBackslash(char* text);
int parentFolderOf(const char* path, char* out);
// 0 when a ".." was folded, else 1; when base + relative do not fit a path, out is empty and 1.
int joinPath(const char* base, const char* relative, char* out);
// folder (whole, with its trailing backslash) + name; 1 (out empty) when
// folder is empty, which would make the path the current folder's, or when
// the path does not fit.
int pathBelowFolder(const char* folder, const char* name, char* out);
// 1 for a path named from a drive's root or a network share; any other text
// is relative, made whole against the start folder (wholeSystemName).
int isWholePath(const char* path);
// Text of the code page in UTF-16, for a wide call (a box whose text names a
// character the code page cannot spell); empty for none.
std::wstring wideOfText(const char* text);
// 1 when two paths name one file as the file system reads names: letter case
// ignored by the system's own table, over characters, never bytes (a trail
// byte may look like a letter). Text that is not of the code page matches
// only byte for byte. Relative parts and short names are not resolved.
int samePath(const char* a, const char* b);

// Text.
int toUpperAscii(char* text);
int toLowerAscii(char* text);
void upperCaseReplacing(char replacement, const char* three, char* text);
void replaceChar(char to, char from, char* text);
int findChar(const char* text, const char* character);
int findSubstring(const char* text, const char* pattern);
void splitString(const char* text, char separator, KeyedList* list);
int firstQuoted(char* out, const char* text);
// out must hold strlen(text) + 1 bytes: the result is never longer than its source.
int unescape(char* out, const char* text);
int hashString(const char* text);
int hashBytes(const void* buffer, int length);
int spanOfChars(const char* text, const char* set);
int findCharWithin(const char* text, int limit, char c);
int cutAtLastChar(char* text, char c);
