/*
 * Reads BMP pictures, and the image that follows the directory of an icon or cursor file, into
 * 32-bit BGRA rows, and writes BGRA pixels as BMP in seven save formats. Opening runs readHeaders,
 * which ends in checkFormat, and then locatePixels, which sets the pixel pointer, the palette and
 * the 16-bit layout and test-runs any run-length data. decode relies on the members those steps
 * filled and does nothing while pixels_ is null. Saving uses none of that state: it builds the
 * complete file in memory and hands it to storeSaveImage.
 */
#include "formats/bmp_codec.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/file_system.h"
#include "formats/codec_support.h"
#include "formats/format_table.h"

namespace {

const int FILE_HEADER_SIZE = 14;
const int INFO_HEADER_SIZE = 40;
// No file is this long, so a read that asks for it comes back short, which loadFile takes as the
// end of the file.
const uint64_t WHOLE_FILE = UINT64_MAX;

inline void putPixel(unsigned char* p, int b, int g, int r, int a) {
    p[0] = static_cast<unsigned char>(b);
    p[1] = static_cast<unsigned char>(g);
    p[2] = static_cast<unsigned char>(r);
    p[3] = static_cast<unsigned char>(a);
}

// The lowest byte is blue: 0xFF102030 is stored as 30 20 10 FF.
inline void putPacked(unsigned char* p, uint32_t bgra) {
    putPixel(p, bgra & 0xFF, bgra >> 8 & 0xFF, bgra >> 16 & 0xFF, bgra >> 24);
}

// Indexed by saveFormat: 0 to 4 are the 16-bit layouts, 5 is 24-bit and 6 is 32-bit. The same
// numbers are set by checkFormat and readBitfields, so the three must change together.
const int SAVE_BITS[7] = {16, 16, 16, 16, 16, 24, 32};
// R, G, B, A masks of the bit-field formats 1 to 4.
const uint32_t SAVE_MASKS[5][4] = {
    {0, 0, 0, 0},
    {0x7C00, 0x03E0, 0x001F, 0x8000},
    {0xF800, 0x07E0, 0x001F, 0},
    {0x0F00, 0x00F0, 0x000F, 0},
    {0x0F00, 0x00F0, 0x000F, 0xF000},
};

}  // namespace

BmpCodec::BmpCodec(PictureInfo* info, int describe)
    : CodecBase(info, describe), pixels_(nullptr),
      pixelBytes_(0), palette_(), stride_(0), infoPos_(0), infoSize_(0), palettePos_(0),
      pixelPos_(0), wanted_(0), required_(0), toEnd_(0), width_(0), height_(0), bits_(0),
      compression_(0), imageSize_(0), rle_(RLE_NONE), vflip_(0), kind_(KIND_BITMAP), kind16_(0) {}

// Returns 0 when the headers are accepted, 1 when they are refused and 2 when more bytes are
// needed; wanted_ then says how many from the start of the picture. It may run several times on
// growing data, so each run sets its results afresh.
int BmpCodec::readHeaders(const unsigned char* data, size_t size) {
    ByteReader r(data, size);
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        kind_ = KIND_BITMAP;
        wanted_ = FILE_HEADER_SIZE + INFO_HEADER_SIZE;
        if (size < wanted_) return 2;
        r.seek(10);
        pixelPos_ = r.le32();
        infoPos_ = FILE_HEADER_SIZE;
        infoSize_ = r.le32();
        width_ = static_cast<int32_t>(r.le32());
        // Held in 64 bits because the most negative 32-bit height has no positive counterpart in
        // 32 bits. The range test then comes before the value is narrowed again.
        int64_t height = static_cast<int32_t>(r.le32());
        vflip_ = height < 0;
        if (height < 0) height = -height;
        if (height > 32767) return 1;
        height_ = static_cast<int>(height);
    } else {
        wanted_ = 6;
        if (size < 6) return 2;
        int reserved = r.le16();
        int type = r.le16();
        int count = r.le16();
        if (reserved != 0 || (type != 1 && type != 2) || count == 0) return 1;
        kind_ = type == 1 ? KIND_ICON : KIND_CURSOR;
        info_->imageCount = count;
        // The directory has 16 bytes per image after its 6-byte head, and the info header is
        // expected right behind it: with two images at 6 + 32 = 38.
        infoPos_ = 6 + 16 * static_cast<uint64_t>(count);
        wanted_ = infoPos_ + INFO_HEADER_SIZE;
        if (size < wanted_) return 2;
        // The size comes from the first directory entry, not from the info header. A zero byte
        // here is refused later by checkFormat.
        width_ = data[6];
        height_ = data[7];
        vflip_ = 0;
        infoSize_ = readLe32(data + infoPos_);
    }
    // The fields this codec reads all lie in the first 40 bytes of the info header.
    if (infoSize_ < INFO_HEADER_SIZE) return 1;
    // Both kinds of file meet here: bit count, compression and image size lie at 14, 16 and 20
    // from the start of the info header.
    r.seek(infoPos_ + 14);
    bits_ = r.le16();
    compression_ = r.le32();
    imageSize_ = r.le32();
    palettePos_ = infoPos_ + infoSize_;
    // An icon has no file header to name the pixel position, so the pixels are taken to follow the
    // palette, which has 4 bytes for each of its 2^bits entries: 64 bytes at 4 bits.
    if (kind_ != KIND_BITMAP)
        pixelPos_ = palettePos_ + (bits_ <= 8 ? uint64_t(4) << bits_ : 0);
    if (r.failed() || checkFormat() != 0) return 1;

    // What the picture needs, and what is worth reading besides: the palette
    // and the bit fields, which may lie behind the pixel position in odd files.
    uint64_t dataSize = stride_ * height_;
    // Run-length data have no fixed length; the header's image size counts instead, and when that
    // is 0 the data run to the end of the file.
    if (rle_ != RLE_NONE) dataSize = imageSize_;
    toEnd_ = rle_ != RLE_NONE && imageSize_ == 0;
    required_ = pixelPos_ + dataSize;
    // required_ is what locatePixels insists on, while wanted_ only steers how much loadFile
    // reads. A file that ends between the two is still accepted.
    wanted_ = required_;
    if (bits_ <= 8 && palettePos_ + (uint64_t(4) << bits_) > wanted_)
        wanted_ = palettePos_ + (uint64_t(4) << bits_);
    if (infoPos_ + INFO_HEADER_SIZE + 16 > wanted_) wanted_ = infoPos_ + INFO_HEADER_SIZE + 16;
    if (palettePos_ > wanted_) wanted_ = palettePos_;
    if (toEnd_) wanted_ = WHOLE_FILE;
    return 0;
}

// Checks size and depth, derives the stride and fills the picture's description. The 32767 limit
// on both sides also keeps the later products of stride and height far within 64 bits.
int BmpCodec::checkFormat() {
    if (width_ < 1 || width_ > 32767 || height_ < 1 || height_ > 32767) return 1;
    if (bits_ != 1 && bits_ != 4 && bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32)
        return 1;
    // Run-length coding is recognised only in its matching depth: compression 1 with 8 bits, 2
    // with 4 bits.
    rle_ = RLE_NONE;
    if (compression_ == 1 && bits_ == 8) rle_ = RLE_8;
    if (compression_ == 2 && bits_ == 4) rle_ = RLE_4;
    // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, which round up to 3
    // units, so 12 bytes.
    stride_ = (static_cast<uint64_t>(width_) * bits_ + 31) / 32 * 4;

    PictureInfo* in = info_;
    in->width = width_;
    in->height = height_;
    in->bitsPerPixel = bits_;
    in->hasAlpha = 0;
    const char* format = "";
    switch (bits_) {
    case 1:
    case 4:
    case 8:
        in->colorModel = COLOR_PALETTE;
        in->channels = 1;
        // No save format has a palette, so there is none to offer for these depths.
        in->saveFormat = -1;
        format = bits_ == 1   ? "Palette RGB (2 colors)"
                 : bits_ == 4 ? "Palette RGB (16 colors)"
                              : "Palette RGB (256 colors)";
        break;
    case 16:
        // Plain 16-bit data are 5:5:5; bit fields may change that later.
        kind16_ = 0;
        in->colorModel = COLOR_RGB;
        in->channels = 3;
        in->saveFormat = 0;
        format = formatSaveFormat(FORMAT_BMP, 0, nullptr);
        break;
    case 24:
        in->colorModel = COLOR_RGB;
        in->channels = 3;
        in->saveFormat = 5;
        format = formatSaveFormat(FORMAT_BMP, 5, nullptr);
        break;
    default:
        in->colorModel = COLOR_RGB;
        in->channels = 4;
        in->hasAlpha = 1;
        in->saveFormat = 6;
        format = formatSaveFormat(FORMAT_BMP, 6, nullptr);
        break;
    }
    if (describe_) {
        setInfoText(in->pixelFormat, sizeof in->pixelFormat, format);
        setInfoText(in->compression, sizeof in->compression,
                    rle_ != RLE_NONE ? "Run-Length Encoded" : "");
        setInfoText(in->extra, sizeof in->extra, vflip_ ? "V-Flip" : "");
    }
    return 0;
}

void BmpCodec::readBitfields(const unsigned char* data, size_t size) {
    // The masks follow the first 40 bytes of the info header. A mask counts
    // only where the file holds it: inside the info header, or between it and
    // the pixels (a plain info header followed by three masks has no alpha mask).
    uint32_t masks[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        uint64_t at = infoPos_ + INFO_HEADER_SIZE + 4 * i;
        bool held = at + 4 <= infoPos_ + infoSize_ || at + 4 <= pixelPos_;
        if (held && at + 4 <= size) masks[i] = readLe32(data + at);
    }
    int saveFormat;
    // The red mask alone chooses the layout, and any value other than these two is read as 4:4:4.
    // The green and blue masks are not looked at.
    if (masks[0] == 0x7C00) {
        kind16_ = 0;
        saveFormat = masks[3] ? 1 : 0;
    } else if (masks[0] == 0xF800) {
        kind16_ = 1;
        saveFormat = 2;
    } else {
        kind16_ = 2;
        saveFormat = masks[3] ? 4 : 3;
    }
    info_->saveFormat = saveFormat;
    info_->channels = masks[0] != 0xF800 && masks[3] ? 4 : 3;
    info_->hasAlpha = info_->channels == 4;
    if (describe_)
        setInfoText(info_->pixelFormat, sizeof info_->pixelFormat,
                    formatSaveFormat(FORMAT_BMP, saveFormat, nullptr));
}

int BmpCodec::locatePixels(const unsigned char* data, size_t size) {
    // The info header, and the pixel data it announces, must lie inside the data.
    if (required_ > size || pixelPos_ > size || palettePos_ > size) return 1;
    // Only now is the length of the data known, so an open-ended run-length stream gets its end
    // here, before pixelBytes_ is derived from it.
    if (toEnd_) required_ = size;
    pixels_ = data + pixelPos_;
    pixelBytes_ = static_cast<size_t>(required_ - pixelPos_);

    // A 256-entry palette; entries the file does not hold are black.
    for (uint32_t& entry : palette_) entry = 0xFF000000u;
    if (bits_ <= 8 && palettePos_ < size) {
        // Only whole 4-byte entries count, so the loop cannot read past the data when the palette
        // is cut short.
        uint64_t held = (size - palettePos_) / 4;
        uint64_t count = uint64_t(1) << bits_;
        if (held < count) count = held;
        for (uint64_t i = 0; i < count; ++i) {
            const unsigned char* p = data + palettePos_ + 4 * i;
            palette_[i] = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
        }
    }
    if (bits_ == 16 && compression_ == 3) readBitfields(data, size);
    // A run without output checks the whole stream first, so that a truncated one fails at
    // opening; decode can then ignore the result of its own run.
    if (rle_ != RLE_NONE && !expandRle(nullptr)) return 1;
    return 0;
}

// Reads the start of the file again with a larger length until the headers are satisfied. A bitmap
// takes up to two passes, 54 bytes and then wanted_. An icon with one image may take three: 54,
// then 22 + 40 = 62 to reach its info header, then the rest.
int BmpCodec::loadFile(const char* path, unsigned int offset) {
    uint64_t want = 54;
    for (int pass = 0; pass < 3; ++pass) {
        if (readWholeFile(path, image_, offset, want) != 0) return 1;
        if (image_.size() < 48) return 1;
        int result = readHeaders(image_.data(), image_.size());
        if (result == 1) return 1;
        // Done once everything worth reading is there, or the file has no more.
        if (result == 0 && (wanted_ <= image_.size() || image_.size() < want)) return 0;
        // Another pass helps only if the file filled the last request and the headers now ask for
        // more than that.
        if (image_.size() < want || wanted_ <= want) return 1;
        want = wanted_;
    }
    return 1;
}

int BmpCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    // Cleared first, so that a failure before locatePixels leaves decode without pixels of an
    // earlier picture.
    pixels_ = nullptr;
    pixelBytes_ = 0;
    int result = openPicture(
        FORMAT_BMP, path, buffer, offset, size, 0,
        [this](const char* file, unsigned int at) { return loadFile(file, at); },
        [this, path](const unsigned char* data, size_t n) {
            // Path mode has read the headers while loading.
            return (!path && readHeaders(data, n) != 0) || locatePixels(data, n) != 0;
        });
    if (result == 0 && describe_) {
        // Icons and cursors are named as such.
        static const char* const NAMES[3] = {"BMP", "Icon (BMP)", "Cursor (BMP)"};
        static const char* const EXTENSIONS[3] = {"*.bmp", "*.ico", "*.cur"};
        setInfoText(info_->shortName, sizeof info_->shortName, NAMES[kind_]);
        setInfoText(info_->extension, sizeof info_->extension, EXTENSIONS[kind_]);
    }
    return result;
}

// Walks the run-length codes and writes palette indexes in the packed row layout of an
// uncompressed picture, so decode reads both alike. With a null out it only checks. False means
// the data ended before an end-of-picture code or the last row.
bool BmpCodec::expandRle(unsigned char* out) const {
    const bool nibbles = rle_ == RLE_4;
    const uint64_t rowUnits = nibbles ? stride_ * 2 : stride_;
    const unsigned char* src = pixels_;
    const size_t length = pixelBytes_;

    // Units are bytes (RLE8) or nibbles (RLE4), high nibble first. A row ends
    // only with an end-of-line, delta or end-of-picture code: runs that reach
    // past the width (some writers pad every row up to its stride) are cut
    // at the row's end.
    auto put = [&](uint64_t row, uint64_t col, int value) {
        // Delta codes and overlong runs can point outside the picture; such units are dropped here
        // while the position still advances.
        if (!out || row >= static_cast<uint64_t>(height_) || col >= static_cast<uint64_t>(width_))
            return;
        uint64_t pos = row * rowUnits + col;
        if (!nibbles) {
            out[pos] = static_cast<unsigned char>(value);
        } else {
            unsigned char& b = out[pos / 2];
            b = pos & 1 ? static_cast<unsigned char>((b & 0xF0) | value)
                        : static_cast<unsigned char>((b & 0x0F) | value << 4);
        }
    };

    size_t i = 0;
    uint64_t row = 0, col = 0;
    while (row < static_cast<uint64_t>(height_)) {
        // The position i never passes length, so this unsigned difference cannot wrap around.
        if (length - i < 2) return false;
        int count = src[i], value = src[i + 1];
        i += 2;
        if (count) {
            // RLE4 alternates the two nibbles of the value: count 5 with 0x12 gives 1, 2, 1, 2, 1.
            for (int k = 0; k < count; ++k)
                put(row, col + k, nibbles ? (k & 1 ? value & 0x0F : value >> 4) : value);
            col += count;
        } else if (value == 0) {
            ++row;
            col = 0;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            // A delta moves right and on by whole rows; the units skipped are not written.
            if (length - i < 2) return false;
            col += src[i];
            row += src[i + 1];
            i += 2;
        } else {
            // Five nibbles take (5 + 1) / 2 = 3 bytes, and the padding below then skips a fourth.
            size_t bytes = nibbles ? (value + 1) / 2 : value;
            if (length - i < bytes) return false;
            for (int k = 0; k < value; ++k)
                put(row, col + k,
                    nibbles ? (k & 1 ? src[i + k / 2] & 0x0F : src[i + k / 2] >> 4) : src[i + k]);
            i += bytes;
            // Absolute runs are padded to 16 bits.
            if (bytes & 1) i = i < length ? i + 1 : length;
            col += value;
        }
    }
    return true;
}

// Writes the rows top to bottom, 4 bytes per pixel. With alphaOnly a 32-bit picture gives one
// alpha byte per pixel instead, so the caller's buffer has to match the mode.
void BmpCodec::decode(unsigned char* out, int alphaOnly) {
    if (!out || !pixels_) return;
    const uint64_t pixelCount = static_cast<uint64_t>(width_) * height_;
    const unsigned char* src = pixels_;
    std::vector<unsigned char> expanded;
    if (rle_ != RLE_NONE) {
        if (!tryResize(expanded, stride_ * height_)) {
            std::memset(out, 0, static_cast<size_t>(pixelCount * 4));
            return;
        }
        expandRle(expanded.data());
        src = expanded.data();
    }

    for (int y = 0; y < height_; ++y) {
        // Files hold the bottom row first unless the height was negative: of 10 rows, output row 0
        // is stored row 9.
        uint64_t stored = vflip_ ? y : height_ - 1 - y;
        const unsigned char* row = src + stored * stride_;
        if (alphaOnly && bits_ == 32) {
            unsigned char* a = out + static_cast<uint64_t>(y) * width_;
            for (int x = 0; x < width_; ++x) a[x] = row[4 * x + 3];
            continue;
        }
        unsigned char* p = out + static_cast<uint64_t>(y) * width_ * 4;
        for (int x = 0; x < width_; ++x, p += 4) {
            switch (bits_) {
            case 1:
                // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 7
                // - 2 = 5.
                putPacked(p, palette_[row[x >> 3] >> (7 - (x & 7)) & 1]);
                break;
            case 4:
                putPacked(p, palette_[x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4]);
                break;
            case 8:
                putPacked(p, palette_[row[x]]);
                break;
            case 16: {
                int v = readLe16(row + 2 * x);
                if (kind16_ == 0)
                    putPixel(p, EXPAND_5BIT[v & 31], EXPAND_5BIT[v >> 5 & 31],
                             EXPAND_5BIT[v >> 10 & 31], v & 0x8000 ? 255 : 0);
                else if (kind16_ == 1)
                    putPixel(p, EXPAND_5BIT[v & 31], EXPAND_6BIT[v >> 5 & 63],
                             EXPAND_5BIT[v >> 11 & 31], 255);
                else
                    putPixel(p, EXPAND_4BIT[v & 15], EXPAND_4BIT[v >> 4 & 15],
                             EXPAND_4BIT[v >> 8 & 15], EXPAND_4BIT[v >> 12 & 15]);
                break;
            }
            case 24:
                putPixel(p, row[3 * x], row[3 * x + 1], row[3 * x + 2], 255);
                break;
            default:
                putPixel(p, row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
                break;
            }
        }
    }
}

// Takes rows top to bottom in BGRA and returns 1 for unusable options, pixels or sizes, or when
// memory runs out. Otherwise the result is that of storeSaveImage.
int BmpCodec::save(const unsigned char* pixels, int width, int height, SaveOptions* options) {
    if (!options || options->saveFormat < 0 || options->saveFormat > 6) return 1;
    // No larger than the reader takes.
    if (!pixels || width < 1 || height < 1 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE) return 1;
    const int format = options->saveFormat;
    const int bits = SAVE_BITS[format];
    const bool bitfields = format >= 1 && format <= 4;
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits / 8 + 3) / 4 * 4;
    // The 14 and 40 header bytes make 54; bit-field formats add four 4-byte masks, which gives 70.
    const uint32_t pixelPos = bitfields ? 70 : 54;
    const uint64_t fileSize = pixelPos + rowBytes * height;
    // The size field in the file header has only 32 bits.
    if (fileSize > 0xFFFFFFFFu) return 1;

    std::vector<unsigned char> file;
    if (!tryResize(file, fileSize)) return 1;
    unsigned char* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    writeLe32(h + 2, static_cast<uint32_t>(fileSize));
    writeLe32(h + 10, pixelPos);
    writeLe32(h + 14, INFO_HEADER_SIZE);
    writeLe32(h + 18, static_cast<uint32_t>(width));
    writeLe32(h + 22, static_cast<uint32_t>(height));
    writeLe16(h + 26, 1);
    writeLe16(h + 28, bits);
    writeLe32(h + 30, bitfields ? 3 : 0);
    writeLe32(h + 34, bitfields ? static_cast<uint32_t>(rowBytes * height) : 0);
    if (bitfields)
        for (int i = 0; i < 4; ++i) writeLe32(h + 54 + 4 * i, SAVE_MASKS[format][i]);

    for (int y = 0; y < height; ++y) {
        // Rows bottom-up.
        const unsigned char* s = pixels + static_cast<uint64_t>(height - 1 - y) * width * 4;
        unsigned char* d = h + pixelPos + static_cast<uint64_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x, s += 4) {
            int b = s[0], g = s[1], r = s[2], a = s[3];
            switch (format) {
            case 0:
            case 1: {
                // Each channel keeps its top 5 bits: a red of 255 becomes 0xF8, shifted by 7 to
                // 0x7C00, which is the red mask of format 1.
                int v = (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3;
                // One bit of alpha: any value but 0 counts as opaque.
                if (format == 1 && a) v |= 0x8000;
                writeLe16(d, v);
                d += 2;
                break;
            }
            case 2:
                writeLe16(d, (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
                d += 2;
                break;
            case 3:
            case 4: {
                // The top 4 bits of each channel, placed to match SAVE_MASKS; format 3 leaves the
                // highest nibble 0.
                int v = (r & 0xF0) << 4 | (g & 0xF0) | b >> 4;
                if (format == 4) v |= (a & 0xF0) << 8;
                writeLe16(d, v);
                d += 2;
                break;
            }
            case 5:
                d[0] = static_cast<unsigned char>(b);
                d[1] = static_cast<unsigned char>(g);
                d[2] = static_cast<unsigned char>(r);
                d += 3;
                break;
            default:
                std::memcpy(d, s, 4);
                d += 4;
                break;
            }
        }
    }
    return storeSaveImage(file, options);
}
