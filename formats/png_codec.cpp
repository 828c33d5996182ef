/*
 * Decodes a PNG in memory to packed rows, expands them to 32-bit B, G, R, A pixels on request, and
 * encodes such pixels into a new PNG. open clears the previous picture and hands loadFile and
 * readImage to openPicture; readImage leaves one block, owned_, with the palette in front of the
 * rows. decode only reads that block and info_, so it needs a successful open first and can be
 * repeated. save uses none of this state: it builds the file in a growing memory block. Libpng
 * errors come back through a setjmp in readImage or save, which then release what they hold.
 */
#include "formats/png_codec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "formats/codec_support.h"
#include "formats/format_table.h"

namespace {

// Largest side that readImage and save accept. At four bytes a pixel the largest picture takes
// 32767 * 32767 * 4 = 4294705156 bytes, which still fits an unsigned 32-bit size.
const int PNG_MAX_SIDE = 32767;
const int PALETTE_BYTES = 256 * 4;
// Deflate expands at most about 1032 to 1; a picture that would need more
// bytes than its data can hold is refused before anything is allocated.
const uint64_t MAX_EXPANSION = 2064;

struct PngCursor {
    const unsigned char* next;
    const unsigned char* end;
};

// A growing block for the written file.
struct PngSink {
    unsigned char* data;
    size_t size;
    size_t capacity;
};

}  // namespace

// libpng's callbacks. A libpng error long-jumps to the target set in the
// function that owns the structures; no frame in between owns an object with
// a destructor.
static void pngReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    PngCursor* cursor = static_cast<PngCursor*>(png_get_io_ptr(png));
    // The request is compared with the bytes left, so no pointer past end is formed. png_error
    // does not return, so truncated data never reaches the copy.
    if (count > static_cast<size_t>(cursor->end - cursor->next)) png_error(png, "read past the end of the data");
    std::memcpy(out, cursor->next, count);
    cursor->next += count;
}

static void pngWriteToMemory(png_structp png, png_bytep in, png_size_t count) {
    PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (count > sink->capacity - sink->size) {
        // Doubles from 64 KB until the request fits: an empty sink asked for 70000 bytes goes from
        // 65536 to 131072.
        size_t capacity = sink->capacity ? sink->capacity * 2 : 65536;
        while (capacity - sink->size < count) capacity *= 2;
        unsigned char* grown = static_cast<unsigned char*>(std::realloc(sink->data, capacity));
        // A failed realloc leaves the old block alive and sink->data still points to it, so save
        // can free it after the jump.
        if (!grown) png_error(png, "out of memory");
        sink->data = grown;
        sink->capacity = capacity;
    }
    std::memcpy(sink->data + sink->size, in, count);
    sink->size += count;
}

// Passing null instead would make libpng fall back on its own flush, which takes the io pointer
// for a FILE.
static void pngFlushNothing(png_structp) {}

// Nothing libpng says reaches the user; its errors end the operation.
static void pngErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void pngSilentWarning(png_structp, png_const_charp) {}

PngCodec::PngCodec(PictureInfo* info, int describe)
    : CodecBase(info, describe), owned_(nullptr), rows_(nullptr), palette_(nullptr), paletteCount_(0),
      scaledDepth_(0), rowBytes_(0), rowPointers_(nullptr) {}

PngCodec::~PngCodec() {
    std::free(owned_);
    std::free(rowPointers_);
}

int PngCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    // The old picture goes before the new one is tried, so after a failed open rows_ is null and
    // decode does nothing.
    std::free(owned_);
    owned_ = rows_ = nullptr;
    palette_ = nullptr;
    paletteCount_ = scaledDepth_ = 0;
    rowBytes_ = 0;
    int result = openPicture(
        FORMAT_PNG, path, buffer, offset, size, 0, [this](const char* file, unsigned int at) { return loadFile(file, at); },
        [this](const unsigned char* data, size_t n) { return readImage(data, n); });
    // The picture is decoded whole: its file bytes are not needed any more.
    std::vector<unsigned char>().swap(image_);
    return result;
}

int PngCodec::loadFile(const char* path, unsigned int offset) {
    // The signature first: only a PNG file is read whole.
    if (readWholeFile(path, image_, offset, 4) != 0 || image_.size() != 4 || png_sig_cmp(image_.data(), 0, 4) != 0)
        return 1;
    return readWholeFile(path, image_, offset);
}

int PngCodec::readImage(const unsigned char* data, size_t size) {
    if (size <= 3 || png_sig_cmp(const_cast<unsigned char*>(data), 0, 4) != 0) return 1;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorExit, pngSilentWarning);
    if (!png) return 1;
    png_infop pngInfo = png_create_info_struct(png);
    if (!pngInfo) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 1;
    }
    PngCursor cursor = {data, data + size};
    // Errors in the libpng calls below land here, wherever they occur. The cleanup relies on
    // members, which keep their current values across the jump; a local changed after setjmp could
    // be indeterminate. Pointers not yet allocated are null, and free ignores them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &pngInfo, nullptr);
        std::free(rowPointers_);
        rowPointers_ = nullptr;
        std::free(owned_);
        owned_ = rows_ = nullptr;
        palette_ = nullptr;
        return 1;
    }
    png_set_read_fn(png, &cursor, pngReadFromMemory);
    png_read_info(png, pngInfo);

    // Gamma for a 2.2 screen; an sRGB chunk, or no gAMA chunk, means 0.45455.
    double fileGamma = 0.45455;
    int intent = 0;
    double stored = 0;
    // An sRGB chunk wins over gAMA. A sample between 0 and 1 is raised to 1 / (2.2 * fileGamma):
    // 0.45455 gives an exponent of 1 and leaves it alone, while a stored 1.0 gives 0.4545 and
    // lifts 0.5 to about 0.73.
    if (!png_get_sRGB(png, pngInfo, &intent) && png_get_gAMA(png, pngInfo, &stored)) fileGamma = stored;
    png_set_gamma(png, 2.2, fileGamma);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0, compression = 0, filter = 0;
    png_get_IHDR(png, pngInfo, &width, &height, &depth, &colorType, &interlace, &compression, &filter);
    if (width < 1 || width > PNG_MAX_SIDE || height < 1 || height > PNG_MAX_SIDE) {
        png_destroy_read_struct(&png, &pngInfo, nullptr);
        return 1;
    }
    int colorModel = 0, channels = 0, alpha = 0, saveFormat = -1;
    char pixelFormat[48] = "";
    // A colorModel still 0 after the switch means the colour type or depth was refused. Gray
    // without alpha is treated as a palette picture, so rows of 1 to 8 bits a pixel stay packed.
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        colorModel = COLOR_PALETTE, channels = 1;
        std::snprintf(pixelFormat, sizeof pixelFormat, "Palette %s (%d colors)", "Gray", 1 << depth);
        break;
    case PNG_COLOR_TYPE_RGB:
        if (depth != 8 && depth != 16) break;
        // saveFormat uses the values save takes: 0 for three channels, 1 for four. 16-bit pictures
        // get -1, as save writes 8-bit samples only.
        colorModel = COLOR_RGB, channels = 3, saveFormat = depth == 8 ? 0 : -1;
        std::snprintf(pixelFormat, sizeof pixelFormat, "%s", depth == 8 ? "8:8:8 RGB (24 bit)" : "16:16:16 RGB (48 bit)");
        break;
    case PNG_COLOR_TYPE_PALETTE:
        if (depth > 8) break;
        colorModel = COLOR_PALETTE, channels = 1;
        std::snprintf(pixelFormat, sizeof pixelFormat, "Palette %s (%d colors)", "RGB", 1 << depth);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        colorModel = COLOR_GRAY, channels = 2, alpha = 1;
        std::snprintf(pixelFormat, sizeof pixelFormat, "Gray Alpha (%d colors)", 1 << depth);
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        colorModel = COLOR_RGB, channels = 4, alpha = 1, saveFormat = depth == 8 ? 1 : -1;
        std::snprintf(pixelFormat, sizeof pixelFormat, "%s",
                      depth == 8 ? "8:8:8:8 ARGB (32 bit)" : "16:16:16:16 ARGB (64 bit)");
        break;
    default:
        break;
    }
    if (!colorModel || depth < 1 || depth > 16) {
        png_destroy_read_struct(&png, &pngInfo, nullptr);
        return 1;
    }
    // The stored rows (with their filter bytes) must fit what the data can expand to.
    uint64_t storedRow = (static_cast<uint64_t>(width) * channels * depth + 7) / 8 + 1;
    // A row of 1000 RGB pixels at 8 bits counts (24000 + 7) / 8 + 1 = 3001 bytes. With 100 bytes
    // of data the limit is 1124 * 2064 = 2319936, so 773 such rows pass and 774 do not.
    if (storedRow * height > (static_cast<uint64_t>(size) + 1024) * MAX_EXPANSION) {
        png_destroy_read_struct(&png, &pngInfo, nullptr);
        return 1;
    }
    // Must be requested before png_read_update_info, which fixes the row layout. depth itself
    // stays 16, so the description and bitsPerPixel tell of the stored samples.
    if (depth == 16) {
        png_set_scale_16(png);
        scaledDepth_ = 8;
    }

    // The palette as stored (no tRNS: every entry is opaque).
    png_color colors[256];
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp plte = nullptr;
        int count = 0;
        if (png_get_PLTE(png, pngInfo, &plte, &count) && plte) {
            paletteCount_ = count < (1 << depth) ? count : (1 << depth);
            std::memcpy(colors, plte, sizeof(png_color) * paletteCount_);
        }
    } else if (colorType == PNG_COLOR_TYPE_GRAY) {
        // 16-bit gray is being scaled to 8, so it gets 256 entries; 2-bit gray gets the four
        // levels 0, 85, 170 and 255.
        int bits = depth < 8 ? depth : 8;
        png_build_grayscale_palette(bits, colors);
        paletteCount_ = 1 << bits;
    }

    // Lets png_read_image merge the passes of an interlaced picture into whole rows; it has to
    // precede png_read_update_info.
    png_set_interlace_handling(png);
    png_read_update_info(png, pngInfo);
    // Asked after the update, so it is the size of a row as delivered: 1000 RGB pixels at 16 bits
    // take 3000 bytes here, not 6000.
    rowBytes_ = png_get_rowbytes(png, pngInfo);
    size_t paletteBytes = paletteCount_ ? PALETTE_BYTES : 0;
    uint64_t total = paletteBytes + static_cast<uint64_t>(rowBytes_) * height;
    // If the first allocation fails, the second is not tried and rowPointers_ is still null, so
    // the failure branch has only owned_ to release.
    if (total > SIZE_MAX || !(owned_ = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(total)))) ||
        !(rowPointers_ = static_cast<unsigned char**>(std::malloc(sizeof(unsigned char*) * height)))) {
        png_destroy_read_struct(&png, &pngInfo, nullptr);
        std::free(owned_);
        owned_ = nullptr;
        return 1;
    }
    rows_ = owned_ + paletteBytes;
    for (png_uint_32 y = 0; y < height; ++y) rowPointers_[y] = rows_ + rowBytes_ * y;
    png_read_image(png, rowPointers_);
    png_destroy_read_struct(&png, &pngInfo, nullptr);
    std::free(rowPointers_);
    rowPointers_ = nullptr;

    if (paletteCount_) {
        palette_ = reinterpret_cast<uint32_t*>(owned_);
        // Indices past the palette show opaque black.
        for (int i = 0; i < 256; ++i)
            palette_[i] = i < paletteCount_ ? 0xFF000000u | colors[i].red << 16 | colors[i].green << 8 | colors[i].blue
                                             : 0xFF000000u;
    }
    // readImage writes info_ only from here on, after the rows have been decoded.
    info_->width = static_cast<int>(width);
    info_->height = static_cast<int>(height);
    info_->colorModel = colorModel;
    info_->channels = channels;
    info_->hasAlpha = alpha;
    info_->saveFormat = saveFormat;
    info_->bitsPerPixel = channels * depth;
    if (describe_) {
        setInfoText(info_->pixelFormat, sizeof info_->pixelFormat, pixelFormat);
        if (compression == 0 || compression == 2) setInfoText(info_->compression, sizeof info_->compression, "ZIP");
        if (interlace == PNG_INTERLACE_ADAM7) setInfoText(info_->extra, sizeof info_->extra, "Interlace");
    }
    return 0;
}

void PngCodec::decode(unsigned char* out) {
    if (!rows_ || !out) return;
    const int width = info_->width, height = info_->height;
    for (int y = 0; y < height; ++y) {
        const unsigned char* s = rows_ + rowBytes_ * y;
        unsigned char* d = out + static_cast<size_t>(width) * 4 * y;
        switch (info_->colorModel) {
        case COLOR_RGB:
            if (info_->channels == 3) {
                for (int x = 0; x < width; ++x, s += 3, d += 4) d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
            } else {
                for (int x = 0; x < width; ++x, s += 4, d += 4) d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
            }
            break;
        case COLOR_GRAY:
            for (int x = 0; x < width; ++x, s += 2, d += 4) d[0] = d[1] = d[2] = s[0], d[3] = s[1];
            break;
        case COLOR_PALETTE: {
            // 16-bit gray reports 16 bits a pixel though its rows were scaled to 8.
            int bits = info_->bitsPerPixel >= 8 ? 8 : info_->bitsPerPixel;
            int mask = (1 << bits) - 1;
            for (int x = 0; x < width; ++x, d += 4) {
                int bit = x * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bit 12: byte
                // 1, shift 8 - 4 - 4 = 0, the low half.
                int index = s[bit >> 3] >> (8 - bits - (bit & 7)) & mask;
                std::memcpy(d, &palette_[index], 4);
            }
            break;
        }
        default:
            break;
        }
    }
}

int PngCodec::save(const unsigned char* pixels, int width, int height, SaveOptions* options) {
    if (!options || !pixels) return 1;
    if (options->saveFormat != 0 && options->saveFormat != 1) return 1;
    const int channels = options->saveFormat == 0 ? 3 : 4;
    if (width < 1 || width > PNG_MAX_SIDE || height < 1 || height > PNG_MAX_SIDE) return 1;
    size_t rowBytes = static_cast<size_t>(width) * channels;
    unsigned char* samples = static_cast<unsigned char*>(std::malloc(rowBytes * height));
    unsigned char** rows = static_cast<unsigned char**>(std::malloc(sizeof(unsigned char*) * height));
    if (!samples || !rows) {
        std::free(samples);
        std::free(rows);
        return 1;
    }
    const unsigned char* p = pixels;
    unsigned char* s = samples;
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i, p += 4) {
        *s++ = p[2];
        *s++ = p[1];
        *s++ = p[0];
        // With three channels the alpha byte is dropped, not blended.
        if (channels == 4) *s++ = p[3];
    }
    for (int y = 0; y < height; ++y) rows[y] = samples + rowBytes * y;

    PngSink sink = {nullptr, 0, 0};
    // Stays 1 unless png_write_end has returned; volatile keeps the value defined after a long
    // jump.
    volatile int result = 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorExit, pngSilentWarning);
    png_infop pngInfo = png ? png_create_info_struct(png) : nullptr;
    if (png && pngInfo) {
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_set_write_fn(png, &sink, pngWriteToMemory, pngFlushNothing);
            png_set_filter(png, 0, PNG_ALL_FILTERS);
            png_set_compression_level(png, 9);
            png_set_IHDR(png, pngInfo, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                         channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, pngInfo);
            png_write_image(png, rows);
            png_write_end(png, pngInfo);
            result = 0;
        }
    }
    // Reached on success, after an error jump and when a structure could not be made; libpng
    // accepts null pointers here.
    png_destroy_write_struct(&png, &pngInfo);
    std::free(samples);
    std::free(rows);
    // PNG is always written to the path.
    if (result == 0) result = replaceFileContents(options->path, sink.data, sink.size);
    std::free(sink.data);
    return result;
}
