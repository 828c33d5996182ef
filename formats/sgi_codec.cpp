/*
 * Turns SGI pictures into top-down BGRA pixels and writes such pixels back as verbatim SGI files.
 * The format keeps whole channels one after another with the bottom row first, so both directions
 * reorder planes and flip rows. open gives openPicture a file loader and a parsing step:
 * checkHeader sets the size, channel count and storage kind, and locateImageData then uses them to
 * prove that the rows lie inside the data. decode relies on that proof, and the bytes behind data_
 * must stay in place until it has run.
 */
#include "formats/sgi_codec.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/file_system.h"
#include "formats/codec_support.h"
#include "formats/format_table.h"

namespace {

const int HEADER_SIZE = 512;
// The byte of a BGRA pixel that each stored channel (red or gray, green, blue, alpha) goes to.
const int CHANNEL_BYTE[4] = {2, 1, 0, 3};

}  // namespace

SgiCodec::SgiCodec(PictureInfo* info, int describe)
    : CodecBase(info, describe), data_(nullptr), size_(0),
      rle_(0), width_(0), height_(0), channels_(0) {}

// Returns 1 at the first broken rule. PictureInfo is filled after the last check, but width_,
// height_ and channels_ change before it, so they mean nothing after a refusal.
int SgiCodec::checkHeader(const unsigned char* h) {
    ByteReader r(h, HEADER_SIZE);
    int magic = r.be16();
    int storage = r.u8();
    int bytesPerChannel = r.u8();
    int dimension = r.be16();
    width_ = r.be16();
    height_ = r.be16();
    channels_ = r.be16();
    r.seek(104);
    uint32_t colorMap = r.be32();
    if (magic != 474 || storage > 1 || bytesPerChannel != 1 || dimension < 1 || dimension > 3)
        return 1;
    if (colorMap != 0 && colorMap != 3) return 1;
    if (width_ < 1 || width_ > 32767 || height_ < 1 || height_ > 32767) return 1;
    if (channels_ != 1 && channels_ != 3 && channels_ != 4) return 1;
    rle_ = storage;

    PictureInfo* in = info_;
    int saveFormat = channels_ == 1 ? 0 : channels_ == 3 ? 1 : 2;
    in->width = width_;
    in->height = height_;
    in->saveFormat = saveFormat;
    in->colorModel = channels_ == 1 ? COLOR_GRAY : COLOR_RGB;
    in->bitsPerPixel = 8 * channels_;
    in->channels = channels_;
    in->hasAlpha = channels_ == 4;
    if (describe_) {
        setInfoText(in->pixelFormat, sizeof in->pixelFormat,
                    formatSaveFormat(FORMAT_SGI, saveFormat, nullptr));
        setInfoText(in->compression, sizeof in->compression, rle_ ? "Run-Length Encoded" : "");
    }
    return 0;
}

int SgiCodec::locateImageData(const unsigned char* data, size_t size) {
    data_ = data;
    size_ = size;
    // The sizes are computed in 64 bits: four channels of 32767 by 32767 bytes overflow an int.
    const uint64_t rows = static_cast<uint64_t>(height_) * channels_;
    if (!rle_) return HEADER_SIZE + rows * width_ <= size ? 0 : 1;
    // The start and length tables, then every row must lie inside the data.
    if (HEADER_SIZE + rows * 8 > size) return 1;
    // Two tables of 4-byte entries take 8 bytes a row, so 100 RGB rows need 2400 bytes after the
    // header. The start table alone is read; a row's end is found by following its packets. This
    // dry run lets decode ignore the result of unpackRleRow.
    for (uint64_t i = 0; i < rows; ++i) {
        uint32_t start = readBe32(data + HEADER_SIZE + 4 * i);
        if (start >= size || !unpackRleRow(nullptr, start, 0)) return 1;
    }
    return 0;
}

int SgiCodec::loadFile(const char* path) {
    if (readWholeFile(path, image_, 0, HEADER_SIZE + 1) != 0 || image_.size() <= static_cast<size_t>(HEADER_SIZE))
        return 1;
    if (checkHeader(image_.data()) != 0) return 1;
    // The header does not tell how long run-length data are, so no limit is set for them; verbatim
    // data end with the last plane.
    uint64_t wanted = UINT64_MAX;
    if (!rle_) wanted = HEADER_SIZE + static_cast<uint64_t>(width_) * height_ * channels_;
    return readWholeFile(path, image_, 0, wanted);
}

int SgiCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    data_ = nullptr;
    // The picture is read from the start of the file whatever the offset.
    return openPicture(
        FORMAT_SGI, path, buffer, 0, size, HEADER_SIZE, [this](const char* file, unsigned int) { return loadFile(file); },
        [this](const unsigned char* data, size_t n) {
            if (checkHeader(data) == 0 && locateImageData(data, n) == 0) return 0;
            // locateImageData stores data_ before its checks, so it is cleared again here and
            // decode does nothing after a refusal.
            data_ = nullptr;
            return 1;
        });
}

// The low seven bits of a packet byte are a count; bit 0x80 set means that many literal bytes
// follow, clear means one byte to repeat. With width 6, the bytes 0x83 10 20 30 0x02 255 0 give
// 10, 20, 30, 255, 255 and stop, leaving the sixth pixel as the caller prepared it.
bool SgiCodec::unpackRleRow(unsigned char* out, uint32_t start, int channel) const {
    // A row ends with a count of 0; what lies past the width is dropped, so
    // a row is never followed further than that.
    const int byte = CHANNEL_BYTE[channel];
    size_t i = start;
    int x = 0;
    while (x < width_) {
        if (i >= size_) return false;
        int b = data_[i++];
        int count = b & 0x7F;
        if (count == 0) return true;
        bool literal = b & 0x80;
        // i is at most size_ here, so the subtraction cannot wrap. A literal packet must be
        // present in full, even its part past the width.
        if (size_ - i < static_cast<size_t>(literal ? count : 1)) return false;
        int n = count < width_ - x ? count : width_ - x;
        if (out) {
            for (int k = 0; k < n; ++k) {
                unsigned char v = data_[literal ? i + k : i];
                unsigned char* p = out + 4 * (x + k);
                p[byte] = v;
                if (channels_ == 1) p[0] = p[1] = v;
            }
        }
        i += literal ? count : 1;
        x += n;
    }
    return true;
}

void SgiCodec::decode(unsigned char* out) {
    if (!out || !data_) return;
    const uint64_t planeSize = static_cast<uint64_t>(width_) * height_;
    for (int y = 0; y < height_; ++y) {
        int fileRow = height_ - 1 - y;
        unsigned char* row = out + static_cast<uint64_t>(y) * width_ * 4;
        // Opaque black comes first: files without alpha keep the 255, and pixels after an early
        // row end keep the whole value.
        for (int x = 0; x < width_; ++x) {
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 0;
            row[4 * x + 3] = 255;
        }
        for (int c = 0; c < channels_; ++c) {
            if (rle_) {
                // The start table runs channel by channel, bottom row first. With height 100, the
                // top row of channel 1 is entry 199, read at byte 512 + 796.
                uint64_t entry = static_cast<uint64_t>(c) * height_ + fileRow;
                unpackRleRow(row, readBe32(data_ + HEADER_SIZE + 4 * entry), c);
                continue;
            }
            const unsigned char* s = data_ + HEADER_SIZE + c * planeSize +
                                     static_cast<uint64_t>(fileRow) * width_;
            const int byte = CHANNEL_BYTE[c];
            for (int x = 0; x < width_; ++x) {
                row[4 * x + byte] = s[x];
                if (channels_ == 1) row[4 * x] = row[4 * x + 1] = s[x];
            }
        }
    }
}

int SgiCodec::save(const unsigned char* pixels, int width, int height, SaveOptions* options) {
    if (!options || options->saveFormat < 0 || options->saveFormat > 2) return 1;
    // No larger than the reader takes, though the header has 16 bits.
    if (!pixels || width < 1 || height < 1 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE) return 1;
    static const int CHANNELS[3] = {1, 3, 4};
    const int channels = CHANNELS[options->saveFormat];
    const uint64_t planeSize = static_cast<uint64_t>(width) * height;
    std::vector<unsigned char> file;
    if (!tryResize(file, HEADER_SIZE + planeSize * channels)) return 1;
    unsigned char* h = file.data();
    writeBe16(h, 474);
    h[2] = 0;
    h[3] = 1;
    writeBe16(h + 4, 3);
    writeBe16(h + 6, width);
    writeBe16(h + 8, height);
    writeBe16(h + 10, channels);
    for (int c = 0; c < channels; ++c) {
        unsigned char* d = h + HEADER_SIZE + c * planeSize;
        // Rows from the bottom of the picture up.
        for (int fileRow = 0; fileRow < height; ++fileRow) {
            const unsigned char* s = pixels + static_cast<uint64_t>(height - 1 - fileRow) * width * 4;
            for (int x = 0; x < width; ++x, s += 4)
                *d++ = channels == 1 ? static_cast<unsigned char>(grayOf(s[2], s[1], s[0]))
                                     : s[CHANNEL_BYTE[c]];
        }
    }
    return storeSaveImage(file, options);
}
