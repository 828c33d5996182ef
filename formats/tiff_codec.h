// TIFF pictures through libtiff: the first directory, strip by strip (gray,
// palette, RGB, RGBA, YCbCr without subsampling and CMYK); 8-bit gray, RGB and
// RGBA written as one Deflate strip. Files only: a picture in memory is read
// through a temporary file, and an offset into a file is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/codec_support.h"

class TiffCodec : public CodecBase {
public:
    TiffCodec(PictureInfo* info, int describe);
    ~TiffCodec();
    TiffCodec(const TiffCodec&) = delete;
    TiffCodec& operator=(const TiffCodec&) = delete;

    int open(const char* path, const unsigned char* buffer, int offset, int size);
    void decode(unsigned char* out);
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

private:
    int readFile(const char* path, uint64_t dataSize);
    void decodeGray(unsigned char* out) const;
    void decodePalette(unsigned char* out) const;
    void decodeRgb(unsigned char* out) const;
    void decodeCmyk(unsigned char* out) const;

    unsigned char* buffer_;     // the palette (palette pictures), then the samples
    unsigned char* samples_;
    const uint32_t* palette_;
    int paletteBits_;
    int bitsPerSample_;
    int samplesPerPixel_;
    uint16_t photometric_;
    uint16_t planar_;
    int width_;
    int height_;
    size_t scanline_;           // bytes of one row of one plane
};
