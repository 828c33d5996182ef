/*
 * Reads and writes PIC pictures whose rows are stored as red, green, blue triples, followed by the
 * row's alpha bytes when there are any. On reading, checkHeader fills the fields, then open's
 * check sets pixels_ and has checkData prove every row complete; decode relies on that and walks
 * the same bytes again. On writing, save builds the whole file in memory and passes each row
 * through encodeRle when run-length coding is asked for. The encoder starts new packets for each
 * row and for its alpha, as the decoder expects.
 */
#include "formats/pic_codec.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/file_system.h"
#include "formats/codec_support.h"
#include "formats/format_table.h"

namespace {

const int PIC_MAX_SIDE = 32767;
const unsigned char PIC_MAGIC[4] = {0x53, 0x80, 0xF6, 0x34};

// Pixels of one channel packet, compared and written as 1 or 3 bytes.
struct PixelRow {
    const unsigned char* bgra;
    int alpha;
    // Packs a colour with red on top: the bytes 10 20 30 (hex, blue first) give 302010. One number
    // per pixel lets a run be found with a single compare, and alpha is left out of colour values
    // so that it can't break a colour run.
    unsigned value(int x) const {
        const unsigned char* p = bgra + 4 * x;
        return alpha ? p[3] : static_cast<unsigned>(p[2]) << 16 | p[1] << 8 | p[0];
    }
};

unsigned char* putPixel(unsigned char* out, unsigned v, int alpha) {
    if (alpha) {
        *out++ = static_cast<unsigned char>(v);
    } else {
        *out++ = static_cast<unsigned char>(v >> 16);
        *out++ = static_cast<unsigned char>(v >> 8);
        *out++ = static_cast<unsigned char>(v);
    }
    return out;
}

// Runs of 2 to 127 fit the count byte as 129 to 254. Longer ones take 128 and a 16-bit big-endian
// count: 300 becomes 80 01 2C (hex) before the pixel. save limits a row to 32767 pixels, so the
// count fits.
unsigned char* putRun(unsigned char* out, int n, unsigned v, int alpha) {
    if (n <= 127) {
        *out++ = static_cast<unsigned char>(n + 127);
    } else {
        *out++ = 128;
        writeBe16(out, static_cast<uint32_t>(n));
        out += 2;
    }
    return putPixel(out, v, alpha);
}

// n must be 1 to 128: it is stored as n - 1, and a byte of 128 or more would be read as a run.
unsigned char* putLiteral(unsigned char* out, const unsigned* list, int n, int alpha) {
    *out++ = static_cast<unsigned char>(n - 1);
    for (int i = 0; i < n; ++i) out = putPixel(out, list[i], alpha);
    return out;
}

// n counts the pending pixels; run says whether they are all equal and means something only from n
// = 2. In a run only list[0] is used, otherwise list holds them all. The row A A A B C C gives a
// run of three A (count byte 130), a literal B (0) and a run of two C (129).
unsigned char* encodePackets(unsigned char* out, const PixelRow& row, int width) {
    unsigned list[128];
    int n = 0, run = 0;
    for (int x = 0; x < width; ++x) {
        unsigned p = row.value(x);
        if (n == 0) {
            list[0] = p;
            n = 1;
        } else if (n == 1) {
            run = p == list[0];
            if (!run) list[1] = p;
            n = 2;
        } else if (run) {
            if (p == list[0]) {
                ++n;
            } else {
                out = putRun(out, n, list[0], row.alpha);
                list[0] = p;
                n = 1;
            }
        } else if (p != list[n - 1]) {
            list[n++] = p;
            // A full list is written at once: 128 is both its size and the most a literal packet
            // can hold. With n = 0 the next pixel starts afresh.
            if (n == 128) {
                out = putLiteral(out, list, 128, row.alpha);
                n = 0;
            }
        } else {
            // The last listed pixel and this one start a run.
            out = putLiteral(out, list, n - 1, row.alpha);
            list[0] = p;
            n = 2;
            run = 1;
        }
    }
    // When n is 1, run may be left over from a finished run, so n is tested too and the single
    // pixel goes out as a literal. With n = 0 nothing is pending.
    if (n >= 2 && run)
        out = putRun(out, n, list[0], row.alpha);
    else if (n > 0)
        out = putLiteral(out, list, n, row.alpha);
    return out;
}

}  // namespace

// Count bytes below 128 announce c + 1 separate pixels, 129 to 255 repeat one pixel c - 127 times,
// and 128 puts the count in the next two bytes. Each packet moves the reader on, so even a zero
// count can't stall the loop.
long decodePicRle(unsigned char* out, const unsigned char* in, size_t inSize, int bytesPerPixel, int pixels) {
    ByteReader r(in, inSize);
    int done = 0;
    while (done < pixels) {
        int c = r.u8();
        if (r.failed()) return -1;
        if (c < 128) {
            // The whole packet is consumed even if the row fills up midway, so the returned
            // position is where the next packet starts.
            const unsigned char* literal = r.take(static_cast<uint64_t>(c + 1) * bytesPerPixel);
            if (!literal) return -1;
            for (int i = 0; i <= c && done < pixels; ++i, ++done)
                if (out) std::memcpy(out + done * bytesPerPixel, literal + i * bytesPerPixel, bytesPerPixel);
        } else {
            int n = c == 128 ? r.be16() : c - 127;
            const unsigned char* pixel = r.take(bytesPerPixel);
            if (!pixel) return -1;
            for (int i = 0; i < n && done < pixels; ++i, ++done)
                if (out) std::memcpy(out + done * bytesPerPixel, pixel, bytesPerPixel);
        }
    }
    return static_cast<long>(r.pos());
}

PicCodec::PicCodec(PictureInfo* info, int describe)
    : CodecBase(info, describe), pixels_(nullptr), pixelBytes_(0), compression_(0), width_(0), height_(0),
      withAlpha_(0) {}

PicCodec::~PicCodec() {}

int PicCodec::checkHeader(const unsigned char* data, size_t size) {
    ByteReader r(data, size);
    const unsigned char* magic = r.take(4);
    r.skip(84);
    const unsigned char* pict = r.take(4);
    int width = r.be16(), height = r.be16();
    r.skip(4);
    int fields = r.be16();
    r.skip(2);
    int chained = r.u8(), bits = r.u8(), compression = r.u8(), mask = r.u8();
    // failed() comes first: in short data magic and pict may be null, and memcmp must not see
    // them.
    if (r.failed() || std::memcmp(magic, PIC_MAGIC, 4) != 0 || std::memcmp(pict, "PICT", 4) != 0) return 1;
    if (width < 1 || width > PIC_MAX_SIDE || height < 1 || height > PIC_MAX_SIDE || fields != 3 || bits != 8)
        return 1;
    if (chained) {
        int chained2 = r.u8(), bits2 = r.u8(), compression2 = r.u8(), mask2 = r.u8();
        if (r.failed() || chained2 || bits2 != 8 || compression2 != compression) return 1;
        // Colour (E0 hex) and alpha (10 hex) in two packets join to F0, which turns on withAlpha_.
        mask |= mask2;
    }
    if ((compression != 0 && compression != 2) || (mask != 0xE0 && mask != 0xF0)) return 1;

    width_ = width;
    height_ = height;
    compression_ = compression;
    withAlpha_ = mask == 0xF0;
    info_->width = width;
    info_->height = height;
    info_->colorModel = COLOR_RGB;
    info_->saveFormat = withAlpha_ ? 1 : 0;
    info_->channels = withAlpha_ ? 4 : 3;
    info_->hasAlpha = withAlpha_;
    info_->bitsPerPixel = info_->channels * 8;
    if (describe_) {
        setInfoText(info_->pixelFormat, sizeof info_->pixelFormat,
                    withAlpha_ ? "8:8:8:8 RGB (32 bit)" : "8:8:8 RGB (24 bit)");
        setInfoText(info_->compression, sizeof info_->compression, compression ? "Mixed Run-Length Encoded" : "");
    }
    return 0;
}

int PicCodec::loadFile(const char* path) {
    // The header first: only a picture of this format is read whole.
    if (readWholeFile(path, image_, 0, 112) != 0 || checkHeader(image_.data(), image_.size()) != 0) return 1;
    return readWholeFile(path, image_);
}

// Every row's data must be there: raw pictures by their size, run-length ones
// by walking their packets once.
int PicCodec::checkData() {
    uint64_t w = static_cast<uint64_t>(width_), h = static_cast<uint64_t>(height_);
    // The sides are 64-bit because 32767 x 32767 x 4 passes 32 bits.
    if (!compression_) return pixelBytes_ >= w * h * (withAlpha_ ? 4 : 3) ? 0 : 1;
    size_t pos = 0;
    for (int y = 0; y < height_; ++y) {
        for (int pass = 0; pass <= withAlpha_; ++pass) {
            // Pass 0 walks the row's colour packets, pass 1 its alpha packets. Rows have no stored
            // length, so each walk starts where the one before ended.
            long used = decodePicRle(nullptr, pixels_ + pos, pixelBytes_ - pos, pass ? 1 : 3, width_);
            if (used < 0) return 1;
            pos += static_cast<size_t>(used);
        }
    }
    return 0;
}

int PicCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    pixels_ = nullptr;
    pixelBytes_ = 0;
    // The picture is read from the start of the file whatever the offset.
    return openPicture(
        FORMAT_PIC, path, buffer, 0, size, 0, [this](const char* file, unsigned int) { return loadFile(file); },
        [this](const unsigned char* data, size_t n) {
            if (checkHeader(data, n) != 0) return 1;
            size_t start = withAlpha_ ? 112 : 108;
            if (n < start) return 1;
            // checkData reads through pixels_, so it is set before the check and cleared again on
            // failure, which makes a later decode return without writing.
            pixels_ = data + start;
            pixelBytes_ = n - start;
            if (checkData() == 0) return 0;
            pixels_ = nullptr;
            return 1;
        });
}

void PicCodec::decode(unsigned char* out) {
    if (!out || !pixels_) return;
    std::vector<unsigned char> rgb(static_cast<size_t>(width_) * 3), alpha(static_cast<size_t>(width_));
    size_t pos = 0;
    for (int y = 0; y < height_; ++y) {
        if (compression_) {
            long used = decodePicRle(rgb.data(), pixels_ + pos, pixelBytes_ - pos, 3, width_);
            // checkData accepted these same packets, so a row is not expected to fail here; if one
            // did, pos would stay where it is.
            pos += used > 0 ? static_cast<size_t>(used) : 0;
            if (withAlpha_) {
                used = decodePicRle(alpha.data(), pixels_ + pos, pixelBytes_ - pos, 1, width_);
                pos += used > 0 ? static_cast<size_t>(used) : 0;
            }
        } else {
            std::memcpy(rgb.data(), pixels_ + pos, rgb.size());
            pos += rgb.size();
            if (withAlpha_) {
                std::memcpy(alpha.data(), pixels_ + pos, alpha.size());
                pos += alpha.size();
            }
        }
        unsigned char* p = out + static_cast<size_t>(width_) * 4 * y;
        for (int x = 0; x < width_; ++x, p += 4) {
            p[0] = rgb[3 * x + 2];
            p[1] = rgb[3 * x + 1];
            p[2] = rgb[3 * x];
            p[3] = withAlpha_ ? alpha[x] : 255;
        }
    }
}

// With alpha, out needs room for 6 bytes per pixel: a colour literal costs up to 1 + 3 and an
// alpha literal up to 1 + 1.
size_t PicCodec::encodeRle(unsigned char* out, const unsigned char* row, int width, int withAlpha) {
    unsigned char* end = encodePackets(out, PixelRow{row, 0}, width);
    if (withAlpha) end = encodePackets(end, PixelRow{row, 1}, width);
    return static_cast<size_t>(end - out);
}

int PicCodec::save(const unsigned char* pixels, int width, int height, SaveOptions* options) {
    if (!options || options->saveFormat < 0 || options->saveFormat > 1) return 1;
    // No larger than the reader takes, though the header has 16 bits.
    if (!pixels || width < 1 || height < 1 || width > PIC_MAX_SIDE || height > PIC_MAX_SIDE) return 1;
    if (!options->toMemory && !options->path[0]) return 1;
    int withAlpha = options->saveFormat == 1;
    int compression = options->option ? 2 : 0;
    size_t start = withAlpha ? 112 : 108;

    std::vector<unsigned char> file(start, 0);
    unsigned char* h = file.data();
    std::memcpy(h, PIC_MAGIC, 4);
    std::memcpy(h + 88, "PICT", 4);
    writeBe16(h + 92, width);
    writeBe16(h + 94, height);
    writeBe16(h + 100, 3);
    // The first byte tells checkHeader that another packet follows, so it is 1 only with alpha.
    // Both packets must carry the same compression, or checkHeader refuses the file.
    const unsigned char first[4] = {static_cast<unsigned char>(withAlpha), 8, static_cast<unsigned char>(compression),
                                    0xE0};
    std::memcpy(h + 104, first, 4);
    if (withAlpha) {
        const unsigned char second[4] = {0, 8, static_cast<unsigned char>(compression), 0x10};
        std::memcpy(h + 108, second, 4);
    }

    size_t rowBytes = static_cast<size_t>(width) * 4;
    if (compression) {
        // Worst case per pixel: its bytes plus one count byte, per packet kind.
        std::vector<unsigned char> packed(static_cast<size_t>(width) * 6 + 16);
        for (int y = 0; y < height; ++y) {
            size_t n = encodeRle(packed.data(), pixels + rowBytes * y, width, withAlpha);
            file.insert(file.end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(n));
        }
    } else {
        file.reserve(start + static_cast<size_t>(width) * height * (withAlpha ? 4 : 3));
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = pixels + rowBytes * y;
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = row + 4 * x;
                file.push_back(p[2]);
                file.push_back(p[1]);
                file.push_back(p[0]);
            }
            if (withAlpha)
                for (int x = 0; x < width; ++x) file.push_back(row[4 * x + 3]);
        }
    }

    return storeSaveImage(file, options);
}
