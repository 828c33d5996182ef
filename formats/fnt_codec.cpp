/*
 * Turns a gray picture with a 32-byte header into four-byte pixels and back. Opening from a file
 * or from memory goes through checkHeader, which reads the size and fills the picture info;
 * pixels_ is then set to the byte after the header. decode works from pixels_, width_ and height_,
 * so it needs a successful open first. save uses none of that state and builds a new file image
 * from its arguments.
 */
#include "formats/fnt_codec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/byte_order.h"
#include "core/file_system.h"
#include "formats/codec_support.h"
#include "formats/format_table.h"

namespace {

const int HEADER_SIZE = 32;
const unsigned char MAGIC[8] = {'K', 'I', 'B', 0, 0, 0, 0, 1};

// Code, first and second number from a code text; false when it holds no
// usable code. The fields are read one after the other, so numbers of more
// than three digits come back whole.
bool parseCodeText(const char* text, uint32_t* code, uint32_t* first, uint32_t* second) {
    // One byte longer than the field, so a text that fills fntCode still ends in a zero. The copy
    // takes the whole field, so text must point at that many bytes.
    char buffer[sizeof(SaveOptions::fntCode) + 1];
    std::memcpy(buffer, text, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = 0;
    char* end = nullptr;
    // Base 0 accepts the 0x prefix; the two numbers use base 10 so that leading zeros do not make
    // them octal: "0x00000012 007 010" gives 18, 7 and 10.
    unsigned long c = std::strtoul(buffer, &end, 0);
    long a = std::strtol(end, &end, 10);
    long b = std::strtol(end, &end, 10);
    *code = static_cast<uint32_t>(c);
    *first = static_cast<uint32_t>(a) & 0xFFFF;
    *second = static_cast<uint32_t>(b) & 0xFFFF;
    // A missing number parses as 0 and 65536 is masked to 0, so both are refused here.
    return *code != 0 && *first != 0 && *second != 0;
}

}  // namespace

FntCodec::FntCodec(PictureInfo* info, int describe)
    : CodecBase(info, describe), pixels_(nullptr), width_(0), height_(0) {}

int FntCodec::checkHeader(const unsigned char* h) {
    if (std::memcmp(h, MAGIC, sizeof MAGIC) != 0) return 1;
    ByteReader r(h, HEADER_SIZE);
    r.seek(8);
    uint32_t code = r.le32();
    r.skip(4);
    width_ = r.le16();
    height_ = r.le16();
    int first = r.le16();
    int second = r.le16();
    if (width_ < 1 || width_ > 32767 || height_ < 1 || height_ > 32767) return 1;

    PictureInfo* in = info_;
    in->width = width_;
    in->height = height_;
    in->bitsPerPixel = 8;
    in->saveFormat = 0;
    in->colorModel = COLOR_GRAY;
    in->channels = 1;
    in->hasAlpha = 0;
    if (describe_) {
        char text[48];
        std::snprintf(text, sizeof text, "0x%08X %03d %03d", static_cast<unsigned>(code), first,
                      second);
        setInfoText(in->pixelFormat, sizeof in->pixelFormat, "Gray (256 colors)");
        setInfoText(in->extra, sizeof in->extra, text);
    }
    return 0;
}

// The first read is for the header, whose size then gives the length for the second: 100 by 50
// pixels make 32 + 5000 = 5032 bytes.
int FntCodec::loadFile(const char* path, unsigned int offset) {
    if (readWholeFile(path, image_, offset, HEADER_SIZE + 1) != 0 || image_.size() <= static_cast<size_t>(HEADER_SIZE))
        return 1;
    if (checkHeader(image_.data()) != 0) return 1;
    return readWholeFile(path, image_, offset, HEADER_SIZE + static_cast<uint64_t>(width_) * height_);
}

int FntCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    pixels_ = nullptr;
    return openPicture(
        FORMAT_FNT, path, buffer, offset, size, HEADER_SIZE,
        [this](const char* file, unsigned int at) { return loadFile(file, at); },
        [this](const unsigned char* data, size_t n) {
            // checkHeader has to run first, as it sets the width_ and height_ used in the length
            // test. Bytes after the last pixel are accepted.
            if (checkHeader(data) != 0 || HEADER_SIZE + static_cast<uint64_t>(width_) * height_ > n) return 1;
            // No copy is made, so the opened bytes must stay in place until decode is done.
            pixels_ = data + HEADER_SIZE;
            return 0;
        });
}

void FntCodec::decode(unsigned char* out) {
    if (!out || !pixels_) return;
    const uint64_t count = static_cast<uint64_t>(width_) * height_;
    for (uint64_t i = 0; i < count; ++i, out += 4) {
        out[0] = out[1] = out[2] = pixels_[i];
        out[3] = 255;
    }
}

int FntCodec::save(const unsigned char* pixels, int width, int height, SaveOptions* options) {
    if (!options || options->saveFormat != 0) return 1;
    // No larger than the reader takes, though the header has 16 bits.
    if (!pixels || width < 1 || height < 1 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE) return 1;
    uint32_t code, first, second;
    if (!parseCodeText(options->fntCode, &code, &first, &second)) return 1;

    const uint64_t count = static_cast<uint64_t>(width) * height;
    std::vector<unsigned char> file;
    if (!tryResize(file, HEADER_SIZE + count)) return 1;
    unsigned char* h = file.data();
    std::memcpy(h, MAGIC, sizeof MAGIC);
    // The code goes out as two halves, low one first: 0x12345678 is stored as 78 56 34 12, which
    // checkHeader reads back with le32.
    writeLe16(h + 8, code);
    writeLe16(h + 10, code >> 16);
    writeLe16(h + 16, width);
    writeLe16(h + 18, height);
    writeLe16(h + 20, first);
    writeLe16(h + 22, second);
    unsigned char* d = h + HEADER_SIZE;
    for (uint64_t i = 0; i < count; ++i, pixels += 4)
        d[i] = static_cast<unsigned char>(grayOf(pixels[2], pixels[1], pixels[0]));
    return storeSaveImage(file, options);
}
