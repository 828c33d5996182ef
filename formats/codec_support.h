// What every picture codec shares: the base that holds the picture's
// description and opens a picture, a bounded reader over file bytes, the
// bit-expansion tables, the gray formula, and handing a finished file image
// to its save target.
//
// Every codec class (BmpCodec, DdsCodec, ...) offers the same members, chosen
// by ImageFile through a switch on the format id; the format questions are
// answered by the format table (formats/format_table.h):
//   XxxCodec(PictureInfo* info, int describe);   // info may be null (saves)
//   int open(const char* path, const unsigned char* buffer, int offset, int size);
//   void decode(unsigned char* out);             // width x height BGRA pixels, rows top-down
//   int save(const unsigned char* pixels, int width, int height, SaveOptions* options);
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/picture_info.h"

// The largest side every reader takes: a writer refuses a larger picture
// rather than write a file that cannot be opened again.
const int MAX_PICTURE_SIDE = 32767;

extern const unsigned char EXPAND_2BIT[4];
extern const unsigned char EXPAND_4BIT[16];
extern const unsigned char EXPAND_5BIT[32];
extern const unsigned char EXPAND_6BIT[64];

// Gray of a pixel as every writer computes it: R weighs 151, G 77, B 28.
inline int grayOf(int r, int g, int b) { return (151 * r + 77 * g + 28 * b) >> 8; }

// Copies a descriptive text into a PictureInfo field of the given size.
void setInfoText(char* field, size_t fieldSize, const char* text);

// What a codec holds besides its own parse state: the description it fills
// (the caller's, or one of its own when it only saves), the describe flag and
// the file image that path mode reads.
class CodecBase {
public:
    CodecBase(const CodecBase&) = delete;
    CodecBase& operator=(const CodecBase&) = delete;

protected:
    CodecBase(PictureInfo* info, int describe);

    // The open every codec shares. The description loses its format first.
    // Path mode: load(path, offset) fills image_ with what the codec's header
    // asks for (offsets inside the picture count from offset). Memory mode:
    // the caller's buffer, which must hold more than minSize bytes, is parsed
    // in place and must outlive decode. parse(data, size) checks the bytes.
    // On success the description gets the format id and, with the describe
    // flag, the format's short name and extension pattern. 0 accepted, 1 refused.
    template <class Load, class Parse>
    int openPicture(int formatId, const char* path, const unsigned char* buffer, int offset, int size,
                    int minSize, Load load, Parse parse) {
        startOpen();
        const unsigned char* data = buffer;
        size_t dataSize = size > 0 ? static_cast<size_t>(size) : 0;
        if (path) {
            if (offset < 0 || load(path, static_cast<unsigned int>(offset)) != 0) return 1;
            data = image_.data();
            dataSize = image_.size();
        } else if (!buffer || size <= minSize) {
            return 1;
        }
        if (parse(data, dataSize) != 0) return 1;
        return acceptPicture(formatId);
    }
    // The two ends of an open, for a codec that reads its file another way.
    void startOpen();
    int acceptPicture(int formatId);

    PictureInfo* info_;
    PictureInfo ownInfo_;
    int describe_;
    std::vector<unsigned char> image_;
};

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

// Hands a finished file image to the save target: copies it to memoryOut (and
// sets bytesWritten) when toMemory is set, else replaces the file at path
// (replaceFileContents: a failure leaves the old file whole). With toMemory
// and no memoryOut only bytesWritten is set: the caller asks for the size
// first, as with the JPEG writer. 1 when the file cannot be written.
int storeSaveImage(const void* image, size_t size, SaveOptions* options);
inline int storeSaveImage(const std::vector<unsigned char>& image, SaveOptions* options) {
    return storeSaveImage(image.data(), image.size(), options);
}
