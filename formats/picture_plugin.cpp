/*
 * Loads picture and archive plug-in libraries on 32-bit builds and turns what they return into
 * memory held here. load finds the exports and the kind of plug-in; requests then run under the
 * PluginCallLock, and the blocks a plug-in hands back are copied and freed. A PicturePlugin holds
 * at most one picture and one extracted entry, until they are replaced, freed or unloaded.
 * loadPluginFolder fills a list with the plug-ins that load, and unloadPlugins releases their
 * libraries. The int methods return 0 for success.
 */
#include "formats/picture_plugin.h"

#if LM_BITS == 32

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/byte_order.h"
#include "core/file_handle.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/plugin_library.h"
#include "core/sjis_string.h"
#include "core/text_table.h"

namespace {

// The first two say whether the input argument is a path or bytes in memory; TO_MEMORY asks for
// the result as a memory handle. FROM_FILE is 0, so TO_MEMORY alone means from file to memory.
const unsigned int FROM_FILE = 0;
const unsigned int FROM_MEMORY = 1;
const unsigned int TO_MEMORY = 0x100;
// Names the plug-in folder's own list of plug-ins not to load.
const char SKIP_FILE[] = "plug-in_setting.txt";
// A plug-in reads the head of a file's bytes without being told their length:
// shorter data is handed over padded with zeros to this size.
const size_t SUPPORT_HEAD_SIZE = 2048;
// The in-memory BMP and an extracted entry must stay addressable by the int
// sizes of the decoders.
const size_t MAX_BITMAP_FILE = 0x7FFFFFFF;
const size_t BMP_FILE_HEADER = 14;
// The smallest bitmap-info block: the old 12-byte core header.
const size_t MIN_BITMAP_INFO = 12;

// Copies a text field of a record; the copy always ends with a NUL even
// when the plug-in filled the whole field.
void copyField(char* out, size_t outSize, const unsigned char* field, size_t fieldSize) {
    size_t n = 0;
    // One byte of out is kept for the NUL, so outSize must be at least 1.
    size_t limit = fieldSize < outSize - 1 ? fieldSize : outSize - 1;
    while (n < limit && field[n]) {
        out[n] = static_cast<char>(field[n]);
        ++n;
    }
    out[n] = 0;
}

// Asks GetPluginInfo for a text; the copy is NUL-terminated whatever the plug-in wrote.
void pluginText(PluginGetPluginInfo info, int number, char* out, int size) {
    // Clearing first makes a missing export or an unanswered number an empty text.
    std::memset(out, 0, static_cast<size_t>(size));
    if (info) info(number, out, size);
    out[size - 1] = 0;
}

}  // namespace

PicturePlugin::PicturePlugin()
    : module_(nullptr), flags_(0), extracted_(nullptr), extractedSize_(0), bitmap_(nullptr), bitmapSize_(0),
      getPluginInfo_(nullptr), isSupported_(nullptr), getPictureInfo_(nullptr), getPicture_(nullptr),
      getPreview_(nullptr), getArchiveInfo_(nullptr), getFileInfo_(nullptr), getFile_(nullptr) {
    path_[0] = 0;
}

// On failure the library may stay loaded, so the caller has to call unload then too, as
// loadPluginFolder does.
int PicturePlugin::load(const char* path) {
    PluginCallLock lock;
    if (!lock.held()) return 1;
    module_ = loadPluginLibrary(path);
    if (!module_) return 1;
    std::strncpy(path_, path, sizeof path_ - 1);
    path_[sizeof path_ - 1] = 0;
    flags_ = 0;
    getPluginInfo_ = reinterpret_cast<PluginGetPluginInfo>(findPluginExport(module_, "GetPluginInfo"));
    if (!getPluginInfo_) return 1;
    // Four characters and a NUL. Only the third and fourth count: 00IN gives PLUGIN_IMPORT |
    // PLUGIN_NORMAL.
    char type[5];
    pluginText(getPluginInfo_, 0, type, sizeof type);
    switch (type[2]) {
        case 'A': flags_ = PLUGIN_ARCHIVE; break;
        case 'I': flags_ = PLUGIN_IMPORT; break;
        case 'X': flags_ = PLUGIN_EXPORT; break;
        default: return 1;
    }
    switch (type[3]) {
        case 'M': flags_ |= PLUGIN_MULTI; break;
        case 'N': flags_ |= PLUGIN_NORMAL; break;
        default: return 1;
    }
    isSupported_ = reinterpret_cast<PluginIsSupported>(findPluginExport(module_, "IsSupported"));
    if (!isSupported_) return 1;
    if (flags_ & PLUGIN_IMPORT) {
        getPictureInfo_ = reinterpret_cast<PluginGetPictureInfo>(findPluginExport(module_, "GetPictureInfo"));
        getPicture_ = reinterpret_cast<PluginGetPicture>(findPluginExport(module_, "GetPicture"));
        // Optional: the test below doesn't ask for it.
        getPreview_ = reinterpret_cast<PluginGetPreview>(findPluginExport(module_, "GetPreview"));
        return getPictureInfo_ && getPicture_ ? 0 : 1;
    }
    if (flags_ & PLUGIN_ARCHIVE) {
        getArchiveInfo_ = reinterpret_cast<PluginGetArchiveInfo>(findPluginExport(module_, "GetArchiveInfo"));
        getFileInfo_ = reinterpret_cast<PluginGetFileInfo>(findPluginExport(module_, "GetFileInfo"));
        getFile_ = reinterpret_cast<PluginGetFile>(findPluginExport(module_, "GetFile"));
        return getArchiveInfo_ && getFileInfo_ && getFile_ ? 0 : 1;
    }
    return 1;  // export filters are never used
}

// Without the lock the flags and path are still given and the three texts stay empty. path_ must
// be at least as large as the record's path, whose full size is copied.
void PicturePlugin::getDescription(PluginDescription* out) const {
    if (!out) return;
    PluginCallLock lock;
    std::memset(out, 0, sizeof *out);
    out->flags = flags_;
    if (lock.held()) {
        pluginText(getPluginInfo_, 1, out->name, sizeof out->name);
        pluginText(getPluginInfo_, 2, out->extensions, sizeof out->extensions);
        pluginText(getPluginInfo_, 3, out->fileType, sizeof out->fileType);
    }
    std::memcpy(out->path, path_, sizeof out->path);
}

// data, when not null, must have at least 2048 readable bytes, since that length is assumed;
// shorter data belongs in isSupportedBytes.
int PicturePlugin::isSupported(const char* path, const unsigned char* data) const {
    return isSupportedBytes(path, data, SUPPORT_HEAD_SIZE);
}

// The plug-in answers nonzero for yes; this turns it round to 0 for yes. Its second argument is a
// pointer to the data or an open file handle, either one carried in an unsigned long. getPicture,
// listArchive and extractToMemory call this while holding the PluginCallLock, so one thread must
// be able to take it twice.
int PicturePlugin::isSupportedBytes(const char* path, const unsigned char* data, size_t length) const {
    if (!isSupported_) return 1;
    PluginCallLock lock;
    if (!lock.held()) return 1;
    if (data) {
        if (length >= SUPPORT_HEAD_SIZE)
            return isSupported_(path, reinterpret_cast<unsigned long>(data)) ? 0 : 1;
        unsigned char head[SUPPORT_HEAD_SIZE] = {};
        std::memcpy(head, data, length);
        return isSupported_(path, reinterpret_cast<unsigned long>(head)) ? 0 : 1;
    }
    FileHandle file(path);
    if (file.open(FileHandle::READ) != 0) return 1;
    int answer = isSupported_(path, reinterpret_cast<unsigned long>(file.handle()));
    file.close();
    return answer ? 0 : 1;
}

// A length of 0 makes pathOrData a path, a larger one makes it that many bytes of data. The result
// is a BMP file in memory: file header, then the plug-in's info block and its pixels.
int PicturePlugin::getPicture(const char* pathOrData, int length) {
    if (!(flags_ & PLUGIN_IMPORT) || !getPicture_ || !pathOrData || length < 0) return 1;
    PluginCallLock lock;
    if (!lock.held()) return 1;
    const unsigned char* data = length > 0 ? reinterpret_cast<const unsigned char*>(pathOrData) : nullptr;
    if (isSupportedBytes(data ? nullptr : pathOrData, data, static_cast<size_t>(length)) != 0) return 1;
    void* infoHandle = nullptr;
    void* bitsHandle = nullptr;
    int answer = getPicture_(pathOrData, length, length > 0 ? FROM_MEMORY : FROM_FILE, &infoHandle, &bitsHandle,
                             nullptr, 0);
    // Whatever came back is the host's to free, on failure too.
    LocalMemoryBlock info(infoHandle);
    LocalMemoryBlock bits(bitsHandle);
    if (answer != 0 || !info.data() || !bits.data()) return 1;
    if (info.size() < MIN_BITMAP_INFO || bits.size() == 0) return 1;
    // Subtracting from the limit instead of adding the sizes keeps the sum from wrapping in a
    // 32-bit size_t.
    if (info.size() > MAX_BITMAP_FILE - BMP_FILE_HEADER ||
        bits.size() > MAX_BITMAP_FILE - BMP_FILE_HEADER - info.size())
        return 1;
    size_t total = BMP_FILE_HEADER + info.size() + bits.size();
    unsigned char* bmp = static_cast<unsigned char*>(std::malloc(total));
    if (!bmp) return 1;
    // The last picture goes only once its successor has memory, so the failures above leave it in
    // place.
    freeBitmap();
    bmp[0] = 'B';
    bmp[1] = 'M';
    writeLe32(bmp + 2, static_cast<unsigned int>(total));
    writeLe16(bmp + 6, 0);
    writeLe16(bmp + 8, 0);
    // The pixels start after both headers: 14 + 40 = 54 with a plain 40-byte info block, 14 + 40 +
    // 1024 = 1078 with a table of 256 four-byte colours.
    writeLe32(bmp + 10, static_cast<unsigned int>(BMP_FILE_HEADER + info.size()));
    std::memcpy(bmp + BMP_FILE_HEADER, info.data(), info.size());
    std::memcpy(bmp + BMP_FILE_HEADER + info.size(), bits.data(), bits.size());
    bitmap_ = bmp;
    bitmapSize_ = total;
    return 0;
}

void PicturePlugin::freeBitmap() {
    std::free(bitmap_);
    bitmap_ = nullptr;
    bitmapSize_ = 0;
}

int PicturePlugin::listArchive(const char* path, KeyedList* list) {
    if (!(flags_ & PLUGIN_ARCHIVE) || !getArchiveInfo_ || !path || !list) return 1;
    PluginCallLock lock;
    if (!lock.held()) return 1;
    if (isSupportedBytes(path, nullptr, 0) != 0) return 1;
    void* handle = nullptr;
    int answer = getArchiveInfo_(path, 0, FROM_FILE, &handle);
    LocalMemoryBlock block(handle);
    if (answer != 0 || !block.data() || block.size() == 0) return 1;
    // Records are read only as far as the block reaches: a list without its
    // closing record ends with the last whole record.
    const size_t recordSize = PLUGIN_ARCHIVE_RECORD_SIZE;
    // at grows only after a whole record was found, so size - at can't drop below zero and wrap.
    for (size_t at = 0; block.size() - at >= recordSize; at += recordSize) {
        const unsigned char* record = block.data() + at;
        if (record[0] == 0) break;
        PluginArchiveEntry* entry = static_cast<PluginArchiveEntry*>(allocBlock(sizeof(PluginArchiveEntry)));
        std::memset(entry, 0, sizeof *entry);
        copyField(entry->path, sizeof entry->path, record + 24, 200);
        copyField(entry->name, sizeof entry->name, record + 224, 200);
        entry->position = readLe32(record + 8);
        entry->size = readLe32(record + 16);
        list->append(entry);
    }
    return 0;
}

// The plug-in writes a memory handle through its destination argument, hence the address of handle
// passed as char*. The block is copied to malloc memory, and the entry extracted before is freed
// only when the new copy has its room.
int PicturePlugin::extractToMemory(const char* path, unsigned int position) {
    if (!(flags_ & PLUGIN_ARCHIVE) || !getFile_ || !path) return 1;
    PluginCallLock lock;
    if (!lock.held()) return 1;
    if (isSupportedBytes(path, nullptr, 0) != 0) return 1;
    void* handle = nullptr;
    int answer = getFile_(path, static_cast<long>(position), reinterpret_cast<char*>(&handle), TO_MEMORY, nullptr, 0);
    if (answer != 0) {
        // A failed call may still have set the handle, so it is freed here; after this,
        // LocalMemoryBlock takes care of it.
        freeLocalHandle(handle);
        return 1;
    }
    LocalMemoryBlock block(handle);
    if (!block.data() || block.size() == 0 || block.size() > MAX_BITMAP_FILE) return 1;
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(block.size()));
    if (!copy) return 1;
    freeExtractedData();
    std::memcpy(copy, block.data(), block.size());
    extracted_ = copy;
    extractedSize_ = block.size();
    return 0;
}

void PicturePlugin::freeExtractedData() {
    std::free(extracted_);
    extracted_ = nullptr;
    extractedSize_ = 0;
}

int PicturePlugin::extractToFolder(const char* path, unsigned int position, const char* folder) {
    if (!(flags_ & PLUGIN_ARCHIVE) || !getFile_ || !path || !folder) return 1;
    PluginCallLock lock;
    if (!lock.held()) return 1;
    // The plug-in takes a non-const text, so it gets a copy, cut at 259 bytes.
    char destination[260];
    std::strncpy(destination, folder, sizeof destination - 1);
    destination[sizeof destination - 1] = 0;
    return getFile_(path, static_cast<long>(position), destination, 0, nullptr, 0) == 0 ? 0 : 1;
}

// May run after a load that failed midway. The pointers load found lead into the library, so no
// plug-in call may follow this.
void PicturePlugin::unload() {
    freeBitmap();
    freeExtractedData();
    freePluginLibrary(module_);
    module_ = nullptr;
}

// Built inside a block from allocBlock, so it is released with unload and freeBlock, not with
// delete.
PicturePlugin* newPicturePlugin() {
    void* block = allocBlock(sizeof(PicturePlugin));
    return block ? new (block) PicturePlugin() : nullptr;
}

// Steps over Shift-JIS pairs whole, because a second byte can be 5C (hex), the same as a
// backslash: 95 5C is one character, not a separator. The p[1] test keeps a lone lead byte at the
// end from skipping the NUL.
const char* pluginFileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; p += isLeadByte(static_cast<unsigned char>(*p)) && p[1] ? 2 : 1)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    return name;
}

void loadPluginFolder(const char* folder, KeyedList* list) {
    if (!folder || !folder[0] || !list) return;
    // A relative folder (typed in the preferences) is the start folder's, on
    // every thread that loads the plug-ins.
    char withSeparator[PATH_SIZE];
    if (wholePathOf(folder, withSeparator, sizeof withSeparator) != 0) return;
    if (addTrailingBackslash(withSeparator) != 0) return;
    char skipFile[PATH_SIZE * 2];
    std::snprintf(skipFile, sizeof skipFile, "%s%s", withSeparator, SKIP_FILE);
    TextTable skipped(nullptr, '\t', ',');
    skipped.parse(skipFile, 0, TT_SKIP_EMPTY | TT_SKIP_COMMENTS, TT_TRIM);

    KeyedList extensions;
    for (const char* extension : {".dll", ".spi"}) extensions.appendText(extension);
    KeyedList files;
    // Sorting by name fixes the order in which plug-ins enter the list.
    listFolder(withSeparator, nullptr, &extensions, &files, LIST_FILES | LIST_SORT_BY_NAME);
    for (KeyedListNode* node = files.head(); node; node = node->next) {
        const FileEntry* file = static_cast<const FileEntry*>(node->data);
        if (!file) continue;
        const char* name = pluginFileName(file->path);
        int skip = 0;
        for (int row = 0; row < skipped.rowCount() && !skip; ++row) {
            const char* cell = skipped.cell(row, 0, 0);
            // The file name must match the row's first cell exactly, letter case included.
            skip = cell && std::strcmp(cell, name) == 0;
        }
        if (skip) continue;
        PicturePlugin* plugin = newPicturePlugin();
        if (!plugin) continue;
        if (plugin->load(file->path) == 0) {
            list->append(plugin);
        } else {
            plugin->unload();
            freeBlock(plugin);
        }
    }
}

// The plug-in objects and the list nodes stay; only the libraries and the data held by each
// plug-in are released.
void unloadPlugins(KeyedList* list) {
    if (!list) return;
    for (KeyedListNode* node = list->head(); node; node = node->next)
        if (node->data) static_cast<PicturePlugin*>(node->data)->unload();
}

#endif
