// The host of one picture plug-in (32-bit build only): a DLL in the plug-in
// folder that is an import filter (a file or bytes in memory become a
// device-independent bitmap) or an archive extractor (it lists an archive's
// entries and extracts one to memory or to a folder). The host checks what
// the plug-in hands back and keeps copies of its own: the last picture as a
// whole BMP file in memory, the last entry extracted to memory.
#pragma once

#if LM_BITS == 32

#include <cstddef>

class KeyedList;

const int PLUGIN_NORMAL = 0x1;   // one picture per file
const int PLUGIN_MULTI = 0x2;    // several
const int PLUGIN_IMPORT = 0x10;
const int PLUGIN_EXPORT = 0x20;
const int PLUGIN_ARCHIVE = 0x40;

// Filled for the plug-in dialog and the file filters.
struct PluginDescription {
    int flags;
    char name[256];
    char extensions[128];
    char fileType[128];
    char path[260];
};

// One entry of an archive listing, kept under its index in the list.
struct PluginArchiveEntry {
    char path[200];   // the entry's folder inside the archive, may be empty
    char name[200];
    unsigned int position;  // handed back to the plug-in to extract it
    unsigned int size;      // unpacked size as the plug-in reported it
};

// The size of one record of the block GetArchiveInfo returns.
const int PLUGIN_ARCHIVE_RECORD_SIZE = 428;

// The plug-in's exports, all with the calling convention of the Windows API.
typedef int(__stdcall* PluginGetPluginInfo)(int number, char* buffer, int size);
typedef int(__stdcall* PluginIsSupported)(const char* name, unsigned long fileOrData);
typedef int(__stdcall* PluginGetPictureInfo)(const char* data, long length, unsigned int flag, void* info);
typedef int(__stdcall* PluginGetPicture)(const char* data, long length, unsigned int flag, void** info,
                                         void** bits, void* progress, long user);
typedef int(__stdcall* PluginGetPreview)(const char* data, long length, unsigned int flag, void** info,
                                         void** bits, void* progress, long user);
typedef int(__stdcall* PluginGetArchiveInfo)(const char* data, long length, unsigned int flag, void** records);
typedef int(__stdcall* PluginGetFileInfo)(const char* data, long length, const char* name, unsigned int flag,
                                          void* record);
typedef int(__stdcall* PluginGetFile)(const char* data, long length, char* destination, unsigned int flag,
                                      void* progress, long user);

// Kept in a KeyedList: made with newPicturePlugin, which the list's block
// freeing can release; unload (or unloadPlugins over the list) first.
class PicturePlugin {
public:
    PicturePlugin();

    // 0 usable; 1 refused (the caller unloads it and throws it away).
    int load(const char* path);
    int getFlags() const { return flags_; }
    void getDescription(PluginDescription* out) const;
    // 0 when the plug-in says it can read the file (data null) or the bytes,
    // of which the plug-in may read the first 2 KB.
    int isSupported(const char* path, const unsigned char* data) const;
    // path or data; length 0: a file. 0 and the BMP is ready; 1 failed.
    int getPicture(const char* pathOrData, int length);
    const unsigned char* getBitmap() const { return bitmap_; }
    size_t getBitmapSize() const { return bitmapSize_; }
    void freeBitmap();
    // PluginArchiveEntry records under keys 0, 1, ... appended to list. 0 listed; 1 failed.
    int listArchive(const char* path, KeyedList* list);
    int extractToMemory(const char* path, unsigned int position);
    const unsigned char* getExtractedData() const { return extracted_; }
    size_t getExtractedSize() const { return extractedSize_; }
    void freeExtractedData();
    int extractToFolder(const char* path, unsigned int position, const char* folder);
    // Frees both copies and the DLL.
    void unload();

private:
    int isSupportedBytes(const char* path, const unsigned char* data, size_t length) const;

    void* module_;
    char path_[260];
    int flags_;
    unsigned char* extracted_;
    size_t extractedSize_;
    unsigned char* bitmap_;
    size_t bitmapSize_;
    PluginGetPluginInfo getPluginInfo_;
    PluginIsSupported isSupported_;
    PluginGetPictureInfo getPictureInfo_;
    PluginGetPicture getPicture_;
    PluginGetPreview getPreview_;
    PluginGetArchiveInfo getArchiveInfo_;
    PluginGetFileInfo getFileInfo_;
    PluginGetFile getFile_;
};

// A zeroed plug-in record in a block a KeyedList may own; null without memory.
PicturePlugin* newPicturePlugin();
// Unloads every plug-in of the list (the list keeps its blocks).
void unloadPlugins(KeyedList* list);
// Appends to list, in file-name order, every .dll and .spi of the folder that
// loads as a usable plug-in and that the folder's plug-in_setting.txt does
// not name (first cell of a row, case-sensitive).
void loadPluginFolder(const char* folder, KeyedList* list);
// The file name of a plug-in's path.
const char* pluginFileName(const char* path);

#endif
