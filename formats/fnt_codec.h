// The system's own 8-bit gray picture: a 32-byte header with a code and two
// numbers that travel with the picture as the code text, then one byte per pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/codec_support.h"

class FntCodec : public CodecBase {
public:
    FntCodec(PictureInfo* info, int describe);

    int open(const char* path, const unsigned char* buffer, int offset, int size);
    void decode(unsigned char* out);
    // Rebuilds the header from the code text in fntCode ("0x%08X %03d %03d").
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

private:
    int checkHeader(const unsigned char* header);
    int loadFile(const char* path, unsigned int offset);

    const unsigned char* pixels_;
    int width_;
    int height_;
};
