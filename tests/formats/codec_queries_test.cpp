// The format questions of the JPEG, PNG and TIFF codecs, answered from the
// shared file-type table with each codec's own id.
#include <gtest/gtest.h>

#include "formats/jpeg_codec.h"
#include "formats/png_codec.h"
#include "formats/tiff_codec.h"

namespace {

// Asks codecs about their save formats, names and extensions without opening a picture, which is
// why they are built with a null info pointer. Two templates do the repeated work for a codec
// type: one compares its capabilities, starting from -5 so that a field left unwritten shows up,
// and the other returns the save format it picks for a given alpha setting.
template <class Codec>
void expectCaps(int count, int defaultFormat, int flags) {
    Codec codec(nullptr, 0);
    FormatCaps caps = {-5, -5, -5};
    codec.getCaps(&caps);
    EXPECT_EQ(caps.saveFormatCount, count);
    EXPECT_EQ(caps.defaultSaveFormat, defaultFormat);
    EXPECT_EQ(caps.flags, flags);
}

// Only the save format is filled in and the rest of the info is zero, so the answer can depend on
// nothing but the two arguments and the codec.
template <class Codec>
int adjusted(int saveFormat, int alpha) {
    Codec codec(nullptr, 0);
    PictureInfo info = {};
    info.saveFormat = saveFormat;
    return codec.adjustSaveFormat(&info, alpha);
}

TEST(CodecQueries, JpegSavesGrayRgbAndCmykWithAQuality) {
    expectCaps<JpegCodec>(3, 1, CAPS_QUALITY);
    JpegCodec codec(nullptr, 0);
    int bits = 0;
    EXPECT_STREQ(codec.getSaveFormat(0, &bits), "Gray (256 colors)");
    EXPECT_EQ(bits, 8);
    EXPECT_STREQ(codec.getSaveFormat(2, &bits), "8:8:8:8 CMYK (32 bit)");
    EXPECT_EQ(bits, 32);
    // JPEG has no format with alpha to switch to, so each value comes back unchanged, including
    // -1.
    for (int format : {-1, 0, 1, 2})
        for (int alpha : {0, 1}) EXPECT_EQ(adjusted<JpegCodec>(format, alpha), format);
    EXPECT_STREQ(codec.getName(1), "JPEG (*.jpg)");
    EXPECT_STREQ(codec.getName(0), "JPEG");
    EXPECT_STREQ(codec.getExtension(-1), "*.jpg");
    EXPECT_STREQ(codec.getExtension(0), "*.jpg");
}

TEST(CodecQueries, PngSwitchesBetweenRgbAndRgbaForAlpha) {
    expectCaps<PngCodec>(2, 1, 0);
    PngCodec codec(nullptr, 0);
    int bits = 0;
    EXPECT_STREQ(codec.getSaveFormat(1, &bits), "8:8:8:8 ARGB (32 bit)");
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(adjusted<PngCodec>(0, 1), 1);
    EXPECT_EQ(adjusted<PngCodec>(1, 0), 0);
    EXPECT_EQ(adjusted<PngCodec>(1, 1), 1);
    // -1 means no save format and stays so; alpha does not turn it into format 1.
    EXPECT_EQ(adjusted<PngCodec>(-1, 1), -1);
    EXPECT_STREQ(codec.getName(1), "PNG (*.png)");
    EXPECT_STREQ(codec.getExtension(-1), "*.png");
}

TEST(CodecQueries, TiffKeepsOrDropsAlphaBetweenItsThreeFormats) {
    expectCaps<TiffCodec>(3, 2, 0);
    TiffCodec codec(nullptr, 0);
    int bits = 0;
    EXPECT_STREQ(codec.getSaveFormat(0, &bits), "Gray (8 bit)");
    EXPECT_EQ(bits, 8);
    // Gray has no partner with alpha, so it moves to format 2. Dropping alpha from 2 leads to 1,
    // not back to gray.
    EXPECT_EQ(adjusted<TiffCodec>(0, 1), 2);
    EXPECT_EQ(adjusted<TiffCodec>(1, 1), 2);
    EXPECT_EQ(adjusted<TiffCodec>(2, 0), 1);
    EXPECT_EQ(adjusted<TiffCodec>(0, 0), 0);
    EXPECT_STREQ(codec.getName(1), "TIFF (*.tif)");
    EXPECT_STREQ(codec.getExtension(-1), "*.tif");
}

}  // namespace
