/*
 * Reads an archive's table, then loads stored entries on request and passes them to a decoder. A
 * successful open comes first, then readEntries, which puts the bytes in a slot or in the shared
 * run; entryData and extract only look there and never read the source. A pointer from entryData
 * lasts until its buffer is replaced or freed. Both kinds of source meet in readBytes, so the code
 * above it need not know which is open.
 */
#include "core/pack_archive.h"

#include <windows.h>

#include <cstring>

#include "core/byte_order.h"
#include "core/chunk_codec.h"
#include "core/file_handle.h"

PackArchive::PackArchive()
    : file_(nullptr), memory_(nullptr), memorySize_(0), table_(nullptr), count_(0), run_(nullptr), runFirst_(-1),
      runEnd_(-1) {
    path_[0] = 0;
    for (int i = 0; i < PACK_SLOTS; ++i) {
        slot_[i] = nullptr;
        slotEntry_[i] = -1;
    }
}

PackArchive::~PackArchive() {
    close();
    freeSlots();
}

// The slots are left alone here: freeSlots empties them, so the destructor calls both. The memory
// block is only forgotten, as this class did not allocate it.
void PackArchive::close() {
    delete[] run_;
    run_ = nullptr;
    runFirst_ = runEnd_ = -1;
    delete[] table_;
    table_ = nullptr;
    count_ = 0;
    delete file_;
    file_ = nullptr;
    path_[0] = 0;
    memory_ = nullptr;
    memorySize_ = 0;
}

void PackArchive::freeSlots() {
    for (int i = 0; i < PACK_SLOTS; ++i) {
        delete[] slot_[i];
        slot_[i] = nullptr;
        slotEntry_[i] = -1;
    }
}

// Reads size bytes at offset of the archive; the caller has checked that they
// lie inside it. 1 when the file gives fewer.
int PackArchive::readBytes(void* out, uint32_t offset, uint32_t size) {
    if (memory_) {
        if (static_cast<uint64_t>(offset) + size > memorySize_) return 1;
        std::memcpy(out, memory_ + offset, size);
        return 0;
    }
    if (!file_) return 1;
    unsigned int got = 0;
    if (size == 0) return 0;
    if (file_->read(out, offset, size, &got) != 0 || got != size) return 1;
    return 0;
}

// count_ stays 0 until every entry has passed, so entry and readEntries refuse all indexes after a
// failure; open then calls close, which deletes a table_ left behind.
int PackArchive::readTable(unsigned int archiveSize) {
    unsigned char header[sizeof(PackHeader)];
    if (archiveSize < sizeof header || readBytes(header, 0, sizeof header) != 0) return 1;
    uint32_t tableOffset = readLe32(header + 8);
    uint32_t count = readLe32(header + 12);
    if (count == 0xFFFFFFFFu) return 0;  // no table
    // In 64 bits a huge count cannot wrap past the check: 0x10000000 entries of 16 bytes would
    // come to 0 in 32 bits. Passing it also keeps the products below and the cast to int in range.
    uint64_t tableEnd = tableOffset + static_cast<uint64_t>(count) * sizeof(PackTableEntry);
    if (tableEnd > archiveSize) return 1;
    if (count == 0) return 0;
    unsigned char* raw = new unsigned char[count * sizeof(PackTableEntry)];
    if (readBytes(raw, tableOffset, count * sizeof(PackTableEntry)) != 0) {
        delete[] raw;
        return 1;
    }
    table_ = new PackTableEntry[count];
    int bad = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* p = raw + i * sizeof(PackTableEntry);
        PackTableEntry& e = table_[i];
        e.offset = readLe32(p);
        e.storedSize = readLe32(p + 4);
        e.compression = static_cast<int32_t>(readLe32(p + 8));
        e.userValue = static_cast<int32_t>(readLe32(p + 12));
        if (static_cast<uint64_t>(e.offset) + e.storedSize > archiveSize) bad = 1;
    }
    delete[] raw;
    if (bad) return 1;
    count_ = static_cast<int>(count);
    return 0;
}

int PackArchive::open(const char* path) {
    close();
    file_ = new FileHandle(path);
    if (file_->open(FileHandle::READ) != 0 || readTable(file_->size()) != 0) {
        close();
        return 1;
    }
    std::strncpy(path_, path, sizeof path_ - 1);
    path_[sizeof path_ - 1] = 0;
    return 0;
}

// The block is used in place, so base must stay valid until close.
int PackArchive::open(const void* base, unsigned int size) {
    close();
    if (!base || size == 0) return 1;
    memory_ = static_cast<const unsigned char*>(base);
    memorySize_ = size;
    if (readTable(size) != 0) {
        close();
        return 1;
    }
    return 0;
}

const PackTableEntry* PackArchive::entry(int index) const {
    return index >= 0 && index < count_ ? &table_[index] : nullptr;
}

int PackArchive::readEntries(int first, int end, int toSlot) {
    if (first < 0 || end <= first || end > count_) return 1;
    // The span runs from the first entry's offset to the end of the last one,
    // and every entry in it must lie inside.
    uint64_t start = table_[first].offset;
    uint64_t stop = static_cast<uint64_t>(table_[end - 1].offset) + table_[end - 1].storedSize;
    for (int i = first; i < end; ++i)
        if (table_[i].offset < start || table_[i].offset + static_cast<uint64_t>(table_[i].storedSize) > stop) return 1;
    // Not negative, since the first entry begins at start and was found to end by stop. Offsets
    // 100 and 200 with sizes 50 and 30 give start 100, stop 230 and 130 bytes.
    uint32_t size = static_cast<uint32_t>(stop - start);

    int slot = -1;
    if (end - first == 1) {
        for (int i = 0; i < PACK_SLOTS; ++i)
            if (slotEntry_[i] == first && !toSlot) return 0;  // already held
        // When no slot is free, slot stays -1 and the entry goes to the run instead.
        if (toSlot)
            for (int i = 0; i < PACK_SLOTS && slot < 0; ++i)
                if (slotEntry_[i] < 0) slot = i;
    }
    unsigned char* buffer = new unsigned char[size ? size : 1];
    if (readBytes(buffer, static_cast<uint32_t>(start), size) != 0) {
        delete[] buffer;
        return 1;
    }
    // The old buffer is deleted only after the read has succeeded, so a failed read keeps what was
    // loaded.
    if (slot >= 0) {
        delete[] slot_[slot];
        slot_[slot] = buffer;
        slotEntry_[slot] = first;
    } else {
        delete[] run_;
        run_ = buffer;
        runFirst_ = first;
        runEnd_ = end;
    }
    return 0;
}

const unsigned char* PackArchive::entryData(int index) const {
    if (index < 0 || index >= count_) return nullptr;
    for (int i = 0; i < PACK_SLOTS; ++i)
        if (slotEntry_[i] == index && slot_[i]) return slot_[i];
    // In a run that starts at archive offset 100, an entry at offset 200 lies 100 bytes in.
    if (run_ && index >= runFirst_ && index < runEnd_) return run_ + (table_[index].offset - table_[runFirst_].offset);
    return nullptr;
}

// The method comes from the caller alone; the table's compression field is not consulted.
// PACK_STORED returns 0, so raw entries are taken through entryData.
int PackArchive::extract(int index, void* destination, unsigned int capacity, int method) {
    if (method < 0 || method > PACK_LZSS) return 0;
    const unsigned char* data = entryData(index);
    if (!data) return -1;
    unsigned int size = table_[index].storedSize;
    if (method == PACK_LZSS) return LzssDecoder::decode(destination, capacity, data, size);
    return ZlibChunkCodec().decompress(destination, capacity, data, size);
}

void ResourceBlob::load(HINSTANCE module, int id, const char* typeName) {
    data_ = nullptr;
    size_ = 0;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), typeName);
    if (!found) return;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded) return;
    data_ = static_cast<const unsigned char*>(LockResource(loaded));
    size_ = data_ ? SizeofResource(module, found) : 0;
}
