/*
 * Reads DDS pictures into BGRA pixels and writes uncompressed ones in nine layouts. checkHeader
 * turns the header into a variant and its layout fields, and paletteBytes and surfaceBytes derive
 * sizes from those, so they need it to have run. open then points palette_ and pixels_ into image_
 * or the caller's buffer, where decode reads them; that source must stay unchanged until decoding
 * is done. decode hands block-compressed and floating-point surfaces to their own routines and
 * converts the rest row by row. save uses no state of an opened picture.
 */
#include "formats/dds_codec.h"

#include <cstdio>
#include <cstring>

#include "core/byte_order.h"
#include "core/file_system.h"
#include "formats/codec_support.h"
#include "formats/format_table.h"

namespace {

const int DDS_HEADER_SIZE = 128;
const int DDS_MAX_SIDE = 32767;

uint32_t fourCc(const char* s) { return readLe32(reinterpret_cast<const unsigned char*>(s)); }

// The four colours of a block's colour part as B, G, R, A.
void colourTable(const unsigned char* block, int threeColourMode, unsigned char table[4][4]) {
    int c0 = readLe16(block);
    int c1 = readLe16(block + 2);
    int rgb[2][3] = {
        {EXPAND_5BIT[c0 & 31], EXPAND_6BIT[(c0 >> 5) & 63], EXPAND_5BIT[c0 >> 11]},
        {EXPAND_5BIT[c1 & 31], EXPAND_6BIT[(c1 >> 5) & 63], EXPAND_5BIT[c1 >> 11]},
    };
    // Outside DXT1 there are four opaque colours whatever the order of c0 and c1. In DXT1 the
    // order is the switch: c0 = 0xFFFF and c1 = 0 give 255, 0, 170 and 85 per channel, while the
    // reverse gives 0, 255, 127 and transparent black.
    int four = !threeColourMode || c0 > c1;
    for (int ch = 0; ch < 3; ++ch) {
        table[0][ch] = static_cast<unsigned char>(rgb[0][ch]);
        table[1][ch] = static_cast<unsigned char>(rgb[1][ch]);
        if (four) {
            table[2][ch] = static_cast<unsigned char>((2 * rgb[0][ch] + rgb[1][ch]) / 3);
            table[3][ch] = static_cast<unsigned char>((rgb[0][ch] + 2 * rgb[1][ch]) / 3);
        } else {
            table[2][ch] = static_cast<unsigned char>((rgb[0][ch] + rgb[1][ch]) / 2);
            table[3][ch] = 0;
        }
    }
    table[0][3] = table[1][3] = table[2][3] = 255;
    table[3][3] = four ? 255 : 0;
}

// Sixteen interpolated 8-bit values of a DXT5-style alpha block (8 bytes).
void interpolatedValues(const unsigned char* block, unsigned char values[16]) {
    int a0 = block[0], a1 = block[1];
    int table[8] = {a0, a1};
    // The order of the endpoints selects the table. 255 and 0 give six steps between them, 218
    // down to 36; 0 and 255 give four steps, 51 to 204, with fixed 0 and 255 in the last two
    // places.
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i <= 4; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    // The six index bytes form one 48-bit little-endian number, because 3-bit indexes straddle
    // byte borders: pixel 2 takes bits 6 to 8.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) values[i] = static_cast<unsigned char>(table[(bits >> (3 * i)) & 7]);
}

struct DdsSaveFormat {
    uint32_t flags;
    uint32_t bits;
    uint32_t masks[4];  // R, G, B, A
};

// Indexed by SaveOptions::saveFormat. checkHeader gives a file written from row n the saveFormat n
// again, so the order here, the cases in save and the numbers there must change together.
const DdsSaveFormat SAVE_FORMATS[9] = {
    {0x20000, 8, {0xFF, 0, 0, 0}},
    {0x2, 8, {0, 0, 0, 0xFF}},
    {0x20001, 16, {0xFF, 0, 0, 0xFF00}},
    {0x41, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
    {0x41, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}},
    {0x40, 16, {0xF800, 0x07E0, 0x001F, 0}},
    {0x40, 16, {0x7C00, 0x03E0, 0x001F, 0}},
    {0x40, 24, {0xFF0000, 0xFF00, 0xFF, 0}},
    {0x41, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}},
};

}  // namespace

// Maps 0..1 to 0..255 by truncation, so 0.5 becomes 127. The clamps must come before the cast,
// since converting a float outside the int range is undefined.
unsigned char ddsFloatToByte(float v) {
    float x = v * 255.0f;
    if (!(x > 0.0f)) return 0;  // NaN too
    if (x >= 255.0f) return 255;
    return static_cast<unsigned char>(static_cast<int>(x));
}

// Widens a 16-bit float by moving its fields into 32-bit positions. The exponent gains 112, the
// difference of the biases 127 and 15: 0x3C00 has exponent 15, becomes 0x3F800000 and so 1.0.
float ddsHalfToFloat(uint16_t h) {
    uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    uint32_t exponent = (h >> 10) & 31;
    uint32_t mantissa = h & 0x3FF;
    uint32_t bits;
    if (exponent == 0) {
        // Zero or a denormal: mantissa x 2^-24, exact in a float.
        float v = static_cast<float>(mantissa) * (1.0f / 16777216.0f);
        return sign ? -v : v;
    }
    // Exponent 31 is infinity or NaN and must map to the all-ones exponent, not to 31 + 112.
    if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | (exponent + 112) << 23 | (mantissa << 13);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

DdsCodec::DdsCodec(PictureInfo* info, int describe) : CodecBase(info, describe) { reset(); }

DdsCodec::~DdsCodec() {}

// Returns the codec to the state in which decode does nothing. The pointers go together with
// image_ because they may point into it.
void DdsCodec::reset() {
    image_.clear();
    pixels_ = nullptr;
    palette_ = nullptr;
    paletted_ = 0;
    dxtKind_ = 0;
    floatBits_ = 0;
    std::memset(mask_, 0, sizeof mask_);
    std::memset(shift_, 0, sizeof shift_);
    variant_ = NONE;
    width_ = height_ = bits_ = 0;
}

// Splits a channel mask into a shift and a right-aligned run of ones: 0x07E0 gives shift 5 and
// mask 63. Only the lowest unbroken run within the low 16 bits counts, and an empty mask gives 0
// and 0.
void DdsCodec::maskToShift(uint32_t mask, uint16_t* rightMask, uint16_t* shift) {
    mask &= 0xFFFF;
    uint16_t s = 0;
    while (s < 16 && !(mask & (1u << s))) ++s;
    uint16_t m = 0;
    for (uint16_t b = s; b < 16 && (mask & (1u << b)); ++b) m = static_cast<uint16_t>(m << 1 | 1);
    *rightMask = m;
    *shift = s < 16 ? s : 0;
}

// Needs 128 readable bytes and does not check for them itself: loadFile tests the size first, and
// openPicture's minSize covers memory mode.
int DdsCodec::checkHeader(const unsigned char* header) {
    if (std::memcmp(header, "DDS ", 4) != 0 || readLe32(header + 4) != 124) return 1;
    uint32_t height = readLe32(header + 12), width = readLe32(header + 16), depth = readLe32(header + 24);
    if (width < 1 || width > DDS_MAX_SIDE || height < 1 || height > DDS_MAX_SIDE) return 1;
    if (readLe32(header + 76) != 32) return 1;
    uint32_t caps2 = readLe32(header + 112);
    if ((caps2 & 0x200) || ((caps2 & 0x200000) && depth > 0)) return 1;

    uint32_t flags = readLe32(header + 80), code = readLe32(header + 84), bitCount = readLe32(header + 88);
    const char* pixelFormat = nullptr;
    char paletteText[48];
    int bits = 0, model = COLOR_RGB, channels = 0, alpha = 0, saveFormat = -1;
    Variant variant = NONE;
    int dxt = 0, floatBits = 0, paletted = 0;

    // This bit is tested alone, and code then decides the layout. The other layouts need flags to
    // match exactly, so an extra bit there is refused.
    if (flags & 0x4) {
        if (code == 111) {
            variant = FLOAT_GRAY, floatBits = 16, bits = 16, model = COLOR_GRAY, channels = 1;
            pixelFormat = "fp16 Gray";
        } else if (code == 113) {
            variant = FLOAT_ARGB, floatBits = 16, bits = 64, channels = 4, alpha = 1;
            pixelFormat = "fp16 ARGB";
        } else if (code == 114) {
            variant = FLOAT_GRAY, floatBits = 32, bits = 32, model = COLOR_GRAY, channels = 1;
            pixelFormat = "fp32 Gray";
        } else if (code == 116) {
            variant = FLOAT_ARGB, floatBits = 32, bits = 128, channels = 4, alpha = 1;
            pixelFormat = "fp32 ARGB";
        } else {
            static const char* const names[5] = {
                "DXT1 ARGB (1 bit Alpha)", "DXT2 ARGB (Explicit Alpha)", "DXT3 ARGB (Explicit Alpha)",
                "DXT4 ARGB (Interpolated Alpha)", "DXT5 ARGB (Interpolated Alpha)"};
            static const char* const codes[5] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5"};
            for (int k = 0; k < 5; ++k)
                if (code == fourCc(codes[k])) dxt = k + 1;
            if (dxt) {
                variant = DXT;
            } else if (code == fourCc("ATI2")) {
                variant = ATI2;
                // Kind 5 gives surfaceBytes the 16-byte block size that this layout shares with
                // DXT5; decodeBlocks looks at the variant before the kind.
                dxt = 5;
            } else {
                return 1;
            }
            // surfaceBytes rounds down to whole blocks while decodeBlocks writes full 4 x 4
            // squares. With a width of 5 the count would be one block per row, yet the loop would
            // read two and write past the row.
            if (width % 4 || height % 4) return 1;
            bits = 32, channels = 4, alpha = 1;
            pixelFormat = names[dxt - 1];
        }
    } else if (flags == 0x2) {
        variant = ALPHA, bits = 8, model = COLOR_GRAY, channels = 1, alpha = 1, saveFormat = 1;
        pixelFormat = "Alpha (256 colors)";
    } else if (flags == 0x8 || flags == 0x20) {
        variant = PALETTE, paletted = 1, bits = flags == 0x8 ? 4 : 8, model = COLOR_PALETTE, channels = 1, alpha = 1;
        std::snprintf(paletteText, sizeof paletteText, "Palette ARGB (%d colors)", 1 << bits);
        pixelFormat = paletteText;
    } else if (flags == 0x40 || flags == 0x41) {
        if (bitCount == 16) {
            variant = RGB16, bits = 16;
            // Masks in the header order R, G, B, A; kept as B, G, R, A.
            maskToShift(readLe32(header + 92), &mask_[2], &shift_[2]);
            maskToShift(readLe32(header + 96), &mask_[1], &shift_[1]);
            maskToShift(readLe32(header + 100), &mask_[0], &shift_[0]);
            maskToShift(readLe32(header + 104), &mask_[3], &shift_[3]);
            // These tests pick the description and the save format; decode works from the masks
            // themselves. A mask of 15 is a 4-bit channel, 1 a single bit and 63 six bits.
            if (mask_[3] == 15) {
                channels = 4, alpha = 1, saveFormat = 3, pixelFormat = "4:4:4:4 ARGB (16 bit)";
            } else if (mask_[3] == 1) {
                channels = 4, alpha = 1, saveFormat = 4, pixelFormat = "1:5:5:5 ARGB (16 bit)";
            } else if (mask_[1] == 63) {
                channels = 3, saveFormat = 5, pixelFormat = "5:6:5 RGB (16 bit)";
            } else {
                channels = 3, saveFormat = 6, pixelFormat = "5:5:5 RGB (16 bit)";
            }
        } else if (bitCount == 24) {
            variant = RGB24, bits = 24, channels = 3, saveFormat = 7, pixelFormat = "8:8:8 RGB (24 bit)";
        } else if (bitCount == 32) {
            variant = RGB32, bits = 32, channels = 4, alpha = 1, saveFormat = 8, pixelFormat = "8:8:8:8 ARGB (32 bit)";
        } else {
            return 1;
        }
    } else if (flags == 0x20000) {
        variant = LUMINANCE, bits = 8, model = COLOR_GRAY, channels = 1, saveFormat = 0;
        pixelFormat = "Gray (256 colors)";
    } else if (flags == 0x20001) {
        variant = LUMINANCE_ALPHA, bits = 16, model = COLOR_GRAY, channels = 2, alpha = 1, saveFormat = 2;
        pixelFormat = "Gray Alpha (256 colors)";
    } else {
        return 1;
    }

    // Nothing below refuses, so a refused header leaves the layout fields and the picture
    // description untouched.
    variant_ = variant;
    dxtKind_ = dxt;
    floatBits_ = floatBits;
    paletted_ = paletted;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    bits_ = bits;

    info_->saveFormat = saveFormat;
    info_->colorModel = model;
    info_->width = width_;
    info_->height = height_;
    info_->bitsPerPixel = bits;
    info_->channels = channels;
    info_->hasAlpha = alpha;
    if (describe_) {
        setInfoText(info_->pixelFormat, sizeof info_->pixelFormat, pixelFormat);
        setInfoText(info_->compression, sizeof info_->compression, dxt ? "S3TC / DXTC" : "");
    }
    return 0;
}

// Four bytes per entry: 64 bytes for 4-bit pixels, 1024 for 8-bit ones, 0 without a palette.
uint64_t DdsCodec::paletteBytes() const { return paletted_ ? 4ull << bits_ : 0; }

// Computed in 64 bits, as 32767 x 32767 pixels of 16 bytes exceed 32 bits. Blocks take 8 bytes in
// DXT1 and 16 otherwise, so 256 x 256 is 32768 or 65536 bytes. Uncompressed integer rows round up
// to whole bytes: five 4-bit pixels take 3.
uint64_t DdsCodec::surfaceBytes() const {
    uint64_t w = static_cast<uint64_t>(width_), h = static_cast<uint64_t>(height_);
    if (dxtKind_) return (h / 4) * (w / 4) * (dxtKind_ == 1 ? 8 : 16);
    if (floatBits_) return (variant_ == FLOAT_ARGB ? 4 : 1) * w * h * (floatBits_ / 8);
    return h * ((w * static_cast<uint64_t>(bits_) + 7) / 8);
}

// Reads twice: first the header, whose check sets the fields the sizes come from, then the whole
// picture into the same vector.
int DdsCodec::loadFile(const char* path, unsigned int offset) {
    if (readWholeFile(path, image_, offset, DDS_HEADER_SIZE) != 0 || image_.size() < DDS_HEADER_SIZE ||
        checkHeader(image_.data()) != 0)
        return 1;
    // What the header announces, and all of it must be in the file.
    uint64_t wanted = DDS_HEADER_SIZE + paletteBytes() + surfaceBytes();
    return readWholeFile(path, image_, offset, wanted) != 0 || image_.size() < wanted;
}

int DdsCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    reset();
    return openPicture(
        FORMAT_DDS, path, buffer, offset, size, DDS_HEADER_SIZE - 1,
        [this](const char* file, unsigned int at) { return loadFile(file, at); },
        [this](const unsigned char* data, size_t n) {
            // At least 128 bytes are here in both modes, so the subtraction cannot wrap.
            if (checkHeader(data) != 0 || paletteBytes() + surfaceBytes() > n - DDS_HEADER_SIZE) {
                reset();
                return 1;
            }
            palette_ = paletted_ ? data + DDS_HEADER_SIZE : nullptr;
            pixels_ = data + DDS_HEADER_SIZE + paletteBytes();
            return 0;
        });
}

void DdsCodec::decodeBlocks(unsigned char* out) const {
    const unsigned char* block = pixels_;
    size_t stride = static_cast<size_t>(width_) * 4;
    for (int by = 0; by < height_; by += 4) {
        for (int bx = 0; bx < width_; bx += 4) {
            unsigned char alpha[16];
            unsigned char colours[4][4];
            const unsigned char* colourPart = block;
            if (variant_ == ATI2) {
                // Two interpolated channels: red, then green.
                unsigned char red[16], green[16];
                interpolatedValues(block, red);
                interpolatedValues(block + 8, green);
                for (int i = 0; i < 16; ++i) {
                    unsigned char* p = out + (by + i / 4) * stride + (bx + i % 4) * 4;
                    p[0] = 0, p[1] = green[i], p[2] = red[i], p[3] = 255;
                }
                block += 16;
                continue;
            }
            if (dxtKind_ == 2 || dxtKind_ == 3) {
                // Sixteen 4-bit alphas, low half of each byte first: 0xF3 gives 51 and then 255.
                for (int i = 0; i < 16; ++i) alpha[i] = EXPAND_4BIT[(block[i / 2] >> (4 * (i & 1))) & 15];
                colourPart = block + 8;
            } else if (dxtKind_ >= 4) {
                interpolatedValues(block, alpha);
                colourPart = block + 8;
            }
            colourTable(colourPart, dxtKind_ == 1, colours);
            for (int y = 0; y < 4; ++y) {
                // One byte per row, with the leftmost pixel in the lowest two bits: 0xE4 selects
                // colours 0, 1, 2, 3.
                unsigned char indexes = colourPart[4 + y];
                unsigned char* p = out + (by + y) * stride + bx * 4;
                for (int x = 0; x < 4; ++x, p += 4) {
                    const unsigned char* c = colours[(indexes >> (2 * x)) & 3];
                    p[0] = c[0], p[1] = c[1], p[2] = c[2];
                    p[3] = dxtKind_ == 1 ? c[3] : alpha[y * 4 + x];
                }
            }
            block += dxtKind_ == 1 ? 8 : 16;
        }
    }
}

// Walks the samples in storage order without row padding. Four-channel samples come as R, G, B, A
// and are swapped to BGRA; values outside 0..1 clamp in ddsFloatToByte.
void DdsCodec::decodeFloat(unsigned char* out) const {
    size_t count = static_cast<size_t>(width_) * height_;
    int values = variant_ == FLOAT_ARGB ? 4 : 1;
    const unsigned char* s = pixels_;
    for (size_t i = 0; i < count; ++i, out += 4) {
        unsigned char v[4] = {0, 0, 0, 255};
        for (int c = 0; c < values; ++c) {
            float f;
            if (floatBits_ == 16) {
                f = ddsHalfToFloat(readLe16(s));
                s += 2;
            } else {
                uint32_t b = readLe32(s);
                std::memcpy(&f, &b, sizeof f);
                s += 4;
            }
            v[c] = ddsFloatToByte(f);
        }
        if (values == 1) {
            out[0] = out[1] = out[2] = v[0];
            out[3] = 255;
        } else {
            out[0] = v[2], out[1] = v[1], out[2] = v[0], out[3] = v[3];
        }
    }
}

void DdsCodec::decode(unsigned char* out) {
    // pixels_ is set only by a successful open, so after a refused one out stays unwritten.
    if (!out || !pixels_ || variant_ == NONE) return;
    if (variant_ == DXT || variant_ == ATI2) {
        decodeBlocks(out);
        return;
    }
    if (variant_ == FLOAT_GRAY || variant_ == FLOAT_ARGB) {
        decodeFloat(out);
        return;
    }
    // Must match the row size in surfaceBytes, which is what open checked the data against.
    size_t rowBytes = (static_cast<size_t>(width_) * bits_ + 7) / 8;
    for (int y = 0; y < height_; ++y) {
        const unsigned char* s = pixels_ + rowBytes * y;
        unsigned char* p = out + static_cast<size_t>(width_) * 4 * y;
        for (int x = 0; x < width_; ++x, p += 4) {
            switch (variant_) {
            case RGB16: {
                // Each channel is scaled by its own width, so a 5-bit 4 becomes 4 * 255 / 31 = 32,
                // as in the expansion table. The mask test also avoids a division by zero.
                int v = readLe16(s + 2 * x);
                for (int c = 0; c < 4; ++c)
                    p[c] = mask_[c] ? static_cast<unsigned char>(((v >> shift_[c]) & mask_[c]) * 255 / mask_[c]) : 0;
                break;
            }
            case RGB24:
                p[0] = s[3 * x], p[1] = s[3 * x + 1], p[2] = s[3 * x + 2], p[3] = 255;
                break;
            case RGB32:
                std::memcpy(p, s + 4 * x, 4);
                break;
            case LUMINANCE:
                p[0] = p[1] = p[2] = s[x], p[3] = 255;
                break;
            case ALPHA:
                p[0] = p[1] = p[2] = 0, p[3] = s[x];
                break;
            case LUMINANCE_ALPHA:
                p[0] = p[1] = p[2] = s[2 * x], p[3] = s[2 * x + 1];
                break;
            case PALETTE: {
                // In a 4-bit row the left pixel sits in the low half of the byte: 0x21 gives entry
                // 1, then 2. Any index fits, as paletteBytes covers 16 or 256 entries.
                int index = bits_ == 8 ? s[x] : (s[x / 2] >> (4 * (x & 1))) & 15;
                std::memcpy(p, palette_ + 4 * index, 4);
                break;
            }
            default:
                break;
            }
        }
    }
}

int DdsCodec::save(const unsigned char* pixels, int width, int height, SaveOptions* options) {
    if (!options || options->saveFormat < 0 || options->saveFormat > 8) return 1;
    if (!pixels || width < 1 || height < 1 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE) return 1;
    if (!options->toMemory && !options->path[0]) return 1;
    const DdsSaveFormat& format = SAVE_FORMATS[options->saveFormat];
    int bpp = static_cast<int>(format.bits / 8);
    uint64_t surface = static_cast<uint64_t>(width) * height * bpp;
    if (surface + DDS_HEADER_SIZE > 0xFFFFFFFFu) return 1;

    // The zero fill matters: header fields not written below, such as the depth and the flags at
    // 112 that checkHeader tests, must read as 0.
    std::vector<unsigned char> file(static_cast<size_t>(DDS_HEADER_SIZE + surface), 0);
    unsigned char* h = file.data();
    std::memcpy(h, "DDS ", 4);
    writeLe32(h + 4, 124);
    writeLe32(h + 8, 0x81007);
    writeLe32(h + 12, static_cast<uint32_t>(height));
    writeLe32(h + 16, static_cast<uint32_t>(width));
    writeLe32(h + 20, static_cast<uint32_t>(surface));
    writeLe32(h + 76, 32);
    writeLe32(h + 80, format.flags);
    writeLe32(h + 88, format.bits);
    for (int i = 0; i < 4; ++i) writeLe32(h + 92 + 4 * i, format.masks[i]);
    writeLe32(h + 108, 0x1000);

    unsigned char* d = h + DDS_HEADER_SIZE;
    size_t count = static_cast<size_t>(width) * height;
    // Rows have no padding, which agrees with the reader because each format here uses whole
    // bytes. Cases ending in continue skip the 16-bit write below; those ending in break build v
    // for it.
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* s = pixels + 4 * i;
        int b = s[0], g = s[1], r = s[2], a = s[3];
        int v = 0;
        switch (options->saveFormat) {
        case 0: *d++ = static_cast<unsigned char>(grayOf(r, g, b)); continue;
        case 1: *d++ = static_cast<unsigned char>(a); continue;
        case 2:
            *d++ = static_cast<unsigned char>(grayOf(r, g, b));
            *d++ = static_cast<unsigned char>(a);
            continue;
        // Channels lose their low bits: a = 255, r = 128, g = 64, b = 32 gives 0xF842.
        case 3: v = (a >> 4) << 12 | (r >> 4) << 8 | (g & 0xF0) | b >> 4; break;
        // Any nonzero alpha sets the single alpha bit, so an alpha of 1 reads back as 255.
        case 4: v = (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3 | (a ? 0x8000 : 0); break;
        case 5: v = (r >> 3) << 11 | (g & 0xFC) << 3 | b >> 3; break;
        case 6: v = (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3; break;
        case 7:
            *d++ = static_cast<unsigned char>(b);
            *d++ = static_cast<unsigned char>(g);
            *d++ = static_cast<unsigned char>(r);
            continue;
        default: std::memcpy(d, s, 4); d += 4; continue;
        }
        writeLe16(d, static_cast<uint32_t>(v));
        d += 2;
    }

    return storeSaveImage(file, options);
}
