// Pack archives built here entry by entry, read from disk and from memory;
// damaged headers and tables fail to open instead of being trusted.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/chunk_codec.h"
#include "core/file_system.h"
#include "core/pack_archive.h"
#include "tests/support/fixtures.h"

namespace {

// Builds pack archives in memory with known contents and opens them from a file and from a buffer,
// to check loading, decoding and refusal. A test plans its entries, buildPack turns them into
// bytes and offsets, and put32 then damages single header or table words where a test needs it.
// Reading follows a fixed order: open checks the header and table, readEntries loads a span of
// entries, and only then do entryData and extract have anything to give. open and readEntries
// return 0 on success and 1 on failure, while extract returns the decoded size, 0 or -1.
typedef std::vector<unsigned char> Bytes;

// The phrase is 19 characters long, so the bytes repeat every 19 and compress well. The seed
// shifts the starting point: seed 1 begins with the "a" of "pack". Entries with neighbouring seeds
// therefore differ from their first byte, and a mix-up between them shows.
Bytes textBytes(size_t n, int seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>("pack archive entry "[(i + seed) % 19]);
    return b;
}

// Writes v with its lowest byte first. A position without room for all four bytes leaves the
// buffer as it was, so an edit must lie inside the file to have an effect.
void put32(Bytes& b, size_t at, uint32_t v) {
    if (at + 4 > b.size()) return;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// One entry of an archive laid out here: its bytes and how they are stored.
struct PlannedEntry {
    Bytes raw;
    int compression;  // PACK_STORED, 0 to 9, PACK_LZSS
    // Stored unchanged as the fourth word of the table record; it has no influence on how the
    // entry is laid out.
    int userValue;
    // The entry's offset is padded up to a multiple of this. It is used as a divisor, so it must
    // not be zero.
    unsigned alignment;
    size_t trailing;  // extra non-zero bytes counted in the stored size
};

// The finished archive with the positions the tests need later: where each entry's stored bytes
// begin, and where the table begins, so that a record can be edited at tableOffset + 16 * index.
struct Built {
    Bytes file;
    std::vector<uint32_t> offsets;
    size_t tableOffset;
};

// Lays out an archive as the pack writer does: header block, aligned entries,
// the table at the next multiple of 2,048, optionally the time table.
Built buildPack(const std::vector<PlannedEntry>& entries, bool times = false) {
    Built b;
    b.file.assign(PACK_HEADER_BLOCK, 0);
    std::vector<uint32_t> sizes;
    for (const PlannedEntry& s : entries) {
        while (b.file.size() % s.alignment) b.file.push_back(0);
        Bytes stored;
        if (s.compression == PACK_STORED) {
            stored = s.raw;
        } else {
            // The buffer has room for the chunk header and as many bytes as the source, so the
            // planned contents must not grow when packed. The returned size includes the header
            // and cuts off the unused rest.
            stored.assign(s.raw.size() + CHUNK_HEADER_SIZE, 0);
            int n = s.compression == PACK_LZSS
                        ? LzssEncoder().encode(stored.data(), s.raw.data(), static_cast<unsigned>(s.raw.size()))
                        : ZlibChunkCodec().compress(stored.data(), s.raw.data(), static_cast<unsigned>(s.raw.size()),
                                                    s.compression);
            stored.resize(n);
        }
        // Appended before the size is noted, so the table counts these bytes as part of the entry
        // although the chunk ends before them. Sixteen of them run from 0x80 to 0x8F.
        for (size_t i = 0; i < s.trailing; ++i) stored.push_back(static_cast<unsigned char>(0x80 + i));
        b.offsets.push_back(static_cast<uint32_t>(b.file.size()));
        sizes.push_back(static_cast<uint32_t>(stored.size()));
        b.file.insert(b.file.end(), stored.begin(), stored.end());
    }
    while (b.file.size() % PACK_ALIGNMENT) b.file.push_back(0);
    b.tableOffset = b.file.size();
    // Four bytes are copied, so the string's terminating zero belongs to the signature. The
    // table's offset follows at byte 8 and the entry count at byte 12.
    std::memcpy(b.file.data(), "KIB", 4);
    put32(b.file, 8, static_cast<uint32_t>(b.tableOffset));
    put32(b.file, 12, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t at = b.file.size();
        b.file.resize(at + 16);
        // A record is 16 bytes: offset, stored size, compression and user value, four bytes each.
        // The size is that of the packed bytes with any trailing ones, not the unpacked size.
        put32(b.file, at, b.offsets[i]);
        put32(b.file, at + 4, sizes[i]);
        put32(b.file, at + 8, static_cast<uint32_t>(entries[i].compression));
        put32(b.file, at + 12, static_cast<uint32_t>(entries[i].userValue));
    }
    // Twelve filler bytes per entry, 36 for three entries. They follow the last record directly,
    // so the file no longer ends where the table does.
    if (times) b.file.insert(b.file.end(), 12 * entries.size(), 0x07);
    return b;
}

// Removes what an earlier run left under the name, then writes the bytes anew and returns the
// path. Empty input still leaves a file, of length zero, which the damaged cases rely on.
std::string writePack(const char* name, const Bytes& bytes) {
    std::string path = lmtest::scratchPath(name);
    deleteFile(path.c_str(), 0);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
    return path;
}

// One entry for each way of storing: zlib at level 6, LZSS, and raw bytes. The last is aligned to
// 32 instead of 2,048, so it follows its neighbour closely.
std::vector<PlannedEntry> threeEntries() {
    return {
        {textBytes(70000, 1), 6, 11, 2048, 0},
        {textBytes(5000, 2), PACK_LZSS, 0, 2048, 0},
        {textBytes(300, 3), PACK_STORED, 33, 32, 0},
    };
}

// Loads all entries as one span, then compares each with its plan. An ASSERT that fails here ends
// only this helper; the calling test goes on with its next statement.
void expectEntries(PackArchive& pack, const std::vector<PlannedEntry>& entries) {
    ASSERT_EQ(pack.count(), int(entries.size()));
    ASSERT_EQ(pack.readEntries(0, pack.count(), 0), 0);
    for (int i = 0; i < pack.count(); ++i) {
        SCOPED_TRACE(i);
        const PlannedEntry& s = entries[i];
        EXPECT_EQ(pack.entry(i)->compression, s.compression);
        EXPECT_EQ(pack.entry(i)->userValue, s.userValue);
        // Raw entries are compared where they were loaded, because extract does no copying for
        // PACK_STORED and returns 0.
        if (s.compression == PACK_STORED) {
            ASSERT_NE(pack.entryData(i), nullptr);
            EXPECT_EQ(std::memcmp(pack.entryData(i), s.raw.data(), s.raw.size()), 0);
            continue;
        }
        Bytes out(s.raw.size());
        EXPECT_EQ(pack.extract(i, out.data(), static_cast<unsigned>(out.size()), s.compression), int(s.raw.size()));
        EXPECT_TRUE(out == s.raw);
    }
}

TEST(PackArchive, EntriesReadBackFromDiskAndMemory) {
    std::vector<PlannedEntry> entries = threeEntries();
    Built built = buildPack(entries, true);
    std::string path = writePack("pack_three.dat", built.file);
    PackArchive disk;
    ASSERT_EQ(disk.open(path.c_str()), 0);
    expectEntries(disk, entries);
    PackArchive memory;
    ASSERT_EQ(memory.open(built.file.data(), static_cast<unsigned>(built.file.size())), 0);
    expectEntries(memory, entries);
    // The raw entry at a 32-byte alignment sits right after the LZSS chunk.
    EXPECT_EQ(built.offsets[2] % 32, 0u);
    // The unsigned difference also catches an overlap: an offset before the end of entry 1 would
    // wrap to a huge number and fail the comparison.
    EXPECT_LT(built.offsets[2] - (built.offsets[1] + memory.entry(1)->storedSize), 32u);
}

// The count 0xFFFFFFFF is a special case: open succeeds with no entries, while other counts too
// large for the table make it fail. Reading entry 0 is then out of range.
TEST(PackArchive, CountWithAllBitsSetIsAnEmptyArchive) {
    Built built = buildPack(threeEntries());
    put32(built.file, 12, 0xFFFFFFFFu);
    PackArchive pack;
    ASSERT_EQ(pack.open(built.file.data(), static_cast<unsigned>(built.file.size())), 0);
    EXPECT_EQ(pack.count(), 0);
    EXPECT_EQ(pack.readEntries(0, 1, 0), 1);
    EXPECT_EQ(pack.entryData(0), nullptr);
}

TEST(PackArchive, ExtractUsesTheCallersMethodOnly) {
    std::vector<PlannedEntry> entries = threeEntries();
    Built built = buildPack(entries);
    PackArchive pack;
    ASSERT_EQ(pack.open(built.file.data(), static_cast<unsigned>(built.file.size())), 0);
    Bytes out(70000, 0xEE);
    EXPECT_EQ(pack.extract(0, out.data(), 70000, 6), -1);  // nothing loaded yet
    ASSERT_EQ(pack.readEntries(0, 1, 0), 0);
    // The method passed in decides, not the one in the table. PACK_STORED and 11, which lies above
    // the zlib levels, decode nothing and return 0 without touching the buffer.
    EXPECT_EQ(pack.extract(0, out.data(), 70000, PACK_STORED), 0);
    EXPECT_EQ(pack.extract(0, out.data(), 70000, 11), 0);
    // Checked before the next calls, which may write to the buffer.
    EXPECT_EQ(out, Bytes(70000, 0xEE));
    EXPECT_EQ(pack.extract(0, out.data(), 69999, 6), -1);  // does not fit
    // Level 9 decodes what level 6 packed, since a zlib level matters only when compressing.
    EXPECT_EQ(pack.extract(0, out.data(), 70000, 9), 70000);
}

TEST(PackArchive, TrailingBytesAfterAChunkAreIgnored) {
    std::vector<PlannedEntry> entries = {{textBytes(4000, 5), 6, 0, 2048, 16}, {textBytes(900, 6), PACK_LZSS, 0, 64, 16}};
    Built built = buildPack(entries);
    PackArchive pack;
    ASSERT_EQ(pack.open(built.file.data(), static_cast<unsigned>(built.file.size())), 0);
    expectEntries(pack, entries);
}

TEST(PackArchive, SlotsKeepSingleEntriesBesideTheSharedRun) {
    std::vector<PlannedEntry> entries;
    for (int i = 0; i < 11; ++i) entries.push_back({textBytes(100 + i, i), PACK_STORED, i, 2048, 0});
    Built built = buildPack(entries);
    PackArchive pack;
    ASSERT_EQ(pack.open(built.file.data(), static_cast<unsigned>(built.file.size())), 0);
    // The third argument chooses the place: 0 loads the span into the shared run, 1 puts a single
    // entry in a slot of its own. Entries 0 and 1 now share the run and entry 2 has a slot.
    ASSERT_EQ(pack.readEntries(0, 2, 0), 0);
    ASSERT_EQ(pack.readEntries(2, 3, 1), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(pack.entryData(i), nullptr) << i;
        EXPECT_EQ(std::memcmp(pack.entryData(i), entries[i].raw.data(), entries[i].raw.size()), 0) << i;
    }
    EXPECT_EQ(pack.entryData(3), nullptr);
    // Entry 2 is held by a slot: asking for it again reads nothing.
    EXPECT_EQ(pack.readEntries(2, 3, 0), 0);
    // Had entry 2 been loaded into the run again, it would have replaced entries 0 and 1.
    EXPECT_NE(pack.entryData(0), nullptr);
    // Eight slots fill up; the ninth single entry goes to the shared run.
    for (int i = 3; i < 10; ++i) ASSERT_EQ(pack.readEntries(i, i + 1, 1), 0);
    // Entries 2 to 9 occupy the eight slots, so entry 10 replaces the run that held entries 0 and
    // 1, even though a slot was asked for.
    ASSERT_EQ(pack.readEntries(10, 11, 1), 0);
    EXPECT_EQ(pack.entryData(0), nullptr);
    for (int i = 2; i < 11; ++i) {
        ASSERT_NE(pack.entryData(i), nullptr) << i;
        EXPECT_EQ(std::memcmp(pack.entryData(i), entries[i].raw.data(), entries[i].raw.size()), 0) << i;
    }
    // Slots outlive close; freeSlots empties them.
    pack.close();
    EXPECT_EQ(pack.count(), 0);
    pack.freeSlots();
    ASSERT_EQ(pack.open(built.file.data(), static_cast<unsigned>(built.file.size())), 0);
    EXPECT_EQ(pack.entryData(2), nullptr);
}

TEST(PackArchive, DamagedArchivesFailToOpen) {
    Built good = buildPack(threeEntries());
    const size_t table = good.tableOffset;
    struct Case {
        const char* what;
        Bytes file;
    };
    // Works on a fresh copy each time, so every edited case has exactly one wrong word.
    auto edit = [&](size_t at, uint32_t value) {
        Bytes b = good.file;
        put32(b, at, value);
        return b;
    };
    // Records start at table + 16 * index, so table + 16 is entry 1's offset and table + 4 is
    // entry 0's size. Some values are picked to wrap in 32 bits: 0x10000000 records of 16 bytes
    // come to 2^32, which is 0, and 0xFFFFFFF0 plus the 48 bytes of three records gives 0x20. A
    // check that added or multiplied in 32 bits would accept them.
    std::vector<Case> cases = {
        {"empty file", Bytes()},
        {"shorter than a header", Bytes(good.file.begin(), good.file.begin() + 20)},
        {"truncated before the table", Bytes(good.file.begin(), good.file.begin() + table + 8)},
        {"count past the table", edit(12, 4)},
        {"count of 2^28", edit(12, 0x10000000u)},
        {"table offset past the end", edit(8, static_cast<uint32_t>(good.file.size()))},
        {"table offset wrapping", edit(8, 0xFFFFFFF0u)},
        {"entry offset past the end", edit(table + 16, static_cast<uint32_t>(good.file.size()))},
        {"entry size past the end", edit(table + 4, static_cast<uint32_t>(good.file.size()))},
        {"entry offset + size wrapping", edit(table + 4, 0xFFFFFFFFu)},
        {"offset with the top bit set", edit(table + 32, 0x80000000u)},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        std::string path = writePack(("pack_bad_" + std::to_string(i) + ".dat").c_str(), c.file);
        PackArchive disk;
        EXPECT_EQ(disk.open(path.c_str()), 1);
        EXPECT_EQ(disk.count(), 0);
        EXPECT_EQ(disk.readEntries(0, 1, 0), 1);
        // The zero-length case is tried from disk only.
        if (!c.file.empty()) {
            PackArchive memory;
            EXPECT_EQ(memory.open(c.file.data(), static_cast<unsigned>(c.file.size())), 1);
            EXPECT_EQ(memory.count(), 0);
        }
    }
    PackArchive missing;
    EXPECT_EQ(missing.open(lmtest::scratchPath("pack_missing.dat").c_str()), 1);
}

TEST(PackArchive, SpansMustHoldEveryEntryInThem) {
    Built built = buildPack(threeEntries());
    // Entry 1 claims to start before entry 0: a span 0..1 would not hold it.
    put32(built.file, built.tableOffset + 16, 100);
    PackArchive pack;
    ASSERT_EQ(pack.open(built.file.data(), static_cast<unsigned>(built.file.size())), 0);
    // The archive opens, because offset 100 plus the size still lies within the file; only the
    // span across both entries is refused. The calls below try a negative start, an empty span and
    // an end past the count, and then entry 2 alone, which loads.
    EXPECT_EQ(pack.readEntries(0, 2, 0), 1);
    EXPECT_EQ(pack.readEntries(-1, 1, 0), 1);
    EXPECT_EQ(pack.readEntries(2, 2, 0), 1);
    EXPECT_EQ(pack.readEntries(2, 4, 0), 1);
    EXPECT_EQ(pack.readEntries(2, 3, 0), 0);
    // A damaged chunk inside a sound archive fails to decode, nothing more.
    ASSERT_EQ(pack.readEntries(0, 1, 1), 0);
    Bytes out(70000);
    EXPECT_EQ(pack.extract(0, out.data(), 70000, 6), 70000);
    Bytes broken = built.file;
    // Flips bits in 40 bytes of entry 0's chunk. Opening and loading do not decode, so both still
    // succeed and the damage first shows in extract.
    for (size_t i = built.offsets[0] + 20; i < built.offsets[0] + 60; ++i) broken[i] ^= 0x5A;
    PackArchive bad;
    ASSERT_EQ(bad.open(broken.data(), static_cast<unsigned>(broken.size())), 0);
    ASSERT_EQ(bad.readEntries(0, 1, 0), 0);
    EXPECT_EQ(bad.extract(0, out.data(), 70000, 6), -1);
}

TEST(ResourceBlob, FindsModuleResourcesAndMissesQuietly) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    ResourceBlob version;
    version.load(kernel, 1, MAKEINTRESOURCEA(16));  // the version record
    ASSERT_NE(version.data(), nullptr);
    ASSERT_GT(version.size(), 40u);
    // The record begins with its own length as a 16-bit little-endian number. Two more 16-bit
    // fields follow, so the UTF-16 key starts at byte 6; its 15 characters take 30 bytes.
    uint16_t length = static_cast<uint16_t>(version.data()[0] | (version.data()[1] << 8));
    EXPECT_LE(length, version.size());
    EXPECT_EQ(std::memcmp(version.data() + 6, L"VS_VERSION_INFO", 30), 0);
    ResourceBlob missing;
    missing.load(nullptr, 135, "Binary");
    EXPECT_EQ(missing.data(), nullptr);
    EXPECT_EQ(missing.size(), 0u);
}

}  // namespace
