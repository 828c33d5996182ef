// Every hand-written codec decodes files written by other tools (ImageMagick,
// netpbm, Pillow) to the pixels those tools decode them to, from memory, from
// a file and from a file at an offset, and describes them as it should.
// tests/fixtures/codecs/make-codec-fixtures.py made the files and the pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/format_table.h"
#include "formats/image_file.h"
#include "tests/formats/picture_check.h"
#include "tests/support/fixtures.h"

namespace {

// Checks the image decoders against reference pixels, driven by one table. A row names a fixture
// and states what the decoder should report about it, and the parameterised test reads the fixture
// together with the raw four-byte pixels stored beside it under the same name plus ".rgba". It
// decodes from memory first and compares that result with the table and the reference. The later
// passes, from a path and from inside a padded file, are compared with the memory result, so they
// mean something only once that one is right.
const char* const RLE = "Run-Length Encoded";

// Chooses the alpha function handed to the pixel comparison. It exists because some 16-bit files
// give an alpha that differs from the one in the reference pixels.
enum AlphaRule {
    ALPHA_TOOL,     // the other tool's alpha
    ALPHA_ZERO,     // 16-bit 5:5:5 whose bit 15 is clear everywhere
    ALPHA_PLAIN16,  // bit 15 set on every third pixel, as the fixture script made it
};

// One row of expectations. The strings are compared by content, so "nothing to report" is an empty
// string here and a null from the decoder would fail.
struct DecodeCase {
    const char* file;
    int formatId;
    int width;
    int height;
    int bits;
    // The number belongs to the file's own format: 24-bit RGB is 5 for BMP, 2 for TGA, 1 for SGI
    // and 0 for PCX. Palette pictures expect -1.
    int saveFormat;
    int hasAlpha;
    const char* pixelFormat;
    const char* compression;
    const char* extra;
    AlphaRule alpha;
    const char* shortName;  // null: the format's short name
    // Icons and cursors expect the number of pictures in their directory, 3 for ico_three.ico.
    // Plain pictures expect 0, not 1.
    int imageCount;
};

// The file name also becomes the test name and the scratch file name, so it must be unique. Most
// pictures are 13 pixels wide because that exposes row padding: a 24-bit BMP row holds 39 bytes
// and is stored as 40. The 10-pixel 1-bit row likewise ends inside its second byte.
const DecodeCase CASES[] = {
    {"bmp_1bit_w10.bmp", FORMAT_BMP, 10, 7, 1, -1, 0, "Palette RGB (2 colors)", "", "", ALPHA_TOOL, nullptr, 0},
    {"bmp_4bit.bmp", FORMAT_BMP, 13, 7, 4, -1, 0, "Palette RGB (16 colors)", "", "", ALPHA_TOOL, nullptr, 0},
    {"bmp_4bit_rle.bmp", FORMAT_BMP, 13, 7, 4, -1, 0, "Palette RGB (16 colors)", RLE, "", ALPHA_TOOL, nullptr, 0},
    {"bmp_8bit.bmp", FORMAT_BMP, 13, 7, 8, -1, 0, "Palette RGB (256 colors)", "", "", ALPHA_TOOL, nullptr, 0},
    {"bmp_8bit_rle.bmp", FORMAT_BMP, 13, 7, 8, -1, 0, "Palette RGB (256 colors)", RLE, "", ALPHA_TOOL, nullptr, 0},
    {"bmp_8bit_v4.bmp", FORMAT_BMP, 13, 7, 8, -1, 0, "Palette RGB (256 colors)", "", "", ALPHA_TOOL, nullptr, 0},
    {"bmp_8bit_v5.bmp", FORMAT_BMP, 13, 7, 8, -1, 0, "Palette RGB (256 colors)", "", "", ALPHA_TOOL, nullptr, 0},
    {"bmp_8bit_v5_rle.bmp", FORMAT_BMP, 13, 7, 8, -1, 0, "Palette RGB (256 colors)", RLE, "", ALPHA_TOOL, nullptr, 0},
    {"bmp_16_555.bmp", FORMAT_BMP, 13, 7, 16, 0, 0, "5:5:5 RGB (16 bit)", "", "", ALPHA_ZERO, nullptr, 0},
    {"bmp_16_565.bmp", FORMAT_BMP, 13, 7, 16, 2, 0, "5:6:5 RGB (16 bit)", "", "", ALPHA_TOOL, nullptr, 0},
    {"bmp_16_1555.bmp", FORMAT_BMP, 13, 7, 16, 1, 1, "1:5:5:5 ARGB (16 bit)", "", "", ALPHA_TOOL, nullptr, 0},
    {"bmp_16_4444.bmp", FORMAT_BMP, 13, 7, 16, 4, 1, "4:4:4:4 ARGB (16 bit)", "", "", ALPHA_TOOL, nullptr, 0},
    {"bmp_16_plain.bmp", FORMAT_BMP, 13, 7, 16, 0, 0, "5:5:5 RGB (16 bit)", "", "", ALPHA_PLAIN16, nullptr, 0},
    {"bmp_24.bmp", FORMAT_BMP, 13, 7, 24, 5, 0, "8:8:8 RGB (24 bit)", "", "", ALPHA_TOOL, nullptr, 0},
    {"bmp_24_topdown.bmp", FORMAT_BMP, 13, 7, 24, 5, 0, "8:8:8 RGB (24 bit)", "", "V-Flip", ALPHA_TOOL, nullptr, 0},
    {"bmp_32.bmp", FORMAT_BMP, 13, 7, 32, 6, 1, "8:8:8:8 ARGB (32 bit)", "", "", ALPHA_TOOL, nullptr, 0},
    {"bmp_32_plain.bmp", FORMAT_BMP, 13, 7, 32, 6, 1, "8:8:8:8 ARGB (32 bit)", "", "", ALPHA_TOOL, nullptr, 0},
    {"ico_three.ico", FORMAT_BMP, 16, 16, 8, -1, 0, "Palette RGB (256 colors)", "", "", ALPHA_TOOL,
     "Icon (BMP)", 3},
    {"ico_32.ico", FORMAT_BMP, 13, 7, 32, 6, 1, "8:8:8:8 ARGB (32 bit)", "", "", ALPHA_TOOL,
     "Icon (BMP)", 1},
    {"ico_4bit.ico", FORMAT_BMP, 13, 7, 4, -1, 0, "Palette RGB (16 colors)", "", "", ALPHA_TOOL,
     "Icon (BMP)", 1},
    {"cur_4bit.cur", FORMAT_BMP, 13, 7, 4, -1, 0, "Palette RGB (16 colors)", "", "", ALPHA_TOOL,
     "Cursor (BMP)", 1},

    {"tga_24.tga", FORMAT_TGA, 13, 7, 24, 2, 0, "8:8:8 RGB (24 bit)", "", "", ALPHA_TOOL, nullptr, 0},
    {"tga_24_topdown.tga", FORMAT_TGA, 13, 7, 24, 2, 0, "8:8:8 RGB (24 bit)", "", "V-Flip", ALPHA_TOOL, nullptr, 0},
    {"tga_24_rle.tga", FORMAT_TGA, 13, 7, 24, 2, 0, "8:8:8 RGB (24 bit)", RLE, "", ALPHA_TOOL, nullptr, 0},
    {"tga_32.tga", FORMAT_TGA, 13, 7, 32, 3, 1, "8:8:8:8 ARGB (32 bit)", "", "", ALPHA_TOOL, nullptr, 0},
    {"tga_32_rle.tga", FORMAT_TGA, 13, 7, 32, 3, 1, "8:8:8:8 ARGB (32 bit)", RLE, "", ALPHA_TOOL, nullptr, 0},
    {"tga_gray.tga", FORMAT_TGA, 13, 7, 8, 0, 0, "Gray (256 colors)", "", "", ALPHA_TOOL, nullptr, 0},
    {"tga_pal.tga", FORMAT_TGA, 13, 7, 8, -1, 0, "Palette RGB (256 colors)", "", "", ALPHA_TOOL, nullptr, 0},
    {"tga_pal_rle.tga", FORMAT_TGA, 13, 7, 8, -1, 0, "Palette RGB (256 colors)", RLE, "", ALPHA_TOOL, nullptr, 0},
    {"tga_pal32.tga", FORMAT_TGA, 13, 7, 8, -1, 1, "Palette ARGB (256 colors)", "", "", ALPHA_TOOL, nullptr, 0},
    {"tga_16.tga", FORMAT_TGA, 13, 7, 16, 1, 0, "5:5:5 RGB (16 bit)", "", "", ALPHA_TOOL, nullptr, 0},

    {"pcx_24_rle.pcx", FORMAT_PCX, 13, 7, 24, 0, 0, "8:8:8 RGB (24 bit)", RLE, "", ALPHA_TOOL, nullptr, 0},
    {"pcx_24_padded.pcx", FORMAT_PCX, 13, 7, 24, 0, 0, "8:8:8 RGB (24 bit)", RLE, "", ALPHA_TOOL, nullptr, 0},
    {"pcx_24_raw.pcx", FORMAT_PCX, 13, 7, 24, 0, 0, "8:8:8 RGB (24 bit)", "", "", ALPHA_TOOL, nullptr, 0},
    {"pcx_8_rle.pcx", FORMAT_PCX, 13, 7, 8, -1, 0, "Palette RGB (256 colors)", RLE, "", ALPHA_TOOL, nullptr, 0},
    {"pcx_8_netpbm.pcx", FORMAT_PCX, 13, 7, 8, -1, 0, "Palette RGB (256 colors)", RLE, "", ALPHA_TOOL, nullptr, 0},
    {"pcx_8_raw.pcx", FORMAT_PCX, 13, 7, 8, -1, 0, "Palette RGB (256 colors)", "", "", ALPHA_TOOL, nullptr, 0},

    {"sgi_24.sgi", FORMAT_SGI, 13, 7, 24, 1, 0, "8:8:8 RGB (24 bit)", "", "", ALPHA_TOOL, nullptr, 0},
    {"sgi_24_rle.sgi", FORMAT_SGI, 13, 7, 24, 1, 0, "8:8:8 RGB (24 bit)", RLE, "", ALPHA_TOOL, nullptr, 0},
    {"sgi_32.sgi", FORMAT_SGI, 13, 7, 32, 2, 1, "8:8:8:8 ARGB (32 bit)", "", "", ALPHA_TOOL, nullptr, 0},
    {"sgi_32_rle.sgi", FORMAT_SGI, 13, 7, 32, 2, 1, "8:8:8:8 ARGB (32 bit)", RLE, "", ALPHA_TOOL, nullptr, 0},
    {"sgi_gray.sgi", FORMAT_SGI, 13, 7, 8, 0, 0, "Gray (256 colors)", "", "", ALPHA_TOOL, nullptr, 0},
    {"sgi_gray_rle.sgi", FORMAT_SGI, 13, 7, 8, 0, 0, "Gray (256 colors)", RLE, "", ALPHA_TOOL, nullptr, 0},
    {"sgi_cmap3.sgi", FORMAT_SGI, 13, 7, 24, 1, 0, "8:8:8 RGB (24 bit)", "", "", ALPHA_TOOL, nullptr, 0},

    // The system's own format: made by the fixture script itself.
    {"fnt_gray.fnt", FORMAT_FNT, 13, 7, 8, 0, 0, "Gray (256 colors)", "", "0x00012345 016 024",
     ALPHA_TOOL, nullptr, 0},
};

int alphaZero(int, int) { return 0; }
// Gives 255 where x + y is a multiple of 3: (0,0) and (2,1) are opaque, (1,0) is not. It must
// follow the same pattern as the fixture, or correct decoding would fail.
int alphaPlain16(int x, int y) { return (x + y) % 3 == 0 ? 255 : 0; }

std::string fixtureName(const char* file) { return std::string("codecs/") + file; }

class DecodeMatrix : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeMatrix, DecodesAsOtherToolsDoAndDescribesThePicture) {
    const DecodeCase& c = GetParam();
    std::vector<unsigned char> bytes = lmtest::readFixture(fixtureName(c.file).c_str());
    std::vector<unsigned char> expected =
        lmtest::readFixture((fixtureName(c.file) + ".rgba").c_str());
    ASSERT_FALSE(bytes.empty());
    // The reference has no header, so its length is the one check that it fits the row: 13 x 7 x 4
    // is 364 bytes. Stopping here keeps the comparison from running on a missing or wrong
    // reference.
    ASSERT_EQ(expected.size(), static_cast<size_t>(c.width) * c.height * 4);

    ImageFile file(1);
    std::vector<unsigned char> fromMemory = lmtest::openAndDecode(file, nullptr, &bytes);
    // An empty result means the picture was refused. The test stops, as the checks below need a
    // decoded picture and its info.
    ASSERT_FALSE(fromMemory.empty()) << "refused from memory";
    const PictureInfo* info = file.getInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->formatId, c.formatId);
    EXPECT_EQ(info->width, c.width);
    EXPECT_EQ(info->height, c.height);
    EXPECT_EQ(info->bitsPerPixel, c.bits);
    EXPECT_EQ(info->saveFormat, c.saveFormat);
    EXPECT_EQ(info->hasAlpha, c.hasAlpha);
    EXPECT_STREQ(info->pixelFormat, c.pixelFormat);
    EXPECT_STREQ(info->compression, c.compression);
    EXPECT_STREQ(info->extra, c.extra);
    // Icons and cursors carry the BMP format id, so the name looked up from the id would be wrong
    // for them and the row supplies its own.
    EXPECT_STREQ(info->shortName, c.shortName ? c.shortName : formatName(c.formatId, 0));
    EXPECT_EQ(info->imageCount, c.imageCount);

    // Null for ALPHA_TOOL, which leaves the alpha of the reference pixels in force.
    int (*alphaOf)(int, int) = c.alpha == ALPHA_ZERO      ? alphaZero
                               : c.alpha == ALPHA_PLAIN16 ? alphaPlain16
                                                          : nullptr;
    EXPECT_TRUE(lmtest::samePixels(fromMemory, expected, c.width, alphaOf));

    // A new object, so nothing left from the memory pass can help this one, and the info it is
    // compared with stays untouched.
    ImageFile fromPath(1);
    std::string path = lmtest::fixturePath(fixtureName(c.file).c_str());
    EXPECT_EQ(lmtest::openAndDecode(fromPath, path.c_str(), nullptr), fromMemory) << "from a file";
    // Compares the whole struct byte by byte, including padding and whatever follows the end of a
    // text. A field that the table does not cover must therefore also be the same for both ways of
    // opening.
    EXPECT_EQ(std::memcmp(fromPath.getInfo(), info, sizeof *info), 0);

    // The SGI codec reads from the start of the file whatever the offset.
    if (c.formatId != FORMAT_SGI) {
        // PCX palettes are the last bytes of the file: nothing may follow them.
        size_t tail = c.formatId == FORMAT_PCX ? 0 : 100;
        // The layout is 37 bytes of 0x5A, the picture, then the tail of 0xA5. Neither filler looks
        // like a header, so a decoder that starts at position 0 or runs on past the picture does
        // not find plausible data. 37 is odd, so the picture also starts at an unaligned position.
        std::vector<unsigned char> packed(37 + bytes.size() + tail, 0xA5);
        std::memset(packed.data(), 0x5A, 37);
        std::memcpy(packed.data() + 37, bytes.data(), bytes.size());
        std::string packedPath = lmtest::writeScratch((std::string("decode/") + c.file).c_str(), packed);
        ImageFile atOffset(1);
        // The last argument is where the picture starts and must equal the length of the leading
        // filler.
        EXPECT_EQ(lmtest::openAndDecode(atOffset, packedPath.c_str(), nullptr, 37), fromMemory)
            << "from a file at an offset";
    }
}

// Runs the test once for each table row, under a name made from the row.
INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeMatrix, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                             std::string name = info.param.file;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "bmp_24.bmp" becomes "bmp_24_bmp".
                             for (char& ch : name)
                                 if (ch == '.') ch = '_';
                             return name;
                         });

}  // namespace
