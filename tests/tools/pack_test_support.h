// Scratch folders of list files and sources for the pack builder's tests, and
// the archive read back through PackArchive.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/pack_archive.h"
#include "tests/support/fixtures.h"
#include "tools/pack_builder.h"

namespace packtest {

typedef std::vector<unsigned char> Bytes;

// A builder as the tools make it (on a processor emulated in software it
// packs with one thread of its own accord).
class TestBuilder : public PackBuilder {
public:
    explicit TestBuilder(int deleteMadeJab = 1) : PackBuilder(nullptr, nullptr, deleteMadeJab) {}
};

// An emptied folder below the scratch folder, with a trailing backslash.
inline std::string freshFolder(const char* name) {
    std::string folder = lmtest::scratchPath((std::string("packs\\") + name).c_str());
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    return folder + "\\";
}

// Writes a file, making its folders.
inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::string folder = path.substr(0, path.rfind('\\'));
    makeFolderPath(folder.c_str());
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD put = 0;
    if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
}

inline void writeText(const std::string& path, const std::string& text) {
    writeFile(path, Bytes(text.begin(), text.end()));
}

inline Bytes readFile(const std::string& path) {
    Bytes bytes;
    readWholeFile(path.c_str(), bytes);
    return bytes;
}

inline std::string readText(const std::string& path) {
    Bytes bytes;
    if (readWholeFile(path.c_str(), bytes) != 0) return "<missing>";
    return std::string(bytes.begin(), bytes.end());
}

// The names of the files in a folder (not below it), sorted.
inline std::vector<std::string> filesIn(const std::string& folder) {
    KeyedList list;
    listFolder(folder.c_str(), nullptr, nullptr, &list, LIST_FILES | LIST_SORT_BY_PATH);
    std::vector<std::string> names;
    for (KeyedListNode* n = list.head(); n; n = n->next) {
        const char* path = static_cast<const FileEntry*>(n->data)->path;
        const char* slash = std::strrchr(path, '\\');
        names.push_back(slash ? slash + 1 : path);
    }
    return names;
}

inline std::vector<std::string> errorTexts(const PackBuilder& builder) {
    std::vector<std::string> texts;
    for (KeyedListNode* n = builder.errors().head(); n; n = n->next) texts.push_back(static_cast<const char*>(n->data));
    return texts;
}

inline uint32_t nextRandom(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// Bytes that compress: a noisy gradient like a photograph's rows.
inline Bytes photoLike(size_t size, uint32_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) {
        int v = static_cast<int>((i / 3 % 256 + i / 1536) & 0xFF) + static_cast<int>(nextRandom(seed) % 5) - 2;
        b[i] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return b;
}

inline Bytes noise(size_t size, uint32_t seed) {
    Bytes b(size);
    for (unsigned char& c : b) c = static_cast<unsigned char>(nextRandom(seed));
    return b;
}

inline Bytes textLike(size_t size) {
    static const char words[] = "wait 30\r\nmessage \"おはよう\"\r\nfade in\r\nvoice 12 0\r\n";
    Bytes b;
    while (b.size() < size) b.insert(b.end(), words, words + sizeof words - 1);
    b.resize(size);
    return b;
}

// One entry read back from an independent archive: its stored bytes decoded
// by its table's compression setting.
inline Bytes readBack(PackArchive& pack, int index, uint32_t rawSize) {
    const PackTableEntry* e = pack.entry(index);
    if (!e || pack.readEntries(index, index + 1, 0) != 0) return Bytes(1, 0xEE);
    const unsigned char* stored = pack.entryData(index);
    // An empty source makes no LZSS chunk: nothing is stored for it.
    if (e->compression == PACK_STORED || e->storedSize == 0) return Bytes(stored, stored + e->storedSize);
    Bytes out(rawSize + 1);
    int n = pack.extract(index, out.data(), rawSize, e->compression);
    if (n < 0) return Bytes(1, 0xEE);
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace packtest
