#include "formats/jab_codec.h"

#include <cstdlib>
#include <cstring>

#include "core/chunk_codec.h"
#include "core/file_handle.h"
#include "formats/bmp_codec.h"
#include "formats/codec_support.h"
#include "formats/format_table.h"
#include "formats/jpeg_codec.h"

namespace {

const int JAB_HEADER_SIZE = 64;
const int JAB_MAX_SIDE = 32767;
const uint32_t JAB_VERSION = 0x00010000;
// Deflate expands at most about 1032 to 1: a header whose picture needs more
// bytes than its streams can hold is refused.
const uint64_t MAX_EXPANSION = 1032;

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

JabCodec::JabCodec(PictureInfo* info, int describe)
    : data_(nullptr), jpegSize_(0), alphaSize_(0), width_(0), height_(0), info_(info ? info : &ownInfo_),
      describe_(describe) {
    std::memset(&ownInfo_, 0, sizeof ownInfo_);
}

int JabCodec::checkHeader(const unsigned char* header, uint64_t dataSize) {
    if (std::memcmp(header, "JAB\0", 4) != 0 || le32(header + 4) != JAB_VERSION || le32(header + 16) != 0) return 1;
    uint32_t width = le32(header + 8), height = le32(header + 12);
    uint32_t jpegSize = le32(header + 32), alphaSize = le32(header + 36);
    if (width < 1 || width > JAB_MAX_SIDE || height < 1 || height > JAB_MAX_SIDE) return 1;
    if (JAB_HEADER_SIZE + static_cast<uint64_t>(jpegSize) + alphaSize > dataSize) return 1;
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

int JabCodec::loadFile(const char* path, int offset) {
    if (offset < 0) return 1;
    unsigned char header[JAB_HEADER_SIZE];
    {
        FileHandle file(path);
        if (file.open(GENERIC_READ) != 0) return 1;
        unsigned int size = file.size();
        unsigned int got = 0;
        if (size <= static_cast<unsigned int>(offset) ||
            size - static_cast<unsigned int>(offset) <= static_cast<unsigned int>(JAB_HEADER_SIZE) ||
            file.read(header, static_cast<unsigned int>(offset), JAB_HEADER_SIZE, &got) != 0 ||
            got != JAB_HEADER_SIZE)
            return 1;
        if (checkHeader(header, size - static_cast<unsigned int>(offset)) != 0) return 1;
    }
    if (loadFileImage(path, static_cast<unsigned int>(offset), image_) != 0) return 1;
    if (JAB_HEADER_SIZE + static_cast<uint64_t>(jpegSize_) + alphaSize_ > image_.size()) return 1;
    data_ = image_.data();
    return 0;
}

int JabCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    info_->formatId = FORMAT_NONE;
    info_->saveFormat = -1;
    image_.clear();
    data_ = nullptr;
    if (path) {
        if (loadFile(path, offset) != 0) return 1;
    } else {
        if (!buffer || size <= JAB_HEADER_SIZE || checkHeader(buffer, static_cast<uint64_t>(size)) != 0) return 1;
        data_ = buffer;
    }
    info_->formatId = FORMAT_JAB;
    if (describe_) {
        setInfoText(info_->shortName, sizeof info_->shortName, "JPEG and BMP");
        setInfoText(info_->extension, sizeof info_->extension, "*.jab");
    }
    return 0;
}

void JabCodec::decode(unsigned char* out) {
    if (!data_ || !out) return;
    // The colours; a stream that does not open leaves the output alone.
    PictureInfo jpegInfo = {};
    JpegCodec jpeg(&jpegInfo, 0);
    if (jpeg.open(nullptr, data_ + JAB_HEADER_SIZE, 0, static_cast<int>(jpegSize_)) != 0) return;
    const size_t count = static_cast<size_t>(width_) * height_;
    if (jpegInfo.width == width_ && jpegInfo.height == height_) {
        jpeg.decode(out);
    } else {
        // A stream of another size: its top-left part, opaque black beyond it.
        unsigned char* colours =
            static_cast<unsigned char*>(std::malloc(static_cast<size_t>(jpegInfo.width) * jpegInfo.height * 4));
        for (size_t i = 0; i < count; ++i) out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = 0, out[i * 4 + 3] = 255;
        if (!colours) return;
        jpeg.decode(colours);
        int w = jpegInfo.width < width_ ? jpegInfo.width : width_;
        int h = jpegInfo.height < height_ ? jpegInfo.height : height_;
        for (int y = 0; y < h; ++y)
            std::memcpy(out + static_cast<size_t>(y) * width_ * 4, colours + static_cast<size_t>(y) * jpegInfo.width * 4,
                        static_cast<size_t>(w) * 4);
        std::free(colours);
    }
    // The alpha plane, only when it expands to exactly one byte per pixel.
    if (alphaSize_ < static_cast<uint32_t>(CHUNK_HEADER_SIZE)) return;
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
    if (loadFileImage(options->jabJpegPath, 0, jpeg) != 0) return 1;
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
    std::vector<unsigned char> file(JAB_HEADER_SIZE + jpeg.size() + count + CHUNK_HEADER_SIZE, 0);
    std::memcpy(file.data(), "JAB\0", 4);
    put32(&file[4], JAB_VERSION);
    put32(&file[8], static_cast<uint32_t>(bmpInfo.width));
    put32(&file[12], static_cast<uint32_t>(bmpInfo.height));
    put32(&file[32], static_cast<uint32_t>(jpeg.size()));
    if (!jpeg.empty()) std::memcpy(&file[JAB_HEADER_SIZE], jpeg.data(), jpeg.size());
    ZlibChunkCodec chunk;
    int chunkSize = chunk.compress(&file[JAB_HEADER_SIZE + jpeg.size()], alpha.data(),
                                   static_cast<unsigned int>(count), 9);
    if (chunkSize < 0) return 1;
    put32(&file[36], static_cast<uint32_t>(chunkSize));
    file.resize(JAB_HEADER_SIZE + jpeg.size() + static_cast<size_t>(chunkSize));
    if (options->toMemory) {
        options->bytesWritten = static_cast<int>(file.size());
        if (options->memoryOut) std::memcpy(options->memoryOut, file.data(), file.size());
        return 0;
    }
    return writeFileImage(options->path, file.data(), file.size());
}

void JabCodec::getCaps(FormatCaps* caps) { formatCaps(FORMAT_JAB, caps); }
const char* JabCodec::getSaveFormat(int index, int* bits) { return formatSaveFormat(FORMAT_JAB, index, bits); }
int JabCodec::adjustSaveFormat(const PictureInfo* info, int alpha) {
    return formatAdjustSaveFormat(FORMAT_JAB, info ? info->saveFormat : -1, alpha);
}
const char* JabCodec::getName(int withPattern) { return formatName(FORMAT_JAB, withPattern); }
const char* JabCodec::getExtension(int index) { return formatExtension(FORMAT_JAB, index); }
