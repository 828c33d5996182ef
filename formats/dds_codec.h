// DirectDraw surface files: reads the top-level surface of block-compressed
// (DXT1 to DXT5, ATI2), float, palette, alpha, luminance and RGB textures;
// writes nine uncompressed formats. Mipmaps are ignored, cube maps and volume
// textures refused.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/codec_support.h"

class DdsCodec : public CodecBase {
public:
    DdsCodec(PictureInfo* info, int describe);
    ~DdsCodec();
    DdsCodec(const DdsCodec&) = delete;
    DdsCodec& operator=(const DdsCodec&) = delete;

    int open(const char* path, const unsigned char* buffer, int offset, int size);
    void decode(unsigned char* out);
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

    // Validates the 128 header bytes and fills the PictureInfo; 0 accepted.
    int checkHeader(const unsigned char* header);
    // Splits a channel mask (bits 0-15) into a right-aligned mask and its shift.
    static void maskToShift(uint32_t mask, uint16_t* rightMask, uint16_t* shift);
    int loadFile(const char* path, unsigned int offset);

private:
    enum Variant {
        NONE,
        DXT,
        ATI2,
        FLOAT_GRAY,
        FLOAT_ARGB,
        ALPHA,
        PALETTE,
        RGB16,
        RGB24,
        RGB32,
        LUMINANCE,
        LUMINANCE_ALPHA,
    };

    void reset();
    uint64_t paletteBytes() const;
    uint64_t surfaceBytes() const;
    void decodeBlocks(unsigned char* out) const;
    void decodeFloat(unsigned char* out) const;

    const unsigned char* pixels_;
    const unsigned char* palette_;
    int paletted_;
    int dxtKind_;
    int floatBits_;
    uint16_t mask_[4];   // B, G, R, A
    uint16_t shift_[4];
    Variant variant_;
    int width_;
    int height_;
    int bits_;
};

// Byte of a float sample: v x 255 truncated, NaN to 0, clamped to 0..255.
unsigned char ddsFloatToByte(float v);
// A 16-bit float widened to 32 bits, infinities and NaN kept.
float ddsHalfToFloat(uint16_t h);
