// PNG pictures through libpng: every colour type and depth read from memory
// (gamma for a 2.2 screen, 16-bit samples scaled to 8, gray and palette
// pictures kept as palette pictures); 8-bit RGB or RGBA written with all row
// filters at compression level 9.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/codec_support.h"

class PngCodec : public CodecBase {
public:
    PngCodec(PictureInfo* info, int describe);
    ~PngCodec();
    PngCodec(const PngCodec&) = delete;
    PngCodec& operator=(const PngCodec&) = delete;

    int open(const char* path, const unsigned char* buffer, int offset, int size);
    void decode(unsigned char* out);
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

private:
    int loadFile(const char* path, unsigned int offset);
    int readImage(const unsigned char* data, size_t size);

    unsigned char* owned_;      // palette area (when there is a palette), then the rows
    unsigned char* rows_;       // the packed rows, top-down
    uint32_t* palette_;         // 256 entries B, G, R, 255 in memory
    int paletteCount_;
    int scaledDepth_;           // 8 when 16-bit samples were scaled down
    size_t rowBytes_;
    unsigned char** rowPointers_;
};
