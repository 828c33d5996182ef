// Chunk coder throughput: writes 16 MB of photo-like bytes and 16 MB of text
// into a folder (so that scripts/bench-chunks.sh can time gzip on the very same
// bytes), then prints encode and decode speeds of the zlib chunk (level 8) and
// the LZSS chunk, one line per measurement:
//   <coder> <data> <encode MB/s> <decode MB/s> <chunk bytes> <source bytes>
// It fails when a chunk is not its coder's compressed chunk of all the bytes,
// or does not decode to them.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_data.h"
#include "bench/bench_timing.h"
#include "core/chunk_codec.h"

using namespace benchdata;

namespace {

const size_t DATA_SIZE = 16u << 20;

void measure(const char* coder, const char* name, const Bytes& source) {
    const bool lzss = std::strcmp(coder, "lzss") == 0;
    const unsigned size = static_cast<unsigned>(source.size());
    Bytes chunk(source.size() + CHUNK_HEADER_SIZE), back(source.size());
    int chunkSize = 0;
    double encode = bestSeconds([&] {
        chunkSize = lzss ? LzssEncoder().encode(chunk.data(), source.data(), size)
                         : ZlibChunkCodec().compress(chunk.data(), source.data(), size, 8);
    });
    // Both kinds of bytes compress: a stored chunk is work not done.
    ChunkHeader header = {};
    if (chunkSize >= CHUNK_HEADER_SIZE) std::memcpy(&header, chunk.data(), sizeof header);
    const uint32_t method = lzss ? CHUNK_LZSS : CHUNK_ZLIB;
    if (chunkSize <= 0 || chunkSize >= static_cast<int>(size) || header.method != method || header.rawSize != size)
        benchFailed("%s %s: a chunk of %d bytes, method %u, of %u raw bytes; the source's %u bytes make a smaller "
                    "chunk of method %u",
                    coder, name, chunkSize, header.method, header.rawSize, size, method);
    int got = 0;
    double decode = bestSeconds([&] {
        got = lzss ? LzssDecoder::decode(back.data(), size, chunk.data(), static_cast<unsigned>(chunkSize))
                   : ZlibChunkCodec().decompress(back.data(), size, chunk.data(), static_cast<unsigned>(chunkSize));
    });
    if (got != static_cast<int>(size) || back != source)
        benchFailed("%s %s: the chunk decodes to %d bytes of %u, %s", coder, name, got, size,
                    back == source ? "all equal" : "not the source's");
    const double mb = source.size() / 1048576.0;
    std::printf("%s %s %.1f %.1f %d %u\n", lzss ? "lzss-chunk" : "zlib-chunk", name, mb / encode, mb / decode,
                chunkSize, size);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: chunk_bench <folder for the data files>\n");
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    const Bytes photo = photoBytes(DATA_SIZE, 12345), text = textBytes(DATA_SIZE, 777);
    if (!writeFile(folder + "photo.bin", photo) || !writeFile(folder + "text.bin", text)) {
        std::fprintf(stderr, "cannot write the data files into %s\n", folder.c_str());
        return 1;
    }
    std::printf("data-written\n");
    std::fflush(stdout);
    for (const char* coder : {"zlib", "lzss"}) {
        measure(coder, "photo", photo);
        measure(coder, "text", text);
    }
    return 0;
}
