// The statically linked libraries decode real files made by other tools, in
// both builds: zlib, libpng, libjpeg (with its lossless transform) and libtiff.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>
#include <zlib.h>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
extern "C" {
#include <transupp.h>  // no C++ guards of its own
}
#include <tiffio.h>

#include "tests/support/fixtures.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The 2x2 fixtures hold red, lime / blue, white, row by row.
const unsigned char QUAD_RGB[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

TEST(Libraries, ZlibRoundTripsData) {
    Bytes raw(10000);
    // The bytes rise slowly and repeat every 3328 positions (3328 * 7 / 13 = 7 * 256), so the
    // 10000 bytes are sure to shrink.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<unsigned char>(i * 7 / 13);
    // compressBound() gives the worst case. compress2() takes packedSize as the room available and
    // sets it to the bytes used, so the unused tail is not handed to uncompress().
    uLongf packedSize = compressBound(raw.size());
    Bytes packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, raw.data(), raw.size(), 8), Z_OK);
    EXPECT_LT(packedSize, raw.size());
    Bytes back(raw.size());
    uLongf backSize = back.size();
    ASSERT_EQ(uncompress(back.data(), &backSize, packed.data(), packedSize), Z_OK);
    EXPECT_EQ(back, raw);
}

// A read position in a buffer that it does not own; the buffer must stay alive while libpng reads.
struct PngReader {
    const Bytes* data;
    size_t pos;
};

void pngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    // A libpng read function must deliver all n bytes or not return. png_error() leaves through
    // the setjmp of the decoding test, so the copy never runs past the end.
    if (r->pos + n > r->data->size()) png_error(png, "short");
    std::memcpy(out, r->data->data() + r->pos, n);
    r->pos += n;
}

TEST(Libraries, LibpngDecodesFromMemory) {
    Bytes file = lmtest::readFixture("quad.png");
    ASSERT_FALSE(file.empty());
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngReader reader = {&file, 0};
    Bytes pixels;
    png_uint_32 w = 0, h = 0;
    // setjmp returns 0 on the direct call. A libpng error jumps back here with another value and
    // takes the else branch.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &reader, pngRead);
        png_read_info(png, info);
        // These three bring the file to 8-bit samples without alpha: palettes and low bit depths
        // are expanded, 16 bits cut to 8. The row size is right only after png_read_update_info()
        // has applied them.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_read_update_info(png, info);
        w = png_get_image_width(png, info);
        h = png_get_image_height(png, info);
        ASSERT_EQ(png_get_rowbytes(png, info), w * 3);
        pixels.resize(w * h * 3);
        std::vector<png_bytep> rows(h);
        // The row pointers all lead into one block: for the 2x2 image row 0 starts at byte 0 and
        // row 1 at byte 6.
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + y * w * 3;
        png_read_image(png, rows.data());
    } else {
        ADD_FAILURE() << "libpng reported an error";
    }
    // Reached after success and after an error alike, so the structures are freed on both ways.
    png_destroy_read_struct(&png, &info, nullptr);
    ASSERT_EQ(w, 2u);
    ASSERT_EQ(h, 2u);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(pixels[i * 3 + c], QUAD_RGB[i][c]) << i << "/" << c;
}

// mgr must stay the first member: libjpeg knows only a pointer to it, and jpegErrorExit() casts
// that pointer back to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg expects error_exit not to return, and its default ends the process. The jump goes to the
// setjmp of the function that owns the struct.
void jpegErrorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Decodes a JPEG held in memory into RGB; false on any library error.
bool decodeJpeg(const Bytes& file, int& w, int& h, Bytes& rgb) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    // Set before the first library call that can fail, because jpegErrorExit() needs a filled jump
    // buffer.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header sets a default colour space, so the choice comes after it and before
    // jpeg_start_decompress(), which fixes the output format and size.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    w = static_cast<int>(cinfo.output_width);
    h = static_cast<int>(cinfo.output_height);
    rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        // output_scanline advances with each row read, so the target moves along: at width 16, row
        // 7 starts at byte 336.
        JSAMPROW row = rgb.data() + static_cast<size_t>(cinfo.output_scanline) * w * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

TEST(Libraries, LibjpegDecodesFromMemory) {
    Bytes file = lmtest::readFixture("red16x8.jpg");
    ASSERT_FALSE(file.empty());
    int w = 0, h = 0;
    Bytes rgb;
    ASSERT_TRUE(decodeJpeg(file, w, h, rgb));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    // JPEG is lossy, so the red pixel is checked against bounds and not against exact values.
    EXPECT_GT(rgb[0], 240);
    EXPECT_LT(rgb[1], 16);
    EXPECT_LT(rgb[2], 16);
}

TEST(Libraries, LibjpegReportsDamageThroughItsErrorExit) {
    Bytes file = lmtest::readFixture("red16x8.jpg");
    // Makes sure the resize really cuts; a shorter file would be padded with zeros instead.
    ASSERT_GT(file.size(), 20u);
    file.resize(20);  // a header cut short
    int w = 0, h = 0;
    Bytes rgb;
    EXPECT_FALSE(decodeJpeg(file, w, h, rgb));
}

TEST(Libraries, TransuppRotatesWithoutDecoding) {
    Bytes file = lmtest::readFixture("red16x8.jpg");
    ASSERT_FALSE(file.empty());
    jpeg_decompress_struct src;
    jpeg_compress_struct dst;
    JpegError err;  // one error manager serves both objects
    src.err = jpeg_std_error(&err.mgr);
    dst.err = src.err;
    err.mgr.error_exit = jpegErrorExit;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&dst);
        jpeg_destroy_decompress(&src);
        std::free(out);
        FAIL() << "libjpeg reported an error during the transform";
    }
    jpeg_create_decompress(&src);
    jpeg_create_compress(&dst);
    jpeg_mem_src(&src, file.data(), static_cast<unsigned long>(file.size()));
    // Must come before jpeg_read_header(): the markers are kept only if saving was asked for
    // before they are read.
    jcopy_markers_setup(&src, JCOPYOPT_ALL);
    jpeg_read_header(&src, TRUE);
    jpeg_transform_info transform = {};
    transform.transform = JXFORM_ROT_90;
    // Refuses the rotation if blocks at the edge could not be turned exactly, and
    // jtransform_request_workspace() then returns false.
    transform.perfect = TRUE;
    // Has to run before jpeg_read_coefficients(), which provides the memory for the work arrays
    // requested here.
    ASSERT_TRUE(jtransform_request_workspace(&src, &transform));
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&src);
    jpeg_copy_critical_parameters(&src, &dst);
    // Adapts the copied parameters to the rotation, swapping width and height, and returns the
    // arrays that the output must be written from.
    jvirt_barray_ptr* outCoefficients =
        jtransform_adjust_parameters(&src, &dst, coefficients, &transform);
    jpeg_mem_dest(&dst, &out, &outSize);
    jpeg_write_coefficients(&dst, outCoefficients);
    // The order matters: jpeg_write_coefficients() has begun the file, the markers go next, and
    // the transform fills the output arrays before jpeg_finish_compress() encodes them.
    jcopy_markers_execute(&src, &dst, JCOPYOPT_ALL);
    jtransform_execute_transform(&src, &dst, coefficients, &transform);
    jpeg_finish_compress(&dst);
    jpeg_destroy_compress(&dst);
    // The source is released last, because the arrays just written belong to its memory.
    jpeg_finish_decompress(&src);
    jpeg_destroy_decompress(&src);

    // jpeg_mem_dest() allocated the buffer with malloc, so the bytes are copied out and the buffer
    // is freed by hand.
    Bytes rotated(out, out + outSize);
    std::free(out);
    int w = 0, h = 0;
    Bytes rgb;
    ASSERT_TRUE(decodeJpeg(rotated, w, h, rgb));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 16);
}

TEST(Libraries, LibtiffReadsAnLzwFileThroughWin32Io) {
    // Silences warnings for the whole process, not just for this file.
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(lmtest::fixturePath("quad_lzw.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t w = 0, h = 0;
    uint16_t compression = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    EXPECT_EQ(compression, COMPRESSION_LZW);
    ASSERT_EQ(w, 2u);
    ASSERT_EQ(h, 2u);
    std::vector<uint32_t> raster(4);
    // TOPLEFT puts the upper row first, matching QUAD_RGB; the plain TIFFReadRGBAImage() starts at
    // the lower left. The raster holds exactly 2 * 2 pixels, so the size checks must come first.
    ASSERT_EQ(TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0), 1);
    TIFFClose(tif);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(TIFFGetR(raster[i]), QUAD_RGB[i][0]) << i;
        EXPECT_EQ(TIFFGetG(raster[i]), QUAD_RGB[i][1]) << i;
        EXPECT_EQ(TIFFGetB(raster[i]), QUAD_RGB[i][2]) << i;
    }
}

TEST(Libraries, LibtiffHasTheDeflateCodecForWriting) {
    EXPECT_TRUE(TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE));
    EXPECT_TRUE(TIFFIsCODECConfigured(COMPRESSION_LZW));
    EXPECT_TRUE(TIFFIsCODECConfigured(COMPRESSION_CCITTFAX4));
    // libjpeg is linked, but this libtiff is built without its JPEG codec.
    EXPECT_FALSE(TIFFIsCODECConfigured(COMPRESSION_JPEG));
}

}  // namespace
