// JPEG decoding against djpeg, saving (with the Exif segment carried over),
// lossless transformation against jpegtran, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "formats/exif_reader.h"
#include "formats/jpeg_codec.h"
#include "tests/formats/codec_test_support.h"

namespace {

using codectest::Bytes;

std::string scratch(const char* name) {
    makeFolderPath(lmtest::scratchPath("jpeg\\").c_str());
    return lmtest::scratchPath((std::string("jpeg/") + name).c_str());
}

struct DecodeCase {
    const char* file;
    const char* reference;
    int saveFormat;
    int colorModel;
    int channels;
    int bits;
    const char* pixelFormat;
    const char* compression;
    int tolerance;  // djpeg rounds CMYK to RGB, the codec truncates
};

const DecodeCase DECODE_CASES[] = {
    {"codecs/jpeg/ycbcr.jpg", "codecs/jpeg/ycbcr.pnm", -1, COLOR_RGB, 3, 24, "8:8:8 YCbCr (24 bit)", "JPEG", 0},
    {"codecs/jpeg/gray.jpg", "codecs/jpeg/gray.pnm", 0, COLOR_GRAY, 1, 8, "Gray (256 colors)", "JPEG", 0},
    {"codecs/jpeg/rgb.jpg", "codecs/jpeg/rgb.pnm", 1, COLOR_RGB, 3, 24, "8:8:8 RGB (24 bit)", "JPEG", 0},
    {"codecs/jpeg/progressive.jpg", "codecs/jpeg/progressive.pnm", -1, COLOR_RGB, 3, 24, "8:8:8 YCbCr (24 bit)",
     "Progressive JPEG", 0},
    {"codecs/jpeg/cmyk.jpg", "codecs/jpeg/cmyk.pnm", 2, COLOR_CMYK, 4, 32, "8:8:8:8 CMYK (32 bit)", "JPEG", 1},
    {"codecs/jpeg/ycck.jpg", "codecs/jpeg/ycck.pnm", -1, COLOR_RGB, 4, 32, "8:8:8:8 YCbCrK (32 bit)", "JPEG", 1},
};

TEST(JpegCodec, DecodesLikeDjpegFromFileAndMemory) {
    for (const DecodeCase& c : DECODE_CASES) {
        SCOPED_TRACE(c.file);
        codectest::Reference ref = codectest::fixtureReference(c.reference);
        ASSERT_GT(ref.width, 0);
        Bytes file = lmtest::readFixture(c.file);
        for (int memory = 0; memory < 2; ++memory) {
            PictureInfo info = {};
            JpegCodec codec(&info, 1);
            int opened = memory ? codec.open(nullptr, file.data(), 0, static_cast<int>(file.size()))
                                : codec.open(lmtest::fixturePath(c.file).c_str(), nullptr, 0, 0);
            ASSERT_EQ(opened, 0);
            EXPECT_EQ(info.formatId, FORMAT_JPEG);
            EXPECT_EQ(info.width, ref.width);
            EXPECT_EQ(info.height, ref.height);
            EXPECT_EQ(info.saveFormat, c.saveFormat);
            EXPECT_EQ(info.colorModel, c.colorModel);
            EXPECT_EQ(info.channels, c.channels);
            EXPECT_EQ(info.bitsPerPixel, c.bits);
            EXPECT_EQ(info.hasAlpha, 0);
            EXPECT_STREQ(info.pixelFormat, c.pixelFormat);
            EXPECT_STREQ(info.compression, c.compression);
            EXPECT_STREQ(info.shortName, "JPEG");
            EXPECT_STREQ(info.extension, "*.jpg");
            Bytes pixels(static_cast<size_t>(info.width) * info.height * 4, 0xCD);
            codec.decode(pixels.data());
            EXPECT_LE(codectest::maxDifference(pixels, ref), c.tolerance);
        }
    }
}

TEST(JpegCodec, ReadsAtAnOffsetAndSkipsTextsWithoutDescribe) {
    Bytes file = lmtest::readFixture("codecs/jpeg/gray.jpg");
    Bytes padded(100, 0x55);
    padded.insert(padded.end(), file.begin(), file.end());
    std::string path = scratch("offset.bin");
    ASSERT_TRUE(codectest::writeBytes(path, padded));
    PictureInfo info = {};
    JpegCodec codec(&info, 0);
    ASSERT_EQ(codec.open(path.c_str(), nullptr, 100, 0), 0);
    EXPECT_EQ(info.width, 37);
    EXPECT_STREQ(info.pixelFormat, "");
    EXPECT_STREQ(info.shortName, "");
    EXPECT_STREQ(info.compression, "");
    JpegCodec atZero(&info, 0);
    EXPECT_EQ(atZero.open(path.c_str(), nullptr, 0, 0), 1);
}

// Damaged files end in the codec's error exit (a long jump), never in a crash.
TEST(JpegCodec, RefusesDamagedFiles) {
    Bytes good = lmtest::readFixture("codecs/jpeg/ycbcr.jpg");
    ASSERT_GT(good.size(), 400u);
    std::vector<Bytes> damaged;
    damaged.push_back(Bytes(good.begin(), good.begin() + 2));               // the start marker only
    damaged.push_back(Bytes(good.begin(), good.begin() + 20));              // header cut short
    damaged.push_back(Bytes(good.begin(), good.begin() + good.size() / 2)); // data cut short
    damaged.push_back(Bytes(good.begin(), good.end() - 40));                // last rows missing
    Bytes noise(good.size());
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<unsigned char>(i * 131 + 7);
    damaged.push_back(noise);
    Bytes badTable = good;
    for (size_t i = 2; i + 1 < badTable.size(); ++i)
        if (badTable[i] == 0xFF && badTable[i + 1] == 0xC4) {  // a Huffman table of nonsense
            std::memset(badTable.data() + i + 4, 0xFF, 17);
            break;
        }
    damaged.push_back(badTable);
    Bytes wide = good;
    for (size_t i = 2; i + 8 < wide.size(); ++i)
        if (wide[i] == 0xFF && wide[i + 1] == 0xC0) {  // width 40000 in the frame header
            wide[i + 7] = 0x9C, wide[i + 8] = 0x40;
            break;
        }
    damaged.push_back(wide);
    Bytes zeroHeight = good;
    for (size_t i = 2; i + 8 < zeroHeight.size(); ++i)
        if (zeroHeight[i] == 0xFF && zeroHeight[i + 1] == 0xC0) {
            zeroHeight[i + 5] = 0, zeroHeight[i + 6] = 0;
            break;
        }
    damaged.push_back(zeroHeight);

    for (size_t n = 0; n < damaged.size(); ++n) {
        SCOPED_TRACE(n);
        PictureInfo info = {};
        JpegCodec codec(&info, 1);
        EXPECT_EQ(codec.open(nullptr, damaged[n].data(), 0, static_cast<int>(damaged[n].size())), 1);
        EXPECT_EQ(info.formatId, FORMAT_NONE);
        std::string path = scratch("damaged.jpg");
        ASSERT_TRUE(codectest::writeBytes(path, damaged[n]));
        JpegCodec fromFile(&info, 1);
        EXPECT_EQ(fromFile.open(path.c_str(), nullptr, 0, 0), 1);
    }
    PictureInfo info = {};
    JpegCodec codec(&info, 1);
    EXPECT_EQ(codec.open(scratch("missing.jpg").c_str(), nullptr, 0, 0), 1);
    // Even a file that lacks only its end marker is cut short.
    ASSERT_EQ(good[good.size() - 1], 0xD9);
    Bytes noEnd(good.begin(), good.end() - 2);
    EXPECT_EQ(codec.open(nullptr, noEnd.data(), 0, static_cast<int>(noEnd.size())), 1);
    EXPECT_EQ(codec.open(nullptr, good.data(), 0, 0), 1);
}

Bytes flatPicture(int width, int height, unsigned char b, unsigned char g, unsigned char r) {
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = b, pixels[i + 1] = g, pixels[i + 2] = r, pixels[i + 3] = 255;
    return pixels;
}

Bytes decodeFile(const std::string& path, PictureInfo& info) {
    info = PictureInfo();
    JpegCodec codec(&info, 1);
    if (codec.open(path.c_str(), nullptr, 0, 0) != 0) return Bytes();
    Bytes pixels(static_cast<size_t>(info.width) * info.height * 4);
    codec.decode(pixels.data());
    return pixels;
}

TEST(JpegCodec, SavesGrayWithRedWeighingMost) {
    struct Case {
        unsigned char b, g, r;
        int gray;
    } cases[] = {{0, 0, 255, 150}, {0, 255, 0, 76}, {255, 0, 0, 27}};
    for (const Case& c : cases) {
        Bytes pixels = flatPicture(16, 16, c.b, c.g, c.r);
        SaveOptions options = {};
        std::string path = scratch("gray_saved.jpg");
        std::strcpy(options.path, path.c_str());
        options.formatId = FORMAT_JPEG;
        options.saveFormat = 0;
        options.quality = 100;
        JpegCodec codec(nullptr, 0);
        ASSERT_EQ(codec.save(pixels.data(), 16, 16, &options), 0);
        PictureInfo info;
        Bytes back = decodeFile(path, info);
        ASSERT_EQ(back.size(), pixels.size());
        EXPECT_EQ(info.colorModel, COLOR_GRAY);
        EXPECT_NEAR(back[0], c.gray, 1);
        // A file saved without an Exif source gets a JFIF header.
        Bytes file = codectest::readBytes(path);
        EXPECT_EQ(file[3], 0xE0);
        EXPECT_EQ(std::memcmp(file.data() + 6, "JFIF", 4), 0);
    }
}

TEST(JpegCodec, SavesRgbAndFourComponentFilesAndToMemory) {
    Bytes pixels = flatPicture(24, 8, 30, 120, 220);
    for (int format = 1; format <= 2; ++format) {
        SaveOptions options = {};
        std::string path = scratch("saved.jpg");
        std::strcpy(options.path, path.c_str());
        options.saveFormat = format;
        options.quality = 95;
        JpegCodec codec(nullptr, 0);
        ASSERT_EQ(codec.save(pixels.data(), 24, 8, &options), 0);
        PictureInfo info;
        Bytes back = decodeFile(path, info);
        ASSERT_EQ(back.size(), pixels.size());
        EXPECT_EQ(info.saveFormat, format == 1 ? -1 : 2);  // RGB input is stored as YCbCr
        if (format == 1) {
            EXPECT_NEAR(back[0], 30, 2);
            EXPECT_NEAR(back[1], 120, 2);
            EXPECT_NEAR(back[2], 220, 2);
        }
    }
    // Four components hold R, G, B and the smallest of them: white stays white.
    Bytes white = flatPicture(8, 8, 255, 255, 255);
    SaveOptions options = {};
    options.toMemory = 1;
    options.saveFormat = 2;
    options.quality = 100;
    Bytes memory(65536);
    options.memoryOut = memory.data();
    JpegCodec codec(nullptr, 0);
    ASSERT_EQ(codec.save(white.data(), 8, 8, &options), 0);
    ASSERT_GT(options.bytesWritten, 0);
    PictureInfo info = {};
    JpegCodec reader(&info, 1);
    ASSERT_EQ(reader.open(nullptr, memory.data(), 0, options.bytesWritten), 0);
    EXPECT_EQ(info.colorModel, COLOR_CMYK);
    Bytes back(64 * 4);
    reader.decode(back.data());
    EXPECT_GE(back[0], 254);
    EXPECT_GE(back[2], 254);

    options.saveFormat = 3;
    EXPECT_EQ(codec.save(white.data(), 8, 8, &options), 1);
}

// Finds the row of a tag after a heading.
const ExifRow* findRow(const KeyedList& rows, int tag) {
    for (KeyedListNode* n = rows.head(); n; n = n->next) {
        const ExifRow* row = static_cast<const ExifRow*>(n->data);
        if (row->tag == tag) return row;
    }
    return nullptr;
}

TEST(JpegCodec, CarriesTheWholeExifSegmentIntoASavedFile) {
    Bytes source = lmtest::readFixture("codecs/jpeg/exif_mm.jpg");
    ASSERT_GT(source.size(), 6u);
    size_t segment = (static_cast<size_t>(source[4]) << 8 | source[5]) + 4;
    Bytes pixels = flatPicture(20, 12, 10, 200, 90);

    // Once from another file, once over the very file it came from.
    std::string copy = scratch("exif_over_itself.jpg");
    ASSERT_TRUE(codectest::writeBytes(copy, source));
    struct Case {
        std::string source, target;
    } cases[] = {{lmtest::fixturePath("codecs/jpeg/exif_mm.jpg"), scratch("exif_saved.jpg")}, {copy, copy}};
    makeFolderPath(lmtest::scratchPath("written\\").c_str());
    for (const Case& c : cases) {
        SaveOptions options = {};
        std::strcpy(options.path, c.target.c_str());
        std::strcpy(options.sourcePath, c.source.c_str());
        options.saveFormat = 1;
        options.quality = 90;
        JpegCodec codec(nullptr, 0);
        ASSERT_EQ(codec.save(pixels.data(), 20, 12, &options), 0);
        Bytes saved = codectest::readBytes(c.target);
        ASSERT_GT(saved.size(), segment + 4);
        EXPECT_EQ(saved[2], 0xFF);
        EXPECT_EQ(saved[3], 0xE1);
        // The segment is there whole (its size fields aside); the next marker
        // follows it at once and no JFIF header was written.
        EXPECT_EQ(std::memcmp(saved.data() + segment - 400, source.data() + segment - 400, 400), 0);
        EXPECT_EQ(saved[segment], 0xFF);
        EXPECT_NE(saved[segment + 1], 0xD8);
        EXPECT_NE(saved[segment + 1], 0xE0);
        PictureInfo info;
        Bytes back = decodeFile(c.target, info);
        ASSERT_EQ(back.size(), pixels.size());
        EXPECT_NEAR(back[1], 200, 3);

        KeyedList rows;
        ExifReader exif;
        ASSERT_EQ(exif.read(c.target.c_str(), nullptr, 0, &rows, EXIF_ENGLISH), 0);
        const int tags[4] = {256, 257, 40962, 40963};
        const char* values[4] = {"20 Pixel", "12 Pixel", "20 Pixel", "12 Pixel"};
        for (int i = 0; i < 4; ++i) {
            const ExifRow* row = findRow(rows, tags[i]);
            ASSERT_NE(row, nullptr) << tags[i];
            EXPECT_STREQ(row->value, values[i]) << tags[i];
        }
    }
    // For the check by exiftool after this program has ended.
    Bytes saved = codectest::readBytes(scratch("exif_saved.jpg"));
    ASSERT_TRUE(codectest::writeBytes(lmtest::scratchPath("written/exif_saved_20x12.jpg"), saved));
}

// Pixels turned upright by the viewer are saved with the carried Orientation
// set to what they need; without that request the source's stays.
TEST(JpegCodec, ASaveOfTurnedPixelsGivesTheCarriedSegmentItsOrientation) {
    Bytes pixels = flatPicture(20, 12, 10, 200, 30);
    makeFolderPath(lmtest::scratchPath("written\\").c_str());
    // The big-endian fixture (orientation 6) starts with its Exif segment, so it is carried.
    std::string source = lmtest::fixturePath("codecs/jpeg/exif_mm.jpg");
    std::string target = scratch("upright.jpg");
    for (int orientation : {0, 1, 8}) {
        SCOPED_TRACE(orientation);
        SaveOptions options = {};
        std::strcpy(options.path, target.c_str());
        std::strcpy(options.sourcePath, source.c_str());
        options.saveFormat = 1;
        options.quality = 90;
        options.orientation = orientation;
        JpegCodec codec(nullptr, 0);
        ASSERT_EQ(codec.save(pixels.data(), 20, 12, &options), 0);
        KeyedList rows;
        ExifReader exif;
        ASSERT_EQ(exif.read(target.c_str(), nullptr, 0, &rows, EXIF_ENGLISH), 0);
        const ExifRow* row = findRow(rows, EXIF_TAG_ORIENTATION);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->orientation, orientation ? orientation : 6);
        EXPECT_STREQ(findRow(rows, 256)->value, "20 Pixel");
        // For the check by exiftool after this program has ended.
        if (orientation == 1) {
            ASSERT_TRUE(codectest::writeBytes(lmtest::scratchPath("written/exif_upright_20x12.jpg"),
                                              codectest::readBytes(target)));
        }
    }
}

TEST(JpegCodec, CarriesNothingFromASourceThatStartsWithJfif) {
    Bytes pixels = flatPicture(8, 8, 0, 0, 0);
    SaveOptions options = {};
    std::string path = scratch("from_jfif.jpg");
    std::strcpy(options.path, path.c_str());
    std::strcpy(options.sourcePath, lmtest::fixturePath("codecs/jpeg/exif_ii.jpg").c_str());
    options.saveFormat = 1;
    options.quality = 80;
    JpegCodec codec(nullptr, 0);
    ASSERT_EQ(codec.save(pixels.data(), 8, 8, &options), 0);
    Bytes saved = codectest::readBytes(path);
    ASSERT_GT(saved.size(), 10u);
    EXPECT_EQ(saved[3], 0xE0);
    EXPECT_EQ(std::memcmp(saved.data() + 6, "JFIF", 4), 0);
    ExifReader exif;
    KeyedList rows;
    EXPECT_EQ(exif.read(path.c_str(), nullptr, 0, &rows, EXIF_ENGLISH), 1);
}

TEST(JpegCodec, TransformsLikeJpegtran) {
    const char* expected[8] = {nullptr,
                               "codecs/jpeg/xform_1_flip_h.jpg",
                               "codecs/jpeg/xform_2_flip_v.jpg",
                               "codecs/jpeg/xform_3_transpose.jpg",
                               "codecs/jpeg/xform_4_transverse.jpg",
                               "codecs/jpeg/xform_5_rot90.jpg",
                               "codecs/jpeg/xform_6_rot180.jpg",
                               "codecs/jpeg/xform_7_rot270.jpg"};
    std::string input = lmtest::fixturePath("codecs/jpeg/ycbcr.jpg");
    std::string output = scratch("transformed.jpg");
    for (int code = 1; code <= 7; ++code) {
        SCOPED_TRACE(code);
        ASSERT_EQ(transformJpegLossless(output.c_str(), input.c_str(), code), 0);
        EXPECT_EQ(codectest::readBytes(output), lmtest::readFixture(expected[code]));
    }
    // The Exif segment stays first; jpegtran also writes the new size into it.
    ASSERT_EQ(transformJpegLossless(output.c_str(), lmtest::fixturePath("codecs/jpeg/exif_mm.jpg").c_str(), 5), 0);
    EXPECT_EQ(codectest::readBytes(output), lmtest::readFixture("codecs/jpeg/xform_exif_rot90.jpg"));

    // Codes outside 1 to 7 copy the coefficients unchanged.
    PictureInfo before, after;
    Bytes original = decodeFile(input, before);
    for (int code : {0, 8, -3}) {
        ASSERT_EQ(transformJpegLossless(output.c_str(), input.c_str(), code), 0);
        EXPECT_EQ(decodeFile(output, after), original) << code;
    }
}

// Pictures made by cjpeg with 8 x 8 blocks (4:4:4) and 16 x 16 (4:2:0):
// where every block moves, the transformation gives jpegtran -perfect's bytes.
TEST(JpegCodec, TransformsWholeBlockPicturesLikeJpegtranPerfect) {
    const char* pictures[] = {"s444_48x32", "s420_48x32", "s420_48x40"};
    std::string output = scratch("perfect.jpg");
    int compared = 0;
    for (const char* picture : pictures) {
        std::string input = lmtest::fixturePath((std::string("viewer/geometry/") + picture + ".jpg").c_str());
        for (int code = 1; code <= 7; ++code) {
            SCOPED_TRACE(std::string(picture) + " code " + std::to_string(code));
            std::string expected = "viewer/geometry/" + std::string(picture) + ".t" + std::to_string(code) + ".jpg";
            int whole = isWholeMcuTransform(input.c_str(), code);
            EXPECT_EQ(whole, !fileMissing(lmtest::fixturePath(expected.c_str()).c_str()))
                << "jpegtran -perfect and the block check disagree";
            if (!whole) continue;
            ASSERT_EQ(transformJpegLossless(output.c_str(), input.c_str(), code), 0);
            EXPECT_EQ(codectest::readBytes(output), lmtest::readFixture(expected.c_str()));
            ++compared;
        }
    }
    EXPECT_EQ(compared, 17);
}

// A transformation would leave a strip of blocks at the right or bottom edge
// as it was: the width in blocks of 8 (4:4:4, gray) or 16 (4:2:0), and the
// height too for the codes that move the bottom edge.
TEST(JpegCodec, BlockCheckFindsTheSidesThatWouldLeaveAStrip) {
    struct Case {
        const char* file;
        int wholeCodes;  // bit n: code n turns every block
    } cases[] = {
        {"viewer/geometry/s444_48x32.jpg", 0xFE},
        {"viewer/geometry/s420_48x40.jpg", 0x8A},  // 40 rows: only the codes that keep the bottom edge
        {"viewer/geometry/s420_40x24.jpg", 0},     // 40 columns are two and a half blocks
        {"viewer/geometry/s444_44x32.jpg", 0},
        {"viewer/gray.jpg", 0xFE},                  // 16 x 8, one component: 8 x 8 blocks
        {"codecs/jpeg/gray.jpg", 0},                // 37 x 23
        {"quad.png", 0},
        {"codecs/missing.jpg", 0},
    };
    for (const Case& c : cases) {
        for (int code = 1; code <= 7; ++code) {
            EXPECT_EQ(isWholeMcuTransform(lmtest::fixturePath(c.file).c_str(), code), (c.wholeCodes >> code) & 1)
                << c.file << " code " << code;
        }
    }
}

TEST(JpegCodec, FailedTransformLeavesTheOutputAlone) {
    std::string output = scratch("transform_target.jpg");
    Bytes keep = {1, 2, 3, 4, 5};
    Bytes good = lmtest::readFixture("codecs/jpeg/ycbcr.jpg");
    std::string damaged = scratch("transform_damaged.jpg");
    ASSERT_TRUE(codectest::writeBytes(damaged, Bytes(good.begin(), good.begin() + good.size() / 2)));
    std::string notJpeg = scratch("transform_text.jpg");
    ASSERT_TRUE(codectest::writeBytes(notJpeg, Bytes(300, 'x')));
    for (const std::string& input : {damaged, notJpeg, scratch("transform_missing.jpg")}) {
        ASSERT_TRUE(codectest::writeBytes(output, keep));
        EXPECT_EQ(transformJpegLossless(output.c_str(), input.c_str(), 5), 1) << input;
        EXPECT_EQ(codectest::readBytes(output), keep) << input;
    }
}

}  // namespace
