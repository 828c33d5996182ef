// The system's own 8-bit gray picture: a 32-byte header with a code and two
// numbers that travel with the picture as the code text, then one byte per pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/picture_info.h"

class FntCodec {
public:
    FntCodec(PictureInfo* info, int describe);

    int open(const char* path, const unsigned char* buffer, int offset, int size);
    void decode(unsigned char* out);
    // Rebuilds the header from the code text in fntCode ("0x%08X %03d %03d").
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

    void getCaps(FormatCaps* caps);
    const char* getSaveFormat(int index, int* bits);
    int adjustSaveFormat(const PictureInfo* info, int alpha);
    const char* getName(int withPattern);
    const char* getExtension(int index);

private:
    int checkHeader(const unsigned char* header);
    int loadFile(const char* path, int offset);

    PictureInfo* info_;
    PictureInfo ownInfo_;
    int describe_;
    std::vector<unsigned char> image_;
    const unsigned char* pixels_;
    int width_;
    int height_;
};
