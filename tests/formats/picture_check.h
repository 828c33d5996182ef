// Helpers shared by the codec tests: decoding through ImageFile, the
// fixtures' source picture, and pixel comparisons that name the first
// differing pixel.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "formats/image_file.h"
#include "tests/support/guarded_bytes.h"

namespace lmtest {

// The 13 x 7 picture the fixture script starts from, as BGRA pixels.
const int SOURCE_WIDTH = 13;
const int SOURCE_HEIGHT = 7;
std::vector<unsigned char> sourcePicture();

// Opens (memory mode, from guarded bytes, when path is null) and decodes;
// empty when the open fails.
std::vector<unsigned char> openAndDecode(ImageFile& file, const char* path,
                                         const std::vector<unsigned char>* memory, int offset = 0);

// BGRA pixels against RGBA bytes of another tool; alpha as given by alphaOf
// (x, y) when it is not null, else the tool's own.
testing::AssertionResult samePixels(const std::vector<unsigned char>& bgra,
                                    const std::vector<unsigned char>& rgba, int width,
                                    int (*alphaOf)(int x, int y) = nullptr);

// Hand-made file bytes, for the cases no tool writes.
class ByteBuilder {
public:
    ByteBuilder& u8(unsigned v) { bytes_.push_back(static_cast<unsigned char>(v)); return *this; }
    ByteBuilder& le16(unsigned v) { return u8(v).u8(v >> 8); }
    ByteBuilder& le32(unsigned v) { return le16(v).le16(v >> 16); }
    ByteBuilder& be16(unsigned v) { return u8(v >> 8).u8(v); }
    ByteBuilder& be32(unsigned v) { return be16(v >> 16).be16(v); }
    ByteBuilder& zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); return *this; }
    ByteBuilder& raw(std::initializer_list<unsigned> values) {
        for (unsigned v : values) u8(v);
        return *this;
    }
    size_t size() const { return bytes_.size(); }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

// A whole file; empty when it cannot be read.
std::vector<unsigned char> readFile(const std::string& path);

// Writes bytes to a scratch file; the path of the file.
std::string writeScratch(const char* name, const std::vector<unsigned char>& bytes);

}  // namespace lmtest
