// Every writer of the hand-written codecs: the header bytes of each save
// pixel format, the file read back by our own decoders, the same bytes when
// saved to memory, and its files left in scratch/written for the ImageMagick
// check that runs on the Linux side (tests/formats/check_written.py).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/codec_support.h"
#include "formats/image_file.h"
#include "tests/formats/picture_check.h"
#include "tests/support/fixtures.h"

namespace {

// Saves one source picture in each writable format and checks the result from several sides. A
// table row gives the exact file size, chosen header fields and the loss of precision to expect.
// The test saves to a file, compares size and header, saves again to memory and compares the
// bytes, then decodes the file and compares each pixel with the source after that loss. The
// written files stay behind for an outside check. The BMP sizes in the table are worked out for a
// 13 x 7 picture, so they must change if the source picture does.
const int W = lmtest::SOURCE_WIDTH;
const int H = lmtest::SOURCE_HEIGHT;

// What our own decoder gives back for a source pixel.
enum ReadBack { Q_555_A0, Q_555_OPAQUE, Q_1555, Q_565, Q_444_A0, Q_4444, Q_OPAQUE, Q_EXACT, Q_GRAY };

// A header field: size 1, 2 or 4 bytes little-endian, -2 or -4 big-endian.
struct Field {
    int offset;
    int size;
    uint32_t value;
};

// The fields need not cover the whole header: a row can list just those in which its format
// differs from its neighbours.
struct WriteCase {
    const char* name;
    int formatId;
    int saveFormat;
    uint64_t fileSize;
    ReadBack readBack;
    std::vector<Field> fields;
};

// A row of 13 two-byte pixels takes 26 bytes and is padded to 28. The headers take 14 + 40 bytes,
// and four 4-byte colour masks raise 54 to 70, giving files of 250 and 266 bytes.
const uint32_t BMP_SIZE_16 = 54 + 28 * 7, BMP_SIZE_16_MASKS = 70 + 28 * 7;

// One value may cover several small header fields. 0x0800050A in the PCX row stands for the bytes
// 0A 05 00 08, and 0x4D42 in the first row for the letters "BM".
const WriteCase CASES[] = {
    {"bmp_0_555.bmp", FORMAT_BMP, 0, BMP_SIZE_16, Q_555_A0,
     {{0, 2, 0x4D42}, {2, 4, BMP_SIZE_16}, {6, 4, 0}, {10, 4, 54}, {14, 4, 40}, {18, 4, W}, {22, 4, H},
      {26, 2, 1}, {28, 2, 16}, {30, 4, 0}, {34, 4, 0}, {38, 4, 0}, {42, 4, 0}, {46, 4, 0}, {50, 4, 0}}},
    {"bmp_1_1555.bmp", FORMAT_BMP, 1, BMP_SIZE_16_MASKS, Q_1555,
     {{10, 4, 70}, {28, 2, 16}, {30, 4, 3}, {34, 4, 28 * 7}, {54, 4, 0x7C00}, {58, 4, 0x03E0},
      {62, 4, 0x001F}, {66, 4, 0x8000}}},
    {"bmp_2_565.bmp", FORMAT_BMP, 2, BMP_SIZE_16_MASKS, Q_565,
     {{10, 4, 70}, {30, 4, 3}, {54, 4, 0xF800}, {58, 4, 0x07E0}, {62, 4, 0x001F}, {66, 4, 0}}},
    {"bmp_3_444.bmp", FORMAT_BMP, 3, BMP_SIZE_16_MASKS, Q_444_A0,
     {{10, 4, 70}, {30, 4, 3}, {54, 4, 0x0F00}, {58, 4, 0x00F0}, {62, 4, 0x000F}, {66, 4, 0}}},
    {"bmp_4_4444.bmp", FORMAT_BMP, 4, BMP_SIZE_16_MASKS, Q_4444,
     {{2, 4, BMP_SIZE_16_MASKS}, {10, 4, 70}, {30, 4, 3}, {54, 4, 0x0F00}, {58, 4, 0x00F0},
      {62, 4, 0x000F}, {66, 4, 0xF000}}},
    {"bmp_5_24.bmp", FORMAT_BMP, 5, 54 + 40 * 7, Q_OPAQUE,
     {{10, 4, 54}, {28, 2, 24}, {30, 4, 0}, {34, 4, 0}}},
    {"bmp_6_32.bmp", FORMAT_BMP, 6, 54 + 52 * 7, Q_EXACT,
     {{10, 4, 54}, {28, 2, 32}, {30, 4, 0}, {34, 4, 0}}},

    {"tga_0_gray.tga", FORMAT_TGA, 0, 18 + W * H, Q_GRAY,
     {{0, 4, 0x00030000}, {4, 4, 0}, {8, 4, 0}, {12, 2, W}, {14, 2, H}, {16, 1, 8}, {17, 1, 0x28}}},
    {"tga_1_555.tga", FORMAT_TGA, 1, 18 + 2 * W * H, Q_555_OPAQUE,
     {{2, 1, 2}, {16, 1, 16}, {17, 1, 0x20}}},
    {"tga_2_24.tga", FORMAT_TGA, 2, 18 + 3 * W * H, Q_OPAQUE, {{2, 1, 2}, {16, 1, 24}, {17, 1, 0x20}}},
    {"tga_3_32.tga", FORMAT_TGA, 3, 18 + 4 * W * H, Q_EXACT, {{2, 1, 2}, {16, 1, 32}, {17, 1, 0x28}}},

    {"pcx_0_24.pcx", FORMAT_PCX, 0, 128 + 3 * W * H, Q_OPAQUE,
     {{0, 4, 0x0800050A}, {4, 4, 0}, {8, 2, W - 1}, {10, 2, H - 1}, {12, 4, 0}, {64, 1, 0},
      {65, 1, 3}, {66, 2, W}, {68, 4, 0}, {124, 4, 0}}},

    {"sgi_0_gray.sgi", FORMAT_SGI, 0, 512 + W * H, Q_GRAY,
     {{0, -2, 474}, {2, 1, 0}, {3, 1, 1}, {4, -2, 3}, {6, -2, W}, {8, -2, H}, {10, -2, 1}}},
    {"sgi_1_24.sgi", FORMAT_SGI, 1, 512 + 3 * W * H, Q_OPAQUE, {{10, -2, 3}}},
    {"sgi_2_32.sgi", FORMAT_SGI, 2, 512 + 4 * W * H, Q_EXACT, {{10, -2, 4}}},
};

// The offset is not checked here; the caller first makes sure that the file has its full size.
uint32_t fieldAt(const std::vector<unsigned char>& f, const Field& field) {
    uint32_t v = 0;
    int n = field.size < 0 ? -field.size : field.size;
    for (int i = 0; i < n; ++i) {
        int shift = field.size < 0 ? 8 * (n - 1 - i) : 8 * i;
        // The cast comes before the shift because a byte would otherwise be widened to a signed
        // int, and a shift by 24 could reach its sign bit.
        v |= static_cast<uint32_t>(f[field.offset + i]) << shift;
    }
    return v;
}

// The pixel our decoder must give back for a source pixel.
void expectedPixel(ReadBack q, const unsigned char* s, unsigned char* d) {
    // Source pixels are stored as blue, green, red, alpha.
    int b = s[0], g = s[1], r = s[2], a = s[3];
    switch (q) {
    case Q_555_A0:
    case Q_555_OPAQUE:
    case Q_1555:
        // Cuts to 5 bits and expands again, as saving and loading do: 200 becomes 25, then 25 x
        // 255 / 31 = 205.
        d[0] = EXPAND_5BIT[b >> 3], d[1] = EXPAND_5BIT[g >> 3], d[2] = EXPAND_5BIT[r >> 3];
        // With one alpha bit, any source alpha above 0 comes back as 255, even 1.
        d[3] = q == Q_555_OPAQUE || (q == Q_1555 && a) ? 255 : 0;
        break;
    case Q_565:
        // Green keeps 6 bits: 200 becomes 50 and returns as 202, where red and blue return as 205.
        d[0] = EXPAND_5BIT[b >> 3], d[1] = EXPAND_6BIT[g >> 2], d[2] = EXPAND_5BIT[r >> 3], d[3] = 255;
        break;
    case Q_444_A0:
    case Q_4444:
        d[0] = EXPAND_4BIT[b >> 4], d[1] = EXPAND_4BIT[g >> 4], d[2] = EXPAND_4BIT[r >> 4];
        d[3] = q == Q_4444 ? EXPAND_4BIT[a >> 4] : 0;
        break;
    case Q_OPAQUE:
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
        break;
    case Q_EXACT:
        std::memcpy(d, s, 4);
        break;
    case Q_GRAY:
        // grayOf takes red first, the reverse of the order in memory.
        d[0] = d[1] = d[2] = static_cast<unsigned char>(grayOf(r, g, b)), d[3] = 255;
        break;
    }
}

class Writers : public testing::TestWithParam<WriteCase> {};

TEST_P(Writers, WriteTheirHeaderAndReadBackTheirPixels) {
    const WriteCase& c = GetParam();
    std::vector<unsigned char> source = lmtest::sourcePicture();
    std::string path = lmtest::scratchPath((std::string("written/") + c.name).c_str());

    SaveOptions options = {};
    std::strcpy(options.path, path.c_str());
    options.formatId = c.formatId;
    options.saveFormat = c.saveFormat;
    ImageFile saver(0);
    ASSERT_EQ(saver.save(source.data(), W, H, &options), 0);

    std::vector<unsigned char> file = lmtest::readFile(path);
    // Stops on a wrong size, since the field reads and the memory comparison below rely on it.
    ASSERT_EQ(file.size(), c.fileSize);
    for (const Field& field : c.fields)
        EXPECT_EQ(fieldAt(file, field), field.value) << "header field at " << field.offset;

    // The same bytes when the save goes to memory.
    std::vector<unsigned char> memory(c.fileSize + 64, 0xEE);
    SaveOptions toMemory = options;
    toMemory.path[0] = 0;
    toMemory.toMemory = 1;
    toMemory.memoryOut = memory.data();
    ASSERT_EQ(saver.save(source.data(), W, H, &toMemory), 0);
    EXPECT_EQ(toMemory.bytesWritten, static_cast<int>(c.fileSize));
    EXPECT_TRUE(std::equal(file.begin(), file.end(), memory.begin()));
    EXPECT_EQ(memory[c.fileSize], 0xEE);

    ImageFile reader(1);
    std::vector<unsigned char> back = lmtest::openAndDecode(reader, path.c_str(), nullptr);
    ASSERT_EQ(back.size(), source.size());
    EXPECT_EQ(reader.getInfo()->formatId, c.formatId);
    // The decoder must recognise the format from the file. BMP formats 3 and 4 have the same
    // colour masks and differ in the alpha mask, 0 against 0xF000.
    EXPECT_EQ(reader.getInfo()->saveFormat, c.saveFormat);
    for (size_t i = 0; i < source.size(); i += 4) {
        unsigned char want[4];
        expectedPixel(c.readBack, &source[i], want);
        // Stops at the first wrong pixel, so one fault does not report the whole picture. The
        // position comes from the byte index: 60 is pixel 15, which is column 2 of row 1.
        ASSERT_EQ(std::memcmp(&back[i], want, 4), 0)
            << "pixel " << i / 4 % W << ", " << i / 4 / W << ": " << int(back[i]) << " "
            << int(back[i + 1]) << " " << int(back[i + 2]) << " " << int(back[i + 3]);
    }
}

INSTANTIATE_TEST_SUITE_P(EverySaveFormat, Writers, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '.') ch = '_';
                             return name;
                         });

// The source picture beside the written files, for the ImageMagick check.
TEST(Writers, LeaveTheSourcePictureForTheImageMagickCheck) {
    std::vector<unsigned char> source = lmtest::sourcePicture();
    // Raw pixels without a header, so whoever reads the file must already know its width and
    // height.
    std::string path = lmtest::writeScratch("written/source.bgra", source);
    EXPECT_EQ(lmtest::readFile(path), source);
}

}  // namespace
