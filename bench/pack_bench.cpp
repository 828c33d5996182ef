// Pack builder throughput: writes 1 GB (or the MB asked for) of photo-like
// and text files into a folder, with the list of their names in order (so
// that scripts/bench-pack.sh can time gzip -8 and pigz -8 over the very same
// bytes), then packs them at zlib level 8 and with LZSS, on every core and
// on one, one line per build:
//   <coder> <threads> <seconds> <MB/s> <archive bytes> <source bytes>
// It fails when an archive does not hold every file of its list, each as a
// chunk of the list's coder that expands to the file's size.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_data.h"
#include "bench/bench_timing.h"
#include "core/chunk_codec.h"
#include "core/file_handle.h"
#include "core/file_system.h"
#include "core/pack_archive.h"
#include "tools/pack_builder.h"

using namespace benchdata;

namespace {

// Photo-like files of 1 to 2.5 MB and script texts of 0.2 to 1 MB, two to one.
std::vector<std::string> writeData(const std::string& folder, uint64_t wanted, uint64_t* total,
                                   std::vector<uint32_t>* sizes) {
    std::vector<std::string> names;
    makeFolderPath((folder + "data").c_str());
    uint32_t seed = 2024;
    *total = 0;
    for (int i = 0; *total < wanted; ++i) {
        const bool text = i % 3 == 2;
        size_t size = text ? (200u << 10) + nextRandom(seed) % (800u << 10) : (1u << 20) + nextRandom(seed) % (1536u << 10);
        if (*total + size > wanted) size = static_cast<size_t>(wanted - *total);
        char name[64];
        std::snprintf(name, sizeof name, "data/%04d.%s", i, text ? "txt" : "bmp");
        Bytes bytes = text ? textBytes(size, seed) : photoBytes(size, seed);
        std::string path = folder + name;
        path[folder.size() + 4] = '\\';  // the list says "data/", Windows wants "data\"
        if (!writeFile(path, bytes)) return {};
        names.push_back(name);
        sizes->push_back(static_cast<uint32_t>(size));
        *total += size;
    }
    return names;
}

// Fails unless the archive holds the files of the list in order, each as a
// chunk that expands to the file's size: of the list's coder, or stored in a
// chunk where that did not pay, which only a small file may do.
void checkArchive(const char* coder, const std::string& dat, const std::vector<uint32_t>& sizes, int compression) {
    PackArchive archive;
    if (archive.open(dat.c_str()) != 0) benchFailed("%s: %s is no archive that can be read", coder, dat.c_str());
    if (archive.count() != static_cast<int>(sizes.size()))
        benchFailed("%s: %d entries packed of the %d files listed", coder, archive.count(),
                    static_cast<int>(sizes.size()));
    FileHandle file(dat.c_str());
    if (file.open(FileHandle::READ) != 0) benchFailed("%s: cannot read %s", coder, dat.c_str());
    const uint32_t method = compression == PACK_LZSS ? CHUNK_LZSS : CHUNK_ZLIB;
    for (int i = 0; i < archive.count(); ++i) {
        const PackTableEntry* e = archive.entry(i);
        ChunkHeader header = {};
        unsigned int got = 0;
        if (file.read(&header, e->offset, sizeof header, &got) != 0 || got != sizeof header ||
            std::memcmp(header.magic, "KIB", 4) != 0)
            benchFailed("%s: entry %d of %s is no chunk", coder, i, dat.c_str());
        const bool stored = header.method == CHUNK_STORED && sizes[i] < (64u << 10);
        if (e->compression != compression || (header.method != method && !stored) || header.rawSize != sizes[i])
            benchFailed("%s: entry %d is a chunk of method %u (table: compression %d) of %u bytes; its file holds %u "
                        "bytes, to be packed with compression %d",
                        coder, i, header.method, e->compression, header.rawSize, sizes[i], compression);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: pack_bench <folder for the data files> [MB, 1024 when not given]\n");
        return 2;
    }
    const uint64_t wanted = (argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1024) << 20;
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    uint64_t total = 0;
    std::vector<uint32_t> sizes;
    std::vector<std::string> names = writeData(folder, wanted, &total, &sizes);
    // The same entries in both lists; the compression is their first line.
    std::string order, zlib = "//#C:8\r\n", lzss = "//#C:10\r\n";
    for (const std::string& n : names) {
        order += n + "\n";
        zlib += "\"" + n + "\",\r\n";
        lzss += "\"" + n + "\",\r\n";
    }
    if (names.empty() || !writeFile(folder + "order.txt", Bytes(order.begin(), order.end())) ||
        !writeFile(folder + "zlib8.lst", Bytes(zlib.begin(), zlib.end())) ||
        !writeFile(folder + "lzss.lst", Bytes(lzss.begin(), lzss.end()))) {
        std::fprintf(stderr, "cannot write the data files into %s\n", folder.c_str());
        return 1;
    }
    std::printf("data-written %llu\n", static_cast<unsigned long long>(total));
    std::fflush(stdout);

    for (const char* coder : {"zlib8", "lzss"}) {
        for (int threads : {0, 1}) {
            std::string lst = folder + coder + ".lst", dat = folder + coder + ".dat";
            PackBuilder builder(nullptr, nullptr, 1);
            builder.setThreadCount(threads);
            double start = benchSeconds();
            int result = builder.build(dat.c_str(), lst.c_str(), folder.c_str(), folder.c_str(), nullptr,
                                       PACK_INDEPENDENT, "B_");
            double seconds = benchSeconds() - start;
            if (result != 0)
                benchFailed("%s: the build failed (result %d): %s", coder, result,
                            builder.errors().head() ? static_cast<const char*>(builder.errors().head()->data) : "");
            checkArchive(coder, dat, sizes, std::strcmp(coder, "lzss") == 0 ? PACK_LZSS : 8);
            // With 0 the builder takes one thread per core it may run on.
            const unsigned int used = threads ? static_cast<unsigned int>(threads) : std::thread::hardware_concurrency();
            std::printf("%s %u %.2f %.1f %u %llu\n", coder, used,
                        seconds, total / 1048576.0 / seconds, fileSizeOf(dat.c_str()),
                        static_cast<unsigned long long>(total));
            std::fflush(stdout);
        }
    }
    return 0;
}
