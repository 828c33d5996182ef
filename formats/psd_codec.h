// Photoshop files, read only: the merged image of bitmap, grayscale, indexed,
// RGB (8 or 16 bits a channel) and CMYK pictures, raw or PackBits; layers,
// masks and resources are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/codec_support.h"

class PsdCodec : public CodecBase {
public:
    PsdCodec(PictureInfo* info, int describe);
    ~PsdCodec();
    PsdCodec(const PsdCodec&) = delete;
    PsdCodec& operator=(const PsdCodec&) = delete;

    int open(const char* path, const unsigned char* buffer, int offset, int size);
    void decode(unsigned char* out);
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

    // The 26-byte header: signature, version, size and mode rules; fills the PictureInfo.
    int checkHeader(const unsigned char* header);
    // Offset of the image data in a file image, or -1; sets the palette and compression.
    long long locateImageData(const unsigned char* data, size_t size);
    int loadFile(const char* path, unsigned int offset);

private:
    int parse(const unsigned char* data, size_t size);
    size_t rowBytes() const;

    const unsigned char* imageData_;
    const unsigned char* palette_;
    uint32_t paletteLength_;
    size_t imageSize_;
    int depth_;
    int compression_;
    int mode_;
    int channels_;
    int width_;
    int height_;
};

// Expands one PackBits row; 0 when it uses exactly inSize bytes and yields
// exactly outSize bytes, else 1 (out is never written past outSize).
int unpackBitsRow(const unsigned char* in, size_t inSize, unsigned char* out, size_t outSize);
