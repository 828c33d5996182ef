// SoftImage PIC pictures of 8 bits per channel: RGB, or RGB with alpha in a
// second channel packet, raw or in the format's mixed run-length encoding;
// read and written.
#pragma once

#include <cstddef>
#include <vector>

#include "formats/codec_support.h"

// Expands one row's packets of 3-byte (RGB) or 1-byte (alpha) pixels into out
// (pixels x bytesPerPixel bytes; null only counts). Returns the input bytes
// used, or -1 when the data ends before the row is complete. Pixels past the
// row's end are dropped.
long decodePicRle(unsigned char* out, const unsigned char* in, size_t inSize, int bytesPerPixel, int pixels);

class PicCodec : public CodecBase {
public:
    PicCodec(PictureInfo* info, int describe);
    ~PicCodec();
    PicCodec(const PicCodec&) = delete;
    PicCodec& operator=(const PicCodec&) = delete;

    int open(const char* path, const unsigned char* buffer, int offset, int size);
    void decode(unsigned char* out);
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

    // Header and channel packets at the start of data; fills the PictureInfo.
    int checkHeader(const unsigned char* data, size_t size);
    int loadFile(const char* path);
    // One row of BGRA pixels as run-length packets: RGB, then alpha when asked.
    static size_t encodeRle(unsigned char* out, const unsigned char* row, int width, int withAlpha);

private:
    int checkData();

    const unsigned char* pixels_;
    size_t pixelBytes_;
    int compression_;
    int width_;
    int height_;
    int withAlpha_;
};
