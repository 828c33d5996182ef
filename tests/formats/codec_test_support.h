// Helpers of the codec tests: reading the PNM/PAM files that other people's
// tools decoded our fixtures to, and small byte and file utilities.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace codectest {

using Bytes = std::vector<unsigned char>;

// A decoded reference picture, as the tool wrote it: channels 1 (gray),
// 2 (gray, alpha), 3 (RGB) or 4 (RGBA), 8-bit samples.
struct Reference {
    int width = 0;
    int height = 0;
    int channels = 0;
    Bytes samples;
    // The reference pixel as B, G, R, A.
    void bgra(size_t i, unsigned char out[4]) const {
        const unsigned char* s = samples.data() + i * channels;
        switch (channels) {
        case 1: out[0] = out[1] = out[2] = s[0], out[3] = 255; break;
        case 2: out[0] = out[1] = out[2] = s[0], out[3] = s[1]; break;
        case 3: out[0] = s[2], out[1] = s[1], out[2] = s[0], out[3] = 255; break;
        default: out[0] = s[2], out[1] = s[1], out[2] = s[0], out[3] = s[3]; break;
        }
    }
};

// Reads P5, P6 and P7 files with 8-bit samples.
inline bool readReference(const Bytes& file, Reference& ref) {
    size_t pos = 0;
    auto token = [&](std::string& out) {
        out.clear();
        while (pos < file.size()) {
            char c = static_cast<char>(file[pos]);
            if (c == '#') {
                while (pos < file.size() && file[pos] != '\n') ++pos;
            } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                ++pos;
            } else {
                break;
            }
        }
        while (pos < file.size() && !std::isspace(file[pos])) out += static_cast<char>(file[pos++]);
        return !out.empty();
    };
    std::string magic, t;
    if (!token(magic)) return false;
    int maxval = 0;
    if (magic == "P5" || magic == "P6") {
        if (!token(t)) return false;
        ref.width = std::stoi(t);
        if (!token(t)) return false;
        ref.height = std::stoi(t);
        if (!token(t)) return false;
        maxval = std::stoi(t);
        ref.channels = magic == "P5" ? 1 : 3;
    } else if (magic == "P7") {
        while (token(t) && t != "ENDHDR") {
            std::string v;
            token(v);
            if (t == "WIDTH") ref.width = std::stoi(v);
            if (t == "HEIGHT") ref.height = std::stoi(v);
            if (t == "DEPTH") ref.channels = std::stoi(v);
            if (t == "MAXVAL") maxval = std::stoi(v);
        }
    } else {
        return false;
    }
    if (maxval != 255) return false;
    ++pos;  // the one whitespace byte after the header
    size_t n = static_cast<size_t>(ref.width) * ref.height * ref.channels;
    if (pos + n > file.size()) return false;
    ref.samples.assign(file.begin() + pos, file.begin() + pos + n);
    return true;
}

inline Reference fixtureReference(const char* name) {
    Reference ref;
    readReference(lmtest::readFixture(name), ref);
    return ref;
}

// Largest difference of any B, G, R or A byte between pixels and a reference
// (-1 when the sizes differ).
inline int maxDifference(const Bytes& pixels, const Reference& ref) {
    size_t count = static_cast<size_t>(ref.width) * ref.height;
    if (pixels.size() != count * 4 || count == 0) return -1;
    int worst = 0;
    for (size_t i = 0; i < count; ++i) {
        unsigned char want[4];
        ref.bgra(i, want);
        for (int c = 0; c < 4; ++c) {
            int d = pixels[i * 4 + c] - want[c];
            if (d < 0) d = -d;
            if (d > worst) worst = d;
        }
    }
    return worst;
}

inline bool writeBytes(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline Bytes readBytes(const std::string& path) {
    Bytes bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    unsigned char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

inline bool fileExists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace codectest
