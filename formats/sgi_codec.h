// SGI image files with one byte per channel: gray, RGB or RGBA, verbatim or
// run-length encoded; writes verbatim files.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/codec_support.h"

class SgiCodec : public CodecBase {
public:
    SgiCodec(PictureInfo* info, int describe);

    // Reads from the start of the file: the offset is not used.
    int open(const char* path, const unsigned char* buffer, int offset, int size);
    void decode(unsigned char* out);
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

private:
    int checkHeader(const unsigned char* header);
    int locateImageData(const unsigned char* data, size_t size);
    int loadFile(const char* path);
    // Expands the run-length row that starts at start into byte channel of a
    // row of BGRA pixels, or only follows it when out is null. False when the
    // data end before the row does.
    bool unpackRleRow(unsigned char* out, uint32_t start, int channel) const;

    const unsigned char* data_;
    size_t size_;
    int rle_;
    int width_;
    int height_;
    int channels_;
};
