/*
 * Reads a slice of a file into a vector and delivers a finished image to memory or disk, reporting
 * failure by return value instead of by exception.
 */
#include "formats/codec_io.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "core/file_handle.h"
#include "formats/codec_support.h"

bool tryResize(std::vector<unsigned char>& bytes, uint64_t n) {
    bytes.clear();
    // This test comes first because resize throws length_error, which the handler does not catch,
    // for a size above max_size; it also keeps the cast to size_t from cutting n short.
    if (n > bytes.max_size()) return false;
    try {
        bytes.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        bytes.clear();
        return false;
    }
    return true;
}

int loadFileRange(const char* path, unsigned int offset, uint64_t maxBytes,
                  std::vector<unsigned char>& image) {
    image.clear();
    if (!path) return 1;
    FileHandle file(path);
    if (file.open(GENERIC_READ) != 0) return 1;
    unsigned int size = file.size();
    // An offset equal to the size passes and gives an empty image with result 0.
    if (offset > size) return 1;
    uint64_t count = size - offset;
    if (count > maxBytes) count = maxBytes;
    if (!tryResize(image, count)) return 1;
    unsigned int got = 0;
    if (count && (file.read(image.data(), offset, static_cast<unsigned int>(count), &got) != 0 ||
                  got != count)) {
        image.clear();
        return 1;
    }
    return 0;
}

int storeSaveImage(const std::vector<unsigned char>& image, SaveOptions* options) {
    if (options->toMemory) {
        if (!options->memoryOut) return 1;
        if (!image.empty()) std::memcpy(options->memoryOut, image.data(), image.size());
        options->bytesWritten = static_cast<int>(image.size());
        return 0;
    }
    return writeFileImage(options->path, image.data(), image.size());
}
