// Chunk coder throughput: writes 16 MB of photo-like bytes and 16 MB of text
// into a folder (so that scripts/bench-chunks.sh can time gzip on the very same
// bytes), then prints encode and decode speeds of the zlib chunk (level 8) and
// the LZSS chunk, one line per measurement:
//   <coder> <data> <encode MB/s> <decode MB/s> <chunk bytes> <source bytes>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "core/chunk_codec.h"

namespace {

typedef std::vector<unsigned char> Bytes;
const size_t DATA_SIZE = 16u << 20;

uint32_t nextRandom(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// A 24-bit picture 2048 pixels wide: soft gradients and shapes with a little
// sensor noise, as in a photograph.
Bytes photoBytes() {
    Bytes b(DATA_SIZE);
    const size_t width = 2048, stride = width * 3;
    uint32_t seed = 12345;
    for (size_t i = 0; i < DATA_SIZE; ++i) {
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
Bytes textBytes() {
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
    b.reserve(DATA_SIZE + 64);
    uint32_t seed = 777;
    while (b.size() < DATA_SIZE) {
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
    b.resize(DATA_SIZE);
    return b;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool measure(const char* coder, const char* name, const Bytes& source) {
    const bool lzss = std::strcmp(coder, "lzss") == 0;
    const unsigned size = static_cast<unsigned>(source.size());
    Bytes chunk(source.size() + CHUNK_HEADER_SIZE), back(source.size());
    int chunkSize = 0;
    double encode = bestSeconds([&] {
        chunkSize = lzss ? LzssEncoder().encode(chunk.data(), source.data(), size)
                         : ZlibChunkCodec().compress(chunk.data(), source.data(), size, 8);
    });
    if (chunkSize <= 0) return false;
    int got = 0;
    double decode = bestSeconds([&] {
        got = lzss ? LzssDecoder::decode(back.data(), size, chunk.data(), static_cast<unsigned>(chunkSize))
                   : ZlibChunkCodec().decompress(back.data(), size, chunk.data(), static_cast<unsigned>(chunkSize));
    });
    if (got != static_cast<int>(size) || back != source) {
        std::fprintf(stderr, "%s %s: round trip failed\n", coder, name);
        return false;
    }
    const double mb = source.size() / 1048576.0;
    std::printf("%s %s %.1f %.1f %d %u\n", lzss ? "lzss-chunk" : "zlib-chunk", name, mb / encode, mb / decode,
                chunkSize, size);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: chunk_bench <folder for the data files>\n");
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    const Bytes photo = photoBytes(), text = textBytes();
    if (!writeFile(folder + "photo.bin", photo) || !writeFile(folder + "text.bin", text)) {
        std::fprintf(stderr, "cannot write the data files into %s\n", folder.c_str());
        return 1;
    }
    std::printf("data-written\n");
    std::fflush(stdout);
    bool ok = true;
    for (const char* coder : {"zlib", "lzss"}) {
        ok = measure(coder, "photo", photo) && ok;
        ok = measure(coder, "text", text) && ok;
    }
    return ok ? 0 : 1;
}
