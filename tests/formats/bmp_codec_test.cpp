// What the BMP codec decides beyond the fixture matrix: the 16-bit kind from
// the bit-field masks, alpha-only decoding, palettes the file does not hold
// in full, and run-length data that skip, cut or end early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/bmp_codec.h"
#include "formats/image_file.h"
#include "tests/formats/picture_check.h"
#include "tests/support/fixtures.h"

namespace {

using lmtest::ByteBuilder;

// File and 40-byte info header of a bitmap.
ByteBuilder bitmapHeaders(int width, int height, int bits, int compression, uint32_t pixelPos,
                          uint32_t imageSize, uint32_t fileSize) {
    ByteBuilder b;
    b.raw({'B', 'M'}).le32(fileSize).le32(0).le32(pixelPos);
    b.le32(40).le32(width).le32(height).le16(1).le16(bits).le32(compression).le32(imageSize);
    b.zeros(16);
    return b;
}

TEST(BmpCodec, BitFieldMasksChooseTheSixteenBitKind) {
    struct Case {
        uint32_t red, alpha;
        int saveFormat, hasAlpha;
        const char* pixelFormat;
    };
    const Case cases[] = {
        {0x7C00, 0, 0, 0, "5:5:5 RGB (16 bit)"},
        {0x7C00, 0x8000, 1, 1, "1:5:5:5 ARGB (16 bit)"},
        {0xF800, 0x8000, 2, 0, "5:6:5 RGB (16 bit)"},
        {0x001F, 0, 3, 0, "4:4:4 RGB (16 bit)"},
        {0x001F, 0xF000, 4, 1, "4:4:4:4 ARGB (16 bit)"},
    };
    // ImageMagick's 5:6:5 file carries its masks inside a 124-byte info header.
    std::vector<unsigned char> base = lmtest::readFixture("codecs/bmp_16_565.bmp");
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = base;
        for (int i = 0; i < 4; ++i) {
            bytes[54 + i] = static_cast<unsigned char>(c.red >> 8 * i);
            bytes[66 + i] = static_cast<unsigned char>(c.alpha >> 8 * i);
        }
        ImageFile file(1);
        ASSERT_EQ(file.open(nullptr, bytes.data(), 0, static_cast<int>(bytes.size())), 0);
        EXPECT_EQ(file.getInfo()->saveFormat, c.saveFormat) << c.pixelFormat;
        EXPECT_EQ(file.getInfo()->hasAlpha, c.hasAlpha) << c.pixelFormat;
        EXPECT_STREQ(file.getInfo()->pixelFormat, c.pixelFormat);
    }
}

TEST(BmpCodec, PixelsRightBehindThreeMasksAreNoAlphaMask) {
    // A 40-byte info header with three masks and the pixels at 66: the bytes
    // where a fourth mask would be are the first pixels.
    ByteBuilder b = bitmapHeaders(2, 1, 16, 3, 66, 4, 70);
    b.le32(0x7C00).le32(0x03E0).le32(0x001F).le16(0xFFFF).le16(0x801F);
    ImageFile file(1);
    std::vector<unsigned char> out = lmtest::openAndDecode(file, nullptr, &b.bytes());
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(file.getInfo()->saveFormat, 0);
    EXPECT_STREQ(file.getInfo()->pixelFormat, "5:5:5 RGB (16 bit)");
    // 5:5:5 takes its alpha from bit 15.
    EXPECT_EQ(out, (std::vector<unsigned char>{255, 255, 255, 255, 255, 0, 0, 255}));
}

TEST(BmpCodec, AlphaOnlyDecodingWritesOneBytePerPixelOfA32BitPicture) {
    std::vector<unsigned char> bytes = lmtest::readFixture("codecs/bmp_32.bmp");
    std::vector<unsigned char> rgba = lmtest::readFixture("codecs/bmp_32.bmp.rgba");
    PictureInfo info = {};
    BmpCodec codec(&info, 0);
    ASSERT_EQ(codec.open(nullptr, bytes.data(), 0, static_cast<int>(bytes.size())), 0);
    std::vector<unsigned char> out(13 * 7 + 8, 0xCD);
    codec.decode(out.data(), 1);
    for (int i = 0; i < 13 * 7; ++i) ASSERT_EQ(out[i], rgba[4 * i + 3]) << i;
    EXPECT_EQ(out[13 * 7], 0xCD);

    // Any other depth ignores the flag.
    std::vector<unsigned char> rgb = lmtest::readFixture("codecs/bmp_24.bmp");
    BmpCodec other(&info, 0);
    ASSERT_EQ(other.open(nullptr, rgb.data(), 0, static_cast<int>(rgb.size())), 0);
    std::vector<unsigned char> full(13 * 7 * 4, 0xCD), plain(13 * 7 * 4);
    other.decode(full.data(), 1);
    other.decode(plain.data(), 0);
    EXPECT_EQ(full, plain);
}

TEST(BmpCodec, PaletteEntriesPastTheEndOfTheFileAreBlack) {
    // 2 x 1, 8 bits: the palette starts at 54 and the file ends 12 bytes later,
    // so it holds entries 0 to 2 (entry 2 is the pixel row itself).
    ByteBuilder b = bitmapHeaders(2, 1, 8, 0, 62, 0, 66);
    b.raw({10, 20, 30, 0, 40, 50, 60, 0});
    b.raw({1, 255, 0, 0});
    ImageFile file(1);
    std::vector<unsigned char> out = lmtest::openAndDecode(file, nullptr, &b.bytes());
    EXPECT_EQ(out, (std::vector<unsigned char>{40, 50, 60, 255, 0, 0, 0, 255}));
}

TEST(BmpCodec, RunLengthDataThatSkipCutOrEndEarly) {
    // 4 x 3, RLE8, palette red, green, blue; rows are stored bottom-up.
    auto picture = [](std::initializer_list<unsigned> data) {
        ByteBuilder b = bitmapHeaders(4, 3, 8, 1, 66, static_cast<uint32_t>(data.size()),
                                      static_cast<uint32_t>(66 + data.size()));
        b.raw({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0});
        b.raw(data);
        return b;
    };
    const std::vector<unsigned char> R = {0, 0, 255, 255}, G = {0, 255, 0, 255}, B = {255, 0, 0, 255};
    auto rows = [](std::initializer_list<std::vector<unsigned char>> pixels) {
        std::vector<unsigned char> out;
        for (const auto& p : pixels) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* what;
        ByteBuilder file;
        std::vector<unsigned char> pixels;
    };
    const Case cases[] = {
        // A run of 6 on a row of 4 is cut at the row's end; the delta then
        // moves right 1 and past the last row, which ends the picture.
        {"run past the width, delta past the picture",
         picture({6, 1, 0, 0, 2, 2, 0, 2, 1, 5}),
         rows({R, R, R, R, B, B, R, R, G, G, G, G})},
        // Rows and the end of the picture come early; the rest is entry 0.
        {"end of picture after one row", picture({2, 2, 0, 1}),
         rows({R, R, R, R, R, R, R, R, B, B, R, R})},
        // A delta moves right inside a row and keeps the row; an empty row
        // is an end of line alone.
        {"delta inside a row", picture({0, 2, 2, 0, 2, 1, 0, 0, 0, 0, 1, 2, 0, 1}),
         rows({B, R, R, R, R, R, R, R, R, R, G, G})},
        // Absolute runs: 3 pixels and a pad byte, then an end of line.
        {"absolute run of odd length", picture({0, 3, 1, 2, 1, 0, 0, 0, 4, 2, 0, 1}),
         rows({R, R, R, R, B, B, B, B, G, B, G, R})},
    };
    for (const Case& c : cases) {
        ImageFile file(1);
        std::vector<unsigned char> out = lmtest::openAndDecode(file, nullptr, &c.file.bytes());
        EXPECT_EQ(out, c.pixels) << c.what;
        // Without an image size the data run to the end of the file.
        std::vector<unsigned char> unsized = c.file.bytes();
        unsized[34] = 0;
        ImageFile again(1);
        EXPECT_EQ(lmtest::openAndDecode(again, nullptr, &unsized), c.pixels) << c.what;
    }
}

TEST(BmpCodec, IconsTakeTheirFirstPictureAndCursorsSayCursor) {
    std::vector<unsigned char> bytes = lmtest::readFixture("codecs/ico_three.ico");
    ImageFile file(1);
    ASSERT_EQ(file.open(nullptr, bytes.data(), 0, static_cast<int>(bytes.size())), 0);
    EXPECT_STREQ(file.getInfo()->shortName, "Icon (BMP)");
    EXPECT_STREQ(file.getInfo()->extension, "*.ico");
    EXPECT_EQ(file.getInfo()->imageCount, 3);

    std::vector<unsigned char> cursor = lmtest::readFixture("codecs/cur_4bit.cur");
    ImageFile cur(1);
    ASSERT_EQ(cur.open(nullptr, cursor.data(), 0, static_cast<int>(cursor.size())), 0);
    EXPECT_STREQ(cur.getInfo()->extension, "*.cur");
}

}  // namespace
