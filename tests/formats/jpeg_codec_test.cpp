// JPEG decoding against djpeg, saving (with the Exif segment carried over),
// lossless transformation against jpegtran, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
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

Bytes decodeFile(const std::string& path, PictureInfo& info) {
    info = PictureInfo();
    JpegCodec codec(&info, 1);
    if (codec.open(path.c_str(), nullptr, 0, 0) != 0) return Bytes();
    Bytes pixels(static_cast<size_t>(info.width) * info.height * 4);
    codec.decode(pixels.data());
    return pixels;
}

// Damaged files end in the codec's error exit (a long jump), never in a crash.
TEST(JpegCodec, RefusesDamagedFiles) {
    Bytes good = lmtest::readFixture("codecs/jpeg/ycbcr.jpg");
    ASSERT_GT(good.size(), 400u);
    std::vector<Bytes> damaged;
    damaged.push_back(Bytes(good.begin(), good.begin() + 2));               // the start marker only
    damaged.push_back(Bytes(good.begin(), good.begin() + 20));              // header cut short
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
    EXPECT_EQ(codec.open(nullptr, good.data(), 0, 0), 1);
}

// Where the entropy-coded data of a stream begin: just after its first
// start-of-scan segment.
size_t scanDataStart(const Bytes& file) {
    for (size_t i = 2; i + 3 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) return i + 2 + (file[i + 2] << 8 | file[i + 3]);
    return 0;
}

// A 64x256 picture of smooth gradients (sixteen 4:2:0 iMCU rows) through the
// codec's own writer, with what it decodes to whole.
Bytes gradientStream(Bytes& decoded) {
    const int width = 64, height = 256;
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 4), p[1] = static_cast<unsigned char>(y), p[2] = 200, p[3] = 255;
        }
    SaveOptions options = {};
    options.toMemory = 1;
    options.saveFormat = 1;
    options.quality = 90;
    Bytes stream(256 * 1024);
    options.memoryOut = stream.data();
    JpegCodec writer(nullptr, 0);
    if (writer.save(pixels.data(), width, height, &options) != 0) return Bytes();
    stream.resize(static_cast<size_t>(options.bytesWritten));
    PictureInfo info = {};
    JpegCodec reader(&info, 0);
    if (reader.open(nullptr, stream.data(), 0, static_cast<int>(stream.size())) != 0) return Bytes();
    decoded.assign(pixels.size(), 0);
    reader.decode(decoded.data());
    return stream;
}

// A stream whose data end early opens and shows what it holds: the rows its
// data reach as the whole file gives them, the rest the library's gray (a
// gray sample of 128, turned like any other sample), the same in both
// builds. A stream that lacks only its end marker is whole.
TEST(JpegCodec, ShowsWhatAStreamThatEndsEarlyHolds) {
    Bytes wholeGradient;
    Bytes gradient = gradientStream(wholeGradient);
    ASSERT_FALSE(gradient.empty());
    const size_t gradientData = scanDataStart(gradient);
    ASSERT_GT(gradientData, 0u);
    struct Case {
        const char* name;
        Bytes file;
        Bytes whole;       // the whole file's pixels
        int sameRows;      // rows [0, sameRows) as the whole file gives them
        int grayFrom;      // rows [grayFrom, height) all gray
        unsigned char gray;
    };
    std::vector<Case> cases;
    for (const char* name : {"codecs/jpeg/ycbcr.jpg", "codecs/jpeg/progressive.jpg", "codecs/jpeg/cmyk.jpg"}) {
        Bytes file = lmtest::readFixture(name);
        ASSERT_EQ(file[file.size() - 1], 0xD9);
        PictureInfo info;
        Bytes whole = decodeFile(lmtest::fixturePath(name), info);
        ASSERT_FALSE(whole.empty());
        cases.push_back({name, Bytes(file.begin(), file.end() - 2), whole, info.height, info.height, 0});
    }
    cases.push_back({"gradient cut in the middle of its data",
                     Bytes(gradient.begin(), gradient.begin() + (gradientData + gradient.size()) / 2),
                     wholeGradient, 16, 224, 128});
    cases.push_back({"gradient cut after a few bytes of data",
                     Bytes(gradient.begin(), gradient.begin() + gradientData + 8), wholeGradient, 0, 32, 128});
    Bytes cmyk = lmtest::readFixture("codecs/jpeg/cmyk.jpg");
    ASSERT_GT(scanDataStart(cmyk), 0u);
    // The library's CMYK gray (all four samples 128) turned like any CMYK pixel.
    cases.push_back({"CMYK cut after a few bytes of data", Bytes(cmyk.begin(), cmyk.begin() + scanDataStart(cmyk) + 4),
                     Bytes(), 0, 16, 65});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch("short.jpg");
        ASSERT_TRUE(codectest::writeBytes(path, c.file));
        for (int memory = 0; memory < 2; ++memory) {
            PictureInfo info = {};
            JpegCodec codec(&info, 0);
            ASSERT_EQ(memory ? codec.open(nullptr, c.file.data(), 0, static_cast<int>(c.file.size()))
                             : codec.open(path.c_str(), nullptr, 0, 0),
                      0);
            const size_t rowBytes = static_cast<size_t>(info.width) * 4;
            Bytes pixels(rowBytes * info.height, 0xCD);
            codec.decode(pixels.data());
            ASSERT_TRUE(c.whole.empty() || c.whole.size() == pixels.size());
            for (int y = 0; y < c.sameRows; ++y)
                ASSERT_EQ(std::memcmp(&pixels[rowBytes * y], &c.whole[rowBytes * y], rowBytes), 0) << "row " << y;
            for (int y = c.grayFrom; y < info.height; ++y)
                for (size_t x = 0; x < rowBytes; x += 4) {
                    const unsigned char gray[4] = {c.gray, c.gray, c.gray, 255};
                    ASSERT_EQ(std::memcmp(&pixels[rowBytes * y + x], gray, 4), 0) << "row " << y << ", x " << x / 4;
                }
        }
    }
}

Bytes flatPicture(int width, int height, unsigned char b, unsigned char g, unsigned char r) {
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = b, pixels[i + 1] = g, pixels[i + 2] = r, pixels[i + 3] = 255;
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
    const char* pictures[] = {"s444_48x32", "s420_48x32", "s420_48x40", "s420_40x24", "s444_44x32"};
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
    EXPECT_EQ(compared, 21);
}

// A transformation would leave a strip of blocks at the right or bottom edge
// as it was where it moves that edge: the width in blocks of 8 (4:4:4, gray)
// or 16 (4:2:0) for the codes that move the right edge, the height for those
// that move the bottom edge; a transposition moves neither.
TEST(JpegCodec, BlockCheckFindsTheSidesThatWouldLeaveAStrip) {
    struct Case {
        const char* file;
        int wholeCodes;  // bit n: code n turns every block
    } cases[] = {
        {"viewer/geometry/s444_48x32.jpg", 0xFF},
        {"viewer/geometry/s420_48x40.jpg", 0x8B},  // 40 rows: the codes that keep the bottom edge
        {"viewer/geometry/s420_40x24.jpg", 0x09},  // both sides short of whole blocks of 16
        {"viewer/geometry/s444_44x32.jpg", 0x2D},  // 44 columns: the codes that keep the right edge
        {"viewer/gray.jpg", 0xFF},                  // 16 x 8, one component: 8 x 8 blocks
        {"codecs/jpeg/gray.jpg", 0x09},             // 37 x 23
        {"quad.png", 0},
        {"codecs/missing.jpg", 0},
    };
    for (const Case& c : cases) {
        for (int code = 0; code <= 7; ++code) {
            EXPECT_EQ(isWholeMcuTransform(lmtest::fixturePath(c.file).c_str(), code), (c.wholeCodes >> code) & 1)
                << c.file << " code " << code;
        }
    }
}

// A picture stored with an Exif orientation and shown turned by it, then
// turned by a transform code, is the stored picture turned by one transform:
// the one jpegtran finds (its turn by the orientation and then by the code
// give the pixels of that one). A transform and its inverse come to none.
TEST(JpegCodec, OneTransformDoesAnOrientationsTurnAndThenAnother) {
    Bytes text = lmtest::readFixture("viewer/geometry/orient_turns.txt");
    std::istringstream rows(std::string(text.begin(), text.end()));
    int orientation = 0, code = 0, both = 0, count = 0;
    while (rows >> orientation >> code >> both) {
        EXPECT_EQ(combineTransforms(transformForOrientation(orientation), code), both)
            << "orientation " << orientation << " code " << code;
        ++count;
    }
    EXPECT_EQ(count, 56) << "every orientation with every code";
    for (int c = 0; c <= 7; ++c) EXPECT_EQ(combineTransforms(c, inverseTransform(c)), 0) << c;
    EXPECT_EQ(transformForOrientation(0), 0);
    EXPECT_EQ(transformForOrientation(9), 0);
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

// A small stream of the test's own: a frame of the given marker and size, one
// quantisation table, one scan over every component and dataBytes bytes of data.
Bytes claimingStream(int frameMarker, int width, int height, int components, size_t dataBytes) {
    Bytes s = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    s.insert(s.end(), 64, 1);
    const int frameLength = 8 + 3 * components;
    s.insert(s.end(), {0xFF, static_cast<unsigned char>(frameMarker), 0, static_cast<unsigned char>(frameLength), 8,
                       static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
                       static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width),
                       static_cast<unsigned char>(components)});
    for (int c = 0; c < components; ++c)
        s.insert(s.end(), {static_cast<unsigned char>(c + 1), static_cast<unsigned char>(c == 0 ? 0x22 : 0x11), 0});
    // Progressive frames (markers C2 and CA) begin with a DC scan.
    const int progressive = frameMarker == 0xC2 || frameMarker == 0xCA;
    s.insert(s.end(), {0xFF, 0xDA, 0, static_cast<unsigned char>(6 + 2 * components),
                       static_cast<unsigned char>(components)});
    for (int c = 0; c < components; ++c) s.insert(s.end(), {static_cast<unsigned char>(c + 1), 0});
    s.insert(s.end(), {0, static_cast<unsigned char>(progressive ? 0 : 63), 0});
    for (size_t i = 0; i < dataBytes; ++i) s.push_back(static_cast<unsigned char>(i * 37 + 11) == 0xFF ? 0 : static_cast<unsigned char>(i * 37 + 11));
    s.insert(s.end(), {0xFF, 0xD9});
    return s;
}

// The ycbcr fixture with its frame claiming another size.
Bytes fixtureClaiming(int width, int height) {
    Bytes file = lmtest::readFixture("codecs/jpeg/ycbcr.jpg");
    for (size_t i = 2; i + 8 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 5] = static_cast<unsigned char>(height >> 8), file[i + 6] = static_cast<unsigned char>(height);
            file[i + 7] = static_cast<unsigned char>(width >> 8), file[i + 8] = static_cast<unsigned char>(width);
            break;
        }
    return file;
}

// A frame that claims more blocks than its data could code is refused before
// the library allocates or decodes anything (a few kilobytes once made it
// buffer gigabytes); a claim the data can reach opens, showing what they hold.
TEST(JpegCodec, HoldsTheClaimedSizeAgainstTheData) {
    struct Case {
        const char* name;
        Bytes file;
        int opens;
        int width, height;
    } cases[] = {
        {"baseline 32767x32767", claimingStream(0xC0, 32767, 32767, 3, 1024), 0, 0, 0},
        {"progressive 32767x32767", claimingStream(0xC2, 32767, 32767, 3, 3800), 0, 0, 0},
        {"progressive gray 32767x32767", claimingStream(0xC2, 32767, 32767, 1, 3800), 0, 0, 0},
        {"arithmetic 32767x32767", claimingStream(0xC9, 32767, 32767, 3, 3800), 0, 0, 0},
        {"arithmetic progressive 20000x20000", claimingStream(0xCA, 20000, 20000, 3, 3800), 0, 0, 0},
        {"baseline 3000x2000 in 600 bytes", claimingStream(0xC0, 3000, 2000, 3, 600), 0, 0, 0},
        {"tool-made file claiming 30000x30000", fixtureClaiming(30000, 30000), 0, 0, 0},
        {"baseline 64x64 with enough data", claimingStream(0xC0, 64, 64, 1, 64), 1, 64, 64},
        {"arithmetic 256x256 in 100 bytes", claimingStream(0xC9, 256, 256, 1, 100), 1, 256, 256},
        {"tool-made file claiming 37x200", fixtureClaiming(37, 200), 1, 37, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureInfo info = {};
        JpegCodec codec(&info, 0);
        ASSERT_EQ(codec.open(nullptr, c.file.data(), 0, static_cast<int>(c.file.size())), c.opens ? 0 : 1);
        if (!c.opens) continue;
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        Bytes pixels(static_cast<size_t>(info.width) * info.height * 4, 0xCD);
        codec.decode(pixels.data());
        // Every pixel written, opaque.
        for (size_t i = 3; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 255) << i / 4;
    }
    // The taller claim shows the file's picture on top and gray below it.
    PictureInfo info;
    Bytes whole = decodeFile(lmtest::fixturePath("codecs/jpeg/ycbcr.jpg"), info);
    Bytes tall = fixtureClaiming(37, 200);
    JpegCodec codec(&info, 0);
    ASSERT_EQ(codec.open(nullptr, tall.data(), 0, static_cast<int>(tall.size())), 0);
    Bytes pixels(37 * 200 * 4);
    codec.decode(pixels.data());
    EXPECT_EQ(std::memcmp(pixels.data(), whole.data(), 37 * 4 * 8), 0);
    const unsigned char gray[4] = {128, 128, 128, 255};
    EXPECT_EQ(std::memcmp(&pixels[(37 * 199 + 36) * 4], gray, 4), 0);
}
