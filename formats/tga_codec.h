// Truevision TGA: 8-bit gray and palette, 16, 24 and 32-bit true colour, raw
// or run-length encoded; writes raw gray, 5:5:5, 24 and 32-bit files.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/codec_support.h"

class TgaCodec : public CodecBase {
public:
    TgaCodec(PictureInfo* info, int describe);

    int open(const char* path, const unsigned char* buffer, int offset, int size);
    void decode(unsigned char* out);
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

private:
    // Applies the header checks to the 18 header bytes and fills the picture
    // description; sets the positions and the byte counts the picture needs.
    int checkHeader(const unsigned char* header);
    int locatePixels(const unsigned char* data, size_t size);
    int loadFile(const char* path, unsigned int offset);
    // Expands the run-length packets into out (width x height pixels of the
    // stored depth), or only follows them when out is null; false when the
    // data end before the picture is full.
    bool expandRle(unsigned char* out) const;

    const unsigned char* pixels_;
    size_t pixelBytes_;
    uint32_t palette_[256];
    uint64_t pixelPos_;
    uint64_t paletteBytes_;
    uint64_t required_;
    uint64_t wanted_;
    int width_;
    int height_;
    int bits_;
    int descriptor_;
    int gray_;
    int rle_;
    int idLength_;
    int colorMapLength_;
    int entryBytes_;
};
