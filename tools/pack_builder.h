// The pack builder: a list file (.lst) becomes a packed archive (.dat, read by
// PackArchive) and the text files that name its entries for a game's sources:
// identifiers, offsets, sizes and a #define list (compiled into a define table
// on request).
//
//   PackBuilder builder(&charset, nullptr, 1);
//   builder.bindProgress(dialog, listText, fileText, percentText, bar);  // optional
//   int result = builder.build(dat, list, folder, folder, nullptr, options, "FID_");
//   // result 1: builder.errors() holds the texts, in the order raised, or
//   // builder.refusedOutput() names an output that was one of the inputs.
//
// Results: 0 built, nothing to pack, or already up to date; 1 failed; 2 stopped
// by requestStop. Every output (the .dat, the text files, the define table) is
// written to a temporary file beside it, and all of them replace their targets
// only once every one is complete: a build that fails or is stopped leaves
// every old file whole and no temporary file. A build whose output is one of
// its inputs (the list, a packed file) or another of its outputs, under any
// name, is refused before anything is written: refusedOutput() names it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/keyed_list.h"
#include "tools/job_progress.h"

class CharsetMode;
class FileReplacement;
struct HWND__;

// Build options.
const int PACK_INDEPENDENT = 0x1;    // 2,048-byte header block and entry table
const int PACK_TIME_TABLE = 0x2;     // a time record per entry after the table (with 0x1)
const int PACK_OFFSET_FILE = 0x10;   // fid_<name>_offset.txt
const int PACK_SIZE_FILE = 0x20;     // fid_<name>_size.txt
const int PACK_ID_FILE = 0x40;       // fid_<name>_id.txt
const int PACK_DEF_ID_FILE = 0x80;   // fid_<name>.txt, the #define list
const int PACK_FOR_SCRIPT = 0x100;   // fid_<name>.sce, the #define list compiled (with 0x80)
const int PACK_INCREMENTAL = 0x1000; // nothing is written when the archive is up to date
const int PACK_NO_DAT = 0x2000;      // the text files only

const int PACK_MAX_ENTRIES = 32768;
const int PACK_TEXT_SIZE = 260;  // lines, paths, identifiers and error texts, NUL included
// The refusal of a list line that names no file on disk (a device, a
// folder), with the line.
extern const char* const PACK_NOT_DISK_FILE;

// One line of the list (or one placeholder), zero-filled when made.
struct PackEntry {
    char rawLine[PACK_TEXT_SIZE];
    char path[PACK_TEXT_SIZE];  // relative to the list's folder, '\' separated
    char identifier[PACK_TEXT_SIZE];
    int identifierLength;
    uint32_t offset;      // 0 when no .dat is written
    uint32_t storedSize;  // chunk size when compressed, 0 for placeholders
    int missing;          // the source could not be opened, or was no file on disk
    int alignment;
    int compression;      // PACK_STORED (-1), 0 to 9 zlib, PACK_LZSS (10); as used once packed
    uint32_t scrambleKey;
    int userValue;
    int makeJab;
    int stripBin;
    int cleanText;
    int placeholder;
};

class PackBuilder {
public:
    // application: whose lead bytes count (null: the code page's); the compiler
    // window is handed to the script compiler; deleteMadeJab: made JAB files do
    // not stay beside their sources.
    PackBuilder(const CharsetMode* application, HWND__* compilerWindow, int deleteMadeJab);
    ~PackBuilder();
    PackBuilder(const PackBuilder&) = delete;
    PackBuilder& operator=(const PackBuilder&) = delete;

    // The controls the build reports to: list folder text, file name text,
    // percent text and progress bar. Without it the build shows nothing.
    void bindProgress(HWND__* window, int listNameId, int fileNameId, int percentId, int barId);
    // The folders end with '\'; exportName null: the .dat's name less ".dat".
    int build(const char* datPath, const char* listPath, const char* scriptFolder, const char* textFolder,
              const char* exportName, int options, const char* prefix);
    // Texts of 260-byte blocks, in the order raised by the last build.
    const KeyedList& errors() const { return errors_; }
    // The output, as named to the last build, that was one of its inputs or
    // another of its outputs; empty unless that build was refused for it.
    const std::string& refusedOutput() const { return refusedOutput_; }
    // From any thread: a running build ends at its next entry with 2.
    void requestStop() { stopRequested_ = 1; }
    // Threads that read and compress entries; 0 (the default) one per core.
    // Any count writes the same bytes.
    void setThreadCount(int count) { threadCount_ = count; }

    // Steps of build, open for the tests.
    int parseList(const char* listPath, int options, const char* prefix);
    int entryCount() const { return static_cast<int>(entries_.size()); }
    const PackEntry* entry(int index) const;
    // Drops "//" lines (at column 0) and empty lines, trims spaces from both ends
    // of the others and ends each with CR LF.
    void cleanText(std::vector<unsigned char>& text) const;

private:
    struct ListState;
    int parseLine(ListState& state, const char* line, int length, int options);
    int parseDirective(ListState& state, const char* line, int length);
    int addEntry(const char* line, int length, int options, const ListState& state);
    int rangedValue(const char* value, int base, long low, long high, const char* message, long* out);
    int addPlaceholders(ListState& state, long count);
    int appendEntry(PackEntry& e, const char* name, const char* line);
    void defineName(const char* path, int style, char* out) const;
    int isLead(unsigned char c) const;

    // 1 with refusedOutput_ set when an output is one of inputs or another output.
    int refuseSharedFiles(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);
    // The files packing reads: every source, and the JPEG of a JAB picture made.
    void sourcePaths(const char* listFolder, std::vector<std::string>& out) const;
    int isListChanged(const char* datPath) const;
    int sourcesChanged(const char* listFolder, const char* datPath) const;
    int packEntries(const char* listFolder, uint32_t startOffset, FileReplacement* dat);
    int writeTables(const char* listFolder, FileReplacement* dat, int options);
    uint64_t tableOffset64() const;
    int writeTimeTable(const char* listFolder, FileReplacement* dat, uint32_t at);
    int writeExportText(FileReplacement* file, int mode);
    int writeFailed(FileReplacement* dat);
    void showProgress(int done, const char* path) const;
    void queueError(const char* format, ...);

    const CharsetMode* application_;
    HWND__* compilerWindow_;
    int deleteMadeJab_;
    std::vector<PackEntry> entries_;
    int longestIdentifier_;
    const char* prefix_;
    KeyedList errors_;
    std::string refusedOutput_;
    uint16_t listTime_[8];  // SYSTEMTIME of the list file, local time
    JobProgress progress_;
    std::atomic<int> stopRequested_;
    int threadCount_;
};
