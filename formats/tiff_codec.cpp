/*
 * Reads and writes TIFF through libtiff, which is given file paths here: open copies a memory
 * buffer to a temporary file, and save has the library fill a temporary file that then replaces
 * the target. readFile checks the tags, reads the strips into one zeroed buffer behind an optional
 * palette, and fills the members and PictureInfo last. decode needs no file any more; it picks a
 * converter by the photometric value, and the converters turn gray, palette, RGB, YCbCr or CMYK
 * samples into BGRA.
 */
#include "formats/tiff_codec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <tiffio.h>

#include "core/byte_order.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/sjis_string.h"
#include "formats/codec_support.h"
#include "formats/format_table.h"

namespace {

const int TIFF_MAX_SIDE = 32767;
// No codec libtiff reads here expands its data by more than about 1400 to 1
// (LZW); a picture needing more bytes than that from its file is refused
// before anything is allocated.
const uint64_t MAX_EXPANSION = 2048;

struct CompressionText {
    int code;
    const char* text;
};

// Two of these texts are never selected: no code of a stored file maps to them.
const CompressionText COMPRESSION_TEXTS[25] = {
    {2, "CCITT modified Huffman RLE"},
    {3, "CCITT T.4 (TIFF 6 name)"},
    {4, "CCITT T.6 (TIFF 6 name)"},
    {5, "Lempel-Ziv  & Welch"},
    {6, "!6.0 JPEG"},
    {7, "JPEG DCT compression"},
    {8, "Deflate compression, as recognized by Adobe"},
    {32766, "NeXT 2-bit RLE"},
    {32771, "#1 w/ word alignment"},
    {32773, "Macintosh RLE"},
    {32809, "ThunderScan RLE"},
    {32895, "IT8 CT w/padding"},
    {32896, "IT8 Linework RLE"},
    {32897, "IT8 Monochrome picture"},
    {32898, "IT8 Binary line art"},
    {32908, "Pixar companded 10bit LZW"},
    {32909, "Pixar companded 11bit ZIP"},
    {32946, "Deflate compression"},
    {32947, "Kodak DCS encoding"},
    {34661, "ISO JBIG"},
    {34676, "SGI Log Luminance RLE"},
    {34677, "SGI Log 24-bit packed"},
    {34712, "Leadtools JPEG2000"},
    {-1, "CCITT Group 3 fax encoding"},
    {-1, "CCITT Group 4 fax encoding"},
};

const char* compressionText(int code) {
    for (const CompressionText& c : COMPRESSION_TEXTS)
        if (c.code == code) return c.text;
    return "";
}

// Nothing libtiff reports reaches the user.
void silenceLibrary() {
    // Both handlers belong to the whole process, not to one open file, so they are set again
    // before each TIFFOpen here.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
}

// Cuts the fraction off instead of rounding: 240.9 gives 240. The limits are tested first because
// converting a double outside the byte range is undefined.
inline unsigned char clampByte(double v) {
    if (v < 0) return 0;
    if (v > 255) return 255;
    return static_cast<unsigned char>(v);
}

}  // namespace

TiffCodec::TiffCodec(PictureInfo* info, int describe)
    : CodecBase(info, describe), buffer_(nullptr), samples_(nullptr), palette_(nullptr), paletteBits_(0),
      bitsPerSample_(0), samplesPerPixel_(0), photometric_(0), planar_(1), width_(0), height_(0), scanline_(0) {}

// samples_ and palette_ point into buffer_, so this one call releases them too.
TiffCodec::~TiffCodec() { std::free(buffer_); }

// The old picture is dropped before the first test, so a failed open leaves no earlier pixels to
// decode.
int TiffCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    startOpen();
    std::free(buffer_);
    buffer_ = samples_ = nullptr;
    palette_ = nullptr;
    paletteBits_ = bitsPerSample_ = samplesPerPixel_ = 0;
    width_ = height_ = 0;
    int result = 1;
    if (path) {
        // The library reads the file itself, from its start only.
        if (offset != 0) return 1;
        result = readFile(path, fileSizeOf(path));
    } else {
        if (!buffer || size < 8) return 1;
        // Only what starts like a TIFF file goes through a temporary file.
        bool intel = buffer[0] == 'I' && buffer[1] == 'I' && buffer[3] == 0 && (buffer[2] == 42 || buffer[2] == 43);
        // The number beside the byte-order letters is 42 in classic TIFF and 43 in BigTIFF, itself
        // stored in that byte order.
        bool motorola = buffer[0] == 'M' && buffer[1] == 'M' && buffer[2] == 0 && (buffer[3] == 42 || buffer[3] == 43);
        if (!intel && !motorola) return 1;
        char name[PATH_SIZE];
        if (makeTempFileName("pre", name) != 0) return 1;
        if (replaceFileContents(name, buffer, static_cast<size_t>(size)) == 0)
            result = readFile(name, static_cast<uint64_t>(size));
        // Removed whether or not the read worked. By then readFile has closed the library's handle
        // and holds the samples in memory.
        deleteFile(name, 0);
    }
    return result == 0 ? acceptPicture(FORMAT_TIFF) : 1;
}

// ok carries the verdict from step to step, so that later checks are skipped after a failure and
// the handle is still closed. dataSize serves to limit the allocation. Tiled files end in a
// refusal, since libtiff does not read them as strips.
int TiffCodec::readFile(const char* path, uint64_t dataSize) {
    silenceLibrary();
    TIFF* tif = TIFFOpen(path, "r");
    if (!tif) return 1;
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = 0, planar = 1, compression = 0;
    int ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) &&
             width >= 1 && width <= TIFF_MAX_SIDE && height >= 1 && height <= TIFF_MAX_SIDE;
    if (ok) {
        // Missing tags mean one bit and one sample, the defaults of the TIFF standard. The
        // photometric tag has no default, so a file without it is refused.
        if (!TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps)) bps = 1;
        if (!TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp)) spp = 1;
        ok = (spp == 1 || spp == 3 || spp == 4) && TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    }
    // These tables belong to the library and are gone after TIFFClose, so they are copied below.
    // The bit depths allowed here bound the palette to 65536 entries.
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (ok && photometric == PHOTOMETRIC_PALETTE)
        ok = TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue &&
             (bps == 2 || bps == 4 || bps == 8 || bps == 16);

    // Bits per sample come from their tag; the library's row size must agree with them.
    const int planes = planar == PLANARCONFIG_SEPARATE ? spp : 1;
    // Bytes in one row of one plane, rounded up. Ten RGB pixels of 8 bits take 30 bytes
    // interleaved and 10 in separate planes; ten 4-bit palette pixels take 5. The decoders compute
    // addresses from this number, so a file for which libtiff expects another row size is refused.
    const uint64_t scanline = (static_cast<uint64_t>(width) * (planes == 1 ? spp : 1) * bps + 7) / 8;
    if (ok) ok = static_cast<uint64_t>(TIFFScanlineSize64(tif)) == scanline;

    const int bitsPerPixel = bps * spp;
    int colorModel = 0, channels = 0, alpha = 0, saveFormat = -1;
    char pixelFormat[48] = "";
    if (ok) {
        // colorModel stays 0 when a case breaks out early, and the test after the switch turns
        // that into a refusal.
        switch (photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            if (bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 &&
                bitsPerPixel != 24 && bitsPerPixel != 32)
                break;
            colorModel = COLOR_GRAY, channels = 1;
            if (bitsPerPixel <= 8)
                std::snprintf(pixelFormat, sizeof pixelFormat, "Gray (%d colors)", 1 << bitsPerPixel);
            else
                std::snprintf(pixelFormat, sizeof pixelFormat, "Gray (%d bit)", bitsPerPixel);
            break;
        case PHOTOMETRIC_RGB:
        case PHOTOMETRIC_YCBCR:
            if ((spp != 3 && spp != 4) || (bps != 8 && bps != 16 && bps != 24 && bps != 32)) break;
            colorModel = COLOR_RGB, channels = spp, alpha = spp == 4;
            saveFormat = bps == 8 ? (spp == 3 ? 1 : 2) : -1;
            if (spp == 3)
                std::snprintf(pixelFormat, sizeof pixelFormat, "%d:%d:%d RGB (%d bit)", bps, bps, bps, bitsPerPixel);
            else
                std::snprintf(pixelFormat, sizeof pixelFormat, "%d:%d:%d:%d RGBA (%d bit)", bps, bps, bps, bps,
                              bitsPerPixel);
            break;
        case PHOTOMETRIC_PALETTE:
            colorModel = COLOR_PALETTE, channels = 1;
            std::snprintf(pixelFormat, sizeof pixelFormat, "Palette RGB (%d colors)", 1 << bps);
            break;
        case PHOTOMETRIC_SEPARATED:
            // Four inks or nothing: the decoder reads C, M, Y and K per pixel.
            if (spp != 4 || (bps != 8 && bps != 16)) break;
            colorModel = COLOR_CMYK, channels = 4;
            std::snprintf(pixelFormat, sizeof pixelFormat, "%d:%d:%d:%d CMYK (%d bit)", bps, bps, bps, bps,
                          bitsPerPixel);
            break;
        default:
            break;
        }
        ok = colorModel != 0;
    }

    const uint64_t planeBytes = scanline * height;
    const uint64_t sampleBytes = planeBytes * planes;
    const size_t paletteBytes = photometric == PHOTOMETRIC_PALETTE ? (static_cast<size_t>(4) << bps) : 0;
    // A file of 1000 bytes may ask for at most 2024 times 2048, or 4145152, sample bytes. The
    // second test matters where size_t has 32 bits.
    if (ok) ok = sampleBytes <= (dataSize + 1024) * MAX_EXPANSION && sampleBytes + paletteBytes <= SIZE_MAX;
    // Zeroed, so that a strip that yields fewer bytes leaves zeros behind.
    if (ok) ok = (buffer_ = static_cast<unsigned char*>(std::calloc(1, static_cast<size_t>(sampleBytes) + paletteBytes))) != nullptr;
    if (!ok) {
        TIFFClose(tif);
        return 1;
    }
    // The palette lies first in the buffer, where the alignment calloc gives suits its uint32_t
    // entries, and the samples follow it.
    samples_ = buffer_ + paletteBytes;
    if (paletteBytes) {
        uint32_t* palette = reinterpret_cast<uint32_t*>(buffer_);
        // Colour map values have 16 bits, of which the high byte is kept: red 65535, green 32768
        // and blue 0 become 0xFF8000.
        for (size_t i = 0, n = static_cast<size_t>(1) << bps; i < n; ++i)
            palette[i] = static_cast<uint32_t>(red[i] >> 8) << 16 | static_cast<uint32_t>(green[i] >> 8) << 8 |
                         (blue[i] >> 8);
        palette_ = palette;
        paletteBits_ = bps;
    }

    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A missing tag yields a huge default that means one strip. Zero would keep the row loop below
    // from advancing, and the cap keeps its counter from wrapping.
    if (rowsPerStrip == 0 || rowsPerStrip > height) rowsPerStrip = height;
    for (int plane = 0; plane < planes && ok; ++plane) {
        for (uint32_t row = 0; row < height; row += rowsPerStrip) {
            // The last strip may be short: 100 rows in strips of 32 leave 4. Passing the size of
            // just these rows keeps libtiff inside their part of the buffer.
            uint32_t rows = height - row < rowsPerStrip ? height - row : rowsPerStrip;
            uint32_t strip = TIFFComputeStrip(tif, row, static_cast<uint16_t>(plane));
            unsigned char* at = samples_ + plane * planeBytes + row * scanline;
            if (TIFFReadEncodedStrip(tif, strip, at, static_cast<tmsize_t>(rows * scanline)) < 0) {
                ok = 0;
                break;
            }
        }
    }
    if (ok && describe_) {
        setInfoText(info_->pixelFormat, sizeof info_->pixelFormat, pixelFormat);
        if (TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression))
            setInfoText(info_->compression, sizeof info_->compression, compressionText(compression));
    }
    TIFFClose(tif);
    if (!ok) return 1;

    // Nothing can fail from here on. Until now width_ and height_ are still 0 from open, so after
    // an unreadable strip decode draws nothing although samples_ is set.
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    bitsPerSample_ = bps;
    samplesPerPixel_ = spp;
    photometric_ = photometric;
    planar_ = planar;
    scanline_ = static_cast<size_t>(scanline);
    info_->width = width_;
    info_->height = height_;
    info_->colorModel = colorModel;
    info_->channels = channels;
    info_->hasAlpha = alpha;
    info_->saveFormat = saveFormat;
    info_->bitsPerPixel = bitsPerPixel;
    return 0;
}

void TiffCodec::decodeGray(unsigned char* out) const {
    const int bits = bitsPerSample_ * samplesPerPixel_;
    const int bytes = bits / 8;
    for (int y = 0; y < height_; ++y) {
        const unsigned char* row = samples_ + scanline_ * y;
        unsigned char* d = out + static_cast<size_t>(width_) * 4 * y;
        for (int x = 0; x < width_; ++x, d += 4) {
            unsigned char v;
            // The leftmost pixel sits in the highest bits: the byte 0x1B holds the 2-bit values 0,
            // 1, 2 and 3 in that order, taken with shifts of 6, 4, 2 and 0.
            if (bits == 2)
                v = EXPAND_2BIT[row[x >> 2] >> (6 - 2 * (x & 3)) & 3];
            else if (bits == 4)
                v = EXPAND_4BIT[row[x >> 1] >> ((x & 1) ? 0 : 4) & 15];
            else
                v = row[static_cast<size_t>(x) * bytes + bytes - 1];  // the most significant byte
            // Here a stored 0 means white, so the scale is turned round after the expansion: 0
            // becomes 255.
            if (photometric_ == PHOTOMETRIC_MINISWHITE) v = static_cast<unsigned char>(255 - v);
            d[0] = d[1] = d[2] = v;
            d[3] = 255;
        }
    }
}

void TiffCodec::decodePalette(unsigned char* out) const {
    for (int y = 0; y < height_; ++y) {
        const unsigned char* row = samples_ + scanline_ * y;
        unsigned char* d = out + static_cast<size_t>(width_) * 4 * y;
        for (int x = 0; x < width_; ++x, d += 4) {
            unsigned int index;
            switch (paletteBits_) {
            case 2: index = row[x >> 2] >> (6 - 2 * (x & 3)) & 3; break;
            case 4: index = row[x >> 1] >> ((x & 1) ? 0 : 4) & 15; break;
            case 8: index = row[x]; break;
            default: index = readLe16(row + 2 * x); break;
            }
            // No range check is needed: an index of paletteBits_ bits cannot pass the 1 <<
            // paletteBits_ entries that readFile made.
            uint32_t c = palette_[index];
            d[0] = static_cast<unsigned char>(c);
            d[1] = static_cast<unsigned char>(c >> 8);
            d[2] = static_cast<unsigned char>(c >> 16);
            d[3] = 255;
        }
    }
}

void TiffCodec::decodeRgb(unsigned char* out) const {
    const int bytes = bitsPerSample_ / 8;
    const int spp = samplesPerPixel_;
    const size_t planeBytes = scanline_ * height_;
    for (int y = 0; y < height_; ++y) {
        unsigned char* d = out + static_cast<size_t>(width_) * 4 * y;
        for (int x = 0; x < width_; ++x, d += 4) {
            unsigned char v[4] = {0, 0, 0, 255};
            for (int s = 0; s < spp; ++s) {
                // Separate planes lie a whole plane apart, interleaved samples side by side. In
                // interleaved 16-bit RGB, green of pixel 2 starts at byte (2 * 3 + 1) * 2 = 14 of
                // its row, and byte 15 is kept, the high one in little-endian order.
                size_t at = planar_ == PLANARCONFIG_SEPARATE
                                ? planeBytes * s + scanline_ * y + static_cast<size_t>(x) * bytes
                                : scanline_ * y + (static_cast<size_t>(x) * spp + s) * bytes;
                v[s] = samples_[at + bytes - 1];
            }
            if (photometric_ == PHOTOMETRIC_YCBCR) {
                // Chroma is centred on 128. Luma 100 with Cb 128 and Cr 228 gives red 240.2, green
                // 28.61 and blue 100, stored as 240, 28 and 100.
                double luma = v[0], cb = v[1] - 128.0, cr = v[2] - 128.0;
                v[0] = clampByte(luma + 1.402 * cr);
                v[1] = clampByte(luma - 0.3441 * cb - 0.7139 * cr);
                v[2] = clampByte(luma + 1.7718 * cb);
            }
            d[0] = v[2];
            d[1] = v[1];
            d[2] = v[0];
            d[3] = v[3];
        }
    }
}

void TiffCodec::decodeCmyk(unsigned char* out) const {
    const int bytes = bitsPerSample_ / 8;
    const size_t planeBytes = scanline_ * height_;
    const uint64_t full = bytes == 1 ? 255 : 65535;
    for (int y = 0; y < height_; ++y) {
        unsigned char* d = out + static_cast<size_t>(width_) * 4 * y;
        for (int x = 0; x < width_; ++x, d += 4) {
            uint64_t ink[4];
            for (int s = 0; s < 4; ++s) {
                size_t at = planar_ == PLANARCONFIG_SEPARATE
                                ? planeBytes * s + scanline_ * y + static_cast<size_t>(x) * bytes
                                : scanline_ * y + (static_cast<size_t>(x) * 4 + s) * bytes;
                ink[s] = bytes == 1 ? samples_[at] : readLe16(samples_ + at);
            }
            int shift = bytes == 1 ? 0 : 8;
            // What an ink leaves of the light is scaled by what black leaves: 8-bit cyan 55 and
            // black 155 give 200 * 100 / 255 = 78 for red. With 16-bit inks the quotient still has
            // 16 bits, and the shift keeps its high byte.
            d[2] = static_cast<unsigned char>(((full - ink[0]) * (full - ink[3]) / full) >> shift);
            d[1] = static_cast<unsigned char>(((full - ink[1]) * (full - ink[3]) / full) >> shift);
            d[0] = static_cast<unsigned char>(((full - ink[2]) * (full - ink[3]) / full) >> shift);
            d[3] = 255;
        }
    }
}

void TiffCodec::decode(unsigned char* out) {
    if (!samples_ || !out) return;
    switch (photometric_) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: decodeGray(out); break;
    case PHOTOMETRIC_PALETTE: decodePalette(out); break;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR: decodeRgb(out); break;
    case PHOTOMETRIC_SEPARATED: decodeCmyk(out); break;
    default: break;
    }
}

int TiffCodec::save(const unsigned char* pixels, int width, int height, SaveOptions* options) {
    // Saving to memory is refused, since the library is given a path to write to.
    if (!options || !pixels || options->toMemory) return 1;
    if (options->saveFormat < 0 || options->saveFormat > 2) return 1;
    if (width < 1 || width > TIFF_MAX_SIDE || height < 1 || height > TIFF_MAX_SIDE || !options->path[0]) return 1;
    const int spp = options->saveFormat == 0 ? 1 : options->saveFormat == 1 ? 3 : 4;
    const size_t count = static_cast<size_t>(width) * height;
    unsigned char* samples = static_cast<unsigned char*>(std::malloc(count * spp));
    if (!samples) return 1;
    const unsigned char* p = pixels;
    unsigned char* s = samples;
    for (size_t i = 0; i < count; ++i, p += 4) {
        if (spp == 1) {
            *s++ = static_cast<unsigned char>(grayOf(p[2], p[1], p[0]));
            continue;
        }
        *s++ = p[2];
        *s++ = p[1];
        *s++ = p[0];
        if (spp == 4) *s++ = p[3];
    }

    // The library writes a temporary file that takes the target's place once
    // complete; its creation makes the target's missing folders, as every
    // other writer's does.
    FileReplacement out(options->path);
    silenceLibrary();
    // A failed create skips TIFFOpen, so both failures leave through the one exit that frees the
    // samples.
    TIFF* tif = out.create() == 0 ? TIFFOpen(out.temporaryPath(), "w") : nullptr;
    if (!tif) {
        std::free(samples);
        return 1;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_DEFLATE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spp == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    // The tags above must be set by now, as libtiff sizes the strip from them. With no
    // rows-per-strip tag the whole picture counts as one strip, so strip 0 takes all the samples.
    tmsize_t written = TIFFWriteEncodedStrip(tif, 0, samples, static_cast<tmsize_t>(count * spp));
    // The directory goes out only now, and the close would not say that it failed.
    int flushed = written > 0 ? TIFFFlush(tif) : 0;
    TIFFClose(tif);
    std::free(samples);
    // commit comes after TIFFClose, so the temporary file is complete and no longer open when it
    // replaces the target; a failed write or flush returns 1 without it.
    return flushed ? out.commit() : 1;
}
