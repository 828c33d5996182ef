// Compressed chunks: both coders' round trips and fall-backs, hand-built LZSS
// streams, and damaged chunks that must fail (or recover) without overrunning.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/chunk_codec.h"

namespace {

// Checks the chunk coders by encoding generated data, inspecting the 16-byte header and decoding
// the result again. Sources come from seeded generators, so a failure repeats exactly on the next
// run. Coders and decoders write into buffers that end in guard bytes, and a changed guard byte
// reveals a write past the permitted end. Round trips go through zlibChunk or lzssChunk and then
// decodeGuarded; the tests of damaged, truncated or hand-built input alter or assemble chunk bytes
// first and expect either -1 or a bounded count. The last tests cover the XOR scramble and the
// byte swaps, which need no chunk.
typedef std::vector<unsigned char> Bytes;

const unsigned char GUARD = 0xCD;
const size_t GUARD_BYTES = 64;

// The output byte is the top byte of the 32-bit state, since the low bits of such a generator
// repeat in short cycles and could give a coder patterns to exploit. Unsigned overflow wraps, so
// the same seed gives the same bytes on any platform.
Bytes randomBytes(size_t n, uint32_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = static_cast<unsigned char>(seed >> 24);
    }
    return b;
}

// Appends words picked by a fixed seed until n is reached, so longer sources hold many repeats for
// the coders to find.
Bytes textBytes(size_t n) {
    static const char* const words[] = {"the ", "picture ", "opens ", "in ", "a ", "window, ", "and ", "its ",
                                        "folder ", "is ", "listed.\r\n", "zoom ", "shows ", "every "};
    Bytes b;
    uint32_t seed = 7;
    while (b.size() < n) {
        seed = seed * 1664525u + 1013904223u;
        const char* w = words[(seed >> 16) % 14];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    // The last word usually runs past n; cutting it here gives the exact size the tests count on.
    b.resize(n);
    return b;
}

// The top byte is widened to unsigned before its shift, because a value of 0x80 or more shifted by
// 24 would not fit a signed int.
uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// The size field, not the length of the buffer, says how much of the buffer is the chunk. Anything
// that copies or compares a chunk must cut it at size, or it takes in leftover and guard bytes
// too.
struct Chunk {
    Bytes bytes;  // the buffer given to the coder, guard bytes after length + 16
    int size;
    uint32_t method() const { return le32(&bytes[4]); }
    uint32_t rawSize() const { return le32(&bytes[8]); }
};

// The coder may use the source length plus 16 bytes, which is what a stored chunk needs. The 64
// guard bytes after that are not its to touch.
Chunk zlibChunk(const Bytes& src, int level = 6) {
    Chunk c;
    c.bytes.assign(src.size() + CHUNK_HEADER_SIZE + GUARD_BYTES, GUARD);
    c.size = ZlibChunkCodec().compress(c.bytes.data(), src.data(), static_cast<unsigned>(src.size()), level);
    return c;
}

Chunk lzssChunk(const Bytes& src) {
    Chunk c;
    c.bytes.assign(src.size() + CHUNK_HEADER_SIZE + GUARD_BYTES, GUARD);
    c.size = LzssEncoder().encode(c.bytes.data(), src.data(), static_cast<unsigned>(src.size()));
    return c;
}

// Callers pass the first offset that was off limits, not the chunk's size: bytes between the two
// may have been used as work space.
bool guardIntact(const Bytes& b, size_t from) {
    for (size_t i = from; i < b.size(); ++i)
        if (b[i] != GUARD) return false;
    return true;
}

// A chunk made by hand: header, then the given data.
Bytes handChunk(uint32_t method, uint32_t rawSize, const Bytes& data) {
    // Lays out the header as magic, method, raw size and a zero word, each number with its low
    // byte first. A raw size of 9000 (0x2328) becomes 28 23 00 00.
    Bytes c = {'K', 'I', 'B', 0};
    for (uint32_t v : {method, rawSize, 0u})
        for (int i = 0; i < 4; ++i) c.push_back(static_cast<unsigned char>(v >> (8 * i)));
    c.insert(c.end(), data.begin(), data.end());
    return c;
}

// Decodes into a buffer of exactly capacity bytes followed by guard bytes;
// fails the test when a guard byte changed.
int decodeGuarded(bool lzss, const Bytes& chunk, size_t chunkSize, unsigned capacity, Bytes* out) {
    // Damaged headers may claim more than the test allocates: such chunks are
    // refused before anything is written.
    size_t room = capacity < (1u << 24) ? capacity : chunkSize;
    Bytes dst(room + GUARD_BYTES, GUARD);
    int n = lzss ? LzssDecoder::decode(dst.data(), capacity, chunk.data(), static_cast<unsigned>(chunkSize))
                 : ZlibChunkCodec().decompress(dst.data(), capacity, chunk.data(), static_cast<unsigned>(chunkSize));
    EXPECT_TRUE(guardIntact(dst, room)) << "decoder wrote past its capacity";
    // Hands back the whole room, not just the n decoded bytes, so a caller expecting a shorter
    // result has to cut it itself.
    if (out) *out = Bytes(dst.begin(), dst.begin() + room);
    return n;
}

// The order matters: roundTripName uses these values as indexes into its table of names.
enum DataKind { RANDOM, ZEROS, TEXT };

struct RoundTrip {
    bool lzss;
    DataKind kind;
    size_t size;
};

// Builds names such as LzssZeros32768. The test framework requires them to be unique and free of
// blanks and punctuation, so a new field in RoundTrip has to appear here if cases differ only by
// it.
std::string roundTripName(const testing::TestParamInfo<RoundTrip>& info) {
    static const char* const kinds[] = {"Random", "Zeros", "Text"};
    return std::string(info.param.lzss ? "Lzss" : "Zlib") + kinds[info.param.kind] + std::to_string(info.param.size);
}

class ChunkRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(ChunkRoundTrip, DecodesToTheSourceWithExactHeader) {
    const RoundTrip& p = GetParam();
    Bytes src = p.kind == RANDOM ? randomBytes(p.size, 99) : p.kind == ZEROS ? Bytes(p.size, 0) : textBytes(p.size);
    Chunk c = p.lzss ? lzssChunk(src) : zlibChunk(src);
    ASSERT_TRUE(guardIntact(c.bytes, src.size() + CHUNK_HEADER_SIZE)) << "coder wrote past length + 16";
    // The two coders differ here: LZSS returns 0 for an empty source, while zlib goes on to the
    // checks below and must give a stored chunk of 16 header bytes alone.
    if (p.lzss && p.size == 0) {
        EXPECT_EQ(c.size, 0);  // no chunk for an empty source
        return;
    }
    ASSERT_GT(c.size, 0);
    EXPECT_EQ(std::memcmp(c.bytes.data(), "KIB\0", 4), 0);
    EXPECT_EQ(c.rawSize(), p.size);
    EXPECT_EQ(le32(&c.bytes[12]), 0u);
    // Random bytes never pay; zeros and text do once there is enough of them.
    uint32_t packed = p.lzss ? CHUNK_LZSS : CHUNK_ZLIB;
    // The sizes in use are 0, 1 and 32767 upwards, so 32 merely separates the tiny sources from
    // the large ones; it is not the coders' own limit.
    if (p.kind == RANDOM || p.size < 32) {
        EXPECT_EQ(c.method(), uint32_t(CHUNK_STORED));
        EXPECT_EQ(c.size, int(p.size) + CHUNK_HEADER_SIZE);
    } else {
        EXPECT_EQ(c.method(), packed);
        EXPECT_LT(c.size, int(p.size) / 2);
    }
    Bytes back;
    // The capacity equals the raw size, so this also proves that a decoder needs no spare room
    // behind its output.
    EXPECT_EQ(decodeGuarded(p.lzss, c.bytes, c.size, static_cast<unsigned>(p.size), &back), int(p.size));
    EXPECT_TRUE(back == src);
}

// Gives 2 coders x 3 kinds x 6 sizes = 36 cases. 32767 and 32768 sit on either side of a power of
// two, where an off-by-one in window or buffer handling would show.
std::vector<RoundTrip> roundTrips() {
    std::vector<RoundTrip> v;
    for (bool lzss : {false, true})
        for (DataKind kind : {RANDOM, ZEROS, TEXT})
            for (size_t size : {size_t(0), size_t(1), size_t(32767), size_t(32768), size_t(65536), size_t(1 << 20)})
                v.push_back({lzss, kind, size});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChunkRoundTrip, testing::ValuesIn(roundTrips()), roundTripName);

TEST(ZlibChunk, IncompressibleBytesAreStoredWithTheirHeader) {
    Bytes src = randomBytes(100, 3);
    Chunk c = zlibChunk(src);
    ASSERT_EQ(c.size, 116);
    EXPECT_EQ(c.method(), uint32_t(CHUNK_STORED));
    EXPECT_EQ(c.rawSize(), 100u);
    EXPECT_EQ(std::memcmp(&c.bytes[16], src.data(), 100), 0);
    // Both decoders read a stored chunk.
    Bytes back;
    EXPECT_EQ(decodeGuarded(false, c.bytes, c.size, 100, &back), 100);
    EXPECT_TRUE(back == src);
    EXPECT_EQ(decodeGuarded(true, c.bytes, c.size, 100, &back), 100);
    EXPECT_TRUE(back == src);
}

TEST(ZlibChunk, LevelsAboveEightWriteWhatEightWrites) {
    Bytes src = textBytes(200000);
    // Level 6 is built as well, for the comparison with zlib's own output further down.
    Chunk eight = zlibChunk(src, 8), nine = zlibChunk(src, 9), six = zlibChunk(src, 6);
    ASSERT_GT(eight.size, 0);
    EXPECT_EQ(nine.size, eight.size);
    EXPECT_TRUE(Bytes(nine.bytes.begin(), nine.bytes.begin() + nine.size) ==
                Bytes(eight.bytes.begin(), eight.bytes.begin() + eight.size));
    // The stream is a plain zlib stream of the chosen level.
    Bytes reference(compressBound(static_cast<uLong>(src.size())));
    // compress2 reads n as the room available and overwrites it with the stream's length, so it
    // must be set before the call.
    uLongf n = static_cast<uLongf>(reference.size());
    ASSERT_EQ(compress2(reference.data(), &n, src.data(), static_cast<uLong>(src.size()), 6), Z_OK);
    EXPECT_EQ(six.size, int(n) + 16);
    EXPECT_EQ(std::memcmp(&six.bytes[16], reference.data(), n), 0);
}

// The stream's own size at level 6, as zlib makes it.
size_t zlibStreamSize(const Bytes& src) {
    Bytes out(compressBound(static_cast<uLong>(src.size())));
    uLongf n = static_cast<uLongf>(out.size());
    compress2(out.data(), &n, src.data(), static_cast<uLong>(src.size()), 6);
    return n;
}

TEST(ZlibChunk, StreamMustBeatTheSourceByMoreThanTheHeader) {
    // Random bytes followed by zeros: the more zeros, the more the stream saves.
    bool storedSeen = false, packedSeen = false;
    // Adds one zero at a time and stops once both sides of the limit have been seen. For a
    // 400-byte source, a stream of 384 makes a 400-byte chunk, which saves nothing and is stored;
    // a stream of 383 makes 399 and is kept.
    for (size_t zeros = 0; zeros < 400 && !(storedSeen && packedSeen); ++zeros) {
        Bytes src = randomBytes(300, 5);
        src.insert(src.end(), zeros, 0);
        size_t stream = zlibStreamSize(src);
        Chunk c = zlibChunk(src);
        if (stream < src.size() && stream + 16 >= src.size()) {
            storedSeen = true;
            EXPECT_EQ(c.method(), uint32_t(CHUNK_STORED)) << zeros;
            EXPECT_EQ(c.size, int(src.size()) + 16);
        } else if (stream + 16 == src.size() - 1) {
            packedSeen = true;
            EXPECT_EQ(c.method(), uint32_t(CHUNK_ZLIB)) << zeros;
            EXPECT_EQ(c.size, int(src.size()) - 1);
        }
    }
    // Without these two checks the loop could run out without ever meeting the limit and still
    // pass.
    EXPECT_TRUE(storedSeen);
    EXPECT_TRUE(packedSeen);
}

TEST(LzssChunk, CodedStreamMustBeShorterThanTheSource) {
    // Three zeros code to one flag byte and one match item: as long as the source.
    Chunk three = lzssChunk(Bytes(3, 0));
    // Both chunks are 19 bytes long, 16 + 3 stored and 16 + 3 coded, so only the method tells them
    // apart. Four zeros are the shortest run that pays: 3 coded bytes against 4.
    EXPECT_EQ(three.size, 19);
    EXPECT_EQ(three.method(), uint32_t(CHUNK_STORED));
    Chunk four = lzssChunk(Bytes(4, 0));
    EXPECT_EQ(four.size, 19);
    EXPECT_EQ(four.method(), uint32_t(CHUNK_LZSS));
    EXPECT_EQ(four.bytes[16], 0);  // one match item
    Bytes back;
    EXPECT_EQ(decodeGuarded(true, four.bytes, four.size, 4, &back), 4);
    EXPECT_TRUE(back == Bytes(4, 0));
}

TEST(LzssChunk, HandBuiltStreamsDecode) {
    struct Case {
        const char* what;
        Bytes data;
        Bytes expected;
    };
    Bytes run(11, 'A');
    // A flag byte covers up to eight items, lowest bit first: 1 is a literal, 0 a two-byte match.
    // A match holds the low 8 bits of the ring position, then the high 4 bits and the length less
    // 3. So EE F7 is position 0xFEE = 4078 and length 7 + 3 = 10. Output enters the ring at 4078,
    // which is why a match there reaches the first literal.
    Case cases[] = {
        // Match of 18 at ring position 4060: the zeroed start of the ring.
        {"match into the zeroed ring", {0x00, 0xDC, 0xFF}, Bytes(18, 0)},
        // 'A' at 4078, then 10 bytes from 4078 on: the copy overlaps its output.
        {"overlapping match", {0x01, 'A', 0xEE, 0xF7}, run},
        // Literals, then a match of 3 back to their start.
        {"literals and a match", {0x07, 'x', 'y', 'z', 0xEE, 0xF0}, {'x', 'y', 'z', 'x', 'y', 'z'}},
        // Flag bits beyond the last item are 0; the raw size ends the stream.
        {"short last group", {0x03, 'p', 'q'}, {'p', 'q'}},
    };
    for (const Case& c : cases) {
        Bytes chunk = handChunk(CHUNK_LZSS, static_cast<uint32_t>(c.expected.size()), c.data);
        Bytes back;
        EXPECT_EQ(decodeGuarded(true, chunk, chunk.size(), static_cast<unsigned>(c.expected.size()), &back),
                  int(c.expected.size()))
            << c.what;
        EXPECT_TRUE(back == c.expected) << c.what;
    }
}

TEST(ChunkDecoders, RefuseChunksThatDoNotFitOrEndEarly) {
    Bytes text = textBytes(5000);
    Chunk z = zlibChunk(text), l = lzssChunk(text);
    Chunk stored = zlibChunk(randomBytes(40, 1));
    ASSERT_EQ(z.method(), uint32_t(CHUNK_ZLIB));
    ASSERT_EQ(l.method(), uint32_t(CHUNK_LZSS));
    // chunkSize is kept apart from chunk because the buffers still carry bytes past the chunk's
    // end, and because a case may claim a shorter chunk than it holds.
    struct Case {
        const char* what;
        bool lzss;
        Bytes chunk;
        size_t chunkSize;
        unsigned capacity;
    };
    Bytes storedLying = stored.bytes;
    // 16 + 41 = 57 bytes are claimed, but the chunk has 56. The capacity of 100 in its cases
    // leaves the chunk's own length as the only ground for refusal.
    storedLying[8] = 41;  // one byte more than the chunk holds
    Bytes zlibShortRaw = z.bytes;
    // 4999 is 0x1387, so bytes 8 and 9 become 87 and 13. The stream still yields 5000 bytes, one
    // more than the header now admits.
    zlibShortRaw[8] = static_cast<unsigned char>(4999 & 0xFF);
    zlibShortRaw[9] = static_cast<unsigned char>(4999 >> 8);
    Bytes hugeRaw = l.bytes;
    // Sets the top bit of the raw size, which would turn negative in a signed int. The case pairs
    // it with the largest capacity, so comparing raw size with capacity cannot be what refuses it.
    hugeRaw[11] = 0x80;
    Case cases[] = {
        {"zlib raw size above capacity", false, z.bytes, size_t(z.size), 4999},
        {"lzss raw size above capacity", true, l.bytes, size_t(l.size), 4999},
        {"lzss raw size of 2 GB", true, hugeRaw, size_t(l.size), 0xFFFFFFFFu},
        {"zlib stream truncated", false, z.bytes, size_t(z.size) - 5, 5000},
        {"zlib stream cut to its header", false, z.bytes, 18, 5000},
        {"lzss stream truncated", true, l.bytes, size_t(l.size) - 1, 5000},
        {"lzss stream cut to its header", true, l.bytes, 16, 5000},
        {"zlib stream longer than its raw size", false, zlibShortRaw, size_t(z.size), 5000},
        {"stored raw size past the chunk (zlib)", false, storedLying, size_t(stored.size), 100},
        {"stored raw size past the chunk (lzss)", true, storedLying, size_t(stored.size), 100},
        {"chunk shorter than a header", false, z.bytes, 15, 5000},
        {"chunk shorter than a header (lzss)", true, l.bytes, 15, 5000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeGuarded(c.lzss, c.chunk, c.chunkSize, c.capacity, nullptr), -1) << c.what;
    }
}

TEST(ChunkDecoders, DamagedStreamsNeverOverrun) {
    Bytes text = textBytes(20000);
    Chunk z = zlibChunk(text), l = lzssChunk(text);
    uint32_t seed = 1;
    for (int round = 0; round < 300; ++round) {
        for (bool lzss : {false, true}) {
            const Chunk& c = lzss ? l : z;
            Bytes bad(c.bytes.begin(), c.bytes.begin() + c.size);
            for (int k = 0; k < 1 + round % 4; ++k) {
                seed = seed * 1664525u + 1013904223u;
                // The offset starts at 16, so the header stays whole and the damage reaches the
                // stream decoders. The XOR value lies between 1 and 255, never 0, so each hit
                // changes its byte.
                bad[16 + (seed >> 8) % (bad.size() - 16)] ^= static_cast<unsigned char>(1 + (seed >> 3) % 255);
            }
            int n = decodeGuarded(lzss, bad, bad.size(), 20000, nullptr);
            // A damaged stream may still decode to wrong bytes unnoticed, so content is not
            // compared. What must hold is the range of the result and, in decodeGuarded, the guard
            // bytes.
            EXPECT_TRUE(n == -1 || (n >= 0 && n <= 20000)) << n;
        }
    }
}

TEST(ZlibChunk, TrailingBytesAfterTheStreamAreIgnored) {
    Bytes text = textBytes(70000);
    Chunk z = zlibChunk(text);
    Bytes padded(z.bytes.begin(), z.bytes.begin() + z.size);
    // The decoder must stop where the stream says it ends, not where the chunk does.
    for (int i = 0; i < 16; ++i) padded.push_back(static_cast<unsigned char>(0xA5 + i));
    Bytes back;
    EXPECT_EQ(decodeGuarded(false, padded, padded.size(), 70000, &back), 70000);
    EXPECT_TRUE(back == text);
}

TEST(ZlibChunk, DamageBetweenFlushPointsIsSkipped) {
    // Three pieces, each ended by a full flush, so the stream has sync points.
    Bytes a = textBytes(3000), b = randomBytes(2000, 11), tail = Bytes(4000, 'T');
    Bytes stream(20000);
    z_stream zs = {};
    ASSERT_EQ(deflateInit(&zs, 6), Z_OK);
    zs.next_out = stream.data();
    zs.avail_out = static_cast<uInt>(stream.size());
    size_t ends[3];
    const Bytes* pieces[3] = {&a, &b, &tail};
    for (int i = 0; i < 3; ++i) {
        zs.next_in = const_cast<unsigned char*>(pieces[i]->data());
        zs.avail_in = static_cast<uInt>(pieces[i]->size());
        // A full flush ends on a byte boundary with the marker 00 00 FF FF and forgets earlier
        // data. Decoding can therefore restart after it, and the tail needs nothing from the
        // damaged piece.
        ASSERT_NE(deflate(&zs, i == 2 ? Z_FINISH : Z_FULL_FLUSH), Z_STREAM_ERROR);
        ends[i] = zs.total_out;
    }
    stream.resize(zs.total_out);
    deflateEnd(&zs);
    // The second piece's first block gets the invalid block type 3.
    stream[ends[0]] |= 0x06;
    Bytes chunk = handChunk(CHUNK_ZLIB, 9000, stream);
    Bytes back;
    int n = decodeGuarded(false, chunk, chunk.size(), 9000, &back);
    // The damaged 2000 bytes are left out and the tail closes up behind the first piece: 3000 +
    // 4000 = 7000, less than the 9000 in the header, and still no failure.
    ASSERT_EQ(n, int(a.size() + tail.size()));
    EXPECT_TRUE(Bytes(back.begin(), back.begin() + a.size()) == a);
    EXPECT_TRUE(Bytes(back.begin() + a.size(), back.begin() + n) == tail);
    // Without a flush point after the damage there is nothing to resume at.
    Bytes noSync = handChunk(CHUNK_ZLIB, 9000, Bytes(stream.begin(), stream.begin() + ends[1] - 4));
    EXPECT_EQ(decodeGuarded(false, noSync, noSync.size(), 9000, nullptr), -1);
}

TEST(Scramble, SevenBytesAreOneWordAndThreeKeyBytes) {
    unsigned char data[7] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
    const unsigned char original[7] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
    EXPECT_EQ(xorScramble(data, 7, 0x44332211u), 0);
    // The key's bytes apply lowest first, 11 22 33 44, and start over for the tail: 0x10 ^ 0x11 =
    // 0x01 in the word, 0x50 ^ 0x11 = 0x41 in the fifth byte.
    const unsigned char expected[7] = {0x01, 0x02, 0x03, 0x04, 0x41, 0x42, 0x43};
    EXPECT_EQ(std::memcmp(data, expected, 7), 0);
    // XOR with the same key undoes itself, so one function both scrambles and restores.
    xorScramble(data, 7, 0x44332211u);
    EXPECT_EQ(std::memcmp(data, original, 7), 0);
}

TEST(Scramble, ByteSwapsReverseTheBytes) {
    EXPECT_EQ(swap16(0x1234), 0x3412);
    EXPECT_EQ(swap32(0x12345678u), 0x78563412u);
    EXPECT_EQ(swap32(swap32(0xDEADBEEFu)), 0xDEADBEEFu);
}

}  // namespace
