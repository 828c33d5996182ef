// DDS reading against other tools' decoding, hand-made surfaces for the
// formats those tools do not write, the nine written formats and damaged files.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "formats/dds_codec.h"
#include "tests/support/fixtures.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Stores v with its lowest byte first, so 0x01020304 becomes 04 03 02 01. The vector must already
// reach at + 3, because operator[] does not check.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The inverse of put32. The top byte is cast before its shift because a value of 128 or more would
// otherwise move into the sign bit of an int.
uint32_t get32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Filled by position: width, height, flags, code, bit count, masks. An empty {} for the masks
// gives four zeros.
struct Header {
    uint32_t width, height, flags, code, bitCount;
    uint32_t masks[4];  // R, G, B, A
    // Last in the struct so that most cases can leave them out; only the cube map and volume cases
    // set them.
    uint32_t caps2 = 0, depth = 0;
};

// Builds a file in memory: the 4-byte magic, a 124-byte header and then the body from byte 128 on.
// Header fields that are not set here stay 0, among them those at offsets 8, 20 and 108, so the
// tests that decode such a file also show that the codec opens it without them.
Bytes makeDds(const Header& h, const Bytes& body) {
    Bytes b(128 + body.size(), 0);
    std::memcpy(b.data(), "DDS ", 4);
    put32(b, 4, 124);
    put32(b, 12, h.height);
    put32(b, 16, h.width);
    put32(b, 24, h.depth);
    put32(b, 76, 32);
    put32(b, 80, h.flags);
    put32(b, 84, h.code);
    put32(b, 88, h.bitCount);
    for (int i = 0; i < 4; ++i) put32(b, 92 + 4 * i, h.masks[i]);
    put32(b, 112, h.caps2);
    // The body is taken as it is. Its length is not matched against the header, which lets the
    // refusal cases announce more than they hold.
    for (size_t i = 0; i < body.size(); ++i) b[128 + i] = body[i];
    return b;
}

// Packs four letters with the first in the lowest byte. put32 then writes them in reading order,
// so the file holds D, X, T, 1 for "DXT1".
uint32_t code(const char* s) { return s[0] | s[1] << 8 | s[2] << 16 | static_cast<uint32_t>(s[3]) << 24; }

// Opens a memory image and decodes it; the result is empty when refused.
Bytes decodeMemory(const Bytes& file, PictureInfo* info = nullptr) {
    // Callers that only want the pixels pass no info; the codec still needs one for the size.
    PictureInfo local;
    if (!info) info = &local;
    // Tests reuse one info for several pictures, so it is cleared to keep a text or number of the
    // previous one from passing a check.
    std::memset(info, 0, sizeof *info);
    DdsCodec codec(info, 1);
    if (codec.open(nullptr, file.data(), 0, static_cast<int>(file.size())) != 0) return Bytes();
    // The buffer starts as 0xCD, not 0, so a byte that decode leaves unwritten cannot pass for an
    // expected 0, such as the alpha of a 5:6:5 surface.
    Bytes out(static_cast<size_t>(info->width) * info->height * 4, 0xCD);
    codec.decode(out.data());
    return out;
}

// Takes 16-bit floats as raw bit patterns and stores them low byte first: 0x3C00, which is 1.0,
// becomes 00 3C.
Bytes halfs(std::initializer_list<uint16_t> values) {
    Bytes b;
    for (uint16_t v : values) b.push_back(v & 255), b.push_back(v >> 8);
    return b;
}

// The same for 32-bit floats. The bits are taken over with memcpy, so NaN and other special values
// reach the file as they are.
Bytes floats(std::initializer_list<float> values) {
    Bytes b;
    for (float v : values) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(u >> (8 * i)));
    }
    return b;
}

// One file written by another tool, with the description the codec must give of it. saveFormat is
// the index the codec would write the same layout with, or -1 for the block formats, which it does
// not write.
struct ToolCase {
    const char* name;
    int tolerance;  // block formats: the tools widen 5 and 6-bit colours differently
    const char* pixelFormat;
    int saveFormat;
    int hasAlpha;
};

// Empty because each case arrives through GetParam and the tests share no set-up.
class DdsToolFiles : public testing::TestWithParam<ToolCase> {};

TEST_P(DdsToolFiles, DecodeAsTheWritingToolDoes) {
    const ToolCase& c = GetParam();
    // Each fixture is a pair: the .dds file and the plain B, G, R, A bytes it should decode to.
    std::string dds = std::string("dds/") + c.name + ".dds", bgra = std::string("dds/") + c.name + ".bgra";
    Bytes expected = lmtest::readFixture(bgra.c_str());
    ASSERT_FALSE(expected.empty());

    // Pass 0 opens the bytes in memory and pass 1 the same file by its path; both must give the
    // same description and pixels.
    for (int fromFile = 0; fromFile < 2; ++fromFile) {
        PictureInfo info;
        std::memset(&info, 0, sizeof info);
        // The 1 asks for the descriptive texts, which the checks on pixelFormat and shortName
        // need.
        DdsCodec codec(&info, 1);
        Bytes file = lmtest::readFixture(dds.c_str());
        int r = fromFile ? codec.open(lmtest::fixturePath(dds.c_str()).c_str(), nullptr, 0, 0)
                         : codec.open(nullptr, file.data(), 0, static_cast<int>(file.size()));
        ASSERT_EQ(r, 0) << c.name;
        EXPECT_EQ(info.formatId, 2);
        EXPECT_STREQ(info.pixelFormat, c.pixelFormat);
        EXPECT_EQ(info.saveFormat, c.saveFormat);
        EXPECT_EQ(info.hasAlpha, c.hasAlpha);
        EXPECT_STREQ(info.shortName, "DDS");
        // This has to stop the test when it fails: the output buffer is sized from the expected
        // bytes, and decode writes as many as the picture's own size calls for.
        ASSERT_EQ(static_cast<size_t>(info.width) * info.height * 4, expected.size());
        Bytes out(expected.size());
        codec.decode(out.data());
        int worst = 0;
        // Both bytes are widened to int before the subtraction, so 3 - 5 gives -2 and not 254. The
        // largest single difference counts, not an average, so one wrong pixel is enough to fail.
        for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - expected[i]));
        EXPECT_LE(worst, c.tolerance) << c.name;
    }
}

// The case name becomes the last part of the test name, so it may hold only letters, digits and
// underscores. Uncompressed files must match exactly, with a tolerance of 0.
INSTANTIATE_TEST_SUITE_P(
    Written, DdsToolFiles,
    testing::Values(ToolCase{"im_dxt1", 4, "DXT1 ARGB (1 bit Alpha)", -1, 1},
                    ToolCase{"im_dxt5", 4, "DXT5 ARGB (Interpolated Alpha)", -1, 1},
                    ToolCase{"im_none32", 0, "8:8:8:8 ARGB (32 bit)", 8, 1},
                    ToolCase{"im_none24", 0, "8:8:8 RGB (24 bit)", 7, 0},
                    ToolCase{"pil_rgb", 0, "8:8:8 RGB (24 bit)", 7, 0},
                    ToolCase{"pil_rgba", 0, "8:8:8:8 ARGB (32 bit)", 8, 1},
                    ToolCase{"pil_l", 0, "Gray (256 colors)", 0, 0},
                    ToolCase{"pil_la", 0, "Gray Alpha (256 colors)", 2, 1},
                    // Two channels (red, green), blue 0, opaque.
                    ToolCase{"pil_ati2", 0, "DXT5 ARGB (Interpolated Alpha)", -1, 1}),
    [](const testing::TestParamInfo<ToolCase>& p) { return std::string(p.param.name); });

TEST(DdsCodec, FloatSamplesBecomeClampedBytes) {
    // 16-bit gray: 0, 0.5, 1.0, 1.5, -1, +inf, NaN, a denormal.
    Bytes gray16 = makeDds({8, 1, 4, 111, 0, {}},
                           halfs({0x0000, 0x3800, 0x3C00, 0x3E00, 0xBC00, 0x7C00, 0x7E00, 0x0001}));
    PictureInfo info;
    Bytes out = decodeMemory(gray16, &info);
    ASSERT_EQ(out.size(), 32u);
    EXPECT_STREQ(info.pixelFormat, "fp16 Gray");
    EXPECT_EQ(info.bitsPerPixel, 16);
    // Samples are cut down, not rounded: 0.5 * 255 is 127.5 and gives 127. Values above 1 and +inf
    // stop at 255; negative values and NaN give 0. The denormal 0x0001 is about 0.00000006 and
    // also ends at 0.
    const int expectGray[8] = {0, 127, 255, 255, 0, 255, 0, 0};
    for (int i = 0; i < 8; ++i) {
        // Blue and red are compared with the same number because a gray sample is repeated over
        // the colours. Alpha is 255, as the format has none.
        EXPECT_EQ(out[4 * i], expectGray[i]) << i;
        EXPECT_EQ(out[4 * i + 2], expectGray[i]) << i;
        EXPECT_EQ(out[4 * i + 3], 255) << i;
    }

    // 32-bit four channels are stored R, G, B, A.
    float nan = std::numeric_limits<float>::quiet_NaN();
    Bytes argb32 = makeDds({2, 1, 4, 116, 0, {}}, floats({1.0f, 0.5f, 0.25f, 0.0f, nan, 1e30f, -1e30f, 0.999f}));
    out = decodeMemory(argb32, &info);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_STREQ(info.pixelFormat, "fp32 ARGB");
    EXPECT_EQ(info.bitsPerPixel, 128);
    // The first pixel is R 1.0, G 0.5, B 0.25, A 0, which comes out as B 63 (63.75 cut down), G
    // 127, R 255, A 0. In the second, NaN gives red 0, 1e30 green 255, -1e30 blue 0, and 0.999
    // alpha 254, since 254.7 is cut down too.
    EXPECT_EQ(out, (Bytes{63, 127, 255, 0, 0, 255, 0, 254}));

    // The half floats are 1.0, 0, 0.5 and 0.25 in the order R, G, B, A, so the output starts with
    // blue 127 and ends with alpha 63.
    Bytes argb16 = makeDds({1, 1, 4, 113, 0, {}}, halfs({0x3C00, 0x0000, 0x3800, 0x3400}));
    EXPECT_EQ(decodeMemory(argb16), (Bytes{127, 0, 255, 63}));
    Bytes gray32 = makeDds({1, 1, 4, 114, 0, {}}, floats({0.2f}));
    EXPECT_EQ(decodeMemory(gray32), (Bytes{51, 51, 51, 255}));

    EXPECT_EQ(ddsFloatToByte(std::numeric_limits<float>::infinity()), 255);
    EXPECT_EQ(ddsFloatToByte(-std::numeric_limits<float>::infinity()), 0);
    // 0xFE01 has the sign bit, a full exponent and a mantissa that is not zero, which makes it a
    // NaN. It needs isnan because a NaN never equals anything, itself included.
    EXPECT_TRUE(std::isnan(ddsHalfToFloat(0xFE01)));
}

TEST(DdsCodec, PaletteSurfacesLookUpTheirEntries) {
    Bytes palette(1024, 0);
    // Entry i has blue i and alpha 200, so the blue byte of a decoded pixel tells which entry was
    // looked up.
    for (int i = 0; i < 256; ++i) palette[4 * i] = static_cast<unsigned char>(i), palette[4 * i + 3] = 200;
    Bytes body = palette;
    // The indexes follow the whole 1024-byte palette, one byte for each of the four pixels.
    body.insert(body.end(), {5, 250, 7, 9});
    PictureInfo info;
    Bytes out = decodeMemory(makeDds({2, 2, 0x20, 0, 8, {}}, body), &info);
    EXPECT_STREQ(info.pixelFormat, "Palette ARGB (256 colors)");
    EXPECT_EQ(info.colorModel, 2);
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[4], 250);
    // The alpha of the last pixel comes from its palette entry and is not forced to 255.
    EXPECT_EQ(out[15], 200);

    // 4-bit: the low nibble is the left pixel and each row starts on a new byte.
    Bytes body4(palette.begin(), palette.begin() + 64);
    // Three pixels need a byte and a half, so each row takes two bytes. 0x21 gives 1 and 2, 0x03
    // gives 3 and an unused high nibble, and the second row goes on with 4, 5 and 6. Without the
    // step to a new byte, the unused nibble would shift that row.
    body4.insert(body4.end(), {0x21, 0x03, 0x54, 0x06});
    out = decodeMemory(makeDds({3, 2, 0x8, 0, 4, {}}, body4), &info);
    EXPECT_STREQ(info.pixelFormat, "Palette ARGB (16 colors)");
    ASSERT_EQ(out.size(), 24u);
    const int expected[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[4 * i], expected[i]) << i;
}

TEST(DdsCodec, MaskedSurfacesFollowTheirMasks) {
    // 5:6:5 has no alpha mask, so alpha comes out 0.
    PictureInfo info;
    Bytes out = decodeMemory(makeDds({1, 1, 0x40, 0, 16, {0xF800, 0x07E0, 0x001F, 0}}, {0x1F, 0xF8}), &info);
    EXPECT_STREQ(info.pixelFormat, "5:6:5 RGB (16 bit)");
    // The number is the index the writer uses for this layout, the same as in the table of
    // WritesNineFormatsThatReadBack.
    EXPECT_EQ(info.saveFormat, 5);
    // The pixel is 0xF81F: red 31, green 0, blue 31. A full 5-bit value must widen to 255, not to
    // 248.
    EXPECT_EQ(out, (Bytes{255, 0, 255, 0}));

    out = decodeMemory(makeDds({1, 1, 0x41, 0, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}}, {0x5A, 0x3C}), &info);
    EXPECT_STREQ(info.pixelFormat, "4:4:4:4 ARGB (16 bit)");
    // The pixel is 0x3C5A: alpha 3, red C, green 5, blue A. Each 4-bit value is repeated in both
    // halves of its byte, so A becomes 0xAA.
    EXPECT_EQ(out, (Bytes{0xAA, 0x55, 0xCC, 0x33}));

    out = decodeMemory(makeDds({1, 1, 0x41, 0, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}}, {0x00, 0xFC}), &info);
    EXPECT_STREQ(info.pixelFormat, "1:5:5:5 ARGB (16 bit)");
    // 0xFC00 is the alpha bit plus a full red; the single bit widens to 255.
    EXPECT_EQ(out, (Bytes{0, 0, 255, 255}));

    out = decodeMemory(makeDds({1, 1, 0x40, 0, 16, {0x7C00, 0x03E0, 0x001F, 0}}, {0xE0, 0x03}), &info);
    EXPECT_STREQ(info.pixelFormat, "5:5:5 RGB (16 bit)");
    EXPECT_EQ(out, (Bytes{0, 255, 0, 0}));

    // 32-bit surfaces are copied as B, G, R, A whatever their masks say.
    out = decodeMemory(makeDds({1, 1, 0x41, 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000u}}, {1, 2, 3, 4}), &info);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4}));

    out = decodeMemory(makeDds({2, 1, 0x2, 0, 8, {}}, {7, 9}), &info);
    EXPECT_STREQ(info.pixelFormat, "Alpha (256 colors)");
    // The stored byte becomes the alpha and the colours are 0.
    EXPECT_EQ(out, (Bytes{0, 0, 0, 7, 0, 0, 0, 9}));
}

TEST(DdsCodec, BlockEdgeCases) {
    // DXT1 with c0 == c1: three-colour mode, index 3 is transparent black.
    Bytes dxt1 = {0x1F, 0x00, 0x1F, 0x00, 0xFF, 0x00, 0x00, 0x00};
    Bytes out = decodeMemory(makeDds({4, 4, 4, code("DXT1"), 0, {}}, dxt1));
    ASSERT_EQ(out.size(), 64u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0, 0, 0, 0}));
    // Byte 16 starts the second row, where index 0 gives opaque blue.
    EXPECT_EQ(Bytes(out.begin() + 16, out.begin() + 20), (Bytes{255, 0, 0, 255}));

    // DXT5 with a0 = 0 and a1 = 255: indexes 6 and 7 give 0 and 255.
    Bytes dxt5 = {0, 255, 0x06 | 0x07 << 3, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    out = decodeMemory(makeDds({4, 4, 4, code("DXT5"), 0, {}}, dxt5));
    ASSERT_EQ(out.size(), 64u);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[7], 255);
    EXPECT_EQ(out[11], 0);  // index 0: a0

    // DXT3: explicit 4-bit alpha, low nibble leftmost.
    Bytes dxt3 = {0x1F, 0xF0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    out = decodeMemory(makeDds({4, 4, 4, code("DXT3"), 0, {}}, dxt3));
    ASSERT_EQ(out.size(), 64u);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[7], 17);
    EXPECT_EQ(out[11], 0);
    EXPECT_EQ(out[15], 255);
}

TEST(DdsCodec, RefusesWhatItCannotRead) {
    // A 4 by 4 DXT1 surface needs only 8 bytes, so with 32 the header is the reason for the
    // refusal and not a lack of data.
    Bytes dxt(32, 0);
    // Each file has one thing wrong with it. The short surface, for example, needs 4 * 4 * 4 = 64
    // bytes and holds 63.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"six pixels wide DXT", makeDds({6, 4, 4, code("DXT1"), 0, {}}, Bytes(64, 0))},
        {"cube map", makeDds({4, 4, 4, code("DXT1"), 0, {}, 0x200}, dxt)},
        {"volume with depth", makeDds({4, 4, 4, code("DXT1"), 0, {}, 0x200000, 2}, dxt)},
        {"unknown code", makeDds({4, 4, 4, code("DXT9"), 0, {}}, dxt)},
        {"unknown flags", makeDds({4, 4, 0x10, 0, 8, {}}, dxt)},
        {"RGB of 8 bits", makeDds({4, 4, 0x40, 0, 8, {}}, dxt)},
        {"zero width", makeDds({0, 4, 0x20000, 0, 8, {}}, dxt)},
        {"32768 high", makeDds({1, 32768, 0x20000, 0, 8, {}}, Bytes(32768, 0))},
        // Sizes past 32 bits must not wrap into a small allocation.
        {"huge float surface", makeDds({32767, 32767, 4, 116, 0, {}}, Bytes(64, 0))},
        {"huge palette surface", makeDds({32767, 32767, 0x20, 0, 8, {}}, Bytes(1024, 0))},
        {"surface shorter than announced", makeDds({4, 4, 0x41, 0, 32, {}}, Bytes(63, 0))},
        {"palette missing", makeDds({1, 1, 0x20, 0, 8, {}}, Bytes(1, 0))},
    };
    for (const Case& c : cases) {
        PictureInfo info;
        std::memset(&info, 0, sizeof info);
        DdsCodec codec(&info, 1);
        EXPECT_EQ(codec.open(nullptr, c.file.data(), 0, static_cast<int>(c.file.size())), 1) << c.what;
        // The info was cleared to 0 before, so -1 shows that open itself marks the refusal.
        EXPECT_EQ(info.formatId, -1) << c.what;
        std::string path = lmtest::scratchPath("dds/refused.dds");
        FILE* f = std::fopen(path.c_str(), "wb");
        // The scratch folder may not exist yet on the first round, so it is made only after
        // opening has failed, and the file is then tried once more.
        if (!f) {
            CreateDirectoryA(lmtest::scratchPath("dds").c_str(), nullptr);
            f = std::fopen(path.c_str(), "wb");
        }
        ASSERT_TRUE(f);
        std::fwrite(c.file.data(), 1, c.file.size(), f);
        std::fclose(f);
        // The same bytes again through a path, since open takes its input from either source.
        DdsCodec fromFile(&info, 1);
        EXPECT_EQ(fromFile.open(path.c_str(), nullptr, 0, 0), 1) << c.what;
    }

    // A volume flag without depth is a plain texture.
    Bytes flat = makeDds({1, 1, 0x20000, 0, 8, {}, 0x200000, 0}, {9});
    EXPECT_EQ(decodeMemory(flat), (Bytes{9, 9, 9, 255}));

    // Every truncation of a good file fails cleanly.
    Bytes good = lmtest::readFixture("dds/im_dxt5.dds");
    ASSERT_FALSE(good.empty());
    // n stops one short of the full size, so each proper prefix is tried, from no bytes at all to
    // one byte missing.
    for (size_t n = 0; n < good.size(); ++n) {
        PictureInfo info;
        DdsCodec codec(&info, 0);
        EXPECT_EQ(codec.open(nullptr, good.data(), 0, static_cast<int>(n)), 1) << n;
    }
}

// index is both the saveFormat asked for when writing and the one expected when the file is read
// back. The masks stand in the order of the header: R, G, B, A.
struct WriterCase {
    int index;
    uint32_t flags, bitCount, masks[4];
    const char* pixelFormat;
};

TEST(DdsCodec, WritesNineFormatsThatReadBack) {
    const WriterCase cases[] = {
        {0, 0x20000, 8, {0xFF, 0, 0, 0}, "Gray (256 colors)"},
        {1, 0x2, 8, {0, 0, 0, 0xFF}, "Alpha (256 colors)"},
        {2, 0x20001, 16, {0xFF, 0, 0, 0xFF00}, "Gray Alpha (256 colors)"},
        {3, 0x41, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, "4:4:4:4 ARGB (16 bit)"},
        {4, 0x41, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, "1:5:5:5 ARGB (16 bit)"},
        {5, 0x40, 16, {0xF800, 0x07E0, 0x001F, 0}, "5:6:5 RGB (16 bit)"},
        {6, 0x40, 16, {0x7C00, 0x03E0, 0x001F, 0}, "5:5:5 RGB (16 bit)"},
        {7, 0x40, 24, {0xFF0000, 0xFF00, 0xFF, 0}, "8:8:8 RGB (24 bit)"},
        {8, 0x41, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, "8:8:8:8 ARGB (32 bit)"},
    };
    // B, G, R, A: a colour, a half-transparent one, opaque white.
    const Bytes pixels = {0x10, 0x80, 0xF0, 0xFF, 0x44, 0x22, 0x11, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
    for (const WriterCase& c : cases) {
        std::string path = lmtest::scratchPath(("dds/written" + std::to_string(c.index) + ".dds").c_str());
        SaveOptions options;
        // Clearing also leaves toMemory at 0, so the picture goes to the path.
        std::memset(&options, 0, sizeof options);
        std::strcpy(options.path, path.c_str());
        options.formatId = 2;
        options.saveFormat = c.index;
        // Saving needs no PictureInfo; the size comes with the call.
        DdsCodec writer(nullptr, 0);
        ASSERT_EQ(writer.save(pixels.data(), 3, 1, &options), 0) << c.index;

        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(f);
        // Larger than the biggest file expected, 128 + 3 * 4 = 140 bytes, so surplus bytes at the
        // end would be read too and fail the size check below.
        Bytes file(4096);
        file.resize(std::fread(file.data(), 1, file.size(), f));
        std::fclose(f);
        uint32_t bpp = c.bitCount / 8;
        // Rows are not padded: three 24-bit pixels take 9 bytes, which makes a file of 137.
        ASSERT_EQ(file.size(), 128 + 3 * bpp) << c.index;
        EXPECT_EQ(get32(file, 8), 0x81007u);
        EXPECT_EQ(get32(file, 12), 1u);
        EXPECT_EQ(get32(file, 16), 3u);
        EXPECT_EQ(get32(file, 20), 3 * bpp);
        EXPECT_EQ(get32(file, 80), c.flags) << c.index;
        EXPECT_EQ(get32(file, 84), 0u);
        EXPECT_EQ(get32(file, 88), c.bitCount) << c.index;
        for (int m = 0; m < 4; ++m) EXPECT_EQ(get32(file, 92 + 4 * m), c.masks[m]) << c.index << " mask " << m;
        EXPECT_EQ(get32(file, 108), 0x1000u);

        PictureInfo info;
        Bytes back = decodeMemory(file, &info);
        ASSERT_EQ(back.size(), 12u) << c.index;
        EXPECT_STREQ(info.pixelFormat, c.pixelFormat);
        EXPECT_EQ(info.saveFormat, c.index);
        // Only formats 7 and 8 keep all 8 bits of each colour, so only they can return the first
        // pixel's colours unchanged.
        if (c.index >= 7) {
            EXPECT_EQ(Bytes(back.begin(), back.begin() + 3), Bytes(pixels.begin(), pixels.begin() + 3));
        }
        if (c.index == 0) {
            // The weights of red, green and blue add up to 256, so white stays 255. Here 36240 +
            // 9856 + 448 = 46544, and shifted by 8 that is 181.
            EXPECT_EQ(back[0], (151 * 0xF0 + 77 * 0x80 + 28 * 0x10) >> 8);
        }
        if (c.index == 4) {
            // Byte 7 is the alpha of the second pixel, which went in as 0x80.
            EXPECT_EQ(back[7], 255);  // any alpha sets the bit
        }
        if (c.index == 5) {
            // Reading a 5:6:5 file and writing it again keeps its colours.
            SaveOptions again = options;
            again.toMemory = 1;
            // The caller provides the memory, so it must have its full size before save runs.
            Bytes memory(file.size());
            again.memoryOut = memory.data();
            DdsCodec rewriter(nullptr, 0);
            ASSERT_EQ(rewriter.save(back.data(), 3, 1, &again), 0);
            // The first save loses colour bits, so the second starts from the decoded pixels and
            // not from the originals. The header is compared along with them.
            EXPECT_EQ(memory, file);
            EXPECT_EQ(again.bytesWritten, static_cast<int>(file.size()));
        }
    }

    SaveOptions bad;
    std::memset(&bad, 0, sizeof bad);
    std::strcpy(bad.path, lmtest::scratchPath("dds/never.dds").c_str());
    // 9 and -1 lie just outside the indexes 0 to 8 written above.
    bad.saveFormat = 9;
    DdsCodec writer(nullptr, 0);
    EXPECT_EQ(writer.save(pixels.data(), 3, 1, &bad), 1);
    bad.saveFormat = -1;
    EXPECT_EQ(writer.save(pixels.data(), 3, 1, &bad), 1);
    // Checked after both calls: a refused format must not leave even an empty file behind.
    EXPECT_EQ(GetFileAttributesA(bad.path), INVALID_FILE_ATTRIBUTES);
}

TEST(DdsCodec, OpensAPictureAtAnOffsetInsideAFile) {
    // Five foreign bytes in front, so the magic is found only if open starts at the offset.
    Bytes file(5, 0xEE);
    Bytes dds = makeDds({1, 1, 0x20000, 0, 8, {}}, {42});
    file.insert(file.end(), dds.begin(), dds.end());
    std::string path = lmtest::scratchPath("dds/inside.bin");
    CreateDirectoryA(lmtest::scratchPath("dds").c_str(), nullptr);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    PictureInfo info;
    std::memset(&info, 0, sizeof info);
    DdsCodec codec(&info, 0);
    ASSERT_EQ(codec.open(path.c_str(), nullptr, 5, 0), 0);
    EXPECT_STREQ(info.shortName, "");  // describe 0: no texts
    // The numbers are filled in even when the texts are not wanted.
    EXPECT_EQ(info.bitsPerPixel, 8);
    Bytes out(4);
    codec.decode(out.data());
    EXPECT_EQ(out, (Bytes{42, 42, 42, 255}));
    // One byte too far, the data no longer starts with the magic, so open must refuse it.
    DdsCodec past(&info, 0);
    EXPECT_EQ(past.open(path.c_str(), nullptr, 6, 0), 1);
}

}  // namespace
