// TIFF decoding of tiffcp's compressions and layouts against ImageMagick's
// reading, memory input through a temporary file, saving, damaged files.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "formats/tiff_codec.h"
#include "tests/formats/codec_test_support.h"

namespace {

using codectest::Bytes;

// Opens TIFF fixtures of many layouts by path and from memory, and compares the reported
// information and the pixels with reference pictures. Memory input is run inside a temporary
// folder private to the test, so files left behind can be counted. Other tests patch directory
// entries or cut files short to see open refuse them, and write pictures that are then read back.
// This helper creates the scratch folder before it returns a path in it, so a caller can write
// there directly.
std::string scratch(const char* name) {
    makeFolderPath(lmtest::scratchPath("tiff\\").c_str());
    return lmtest::scratchPath((std::string("tiff/") + name).c_str());
}

// Expected results for one fixture. bits counts the whole pixel, not one sample, and saveFormat is
// -1 for the layouts that are not reported as one of the save formats.
struct TiffCase {
    const char* name;
    int colorModel, channels, hasAlpha, saveFormat, bits;
    const char* pixelFormat;
    const char* compression;
};

// These texts are compared character by character, so the two blanks in this one are part of the
// expected value.
const char* const LZW = "Lempel-Ziv  & Welch";
const char* const PACKBITS = "Macintosh RLE";
const char* const ZIP = "Deflate compression, as recognized by Adobe";

// Each name stands for a .tif and a .pam file, and a new row needs both. The YCbCr picture is
// expected to be reported as plain RGB, since the table describes what the caller is told and not
// how the samples are stored.
const TiffCase CASES[] = {
    {"rgb_none", COLOR_RGB, 3, 0, 1, 24, "8:8:8 RGB (24 bit)", ""},
    {"rgb_lzw", COLOR_RGB, 3, 0, 1, 24, "8:8:8 RGB (24 bit)", LZW},
    {"rgb_lzw_predictor", COLOR_RGB, 3, 0, 1, 24, "8:8:8 RGB (24 bit)", LZW},
    {"rgb_packbits", COLOR_RGB, 3, 0, 1, 24, "8:8:8 RGB (24 bit)", PACKBITS},
    {"rgb_zip_strips3", COLOR_RGB, 3, 0, 1, 24, "8:8:8 RGB (24 bit)", ZIP},
    {"rgb_separate", COLOR_RGB, 3, 0, 1, 24, "8:8:8 RGB (24 bit)", LZW},
    {"rgba_lzw", COLOR_RGB, 4, 1, 2, 32, "8:8:8:8 RGBA (32 bit)", LZW},
    {"rgba_separate", COLOR_RGB, 4, 1, 2, 32, "8:8:8:8 RGBA (32 bit)", PACKBITS},
    {"rgb16_zip", COLOR_RGB, 3, 0, -1, 48, "16:16:16 RGB (48 bit)", ZIP},
    {"rgb16_bigendian", COLOR_RGB, 3, 0, -1, 48, "16:16:16 RGB (48 bit)", ""},
    {"gray8_lzw", COLOR_GRAY, 1, 0, -1, 8, "Gray (256 colors)", LZW},
    {"gray8_miniswhite", COLOR_GRAY, 1, 0, -1, 8, "Gray (256 colors)", PACKBITS},
    {"gray16_lzw_predictor", COLOR_GRAY, 1, 0, -1, 16, "Gray (16 bit)", LZW},
    {"gray4", COLOR_GRAY, 1, 0, -1, 4, "Gray (16 colors)", ""},
    {"gray4_3wide", COLOR_GRAY, 1, 0, -1, 4, "Gray (16 colors)", ""},
    {"gray2_lzw", COLOR_GRAY, 1, 0, -1, 2, "Gray (4 colors)", LZW},
    {"palette8_lzw", COLOR_PALETTE, 1, 0, -1, 8, "Palette RGB (256 colors)", LZW},
    {"palette4_packbits", COLOR_PALETTE, 1, 0, -1, 4, "Palette RGB (16 colors)", PACKBITS},
    {"cmyk_lzw", COLOR_CMYK, 4, 0, -1, 32, "8:8:8:8 CMYK (32 bit)", LZW},
    {"cmyk_separate", COLOR_CMYK, 4, 0, -1, 32, "8:8:8:8 CMYK (32 bit)", ZIP},
    {"cmyk16_zip", COLOR_CMYK, 4, 0, -1, 64, "16:16:16:16 CMYK (64 bit)", ZIP},
    {"ycbcr_lzw", COLOR_RGB, 3, 0, 1, 24, "8:8:8 RGB (24 bit)", LZW},
};

// The temporary folder of this test alone while it lives: lm32's and lm64's
// tests run at once in one Wine prefix, whose shared temporary folder the
// other build's memory road fills and empties meanwhile.
class OwnTemporaryFolder {
public:
    // The pointer size picks the folder name, which keeps the 32-bit and 64-bit builds apart when
    // they run side by side.
    OwnTemporaryFolder() : folder_(lmtest::scratchPath(sizeof(void*) == 8 ? "tiff_temp_64\\" : "tiff_temp_32\\")) {
        // The old value has to be fetched before TMP is replaced. If the variable is not set, old_
        // keeps its empty string.
        GetEnvironmentVariableA("TMP", old_, sizeof old_);
        // Clears away what an earlier run may have left, so that leftovers starts counting from
        // nothing.
        deleteFolder(folder_.c_str(), 1);
        makeFolderPath(folder_.c_str());
        // GetTempPath looks at TMP first, so changing this one variable is enough to redirect it.
        // The change affects this process alone.
        SetEnvironmentVariableA("TMP", folder_.c_str());
    }
    // Passing null deletes the variable, which restores the state of a process that had no TMP at
    // all.
    ~OwnTemporaryFolder() { SetEnvironmentVariableA("TMP", old_[0] ? old_ : nullptr); }
    // Temporary files the memory road left behind.
    int leftovers() const { return static_cast<int>(lmtest::fileNamesIn(folder_).size()); }

private:
    std::string folder_;
    // An empty string stands for a TMP that was not set.
    char old_[MAX_PATH] = "";
};

TEST(TiffCodec, DecodesEachCompressionAndLayoutLikeTheReferences) {
    // Must be created before the first open from memory and outlive the loop, as the count at the
    // end looks into its folder.
    OwnTemporaryFolder temporary;
    for (const TiffCase& c : CASES) {
        SCOPED_TRACE(c.name);
        std::string tif = std::string("codecs/tiff/") + c.name + ".tif";
        codectest::Reference ref = codectest::fixtureReference((std::string("codecs/tiff/") + c.name + ".pam").c_str());
        ASSERT_GT(ref.width, 0);
        Bytes file = lmtest::readFixture(tif.c_str());
        for (int memory = 0; memory < 2; ++memory) {
            // A fresh, zeroed structure for each pass, so the memory pass cannot succeed on values
            // left by the file pass.
            PictureInfo info = {};
            TiffCodec codec(&info, 1);
            int opened = memory ? codec.open(nullptr, file.data(), 0, static_cast<int>(file.size()))
                                : codec.open(lmtest::fixturePath(tif.c_str()).c_str(), nullptr, 0, 0);
            ASSERT_EQ(opened, 0);
            EXPECT_EQ(info.formatId, FORMAT_TIFF);
            // The sizes have to agree before the pixels are compared, so a mismatch ends the test
            // here.
            ASSERT_EQ(info.width, ref.width);
            ASSERT_EQ(info.height, ref.height);
            EXPECT_EQ(info.colorModel, c.colorModel);
            EXPECT_EQ(info.channels, c.channels);
            EXPECT_EQ(info.hasAlpha, c.hasAlpha);
            EXPECT_EQ(info.saveFormat, c.saveFormat);
            EXPECT_EQ(info.bitsPerPixel, c.bits);
            EXPECT_STREQ(info.pixelFormat, c.pixelFormat);
            EXPECT_STREQ(info.compression, c.compression);
            EXPECT_STREQ(info.shortName, "TIFF");
            EXPECT_STREQ(info.extension, "*.tif");
            // Bytes that decode leaves alone stay 0xCD and show up as differences from the
            // reference.
            Bytes pixels(static_cast<size_t>(info.width) * info.height * 4, 0xCD);
            codec.decode(pixels.data());
            // A limit of 0 asks for an exact match, for the 16-bit and CMYK pictures too.
            EXPECT_LE(codectest::maxDifference(pixels, ref), 0);
        }
    }
    // Every codec of the loop has been destroyed by now, so a temporary file that is removed only
    // with its codec is gone as well.
    EXPECT_EQ(temporary.leftovers(), 0);
}

TEST(TiffCodec, WhiteIsZeroShowsTheSamplesInverted) {
    // Without a PictureInfo there is no size to ask for, so the 37 x 23 pixels of the two fixtures
    // are written out here.
    Bytes black(37 * 23 * 4), white(37 * 23 * 4);
    TiffCodec a(nullptr, 0), b(nullptr, 0);
    ASSERT_EQ(a.open(lmtest::fixturePath("codecs/tiff/gray8_lzw.tif").c_str(), nullptr, 0, 0), 0);
    ASSERT_EQ(b.open(lmtest::fixturePath("codecs/tiff/gray8_miniswhite.tif").c_str(), nullptr, 0, 0), 0);
    a.decode(black.data());
    b.decode(white.data());
    // Inversion applies to the colour bytes alone: a 200 in one picture has to be 55 in the other,
    // while every fourth byte is alpha and stays 255.
    for (size_t i = 0; i < black.size(); ++i) ASSERT_EQ(white[i], i % 4 == 3 ? 255 : 255 - black[i]) << i;
}

TEST(TiffCodec, RefusesOffsetsBilevelAndDamagedFiles) {
    Bytes good = lmtest::readFixture("codecs/tiff/rgb_none.tif");
    ASSERT_GT(good.size(), 1000u);
    PictureInfo info = {};
    // A complete TIFF lies behind 64 zero bytes. Opening it at offset 64 still has to fail,
    // because the codec does not accept a start inside a larger file.
    Bytes padded(64, 0);
    padded.insert(padded.end(), good.begin(), good.end());
    std::string atOffset = scratch("offset.bin");
    ASSERT_TRUE(codectest::writeBytes(atOffset, padded));
    TiffCodec offset(&info, 1);
    EXPECT_EQ(offset.open(atOffset.c_str(), nullptr, 64, 0), 1);
    TiffCodec bilevel(&info, 1);
    EXPECT_EQ(bilevel.open(lmtest::fixturePath("codecs/tiff/bilevel_g4.tif").c_str(), nullptr, 0, 0), 1);

    // Little-endian IFD entries: find one by tag and change its value.
    auto withValue = [](Bytes file, int tag, uint32_t value) {
        // Bytes 4 to 7 hold the position of the directory. It starts with a two-byte count,
        // followed by entries of 12 bytes: tag at 0, type at 2, number of values at 4, value at 8.
        uint32_t ifd = file[4] | file[5] << 8 | file[6] << 16 | static_cast<uint32_t>(file[7]) << 24;
        int count = file[ifd] | file[ifd + 1] << 8;
        for (int i = 0; i < count; ++i) {
            size_t e = ifd + 2 + 12 * i;
            if ((file[e] | file[e + 1] << 8) != tag) continue;
            int type = file[e + 2] | file[e + 3] << 8;
            file[e + 8] = static_cast<unsigned char>(value);
            file[e + 9] = static_cast<unsigned char>(value >> 8);
            // Type 4 is a 32-bit value. For the 16-bit type the upper two bytes are left alone,
            // since they may hold a second value.
            if (type == 4) file[e + 10] = static_cast<unsigned char>(value >> 16), file[e + 11] = static_cast<unsigned char>(value >> 24);
        }
        return file;
    };
    Bytes lzw = lmtest::readFixture("codecs/tiff/rgb_lzw.tif");
    Bytes ycbcr = lmtest::readFixture("codecs/tiff/ycbcr_lzw.tif");
    // The two factors are 16-bit values sharing one entry, so only the first is changed.
    Bytes subsampled = withValue(ycbcr, 530, 2);  // YCbCrSubsampling 2, 1: rows the codec does not lay out
    // The tags patched below are 256 for the width, 257 for the height, 262 for the photometric
    // interpretation and 273 for the strip offsets.
    std::vector<std::pair<const char*, Bytes>> cases = {
        {"header only", Bytes(good.begin(), good.begin() + 8)},
        {"cut in the directory", Bytes(good.begin(), good.begin() + 60)},
        {"cut in the strip", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"compressed strip cut", Bytes(lzw.begin(), lzw.begin() + lzw.size() * 2 / 3)},
        {"width 40000", withValue(good, 256, 40000)},
        {"width 0", withValue(good, 256, 0)},
        {"32000 x 32000 from a small file", withValue(withValue(lzw, 256, 32000), 257, 32000)},
        {"strip offset past the end", withValue(good, 273, 0x7FFFFFF0u)},
        {"photometric 4", withValue(good, 262, 4)},
        {"subsampled YCbCr", subsampled},
    };
    Bytes noise(good.size());
    // A fixed pattern instead of random bytes, so a failure can be repeated. It begins 3, 32,
    // which is neither of the byte order marks "II" and "MM" of a TIFF.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<unsigned char>(i * 29 + 3);
    cases.push_back({"noise", noise});
    for (auto& c : cases) {
        SCOPED_TRACE(c.first);
        TiffCodec codec(&info, 1);
        EXPECT_EQ(codec.open(nullptr, c.second.data(), 0, static_cast<int>(c.second.size())), 1);
        EXPECT_EQ(info.formatId, FORMAT_NONE);
    }
}

// Each channel follows a different formula, so swapped channels or rows change the values. The
// pixel at x = 2, y = 3 is 22, 21, 11, 249 in BGRA. Larger products wrap: at x = 30, y = 18 the
// alpha is 255 - 540, stored as 227.
Bytes testPicture(int width, int height) {
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 11), p[1] = static_cast<unsigned char>(y * 7);
            p[2] = static_cast<unsigned char>(x + y * 3), p[3] = static_cast<unsigned char>(255 - x * y);
        }
    return pixels;
}

TEST(TiffCodec, SavesGrayRgbAndRgbaAsOneDeflateStrip) {
    makeFolderPath(lmtest::scratchPath("written\\").c_str());
    const int width = 31, height = 19;
    Bytes pixels = testPicture(width, height);
    const char* names[3] = {"written/saved_gray.tif", "written/saved_rgb.tif", "written/saved_rgba.tif"};
    const int models[3] = {COLOR_GRAY, COLOR_RGB, COLOR_RGB};
    // The loop index is the save format itself: 0 is gray, 1 RGB and 2 RGBA. The names and models
    // above are in that order.
    for (int format = 0; format < 3; ++format) {
        SCOPED_TRACE(format);
        std::string path = lmtest::scratchPath(names[format]);
        SaveOptions options = {};
        std::strcpy(options.path, path.c_str());
        options.saveFormat = format;
        TiffCodec writer(nullptr, 0);
        ASSERT_EQ(writer.save(pixels.data(), width, height, &options), 0);
        PictureInfo info = {};
        // The writer still exists at this point, so save must have finished and closed the file by
        // itself for the reader to open it.
        TiffCodec reader(&info, 1);
        ASSERT_EQ(reader.open(path.c_str(), nullptr, 0, 0), 0);
        EXPECT_EQ(info.colorModel, models[format]);
        EXPECT_EQ(info.hasAlpha, format == 2);
        // A gray file does not report the format it was saved with: 0 was asked for and -1 is read
        // back.
        EXPECT_EQ(info.saveFormat, format == 0 ? -1 : format);
        // Not the text in ZIP: the files written here carry a deflate scheme that is reported
        // under another name than the one in the fixtures.
        EXPECT_STREQ(info.compression, "Deflate compression");
        Bytes back(pixels.size());
        reader.decode(back.data());
        for (size_t i = 0; i < back.size(); i += 4) {
            const unsigned char* p = &pixels[i];
            if (format == 0) {
                // The weights for red, green and blue add up to 256, so white stays 255. For 22,
                // 21, 11 in BGRA the sum is 1661 + 1617 + 616 = 3894, and shifted right by 8 bits
                // that is 15.
                int gray = (151 * p[2] + 77 * p[1] + 28 * p[0]) >> 8;
                ASSERT_EQ(back[i], gray) << i;
                ASSERT_EQ(back[i + 2], gray) << i;
            } else {
                ASSERT_EQ(back[i], p[0]) << i;
                ASSERT_EQ(back[i + 1], p[1]) << i;
                ASSERT_EQ(back[i + 2], p[2]) << i;
            }
            // Only RGBA keeps the alpha; the other two formats drop it and read back as opaque.
            ASSERT_EQ(back[i + 3], format == 2 ? p[3] : 255) << i;
        }
    }
    SaveOptions options = {};
    std::strcpy(options.path, scratch("refused.tif").c_str());
    options.saveFormat = 1;
    // The format and path are usable, so writing to memory is what has to be refused.
    options.toMemory = 1;
    TiffCodec writer(nullptr, 0);
    EXPECT_EQ(writer.save(pixels.data(), width, height, &options), 1);
    options.toMemory = 0;
    // One past the last format. Memory output is switched off again first, so that it cannot be
    // the cause of this refusal.
    options.saveFormat = 3;
    EXPECT_EQ(writer.save(pixels.data(), width, height, &options), 1);
    // Back to a format that works, which leaves the path as the reason for the last failure. That
    // path relies on the RGB file written by the loop above, whose name stands where a folder
    // would have to be.
    options.saveFormat = 1;
    // A folder that cannot be made: a file holds its name.
    std::strcpy(options.path, (lmtest::scratchPath(names[1]) + "\\refused.tif").c_str());
    EXPECT_EQ(writer.save(pixels.data(), width, height, &options), 1);
}

}  // namespace
