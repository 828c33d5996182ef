// Compressed chunks: a 16-byte ChunkHeader followed by the data, stored raw, as
// an LZSS stream or as a zlib stream. The chunk size (header included) is not in
// the header; whoever stores a chunk records it.
//
// Writing:  out must hold length + CHUNK_HEADER_SIZE bytes (never more is used).
//   ZlibChunkCodec().compress(out, src, length, level) -> chunk size, or -1
//   LzssEncoder().encode(out, src, length)             -> chunk size, 0 for length 0
//   Both fall back to a CHUNK_STORED chunk when compression does not pay.
// Reading:  the header's raw size tells how much the chunk expands to.
//   ZlibChunkCodec().decompress(dst, capacity, chunk, chunkSize) -> bytes written, or -1
//   LzssDecoder::decode(dst, capacity, chunk, chunkSize)         -> raw size, or -1
//   Both read CHUNK_STORED chunks too. -1 when the raw size exceeds the capacity
//   or the chunk's data, or when the data is damaged. A zlib stream damaged in the
//   middle is resumed at its next flush point, so fewer bytes than the raw size
//   may come back.
#pragma once

#include <cstdint>

const int CHUNK_HEADER_SIZE = 16;

enum ChunkMethod { CHUNK_STORED = 0, CHUNK_LZSS = 1, CHUNK_ZLIB = 2 };

// File layout, little-endian.
struct ChunkHeader {
    char magic[4];  // "KIB\0"
    uint32_t method;
    uint32_t rawSize;
    uint32_t reserved;
};
static_assert(sizeof(ChunkHeader) == CHUNK_HEADER_SIZE, "chunk header is 16 bytes");

class ZlibChunkCodec {
public:
    ZlibChunkCodec();
    // Levels 9 and above are written as 8.
    int compress(unsigned char* out, const void* source, unsigned int length, int level);
    int decompress(void* destination, unsigned int capacity, const void* chunk, unsigned int chunkSize);

private:
    // zlib is fed and drained in pieces of these sizes.
    unsigned int inPiece_;
    unsigned int outPiece_;
};

class LzssEncoder {
public:
    int encode(unsigned char* out, const void* source, unsigned int length);
};

class LzssDecoder {
public:
    static int decode(void* destination, unsigned int capacity, const void* chunk, unsigned int chunkSize);
};

// XORs whole little-endian words with key, then the last 1 to 3 bytes with the
// key's low bytes. Applying it twice restores the data. Returns 0.
int xorScramble(void* buffer, unsigned int length, uint32_t key);

inline uint16_t swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
inline uint32_t swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
