/*
 * Decodes the merged picture of a PSD file to 32-bit B, G, R, A pixels. loadFile looks at the
 * header before it reads everything; parse checks the header, walks the sections to the pixel data
 * and checks that the announced rows are present. It leaves pointers into the bytes it was given,
 * not copies, so those bytes must stay alive until decode has run. decode goes through the data
 * channel by channel, since the samples are stored in planes, and puts each into its place in the
 * pixel. Writing is not supported: save just reports failure.
 */
#include "formats/psd_codec.h"

#include <cstdio>
#include <cstring>

#include "core/byte_order.h"
#include "core/file_system.h"
#include "formats/codec_support.h"
#include "formats/format_table.h"

namespace {

const int PSD_HEADER_SIZE = 26;
// The format's own limit for version 1, the one version checkHeader accepts.
const int PSD_MAX_SIDE = 30000;
// Also the length of decode's target table, so a channel number within the limit cannot index past
// it.
const int PSD_MAX_CHANNELS = 24;

enum Mode { MODE_BITMAP = 0, MODE_GRAY = 1, MODE_INDEXED = 2, MODE_RGB = 3, MODE_CMYK = 4 };

// Where a channel's samples go in a BGRA pixel, or how they are turned into one.
enum Target { SKIP = -1, TO_B = 0, TO_G = 1, TO_R = 2, TO_A = 3, BITS = 4, GRAY = 5, INDEX = 6 };

}  // namespace

// Unpacks one PackBits row and succeeds only if it fills outSize exactly. A count byte n of 0 or
// more copies the next n + 1 bytes; a negative one repeats the next byte 1 - n times, so FE AA
// gives AA AA AA; -128 is passed over. Both buffers are checked before each copy, and on failure
// out may be partly written.
int unpackBitsRow(const unsigned char* in, size_t inSize, unsigned char* out, size_t outSize) {
    size_t i = 0, o = 0;
    while (i < inSize) {
        int n = static_cast<signed char>(in[i++]);
        if (n >= 0) {
            size_t len = static_cast<size_t>(n) + 1;
            if (len > inSize - i || len > outSize - o) return 1;
            std::memcpy(out + o, in + i, len);
            i += len;
            o += len;
        } else if (n != -128) {
            size_t len = static_cast<size_t>(1 - n);
            if (i >= inSize || len > outSize - o) return 1;
            std::memset(out + o, in[i++], len);
            o += len;
        }
    }
    return o == outSize ? 0 : 1;
}

PsdCodec::PsdCodec(PictureInfo* info, int describe)
    : CodecBase(info, describe), imageData_(nullptr), palette_(nullptr), paletteLength_(0), imageSize_(0), depth_(0),
      compression_(0), mode_(0), channels_(0), width_(0), height_(0) {}

PsdCodec::~PsdCodec() {}

// Needs 26 readable bytes. Members and info_ are set only when every check has passed, so a
// refused header changes nothing. Both loadFile and parse call it.
int PsdCodec::checkHeader(const unsigned char* header) {
    if (std::memcmp(header, "8BPS", 4) != 0 || readBe16(header + 4) != 1) return 1;
    int channels = readBe16(header + 12);
    uint32_t height = readBe32(header + 14), width = readBe32(header + 18);
    int depth = readBe16(header + 22), mode = readBe16(header + 24);
    if (width < 1 || width > PSD_MAX_SIDE || height < 1 || height > PSD_MAX_SIDE) return 1;
    if (channels < 1 || channels > PSD_MAX_CHANNELS) return 1;

    char text[48];
    int model, alpha = 0;
    switch (mode) {
    case MODE_BITMAP:
        if (depth != 1 || channels != 1) return 1;
        model = COLOR_GRAY;
        std::snprintf(text, sizeof text, "Gray (2 colors)");
        break;
    case MODE_GRAY:
        if ((depth != 8 && depth != 16) || channels > 2) return 1;
        model = COLOR_GRAY;
        alpha = channels == 2;
        std::snprintf(text, sizeof text, alpha ? "Gray Alpha (256 colors)" : "Gray (256 colors)");
        break;
    case MODE_INDEXED:
        if (depth != 8) return 1;
        model = COLOR_PALETTE;
        std::snprintf(text, sizeof text, "Palette RGB (256 colors)");
        break;
    case MODE_RGB:
        if ((depth != 8 && depth != 16) || channels < 3) return 1;
        model = COLOR_RGB;
        // Only a fourth channel counts as alpha. With five or more the picture is described as
        // X+RGB and decode skips the extra ones.
        alpha = channels == 4;
        if (depth == 8)
            std::snprintf(text, sizeof text,
                          channels == 3 ? "8:8:8 RGB (24 bit)" : channels == 4 ? "8:8:8:8 ARGB (32 bit)" : "8:8:8 X+RGB (%d bit)",
                          depth * channels);
        else
            std::snprintf(text, sizeof text,
                          channels == 3   ? "16:16:16 RGB (48 bit)"
                          : channels == 4 ? "16:16:16:16 ARGB (64 bit)"
                                          : "16:16:16 X+RGB (%d bit)",
                          depth * channels);
        break;
    case MODE_CMYK:
        if (depth != 8 || (channels != 4 && channels != 5)) return 1;
        model = COLOR_CMYK;
        alpha = channels == 5;
        std::snprintf(text, sizeof text, alpha ? "8:8:8:8:8 ACMYK (40 bit)" : "8:8:8:8 CMYK (32 bit)");
        break;
    default:
        return 1;
    }

    mode_ = mode;
    depth_ = depth;
    channels_ = channels;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    info_->saveFormat = -1;
    info_->colorModel = model;
    info_->width = width_;
    info_->height = height_;
    info_->bitsPerPixel = depth * channels;
    info_->channels = channels;
    info_->hasAlpha = alpha;
    if (describe_) setInfoText(info_->pixelFormat, sizeof info_->pixelFormat, text);
    return 0;
}

// Returns the offset just behind the compression field, or -1. Offsets are 64-bit so that a 32-bit
// length from the file cannot wrap them past the checks.
long long PsdCodec::locateImageData(const unsigned char* data, size_t size) {
    if (size < 30) return -1;
    paletteLength_ = readBe32(data + 26);
    // Set before its length is checked; the later tests of pos, which starts beyond the palette,
    // ensure that it lies in the data.
    palette_ = data + 30;
    // Past the palette and the 4-byte length of the resource section, which is not used: the
    // blocks are followed by their signature instead. A 768-byte palette gives 802.
    uint64_t pos = 34ull + paletteLength_;
    while (pos + 4 <= size && std::memcmp(data + pos, "8BIM", 4) == 0) {
        uint64_t p = pos + 6;
        if (p + 1 > size) return -1;
        // An empty name takes 2 bytes, one of 3 letters 4 and one of 4 letters 6.
        p += (1ull + data[p] + 1) & ~1ull;  // name with its length byte, padded to even
        if (p + 4 > size) return -1;
        uint64_t length = readBe32(data + p);
        p += 4 + ((length + 1) & ~1ull);
        if (p > size) return -1;
        pos = p;
    }
    if (pos + 4 > size) return -1;
    uint64_t layers = readBe32(data + pos);
    pos += 4 + layers;
    if (pos + 2 > size) return -1;
    int compression = readBe16(data + pos);
    // 0 is raw and 1 is PackBits; the format's ZIP variants are refused.
    if (compression != 0 && compression != 1) return -1;
    compression_ = compression;
    return static_cast<long long>(pos + 2);
}

size_t PsdCodec::rowBytes() const {
    // Bitmap rows hold eight pixels a byte and end on a byte.
    return depth_ == 1 ? (static_cast<size_t>(width_) + 7) / 8 : static_cast<size_t>(width_) * (depth_ / 8);
}

int PsdCodec::parse(const unsigned char* data, size_t size) {
    if (size <= PSD_HEADER_SIZE || checkHeader(data) != 0) return 1;
    long long start = locateImageData(data, size);
    if (start < 0) return 1;
    // decode reads palette bytes up to 512 + 255 = 767 without a check of its own.
    if (mode_ == MODE_INDEXED && paletteLength_ != 768) return 1;
    imageData_ = data + start;
    imageSize_ = size - static_cast<size_t>(start);

    // Each channel is a full plane of height rows, so a 3-channel picture of 100 lines has 300.
    uint64_t rows = static_cast<uint64_t>(channels_) * height_;
    if (compression_ == 0) {
        if (rows * rowBytes() > imageSize_) return 1;
    } else {
        // The row counts and all the rows they announce must be in the data.
        if (rows * 2 > imageSize_) return 1;
        // Covers the table of 2-byte counts and then the packed rows: 300 rows of 50 bytes need
        // 600 + 15000.
        uint64_t total = rows * 2;
        for (uint64_t i = 0; i < rows; ++i) total += static_cast<uint64_t>(readBe16(imageData_ + 2 * i));
        if (total > imageSize_) return 1;
        // PackBits codes at most 128 bytes of a row in two: rows whose data cannot
        // hold half the picture are refused before its pixels are made.
        if ((total - rows * 2) * 2 < rows * ((rowBytes() + 127) / 128) * 2) return 1;
        if (describe_)
            setInfoText(info_->compression, sizeof info_->compression, "Run-Length Encoded (PackBits)");
    }
    return 0;
}

int PsdCodec::loadFile(const char* path, unsigned int offset) {
    // The header first: only a picture of this format is read whole.
    if (readWholeFile(path, image_, offset, PSD_HEADER_SIZE + 1) != 0 || image_.size() <= PSD_HEADER_SIZE ||
        checkHeader(image_.data()) != 0)
        return 1;
    return readWholeFile(path, image_, offset);
}

int PsdCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    imageData_ = nullptr;
    palette_ = nullptr;
    paletteLength_ = 0;
    imageSize_ = 0;
    compression_ = 0;
    return openPicture(
        FORMAT_PSD, path, buffer, offset, size, 0, [this](const char* file, unsigned int at) { return loadFile(file, at); },
        [this](const unsigned char* data, size_t n) {
            if (parse(data, n) == 0) return 0;
            // parse sets imageData_ before its last checks; null keeps decode away from a picture
            // that failed them.
            imageData_ = nullptr;
            return 1;
        });
}

void PsdCodec::decode(unsigned char* out) {
    if (!out || !imageData_) return;
    size_t count = static_cast<size_t>(width_) * height_;
    // Pixels whose data is missing (a damaged PackBits row) stay opaque black.
    for (size_t i = 0; i < count; ++i) out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = 0, out[4 * i + 3] = 255;

    int target[PSD_MAX_CHANNELS];
    for (int c = 0; c < PSD_MAX_CHANNELS; ++c) target[c] = SKIP;
    switch (mode_) {
    case MODE_BITMAP: target[0] = BITS; break;
    case MODE_GRAY:
        target[0] = GRAY;
        if (channels_ == 2) target[1] = TO_A;
        break;
    case MODE_INDEXED: target[0] = INDEX; break;
    default:
        // RGB and CMYK alike: the first three channels as R, G, B (K ignored).
        target[0] = TO_R, target[1] = TO_G, target[2] = TO_B;
        if (mode_ == MODE_RGB && channels_ == 4) target[3] = TO_A;
        // In CMYK alpha comes fifth, after K, which keeps SKIP.
        if (mode_ == MODE_CMYK && channels_ == 5) target[4] = TO_A;
        break;
    }

    size_t rb = rowBytes();
    int step = depth_ == 16 ? 2 : 1;  // 16-bit samples: the high byte
    std::vector<unsigned char> row(rb);
    // With PackBits the rows start behind the count table; raw data has no table and does not use
    // pos.
    uint64_t pos = static_cast<uint64_t>(channels_) * height_ * 2;
    for (int c = 0; c < channels_; ++c) {
        for (int y = 0; y < height_; ++y) {
            uint64_t rowIndex = static_cast<uint64_t>(c) * height_ + y;
            const unsigned char* src;
            if (compression_) {
                uint64_t n = static_cast<uint64_t>(readBe16(imageData_ + 2 * rowIndex));
                if (pos + n > imageSize_) return;
                const unsigned char* packed = imageData_ + pos;
                // Moves on before the skip test, since a skipped row still occupies its bytes.
                pos += n;
                if (target[c] == SKIP) continue;
                // A bad row ends the decoding: what is already written stays, and the rest keeps
                // its fill.
                if (unpackBitsRow(packed, static_cast<size_t>(n), row.data(), rb) != 0) return;
                src = row.data();
            } else {
                if (target[c] == SKIP) continue;
                src = imageData_ + rowIndex * rb;
            }
            unsigned char* p = out + static_cast<size_t>(y) * width_ * 4;
            for (int x = 0; x < width_; ++x, p += 4) {
                int v = target[c] == BITS ? src[x >> 3] : src[x * step];
                switch (target[c]) {
                // The leftmost pixel is bit 7 and a set bit is black: x = 10 reads byte 1 shifted
                // right by 5.
                case BITS: p[0] = p[1] = p[2] = (v >> (7 - (x & 7))) & 1 ? 0 : 255; break;
                case GRAY: p[0] = p[1] = p[2] = static_cast<unsigned char>(v); break;
                case INDEX:
                    // The palette is stored as 256 reds, then 256 greens, then 256 blues.
                    p[0] = palette_[512 + v];
                    p[1] = palette_[256 + v];
                    p[2] = palette_[v];
                    break;
                // The remaining targets are byte offsets in the pixel, so one channel changes one
                // byte and leaves the others.
                default: p[target[c]] = static_cast<unsigned char>(v); break;
                }
            }
        }
    }
}

int PsdCodec::save(const unsigned char* pixels, int width, int height, SaveOptions* options) { return 1; }
