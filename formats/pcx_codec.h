// PCX: 8-bit palette (version 5) and 24-bit three-plane pictures, raw or
// run-length encoded; writes raw 24-bit three-plane files.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/codec_support.h"

class PcxCodec : public CodecBase {
public:
    PcxCodec(PictureInfo* info, int describe);

    int open(const char* path, const unsigned char* buffer, int offset, int size);
    void decode(unsigned char* out);
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

private:
    int checkHeader(const unsigned char* header);
    int locatePixels(const unsigned char* data, size_t size);
    int loadFile(const char* path, unsigned int offset);
    // Expands the run-length data into planes x bytes per line x height bytes,
    // or only follows them when out is null; false when they end too early.
    bool expandRle(unsigned char* out) const;

    const unsigned char* pixels_;
    size_t pixelBytes_;
    const unsigned char* palette_;
    uint64_t paletteBytes_;
    uint64_t planeBytes_;
    int rle_;
    int bytesPerLine_;
    int planes_;
    int width_;
    int height_;
};
