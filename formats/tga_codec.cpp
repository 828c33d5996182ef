/*
 * Decodes TGA pictures to top-down BGRA and writes uncompressed ones. checkHeader turns the 18
 * header bytes into the pixel position and two byte counts: the least a picture can do with and
 * the most it can use. loadFile reads by the second count; locatePixels refuses data shorter than
 * the first, fills the palette and follows run-length packets once without output. decode expands
 * those packets into a temporary buffer, so that raw and packed pictures share one loop for row
 * order and pixel depth.
 */
#include "formats/tga_codec.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/file_system.h"
#include "formats/codec_support.h"
#include "formats/format_table.h"

namespace {

const int HEADER_SIZE = 18;

inline void putPixel(unsigned char* p, int b, int g, int r, int a) {
    p[0] = static_cast<unsigned char>(b);
    p[1] = static_cast<unsigned char>(g);
    p[2] = static_cast<unsigned char>(r);
    p[3] = static_cast<unsigned char>(a);
}

}  // namespace

TgaCodec::TgaCodec(PictureInfo* info, int describe)
    : CodecBase(info, describe), pixels_(nullptr),
      pixelBytes_(0), palette_(), pixelPos_(0), paletteBytes_(0), required_(0), wanted_(0),
      width_(0), height_(0), bits_(0), descriptor_(0), gray_(0), rle_(0), idLength_(0),
      colorMapLength_(0), entryBytes_(0) {}

int TgaCodec::checkHeader(const unsigned char* h) {
    ByteReader r(h, HEADER_SIZE);
    idLength_ = r.u8();
    int mapType = r.u8();
    int type = r.u8();
    r.skip(2);
    colorMapLength_ = static_cast<int16_t>(r.le16());
    int entrySize = r.u8();
    r.skip(4);
    // Sides are taken as signed 16-bit numbers: a stored 40000 becomes -25536 and fails the check
    // below, so the largest side is 32767. The map length is read the same way, but its sign
    // matters only when the file has a map.
    width_ = static_cast<int16_t>(r.le16());
    height_ = static_cast<int16_t>(r.le16());
    bits_ = r.u8();
    descriptor_ = r.u8();
    if (width_ < 1 || height_ < 1) return 1;
    if (mapType == 1 && colorMapLength_ < 0) return 1;

    int saveFormat = -1, colorModel = COLOR_RGB, channels = 3, hasAlpha = 0;
    const char* format = nullptr;
    gray_ = 0;
    rle_ = type == 9 || type == 10;
    if (bits_ == 8 && type == 3 && mapType == 0) {
        gray_ = 1;
        saveFormat = 0;
        colorModel = COLOR_GRAY;
        channels = 1;
        format = "Gray (256 colors)";
    } else if (bits_ == 8 && (type == 1 || type == 9) && mapType == 1 &&
               (entrySize == 24 || entrySize == 32)) {
        colorModel = COLOR_PALETTE;
        channels = 1;
        hasAlpha = entrySize == 32;
        format = hasAlpha ? "Palette ARGB (256 colors)" : "Palette RGB (256 colors)";
    } else if ((bits_ == 16 || bits_ == 24 || bits_ == 32) && (type == 2 || type == 10)) {
        saveFormat = bits_ == 16 ? 1 : bits_ == 24 ? 2 : 3;
        channels = bits_ == 32 ? 4 : 3;
        hasAlpha = bits_ == 32;
        format = formatSaveFormat(FORMAT_TGA, saveFormat, nullptr);
    } else {
        return 1;
    }

    // A colour map, when the file has one, lies between the image ID and the pixels.
    entryBytes_ = (entrySize + 7) / 8;
    // A map of 256 entries of 24 bits takes 768 bytes, which puts the pixels at byte 786 when the
    // image ID is empty. True-colour files may carry a map too; it is counted here and skipped.
    paletteBytes_ = mapType == 1 ? static_cast<uint64_t>(colorMapLength_) * entryBytes_ : 0;
    pixelPos_ = HEADER_SIZE + idLength_ + paletteBytes_;
    uint64_t pixelSize = static_cast<uint64_t>(width_) * height_ * (bits_ / 8);
    // Run-length data need at least one packet; at worst every pixel has its own.
    required_ = pixelPos_ + (rle_ ? 2 : pixelSize);
    // For 100 by 100 pixels of 24 bits this allows 30000 bytes of colour plus 10000 packet bytes.
    wanted_ = pixelPos_ + (rle_ ? pixelSize + static_cast<uint64_t>(width_) * height_ : pixelSize);

    PictureInfo* in = info_;
    in->width = width_;
    in->height = height_;
    in->bitsPerPixel = bits_;
    in->colorModel = colorModel;
    in->channels = channels;
    in->hasAlpha = hasAlpha;
    in->saveFormat = saveFormat;
    if (describe_) {
        setInfoText(in->pixelFormat, sizeof in->pixelFormat, format);
        setInfoText(in->compression, sizeof in->compression, rle_ ? "Run-Length Encoded" : "");
        setInfoText(in->extra, sizeof in->extra, descriptor_ & 0x20 ? "V-Flip" : "");
    }
    return 0;
}

// Needs the positions that checkHeader computed from the same data. The map ends where the pixels
// begin, so the test on required_ covers reading it as well.
int TgaCodec::locatePixels(const unsigned char* data, size_t size) {
    if (required_ > size) return 1;
    pixels_ = data + pixelPos_;
    // The length of packed pixels is not known beforehand, so they get everything up to the end of
    // the data; expandRle stops at the last pixel and ignores what follows.
    pixelBytes_ = static_cast<size_t>(
        rle_ ? size - pixelPos_ : static_cast<uint64_t>(width_) * height_ * (bits_ / 8));

    // The colour map indexed directly; indexes past its end are black.
    for (uint32_t& entry : palette_) entry = 0xFF000000u;
    if (!gray_ && bits_ == 8) {
        const unsigned char* map = data + HEADER_SIZE + idLength_;
        // An index byte reaches 256 entries; a longer map is cut there, while pixelPos_ still
        // skips its full length.
        int count = colorMapLength_ < 256 ? colorMapLength_ : 256;
        for (int i = 0; i < count; ++i) {
            const unsigned char* p = map + i * entryBytes_;
            uint32_t a = entryBytes_ == 4 ? p[3] : 255;
            // Blue is the lowest byte and alpha the highest, the order in which decode takes the
            // entry apart.
            palette_[i] = a << 24 | p[2] << 16 | p[1] << 8 | p[0];
        }
    }
    // This dry run finds truncated packets now, because decode calls expandRle later without
    // looking at its result.
    if (rle_ && !expandRle(nullptr)) return 1;
    return 0;
}

int TgaCodec::loadFile(const char* path, unsigned int offset) {
    if (readWholeFile(path, image_, offset, HEADER_SIZE + 1) != 0 || image_.size() <= static_cast<size_t>(HEADER_SIZE))
        return 1;
    // checkHeader must run between the two reads, since it sets wanted_, the limit of the second.
    if (checkHeader(image_.data()) != 0) return 1;
    return readWholeFile(path, image_, offset, wanted_);
}

int TgaCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    pixels_ = nullptr;
    pixelBytes_ = 0;
    return openPicture(
        FORMAT_TGA, path, buffer, offset, size, HEADER_SIZE,
        [this](const char* file, unsigned int at) { return loadFile(file, at); },
        [this](const unsigned char* data, size_t n) { return checkHeader(data) != 0 || locatePixels(data, n) != 0; });
}

bool TgaCodec::expandRle(unsigned char* out) const {
    const size_t pixelSize = bits_ / 8;
    const uint64_t total = static_cast<uint64_t>(width_) * height_;
    const unsigned char* src = pixels_;
    const size_t length = pixelBytes_;
    size_t i = 0;
    uint64_t done = 0;
    while (done < total) {
        if (i >= length) return false;
        // Bit 0x80 marks a run: 0x83 repeats the next pixel four times, while 0x02 announces three
        // pixels stored one by one. done counts pixels of the whole picture, so a packet may cross
        // the end of a row.
        int packet = src[i++];
        uint64_t count = (packet & 0x7F) + 1;
        if (count > total - done) count = total - done;  // packets may not overrun the picture
        if (packet & 0x80) {
            if (length - i < pixelSize) return false;
            if (out)
                for (uint64_t k = 0; k < count; ++k)
                    std::memcpy(out + (done + k) * pixelSize, src + i, pixelSize);
            i += pixelSize;
        } else {
            // Dividing the bytes left rounds down to whole pixels: 10 bytes hold three pixels of
            // 24 bits, so a packet of four is refused.
            if ((length - i) / pixelSize < count) return false;
            if (out) std::memcpy(out + done * pixelSize, src + i, count * pixelSize);
            i += count * pixelSize;
        }
        done += count;
    }
    return true;
}

void TgaCodec::decode(unsigned char* out) {
    if (!out || !pixels_) return;
    const uint64_t pixelCount = static_cast<uint64_t>(width_) * height_;
    const size_t pixelSize = bits_ / 8;
    const unsigned char* src = pixels_;
    std::vector<unsigned char> expanded;
    if (rle_) {
        if (!tryResize(expanded, pixelCount * pixelSize)) {
            // Without memory for the expansion the output becomes transparent black, since decode
            // has no result that could report the failure.
            std::memset(out, 0, static_cast<size_t>(pixelCount * 4));
            return;
        }
        expandRle(expanded.data());
        src = expanded.data();
    }

    const bool topDown = descriptor_ & 0x20;
    const uint64_t rowBytes = static_cast<uint64_t>(width_) * pixelSize;
    for (int y = 0; y < height_; ++y) {
        // In a picture of three bottom-up rows, output row 0 comes from stored row 2. expandRle
        // keeps the stored order, so the same rule serves raw and packed pixels.
        const unsigned char* s = src + (topDown ? y : height_ - 1 - y) * rowBytes;
        unsigned char* p = out + static_cast<uint64_t>(y) * width_ * 4;
        for (int x = 0; x < width_; ++x, p += 4, s += pixelSize) {
            switch (bits_) {
            case 8:
                if (gray_) {
                    putPixel(p, s[0], s[0], s[0], 255);
                } else {
                    uint32_t c = palette_[s[0]];
                    putPixel(p, c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, c >> 24);
                }
                break;
            case 16: {
                int v = readLe16(s);
                putPixel(p, EXPAND_5BIT[v & 31], EXPAND_5BIT[v >> 5 & 31],
                         EXPAND_5BIT[v >> 10 & 31], 255);
                break;
            }
            case 24:
                putPixel(p, s[0], s[1], s[2], 255);
                break;
            default:
                putPixel(p, s[0], s[1], s[2], s[3]);
                break;
            }
        }
    }
}

int TgaCodec::save(const unsigned char* pixels, int width, int height, SaveOptions* options) {
    if (!options || options->saveFormat < 0 || options->saveFormat > 3) return 1;
    // No larger than the reader takes, though the header has 16 bits.
    if (!pixels || width < 1 || height < 1 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE) return 1;
    static const int BITS[4] = {8, 16, 24, 32};
    // Bit 5: rows top-down. The low bits count the attribute (alpha) bits:
    // 5:5:5 has none, or readers would take its clear bit 15 for transparency.
    static const unsigned char DESCRIPTORS[4] = {0x28, 0x20, 0x20, 0x28};
    const int format = options->saveFormat;
    const uint64_t pixelSize = BITS[format] / 8;
    const uint64_t count = static_cast<uint64_t>(width) * height;

    std::vector<unsigned char> file;
    if (!tryResize(file, HEADER_SIZE + count * pixelSize)) return 1;
    unsigned char* h = file.data();
    h[2] = format == 0 ? 3 : 2;
    writeLe16(h + 12, static_cast<uint32_t>(width));
    writeLe16(h + 14, static_cast<uint32_t>(height));
    h[16] = static_cast<unsigned char>(BITS[format]);
    h[17] = DESCRIPTORS[format];

    unsigned char* d = h + HEADER_SIZE;
    const unsigned char* s = pixels;
    // Pixels are copied in order, with no flip, because each of the DESCRIPTORS has the top-down
    // bit set.
    for (uint64_t i = 0; i < count; ++i, s += 4) {
        int b = s[0], g = s[1], r = s[2];
        switch (format) {
        case 0:
            *d++ = static_cast<unsigned char>(grayOf(r, g, b));
            break;
        case 1: {
            // Each colour loses its low three bits: blue 8, green 16 and red 24 become 1, 2 and 3,
            // packed as 1 + 64 + 3072 = 3137.
            writeLe16(d, b >> 3 | (g >> 3) << 5 | (r & 0xF8) << 7);
            d += 2;
            break;
        }
        case 2:
            *d++ = static_cast<unsigned char>(b);
            *d++ = static_cast<unsigned char>(g);
            *d++ = static_cast<unsigned char>(r);
            break;
        default:
            std::memcpy(d, s, 4);
            d += 4;
            break;
        }
    }
    return storeSaveImage(file, options);
}
