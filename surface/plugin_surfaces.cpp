// Surfaces from pictures that only a picture plug-in reads (32-bit build).
#include "surface/surface_engine.h"

#if LM_BITS == 32

#include <cstring>

#include "formats/codec_support.h"
#include "formats/picture_plugin.h"

namespace {

// The caller's name buffer must hold this many bytes; a longer path and name is cut to 259
// characters and a zero.
const int NAME_SIZE = 260;

PicturePlugin* pluginOf(KeyedListNode* node) { return static_cast<PicturePlugin*>(node->data); }

// The plug-in's file-type text as the picture's short name.
void nameByPlugin(PictureInfo* info, const PicturePlugin& plugin) {
    // getPictureInfo may find nothing to name, so a null info is passed over.
    if (!info) return;
    PluginDescription description;
    plugin.getDescription(&description);
    setInfoText(info->shortName, sizeof info->shortName, description.fileType);
}

}  // namespace

// Tries the plug-ins in list order. The first one that reads the picture and whose bitmap
// loadSurface accepts ends the search with 0; a plug-in that fails at either step just passes the
// turn to the next. 1 means none succeeded.
int SurfaceEngine::loadSurfaceWithPlugins(int id, const char* pathOrData, int length, int size, int typeName,
                                          KeyedList* plugins) {
    if (!plugins || !pathOrData) return 1;
    for (KeyedListNode* node = plugins->head(); node; node = node->next) {
        PicturePlugin* plugin = pluginOf(node);
        if (!plugin || plugin->getPicture(pathOrData, length) != 0) continue;
        int result = loadSurface(id, nullptr, plugin->getBitmap(), 0, static_cast<int>(plugin->getBitmapSize()), 0,
                                 nullptr);
        if (result == 0 && typeName) nameByPlugin(getPictureInfo(id), *plugin);
        // Given back whether or not the load worked, and only after loadSurface and nameByPlugin
        // are done with the plug-in.
        plugin->freeBitmap();
        if (result == 0) return 0;
    }
    return 1;
}

// Finds the first archive plug-in that lists the entry, extracts it to memory and loads the bytes
// as a surface. Any failure on the way moves on to the next plug-in.
int SurfaceEngine::loadArchiveEntry(int id, const char* archive, int index, int* count, char* name,
                                    unsigned int* position, unsigned int* size, int describe, KeyedList* plugins) {
    if (!plugins || !archive || index < 0) return 1;
    for (KeyedListNode* node = plugins->head(); node; node = node->next) {
        PicturePlugin* extractor = pluginOf(node);
        if (!extractor || !(extractor->getFlags() & PLUGIN_ARCHIVE)) continue;
        KeyedList entries;
        if (extractor->listArchive(archive, &entries) != 0) continue;
        const PluginArchiveEntry* entry = static_cast<const PluginArchiveEntry*>(entries.find(index));
        if (!entry) continue;
        // Count and name are filled in before the extraction, so they can be set even when the
        // result is 1; position and size are written only on success.
        if (count) *count = entries.count();
        if (name) {
            char joined[NAME_SIZE * 2];
            std::strcpy(joined, entry->path);
            std::strcat(joined, entry->name);
            std::strncpy(name, joined, NAME_SIZE - 1);
            // strncpy writes no final zero when the text fills the space.
            name[NAME_SIZE - 1] = 0;
        }
        unsigned int entryPosition = entry->position;
        unsigned int entrySize = entry->size;
        if (extractor->extractToMemory(archive, entryPosition) != 0) continue;
        // The bytes the plug-in really handed out, whatever its listing claimed.
        const unsigned char* data = extractor->getExtractedData();
        int extracted = static_cast<int>(extractor->getExtractedSize());
        int result = loadSurface(id, nullptr, data, 0, extracted, describe, nullptr);
        // If loadSurface does not take the bytes itself, the whole list is tried again as readers,
        // the extractor included. The loop ends at the first result of 0.
        for (KeyedListNode* other = plugins->head(); result != 0 && other; other = other->next) {
            PicturePlugin* filter = pluginOf(other);
            if (!filter || filter->getPicture(reinterpret_cast<const char*>(data), extracted) != 0) continue;
            result = loadSurface(id, nullptr, filter->getBitmap(), 0, static_cast<int>(filter->getBitmapSize()), 0,
                                 nullptr);
            if (result == 0 && describe) nameByPlugin(getPictureInfo(id), *filter);
            filter->freeBitmap();
        }
        // Freed only after the inner loop, because the readers there still work on these bytes.
        extractor->freeExtractedData();
        if (result == 0) {
            if (position) *position = entryPosition;
            if (size) *size = entrySize;
            return 0;
        }
    }
    return 1;
}

#endif
