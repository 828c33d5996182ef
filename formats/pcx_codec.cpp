/*
 * Reads PCX pictures into four-byte blue, green, red, alpha pixels and writes such pixels as raw
 * three-plane files. On opening, the header check fills the size and layout fields, then
 * locatePixels points into the bytes it is given and proves that enough pixel data is there.
 * decode relies on both and checks no bounds of its own, so it needs a successful open first.
 * Those bytes must stay in place until decoding is done, since only pointers to them are kept.
 */
#include "formats/pcx_codec.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/file_system.h"
#include "formats/codec_support.h"
#include "formats/format_table.h"

namespace {

const int HEADER_SIZE = 128;
const int PALETTE_SIZE = 768;

}  // namespace

PcxCodec::PcxCodec(PictureInfo* info, int describe)
    : CodecBase(info, describe), pixels_(nullptr),
      pixelBytes_(0), palette_(nullptr), paletteBytes_(0), planeBytes_(0), rle_(0),
      bytesPerLine_(0), planes_(0), width_(0), height_(0) {}

// Returns 1 for a picture that can't be read. loadFile runs this on the header alone and open's
// check runs it again on the data, so it may touch only the first 128 bytes.
int PcxCodec::checkHeader(const unsigned char* h) {
    ByteReader r(h, HEADER_SIZE);
    int manufacturer = r.u8();
    int version = r.u8();
    int encoding = r.u8();
    int bits = r.u8();
    int xmin = r.le16(), ymin = r.le16(), xmax = r.le16(), ymax = r.le16();
    r.seek(65);
    planes_ = r.u8();
    bytesPerLine_ = r.le16();
    if (manufacturer != 10 || version == 1 || version > 5 || encoding > 1) return 1;
    width_ = xmax - xmin + 1;
    height_ = ymax - ymin + 1;
    if (width_ < 1 || width_ > 32767 || height_ < 1 || height_ > 32767) return 1;
    // A row shorter than the picture would be read from the next row or past the data.
    if (bytesPerLine_ == 0 || bytesPerLine_ < width_) return 1;
    bool palette = bits == 8 && planes_ == 1 && version == 5;
    bool rgb = bits == 8 && planes_ == 3;
    if (!palette && !rgb) return 1;
    rle_ = encoding;
    paletteBytes_ = palette ? PALETTE_SIZE : 0;
    // Kept in 64 bits because three planes of 65535 x 32767 bytes pass the 32-bit range.
    planeBytes_ = static_cast<uint64_t>(bytesPerLine_) * height_;

    PictureInfo* in = info_;
    in->width = width_;
    in->height = height_;
    in->bitsPerPixel = bits * planes_;
    in->channels = planes_;
    in->hasAlpha = 0;
    in->colorModel = palette ? COLOR_PALETTE : COLOR_RGB;
    in->saveFormat = palette ? -1 : 0;
    if (describe_) {
        setInfoText(in->pixelFormat, sizeof in->pixelFormat,
                    palette ? "Palette RGB (256 colors)" : formatSaveFormat(FORMAT_PCX, 0, nullptr));
        setInfoText(in->compression, sizeof in->compression, rle_ ? "Run-Length Encoded" : "");
    }
    return 0;
}

int PcxCodec::locatePixels(const unsigned char* data, size_t size) {
    // The palette of an 8-bit picture is the last 768 bytes of the data, and
    // the pixels end before it.
    uint64_t pixelEnd = size;
    if (paletteBytes_) {
        if (size < HEADER_SIZE + paletteBytes_) return 1;
        pixelEnd = size - paletteBytes_;
        palette_ = data + pixelEnd;
    }
    uint64_t rawSize = planeBytes_ * planes_;
    if (!rle_ && HEADER_SIZE + rawSize > pixelEnd) return 1;
    pixels_ = data + HEADER_SIZE;
    // Run-length data has no stored length, so all bytes up to the palette or the end count as
    // input; the dry run below shows whether they fill the picture.
    pixelBytes_ = static_cast<size_t>(rle_ ? pixelEnd - HEADER_SIZE : rawSize);
    if (rle_ && !expandRle(nullptr)) return 1;
    return 0;
}

int PcxCodec::loadFile(const char* path, unsigned int offset) {
    // One byte past the header is asked for, so a file that ends with its header is refused.
    // checkHeader then sets rle_ and paletteBytes_, which decide how much the second read needs.
    if (readWholeFile(path, image_, offset, HEADER_SIZE + 1) != 0 || image_.size() <= static_cast<size_t>(HEADER_SIZE))
        return 1;
    if (checkHeader(image_.data()) != 0) return 1;
    // Raw 24-bit pictures end with their pixels; the others need the file's
    // end, where the palette is.
    uint64_t wanted = UINT64_MAX;
    // With 100 bytes per line and 50 rows this is 128 + 5000 x 3 = 15128 bytes.
    if (!rle_ && !paletteBytes_) wanted = HEADER_SIZE + planeBytes_ * planes_;
    return readWholeFile(path, image_, offset, wanted);
}

int PcxCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    pixels_ = nullptr;
    palette_ = nullptr;
    return openPicture(
        FORMAT_PCX, path, buffer, offset, size, HEADER_SIZE,
        [this](const char* file, unsigned int at) { return loadFile(file, at); },
        [this](const unsigned char* data, size_t n) { return checkHeader(data) != 0 || locatePixels(data, n) != 0; });
}

// A byte with its top two bits set holds a count in the low six, and the next byte is the value:
// C5 20 (hex) gives five bytes of 20. Other bytes stand for themselves. Only the grand total ends
// the loop, so a run may cross into the next plane or row. A count of zero uses up its two bytes
// and adds nothing.
bool PcxCodec::expandRle(unsigned char* out) const {
    const uint64_t total = planeBytes_ * planes_;
    const unsigned char* src = pixels_;
    const size_t length = pixelBytes_;
    size_t i = 0;
    uint64_t done = 0;
    while (done < total) {
        if (i >= length) return false;
        int b = src[i++];
        if ((b & 0xC0) == 0xC0) {
            if (i >= length) return false;
            uint64_t count = b & 0x3F;
            if (count > total - done) count = total - done;  // runs may not overrun the picture
            if (out) std::memset(out + done, src[i], static_cast<size_t>(count));
            ++i;
            done += count;
        } else {
            if (out) out[done] = static_cast<unsigned char>(b);
            ++done;
        }
    }
    return true;
}

void PcxCodec::decode(unsigned char* out) {
    if (!out || !pixels_) return;
    const uint64_t pixelCount = static_cast<uint64_t>(width_) * height_;
    const unsigned char* src = pixels_;
    std::vector<unsigned char> expanded;
    if (rle_) {
        if (!tryResize(expanded, planeBytes_ * planes_)) {
            std::memset(out, 0, static_cast<size_t>(pixelCount * 4));
            return;
        }
        // The result can be ignored: locatePixels already followed the same bytes to the end.
        expandRle(expanded.data());
        src = expanded.data();
    }
    const uint64_t rowBytes = static_cast<uint64_t>(bytesPerLine_) * planes_;
    for (int y = 0; y < height_; ++y) {
        const unsigned char* row = src + y * rowBytes;
        unsigned char* p = out + static_cast<uint64_t>(y) * width_ * 4;
        for (int x = 0; x < width_; ++x, p += 4) {
            if (planes_ == 1) {
                // Any index stays inside the palette: 3 x 255 + 2 = 767, its last byte.
                const unsigned char* c = palette_ + 3 * row[x];
                p[0] = c[2];
                p[1] = c[1];
                p[2] = c[0];
            } else {
                // Each row holds its red, green and blue planes in turn, bytesPerLine_ apart;
                // padding past width_ is skipped.
                p[0] = row[2 * bytesPerLine_ + x];
                p[1] = row[bytesPerLine_ + x];
                p[2] = row[x];
            }
            p[3] = 255;
        }
    }
}

int PcxCodec::save(const unsigned char* pixels, int width, int height, SaveOptions* options) {
    if (!options || options->saveFormat != 0) return 1;
    // No larger than the reader takes, though the header has 16 bits.
    if (!pixels || width < 1 || height < 1 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE) return 1;
    std::vector<unsigned char> file;
    if (!tryResize(file, HEADER_SIZE + 3 * static_cast<uint64_t>(width) * height)) return 1;
    unsigned char* h = file.data();
    h[0] = 10;
    h[1] = 5;
    h[2] = 0;
    h[3] = 8;
    // The last column and row are stored, not the size: 640 becomes 639, and checkHeader adds the
    // 1 back.
    writeLe16(h + 8, static_cast<uint32_t>(width - 1));
    writeLe16(h + 10, static_cast<uint32_t>(height - 1));
    h[65] = 3;
    writeLe16(h + 66, static_cast<uint32_t>(width));
    unsigned char* d = h + HEADER_SIZE;
    for (int y = 0; y < height; ++y) {
        const unsigned char* s = pixels + static_cast<uint64_t>(y) * width * 4;
        // Source offsets 2, 1 and 0 give the red, green and blue planes in that order.
        for (int plane = 0; plane < 3; ++plane)
            for (int x = 0; x < width; ++x) *d++ = s[4 * x + 2 - plane];
    }
    return storeSaveImage(file, options);
}
