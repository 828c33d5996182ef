#include "formats/codec_support.h"

#include <windows.h>

#include <cstring>

#include "core/file_handle.h"
#include "core/file_system.h"

// floor(v * 255 / (2^n - 1))
const unsigned char EXPAND_2BIT[4] = {0, 85, 170, 255};
const unsigned char EXPAND_4BIT[16] = {0,   17,  34,  51,  68,  85,  102, 119,
                                       136, 153, 170, 187, 204, 221, 238, 255};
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
    pos_ += static_cast<size_t>(n);
    return p;
}

bool ByteReader::seek(uint64_t pos) {
    if (pos > size_) {
        failed_ = true;
        return false;
    }
    pos_ = static_cast<size_t>(pos);
    return true;
}

bool ByteReader::skip(uint64_t n) { return take(n) != nullptr || n == 0; }

uint8_t ByteReader::u8() {
    const unsigned char* p = take(1);
    return p ? p[0] : 0;
}

uint16_t ByteReader::le16() {
    const unsigned char* p = take(2);
    return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
}

uint32_t ByteReader::le32() {
    const unsigned char* p = take(4);
    return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24
             : 0;
}

uint16_t ByteReader::be16() {
    const unsigned char* p = take(2);
    return p ? static_cast<uint16_t>(p[0] << 8 | p[1]) : 0;
}

uint32_t ByteReader::be32() {
    const unsigned char* p = take(4);
    return p ? static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                   static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3])
             : 0;
}

bool ByteReader::bytes(void* out, uint64_t n) {
    const unsigned char* p = take(n);
    if (!p) return false;
    std::memcpy(out, p, static_cast<size_t>(n));
    return true;
}

int loadFileImage(const char* path, unsigned int offset, std::vector<unsigned char>& image) {
    image.clear();
    FileHandle file(path);
    if (file.open(GENERIC_READ) != 0) return 1;
    unsigned int size = file.size();
    if (offset > size) return 1;
    image.resize(size - offset);
    unsigned int got = 0;
    if (!image.empty() && (file.read(image.data(), offset, size - offset, &got) != 0 || got != size - offset)) {
        image.clear();
        return 1;
    }
    return 0;
}

int writeFileImage(const char* path, const void* data, size_t size) {
    if (!path || !path[0] || size > 0xFFFFFFFFu) return 1;
    deleteFile(path, 0);
    if (createEmptyFile(path) != 0) return 1;
    FileHandle file(path);
    if (file.open(GENERIC_WRITE) != 0) return 1;
    if (size && file.write(data, 0, static_cast<unsigned int>(size)) != 0) return 1;
    return file.close();
}

void setInfoText(char* field, size_t fieldSize, const char* text) {
    if (!fieldSize) return;
    size_t n = std::strlen(text);
    if (n >= fieldSize) n = fieldSize - 1;
    std::memcpy(field, text, n);
    field[n] = 0;
}
