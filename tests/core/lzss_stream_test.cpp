// The LZSS encoder's exact stream for inputs worked out by hand from the
// coder's rules: a reader of packed archives decodes any valid stream, so
// only the bytes themselves show that matches are found where they should be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chunk_codec.h"

namespace {

typedef std::vector<unsigned char> Bytes;

struct HandWorked {
    const char* what;
    Bytes source;
    Bytes stream;  // the bytes after the chunk header
};

Bytes text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

TEST(LzssStream, MatchesTheStreamsWorkedByHand) {
    const HandWorked cases[] = {
        // The 18 positions 4077 down to 4060 go into the tree before the first
        // byte; each full match replaces the node before it, so 4060 (0xFDC)
        // is the one left: one match item of 5 at 4060.
        {"zeros match the ring's start", Bytes(5, 0), {0x00, 0xDC, 0xF2}},
        // 'a' as a literal at 4078 (0xFEE), then 9 bytes from 4078: the copy
        // overlaps the bytes it makes.
        {"a run matches itself", Bytes(10, 'a'), {0x01, 'a', 0xEE, 0xF6}},
        // The second "abc" finds 4078; the third finds 4078 first and then
        // 4082 (0xFF2) with the same length, which does not replace it.
        {"an equal match keeps the earlier node", text("abcdabceabcf"),
         {0xAF, 'a', 'b', 'c', 'd', 0xEE, 0xF0, 'e', 0xEE, 0xF0, 'f'}},
        // Eight literals fill the first group's flag byte; the match of 8 back
        // to 4078 opens a second group.
        {"a second group", text("abcdefghabcdefgh"),
         {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00, 0xEE, 0xF5}},
    };
    for (const HandWorked& c : cases) {
        Bytes chunk(c.source.size() + CHUNK_HEADER_SIZE);
        int size = LzssEncoder().encode(chunk.data(), c.source.data(), static_cast<unsigned>(c.source.size()));
        ASSERT_EQ(size, static_cast<int>(CHUNK_HEADER_SIZE + c.stream.size())) << c.what;
        EXPECT_EQ(chunk[4], CHUNK_LZSS) << c.what;
        EXPECT_EQ(Bytes(chunk.begin() + CHUNK_HEADER_SIZE, chunk.begin() + size), c.stream) << c.what;
        Bytes back(c.source.size());
        EXPECT_EQ(LzssDecoder::decode(back.data(), static_cast<unsigned>(back.size()), chunk.data(),
                                      static_cast<unsigned>(size)),
                  static_cast<int>(c.source.size()))
            << c.what;
        EXPECT_EQ(back, c.source) << c.what;
    }
}

}  // namespace
