/*
 * Keeps a compiled macro file in one buffer, allocated once by the constructor, and finds the code
 * area and the 128-byte records by offset. load() clears the sizes and count first and sets them
 * again after its last check, so a failed load leaves an empty library and a message.
 */
#include "tools/macro_library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/file_handle.h"
#include "core/sjis_string.h"
#include "tools/script_errors.h"

// A capacity of 0 still gets one byte, so a null buffer_ means failed allocation or release(), and
// load() then refuses any file.
MacroLibrary::MacroLibrary(int capacity)
    : buffer_(static_cast<uint8_t*>(std::calloc(capacity > 0 ? capacity : 1, 1))),
      capacity_(buffer_ ? capacity : 0), codeSize_(0), dataSize_(0), macroCount_(0) {
    message_[0] = 0;
}

MacroLibrary::~MacroLibrary() { std::free(buffer_); }

// Records follow the code: with 256 bytes of code, record 2 starts 512 bytes past the header. n is
// not checked here; keep it below count().
uint8_t* MacroLibrary::record(int n) { return buffer_ + COMPILED_HEADER_SIZE + codeSize_ + 128u * n; }

void MacroLibrary::release() {
    std::free(buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
    codeSize_ = dataSize_ = 0;
    macroCount_ = 0;
    message_[0] = 0;
}

// Every body must lie in the code area and every record in the file: a call
// copies the body and writes its operands into it.
static int recordsFit(const uint8_t* buffer, uint32_t size, uint32_t codeSize, uint32_t dataSize) {
    // Added in 64 bits, since a code size of 0xFFFFFFF0 plus 0x20 of data would wrap to 0x10 and
    // pass.
    if (COMPILED_HEADER_SIZE + static_cast<uint64_t>(codeSize) + dataSize > size) return 0;
    uint32_t count = dataSize / 128;
    // Stops at MACRO_LIMIT because load() refuses a larger count afterwards with its own message.
    for (uint32_t n = 0; n < count && n < static_cast<uint32_t>(MACRO_LIMIT); ++n) {
        MacroRecord record;
        std::memcpy(&record, buffer + COMPILED_HEADER_SIZE + codeSize + 128u * n, sizeof record);
        if (static_cast<uint64_t>(record.bodyOffset) + record.bodyLength > codeSize) return 0;
        if (record.parameterCount > 16) return 0;
    }
    return 1;
}

int MacroLibrary::load(const char* path) {
    char name[PATH_SIZE];
    if (fileNameOf(name, path, 0) != 0) std::snprintf(name, sizeof name, "%s", path);
    codeSize_ = dataSize_ = 0;
    macroCount_ = 0;
    FileHandle file(path);
    if (!buffer_ || file.open(FileHandle::READ) != 0) {
        std::snprintf(message_, sizeof message_, scriptMessageFormat(MSG_MACRO_FILE_CANNOT_OPEN), name);
        return 1;
    }
    uint32_t size = file.size();
    if (size == 0 || size > static_cast<uint32_t>(capacity_)) {
        std::snprintf(message_, sizeof message_, scriptMessageFormat(MSG_MACRO_FILE_SIZE), name,
                      static_cast<int>(size));
        return 1;
    }
    unsigned int got = 0;
    // The header length is tested before the sizes at offsets 8 and 12 are read.
    if (file.read(buffer_, 0, size, &got) != 0 || got != size || size < static_cast<uint32_t>(COMPILED_HEADER_SIZE)) {
        std::snprintf(message_, sizeof message_, scriptMessageFormat(MSG_MACRO_FILE_DAMAGED), name);
        return 1;
    }
    uint32_t codeSize = readLe32(buffer_ + 8), dataSize = readLe32(buffer_ + 12);
    if (!recordsFit(buffer_, size, codeSize, dataSize)) {
        std::snprintf(message_, sizeof message_, scriptMessageFormat(MSG_MACRO_FILE_DAMAGED), name);
        return 1;
    }
    if (dataSize / 128 > static_cast<uint32_t>(MACRO_LIMIT)) {
        std::snprintf(message_, sizeof message_, scriptMessageFormat(MSG_MACRO_FILE_COUNT), name,
                      static_cast<int>(dataSize / 128), MACRO_LIMIT);
        return 1;
    }
    codeSize_ = codeSize;
    dataSize_ = dataSize;
    macroCount_ = static_cast<int>(dataSize / 128);
    return 0;
}
