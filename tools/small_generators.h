// The small generators of the tools menu, as work without a window: the LST
// generator's list, the "/b2t" text, the Dummy File Generator's files and
// the Path Generator's tables. Every text ends its lines with CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_system.h"

class KeyedList;

// ---- LST generator ----
const char* lstGeneratorMessage(int n);
// One line per FileEntry of files: its path relative to folder (which ends
// with a backslash) with '/' for '\', in double quotes, then a comma.
std::string buildLstText(const char* folder, const KeyedList& files);
// Lists every file below folder and replaces folder + "output.lst" with the
// list. 0 written; 1 when there is no file or the list cannot be written.
// The names the list had to leave out go to skipped (listFolder's).
int generateLstFile(const char* folder, SkippedNames* skipped = nullptr);

// ---- binary to text ----
// "0x%02X, " for every byte and CR LF after every 16th. 1 when the memory
// for the text cannot be had.
int buildBinaryText(const unsigned char* bytes, size_t size, std::vector<unsigned char>& text);

// ---- Dummy File Generator ----
const char* dummyFileMessage(int n);
enum DummySizeUnit { DUMMY_BYTES = 0, DUMMY_KILOBYTES = 1, DUMMY_MEGABYTES = 2 };
// The size field's value kept below 2 GB for its unit: below 0 becomes 0,
// K Bytes at most 2,097,151, M Bytes at most 2,047; Bytes stay.
long long clampDummySize(long long value, int unit);
// The dummy file's bytes for a field value and unit, clamped as above.
long long dummyFileBytes(long long value, int unit);
// Replaces path with size zero bytes, written in pieces of at most 32 MB
// with a pause after each. 0 written, 1 failed (an old file stays whole).
int writeDummyFile(const char* path, long long size);
// Copy v of source: its folder, the prefix, the number and its extension;
// digits 4 writes v in four digits, any other count v x 10 in five. 1 when
// the name does not fit a path.
int numberedCopyName(char* out, const char* source, const char* prefix, int digits, long long v);
// Why a numbered copy was not written.
enum NumberedCopyFault {
    COPY_NOT_WRITTEN,    // the source unreadable, the file in use, no room
    COPY_READ_ONLY,      // a read-only file of that name is kept
    COPY_FOLDER,         // a folder has that name
    COPY_IS_SOURCE,      // the name is the source's own
    COPY_NAME_TOO_LONG,  // the name does not fit a path
};
struct NumberedCopyFailure {
    std::string path;
    int fault;
};
// The copies a run could not write: the first few by name, and how many in all.
struct NumberedCopyReport {
    std::vector<NumberedCopyFailure> named;
    long long notWritten = 0;
};
const size_t NAMED_COPY_FAILURES = 8;
// Copies source to every number from first to last (none when last < first);
// a copy that fails does not stop the others.
NumberedCopyReport copyNumberedFiles(const char* source, const char* prefix, int digits, int first, int last);
// The message of a run with copies not written, naming each with why;
// dummyWritten when the dummy file of the same run was written.
std::string numberedCopyFailureText(const NumberedCopyReport& report, int dummyWritten);
// 1 when the dummy file at output would be the copies' source (when one is
// given) or one of the copies under some name: the run then writes nothing.
int dummyFileMeetsCopies(const char* output, const char* source, const char* prefix, int digits, int first,
                         int last);

// ---- Path Generator ----
// 0 to 7 as the window shows them; 8 a file not written (after its path and
// a blank line), 9 a table past PATH_LINE_LIMIT lines (a format for it).
const char* pathGeneratorMessage(int n);
const int PATH_TYPE_COUNT = 5;
// The most lines a table may have.
const int PATH_LINE_LIMIT = 1000000;
// The table of a path type (0 line as floats, 1 line as integers, 2 sine
// arc, 3 lemniscate of Gerono, 4 bicubic kernel) over the range from..to with
// the two scales. 1 for a type outside 0-4 or a table of more than
// PATH_LINE_LIMIT lines.
int buildPathText(int type, int from, int to, float scale1, float scale2, std::string& text);
