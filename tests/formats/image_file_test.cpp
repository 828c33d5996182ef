// ImageFile: opening from files and memory, what a refused or describe-less
// open leaves, and the save requests it turns away before any codec runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "formats/image_file.h"
#include "tests/formats/picture_check.h"
#include "tests/support/fixtures.h"

namespace {

TEST(ImageFile, MemoryOpensIgnoreTheOffset) {
    std::vector<unsigned char> bytes = lmtest::readFixture("codecs/bmp_24.bmp");
    ImageFile file(1);
    // The offset counts only for opens by path, where one past the end of the file is refused. For
    // memory the caller passes the start of the picture itself, and the last argument is its
    // length in bytes.
    ASSERT_EQ(file.open(nullptr, bytes.data(), 12345, static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(file.formatId(), FORMAT_BMP);
    EXPECT_EQ(file.getPixelCount(), 13 * 7);
}

TEST(ImageFile, WithoutDescriptionsOnlyTheNumbersAreFilled) {
    std::vector<unsigned char> bytes = lmtest::readFixture("codecs/bmp_8bit_rle.bmp");
    ImageFile file(0);
    ASSERT_EQ(file.open(nullptr, bytes.data(), 0, static_cast<int>(bytes.size())), 0);
    const PictureInfo* info = file.getInfo();
    // The constructor argument 0 leaves out all the texts, so code that shows or reuses them, such
    // as the FNT code in extra, has to construct the ImageFile with 1.
    EXPECT_STREQ(info->shortName, "");
    EXPECT_STREQ(info->extension, "");
    EXPECT_STREQ(info->pixelFormat, "");
    EXPECT_STREQ(info->compression, "");
    EXPECT_STREQ(info->extra, "");
    EXPECT_EQ(info->formatId, FORMAT_BMP);
    EXPECT_EQ(info->width, 13);
    EXPECT_EQ(info->height, 7);
    EXPECT_EQ(info->bitsPerPixel, 8);
    EXPECT_EQ(info->colorModel, COLOR_PALETTE);
    EXPECT_EQ(info->channels, 1);
    // No BMP save format matches a run-length coded palette picture, so the index is -1. A save
    // given that index is refused, so the caller has to choose another one first.
    EXPECT_EQ(info->saveFormat, -1);
}

TEST(ImageFile, ARefusedOpenLeavesNothingOpen) {
    std::vector<unsigned char> garbage(300, 0x5A);
    ImageFile file(1);
    EXPECT_EQ(file.open(nullptr, garbage.data(), 0, static_cast<int>(garbage.size())), 1);
    EXPECT_EQ(file.formatId(), FORMAT_NONE);
    // After a refused open the info is a null pointer and not an empty record, so callers must
    // check the result of open before reading through it.
    EXPECT_EQ(file.getInfo(), nullptr);
    EXPECT_EQ(file.getPixelCount(), 0);
    // Four bytes are enough only because decode must do nothing while no picture is open; with one
    // open it needs room for every pixel.
    unsigned char untouched[4] = {1, 2, 3, 4};
    file.decode(untouched);
    EXPECT_EQ(untouched[0], 1);

    // Three ways to have no input: a path that does not exist, a length of 100 without data, and
    // data with a length of 0.
    EXPECT_EQ(file.open(lmtest::scratchPath("image_file/missing.bmp").c_str(), nullptr, 0, 0), 1);
    EXPECT_EQ(file.open(nullptr, nullptr, 0, 100), 1);
    EXPECT_EQ(file.open(nullptr, garbage.data(), 0, 0), 1);
}

TEST(ImageFile, ASecondOpenReplacesTheFirst) {
    std::vector<unsigned char> bmp = lmtest::readFixture("codecs/bmp_24.bmp");
    std::vector<unsigned char> sgi = lmtest::readFixture("codecs/sgi_gray.sgi");
    ImageFile file(1);
    ASSERT_EQ(file.open(nullptr, bmp.data(), 0, static_cast<int>(bmp.size())), 0);
    ASSERT_EQ(file.open(nullptr, sgi.data(), 0, static_cast<int>(sgi.size())), 0);
    EXPECT_EQ(file.formatId(), FORMAT_SGI);
    // The description must come from the second picture as well; a text left over from the BMP
    // would show here.
    EXPECT_STREQ(file.getInfo()->pixelFormat, "Gray (256 colors)");
    std::vector<unsigned char> garbage(100, 0x5A);
    // A failing open also drops the picture that was open before, so the SGI picture is gone and
    // the object is as empty as after a first refused open.
    EXPECT_EQ(file.open(nullptr, garbage.data(), 0, 100), 1);
    EXPECT_EQ(file.getInfo(), nullptr);
}

TEST(ImageFile, OffsetsPastTheEndOfTheFileAreRefused) {
    std::string path = lmtest::fixturePath("codecs/bmp_24.bmp");
    ImageFile file(1);
    EXPECT_EQ(file.open(path.c_str(), nullptr, 100000, 0), 1);
    // A negative offset is refused as well, and not counted back from the end of the file.
    EXPECT_EQ(file.open(path.c_str(), nullptr, -5, 0), 1);
}

TEST(ImageFile, SaveRequestsWithoutTargetOrFormatFail) {
    std::vector<unsigned char> source = lmtest::sourcePicture();
    ImageFile file(0);
    SaveOptions options = {};
    options.formatId = FORMAT_BMP;
    options.saveFormat = 5;
    // The zeroed options have an empty path and toMemory off, so there is nowhere to write
    // although format and index are valid.
    EXPECT_EQ(file.save(source.data(), 13, 7, &options), 1) << "no path";

    std::string path = lmtest::scratchPath("image_file/kept.bmp");
    std::strcpy(options.path, path.c_str());
    // With the path now set, only the format can be the reason for the refusal. PSD is a known id
    // but has no save formats, so it fails just like the unknown ones.
    for (int id : {0, 3, 10, 14, 99, static_cast<int>(FORMAT_PSD)}) {
        options.formatId = id;
        EXPECT_EQ(file.save(source.data(), 13, 7, &options), 1) << id;
    }
    EXPECT_EQ(file.save(source.data(), 13, 7, nullptr), 1);
}

TEST(ImageFile, SaveFormatsOutsideTheTableLeaveTheTargetWhole) {
    std::vector<unsigned char> source = lmtest::sourcePicture();
    std::vector<unsigned char> old = {'o', 'l', 'd'};
    std::string path = lmtest::writeScratch("image_file/old.bin", old);
    struct Case {
        int formatId, saveFormat;
    };
    // Apart from the -1, each index is the first one past its table: BMP has seven entries, so 6
    // is the last valid one and 7 is refused.
    const Case cases[] = {{FORMAT_BMP, 7}, {FORMAT_BMP, -1}, {FORMAT_TGA, 4}, {FORMAT_PCX, 1},
                          {FORMAT_SGI, 3}, {FORMAT_FNT, 1}};
    for (const Case& c : cases) {
        SaveOptions options = {};
        std::strcpy(options.path, path.c_str());
        options.formatId = c.formatId;
        options.saveFormat = c.saveFormat;
        ImageFile file(0);
        EXPECT_EQ(file.save(source.data(), 13, 7, &options), 1) << c.formatId << " " << c.saveFormat;
        EXPECT_EQ(lmtest::readFile(path), old);
    }
    // Index 0 is valid for BMP, so the two refusals below come from the zero width and the missing
    // pixels, and they too must leave the old file alone.
    SaveOptions empty = {};
    std::strcpy(empty.path, path.c_str());
    empty.formatId = FORMAT_BMP;
    ImageFile file(0);
    EXPECT_EQ(file.save(source.data(), 0, 7, &empty), 1);
    EXPECT_EQ(file.save(nullptr, 13, 7, &empty), 1);
    EXPECT_EQ(lmtest::readFile(path), old);
}

TEST(ImageFile, SavesReplaceOlderFilesAndMakeTheirFolders) {
    std::vector<unsigned char> source = lmtest::sourcePicture();
    std::vector<unsigned char> longer(5000, 1);
    std::string path = lmtest::writeScratch("image_file/replaced/picture.bmp", longer);
    SaveOptions options = {};
    std::strcpy(options.path, path.c_str());
    options.formatId = FORMAT_BMP;
    options.saveFormat = 5;
    ImageFile file(0);
    ASSERT_EQ(file.save(source.data(), 13, 7, &options), 0);
    // A row of 13 pixels takes 39 bytes and is padded to 40, and the headers take 54, which makes
    // 334 bytes. If the older, longer file were only written over from its start, the size would
    // still be 5000.
    EXPECT_EQ(lmtest::readFile(path).size(), 54u + 40 * 7);

    // Every writer makes the missing folders of its target, as a batch's
    // save folder and its subfolders need.
    const int formats[] = {FORMAT_BMP, FORMAT_DDS, FORMAT_JPEG, FORMAT_PCX, FORMAT_PNG,
                           FORMAT_SGI, FORMAT_TGA, FORMAT_TIFF, FORMAT_PIC, FORMAT_FNT};
    const std::string fresh = lmtest::scratchPath("image_file/new");
    // Folders left by an earlier run would let a writer pass that does not create them, so they
    // are removed first.
    deleteFolder(fresh.c_str(), 1);
    for (int formatId : formats) {
        SaveOptions made = {};
        // The name has no extension, so the reader below has to recognize the format from the
        // content alone. Two folder levels are missing below the id's own folder's parent, so
        // creating just the last one would not do.
        const std::string target = fresh + "\\" + std::to_string(formatId) + "\\folder\\picture";
        std::strcpy(made.path, target.c_str());
        made.formatId = formatId;
        made.quality = 90;
        // The same options serve every writer: the code is there for FNT, which refuses to save
        // without one, and the quality for JPEG.
        std::strcpy(made.fntCode, "0x00000001 001 001");
        EXPECT_EQ(file.save(source.data(), 13, 7, &made), 0) << formatId;
        ImageFile reader(0);
        EXPECT_EQ(reader.open(target.c_str(), nullptr, 0, 0), 0) << formatId;
        EXPECT_EQ(reader.formatId(), formatId);
    }
}

// Every writer and every pixel format it saves: a side the readers take is
// saved and opens again at that size; a larger one is refused before the
// target is touched, rather than written as a file that cannot be opened.
TEST(ImageFile, EveryWriterSavesOnlySidesThatOpenAgain) {
    const int formats[] = {FORMAT_BMP, FORMAT_DDS, FORMAT_JPEG, FORMAT_PCX, FORMAT_PNG,
                           FORMAT_SGI, FORMAT_TGA, FORMAT_TIFF, FORMAT_PIC, FORMAT_FNT};
    struct Size {
        int width, height;
    };
    const Size taken[] = {{32767, 1}, {1, 32767}};
    // The largest side is 32767, which is 2^15 - 1. 32768 is the first one refused, in either
    // direction, and 65535 would still fit a 16-bit size field, so the limit is tighter than such
    // a field.
    const Size refused[] = {{32768, 1}, {1, 32768}, {40000, 2}, {65535, 1}};
    // One buffer serves every size. It holds 65535 x 2 pixels of four bytes, while the largest
    // picture here, 40000 x 2, needs 320000 bytes.
    std::vector<unsigned char> pixels(4u * 65535 * 2, 0x80);
    std::vector<unsigned char> old = {'o', 'l', 'd'};
    for (int formatId : formats) {
        FormatCaps caps = {};
        ImageFile(0).getCaps(formatId, &caps);
        // With a count of 0 the loop below would not run and the format would pass unchecked. JAB
        // reports 0, so it cannot simply be added to the list.
        ASSERT_GT(caps.saveFormatCount, 0) << formatId;
        for (int saveFormat = 0; saveFormat < caps.saveFormatCount; ++saveFormat) {
            // Both values run for every format, although PIC is the one whose caps carry
            // CAPS_OPTION.
            for (int option = 0; option <= 1; ++option) {
                SaveOptions options = {};
                options.formatId = formatId;
                options.saveFormat = saveFormat;
                options.option = option;
                options.quality = 90;
                std::strcpy(options.fntCode, "0x00000001 001 001");
                const std::string where = std::to_string(formatId) + "/" + std::to_string(saveFormat) + "/" +
                                          std::to_string(option) + " ";
                // The old content is written anew for each combination, and the refused sizes must
                // run before the accepted ones, because the first save that succeeds replaces it.
                const std::string path = lmtest::writeScratch("image_file/sides/picture.bin", old);
                std::strcpy(options.path, path.c_str());
                for (const Size& size : refused) {
                    ImageFile saver(0);
                    EXPECT_EQ(saver.save(pixels.data(), size.width, size.height, &options), 1)
                        << where << size.width << "x" << size.height;
                    EXPECT_EQ(lmtest::readFile(path), old) << where << size.width << "x" << size.height;
                }
                for (const Size& size : taken) {
                    ImageFile saver(0);
                    ASSERT_EQ(saver.save(pixels.data(), size.width, size.height, &options), 0)
                        << where << size.width << "x" << size.height;
                    ImageFile reader(0);
                    ASSERT_EQ(reader.open(path.c_str(), nullptr, 0, 0), 0) << where << size.width << "x" << size.height;
                    EXPECT_EQ(reader.formatId(), formatId) << where;
                    EXPECT_EQ(reader.getInfo()->width, size.width) << where;
                    EXPECT_EQ(reader.getInfo()->height, size.height) << where;
                }
            }
        }
    }
}

}  // namespace

namespace {

TEST(ImageFile, EveryBuiltInCodecIsTriedAndKeepsWhatItAccepts) {
    struct Case {
        const char* fixture;
        int formatId;
    };
    const Case cases[] = {{"codecs/bmp_24.bmp", FORMAT_BMP}, {"dds/im_none24.dds", FORMAT_DDS},
                          {"codecs/fnt_gray.fnt", FORMAT_FNT}, {"codecs/pcx_24_rle.pcx", FORMAT_PCX},
                          {"psd/bitmap_raw.psd", FORMAT_PSD},   {"codecs/sgi_24.sgi", FORMAT_SGI},
                          {"codecs/tga_24.tga", FORMAT_TGA}};
    for (const Case& c : cases) {
        ImageFile file(1);
        std::string path = lmtest::fixturePath(c.fixture);
        std::vector<unsigned char> out = lmtest::openAndDecode(file, path.c_str(), nullptr);
        EXPECT_FALSE(out.empty()) << c.fixture;
        // No format is passed to open, so the id shows which codec accepted the file. A codec that
        // took a picture belonging to another one would fail here.
        EXPECT_EQ(file.formatId(), c.formatId) << c.fixture;
    }

    // A picture of the PIC writer, through ImageFile both ways.
    std::vector<unsigned char> source = lmtest::sourcePicture();
    SaveOptions options = {};
    std::string path = lmtest::scratchPath("image_file/picture.pic");
    std::strcpy(options.path, path.c_str());
    options.formatId = FORMAT_PIC;
    // Index 1 is the one the format table gives for PIC pictures with alpha, which the comparison
    // below needs, since it covers all four bytes of each pixel.
    options.saveFormat = 1;
    options.option = 1;
    ImageFile saver(0);
    ASSERT_EQ(saver.save(source.data(), 13, 7, &options), 0);
    ImageFile file(1);
    // The decoded pixels must equal the source in all 13 x 7 x 4 = 364 bytes, so this save format
    // has to be lossless with the option on.
    EXPECT_EQ(lmtest::openAndDecode(file, path.c_str(), nullptr), source);
    EXPECT_EQ(file.formatId(), FORMAT_PIC);
}

}  // namespace
