/*
 * Supplies the codec tests with pixels to expect, a way to decode and a way to compare.
 * sourcePicture computes the reference picture as BGRA, openAndDecode runs an ImageFile from a
 * path or from guarded memory and returns BGRA, and samePixels holds such a result against RGBA
 * bytes. A failed open comes back as an empty vector, which samePixels reports as a size
 * difference when the expected bytes are not empty. The remaining two helpers move whole files
 * between vectors and disk; writeScratch returns a path that openAndDecode can take.
 */
#include "tests/formats/picture_check.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "formats/codec_support.h"
#include "tests/support/fixtures.h"

namespace lmtest {

std::vector<unsigned char> sourcePicture() {
    // The same formula as base_rgba() in tests/fixtures/codecs/make-codec-fixtures.py.
    std::vector<unsigned char> out;
    for (int y = 0; y < SOURCE_HEIGHT; ++y)
        for (int x = 0; x < SOURCE_WIDTH; ++x) {
            // Pixel (1, 0) has r = 37, g = 5, b = 60 and a = 20, stored as 60, 5, 37, 20; where x
            // + y is a multiple of 5, alpha is 0.
            int r = (x * 37 + y * 11) % 256, g = (y * 41 + x * 5) % 256,
                b = (x * y * 13 + 60) % 256, a = (x + y) % 5 ? (x * 20 + y * 3) % 256 : 0;
            out.insert(out.end(), {static_cast<unsigned char>(b), static_cast<unsigned char>(g),
                                   static_cast<unsigned char>(r), static_cast<unsigned char>(a)});
        }
    return out;
}

std::vector<unsigned char> openAndDecode(ImageFile& file, const char* path,
                                         const std::vector<unsigned char>* memory, int offset) {
    int result;
    // memory must not be null when path is. The guarded bytes live until return, since decode may
    // still read from them.
    GuardedBytes guarded(path ? std::vector<unsigned char>() : *memory);
    if (path)
        result = file.open(path, nullptr, offset, 0);
    else
        result = file.open(nullptr, guarded.data(), 0, guarded.size());
    if (result != 0) return {};
    // A canary past the end catches a decoder that writes too much.
    size_t size = static_cast<size_t>(file.getPixelCount()) * 4;
    std::vector<unsigned char> out(size + 16, 0xCD);
    file.decode(out.data());
    for (size_t i = size; i < out.size(); ++i)
        if (out[i] != 0xCD) {
            ADD_FAILURE() << "decode wrote past the picture";
            break;
        }
    // The canary must go, or samePixels would see 16 bytes too many.
    out.resize(size);
    return out;
}

testing::AssertionResult samePixels(const std::vector<unsigned char>& bgra,
                                    const std::vector<unsigned char>& rgba, int width,
                                    int (*alphaOf)(int x, int y)) {
    if (bgra.size() != rgba.size())
        return testing::AssertionFailure()
               << "sizes differ: " << bgra.size() << " decoded, " << rgba.size() << " expected";
    for (size_t i = 0; i < bgra.size(); i += 4) {
        // Byte 60 at width 13 belongs to pixel 15, which is (2, 1).
        int x = static_cast<int>(i / 4 % width), y = static_cast<int>(i / 4 / width);
        int a = alphaOf ? alphaOf(x, y) : rgba[i + 3];
        if (bgra[i] != rgba[i + 2] || bgra[i + 1] != rgba[i + 1] || bgra[i + 2] != rgba[i] ||
            bgra[i + 3] != a)
            return testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << "): decoded RGBA " << int(bgra[i + 2]) << " "
                   << int(bgra[i + 1]) << " " << int(bgra[i]) << " " << int(bgra[i + 3])
                   << ", expected " << int(rgba[i]) << " " << int(rgba[i + 1]) << " "
                   << int(rgba[i + 2]) << " " << a;
    }
    return testing::AssertionSuccess();
}

std::vector<unsigned char> readFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    readWholeFile(path.c_str(), bytes);
    return bytes;
}

std::string writeScratch(const char* name, const std::vector<unsigned char>& bytes) {
    std::string path = scratchPath(name);
    replaceFileContents(path.c_str(), bytes.data(), bytes.size());
    return path;
}

}  // namespace lmtest
