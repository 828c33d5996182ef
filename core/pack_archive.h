// Packed archives (.dat): entries stored one after another, raw or as
// compressed chunks, with a table of offsets and sizes at the end. Read from a
// file or from a block in memory (the embedded image archive).
//
//   PackArchive pack;
//   pack.open(path)  or  pack.open(base, size)
//   pack.readEntries(first, end, 0);               // one read for the span
//   pack.extract(i, buffer, capacity, method);      // 0-9 zlib, 10 LZSS
//
// Everything the header and the table say is checked against the archive's
// real size at open: a damaged archive fails to open.
#pragma once

#include <cstdint>

class FileHandle;
struct HINSTANCE__;

const int PACK_STORED = -1;  // raw bytes, no chunk header
const int PACK_LZSS = 10;    // an LZSS chunk; 0 to 9 are zlib chunks of that level
const int PACK_SLOTS = 8;
const int PACK_HEADER_BLOCK = 2048;
const int PACK_ALIGNMENT = 2048;

// File layout, little-endian.
struct PackHeader {
    char magic[4];          // "KIB\0"
    uint32_t zero;
    uint32_t tableOffset;   // the first multiple of 2,048 after the last entry
    uint32_t count;         // all bits set: no table
    uint16_t listTime[8];   // SYSTEMTIME of the list file
};
static_assert(sizeof(PackHeader) == 32, "pack header is 32 bytes");

struct PackTableEntry {
    uint32_t offset;      // from the start of the file
    uint32_t storedSize;
    int32_t compression;  // PACK_STORED, 0 to 9, PACK_LZSS
    int32_t userValue;
};
static_assert(sizeof(PackTableEntry) == 16, "pack table entry is 16 bytes");

// After the table when the archive was written with times.
struct PackTimeRecord {
    uint16_t year, month, day, hour, minute, second;
};
static_assert(sizeof(PackTimeRecord) == 12, "pack time record is 12 bytes");

class PackArchive {
public:
    PackArchive();
    ~PackArchive();
    PackArchive(const PackArchive&) = delete;
    PackArchive& operator=(const PackArchive&) = delete;

    // 0 success; 1 when the archive cannot be read or its header or table do
    // not fit its size. An open archive is closed first.
    int open(const char* path);
    int open(const void* base, unsigned int size);
    int count() const { return count_; }
    const PackTableEntry* entry(int index) const;

    // Loads the stored bytes of entries first to end - 1 (with the gaps between
    // them) in one read: into a free slot when toSlot is set and the span is one
    // entry, else into the shared run. 1 when the span is not in the archive
    // or the read fails.
    int readEntries(int first, int end, int toSlot);
    // The entry's stored bytes, or null when it is not loaded.
    const unsigned char* entryData(int index) const;
    // Decodes a loaded entry into destination (capacity bytes) with the
    // caller's method: 0 to 9 zlib, PACK_LZSS; any other method decodes
    // nothing and returns 0. Else the decoder's result (-1 on failure).
    int extract(int index, void* destination, unsigned int capacity, int method);

    void close();
    void freeSlots();

private:
    int readTable(unsigned int archiveSize);
    int readBytes(void* out, uint32_t offset, uint32_t size);

    FileHandle* file_;
    char path_[260];
    const unsigned char* memory_;
    unsigned int memorySize_;
    PackTableEntry* table_;
    int count_;
    unsigned char* run_;
    int runFirst_;
    int runEnd_;
    unsigned char* slot_[PACK_SLOTS];
    int slotEntry_[PACK_SLOTS];
};

// The bytes of a resource in a loaded module; they belong to the module.
class ResourceBlob {
public:
    ResourceBlob() : data_(nullptr), size_(0) {}
    // A missing resource gives null and size 0.
    void load(HINSTANCE__* module, int id, const char* typeName);
    const unsigned char* data() const { return data_; }
    unsigned int size() const { return size_; }

private:
    const unsigned char* data_;
    unsigned int size_;
};
