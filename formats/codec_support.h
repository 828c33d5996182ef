// What every picture codec shares: a bounded reader over file bytes, the
// bit-expansion tables, the gray formula, and reading and writing whole file
// images.
//
// Every codec class (BmpCodec, DdsCodec, ...) offers the same members, chosen
// by ImageFile through a switch on the format id:
//   XxxCodec(PictureInfo* info, int describe);   // info may be null (format queries)
//   int open(const char* path, const unsigned char* buffer, int offset, int size);
//   void decode(unsigned char* out);             // width x height BGRA pixels, rows top-down
//   int save(const unsigned char* pixels, int width, int height, SaveOptions* options);
//   void getCaps(FormatCaps* caps);
//   const char* getSaveFormat(int index, int* bits);
//   int adjustSaveFormat(const PictureInfo* info, int alpha);
//   const char* getName(int withPattern);
//   const char* getExtension(int index);          // -1: the combined pattern
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest side any codec accepts; surfaces go up to this size.
const int MAX_PICTURE_SIDE = 32768;

extern const unsigned char EXPAND_2BIT[4];
extern const unsigned char EXPAND_4BIT[16];
extern const unsigned char EXPAND_5BIT[32];
extern const unsigned char EXPAND_6BIT[64];

// Gray of a pixel as every writer computes it: R weighs 151, G 77, B 28.
inline int grayOf(int r, int g, int b) { return (151 * r + 77 * g + 28 * b) >> 8; }

// Reads inside [data, data + size) only. A read past the end sets failed() and
// yields zeros, so a codec can parse a header and check once at the end.
class ByteReader {
public:
    ByteReader(const unsigned char* data, size_t size) : data_(data), size_(size), pos_(0), failed_(false) {}

    size_t size() const { return size_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
    bool failed() const { return failed_; }
    // True when n more bytes are there (without moving).
    bool has(uint64_t n) const { return n <= remaining(); }
    const unsigned char* data() const { return data_; }
    // Pointer to the next n bytes, or null (and failed) when they are not all there.
    const unsigned char* take(uint64_t n);

    bool seek(uint64_t pos);
    bool skip(uint64_t n);
    uint8_t u8();
    uint16_t le16();
    uint32_t le32();
    uint16_t be16();
    uint32_t be32();
    bool bytes(void* out, uint64_t n);

private:
    const unsigned char* data_;
    size_t size_;
    size_t pos_;
    bool failed_;
};

// Reads a whole file from offset into image; 1 when it cannot be opened or read,
// or when the offset lies past its end.
int loadFileImage(const char* path, unsigned int offset, std::vector<unsigned char>& image);

// Replaces path with the given bytes: the old file is deleted (a missing one is
// no error), a new one created (with its folders) and written. 1 on failure.
int writeFileImage(const char* path, const void* data, size_t size);

// Copies a descriptive text into a PictureInfo field of the given size.
void setInfoText(char* field, size_t fieldSize, const char* text);
