// The program's own command line split into items, and command lines for
// other programs, which are started and optionally waited for.
#pragma once

#include <cstddef>
#include <string>

class KeyedList;

// Quoted mode when the text starts with '"' (every item quoted), else blank mode
// (items separated by blanks). Appends each item as a new string; returns the list's count.
int splitCommandLine(const char* text, KeyedList* list);

// The program's arguments (the command line after the program's own name, as
// WinMain is given it) split into items as splitCommandLine does, read from
// the command line the system holds in wide characters: the items are what
// the code page spells of them. An item the code page cannot spell is put in
// as "" and the result is PATH_UNSPELLABLE, with refusedFolder the deepest
// folder of the first such item that can be named (made whole against the
// start folder); 0 otherwise.
int spellProgramArguments(const wchar_t* commandLine, KeyedList* items, std::string* refusedFolder);

// The one way to read an item that holds a path or a name: copied whole into
// out (size bytes, its NUL included; a null item reads as ""). With whole set,
// a relative path is made whole against the start folder first
// (wholeSystemName). A value that does not fit, or whose whole path does
// not, is refused and never cut: cut, it could name another file. 0 read, 1
// refused (out empty); PATH_UNSPELLABLE refused when the start folder that
// would make it whole cannot be spelled, out then holding the deepest folder
// of it that can.
int readCommandLineItem(const char* item, char* out, size_t size, int whole);

// A command line for another program. Every path is quoted here, and a path that
// holds a double quote, or ends in a backslash that would escape its closing quote,
// is refused: no path can add items to the other program's command line.
class CommandLine {
public:
    CommandLine() : failed_(0) {}
    // A path handed to the program, made whole against the start folder
    // first where it is relative: the program may start in another folder,
    // where the same text would name another file. 0 success, 1 when the
    // path is refused (the line can then no longer be run), also when it
    // cannot be made whole.
    int addPath(const char* path);
    // The program that a whole command line starts, named whole
    // (programPathOf: a bare name is looked for as the system looks for a
    // program). 0 success, 1 when none is found or it is refused as addPath
    // refuses.
    int addProgram(const char* program);
    // A text in quotes as given: a switch among quoted items, or a program
    // already whole. 0 success, 1 refused as addPath refuses.
    int addQuoted(const char* text);
    // A switch or a number written by the caller; never a path.
    int addText(const char* text);
    const char* text() const { return text_.c_str(); }
    int isValid() const { return failed_ ? 0 : 1; }

private:
    void separate();

    std::string text_;
    int failed_;
};

// 1 when the path cannot stand between double quotes on a command line.
int isUnquotablePath(const char* path);

// Starts the program (named whole and quoted, programPathOf) with the
// arguments in the program's folder (the start folder where the program is a
// bare name). This process's current folder never moves, and is never read:
// a relative name in a field names the same file for the whole run.
// exitCode, when given, receives the process's exit code, or STILL_ACTIVE
// (259) when not waited for. 0 success, 1 when the process cannot be started.
int runProgram(const char* program, const CommandLine& arguments, int wait, unsigned long* exitCode);
// Starts a whole command line (its first path is the program, addProgram) in
// the start folder.
int runProgram(const CommandLine& commandLine, int wait, unsigned long* exitCode);
