/*
 * Holds the lookup tables and small services that picture codecs build on. An open runs startOpen,
 * which wipes the previous format and image, then the codec's own checks, then acceptPicture, so a
 * refused picture is left with FORMAT_NONE. ByteReader funnels its reads through take, whose
 * failure flag is never cleared, which lets a parser read a whole header and test failed() once.
 */
#include "formats/codec_support.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "formats/format_table.h"

// floor(v * 255 / (2^n - 1))
const unsigned char EXPAND_2BIT[4] = {0, 85, 170, 255};
const unsigned char EXPAND_4BIT[16] = {0,   17,  34,  51,  68,  85,  102, 119,
                                       136, 153, 170, 187, 204, 221, 238, 255};
// The floor differs from copying the high bits into the low ones: 4 gives 4 * 255 / 31 = 32, where
// bit copying would give 33.
const unsigned char EXPAND_5BIT[32] = {0,   8,   16,  24,  32,  41,  49,  57,  65,  74,  82,
                                       90,  98,  106, 115, 123, 131, 139, 148, 156, 164, 172,
                                       180, 189, 197, 205, 213, 222, 230, 238, 246, 255};
const unsigned char EXPAND_6BIT[64] = {
    0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,  56,  60,
    64,  68,  72,  76,  80,  85,  89,  93,  97,  101, 105, 109, 113, 117, 121, 125,
    129, 133, 137, 141, 145, 149, 153, 157, 161, 165, 170, 174, 178, 182, 186, 190,
    194, 198, 202, 206, 210, 214, 218, 222, 226, 230, 234, 238, 242, 246, 250, 255};

const unsigned char* ByteReader::take(uint64_t n) {
    if (failed_ || !has(n)) {
        failed_ = true;
        return nullptr;
    }
    const unsigned char* p = data_ + pos_;
    // The cast cannot lose bits, since has() has bounded n by the bytes remaining.
    pos_ += static_cast<size_t>(n);
    return p;
}

// Seeking to exactly size_ is allowed and leaves nothing to read. A good seek does not clear an
// earlier failure.
bool ByteReader::seek(uint64_t pos) {
    if (pos > size_) {
        failed_ = true;
        return false;
    }
    pos_ = static_cast<size_t>(pos);
    return true;
}

// Skipping zero bytes succeeds even where take returns null, be it after a failure or on a null
// buffer.
bool ByteReader::skip(uint64_t n) { return take(n) != nullptr || n == 0; }

uint8_t ByteReader::u8() {
    const unsigned char* p = take(1);
    return p ? p[0] : 0;
}

uint16_t ByteReader::le16() {
    const unsigned char* p = take(2);
    return p ? readLe16(p) : 0;
}

uint32_t ByteReader::le32() {
    const unsigned char* p = take(4);
    return p ? readLe32(p) : 0;
}

uint16_t ByteReader::be16() {
    const unsigned char* p = take(2);
    return p ? readBe16(p) : 0;
}

uint32_t ByteReader::be32() {
    const unsigned char* p = take(4);
    return p ? readBe32(p) : 0;
}

bool ByteReader::bytes(void* out, uint64_t n) {
    const unsigned char* p = take(n);
    if (!p) return false;
    std::memcpy(out, p, static_cast<size_t>(n));
    return true;
}

CodecBase::CodecBase(PictureInfo* info, int describe)
    : info_(info ? info : &ownInfo_), ownInfo_(), describe_(describe) {}

void CodecBase::startOpen() {
    info_->formatId = FORMAT_NONE;
    info_->saveFormat = -1;
    image_.clear();
}

int CodecBase::acceptPicture(int formatId) {
    info_->formatId = formatId;
    if (describe_) {
        setInfoText(info_->shortName, sizeof info_->shortName, formatName(formatId, 0));
        setInfoText(info_->extension, sizeof info_->extension, formatExtension(formatId, -1));
    }
    return 0;
}

int storeSaveImage(const void* image, size_t size, SaveOptions* options) {
    if (options->toMemory) {
        if (size && options->memoryOut) std::memcpy(options->memoryOut, image, size);
        options->bytesWritten = static_cast<int>(size);
        return 0;
    }
    return replaceFileContents(options->path, image, size);
}

// Text that does not fit is cut to fieldSize - 1 characters so that the terminator has room: an
// 8-byte field keeps 7.
void setInfoText(char* field, size_t fieldSize, const char* text) {
    if (!fieldSize) return;
    size_t n = std::strlen(text);
    if (n >= fieldSize) n = fieldSize - 1;
    std::memcpy(field, text, n);
    field[n] = 0;
}
