// Saves onto a disk too small for them. Before this program runs, the Linux
// side mounts a 256 KiB disk at scratch/full_disk holding original.png
// (tests/formats/full-disk.sh); every save over it must fail and leave it byte
// for byte, with nothing beside it. The same script checks that again on the
// Linux side afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "formats/image_file.h"
#include "tests/support/fixtures.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Noise, which no writer can pack into the space left.
Bytes noisePicture(int width, int height) {
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    uint32_t state = 12345;
    for (unsigned char& byte : pixels) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return pixels;
}

TEST(FullDisk, SavesThatDoNotFitLeaveTheOriginalWhole) {
    const std::string dir = lmtest::scratchPath("full_disk") + "\\";
    const std::string original = dir + "original.png";
    Bytes before;
    if (readWholeFile(original.c_str(), before) != 0) GTEST_SKIP() << "no small disk was mounted for this run";

    const int width = 512, height = 512;
    const Bytes pixels = noisePicture(width, height);
    const std::string exifSource = lmtest::fixturePath("codecs/jpeg/exif_mm.jpg");
    struct Case {
        const char* name;
        int formatId;
        int saveFormat;
    };
    // From a file image in memory, through libtiff and libpng, and the JPEG
    // writer that patches the carried-over Exif segment before the move.
    const Case cases[] = {{"BMP", FORMAT_BMP, 6},  {"TGA", FORMAT_TGA, 3},   {"DDS", FORMAT_DDS, 8},
                          {"FNT", FORMAT_FNT, 0},  {"TIFF", FORMAT_TIFF, 2}, {"PNG", FORMAT_PNG, 1},
                          {"JPEG", FORMAT_JPEG, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveOptions options = {};
        std::strcpy(options.path, original.c_str());
        options.formatId = c.formatId;
        options.saveFormat = c.saveFormat;
        options.quality = 100;
        std::strcpy(options.sourcePath, exifSource.c_str());
        std::strcpy(options.fntCode, "0x00000001 001 001");
        ImageFile file(0);
        EXPECT_EQ(file.save(pixels.data(), width, height, &options), 1);
        Bytes after;
        EXPECT_EQ(readWholeFile(original.c_str(), after), 0);
        EXPECT_TRUE(after == before) << "the original changed";
        KeyedList entries;
        listFolder(dir.c_str(), nullptr, nullptr, &entries, LIST_FILES | LIST_DIRS);
        EXPECT_EQ(entries.count(), 1) << "a temporary file was left beside the original";
    }
}

}  // namespace
