/*
 * Packs a block of bytes behind a 16-byte header and unpacks it again, through zlib or through an
 * LZSS coder built on a ring and search trees. Both compressors write coded data straight into the
 * caller's buffer and start over with a raw copy when it grows too long, so the source must stay
 * intact and must not overlap the output. Both decoders go through readHeader first, and their
 * later size arithmetic relies on its checks. The LZSS encoder and decoder must agree on ring
 * size, start position and zero filling, or matches would name the wrong bytes.
 */
#include "core/chunk_codec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/byte_order.h"

namespace {

// Keeps length plus header within a positive int, the type in which chunk sizes are returned.
const unsigned int MAX_CHUNK_SOURCE = 0x7FFFFFFFu - CHUNK_HEADER_SIZE;

// Fills the ChunkHeader layout byte by byte, so out needs no alignment and the host's byte order
// does not matter.
void writeHeader(unsigned char* out, uint32_t method, uint32_t rawSize) {
    out[0] = 'K';
    out[1] = 'I';
    out[2] = 'B';
    out[3] = 0;
    writeLe32(out + 4, method);
    writeLe32(out + 8, rawSize);
    writeLe32(out + 12, 0);
}

// Also the fallback of both compressors, overwriting any header and coded bytes already in out. A
// zero length gives a bare header and 16.
int storeChunk(unsigned char* out, const void* source, unsigned int length) {
    writeHeader(out, CHUNK_STORED, length);
    if (length) std::memcpy(out + CHUNK_HEADER_SIZE, source, length);
    return static_cast<int>(length) + CHUNK_HEADER_SIZE;
}

// Reads the header of a chunk to be decoded into capacity bytes; false when the
// chunk is too short to hold a header or expands to more than the capacity.
bool readHeader(const void* chunk, unsigned int chunkSize, unsigned int capacity, uint32_t* method,
                uint32_t* rawSize) {
    // Besides rejecting short chunks, this keeps chunkSize - CHUNK_HEADER_SIZE from wrapping below
    // zero in the callers.
    if (!chunk || chunkSize < static_cast<unsigned int>(CHUNK_HEADER_SIZE)) return false;
    const unsigned char* p = static_cast<const unsigned char*>(chunk);
    *method = readLe32(p + 4);
    *rawSize = readLe32(p + 8);
    return *rawSize <= capacity;
}

int copyStored(void* destination, const void* chunk, unsigned int chunkSize, uint32_t rawSize) {
    // readHeader has checked the raw size against the destination; this checks it against the data
    // present. Bytes after the raw size are ignored.
    if (rawSize > chunkSize - CHUNK_HEADER_SIZE) return -1;
    if (rawSize) std::memcpy(destination, static_cast<const unsigned char*>(chunk) + CHUNK_HEADER_SIZE, rawSize);
    return static_cast<int>(rawSize);
}

// The LZSS window: a 4096-byte ring, matches of 3 to 18 bytes.
const int RING = 4096;
// The longest match that fits the code: four bits hold 0 to 15, and 3 is added, giving 18.
const int LOOKAHEAD = 18;
// A match costs two bytes, so one of up to two bytes is sent as literals instead.
const int THRESHOLD = 2;
// The index just past the ring. lson, rson and dad each have a slot there, so links can be written
// through NONE without a test.
const int NONE = RING;
// Position 4078: the first 18 bytes of lookahead fill the ring exactly to its end, and the next
// byte goes to position 0.
const int RING_START = RING - LOOKAHEAD;

// Ring with guard bytes mirroring its start, and binary search trees over the
// ring positions: one tree per first byte, rooted at rson[RING + 1 + byte].
struct LzssTrees {
    // The 17 guard bytes let a comparison starting at position 4095 run through 18 bytes without
    // wrapping the index.
    unsigned char text[RING + LOOKAHEAD - 1];
    int lson[RING + 1];
    int rson[RING + 257];
    int dad[RING + 1];
    int matchPosition;
    int matchLength;

    void init() {
        std::memset(text, 0, sizeof text);
        // Only the roots and dad need a start value, as insert sets a node's own child links. A
        // dad of NONE marks a position that is in no tree.
        for (int i = RING + 1; i <= RING + 256; ++i) rson[i] = NONE;
        for (int i = 0; i < RING; ++i) dad[i] = NONE;
        matchPosition = 0;
        matchLength = 0;
    }

    // Inserts position r and finds the longest match for the bytes there; an
    // older position with a full match leaves the tree for r.
    void insert(int r) {
        // A root has only a right child, so the walk must begin to the right. The root already
        // stands for the first byte, which is why comparisons start at index 1.
        int cmp = 1;
        const unsigned char* key = &text[r];
        int p = RING + 1 + key[0];
        rson[r] = lson[r] = NONE;
        matchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (rson[p] != NONE) {
                    p = rson[p];
                } else {
                    rson[p] = r;
                    dad[r] = p;
                    return;
                }
            } else {
                if (lson[p] != NONE) {
                    p = lson[p];
                } else {
                    lson[p] = r;
                    dad[r] = p;
                    return;
                }
            }
            int i = 1;
            for (; i < LOOKAHEAD; ++i)
                if ((cmp = key[i] - text[p + i]) != 0) break;
            // Only a longer match replaces the best one, so among equal lengths the first met on
            // the way down stays.
            if (i > matchLength) {
                matchPosition = p;
                if ((matchLength = i) >= LOOKAHEAD) break;
            }
        }
        // All 18 bytes are equal, so r can take over p's parent and children without changing the
        // tree's order. The newer position also stays in the ring longer.
        dad[r] = dad[p];
        lson[r] = lson[p];
        rson[r] = rson[p];
        dad[lson[p]] = r;
        dad[rson[p]] = r;
        if (rson[dad[p]] == p) rson[dad[p]] = r;
        else lson[dad[p]] = r;
        dad[p] = NONE;
    }

    void remove(int p) {
        // Positions that were replaced by a full match, or never inserted, have nothing to unlink.
        if (dad[p] == NONE) return;
        int q;
        if (rson[p] == NONE) {
            q = lson[p];
        } else if (lson[p] == NONE) {
            q = rson[p];
        } else {
            // With two children, the node's place goes to the largest node of its left subtree,
            // which keeps the order. If the left child has no right child, it is that node and
            // moves up with its own left subtree.
            q = lson[p];
            if (rson[q] != NONE) {
                do q = rson[q];
                while (rson[q] != NONE);
                // The left child of q must be handed to q's parent before lson[q] is overwritten
                // with that of p.
                rson[dad[q]] = lson[q];
                dad[lson[q]] = dad[q];
                lson[q] = lson[p];
                dad[lson[p]] = q;
            }
            rson[q] = rson[p];
            dad[rson[p]] = q;
        }
        dad[q] = dad[p];
        if (rson[dad[p]] == p) rson[dad[p]] = q;
        else lson[dad[p]] = q;
        dad[p] = NONE;
    }
};

}  // namespace

ZlibChunkCodec::ZlibChunkCodec() : inPiece_(32768), outPiece_(32768) {}

int ZlibChunkCodec::compress(unsigned char* out, const void* source, unsigned int length, int level) {
    if (length > MAX_CHUNK_SOURCE) return -1;
    if (level > 8) level = 8;
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (deflateInit(&stream, level) != Z_OK) return -1;

    // The stream only pays when it is more than a header shorter than the
    // source, so it never needs more room than that.
    const unsigned int limit = length > static_cast<unsigned int>(CHUNK_HEADER_SIZE) ? length - CHUNK_HEADER_SIZE : 0;
    const unsigned char* in = static_cast<const unsigned char*>(source);
    unsigned char* data = out + CHUNK_HEADER_SIZE;
    unsigned int fed = 0, produced = 0;
    int flush = Z_NO_FLUSH;
    bool pays = true;
    for (;;) {
        // A source of 40000 bytes goes in as 32768 and then 7232 with Z_FINISH. One of exactly
        // 32768 gets a further, empty piece to carry Z_FINISH.
        if (stream.avail_in == 0 && flush != Z_FINISH) {
            unsigned int rest = length - fed;
            unsigned int piece = rest >= inPiece_ ? inPiece_ : rest;
            flush = rest >= inPiece_ ? Z_NO_FLUSH : Z_FINISH;
            stream.next_in = const_cast<unsigned char*>(in + fed);
            stream.avail_in = piece;
            fed += piece;
        }
        // For 100 source bytes the limit is 84: a stream of 83 gives a chunk of 99, while reaching
        // 84 means storing. Sources of up to 16 bytes have limit 0 and are stored at once.
        if (produced >= limit) {
            pays = false;
            break;
        }
        unsigned int room = std::min(outPiece_, limit - produced);
        stream.next_out = data + produced;
        stream.avail_out = room;
        int rc = deflate(&stream, flush);
        produced += room - stream.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK) {
            deflateEnd(&stream);
            return -1;
        }
    }
    int ended = deflateEnd(&stream);
    // A stream left unfinished on purpose makes deflateEnd report Z_DATA_ERROR.
    if (pays && ended != Z_OK) return -1;
    if (!pays || produced >= limit) return storeChunk(out, source, length);
    writeHeader(out, CHUNK_ZLIB, length);
    return static_cast<int>(produced) + CHUNK_HEADER_SIZE;
}

int ZlibChunkCodec::decompress(void* destination, unsigned int capacity, const void* chunk, unsigned int chunkSize) {
    uint32_t method, rawSize;
    if (!readHeader(chunk, chunkSize, capacity, &method, &rawSize)) return -1;
    if (!(method & CHUNK_ZLIB)) return copyStored(destination, chunk, chunkSize, rawSize);
    // The size is returned as an int, where a larger value would look like a failure.
    if (rawSize > 0x7FFFFFFFu) return -1;

    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK) return -1;
    const unsigned char* in = static_cast<const unsigned char*>(chunk) + CHUNK_HEADER_SIZE;
    unsigned int inLeft = chunkSize - CHUNK_HEADER_SIZE;
    unsigned char spare;  // zlib wants an output pointer even for no room
    unsigned char* dst = destination ? static_cast<unsigned char*>(destination) : &spare;
    unsigned int produced = 0;
    auto feed = [&]() {
        unsigned int piece = std::min(inPiece_, inLeft);
        stream.next_in = const_cast<unsigned char*>(in);
        stream.avail_in = piece;
        in += piece;
        inLeft -= piece;
    };
    for (;;) {
        if (stream.avail_in == 0 && inLeft > 0) feed();
        // Room never exceeds what the header promised. Once it is 0, inflate can still read the
        // stream's trailer and report its end.
        unsigned int room = std::min(outPiece_, rawSize - produced);
        stream.next_out = destination ? dst + produced : dst;
        stream.avail_out = room;
        int rc = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc == Z_OK) continue;
        if (rc == Z_DATA_ERROR) {
            // Skip the damage up to the next flush point, looking through
            // further pieces of input while there are any.
            int synced = inflateSync(&stream);
            // inflateSync may be called again with more input until it finds a flush point, so one
            // split between two pieces is not missed.
            while (synced != Z_OK && inLeft > 0) {
                feed();
                synced = inflateSync(&stream);
            }
            if (synced == Z_OK) continue;
        }
        // Truncated input, more output than the raw size, or an error that
        // cannot be skipped.
        inflateEnd(&stream);
        return -1;
    }
    if (inflateEnd(&stream) != Z_OK) return -1;
    return static_cast<int>(produced);
}

int LzssEncoder::encode(unsigned char* out, const void* source, unsigned int length) {
    if (length > MAX_CHUNK_SOURCE) return -1;
    writeHeader(out, CHUNK_LZSS, length);
    if (length == 0) return 0;

    // Owned by a pointer so that the early returns to storeChunk free it too.
    std::unique_ptr<LzssTrees> trees(new LzssTrees);
    LzssTrees& t = *trees;
    t.init();
    const unsigned char* src = static_cast<const unsigned char*>(source);
    unsigned int next = 0;  // next source byte to take into the ring
    int r = RING_START, s = 0;
    int ahead = 0;
    while (ahead < LOOKAHEAD && next < length) t.text[r + ahead++] = src[next++];
    // Enters the 18 positions before the data, which start with zeros, so that a source opening
    // with zeros can match at once.
    for (int i = 1; i <= LOOKAHEAD; ++i) t.insert(r - i);
    t.insert(r);

    // A coded stream as long as the source is stored instead, so the coded
    // bytes never need more room than the source.
    unsigned char* data = out + CHUNK_HEADER_SIZE;
    unsigned int coded = 0;
    unsigned char group[1 + 8 * 2];
    int groupSize = 1;
    unsigned int mask = 1;
    group[0] = 0;
    auto flushGroup = [&]() -> bool {
        // Tested before copying, so the coded bytes stay below length. Three literals would take 4
        // bytes with their flags, so a 3-byte source is stored.
        if (coded + groupSize >= length) return false;
        std::memcpy(data + coded, group, groupSize);
        coded += groupSize;
        group[0] = 0;
        groupSize = 1;
        mask = 1;
        return true;
    };

    do {
        // Near the end of the source, the ring beyond the lookahead holds old bytes that a match
        // must not count.
        if (t.matchLength > ahead) t.matchLength = ahead;
        if (t.matchLength <= THRESHOLD) {
            t.matchLength = 1;
            // A set bit marks a literal, a clear one a position and length pair. Eight equal
            // letters become flags 0x01, the letter, then 0xEE 0xF4 for 7 bytes from position
            // 4078: 4 coded bytes, a chunk of 20.
            group[0] |= mask;
            group[groupSize++] = t.text[r];
        } else {
            // Position 0x123 with length 5 becomes 0x23 0x12: the low eight position bits, then
            // the top four beside length - 3.
            group[groupSize++] = static_cast<unsigned char>(t.matchPosition);
            group[groupSize++] =
                static_cast<unsigned char>(((t.matchPosition >> 4) & 0xF0) | (t.matchLength - (THRESHOLD + 1)));
        }
        mask <<= 1;
        if (mask == 0x100 && !flushGroup()) return storeChunk(out, source, length);
        // Kept in a local because each insert below overwrites matchLength with the next
        // position's result.
        int step = t.matchLength;
        int i = 0;
        for (; i < step && next < length; ++i) {
            // s is the oldest position and must leave its tree before its text changes, as the
            // tree's order depends on that text.
            t.remove(s);
            unsigned char c = src[next++];
            t.text[s] = c;
            if (s < LOOKAHEAD - 1) t.text[s + RING] = c;
            s = (s + 1) & (RING - 1);
            r = (r + 1) & (RING - 1);
            t.insert(r);
        }
        // With the source used up, the window still slides but the lookahead shrinks; the outer
        // loop ends when it is empty.
        for (; i < step; ++i) {
            t.remove(s);
            s = (s + 1) & (RING - 1);
            r = (r + 1) & (RING - 1);
            if (--ahead) t.insert(r);
        }
    } while (ahead > 0);
    if (groupSize > 1 && !flushGroup()) return storeChunk(out, source, length);
    return static_cast<int>(coded) + CHUNK_HEADER_SIZE;
}

int LzssDecoder::decode(void* destination, unsigned int capacity, const void* chunk, unsigned int chunkSize) {
    uint32_t method, rawSize;
    if (!readHeader(chunk, chunkSize, capacity, &method, &rawSize)) return -1;
    if (!(method & CHUNK_LZSS)) return copyStored(destination, chunk, chunkSize, rawSize);
    if (rawSize > 0x7FFFFFFFu) return -1;

    unsigned char ring[RING];
    // Early matches may name ring positions not yet written, so the zeros must equal those in the
    // encoder's ring.
    std::memset(ring, 0, sizeof ring);
    int r = RING_START;
    const unsigned char* in = static_cast<const unsigned char*>(chunk) + CHUNK_HEADER_SIZE;
    const unsigned char* end = static_cast<const unsigned char*>(chunk) + chunkSize;
    unsigned char* out = static_cast<unsigned char*>(destination);
    uint32_t pos = 0;
    // The stream has no end marker: the raw size ends it. Running out of data
    // before that is a damaged chunk.
    while (pos < rawSize) {
        if (in >= end) return -1;
        unsigned int flags = *in++;
        for (int bit = 0; bit < 8 && pos < rawSize; ++bit, flags >>= 1) {
            if (flags & 1) {
                if (in >= end) return -1;
                unsigned char c = *in++;
                out[pos++] = c;
                ring[r] = c;
                r = (r + 1) & (RING - 1);
            } else {
                if (end - in < 2) return -1;
                int position = in[0] | ((in[1] & 0xF0) << 4);
                int count = (in[1] & 0x0F) + THRESHOLD + 1;
                in += 2;
                // Byte by byte, since a match may run into bytes it is just producing: starting
                // one position before r, it repeats the last byte count times.
                for (int k = 0; k < count && pos < rawSize; ++k) {
                    unsigned char c = ring[(position + k) & (RING - 1)];
                    out[pos++] = c;
                    ring[r] = c;
                    r = (r + 1) & (RING - 1);
                }
            }
        }
    }
    return static_cast<int>(rawSize);
}

int xorScramble(void* buffer, unsigned int length, uint32_t key) {
    unsigned char* p = static_cast<unsigned char*>(buffer);
    unsigned int words = length / 4;
    // With key 0x11223344 and 6 bytes, the word is combined with 44 33 22 11 in byte order and the
    // last two bytes with 44 33.
    for (unsigned int i = 0; i < words; ++i, p += 4) writeLe32(p, readLe32(p) ^ key);
    for (unsigned int i = 0; i < length % 4; ++i) p[i] ^= static_cast<unsigned char>(key >> (8 * i));
    return 0;
}
