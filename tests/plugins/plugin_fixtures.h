// Files for the test plug-ins (tests/plugins/test_plugins): "TSTI" pictures
// for the import filter and "TSTA" archives for the archive extractor, each
// with the mode byte that steers the plug-in's answers, and the plug-ins
// themselves loaded from the build.
#pragma once

#include <string>
#include <vector>

#include "core/keyed_list.h"
#include "formats/picture_plugin.h"

namespace lmtest {

// Modes of the import filter.
const int PICTURE_GOOD = 0;
const int PICTURE_NULL_BITS = 1;
const int PICTURE_NULL_INFO = 2;
const int PICTURE_REFUSED = 3;
const int PICTURE_SHORT_BITS = 4;
const int PICTURE_SHORT_INFO = 5;
// A good picture whose GetPicture first handles the calling thread's
// messages until a FilterMessageLoop of the process is released.
const int PICTURE_HANDLES_MESSAGES = 6;

// Modes of the archive extractor.
const int ARCHIVE_GOOD = 0;
const int ARCHIVE_UNCLOSED = 1;
const int ARCHIVE_UNTERMINATED_NAMES = 2;
const int ARCHIVE_TORN_RECORD = 3;
const int ARCHIVE_NULL_LIST = 4;
const int ARCHIVE_NULL_ENTRY = 5;
const int ARCHIVE_ENTRY_RESULT_2 = 6;
const int ARCHIVE_HALF_ENTRY = 7;
const int ARCHIVE_CLAIMS_MORE = 8;
const int ARCHIVE_FOLDER_FAILS = 9;
const int ARCHIVE_LIST_FAILS = 10;
const int ARCHIVE_FOLDER_HALF_WRITTEN = 11;
// GetFile to a folder writes <folder>\<entry's folder text><name>, the two
// texts joined directly.
const int ARCHIVE_FOLDER_TEXT_JOINED = 12;
// An entry with a folder text (a digit, n) is listed without it, under its
// name padded with 'x' to 199 bytes and a NUL (13) or to 200 bytes without
// one (14); GetFile to a folder writes it under that text followed by
// "\.." n + 1 times and "\<name>", n levels above the destination.
const int ARCHIVE_LONG_NAME_CUT = 13;
const int ARCHIVE_LONG_NAME_UNENDED = 14;

struct ArchiveEntryBytes {
    std::string folder;  // at most 16 bytes
    std::string name;    // at most 16 bytes
    std::vector<unsigned char> bytes;
};

// The plug-in file of the build ("tstimp.spi"), with backslashes.
std::string testPluginPath(const char* file);
// A TSTI file's bytes: width x height pixels, each B, G, R from pixel(x, y).
std::vector<unsigned char> tstiBytes(int mode, int width, int height);
// The colour tstiBytes gives pixel (x, y), as 0xAARRGGBB with alpha 0.
unsigned int tstiColour(int x, int y);
// At most 65,535 entries.
std::vector<unsigned char> tstaBytes(int mode, const std::vector<ArchiveEntryBytes>& entries);
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// While it lives and is not released, the import filter's GetPicture of a
// PICTURE_HANDLES_MESSAGES picture runs a message loop of its own (the
// event the filter looks for by its name); without one it handles none.
class FilterMessageLoop {
public:
    FilterMessageLoop();
    ~FilterMessageLoop();
    FilterMessageLoop(const FilterMessageLoop&) = delete;
    FilterMessageLoop& operator=(const FilterMessageLoop&) = delete;
    // The filter's loops end and no further call starts one.
    void release();

private:
    void* released_;
};

// Plug-ins loaded from the build into a list, in the order given; unloaded
// when the object goes.
class LoadedPlugins {
public:
    explicit LoadedPlugins(const std::vector<const char*>& files);
    ~LoadedPlugins();
    KeyedList* list() { return &list_; }
    PicturePlugin* at(int index) { return static_cast<PicturePlugin*>(list_.find(index)); }

private:
    KeyedList list_;
};

}  // namespace lmtest
