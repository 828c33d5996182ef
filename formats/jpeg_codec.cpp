#include "formats/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>
extern "C" {
#include <transupp.h>  // no C++ guards of its own
}

#include "core/byte_order.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "formats/codec_support.h"
#include "formats/format_table.h"
#include "formats/exif_reader.h"

namespace {

const int JPEG_MAX_SIDE = 32767;

// The library's error manager with the jump target of the operation that armed it.
// No frame between the setjmp and the library's call of the error exit may own
// an object with a destructor: the long jump passes over such frames.
struct JpegErrorRecord {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

}  // namespace

// The library's error exit: back to the operation, which fails with 1.
static void jpegErrorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JpegErrorRecord*>(cinfo->err)->jump, 1);
}

// Nothing the library says reaches the user.
static void jpegSilentOutput(j_common_ptr) {}

// A stream that ends before its end marker is a damaged file, not a warning:
// the library would fill what is missing with gray. (Its read-ahead may meet
// the end inside the last rows already, so even a file that lacks only the
// end marker counts as cut short.)
static void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) {
        if (cinfo->err->msg_code == JWRN_JPEG_EOF) jpegErrorExit(cinfo);
        cinfo->err->num_warnings++;
    }
}

static jpeg_error_mgr* armErrors(JpegErrorRecord* record) {
    jpeg_error_mgr* mgr = jpeg_std_error(&record->mgr);
    mgr->error_exit = jpegErrorExit;
    mgr->output_message = jpegSilentOutput;
    mgr->emit_message = jpegEmitMessage;
    return mgr;
}

JpegCodec::JpegCodec(PictureInfo* info, int describe)
    : CodecBase(info, describe), samples_(nullptr), components_(0) {}

JpegCodec::~JpegCodec() { std::free(samples_); }

int JpegCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    std::free(samples_);
    samples_ = nullptr;
    components_ = 0;
    int result = openPicture(
        FORMAT_JPEG, path, buffer, offset, size, 0,
        [this](const char* file, unsigned int at) { return readWholeFile(file, image_, at) != 0 || image_.empty(); },
        [this](const unsigned char* data, size_t n) { return decodeStream(data, n); });
    // The picture is decoded whole: its file bytes are not needed any more.
    std::vector<unsigned char>().swap(image_);
    return result;
}

int JpegCodec::decodeStream(const unsigned char* data, size_t size) {
    jpeg_decompress_struct cinfo;
    JpegErrorRecord errors;
    cinfo.err = armErrors(&errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(samples_);
        samples_ = nullptr;
        return 1;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);

    int saveFormat, colorModel, channels;
    const char* pixelFormat;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        saveFormat = 0, colorModel = COLOR_GRAY, channels = 1, pixelFormat = "Gray (256 colors)";
        break;
    case JCS_RGB:
        saveFormat = 1, colorModel = COLOR_RGB, channels = 3, pixelFormat = "8:8:8 RGB (24 bit)";
        break;
    case JCS_YCbCr:
        saveFormat = -1, colorModel = COLOR_RGB, channels = 3, pixelFormat = "8:8:8 YCbCr (24 bit)";
        break;
    case JCS_CMYK:
        saveFormat = 2, colorModel = COLOR_CMYK, channels = 4, pixelFormat = "8:8:8:8 CMYK (32 bit)";
        break;
    case JCS_YCCK:
        saveFormat = -1, colorModel = COLOR_RGB, channels = 4, pixelFormat = "8:8:8:8 YCbCrK (32 bit)";
        break;
    default:
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    // The size is checked before the library allocates anything for the picture.
    if (cinfo.image_width < 1 || cinfo.image_width > JPEG_MAX_SIDE || cinfo.image_height < 1 ||
        cinfo.image_height > JPEG_MAX_SIDE) {
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    info_->saveFormat = saveFormat;
    info_->colorModel = colorModel;
    info_->channels = channels;
    info_->hasAlpha = 0;
    if (describe_) {
        setInfoText(info_->pixelFormat, sizeof info_->pixelFormat, pixelFormat);
        setInfoText(info_->compression, sizeof info_->compression,
                    cinfo.progressive_mode ? "Progressive JPEG" : "JPEG");
    }

    jpeg_start_decompress(&cinfo);
    int width = static_cast<int>(cinfo.output_width);
    int height = static_cast<int>(cinfo.output_height);
    int components = cinfo.output_components;
    if (width < 1 || width > JPEG_MAX_SIDE || height < 1 || height > JPEG_MAX_SIDE ||
        components != channels) {
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    size_t rowBytes = static_cast<size_t>(width) * components;
    samples_ = static_cast<unsigned char*>(std::malloc(rowBytes * height));
    if (!samples_) {
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = samples_ + rowBytes * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);

    components_ = components;
    info_->width = width;
    info_->height = height;
    info_->bitsPerPixel = components * 8;
    return 0;
}

void JpegCodec::decode(unsigned char* out) {
    if (!samples_ || !out) return;
    size_t count = static_cast<size_t>(info_->width) * info_->height;
    const unsigned char* s = samples_;
    unsigned char* d = out;
    switch (components_) {
    case 1:
        for (size_t i = 0; i < count; ++i, ++s, d += 4) d[0] = d[1] = d[2] = s[0], d[3] = 255;
        break;
    case 3:
        for (size_t i = 0; i < count; ++i, s += 3, d += 4) d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
        break;
    case 4:
        // CMYK and YCCK files alike come out as the library's inverted CMYK.
        for (size_t i = 0; i < count; ++i, s += 4, d += 4) {
            int k = s[3];
            d[0] = static_cast<unsigned char>(k - (255 - s[2]) * k / 255);
            d[1] = static_cast<unsigned char>(k - (255 - s[1]) * k / 255);
            d[2] = static_cast<unsigned char>(k - (255 - s[0]) * k / 255);
            d[3] = 255;
        }
        break;
    default:
        break;
    }
}

namespace {

// Compresses the samples into a buffer the library allocates (freed with free).
int compressSamples(const unsigned char* samples, int width, int height, int components, int writeJfif,
                    int quality, unsigned char** out, unsigned long* outSize) {
    jpeg_compress_struct cinfo;
    JpegErrorRecord errors;
    cinfo.err = armErrors(&errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(*out);
        *out = nullptr;
        *outSize = 0;
        return 1;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.write_JFIF_header = writeJfif ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    size_t rowBytes = static_cast<size_t>(width) * components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(samples) + rowBytes * cinfo.next_scanline;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

// The source's start-of-image marker and its first segment when that is an
// APP1 segment, whole; empty when the source has none.
std::vector<unsigned char> leadingExifSegment(const char* sourcePath) {
    std::vector<unsigned char> segment;
    if (!sourcePath || !sourcePath[0] || readWholeFile(sourcePath, segment, 0, 6) != 0 || segment.size() != 6)
        return {};
    const unsigned char* head = segment.data();
    if (head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF || head[3] != 0xE1) return {};
    unsigned int length = readBe16(head + 4);
    if (length < 2 || readWholeFile(sourcePath, segment, 0, length + 4) != 0 || segment.size() != length + 4) return {};
    return segment;
}

}  // namespace

int JpegCodec::save(const unsigned char* pixels, int width, int height, SaveOptions* options) {
    if (!options || !pixels) return 1;
    int components;
    switch (options->saveFormat) {
    case 0: components = 1; break;
    case 1: components = 3; break;
    case 2: components = 4; break;
    default: return 1;
    }
    if (width < 1 || width > JPEG_MAX_SIDE || height < 1 || height > JPEG_MAX_SIDE) return 1;

    // Read before the target is touched, so that saving over the source keeps it.
    std::vector<unsigned char> segment;
    if (!options->toMemory) segment = leadingExifSegment(options->sourcePath);

    size_t count = static_cast<size_t>(width) * height;
    unsigned char* samples = static_cast<unsigned char*>(std::malloc(count * components));
    if (!samples) return 1;
    const unsigned char* p = pixels;
    unsigned char* s = samples;
    for (size_t i = 0; i < count; ++i, p += 4) {
        int b = p[0], g = p[1], r = p[2];
        if (components == 1) {
            *s++ = static_cast<unsigned char>(grayOf(r, g, b));
        } else {
            *s++ = static_cast<unsigned char>(r);
            *s++ = static_cast<unsigned char>(g);
            *s++ = static_cast<unsigned char>(b);
            if (components == 4) {
                int k = r < g ? r : g;
                *s++ = static_cast<unsigned char>(k < b ? k : b);
            }
        }
    }
    unsigned char* stream = nullptr;
    unsigned long streamSize = 0;
    int failed = compressSamples(samples, width, height, components, options->toMemory || segment.empty(),
                                 options->quality, &stream, &streamSize);
    std::free(samples);
    if (failed) return 1;

    int result = 0;
    if (options->toMemory) {
        options->bytesWritten = static_cast<int>(streamSize);
        if (streamSize && options->memoryOut) std::memcpy(options->memoryOut, stream, streamSize);
    } else if (segment.empty()) {
        result = replaceFileContents(options->path, stream, streamSize);
    } else {
        // The whole Exif segment, then the new stream after its own start-of-image
        // marker; the size tags are rewritten before the file takes the target's place.
        FileReplacement out(options->path);
        out.write(segment.data(), 0, static_cast<unsigned int>(segment.size()));
        if (streamSize > 2)
            out.write(stream + 2, static_cast<unsigned int>(segment.size()), static_cast<unsigned int>(streamSize - 2));
        if (out.close() == 0) {
            ExifReader exif;
            KeyedList rows;
            exif.addOverride(256, width);
            exif.addOverride(257, height);
            exif.addOverride(40962, width);
            exif.addOverride(40963, height);
            if (options->orientation) exif.addOverride(EXIF_TAG_ORIENTATION, options->orientation);
            exif.patch(out.temporaryPath(), &rows);
        }
        result = out.commit();
    }
    std::free(stream);
    return result;
}

namespace {

int runTransform(const unsigned char* input, size_t inputSize, int code, int exifInput, unsigned char** out,
                 unsigned long* outSize) {
    jpeg_decompress_struct src;
    jpeg_compress_struct dst;
    JpegErrorRecord errors;  // one record serves both objects
    src.err = armErrors(&errors);
    dst.err = src.err;
    jpeg_transform_info transform;
    std::memset(&transform, 0, sizeof transform);
    transform.transform = static_cast<JXFORM_CODE>(code);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&dst);
        jpeg_destroy_decompress(&src);
        std::free(*out);
        *out = nullptr;
        *outSize = 0;
        return 1;
    }
    jpeg_create_decompress(&src);
    jpeg_create_compress(&dst);
    jpeg_mem_src(&src, input, static_cast<unsigned long>(inputSize));
    jcopy_markers_setup(&src, JCOPYOPT_ALL);
    jpeg_read_header(&src, TRUE);
    if (!jtransform_request_workspace(&src, &transform)) {
        jpeg_destroy_compress(&dst);
        jpeg_destroy_decompress(&src);
        return 1;
    }
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&src);
    jpeg_copy_critical_parameters(&src, &dst);
    // An Exif file's APP1 segment, copied with the other markers, stays first.
    dst.write_JFIF_header = exifInput ? FALSE : TRUE;
    jvirt_barray_ptr* outCoefficients = jtransform_adjust_parameters(&src, &dst, coefficients, &transform);
    jpeg_mem_dest(&dst, out, outSize);
    jpeg_write_coefficients(&dst, outCoefficients);
    jcopy_markers_execute(&src, &dst, JCOPYOPT_ALL);
    jtransform_execute_transform(&src, &dst, coefficients, &transform);
    jpeg_finish_compress(&dst);
    jpeg_destroy_compress(&dst);
    jpeg_finish_decompress(&src);
    jpeg_destroy_decompress(&src);
    return 0;
}

}  // namespace

int transformJpegLossless(const char* outputPath, const char* inputPath, int code) {
    if (!outputPath || !inputPath) return 1;
    if (code < 1 || code > 7) code = 0;
    std::vector<unsigned char> input;
    if (readWholeFile(inputPath, input) != 0 || input.size() < 4) return 1;
    int exifInput = input[0] == 0xFF && input[1] == 0xD8 && input[2] == 0xFF && input[3] == 0xE1;
    unsigned char* result = nullptr;
    unsigned long resultSize = 0;
    if (runTransform(input.data(), input.size(), code, exifInput, &result, &resultSize) != 0) return 1;
    int written = replaceFileContents(outputPath, result, resultSize);
    std::free(result);
    return written;
}

int isWholeMcuTransform(const char* path, int code) {
    std::vector<unsigned char> input;
    if (!path || readWholeFile(path, input) != 0 || input.empty()) return 0;
    jpeg_decompress_struct cinfo;
    JpegErrorRecord errors;
    cinfo.err = armErrors(&errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, input.data(), static_cast<unsigned long>(input.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The transform moves whole MCUs; a one-component picture's MCU is one block.
    int single = cinfo.num_components == 1;
    unsigned int mcuWidth = DCTSIZE * (single ? 1 : cinfo.max_h_samp_factor);
    unsigned int mcuHeight = DCTSIZE * (single ? 1 : cinfo.max_v_samp_factor);
    unsigned int width = cinfo.image_width, height = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    // Flip top-bottom, transverse, rotate 90 and 180 clockwise move the bottom edge too.
    int heightMoves = code == 2 || code == 4 || code == 5 || code == 6;
    return mcuWidth && mcuHeight && width % mcuWidth == 0 && (!heightMoves || height % mcuHeight == 0) ? 1 : 0;
}
