// The shared pieces of the codecs: bounded reads and expansion tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/codec_support.h"
#include "tests/support/fixtures.h"

namespace {

TEST(CodecSupport, ReaderNeverReadsPastItsData) {
    const unsigned char data[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    ByteReader r(data, sizeof data);
    EXPECT_EQ(r.le16(), 0x0201);
    EXPECT_EQ(r.be16(), 0x0304);
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.le32(), 0u);  // only one byte left
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.take(1), nullptr);  // failure sticks

    ByteReader s(data, sizeof data);
    EXPECT_FALSE(s.seek(6));
    ByteReader t(data, sizeof data);
    EXPECT_TRUE(t.seek(5));
    EXPECT_FALSE(t.has(1));
    EXPECT_FALSE(t.skip(UINT64_MAX));  // huge counts from a header fail, never wrap
}

TEST(CodecSupport, ExpansionTablesMapTheFullRange) {
    for (int v = 0; v < 32; ++v) EXPECT_EQ(EXPAND_5BIT[v], v * 255 / 31) << v;
    for (int v = 0; v < 64; ++v) EXPECT_EQ(EXPAND_6BIT[v], v * 255 / 63) << v;
    for (int v = 0; v < 16; ++v) EXPECT_EQ(EXPAND_4BIT[v], v * 17) << v;
    EXPECT_EQ(EXPAND_2BIT[1], 85);
}

TEST(CodecSupport, GrayWeighsRedMost) {
    EXPECT_EQ(grayOf(255, 0, 0), 150);
    EXPECT_EQ(grayOf(0, 255, 0), 76);
    EXPECT_EQ(grayOf(255, 255, 255), 255);
}

}  // namespace
