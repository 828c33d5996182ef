// File-system helpers over the ANSI Win32 calls. Results: 0 success, 1 failure,
// 2 cancelled by the user. Paths are Shift_JIS and fit PATH_SIZE bytes; folder
// paths carry a trailing backslash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class KeyedList;
struct HDROP__;
struct HWND__;
struct _SYSTEMTIME;

// The folder of a loaded module (null: the program), with a trailing
// backslash, as the system names it, leaving room for a name of room bytes
// below it in a path. Where the code page cannot spell that folder or it
// leaves too little room, the same folder by the file system's short names;
// 1 (out empty) where neither form serves.
int moduleFolder(const char* moduleName, char* out, size_t room = 0);

// Creates every folder of a path (a trailing backslash is allowed); 1 when the
// last folder could not be created, which includes one that already exists.
int makeFolderPath(const char* path);
int fileMissing(const char* path);
// 0 only for a folder whose attributes are exactly "directory".
int isNotFolder(const char* path);
// 1 when path names a folder, whatever its other attributes; 0 for a file
// or nothing.
int isFolderPath(const char* path);
// 1 when the last part of path is a name the system keeps for a device (CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), in any letters and in any
// folder, also with an extension, a ':' or blanks after it ("nul.txt",
// "sub\Com1 .log"): opening such a path opens the device, which may never
// answer (a serial port). Decided from the text alone, without opening.
int isDeviceName(const char* path);
// Creates a new empty file, making missing folders; 1 when it exists or cannot be made.
int createEmptyFile(const char* path);
// Deletes a file (read-only ones too), to the recycle bin on request; 2 when
// the shell's operation was cancelled. A file that stays keeps its attributes.
int deleteFile(const char* path, int toRecycleBin);
// A new name in the file's own folder, given without a copy and never over
// another file; also a change of letter case alone, which a copy onto the
// file itself cannot make.
int renameInPlace(const char* destination, const char* source);
// 1 when two paths name one file: an existing file by the identity the system
// gives an open file (its volume and file index), so that other letters, the
// short name or another drive or mapping that reaches the same folder count
// as one; a file not there yet by its folder's identity and its name compared
// as the file system compares names. A file that exists is never one with a
// path that names nothing. Where no identity can be read, the full paths are
// compared as text (samePath). For the path text itself (lists, names shown)
// use samePath.
int sameFile(const char* a, const char* b);
// The first of outputs that is one of inputs or an earlier output by
// sameFile's rule, -1 when none is. Each path is looked at once; only pairs
// that agree on what two names of one file share (size and last write, or
// the name of a file not there) are asked of sameFile, so long lists are
// not compared pair by pair through the file system.
int firstSharedFile(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);
// The name (without folder) under which the file system keeps the file that
// path names, in its own letter case; 1 when there is no such file, when path
// holds a wildcard or when the code page cannot spell the name.
int storedFileName(const char* path, char* name);
// What sameFile reads of a file that exists: the file system's index of the
// file and the size of the volume it lies on, which name one place; and the
// file's creation time, which two names of that place read at one moment
// share. No question goes to the volume's serial number: Wine answers it
// through its mount manager in another process, and where Wine's 32-bit half
// runs under qemu-i386 that call crashes or hangs a process that has ever
// started a second thread.
struct FileIdentity {
    unsigned long long volumeSize;
    unsigned long long index;
    long long created;
};
// The identity of the file or folder path names: 0 when read; 1 when nothing
// is there or the system gives none.
int readFileIdentity(const char* path, FileIdentity* id);
// 1 when two identities name one place.
int sameIdentity(const FileIdentity& a, const FileIdentity& b);
// Files known by what stays for each while a run lasts, for a run that asks
// of many paths whether each is one of many files, without comparing it with
// each in turn. A file is known by the file system's index of it, which it
// keeps when it is written or moved, and the volume it lies on is told by
// its folder at the time of asking (a volume's size may change meanwhile).
// The place a path was given for is held as well: when another program puts
// a new file there (saves it again), that path, by any of its names, is
// still one of the set.
class FileSet {
public:
    // Adds the file that path names, when it is there.
    void add(const char* path);
    // 1 when path names one of the files added, or the place one was added by.
    int holds(const char* path) const;

private:
    struct Entry {
        std::string path;    // as given, made full where it can be
        std::string folder;  // its folder, with a trailing backslash
        std::string name;    // as the file system keeps it
        unsigned long long index;
        int indexed;         // 0: no identity could be read
    };
    bool stillHolds(const Entry& entry, const FileIdentity& id) const;
    std::vector<Entry> entries_;
    std::multimap<unsigned long long, size_t> byIndex_;
    std::multimap<std::string, size_t> byName_;  // by a key of the name
    std::vector<size_t> unindexed_;
};
// With recursive set, a folder that is not empty is emptied first. A link or
// junction, given or inside, is neither followed nor removed (under Wine the
// removal reaches what it names): the folder holding it stays, and so 1.
int deleteFolder(const char* path, int recursive);
// 1 when path is a link: a folder or file the system marks as a reparse
// point, or a file the system opens under another folder or name than the
// one path gives it (Wine shows a Unix link to a file as a plain file, and
// deleting it deletes the file it names). 0 otherwise, also where nothing
// is there or the system gives no name for the open file.
int isLinkPath(const char* path);
int showFileProperties(const char* path);
// Creates an empty file with a unique name in the temporary folder; 1 where
// the code page cannot spell that folder.
int makeTempFileName(const char* prefix, char* out);
// 0 when the file cannot be opened.
unsigned int fileSizeOf(const char* path);
// Local last-write time; the record is zeroed first.
int fileTimeOf(const char* path, _SYSTEMTIME* out);
// Reads a file into bytes: all of it, or from offset on at most maxBytes (fewer
// where the file ends first). The size is checked before anything is
// allocated and memory that cannot be had is a failure, so a huge or damaged
// file cannot end the program. 1 when the file cannot be opened or read, or
// the offset lies past its end; bytes is then empty.
int readWholeFile(const char* path, std::vector<unsigned char>& bytes, unsigned int offset = 0,
                  uint64_t maxBytes = UINT64_MAX);
// 1 when two files hold the same bytes: their sizes are compared first, and
// their contents only when those agree. 0 when they differ or either cannot
// be read (a folder too).
int sameFileBytes(const char* a, const char* b);
// Resizes to n zero bytes; false (and empty) when they cannot be had. For
// buffers whose size comes from a file.
bool tryResize(std::vector<unsigned char>& bytes, uint64_t n);

// Common file dialog (save or open); the chosen path lands in file (260 bytes,
// which may hold a start path). filter is the dialog's double-NUL list. A
// chosen name the code page cannot spell is refused with a message and the
// dialog asked again from its folder; so with the folder dialog.
int chooseFile(HWND__* owner, int save, const char* title, char* file, const char* filter, int filterIndex,
               const char* defaultExtension, const char* initialFolder);
// Folder dialog; path (260 bytes) gets the chosen folder with a trailing backslash.
int chooseFolder(HWND__* owner, const char* title, char* path, const char* initialFolder);

// What chooseFile (folder 0) or chooseFolder (folder 1) was asked.
struct ChooserQuestion {
    int folder;
    int save;
    HWND__* owner;
    const char* title;
    const char* filter;
    int filterIndex;
    const char* defaultExtension;
    const char* initialFolder;
};
// Answers in place of the shell's dialogs, as they would: 0 with the chosen
// path in path (PATH_SIZE bytes; a file chooser's start name on entry), 2
// cancelled, 1 failed. A chosen folder gets its trailing backslash after.
struct ChooserStandIn {
    int (*answer)(void* context, const ChooserQuestion& question, char* path);
    void* context;
};
// Tests answer the choosers through this; with no answer set (the program)
// the shell's dialogs are shown. Gives the stand-in it replaces.
ChooserStandIn setChooserStandIn(ChooserStandIn standIn);

// A name as the file system holds it, in code page 932 only where the code
// page spells it exactly (no best fit, no default character): 0 with the
// name in out (size bytes); 1 when it cannot be spelled (out empty).
int spellSystemName(const wchar_t* name, char* out, size_t size);
// A text to be written as Shift_JIS (a text to replace, an abbreviation):
// as spellSystemName, except that the characters JIS X 0208 has once and
// Unicode twice, which input methods outside Windows type (U+301C WAVE
// DASH, U+2016, U+2212, U+00A2, U+00A3, U+00AC, U+2014), are taken as their
// JIS X 0208 codes (0x8160, 0x8161, 0x817C, 0x8191, 0x8192, 0x81CA, 0x815C).
// A name never is: U+301C names another file than U+FF5E.
int spellShiftJisText(const wchar_t* text, char* out, size_t size);
// Of those seven, the character code page 932 spells with the same code
// (U+FF5E for U+301C), which a name takes; 0 for any other character.
unsigned int shiftJisSiblingOf(unsigned int character);
// The first character of text (a surrogate pair as one) that
// spellSystemName (asText 0) or spellShiftJisText (asText 1) cannot spell;
// 0 when there is none.
unsigned int firstUnspellableChar(const wchar_t* text, int asText);

// The result of a path the system gives whole (a drop, a chooser's answer,
// the command line, a folder made whole) when a name in it cannot be spelled.
const int PATH_UNSPELLABLE = 3;
// A path the system gives in wide characters, in the code page: 0 with it in
// out (size bytes); 1 when it does not fit; PATH_UNSPELLABLE when a name in
// it cannot be spelled, out then holding the deepest folder of it that can,
// with a trailing backslash (empty where not even the first can).
int spellSystemPath(const wchar_t* path, char* out, size_t size);
// The folder the program was started in, taken once as it starts, before
// any window or chooser exists: a file chooser moves the process's current
// folder while its question is open, so a relative name typed meanwhile in
// another window would name another file. Every relative name is made whole
// against it (wholeSystemName); nothing reads the current folder after. 0
// taken; 1 when the system gives none (a relative name is then refused).
int takeStartFolder();
// A name as the system holds it, made whole as the system makes a name whole
// ("." and ".." folded, '/' a separator, a device's name as the device) with
// the start folder for the current one: a name from the root ("\x") on the
// start folder's drive or share, one of a drive ("D:x") from the start
// folder on its drive and from the root on another. 0 with it in out; 1
// when it cannot be made (no start folder) or is longer than a path may be.
int wholeSystemName(const wchar_t* name, std::wstring* out);
// wholeSystemName of a path in the code page: 0 with it in out (size
// bytes); 1 when it cannot be made or does not fit; PATH_UNSPELLABLE as
// spellSystemPath, for a start folder the code page cannot spell.
int wholePathOf(const char* path, char* out, size_t size);
// The program a command line starts, whole: a path made whole as
// wholePathOf makes it; a bare name (no folder, no drive) looked for where
// the system looks for a program it starts (the program's own folder, the
// start folder in place of the current one, the system's folders, then
// PATH), ".exe" added to a name without an extension. 0 with it in out
// (size bytes); 1 when none is found or it cannot be named.
int programPathOf(const char* program, char* out, size_t size);
// The start folder as the system holds it, with its trailing backslash,
// where a program started without a folder of its own begins; empty when
// none was taken.
std::wstring startSystemFolder();
// The refusal of such a path, naming the folder that can be named.
std::string unspellablePathText(const char* folder);
// The items of a drop and the path of one, read as the system holds it:
// spellSystemPath's results for PATH_SIZE bytes.
unsigned int droppedFileCount(HDROP__* drop);
int droppedFile(HDROP__* drop, unsigned int index, char* out);

// Names a listing left out, under the folder they lie in: those the code
// page cannot spell, and those it spells whose whole path (a folder's with
// its trailing backslash, to be walked) is longer than a path may be.
struct LeftOutNames {
    std::string folder;  // with a trailing backslash
    int unspellable;
    int tooLong = 0;
};
typedef std::vector<LeftOutNames> SkippedNames;

// Folder listings.
const int LIST_DIRS = 0x1;
const int LIST_FILES = 0x2;
const int LIST_RECURSE = 0x10;
const int LIST_SORT_BY_NAME = 0x100;
const int LIST_SORT_BY_PATH = 0x200;

struct FileEntry {
    char path[260];  // folder + name; folders without a trailing backslash
    char name[260];  // text before the last '.', empty without one
    int hash;        // hashString of path
    int isFolder;
};

// Appends a FileEntry for a file path; LIST_SORT_BY_NAME then sorts the whole list.
int addFileEntry(KeyedList* list, const char* path, int flags);
// Puts FileEntry records into out under keys continuing from its count.
// extensions: lower-case extensions with their dot (".bmp"), keys 0 to count-1;
// a single extension may be given instead. Folders that are links or
// junctions are never descended into.
// Names are read as the file system holds them: one the code page cannot
// spell (spellSystemName), or whose path would not fit, is left out, a
// folder not descended into, and counted under its folder in skipped when
// given (one entry a folder, also over several listings). Only names the
// listing asks for are counted: folders where it lists or walks them, files
// of the extensions asked for.
int listFolder(const char* folder, const char* extension, const KeyedList* extensions, KeyedList* out, int flags,
               SkippedNames* skipped = nullptr);
int listFolderWithDirs(const char* folder, KeyedList* out, int flags, SkippedNames* skipped = nullptr);
