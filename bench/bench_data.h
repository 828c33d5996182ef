// Data for the benchmarks, the same bytes on every run: photo-like and
// script-like text, script sources, a clock and a file writer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace benchdata {

typedef std::vector<unsigned char> Bytes;

inline uint32_t nextRandom(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// A 24-bit picture 2048 pixels wide: soft gradients and shapes with a little
// sensor noise, as in a photograph.
inline Bytes photoBytes(size_t size, uint32_t seed) {
    Bytes b(size);
    const size_t width = 2048, stride = width * 3;
    for (size_t i = 0; i < size; ++i) {
        size_t y = i / stride, x = (i % stride) / 3, channel = i % 3;
        int base = static_cast<int>((x * (channel + 1) / 16 + y / 12 + ((x / 64 + y / 64) % 5) * 9) & 0xFF);
        uint32_t r = nextRandom(seed);
        int noise = (r & 3) == 0 ? static_cast<int>((r >> 2) % 5) - 2 : 0;
        int v = base + noise;
        b[i] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return b;
}

// Script-like text: words drawn with a skewed frequency, commands, numbers and
// Shift_JIS dialogue lines, CR LF line ends.
inline Bytes textBytes(size_t size, uint32_t seed) {
    static const char* const words[] = {
        "the", "of", "and", "a", "to", "in", "is", "you", "that", "it", "he", "was", "for", "on", "are", "as",
        "with", "his", "they", "at", "be", "this", "have", "from", "or", "one", "had", "by", "word", "but",
        "not", "what", "all", "were", "we", "when", "your", "can", "said", "there", "use", "an", "each",
        "which", "she", "do", "how", "their", "if", "will", "up", "other", "about", "out", "many", "then",
        "them", "these", "so", "some", "her", "would", "make", "like", "him", "into", "time", "has", "look",
        "picture", "window", "folder", "sprite", "layer", "message", "voice", "scene", "fade", "wait",
        "「おはよう」", "　彼女は窓の外を見た。", "ソファーに座って", "表示する", "……そうだね", "。", "、"};
    const size_t wordCount = sizeof words / sizeof words[0];
    Bytes b;
    b.reserve(size + 512);
    while (b.size() < size) {
        uint32_t kind = nextRandom(seed) % 10;
        char line[512];
        int n = 0;
        if (kind == 0) {
            n = std::snprintf(line, sizeof line, "\tsprite_show(%u, %u, %u, 255);\r\n", nextRandom(seed) % 64,
                              nextRandom(seed) % 800, nextRandom(seed) % 600);
        } else if (kind == 1) {
            n = std::snprintf(line, sizeof line, "\twait(%u);\r\n", nextRandom(seed) % 120);
        } else {
            int count = 4 + static_cast<int>(nextRandom(seed) % 12);
            for (int w = 0; w < count && n < 400; ++w) {
                // Squaring the draw favours the first words, as real text does.
                uint32_t r = nextRandom(seed) % 1000;
                size_t index = (r * r / 1000) * wordCount / 1000;
                n += std::snprintf(line + n, sizeof line - n, "%s%s", w ? " " : "", words[index]);
            }
            n += std::snprintf(line + n, sizeof line - n, ".\r\n");
        }
        b.insert(b.end(), line, line + n);
    }
    b.resize(size);
    return b;
}

// What a compile of a generated script writes: a code file of these areas.
struct ScriptShape {
    uint32_t code;     // bytes of the code area
    uint32_t data;     // bytes of the data area: strings and texts with their NULs
    uint32_t entries;  // offset-table entries: one per string and per text
    uint32_t fileSize() const { return 48 + code + data + 4 * entries; }
};

// A script of about the given number of lines: constants, then blocks of a
// label, arithmetic with expressions, a jump to the next block's label, a
// string and a two-line message text. shape (when given) gets what its
// compile writes.
inline std::string scriptSource(int lines, ScriptShape* shape = nullptr) {
    std::string s =
        "// generated benchmark script\r\n"
        "#define SPEED 3\r\n"
        "#define LIMIT 0x40\r\n"
        "#define MASK LIMIT|0x0F\r\n"
        "#ifndef DEBUG\r\n"
        "#define STEP SPEED*2\r\n"
        "#endif\r\n"
        "/* the blocks\r\n"
        "   follow\r\n"
        "*/\r\n";
    const int headerLines = 10, blockLines = 10;
    const int blocks = (lines - headerLines) / blockLines;
    // Each block's instructions: mov r, ri (1 + 2 x 5 bytes), jumpne r, ri, L
    // (1 + 3 x 5), trace s (1 + 5), msg T (1 + 5).
    const uint32_t blockCode = 11 + 16 + 6 + 6;
    ScriptShape made = {};
    char line[512], event[64], first[128], last[128];
    for (int i = 0; i < blocks; ++i) {
        int target = i + 1 < blocks ? i + 1 : 0;
        std::snprintf(event, sizeof event, "event %d", i);
        std::snprintf(first, sizeof first, "「こんにちは」%d 番目の台詞です。@W", i);
        std::snprintf(last, sizeof last, "続きの行です。@P");
        std::snprintf(line, sizeof line,
                      "label_%d:\r\n"
                      "mov\r\n"
                      "\tr%d, %d + STEP * 2\r\n"
                      "jumpne\r\n"
                      "\tr%d, MASK & %d, label_%d\r\n"
                      "trace\r\n"
                      "\t\"%s\"\r\n"
                      "msg\r\n"
                      "\t%s\r\n"
                      "\t%s\r\n",
                      i, i % 16, i, i % 16, i, target, event, first, last);
        s += line;
        // The string and its NUL; the text's lines joined (its @W becomes
        // the line break @L) and one NUL.
        made.code += blockCode;
        made.data += static_cast<uint32_t>(std::strlen(event) + 1 + std::strlen(first) + std::strlen(last) + 1);
        made.entries += 2;
    }
    if (shape) *shape = made;
    return s;
}

inline bool writeFile(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace benchdata
