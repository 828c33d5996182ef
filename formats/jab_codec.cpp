/*
 * Turns a header and two packed streams into BGRA pixels, and builds such a file from a JPEG and a
 * BMP. Opening unpacks nothing: it checks the header, notes both stream sizes and the picture
 * size, and keeps a pointer to the file image. The streams are unpacked in decode, which needs a
 * successful open first and writes the colours before it replaces their alpha bytes. Saving uses
 * none of the fields that opening sets.
 */
#include "formats/jab_codec.h"

#include <cstdlib>
#include <cstring>

#include "core/byte_order.h"
#include "core/chunk_codec.h"
#include "core/file_system.h"
#include "formats/bmp_codec.h"
#include "formats/codec_support.h"
#include "formats/format_table.h"
#include "formats/jpeg_codec.h"

namespace {

const int JAB_HEADER_SIZE = 64;
// Keeps width x height at or below 1,073,676,289, which fits 32 bits; four times that does not fit
// an int, so byte offsets are computed in size_t.
const int JAB_MAX_SIDE = 32767;
const uint32_t JAB_VERSION = 0x00010000;
// Deflate expands at most about 1032 to 1: a header whose picture needs more
// bytes than its streams can hold is refused.
const uint64_t MAX_EXPANSION = 1032;

}  // namespace

JabCodec::JabCodec(PictureInfo* info, int describe)
    : CodecBase(info, describe), data_(nullptr), jpegSize_(0), alphaSize_(0), width_(0), height_(0) {}

// Needs 64 readable bytes at header. Fields and info_ change only after every test has passed.
int JabCodec::checkHeader(const unsigned char* header, uint64_t dataSize) {
    if (std::memcmp(header, "JAB\0", 4) != 0 || readLe32(header + 4) != JAB_VERSION || readLe32(header + 16) != 0) return 1;
    uint32_t width = readLe32(header + 8), height = readLe32(header + 12);
    uint32_t jpegSize = readLe32(header + 32), alphaSize = readLe32(header + 36);
    if (width < 1 || width > JAB_MAX_SIDE || height < 1 || height > JAB_MAX_SIDE) return 1;
    // The sum is made in 64 bits, so two sizes near 4 GB cannot wrap round to a small total.
    if (JAB_HEADER_SIZE + static_cast<uint64_t>(jpegSize) + alphaSize > dataSize) return 1;
    // The 1024 extra bytes let small streams describe flat pictures: with both sizes 0 the limit
    // is 1,056,768 pixels, so 1024 x 1024 passes and 1100 x 1000 is refused.
    if (static_cast<uint64_t>(width) * height > (static_cast<uint64_t>(jpegSize) + alphaSize + 1024) * MAX_EXPANSION)
        return 1;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    jpegSize_ = jpegSize;
    alphaSize_ = alphaSize;
    info_->width = width_;
    info_->height = height_;
    info_->bitsPerPixel = 32;
    info_->channels = 4;
    info_->saveFormat = 0;
    info_->colorModel = COLOR_RGB;
    info_->hasAlpha = 1;
    if (describe_) setInfoText(info_->pixelFormat, sizeof info_->pixelFormat, "8:8:8:8 RGB (32 bit)");
    return 0;
}

// The first read takes one byte more than the header, so a file that ends with its header is
// refused. UINT64_MAX disables the size test while only the front is loaded.
int JabCodec::loadFile(const char* path, unsigned int offset) {
    // The header names the two streams, which are read and no more; the open
    // then checks that they were all there.
    if (readWholeFile(path, image_, offset, JAB_HEADER_SIZE + 1) != 0 || image_.size() <= JAB_HEADER_SIZE ||
        checkHeader(image_.data(), UINT64_MAX) != 0)
        return 1;
    // With a JPEG of 1000 bytes and an alpha chunk of 200, this asks for 1264 bytes.
    return readWholeFile(path, image_, offset, JAB_HEADER_SIZE + static_cast<uint64_t>(jpegSize_) + alphaSize_);
}

int JabCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    // Cleared first, so that after a refused header decode returns at once.
    data_ = nullptr;
    return openPicture(
        FORMAT_JAB, path, buffer, offset, size, JAB_HEADER_SIZE,
        [this](const char* file, unsigned int at) { return loadFile(file, at); },
        [this](const unsigned char* data, size_t n) {
            if (checkHeader(data, n) != 0) return 1;
            data_ = data;
            return 0;
        });
}

void JabCodec::decode(unsigned char* out) {
    if (!data_ || !out) return;
    // The colours; a stream that does not open leaves the output alone.
    PictureInfo jpegInfo = {};
    // The inner codec fills its own PictureInfo, which keeps this picture's info_ intact and gives
    // the stream's real size for comparison.
    JpegCodec jpeg(&jpegInfo, 0);
    if (jpeg.open(nullptr, data_ + JAB_HEADER_SIZE, 0, static_cast<int>(jpegSize_)) != 0) return;
    const size_t count = static_cast<size_t>(width_) * height_;
    if (jpegInfo.width == width_ && jpegInfo.height == height_) {
        jpeg.decode(out);
    } else {
        // A stream of another size: its top-left part, opaque black beyond it.
        unsigned char* colours =
            static_cast<unsigned char*>(std::malloc(static_cast<size_t>(jpegInfo.width) * jpegInfo.height * 4));
        // Filled before the null test, so the output is defined even when the allocation failed.
        for (size_t i = 0; i < count; ++i) out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = 0, out[i * 4 + 3] = 255;
        if (!colours) return;
        jpeg.decode(colours);
        // For a 100 x 80 picture and a 120 x 60 stream, w is 100 and h is 60: rows 60 to 79 stay
        // black.
        int w = jpegInfo.width < width_ ? jpegInfo.width : width_;
        int h = jpegInfo.height < height_ ? jpegInfo.height : height_;
        for (int y = 0; y < h; ++y)
            std::memcpy(out + static_cast<size_t>(y) * width_ * 4, colours + static_cast<size_t>(y) * jpegInfo.width * 4,
                        static_cast<size_t>(w) * 4);
        std::free(colours);
    }
    // The alpha plane, only when it expands to exactly one byte per pixel.
    if (alphaSize_ < static_cast<uint32_t>(CHUNK_HEADER_SIZE)) return;
    // Expanded aside, so a damaged or short chunk leaves the picture opaque instead of half
    // changed.
    unsigned char* alpha = static_cast<unsigned char*>(std::malloc(count));
    if (!alpha) return;
    ZlibChunkCodec chunk;
    int expanded = chunk.decompress(alpha, static_cast<unsigned int>(count), data_ + JAB_HEADER_SIZE + jpegSize_,
                                    alphaSize_);
    if (expanded >= 0 && static_cast<size_t>(expanded) == count)
        for (size_t i = 0; i < count; ++i) out[i * 4 + 3] = alpha[i];
    std::free(alpha);
}

int JabCodec::save(const unsigned char*, int, int, SaveOptions* options) {
    if (!options) return 1;
    std::vector<unsigned char> jpeg;
    if (readWholeFile(options->jabJpegPath, jpeg) != 0) return 1;
    PictureInfo bmpInfo = {};
    BmpCodec bmp(&bmpInfo, 0);
    if (bmp.open(options->jabBmpPath, nullptr, 0, 0) != 0) return 1;
    if (bmpInfo.bitsPerPixel != 24 && bmpInfo.bitsPerPixel != 32) return 1;
    const size_t count = static_cast<size_t>(bmpInfo.width) * bmpInfo.height;
    std::vector<unsigned char> alpha;
    if (bmpInfo.bitsPerPixel == 32) {
        alpha.resize(count);
        bmp.decode(alpha.data(), 1);
    } else {
        alpha.assign(count, 255);
    }
    // The chunk gets room for its header and one byte per pixel. The zero fill also supplies the
    // zero at offset 16 that checkHeader demands.
    std::vector<unsigned char> file(JAB_HEADER_SIZE + jpeg.size() + count + CHUNK_HEADER_SIZE, 0);
    std::memcpy(file.data(), "JAB\0", 4);
    writeLe32(&file[4], JAB_VERSION);
    // The size comes from the BMP; a JPEG of another size is cropped or padded by decode.
    writeLe32(&file[8], static_cast<uint32_t>(bmpInfo.width));
    writeLe32(&file[12], static_cast<uint32_t>(bmpInfo.height));
    writeLe32(&file[32], static_cast<uint32_t>(jpeg.size()));
    if (!jpeg.empty()) std::memcpy(&file[JAB_HEADER_SIZE], jpeg.data(), jpeg.size());
    ZlibChunkCodec chunk;
    int chunkSize = chunk.compress(&file[JAB_HEADER_SIZE + jpeg.size()], alpha.data(),
                                   static_cast<unsigned int>(count), 9);
    if (chunkSize < 0) return 1;
    // Known only after compression; the file is then cut to the exact sum that checkHeader tests.
    writeLe32(&file[36], static_cast<uint32_t>(chunkSize));
    file.resize(JAB_HEADER_SIZE + jpeg.size() + static_cast<size_t>(chunkSize));
    return storeSaveImage(file, options);
}
