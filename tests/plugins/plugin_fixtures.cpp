/*
 * Builds the bytes of TSTI pictures and TSTA archives, writes them to disk, and loads the built
 * plug-ins into a list. Both formats open with eight bytes: four letters, the mode, then the
 * dimensions or the entry count. One colour formula serves the picture builder and the tests'
 * pixel checks, so the two cannot drift apart. The message loop object shares nothing with the
 * filter but a named event.
 */
#include "tests/plugins/plugin_fixtures.h"

#include <windows.h>

#include <cstdio>

namespace lmtest {

std::string testPluginPath(const char* file) {
    std::string path = std::string(LM_TEST_PLUGIN_DIR) + "/" + file;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

FilterMessageLoop::FilterMessageLoop() {
    // The name the import filter opens: its own for each process.
    char name[64];
    std::snprintf(name, sizeof name, "lm_test_filter_pump_%lu", GetCurrentProcessId());
    // Manual reset and unset at first: once set it stays set, so a later wait on it ends at once
    // too.
    released_ = CreateEventA(nullptr, TRUE, FALSE, name);
}

FilterMessageLoop::~FilterMessageLoop() {
    // Set before the handle goes, so a loop still waiting through a handle of its own ends.
    release();
    if (released_) CloseHandle(released_);
}

void FilterMessageLoop::release() {
    if (released_) SetEvent(released_);
}

unsigned int tstiColour(int x, int y) {
    // Pixel (1, 2) is red 50, green 140, blue 7 + 22 + 3 = 32, so 0x328C20. Red fits its byte up
    // to x = 6; from y = 4 green passes 255 and its carry is ORed into red.
    return static_cast<unsigned int>((x * 40 + 10) << 16 | (y * 60 + 20) << 8 | (x * 7 + y * 11 + 3));
}

std::vector<unsigned char> tstiBytes(int mode, int width, int height) {
    // Width and height have one byte each, so 255 is the largest that survives. Rows follow top
    // down without padding: 3 x 2 makes 8 + 18 = 26 bytes.
    std::vector<unsigned char> bytes = {'T', 'S', 'T', 'I', static_cast<unsigned char>(mode),
                                        static_cast<unsigned char>(width), static_cast<unsigned char>(height), 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned int c = tstiColour(x, y);
            bytes.push_back(static_cast<unsigned char>(c));
            bytes.push_back(static_cast<unsigned char>(c >> 8));
            bytes.push_back(static_cast<unsigned char>(c >> 16));
        }
    return bytes;
}

std::vector<unsigned char> tstaBytes(int mode, const std::vector<ArchiveEntryBytes>& entries) {
    std::vector<unsigned char> bytes = {'T', 'S', 'T', 'A', static_cast<unsigned char>(mode),
                                        static_cast<unsigned char>(entries.size()),
                                        static_cast<unsigned char>(entries.size() >> 8), 0};
    for (const ArchiveEntryBytes& entry : entries) {
        // Folder at 0, name at 16, size at 32, low byte first. The zero fill ends a shorter text;
        // one of 16 bytes has no NUL.
        unsigned char head[36] = {};
        std::memcpy(head, entry.folder.data(), entry.folder.size() < 16 ? entry.folder.size() : 16);
        std::memcpy(head + 16, entry.name.data(), entry.name.size() < 16 ? entry.name.size() : 16);
        unsigned int size = static_cast<unsigned int>(entry.bytes.size());
        for (int i = 0; i < 4; ++i) head[32 + i] = static_cast<unsigned char>(size >> (8 * i));
        bytes.insert(bytes.end(), head, head + sizeof head);
        bytes.insert(bytes.end(), entry.bytes.begin(), entry.bytes.end());
    }
    return bytes;
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    // An empty vector may have a null data pointer; the file is still made, with no bytes.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

LoadedPlugins::LoadedPlugins(const std::vector<const char*>& files) {
    for (const char* file : files) {
        PicturePlugin* plugin = newPicturePlugin();
        // A plug-in that does not load is freed here and gets no place in the list, so the list
        // can be shorter than the names given.
        if (plugin->load(testPluginPath(file).c_str()) != 0) {
            plugin->unload();
            freeBlock(plugin);
            continue;
        }
        list_.append(plugin);
    }
}

LoadedPlugins::~LoadedPlugins() { unloadPlugins(&list_); }

}  // namespace lmtest
