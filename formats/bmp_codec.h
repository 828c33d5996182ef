// Windows bitmaps (1, 4 and 8-bit palette, RLE4, RLE8, 16, 24 and 32 bits,
// rows bottom-up or top-down), the first picture of icon and cursor files,
// and the bitmap writer in seven pixel formats.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/codec_support.h"

class BmpCodec : public CodecBase {
public:
    BmpCodec(PictureInfo* info, int describe);

    int open(const char* path, const unsigned char* buffer, int offset, int size);
    // alphaOnly on a 32-bit picture writes one byte per pixel, its stored alpha;
    // every other picture is written as BGRA pixels whatever the flag.
    void decode(unsigned char* out, int alphaOnly = 0);
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

private:
    enum Kind { KIND_BITMAP = 0, KIND_ICON = 1, KIND_CURSOR = 2 };
    enum Rle { RLE_NONE = 0, RLE_8 = 1, RLE_4 = 2 };

    // Reads the file and info headers; sets wanted_ (bytes worth reading) and
    // required_ (bytes the picture cannot do without). 1 refuses. 2 when the
    // data end inside the headers (wanted_ then says how far they reach).
    int readHeaders(const unsigned char* data, size_t size);
    int checkFormat();
    void readBitfields(const unsigned char* data, size_t size);
    int locatePixels(const unsigned char* data, size_t size);
    int loadFile(const char* path, unsigned int offset);
    // Expands the run-length data into rows of stride bytes, or only follows
    // them when out is null; false when the data end before the picture does.
    bool expandRle(unsigned char* out) const;

    const unsigned char* pixels_;
    size_t pixelBytes_;
    uint32_t palette_[256];
    uint64_t stride_;
    uint64_t infoPos_;
    uint64_t infoSize_;
    uint64_t palettePos_;
    uint64_t pixelPos_;
    uint64_t wanted_;
    uint64_t required_;
    int toEnd_;
    int width_;
    int height_;
    int bits_;
    uint32_t compression_;
    uint32_t imageSize_;
    int rle_;
    int vflip_;
    int kind_;
    int kind16_;
};
