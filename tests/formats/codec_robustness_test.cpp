// Damaged files: each codec refuses truncated files, headers with huge, zero
// or negative sizes, offsets and counts that point past the data, and broken
// run-length data, from memory and from a file, without reading outside the
// data or allocating what the file does not hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/bmp_codec.h"
#include "formats/fnt_codec.h"
#include "formats/pcx_codec.h"
#include "formats/sgi_codec.h"
#include "formats/tga_codec.h"
#include "tests/formats/picture_check.h"
#include "tests/support/fixtures.h"

namespace {

// A change to a fixture: size 1, 2 or 4 bytes little-endian, -2 or -4 big-endian.
struct Patch {
    // Counted from the start of the intact fixture, before any cut.
    int offset;
    int size;
    // Only the low bytes that fit the size are written. Negative numbers are given in two's
    // complement: 0xFFFFFFFB is -5 in a 4-byte field.
    uint32_t value;
};

// A recipe for one broken file: take the fixture, apply the patches, then cut. The name serves as
// test name and scratch file name, so it must be unique and use only letters, digits and
// underscores.
struct DamagedCase {
    const char* name;
    int formatId;
    const char* fixture;
    // Applied in order, so a later patch wins where two overlap. Empty when the damage is only a
    // cut.
    std::vector<Patch> patches;
    long keep;  // bytes kept from the start; -1 all
};

// Many rows sit just past a limit, so that an off-by-one in a check is caught. bmp_24.bmp has 54
// header bytes and 7 rows of 40, 334 in all, so keeping 333 loses one byte and a pixel offset of
// 55 needs one too many. The raw 24-bit PCX needs 128 + 3 x 14 x 7 = 422 bytes and gets 421. The
// "huge picture" rows claim up to 32767 x 32767 pixels with only a small file behind them.
const DamagedCase CASES[] = {
    {"bmp_truncated_pixels", FORMAT_BMP, "bmp_24.bmp", {}, 333},
    {"bmp_cut_inside_info_header", FORMAT_BMP, "bmp_24.bmp", {}, 50},
    {"bmp_shorter_than_48_bytes", FORMAT_BMP, "bmp_24.bmp", {}, 40},
    {"bmp_width_0", FORMAT_BMP, "bmp_24.bmp", {{18, 4, 0}}, -1},
    {"bmp_width_negative", FORMAT_BMP, "bmp_24.bmp", {{18, 4, 0xFFFFFFFB}}, -1},
    {"bmp_width_32768", FORMAT_BMP, "bmp_24.bmp", {{18, 4, 32768}}, -1},
    {"bmp_height_0", FORMAT_BMP, "bmp_24.bmp", {{22, 4, 0}}, -1},
    {"bmp_height_int_min", FORMAT_BMP, "bmp_24.bmp", {{22, 4, 0x80000000}}, -1},
    {"bmp_huge_picture_small_file", FORMAT_BMP, "bmp_24.bmp", {{18, 4, 32767}, {22, 4, 32767}}, -1},
    {"bmp_pixel_offset_far_past_end", FORMAT_BMP, "bmp_24.bmp", {{10, 4, 0xFFFFFFF0}}, -1},
    {"bmp_pixel_offset_one_past", FORMAT_BMP, "bmp_24.bmp", {{10, 4, 55}}, -1},
    {"bmp_core_info_header", FORMAT_BMP, "bmp_24.bmp", {{14, 4, 12}}, -1},
    {"bmp_info_header_past_end", FORMAT_BMP, "bmp_24.bmp", {{14, 4, 0xFFFFFFF0}}, -1},
    {"bmp_depth_3", FORMAT_BMP, "bmp_24.bmp", {{28, 2, 3}}, -1},
    {"bmp_depth_0", FORMAT_BMP, "bmp_24.bmp", {{28, 2, 0}}, -1},
    {"bmp_rle8_size_past_end", FORMAT_BMP, "bmp_8bit_rle.bmp", {{34, 4, 5000}}, -1},
    {"bmp_rle8_data_end_early", FORMAT_BMP, "bmp_8bit_rle.bmp", {{34, 4, 100}}, -1},
    {"bmp_rle8_file_cut", FORMAT_BMP, "bmp_8bit_rle.bmp", {}, 1200},
    {"bmp_rle8_absolute_run_past_data", FORMAT_BMP, "bmp_8bit_rle.bmp", {{1078, 2, 0xFF00}}, -1},
    {"bmp_rle8_delta_past_data", FORMAT_BMP, "bmp_8bit_rle.bmp", {{34, 4, 4}, {1080, 2, 0x0200}}, -1},
    {"bmp_rle4_data_end_early", FORMAT_BMP, "bmp_4bit_rle.bmp", {{34, 4, 20}}, -1},
    {"bmp_bitfields_cut_before_masks", FORMAT_BMP, "bmp_16_565.bmp", {}, 60},
    {"ico_no_images", FORMAT_BMP, "ico_4bit.ico", {{4, 2, 0}}, -1},
    {"ico_directory_past_end", FORMAT_BMP, "ico_4bit.ico", {{4, 2, 0xFFFF}}, -1},
    {"ico_width_0", FORMAT_BMP, "ico_4bit.ico", {{6, 1, 0}}, -1},
    {"ico_info_header_size_0", FORMAT_BMP, "ico_4bit.ico", {{22, 4, 0}}, -1},
    {"ico_type_3", FORMAT_BMP, "ico_4bit.ico", {{2, 2, 3}}, -1},
    {"ico_truncated_pixels", FORMAT_BMP, "ico_4bit.ico", {}, 150},

    {"tga_truncated_pixels", FORMAT_TGA, "tga_24.tga", {}, 290},
    {"tga_header_only", FORMAT_TGA, "tga_24.tga", {}, 18},
    {"tga_width_0", FORMAT_TGA, "tga_24.tga", {{12, 2, 0}}, -1},
    {"tga_height_negative", FORMAT_TGA, "tga_24.tga", {{14, 2, 0xFFFF}}, -1},
    {"tga_huge_picture_small_file", FORMAT_TGA, "tga_24.tga", {{12, 2, 32767}, {14, 2, 32767}}, -1},
    {"tga_image_id_past_end", FORMAT_TGA, "tga_24.tga", {{0, 1, 255}}, -1},
    {"tga_colour_map_past_end", FORMAT_TGA, "tga_pal.tga", {{5, 2, 0x7FFF}}, -1},
    {"tga_colour_map_length_negative", FORMAT_TGA, "tga_pal.tga", {{5, 2, 0x8000}}, -1},
    {"tga_rle_data_cut", FORMAT_TGA, "tga_24_rle.tga", {}, 150},
    {"tga_rle_literal_run_past_data", FORMAT_TGA, "tga_24_rle.tga", {{18, 1, 0x7F}}, 18 + 100},
    {"tga_rle_repeat_without_pixel", FORMAT_TGA, "tga_24_rle.tga", {{18, 1, 0xFF}}, 20},
    {"tga_depth_15", FORMAT_TGA, "tga_24.tga", {{16, 1, 15}}, -1},
    {"tga_rle_gray", FORMAT_TGA, "tga_gray.tga", {{2, 1, 11}}, -1},
    {"tga_16bit_colour_map", FORMAT_TGA, "tga_pal.tga", {{7, 1, 16}}, -1},
    {"tga_palette_without_map", FORMAT_TGA, "tga_pal.tga", {{1, 1, 0}}, -1},

    {"pcx_rle_data_cut", FORMAT_PCX, "pcx_24_rle.pcx", {}, 200},
    {"pcx_raw_data_cut", FORMAT_PCX, "pcx_24_raw.pcx", {}, 128 + 3 * 14 * 7 - 1},
    {"pcx_8bit_no_room_for_palette", FORMAT_PCX, "pcx_8_rle.pcx", {}, 128 + 700},
    {"pcx_8bit_raw_palette_cut", FORMAT_PCX, "pcx_8_raw.pcx", {}, 128 + 14 * 7 + 767},
    {"pcx_header_only", FORMAT_PCX, "pcx_24_rle.pcx", {}, 128},
    {"pcx_bytes_per_line_0", FORMAT_PCX, "pcx_24_raw.pcx", {{66, 2, 0}}, -1},
    {"pcx_bytes_per_line_below_width", FORMAT_PCX, "pcx_24_raw.pcx", {{66, 2, 5}}, -1},
    {"pcx_xmax_below_xmin", FORMAT_PCX, "pcx_24_raw.pcx", {{4, 2, 5}, {8, 2, 0}}, -1},
    {"pcx_huge_picture_small_file", FORMAT_PCX, "pcx_24_raw.pcx",
     {{8, 2, 32766}, {10, 2, 32766}, {66, 2, 32767}}, -1},
    {"pcx_huge_rle_picture_small_file", FORMAT_PCX, "pcx_24_rle.pcx",
     {{8, 2, 32766}, {10, 2, 32766}, {66, 2, 32767}}, -1},
    {"pcx_manufacturer_11", FORMAT_PCX, "pcx_24_raw.pcx", {{0, 1, 11}}, -1},
    {"pcx_version_1", FORMAT_PCX, "pcx_24_raw.pcx", {{1, 1, 1}}, -1},
    {"pcx_version_6", FORMAT_PCX, "pcx_24_raw.pcx", {{1, 1, 6}}, -1},
    {"pcx_8bit_version_3", FORMAT_PCX, "pcx_8_rle.pcx", {{1, 1, 3}}, -1},
    {"pcx_encoding_2", FORMAT_PCX, "pcx_24_raw.pcx", {{2, 1, 2}}, -1},
    {"pcx_4_planes", FORMAT_PCX, "pcx_24_raw.pcx", {{65, 1, 4}}, -1},
    {"pcx_4_bits", FORMAT_PCX, "pcx_24_raw.pcx", {{3, 1, 4}}, -1},

    {"sgi_truncated_planes", FORMAT_SGI, "sgi_24.sgi", {}, 784},
    {"sgi_header_only", FORMAT_SGI, "sgi_24.sgi", {}, 512},
    {"sgi_rle_start_past_end", FORMAT_SGI, "sgi_24_rle.sgi", {{512, -4, 0x7FFFFFFF}}, -1},
    {"sgi_rle_tables_past_end", FORMAT_SGI, "sgi_24_rle.sgi", {{8, -2, 30000}}, -1},
    {"sgi_rle_last_row_cut", FORMAT_SGI, "sgi_24_rle.sgi", {}, 1020},
    {"sgi_huge_picture_small_file", FORMAT_SGI, "sgi_24.sgi", {{6, -2, 32767}, {8, -2, 32767}}, -1},
    {"sgi_magic", FORMAT_SGI, "sgi_24.sgi", {{0, -2, 475}}, -1},
    {"sgi_storage_2", FORMAT_SGI, "sgi_24.sgi", {{2, 1, 2}}, -1},
    {"sgi_2_bytes_per_channel", FORMAT_SGI, "sgi_24.sgi", {{3, 1, 2}}, -1},
    {"sgi_dimension_4", FORMAT_SGI, "sgi_24.sgi", {{4, -2, 4}}, -1},
    {"sgi_width_0", FORMAT_SGI, "sgi_24.sgi", {{6, -2, 0}}, -1},
    {"sgi_2_channels", FORMAT_SGI, "sgi_24.sgi", {{10, -2, 2}}, -1},
    {"sgi_colour_map_1", FORMAT_SGI, "sgi_24.sgi", {{104, -4, 1}}, -1},

    {"fnt_truncated_pixels", FORMAT_FNT, "fnt_gray.fnt", {}, 32 + 13 * 7 - 1},
    {"fnt_header_only", FORMAT_FNT, "fnt_gray.fnt", {}, 32},
    {"fnt_width_0", FORMAT_FNT, "fnt_gray.fnt", {{16, 2, 0}}, -1},
    {"fnt_width_32768", FORMAT_FNT, "fnt_gray.fnt", {{16, 2, 32768}}, -1},
    {"fnt_huge_picture_small_file", FORMAT_FNT, "fnt_gray.fnt", {{16, 2, 32767}, {18, 2, 32767}}, -1},
    {"fnt_version", FORMAT_FNT, "fnt_gray.fnt", {{4, 4, 0}}, -1},
    {"fnt_magic", FORMAT_FNT, "fnt_gray.fnt", {{0, 1, 'L'}}, -1},
};

// Builds the broken file in memory from a fresh copy of the fixture, so cases cannot affect each
// other.
std::vector<unsigned char> damaged(const DamagedCase& c) {
    std::vector<unsigned char> bytes = lmtest::readFixture((std::string("codecs/") + c.fixture).c_str());
    for (const Patch& p : c.patches) {
        int n = p.size < 0 ? -p.size : p.size;
        // The sign of the size picks the byte order. For {8, -2, 30000}, which is 0x7530, the
        // shifts are 8 and then 0, so byte 8 becomes 0x75 and byte 9 becomes 0x30; a size of 2
        // would swap them. An offset outside the fixture throws from at() instead of writing out
        // of bounds.
        for (int i = 0; i < n; ++i)
            bytes.at(p.offset + i) =
                static_cast<unsigned char>(p.value >> (p.size < 0 ? 8 * (n - 1 - i) : 8 * i));
    }
    // Some cases need both steps. The TGA literal run sets byte 18 to 0x7F, which announces 128
    // pixels or 384 bytes, and the cut to 118 leaves 99 bytes after it. A keep larger than the
    // fixture would append zeros, not cut.
    if (c.keep >= 0) bytes.resize(static_cast<size_t>(c.keep));
    return bytes;
}

// Opens with the codec of the format alone, so no later codec can take the file.
template <class Codec>
int openWith(const char* path, const std::vector<unsigned char>& bytes) {
    // Declared before the codec, which holds its address, so that it outlives the codec.
    PictureInfo info = {};
    Codec codec(&info, 1);
    // With a path the bytes are ignored, and the codec gets neither a buffer nor a size.
    if (path) return codec.open(path, nullptr, 0, 0);
    // The codec reads straight from this guarded copy, so it has to exist until open returns.
    lmtest::GuardedBytes guarded(bytes);
    return codec.open(nullptr, guarded.data(), 0, guarded.size());
}

// Turns the format id of a table row into a codec type, which the template needs at compile time.
// A new codec needs a case here before its rows can run.
int openWithCodec(int formatId, const char* path, const std::vector<unsigned char>& bytes) {
    switch (formatId) {
    case FORMAT_BMP: return openWith<BmpCodec>(path, bytes);
    case FORMAT_TGA: return openWith<TgaCodec>(path, bytes);
    case FORMAT_PCX: return openWith<PcxCodec>(path, bytes);
    case FORMAT_SGI: return openWith<SgiCodec>(path, bytes);
    case FORMAT_FNT: return openWith<FntCodec>(path, bytes);
    }
    // Neither 0 for opened nor 1 for refused, so an id without a case fails the test and cannot
    // pass as a refusal.
    return -1;
}

class DamagedFiles : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFiles, AreRefusedFromMemoryAndFromFiles) {
    const DamagedCase& c = GetParam();
    std::vector<unsigned char> intact = lmtest::readFixture((std::string("codecs/") + c.fixture).c_str());
    // Proves that the damage causes the refusal. If the intact fixture were refused too, the
    // checks below would pass without testing anything.
    ASSERT_EQ(openWithCodec(c.formatId, nullptr, intact), 0) << "the intact fixture opens";

    // From memory the bytes end at a page without access: a read past them faults.
    std::vector<unsigned char> bytes = damaged(c);
    // Expects exactly 1, the codec's refusal.
    EXPECT_EQ(openWithCodec(c.formatId, nullptr, bytes), 1) << "from memory";
    // Writes the same damaged bytes to disk, because reading from a file has to find the end of
    // the data by other means than the size passed with a buffer.
    std::string path = lmtest::writeScratch((std::string("damaged/") + c.name).c_str(), bytes);
    EXPECT_EQ(openWithCodec(c.formatId, path.c_str(), bytes), 1) << "from a file";
}

// The case names already fit GoogleTest's rules, so they are used as they are.
INSTANTIATE_TEST_SUITE_P(EveryCodec, DamagedFiles, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<DamagedCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
