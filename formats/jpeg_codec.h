// JPEG pictures through libjpeg: gray, RGB, YCbCr, CMYK and YCCK files read
// (baseline and progressive), gray, RGB and four-component files written at a
// chosen quality with the source's Exif segment carried over; and the lossless
// flips, transpositions and rotations of a JPEG file.
#pragma once

#include <cstddef>

#include "formats/codec_support.h"

class JpegCodec : public CodecBase {
public:
    JpegCodec(PictureInfo* info, int describe);
    ~JpegCodec();
    JpegCodec(const JpegCodec&) = delete;
    JpegCodec& operator=(const JpegCodec&) = delete;

    int open(const char* path, const unsigned char* buffer, int offset, int size);
    void decode(unsigned char* out);
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

private:
    struct Decoder;
    int startDecoder(const unsigned char* data, size_t size);
    void closeDecoder();

    // The library's decompression, started by the open and read straight into
    // the caller's pixels by decode; it reads image_ or the caller's buffer.
    Decoder* decoder_;
};

// Transform codes: 1 flip left-right, 2 flip top-bottom, 3 transpose,
// 4 transverse, 5 rotate 90 clockwise, 6 rotate 180, 7 rotate 270 clockwise;
// any other code copies the coefficients unchanged. The output is written only
// when the whole transformation succeeded. 0 done, 1 failed.
int transformJpegLossless(const char* outputPath, const char* inputPath, int code);
// 1 when the transformation with code turns every pixel of the JPEG file at
// path: the edges it moves are whole numbers of MCUs (the width for codes 1,
// 4, 6 and 7, the height for codes 2, 4, 5 and 6; a transposition moves
// neither). Otherwise (a strip at such an edge would stay as it was, or the
// file is no readable JPEG) 0.
int isWholeMcuTransform(const char* path, int code);

// The transform code that shows a picture stored with an Exif orientation as
// the camera meant it (0 for orientation 1 and for values outside 1 to 8).
int transformForOrientation(int orientation);
// The one transform code that does the same as first and then then.
int combineTransforms(int first, int then);
// The transform code that undoes code.
int inverseTransform(int code);
