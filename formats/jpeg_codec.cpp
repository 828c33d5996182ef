#include "formats/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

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
// The fewest bits a block of the picture costs in the data: every Huffman-coded
// block has at least one code of one bit; arithmetic coding can describe a flat
// block in a small fraction of a bit, so it is held to 1/64 bit.
const uint64_t HUFFMAN_BLOCKS_PER_BIT = 1;
const uint64_t ARITHMETIC_BLOCKS_PER_BIT = 64;
// Rows decoded in one library call.
const int ROWS_PER_CALL = 16;

// The library's error manager with the jump target of the operation that armed it.
// No frame between the setjmp and the library's call of the error exit may own
// an object with a destructor: the long jump passes over such frames.
struct JpegErrorRecord {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    // Whether data that end early are shown (picture decoding) or a failure
    // (transformations); where they ended: the iMCU row being read, or -1.
    int toleratesEnd;
    long endRow;
};

}  // namespace

// The library's error exit: back to the operation, which fails with 1.
static void jpegErrorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JpegErrorRecord*>(cinfo->err)->jump, 1);
}

// Nothing the library says reaches the user.
static void jpegSilentOutput(j_common_ptr) {}

// Data that end early: a picture keeps what they hold (the library reads the
// rest as gray), noting the row where they ended; any other operation fails.
// Without restart markers, a scan whose data run into a marker has ended too.
static void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    JpegErrorRecord* record = reinterpret_cast<JpegErrorRecord*>(cinfo->err);
    int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF && !record->toleratesEnd) jpegErrorExit(cinfo);
    if ((code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) && record->endRow < 0 && cinfo->is_decompressor) {
        j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (code == JWRN_JPEG_EOF || d->restart_interval == 0) record->endRow = static_cast<long>(d->input_iMCU_row);
    }
    cinfo->err->num_warnings++;
}

static jpeg_error_mgr* armErrors(JpegErrorRecord* record) {
    jpeg_error_mgr* mgr = jpeg_std_error(&record->mgr);
    mgr->error_exit = jpegErrorExit;
    mgr->output_message = jpegSilentOutput;
    mgr->emit_message = jpegEmitMessage;
    record->toleratesEnd = 0;
    record->endRow = -1;
    return mgr;
}

struct JpegCodec::Decoder {
    jpeg_decompress_struct cinfo;
    JpegErrorRecord errors;
};

JpegCodec::JpegCodec(PictureInfo* info, int describe) : CodecBase(info, describe), decoder_(nullptr) {}

JpegCodec::~JpegCodec() { closeDecoder(); }

void JpegCodec::closeDecoder() {
    if (!decoder_) return;
    jpeg_destroy_decompress(&decoder_->cinfo);
    delete decoder_;
    decoder_ = nullptr;
}

int JpegCodec::open(const char* path, const unsigned char* buffer, int offset, int size) {
    closeDecoder();
    int result = openPicture(
        FORMAT_JPEG, path, buffer, offset, size, 0,
        [this](const char* file, unsigned int at) { return readWholeFile(file, image_, at) != 0 || image_.empty(); },
        [this](const unsigned char* data, size_t n) { return startDecoder(data, n); });
    if (result != 0) {
        closeDecoder();
        std::vector<unsigned char>().swap(image_);
    }
    return result;
}

// Reads the header, checks the picture against its data and starts the
// library (which reads every scan of a progressive file here). 0 or 1.
int JpegCodec::startDecoder(const unsigned char* data, size_t size) {
    decoder_ = new (std::nothrow) Decoder;
    if (!decoder_) return 1;
    jpeg_decompress_struct& cinfo = decoder_->cinfo;
    cinfo.err = armErrors(&decoder_->errors);
    decoder_->errors.toleratesEnd = 1;
    if (setjmp(decoder_->errors.jump)) {
        closeDecoder();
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
        closeDecoder();
        return 1;
    }
    // The size is checked before the library allocates anything for the picture:
    // a frame that claims more blocks than its data could code is refused, so
    // a small file cannot make the library buffer or decode gigabytes.
    if (cinfo.image_width < 1 || cinfo.image_width > JPEG_MAX_SIDE || cinfo.image_height < 1 ||
        cinfo.image_height > JPEG_MAX_SIDE || cinfo.max_h_samp_factor < 1 || cinfo.max_v_samp_factor < 1) {
        closeDecoder();
        return 1;
    }
    uint64_t blocks = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        uint64_t across = (static_cast<uint64_t>(cinfo.image_width) * c.h_samp_factor + 8 * cinfo.max_h_samp_factor - 1) /
                          (8 * static_cast<uint64_t>(cinfo.max_h_samp_factor));
        uint64_t down = (static_cast<uint64_t>(cinfo.image_height) * c.v_samp_factor + 8 * cinfo.max_v_samp_factor - 1) /
                        (8 * static_cast<uint64_t>(cinfo.max_v_samp_factor));
        blocks += across * down;
    }
    uint64_t blocksPerBit = cinfo.arith_code ? ARITHMETIC_BLOCKS_PER_BIT : HUFFMAN_BLOCKS_PER_BIT;
    if (blocks > static_cast<uint64_t>(size) * 8 * blocksPerBit) {
        closeDecoder();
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

    // Gray and colour pictures come out as the surface's BGRA rows (opaque);
    // CMYK and YCCK files as the library's inverted CMYK, turned row by row.
    cinfo.out_color_space = channels == 4 ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    int width = static_cast<int>(cinfo.output_width);
    int height = static_cast<int>(cinfo.output_height);
    if (width < 1 || width > JPEG_MAX_SIDE || height < 1 || height > JPEG_MAX_SIDE ||
        cinfo.output_components != 4) {
        closeDecoder();
        return 1;
    }
    info_->width = width;
    info_->height = height;
    info_->bitsPerPixel = channels * 8;
    return 0;
}

namespace {

// One row of the library's inverted CMYK samples as BGRA pixels.
void cmykRowToBgra(const unsigned char* s, unsigned char* d, int width) {
    for (int x = 0; x < width; ++x, s += 4, d += 4) {
        int k = s[3];
        d[0] = static_cast<unsigned char>(k - (255 - s[2]) * k / 255);
        d[1] = static_cast<unsigned char>(k - (255 - s[1]) * k / 255);
        d[2] = static_cast<unsigned char>(k - (255 - s[0]) * k / 255);
        d[3] = 255;
    }
}

}  // namespace

namespace {

// Reads the rows the library can give straight into out (BGRA rows of the
// output width); a sequential file whose data ended is read up to the end of
// the iMCU row where they ended. The rows read are cinfo.output_scanline.
void readRows(jpeg_decompress_struct* cinfo, JpegErrorRecord* errors, unsigned char* out, unsigned char* cmykRow) {
    if (setjmp(errors->jump)) return;
    const size_t rowBytes = static_cast<size_t>(cinfo->output_width) * 4;
    const int singleScan = !jpeg_has_multiple_scans(cinfo);
    const long rowsPerIMcu = static_cast<long>(cinfo->max_v_samp_factor) * cinfo->min_DCT_scaled_size;
    while (cinfo->output_scanline < cinfo->output_height) {
        long endRow = errors->endRow;
        if (singleScan && endRow >= 0 && static_cast<long>(cinfo->output_scanline) >= (endRow + 1) * rowsPerIMcu)
            return;
        if (cmykRow) {
            JSAMPROW row = cmykRow;
            unsigned char* d = out + rowBytes * cinfo->output_scanline;
            if (jpeg_read_scanlines(cinfo, &row, 1) == 1) cmykRowToBgra(cmykRow, d, static_cast<int>(cinfo->output_width));
        } else {
            JSAMPROW rows[ROWS_PER_CALL];
            JDIMENSION n = cinfo->output_height - cinfo->output_scanline;
            if (n > ROWS_PER_CALL) n = ROWS_PER_CALL;
            for (JDIMENSION i = 0; i < n; ++i) rows[i] = out + rowBytes * (cinfo->output_scanline + i);
            jpeg_read_scanlines(cinfo, rows, n);
        }
    }
}

}  // namespace

void JpegCodec::decode(unsigned char* out) {
    if (!decoder_ || !out) return;
    jpeg_decompress_struct* cinfo = &decoder_->cinfo;
    const int width = static_cast<int>(cinfo->output_width);
    const int height = static_cast<int>(cinfo->output_height);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const int cmyk = cinfo->out_color_space == JCS_CMYK;
    // The library's gray, for rows it did not give: samples of 128 in its colour space.
    unsigned char gray[4] = {128, 128, 128, 255};
    if (cmyk) {
        const unsigned char samples[4] = {128, 128, 128, 128};
        cmykRowToBgra(samples, gray, 1);
    }
    unsigned char* cmykRow = cmyk ? static_cast<unsigned char*>(std::malloc(rowBytes)) : nullptr;
    if (!cmyk || cmykRow) readRows(cinfo, &decoder_->errors, out, cmykRow);
    std::free(cmykRow);
    // Rows after the data's end, or after a library error midway, are gray at once.
    for (int y = static_cast<int>(cinfo->output_scanline); y < height; ++y) {
        unsigned char* d = out + rowBytes * y;
        for (int x = 0; x < width; ++x, d += 4) std::memcpy(d, gray, 4);
    }
    closeDecoder();
    std::vector<unsigned char>().swap(image_);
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
    // A partial MCU at the right or bottom edge can stay where it is, but not
    // be moved to another edge.
    int widthMoves = code == 1 || code == 4 || code == 6 || code == 7;
    int heightMoves = code == 2 || code == 4 || code == 5 || code == 6;
    return mcuWidth && mcuHeight && (!widthMoves || width % mcuWidth == 0) &&
                   (!heightMoves || height % mcuHeight == 0)
               ? 1
               : 0;
}

namespace {

// Where a transform code sends the point (x, y) of a picture centred on the
// origin, y pointing down.
void movePoint(int code, int* x, int* y) {
    int px = *x, py = *y;
    switch (code) {
    case 1: *x = -px; break;
    case 2: *y = -py; break;
    case 3: *x = py, *y = px; break;
    case 4: *x = -py, *y = -px; break;
    case 5: *x = -py, *y = px; break;
    case 6: *x = -px, *y = -py; break;
    case 7: *x = py, *y = -px; break;
    default: break;
    }
}

}  // namespace

int transformForOrientation(int orientation) {
    static const int CODES[9] = {0, 0, 1, 6, 2, 3, 5, 4, 7};
    return orientation >= 1 && orientation <= 8 ? CODES[orientation] : 0;
}

int combineTransforms(int first, int then) {
    // A point off both diagonals and axes tells the eight apart.
    int x = 1, y = 2;
    movePoint(first, &x, &y);
    movePoint(then, &x, &y);
    for (int code = 0; code < 8; ++code) {
        int cx = 1, cy = 2;
        movePoint(code, &cx, &cy);
        if (cx == x && cy == y) return code;
    }
    return 0;
}

int inverseTransform(int code) { return code == 5 ? 7 : code == 7 ? 5 : code >= 1 && code <= 6 ? code : 0; }
