// A compiled macro library held whole in memory while a source that
// includes it is compiled.
#pragma once

#include <cstdint>

#include "tools/compiled_script.h"

// A library fills at most the 320 macro slots of the instruction table.
const int MACRO_LIBRARY_CAPACITY = 204800;
const int MACRO_LIMIT = 320;

class MacroLibrary {
public:
    explicit MacroLibrary(int capacity);
    ~MacroLibrary();
    MacroLibrary(const MacroLibrary&) = delete;
    MacroLibrary& operator=(const MacroLibrary&) = delete;

    // 0 success; 1 with messageText() set.
    int load(const char* path);
    uint8_t* codeBase() { return buffer_ + COMPILED_HEADER_SIZE; }
    uint32_t codeSize() const { return codeSize_; }
    int count() const { return macroCount_; }
    // The 128 bytes of macro n (a MacroRecord, not aligned).
    uint8_t* record(int n);
    const char* messageText() const { return message_; }
    void release();

private:
    uint8_t* buffer_;
    int capacity_;
    uint32_t codeSize_;
    uint32_t dataSize_;
    int macroCount_;
    char message_[1024];
};
