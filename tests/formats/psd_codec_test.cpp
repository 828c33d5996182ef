// PSD merged images against other readers' decoding, hand-made files for the
// cases no tool writes here, and damaged files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/psd_codec.h"
#include "tests/support/fixtures.h"

namespace {

// Checks the PSD codec from three sides: pictures stored with a reference decoding, small PSD
// files assembled in memory, and files damaged in one way at a time. The fixture tests open the
// same picture from memory and from disk and compare every output byte. The hand-made tests fill
// in a Psd, turn it into a byte string and pass it to decodeMemory, which returns BGRA pixels, or
// nothing when open refuses the file. In every test, open has to succeed before decode is called,
// because the buffer size comes from the reported width and height.
typedef std::vector<unsigned char> Bytes;

// PSD numbers are big-endian, so the high byte goes first: 0x0102 becomes 01 02. Bits above the
// low 16 are dropped.
void be16(Bytes& b, int v) {
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

void be32(Bytes& b, uint32_t v) {
    be16(b, static_cast<int>(v >> 16));
    be16(b, static_cast<int>(v & 0xFFFF));
}

// The fields are the variable parts of a PSD and default to a 1 x 1 RGB picture of 8 bits. Nothing
// ties image to the sizes, so a test has to supply channels x height rows of samples itself, or
// leave some out on purpose to make a broken file.
struct Psd {
    int channels = 3, height = 1, width = 1, depth = 8, mode = 3;
    Bytes colourData, resources, layers;
    int compression = 0;
    Bytes image;

    // Writes the sections in their fixed order, with the three length fields always taken from the
    // real vector sizes. With all three sections empty, the colour length sits at byte 26, the
    // resource length at 30, the layer length at 34, the compression at 38 and the image at 40.
    // The damage tests patch bytes at these offsets, so a change of layout here must be carried
    // over to them.
    Bytes bytes() const {
        Bytes b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
        be16(b, channels);
        be32(b, static_cast<uint32_t>(height));
        be32(b, static_cast<uint32_t>(width));
        be16(b, depth);
        be16(b, mode);
        be32(b, static_cast<uint32_t>(colourData.size()));
        b.insert(b.end(), colourData.begin(), colourData.end());
        be32(b, static_cast<uint32_t>(resources.size()));
        b.insert(b.end(), resources.begin(), resources.end());
        be32(b, static_cast<uint32_t>(layers.size()));
        b.insert(b.end(), layers.begin(), layers.end());
        be16(b, compression);
        b.insert(b.end(), image.begin(), image.end());
        return b;
    }
};

// An empty result means that open failed. A caller that passes no info still gets the codec a
// zeroed one, since the picture size is read from it afterwards.
Bytes decodeMemory(const Bytes& file, PictureInfo* info = nullptr) {
    PictureInfo local;
    if (!info) info = &local;
    std::memset(info, 0, sizeof *info);
    PsdCodec codec(info, 1);
    if (codec.open(nullptr, file.data(), 0, static_cast<int>(file.size())) != 0) return Bytes();
    // The 0xCD filling makes bytes that decode does not write show up as wrong values, not as
    // believable zeros.
    Bytes out(static_cast<size_t>(info->width) * info->height * 4, 0xCD);
    codec.decode(out.data());
    return out;
}

// The name is both the stem of the .psd and .bgra fixtures and the suffix of the test's name, so
// it has to stay made of letters, digits and underscores. packBits only selects the compression
// text expected from open.
struct ToolCase {
    const char* name;
    const char* pixelFormat;
    int colorModel;
    int hasAlpha;
    int packBits;
};

class PsdToolFiles : public testing::TestWithParam<ToolCase> {};

TEST_P(PsdToolFiles, MergedImageMatchesAnotherReader) {
    const ToolCase& c = GetParam();
    std::string psd = std::string("psd/") + c.name + ".psd", bgra = std::string("psd/") + c.name + ".bgra";
    Bytes expected = lmtest::readFixture(bgra.c_str());
    Bytes file = lmtest::readFixture(psd.c_str());
    // A reference that cannot be read stops the test here, before its size is used for the output
    // buffer.
    ASSERT_FALSE(expected.empty());
    // The first pass hands over the bytes in memory, the second the path of the same file. Both
    // have to give identical information and pixels.
    for (int fromFile = 0; fromFile < 2; ++fromFile) {
        PictureInfo info;
        std::memset(&info, 0, sizeof info);
        PsdCodec codec(&info, 1);
        int r = fromFile ? codec.open(lmtest::fixturePath(psd.c_str()).c_str(), nullptr, 0, 0)
                         : codec.open(nullptr, file.data(), 0, static_cast<int>(file.size()));
        ASSERT_EQ(r, 0) << c.name;
        EXPECT_EQ(info.formatId, 15);
        EXPECT_EQ(info.saveFormat, -1);
        EXPECT_STREQ(info.pixelFormat, c.pixelFormat) << c.name;
        EXPECT_EQ(info.colorModel, c.colorModel) << c.name;
        EXPECT_EQ(info.hasAlpha, c.hasAlpha) << c.name;
        EXPECT_STREQ(info.compression, c.packBits ? "Run-Length Encoded (PackBits)" : "") << c.name;
        EXPECT_STREQ(info.shortName, "PSD / Photoshop");
        EXPECT_STREQ(info.extension, "*.psd");
        // The output buffer below is sized from the reference, while decode works from the
        // reported width and height. This must be fatal, or a wrong size would let decode write
        // past the buffer.
        ASSERT_EQ(static_cast<size_t>(info.width) * info.height * 4, expected.size());
        Bytes out(expected.size());
        codec.decode(out.data());
        EXPECT_EQ(out, expected) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ImageMagick, PsdToolFiles,
    testing::Values(ToolCase{"rgb_rle", "8:8:8 RGB (24 bit)", 3, 0, 1}, ToolCase{"rgb_raw", "8:8:8 RGB (24 bit)", 3, 0, 0},
                    ToolCase{"rgba_rle", "8:8:8:8 ARGB (32 bit)", 3, 1, 1},
                    ToolCase{"rgba_raw", "8:8:8:8 ARGB (32 bit)", 3, 1, 0},
                    ToolCase{"gray_rle", "Gray (256 colors)", 1, 0, 1},
                    ToolCase{"gray_alpha_raw", "Gray Alpha (256 colors)", 1, 1, 0},
                    // 16 bits a channel, PackBits rows of twice the width included.
                    ToolCase{"rgb16_rle", "16:16:16 RGB (48 bit)", 3, 0, 1},
                    ToolCase{"rgb16_raw", "16:16:16 RGB (48 bit)", 3, 0, 0},
                    // Ten pixels wide: rows of two bytes, raw and packed.
                    ToolCase{"bitmap_rle", "Gray (2 colors)", 1, 0, 1}, ToolCase{"bitmap_raw", "Gray (2 colors)", 1, 0, 0},
                    ToolCase{"indexed_rle", "Palette RGB (256 colors)", 2, 0, 1},
                    ToolCase{"cmyk_rle", "8:8:8:8 CMYK (32 bit)", 4, 0, 1}),
    [](const testing::TestParamInfo<ToolCase>& p) { return std::string(p.param.name); });

// Channels are stored plane after plane, so for two pixels 10, 11 is red, 20, 21 green and 30, 31
// blue. The first pixel becomes 30, 20, 10 in BGRA. The two further planes count towards the 5 x 8
// = 40 bits but do not become alpha, which stays 255.
TEST(PsdCodec, ExtraChannelsAreIgnoredAndAlphaChannelsUsed) {
    Psd rgb5;
    rgb5.channels = 5;
    rgb5.width = 2;
    rgb5.image = {10, 11, 20, 21, 30, 31, 40, 41, 50, 51};
    PictureInfo info;
    EXPECT_EQ(decodeMemory(rgb5.bytes(), &info), (Bytes{30, 20, 10, 255, 31, 21, 11, 255}));
    EXPECT_STREQ(info.pixelFormat, "8:8:8 X+RGB (40 bit)");
    EXPECT_EQ(info.bitsPerPixel, 40);
    EXPECT_EQ(info.hasAlpha, 0);

    Psd cmyka;
    cmyka.mode = 4;
    cmyka.channels = 5;
    // With five channels in CMYK mode the fifth sample becomes alpha. The first three appear in
    // reverse order, so 1, 2, 3 is expected as 3, 2, 1.
    cmyka.image = {1, 2, 3, 4, 5};
    EXPECT_EQ(decodeMemory(cmyka.bytes(), &info), (Bytes{3, 2, 1, 5}));
    EXPECT_STREQ(info.pixelFormat, "8:8:8:8:8 ACMYK (40 bit)");

    // The ten image bytes are reused: five channels of one 16-bit sample each. The samples are
    // then 10 11, 20 21 and so on, and their high bytes give the same colour as the first pixel
    // above.
    Psd rgb16x5 = rgb5;
    rgb16x5.depth = 16;
    rgb16x5.width = 1;
    EXPECT_EQ(decodeMemory(rgb16x5.bytes(), &info), (Bytes{30, 20, 10, 255}));
    EXPECT_STREQ(info.pixelFormat, "16:16:16 X+RGB (80 bit)");

    // 16-bit gray with alpha: the high bytes.
    Psd gray16;
    gray16.mode = 1;
    gray16.channels = 2;
    gray16.depth = 16;
    // Gray is 0x8001 and alpha 0x4002. Rounding plays no part: 0x80 is repeated for blue, green
    // and red, and 0x40 is the alpha.
    gray16.image = {0x80, 0x01, 0x40, 0x02};
    EXPECT_EQ(decodeMemory(gray16.bytes(), &info), (Bytes{0x80, 0x80, 0x80, 0x40}));
    EXPECT_EQ(info.bitsPerPixel, 32);
}

// Both the name and the data of a block are padded to an even length. A reader that misses one of
// these pad bytes looks for the next "8BIM" one byte off, so the second block proves that the
// first was stepped over correctly.
TEST(PsdCodec, ResourceBlocksWithOddNamesAreSkipped) {
    Psd named;
    named.image = {1, 2, 3};
    // "8BIM", id, name of length 3 (four bytes with its length byte: even), then 5 bytes of data padded to 6.
    named.resources = {'8', 'B', 'I', 'M', 0x03, 0xED, 3, 'a', 'b', 'c', 0, 0, 0, 5, 1, 2, 3, 4, 5, 0,
                       // name of length 2 padded to four bytes, empty data
                       '8', 'B', 'I', 'M', 0x04, 0x04, 2, 'x', 'y', 0, 0, 0, 0, 0};
    EXPECT_EQ(decodeMemory(named.bytes()), (Bytes{3, 2, 1, 255}));
}

TEST(PsdCodec, DamagedPackBitsRowStopsTheDecodeWithDefinedPixels) {
    Psd rle;
    rle.width = 2;
    rle.height = 2;
    rle.channels = 3;
    rle.compression = 1;
    // Counts: R rows 3 and 2, G rows 3 and 3, B rows 3 and 3; G's second row yields three bytes.
    rle.image = {0, 3, 0, 2, 0, 3, 0, 3, 0, 3, 0, 3};
    // Packets here: 1 means two literal bytes, 0xFF means the next byte twice, and 2 means three
    // literals. The last of these starts green's second row, where only two pixels fit, and that
    // ends the decode.
    Bytes rows = {1, 10, 11, 0xFF, 12, 1, 20, 21, 2, 1, 2, 3, 1, 30, 31, 1, 32, 33};
    rle.image.insert(rle.image.end(), rows.begin(), rows.end());
    Bytes out = decodeMemory(rle.bytes());
    // The 16 bytes also prove that open accepted the file. The damage lies in the packed data and
    // is met only while decoding.
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(out[2], 10);  // red of the first row is there
    EXPECT_EQ(out[1], 20);
    // decodeMemory filled the buffer with 0xCD, so this zero must have been written by decode
    // itself.
    EXPECT_EQ(out[0], 0);   // blue never reached
    EXPECT_EQ(out[3], 255);
}

TEST(PsdCodec, RefusesDamagedFiles) {
    Psd good;
    good.image = {1, 2, 3};
    // Each change is applied to a fresh copy of the good picture, so a case differs from a file
    // that opens only in what its own change touches.
    auto changed = [&](void (*change)(Psd&)) {
        Psd p = good;
        change(p);
        return p.bytes();
    };
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"30001 wide", changed([](Psd& p) { p.width = 30001; })},
        {"30001 high", changed([](Psd& p) { p.height = 30001; })},
        {"version 2", [&] { Bytes b = good.bytes(); b[5] = 2; return b; }()},
        {"signature", [&] { Bytes b = good.bytes(); b[0] = 'X'; return b; }()},
        {"RGB of two channels", changed([](Psd& p) { p.channels = 2; })},
        {"RGB of 32 bits", changed([](Psd& p) { p.depth = 32; })},
        {"gray of three channels", changed([](Psd& p) { p.mode = 1; })},
        {"bitmap of 8 bits", changed([](Psd& p) { p.mode = 0; p.channels = 1; })},
        {"CMYK of three channels", changed([](Psd& p) { p.mode = 4; })},
        {"duotone", changed([](Psd& p) { p.mode = 8; })},
        {"indexed without palette", changed([](Psd& p) { p.mode = 2; p.channels = 1; p.colourData = Bytes(767); })},
        {"compression 2", changed([](Psd& p) { p.compression = 2; })},
        {"raw data short", changed([](Psd& p) { p.image.resize(2); })},
        {"layer section past the end", [&] {
             Bytes b = good.bytes();
             // The colour data and resources of the good picture are empty, which is what puts the
             // layer length at byte 34.
             b[34] = 0x7F;  // layer length 0x7F000000
             return b;
         }()},
        {"colour data past the end", [&] {
             Bytes b = good.bytes();
             // This is the top byte of the colour data length, which becomes 0xFF000000, a
             // negative number if taken as a signed 32-bit value.
             b[26] = 0xFF;
             return b;
         }()},
        {"resource block past the end", changed([](Psd& p) {
             // The block announces 0xFFFFFFF0 bytes. Its data would begin at byte 46, and 46 +
             // 0xFFFFFFF0 wraps round to 30 in 32 bits, so a plain sum would seem to lie inside
             // the file.
             p.resources = {'8', 'B', 'I', 'M', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xF0};
         })},
        // 24 channels of 30000 x 30000 at 16 bits: 43 GB announced, a few bytes present.
        {"huge raw picture", changed([](Psd& p) { p.channels = 24; p.width = p.height = 30000; p.depth = 16; })},
        {"row counts past the end", changed([](Psd& p) { p.compression = 1; p.image = {0, 1, 0, 1, 0, 1}; })},
        {"row counts table short", changed([](Psd& p) { p.compression = 1; p.height = 30000; })},
        // 30000 x 30000 whose rows announce no data: a 3.6 GB picture from 180 KB.
        {"PackBits rows of nothing", changed([](Psd& p) {
             p.compression = 1;
             p.width = p.height = 30000;
             // Three channels of 30000 rows with a two-byte count each make 180000 bytes of table.
             // The table is complete, so the file has to be refused because of the zero counts.
             p.image.assign(3 * 30000 * 2, 0);
         })},
    };
    for (const Case& c : cases) {
        PictureInfo info;
        // Starting from zero shows that the -1 expected below was stored by the failed open.
        std::memset(&info, 0, sizeof info);
        PsdCodec codec(&info, 1);
        EXPECT_EQ(codec.open(nullptr, c.file.data(), 0, static_cast<int>(c.file.size())), 1) << c.what;
        EXPECT_EQ(info.formatId, -1) << c.what;
    }
    // The unchanged picture still opens, so the refusals above come from the changes.
    EXPECT_FALSE(decodeMemory(good.bytes()).empty());

    // Every truncation of the tool-written files fails.
    for (const char* name : {"psd/rgba_rle.psd", "psd/bitmap_raw.psd", "psd/indexed_rle.psd"}) {
        Bytes file = lmtest::readFixture(name);
        ASSERT_FALSE(file.empty());
        // Only the length passed shrinks; the remaining bytes are still in the buffer behind it.
        // The codec therefore has to go by the length, down to 0 and up to one byte short of the
        // whole file.
        for (size_t n = 0; n < file.size(); ++n) {
            PictureInfo info;
            PsdCodec codec(&info, 0);
            EXPECT_EQ(codec.open(nullptr, file.data(), 0, static_cast<int>(n)), 1) << name << " " << n;
        }
    }

    // Saving as PSD is refused even for one pixel and with no PictureInfo attached.
    PsdCodec writer(nullptr, 0);
    SaveOptions options;
    std::memset(&options, 0, sizeof options);
    EXPECT_EQ(writer.save(good.image.data(), 1, 1, &options), 1);
}

}  // namespace
