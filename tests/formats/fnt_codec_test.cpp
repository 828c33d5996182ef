// FNT pictures carry their code and two numbers as the code text, and a save
// writes them back; pictures without a code cannot be saved as FNT.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/codec_support.h"
#include "formats/image_file.h"
#include "tests/formats/picture_check.h"
#include "tests/support/fixtures.h"

namespace {

using lmtest::ByteBuilder;

// The header takes 32 bytes: the code sits at offset 8, width, height and the two numbers are
// 16-bit values from offset 16, and eight zeros close it. One byte per pixel follows, so a 2 x 2
// picture holds 0, 7, 14, 21.
ByteBuilder fntFile(uint32_t code, int width, int height, int first, int second) {
    ByteBuilder b;
    b.raw({'K', 'I', 'B', 0}).le32(0x01000000).le32(code).le32(0);
    b.le16(width).le16(height).le16(first).le16(second).zeros(8);
    for (int i = 0; i < width * height; ++i) b.u8(i * 7);
    return b;
}

int saveFnt(const std::vector<unsigned char>& pixels, int width, int height, const char* code,
            std::vector<unsigned char>& memory, int saveFormat = 0) {
    // The save is given no buffer length, so the memory must already hold the 32-byte header plus
    // one byte per pixel. The 0xEE filling shows whether a refused save wrote into it.
    memory.assign(32 + static_cast<size_t>(width) * height, 0xEE);
    SaveOptions options = {};
    options.formatId = FORMAT_FNT;
    options.saveFormat = saveFormat;
    options.toMemory = 1;
    options.memoryOut = memory.data();
    std::strcpy(options.fntCode, code);
    ImageFile saver(0);
    return saver.save(pixels.data(), width, height, &options);
}

TEST(FntCodec, TheCodeTextTravelsFromOpenToSave) {
    std::vector<unsigned char> bytes = lmtest::readFixture("codecs/fnt_gray.fnt");
    ImageFile file(1);
    std::vector<unsigned char> pixels = lmtest::openAndDecode(file, nullptr, &bytes);
    ASSERT_STREQ(file.getInfo()->extra, "0x00012345 016 024");

    std::vector<unsigned char> memory;
    ASSERT_EQ(saveFnt(pixels, 13, 7, file.getInfo()->extra, memory), 0);
    // Comparing all 32 + 91 bytes covers the gray levels too, which must survive the way to
    // four-byte pixels and back.
    EXPECT_EQ(memory, bytes);
}

TEST(FntCodec, CodesWithTheHighBitAndNumbersOfFourDigitsComeBackWhole) {
    // Three digits are only the minimum width: 1234 and 65535, the largest 16-bit value, appear in
    // full. The code must be read as unsigned, since 0x80000001 does not fit a signed 32-bit
    // integer.
    ByteBuilder b = fntFile(0x80000001u, 2, 2, 1234, 65535);
    ImageFile file(1);
    std::vector<unsigned char> pixels = lmtest::openAndDecode(file, nullptr, &b.bytes());
    ASSERT_STREQ(file.getInfo()->extra, "0x80000001 1234 65535");
    std::vector<unsigned char> memory;
    ASSERT_EQ(saveFnt(pixels, 2, 2, file.getInfo()->extra, memory), 0);
    EXPECT_EQ(memory, b.bytes());
}

TEST(FntCodec, SavingStoresTheWeightedGrayOfColourPixels) {
    std::vector<unsigned char> source = lmtest::sourcePicture();
    std::vector<unsigned char> memory;
    ASSERT_EQ(saveFnt(source, 13, 7, "0x00000007 001 002", memory), 0);
    for (int i = 0; i < 13 * 7; ++i)
        ASSERT_EQ(memory[32 + i], grayOf(source[4 * i + 2], source[4 * i + 1], source[4 * i])) << i;
}

TEST(FntCodec, PicturesWithoutAUsableCodeAreNotSaved) {
    std::vector<unsigned char> pixels(4 * 4, 9), memory;
    for (const char* code : {"", "PNG", "0x00000000 016 024", "0x00012345 000 024",
                             "0x00012345 016 000", "0x00012345 65536 024", "0x00012345"})
        EXPECT_EQ(saveFnt(pixels, 2, 2, code, memory), 1) << code;
    EXPECT_EQ(saveFnt(pixels, 2, 2, "0x00012345 016 024", memory, 1), 1);
    // saveFnt refills the memory on every call, so this speaks for the last save only: a good
    // code, but index 1 where FNT has just index 0.
    EXPECT_EQ(memory[0], 0xEE);
}

TEST(FntCodec, FontFilesOpenOnlyWhenTheirTableOffsetLooksLikeASize) {
    // A font file keeps a 32-bit table offset where the picture has its size.
    ByteBuilder small;
    // The low half of the offset lands on the width and the high half on the height, so 0xABCD
    // reads as 43981 x 0 and is refused.
    small.raw({'K', 'I', 'B', 0}).le32(0x01000000).le32(0).le32(0).le32(0xABCD).zeros(12 + 64);
    ImageFile refused(1);
    EXPECT_EQ(refused.open(nullptr, small.bytes().data(), 0, static_cast<int>(small.size())), 1);

    ByteBuilder large;
    // 0x00050007 reads as 7 x 5, and the zeros are the last 12 header bytes plus 35 pixels. The
    // code is 0, which stops a save but not an open.
    large.raw({'K', 'I', 'B', 0}).le32(0x01000000).le32(0).le32(0).le32(0x00050007).zeros(12 + 35);
    ImageFile opened(1);
    ASSERT_EQ(opened.open(nullptr, large.bytes().data(), 0, static_cast<int>(large.size())), 0);
    EXPECT_EQ(opened.getInfo()->width, 7);
    EXPECT_EQ(opened.getInfo()->height, 5);
}

TEST(FntCodec, WithoutDescriptionsTheCodeTextStaysEmpty) {
    std::vector<unsigned char> bytes = lmtest::readFixture("codecs/fnt_gray.fnt");
    ImageFile file(0);
    ASSERT_EQ(file.open(nullptr, bytes.data(), 0, static_cast<int>(bytes.size())), 0);
    EXPECT_STREQ(file.getInfo()->extra, "");
    EXPECT_EQ(file.getInfo()->width, 13);
    EXPECT_EQ(file.getInfo()->saveFormat, 0);
}

}  // namespace
