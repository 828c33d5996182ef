// SoftImage PIC: the run-length encoder byte for byte, raw and run-length
// pictures written and read back, and damaged files.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/pic_codec.h"
#include "tests/support/fixtures.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// BGRA row from RGB values packed as 0xRRGGBB, with the given alpha.
Bytes row(const std::vector<unsigned>& rgb, unsigned char alpha = 255) {
    Bytes out;
    for (unsigned v : rgb) {
        // The low byte of 0xRRGGBB is blue, so the three pushes give B, G, R order: 0x102030
        // becomes 0x30, 0x20, 0x10, then alpha.
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
        out.push_back(static_cast<unsigned char>(v >> 16));
        out.push_back(alpha);
    }
    return out;
}

Bytes encode(const Bytes& bgra, int withAlpha) {
    int width = static_cast<int>(bgra.size() / 4);
    // Six bytes a pixel cover the costliest row, all one-pixel packets: a count byte and three
    // colours, then a count byte and one alpha.
    Bytes out(static_cast<size_t>(width) * 6 + 16);
    // The argument is evaluated before resize runs, so the encoder fills the full buffer and its
    // returned length then trims it.
    out.resize(PicCodec::encodeRle(out.data(), bgra.data(), width, withAlpha));
    return out;
}

// A packet opens with a count byte. Below 128 it starts a literal list of count + 1 pixels, above
// 128 a run of count - 127 copies of one pixel, and 128 itself says that a big-endian 16-bit run
// length follows. Pixels go in as BGRA and come out in red, green, blue order, as the expected
// 0x10, 0x20, 0x30 for 0x102030 show.
TEST(PicCodec, EncoderPacketsMatchTheFormat) {
    const unsigned A = 0x102030, B = 0x405060, C = 0x708090;
    // Long runs use the 16-bit count from 128 pixels on.
    EXPECT_EQ(encode(row(std::vector<unsigned>(300, A)), 0), (Bytes{128, 0x01, 0x2C, 0x10, 0x20, 0x30}));
    EXPECT_EQ(encode(row(std::vector<unsigned>(128, A)), 0), (Bytes{128, 0x00, 0x80, 0x10, 0x20, 0x30}));
    // 127 is the longest run that gets the one-byte count: 127 + 127 = 254.
    EXPECT_EQ(encode(row(std::vector<unsigned>(127, A)), 0), (Bytes{254, 0x10, 0x20, 0x30}));
    // A and C stand alone and become literals with count 0; the pair of B becomes a run with count
    // 2 + 127 = 129.
    EXPECT_EQ(encode(row({A, B, B, C}), 0),
              (Bytes{0, 0x10, 0x20, 0x30, 129, 0x40, 0x50, 0x60, 0, 0x70, 0x80, 0x90}));
    EXPECT_EQ(encode(row({A}), 0), (Bytes{0, 0x10, 0x20, 0x30}));

    // 200 pixels that all differ: literal packets of 128 and 72.
    std::vector<unsigned> ramp;
    for (unsigned i = 0; i < 200; ++i) ramp.push_back(i);
    Bytes packed = encode(row(ramp), 0);
    ASSERT_EQ(packed.size(), 2u + 200 * 3);
    EXPECT_EQ(packed[0], 127);
    // The first packet takes 1 + 384 bytes, so the second count byte sits at index 385; 71 stands
    // for 72 pixels.
    EXPECT_EQ(packed[1 + 128 * 3], 71);
    EXPECT_EQ(packed[3 + 127 * 3], 127);  // blue of pixel 127

    // With alpha the row's RGB packets come first, then its alpha packets.
    Bytes opaque = encode(row(std::vector<unsigned>(100, A), 255), 1);
    EXPECT_EQ(opaque, (Bytes{227, 0x10, 0x20, 0x30, 227, 255}));

    // A literal list that meets a repeat hands its last pixel to the run.
    Bytes alphas = row({A, A, A, A, A}, 0);
    const unsigned char a[5] = {1, 2, 3, 3, 3};
    for (int i = 0; i < 5; ++i) alphas[4 * i + 3] = a[i];
    // Equal colours give one run of five, 132. For alpha 1, 2, 3, 3, 3 the first 3 leaves the
    // literal, which keeps two values (count 1), and the run takes all three copies (130).
    EXPECT_EQ(encode(alphas, 1), (Bytes{132, 0x10, 0x20, 0x30, 1, 1, 2, 130, 3}));
}

TEST(PicCodec, DecoderDropsPixelsPastTheRow) {
    const Bytes packets = {130, 9, 0, 1, 2, 3};  // a run of 3, then a literal of 1 that is never reached
    Bytes out(2, 0);
    EXPECT_EQ(decodePicRle(out.data(), packets.data(), packets.size(), 1, 2), 2);
    EXPECT_EQ(out, (Bytes{9, 9}));
    EXPECT_EQ(decodePicRle(nullptr, packets.data(), 1, 1, 2), -1);  // the run's pixel is missing
    const Bytes literal = {3, 1, 2};                                  // four pixels announced, two there
    EXPECT_EQ(decodePicRle(nullptr, literal.data(), literal.size(), 1, 4), -1);
}

// One way of saving: saveFormat 0 stores RGB and 1 adds alpha, while rle goes into options.option,
// 0 for raw and 1 for run-length rows.
struct SaveCase {
    int saveFormat;
    int rle;
};

class PicRoundTrip : public testing::TestWithParam<SaveCase> {};

TEST_P(PicRoundTrip, SavedPicturesReadBack) {
    const SaveCase& c = GetParam();
    const int w = 37, h = 5;
    Bytes pixels(static_cast<size_t>(w) * h * 4);
    for (int i = 0; i < w * h; ++i) {
        // Runs and literals both: constant stretches and a ramp.
        int x = i % w, y = i / w;
        // In each row the first 10 pixels share one colour and make a run, while red changes at
        // each of the other 27 and makes them literals. Alpha is a run of 30 and a literal of 7.
        pixels[4 * i] = static_cast<unsigned char>(x < 20 ? 7 : x * 5);
        pixels[4 * i + 1] = static_cast<unsigned char>(y * 40);
        pixels[4 * i + 2] = static_cast<unsigned char>(x < 10 ? 200 : x);
        pixels[4 * i + 3] = static_cast<unsigned char>(x < 30 ? 255 : x * 3);
    }
    std::string path = lmtest::scratchPath(
        ("pic/round" + std::to_string(c.saveFormat) + std::to_string(c.rle) + ".pic").c_str());
    SaveOptions options;
    // Clearing must come before the fields are set; it also leaves toMemory at 0, so save writes
    // to options.path.
    std::memset(&options, 0, sizeof options);
    std::strcpy(options.path, path.c_str());
    options.formatId = 16;
    options.saveFormat = c.saveFormat;
    options.option = c.rle;
    PicCodec writer(nullptr, 0);
    ASSERT_EQ(writer.save(pixels.data(), w, h, &options), 0);

    PictureInfo info;
    std::memset(&info, 0, sizeof info);
    PicCodec reader(&info, 1);
    ASSERT_EQ(reader.open(path.c_str(), nullptr, 0, 0), 0);
    EXPECT_EQ(info.formatId, 16);
    EXPECT_EQ(info.width, w);
    EXPECT_EQ(info.height, h);
    EXPECT_EQ(info.saveFormat, c.saveFormat);
    EXPECT_EQ(info.hasAlpha, c.saveFormat);
    EXPECT_STREQ(info.pixelFormat, c.saveFormat ? "8:8:8:8 RGB (32 bit)" : "8:8:8 RGB (24 bit)");
    EXPECT_STREQ(info.compression, c.rle ? "Mixed Run-Length Encoded" : "");
    EXPECT_STREQ(info.shortName, "PIC / SOFTIMAGE");
    Bytes out(pixels.size());
    reader.decode(out.data());
    Bytes expected = pixels;
    // Without an alpha channel in the file, decode fills in 255, whatever the source held.
    if (!c.saveFormat)
        for (int i = 0; i < w * h; ++i) expected[4 * i + 3] = 255;
    EXPECT_EQ(out, expected);

    // Raw files hold exactly the header, packets and pixels.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD size = GetFileSize(f, nullptr);
    CloseHandle(f);
    if (c.rle) {
        // The limit is the raw size without alpha, 108 + 3 * 185 = 663 bytes, even for the case
        // that stores alpha.
        EXPECT_LT(size, 108u + 3 * w * h);
    } else {
        // The header takes 104 bytes and each channel packet 4: one packet for RGB gives 108, a
        // second for alpha 112.
        EXPECT_EQ(size, c.saveFormat ? 112u + 4 * w * h : 108u + 3 * w * h);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PicRoundTrip,
                         testing::Values(SaveCase{0, 0}, SaveCase{0, 1}, SaveCase{1, 0}, SaveCase{1, 1}));

// Builds the 104 header bytes and appends the channel packets, to which callers add pixel data. A
// packet is four bytes: 1 when another packet follows, bits per channel, compression (0 raw, 2
// mixed run-length) and a channel mask, 0xE0 for RGB and 0x10 for alpha.
Bytes header(int width, int height, std::vector<Bytes> packets) {
    Bytes b(104, 0);
    const unsigned char magic[4] = {0x53, 0x80, 0xF6, 0x34};
    std::memcpy(b.data(), magic, 4);
    std::memcpy(b.data() + 88, "PICT", 4);
    b[92] = static_cast<unsigned char>(width >> 8), b[93] = static_cast<unsigned char>(width);
    b[94] = static_cast<unsigned char>(height >> 8), b[95] = static_cast<unsigned char>(height);
    b[101] = 3;
    for (const Bytes& p : packets) b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes with(Bytes b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return b;
}

int openMemory(const Bytes& file, PictureInfo* info) {
    std::memset(info, 0, sizeof *info);
    PicCodec codec(info, 0);
    return codec.open(nullptr, file.data(), 0, static_cast<int>(file.size()));
}

TEST(PicCodec, OneUnchainedPacketOfAllChannelsReadsTheTwoPacketLayout) {
    // Data at 112 (four bytes after the one packet), RGB then alpha per row.
    Bytes file = with(header(2, 1, {{0, 8, 0, 0xF0}}), {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    PictureInfo info;
    std::memset(&info, 0, sizeof info);
    PicCodec codec(&info, 0);
    ASSERT_EQ(codec.open(nullptr, file.data(), 0, static_cast<int>(file.size())), 0);
    EXPECT_EQ(info.bitsPerPixel, 32);
    Bytes out(8);
    codec.decode(out.data());
    // Pixel 0 takes 1, 2, 3 as red, green, blue and 7, the first alpha after both RGB triples,
    // giving 3, 2, 1, 7.
    EXPECT_EQ(out, (Bytes{3, 2, 1, 7, 6, 5, 4, 8}));

    // The smallest 24-bit picture, 111 bytes, opens from a file too.
    Bytes tiny = with(header(1, 1, {{0, 8, 0, 0xE0}}), {10, 20, 30});
    std::string path = lmtest::scratchPath("pic/tiny.pic");
    CreateDirectoryA(lmtest::scratchPath("pic").c_str(), nullptr);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(tiny.data(), 1, tiny.size(), f);
    std::fclose(f);
    PicCodec fromFile(&info, 0);
    ASSERT_EQ(fromFile.open(path.c_str(), nullptr, 5, 0), 0);  // the offset plays no part
    fromFile.decode(out.data());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{30, 20, 10, 255}));
}

TEST(PicCodec, RefusesDamagedFiles) {
    const Bytes rgb = {0, 8, 0, 0xE0};
    // The short cases are counted out: raw 2 x 2 needs 12 bytes and gets 11; 131 is a run of four
    // that fills the first row and leaves nothing for the second; 127 announces 128 pixels, 384
    // bytes, and three follow.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"wrong magic", [&] { Bytes b = with(header(1, 1, {rgb}), {1, 2, 3}); b[0] = 0; return b; }()},
        {"fields not 3", [&] { Bytes b = with(header(1, 1, {rgb}), {1, 2, 3}); b[101] = 2; return b; }()},
        {"zero width", with(header(0, 1, {rgb}), {1, 2, 3})},
        {"32768 high", with(header(1, 32768, {rgb}), {1, 2, 3})},
        {"16 bits", with(header(1, 1, {{0, 16, 0, 0xE0}}), Bytes(6, 0))},
        {"pure run-length", with(header(1, 1, {{0, 8, 1, 0xE0}}), Bytes(6, 0))},
        {"red and green only", with(header(1, 1, {{0, 8, 0, 0xC0}}), Bytes(6, 0))},
        {"second packet chained", with(header(1, 1, {{1, 8, 0, 0xE0}, {1, 8, 0, 0x10}}), Bytes(6, 0))},
        {"compressions differ", with(header(1, 1, {{1, 8, 0, 0xE0}, {0, 8, 2, 0x10}}), Bytes(6, 0))},
        {"second packet missing", header(1, 1, {{1, 8, 0, 0xE0}})},
        {"raw pixels short", with(header(2, 2, {rgb}), Bytes(11, 0))},
        {"run-length rows short", with(header(4, 2, {{0, 8, 2, 0xE0}}), {131, 1, 2, 3})},
        {"huge literal count", with(header(200, 1, {{0, 8, 2, 0xE0}}), {127, 1, 2, 3})},
    };
    for (const Case& c : cases) {
        PictureInfo info;
        EXPECT_EQ(openMemory(c.file, &info), 1) << c.what;
        // openMemory set formatId to 0, so -1 shows that the failed open itself wrote to it.
        EXPECT_EQ(info.formatId, -1) << c.what;
    }

    // Every truncation of a good run-length picture with alpha fails.
    Bytes pixels = row({1, 1, 1, 2, 3, 3}, 9);
    SaveOptions options;
    std::memset(&options, 0, sizeof options);
    Bytes good(1024);
    options.toMemory = 1;
    options.memoryOut = good.data();
    options.saveFormat = 1;
    options.option = 1;
    PicCodec writer(nullptr, 0);
    ASSERT_EQ(writer.save(pixels.data(), 3, 2, &options), 0);
    good.resize(static_cast<size_t>(options.bytesWritten));
    PictureInfo info;
    ASSERT_EQ(openMemory(good, &info), 0);
    // Even the longest cut, which lacks just the final byte, must be refused by open, before any
    // decode.
    for (size_t n = 0; n < good.size(); ++n) EXPECT_EQ(openMemory(Bytes(good.begin(), good.begin() + n), &info), 1) << n;

    options.saveFormat = 2;
    EXPECT_EQ(writer.save(pixels.data(), 3, 2, &options), 1);
}

}  // namespace
