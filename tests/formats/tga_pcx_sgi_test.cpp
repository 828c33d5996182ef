// What the TGA, PCX and SGI codecs decide beyond the fixture matrix: colour
// maps shorter than the indexes, run-length packets that overrun the picture
// or write nothing, pictures narrower than their rows, rows that end early.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/image_file.h"
#include "tests/formats/picture_check.h"
#include "tests/support/fixtures.h"

namespace {

using lmtest::ByteBuilder;

// Feeds small TGA, PCX and SGI files, mostly built byte by byte, through ImageFile and compares
// the BGRA pixels that come out. The header builders leave the stream exactly where each format
// expects its colour map, tables or pixels, and the tests append those. This helper opens and
// decodes such a stream and also checks which format recognised it. The saving tests go the other
// way and write into a buffer of the exact file size, then examine the bytes or open them again.
std::vector<unsigned char> decode(const ByteBuilder& b, int expectFormat) {
    ImageFile file(1);
    std::vector<unsigned char> out = lmtest::openAndDecode(file, nullptr, &b.bytes());
    EXPECT_FALSE(out.empty());
    if (!out.empty()) {
        EXPECT_EQ(file.getInfo()->formatId, expectFormat);
    }
    return out;
}

// count copies of one BGRA pixel.
std::vector<unsigned char> repeated(std::vector<unsigned char> pixel, int count) {
    std::vector<unsigned char> out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

// Builds the 18-byte header with an empty identification field and a map whose first index is 0,
// so map entries or pixels follow at once. Bit 0x20 of the descriptor means that the top row comes
// first.
ByteBuilder tgaHeader(int mapType, int type, int mapLength, int entryBits, int width, int height,
                      int bits, int descriptor) {
    ByteBuilder b;
    b.u8(0).u8(mapType).u8(type).le16(0).le16(mapLength).u8(entryBits).zeros(4);
    b.le16(width).le16(height).u8(bits).u8(descriptor);
    return b;
}

TEST(TgaCodec, IndexesPastTheColourMapAreBlack) {
    ByteBuilder b = tgaHeader(1, 1, 2, 24, 3, 1, 8, 0x20);
    b.raw({1, 2, 3, 4, 5, 6});  // entries B, G, R
    // The map has two entries, so 0 and 1 pick them and 200 lies outside. That pixel has to become
    // opaque black, not whatever lies behind the map.
    b.raw({0, 1, 200});
    EXPECT_EQ(decode(b, FORMAT_TGA),
              (std::vector<unsigned char>{1, 2, 3, 255, 4, 5, 6, 255, 0, 0, 0, 255}));
}

TEST(TgaCodec, RunPacketsPastTheLastPixelFillOnlyThePicture) {
    ByteBuilder b = tgaHeader(0, 10, 0, 0, 2, 2, 24, 0x20);
    // The top bit of 0x85 marks a run and the low seven bits hold the count less one, 5 + 1 = 6.
    // The surplus two must not be written past the 2 x 2 picture.
    b.raw({0x85, 7, 8, 9});  // six repeats for four pixels
    EXPECT_EQ(decode(b, FORMAT_TGA), repeated({7, 8, 9, 255}, 4));
}

TEST(TgaCodec, SixteenBitPicturesAreOpaqueWhateverBit15) {
    ByteBuilder b = tgaHeader(0, 2, 0, 0, 2, 1, 16, 0x21);
    // 0x801F is full blue with bit 15 set, 0x7C00 full red with it clear. The descriptor 0x21
    // declares one alpha bit, yet both pixels are expected with alpha 255.
    b.le16(0x801F).le16(0x7C00);
    EXPECT_EQ(decode(b, FORMAT_TGA), (std::vector<unsigned char>{255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST(TgaCodec, SavedGrayPicturesReadBackAsTopDownGray) {
    std::vector<unsigned char> source = lmtest::sourcePicture();
    // Room for the 18-byte header and one byte for each of 13 x 7 pixels. Only a pointer goes into
    // the options, so the buffer has to be large enough before save is called.
    std::vector<unsigned char> memory(18 + 13 * 7);
    SaveOptions options = {};
    options.formatId = FORMAT_TGA;
    options.saveFormat = 0;
    options.toMemory = 1;
    options.memoryOut = memory.data();
    ImageFile saver(0);
    ASSERT_EQ(saver.save(source.data(), 13, 7, &options), 0);
    ImageFile file(1);
    ASSERT_EQ(file.open(nullptr, memory.data(), 0, static_cast<int>(memory.size())), 0);
    EXPECT_STREQ(file.getInfo()->pixelFormat, "Gray (256 colors)");
    EXPECT_STREQ(file.getInfo()->extra, "V-Flip");
}

TEST(TgaCodec, AnyFileNoOtherCodecTakesAndThatHasAValidHeaderIsTga) {
    // Without a colour map its length field means nothing.
    ByteBuilder b = tgaHeader(0, 2, 0x9000, 0, 1, 1, 24, 0);
    // The pixel is expected straight after the header despite the map length of 0x9000, and the
    // five bytes behind it must not get the file refused.
    b.raw({'x', 'y', 'z'}).raw({'t', 'r', 'a', 'i', 'l'});
    EXPECT_EQ(decode(b, FORMAT_TGA), (std::vector<unsigned char>{'x', 'y', 'z', 255}));
}

// The bounds are inclusive, so the last row is height - 1 and the width is xmax - xmin + 1. The
// zeros bring the plane count to byte 65 and the row length to bytes 66 and 67, and fill the
// header up to 128 bytes.
ByteBuilder pcxHeader(int encoding, int xmin, int xmax, int height, int planes, int bytesPerLine) {
    ByteBuilder b;
    b.u8(10).u8(5).u8(encoding).u8(8).le16(xmin).le16(0).le16(xmax).le16(height - 1);
    b.zeros(65 - 12).u8(planes).le16(bytesPerLine).zeros(128 - 68);
    return b;
}

TEST(PcxCodec, WidthComesFromTheFirstAndLastColumn) {
    std::vector<unsigned char> bytes = lmtest::readFixture("codecs/pcx_24_raw.pcx");
    std::vector<unsigned char> full = lmtest::readFixture("codecs/pcx_24_raw.pcx.rgba");
    bytes[4] = 10;  // xmin 10, xmax 19: 10 pixels of each 14-byte plane row
    bytes[8] = 19;
    ImageFile file(1);
    std::vector<unsigned char> out = lmtest::openAndDecode(file, nullptr, &bytes);
    ASSERT_EQ(file.getInfo()->width, 10);
    // The pixels still start at the first byte of each row: xmin shortens the picture but does not
    // shift it. The output is BGRA and 10 wide, the reference RGBA and 13 wide, hence red at + 2
    // on one side and at + 0 on the other.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(out[4 * (y * 10 + x) + 2], full[4 * (y * 13 + x)]) << x << ", " << y;
}

TEST(PcxCodec, AnEmptyRunWritesNothing) {
    ByteBuilder b = pcxHeader(1, 0, 1, 1, 3, 2);
    // 0xC0 is a run of length 0, so its value 0x55 is consumed and nothing stored. Then 1, 2 is
    // the red row, 3, 4 the green one, and 0xC2, 5 gives two blue bytes.
    b.raw({0xC0, 0x55, 1, 2, 3, 4, 0xC2, 5});
    EXPECT_EQ(decode(b, FORMAT_PCX), (std::vector<unsigned char>{5, 3, 1, 255, 5, 4, 2, 255}));
}

TEST(PcxCodec, SavedPicturesKeepTheirPixelsAndHeader) {
    std::vector<unsigned char> source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<unsigned char> memory(128 + 9);
    SaveOptions options = {};
    options.formatId = FORMAT_PCX;
    options.toMemory = 1;
    options.memoryOut = memory.data();
    ImageFile saver(0);
    ASSERT_EQ(saver.save(source.data(), 3, 1, &options), 0);
    // Rows of three bytes are written as they are, without padding to an even length, which is why
    // 128 + 9 bytes are enough.
    EXPECT_EQ(memory[66], 3);  // bytes per line
    // One row is stored as its red, green and blue parts in turn. The alpha values 4, 8 and 12 are
    // dropped and come back as 255 below.
    EXPECT_EQ(std::vector<unsigned char>(memory.begin() + 128, memory.end()),
              (std::vector<unsigned char>{3, 7, 11, 2, 6, 10, 1, 5, 9}));
    ImageFile file(1);
    std::vector<unsigned char> out = lmtest::openAndDecode(file, nullptr, &memory);
    EXPECT_EQ(out, (std::vector<unsigned char>{1, 2, 3, 255, 5, 6, 7, 255, 9, 10, 11, 255}));
}

// Writes the big-endian header for run-length data with one byte a sample, filled up to 512 bytes.
// The table of row starts has to be appended next, followed by the table of row lengths.
ByteBuilder sgiRleHeader(int width, int height, int channels) {
    ByteBuilder b;
    b.be16(474).u8(1).u8(1).be16(3).be16(width).be16(height).be16(channels).zeros(512 - 12);
    return b;
}

TEST(SgiCodec, RowsThatEndEarlyLeaveBlackAndDataPastTheWidthIsDropped) {
    // 3 x 2 gray: the bottom row ends after one pixel, the top row brings 5.
    ByteBuilder b = sgiRleHeader(3, 2, 1);
    // Two starts and two lengths take 16 bytes, so the first row's data begins at 512 + 16 = 528
    // and the second, three bytes on, at 531. The first entry belongs to the bottom row.
    b.be32(528).be32(531).be32(3).be32(8);
    // With the top bit set the low bits count literal bytes, so 0x81 brings one, and 0x00 ends the
    // row. The two pixels left over must be black. In the next row 0x85 brings five, of which
    // three fit.
    b.raw({0x81, 0x40, 0x00});
    b.raw({0x85, 1, 2, 3, 4, 5, 0x00});
    EXPECT_EQ(decode(b, FORMAT_SGI),
              (std::vector<unsigned char>{1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255,
                                          64, 64, 64, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
}

TEST(SgiCodec, RowsMayShareTheirData) {
    ByteBuilder b = sgiRleHeader(2, 2, 3);
    // Two rows of three channels make six starts and six lengths, 48 bytes, so the data begins at
    // 560. Every entry points at the same three bytes, a run of two times 0x33.
    for (int i = 0; i < 6; ++i) b.be32(560);
    for (int i = 0; i < 6; ++i) b.be32(3);
    b.raw({0x02, 0x33, 0x00});
    EXPECT_EQ(decode(b, FORMAT_SGI), repeated({0x33, 0x33, 0x33, 255}, 4));
}

TEST(SgiCodec, SavedPlanesStartWithTheBottomRow) {
    std::vector<unsigned char> source = {1, 2, 3, 4, 5, 6, 7, 8};  // 1 x 2: top, bottom
    // The 0xEE filling lets the loop at the end prove that save itself clears the rest of the
    // header.
    std::vector<unsigned char> memory(512 + 8, 0xEE);
    SaveOptions options = {};
    options.formatId = FORMAT_SGI;
    options.saveFormat = 2;
    options.toMemory = 1;
    options.memoryOut = memory.data();
    ImageFile saver(0);
    ASSERT_EQ(saver.save(source.data(), 1, 2, &options), 0);
    // The planes come in the order red, green, blue, alpha, each from the bottom row up: red is 7
    // from the bottom pixel, then 3 from the top one.
    EXPECT_EQ(std::vector<unsigned char>(memory.begin() + 512, memory.end()),
              (std::vector<unsigned char>{7, 3, 6, 2, 5, 1, 8, 4}));
    for (int i = 12; i < 512; ++i) ASSERT_EQ(memory[i], 0) << i;
}

}  // namespace
