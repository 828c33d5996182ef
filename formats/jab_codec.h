// JAB pictures ("JPEG and BMP"): a 64-byte header, a JPEG stream for the
// colours and one zlib chunk holding the 8-bit alpha plane. Read like every
// picture; written only by the file packer, from a JPEG file and a BMP file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/codec_support.h"

class JabCodec : public CodecBase {
public:
    JabCodec(PictureInfo* info, int describe);
    JabCodec(const JabCodec&) = delete;
    JabCodec& operator=(const JabCodec&) = delete;

    int open(const char* path, const unsigned char* buffer, int offset, int size);
    void decode(unsigned char* out);
    // The pixels are not used: the colours come from options->jabJpegPath
    // byte for byte, the alpha plane from options->jabBmpPath.
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

private:
    int checkHeader(const unsigned char* header, uint64_t dataSize);
    int loadFile(const char* path, unsigned int offset);

    const unsigned char* data_;         // the file image: image_ or the caller's buffer
    uint32_t jpegSize_;
    uint32_t alphaSize_;
    int width_;
    int height_;
};
