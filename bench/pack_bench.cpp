// Pack builder throughput: writes 1 GB (or the MB asked for) of photo-like
// and text files into a folder, with the list of their names in order (so
// that scripts/bench-pack.sh can time gzip -8 and pigz -8 over the very same
// bytes), then packs them at zlib level 8 and with LZSS, on every core and
// on one, one line per build:
//   <coder> <threads> <seconds> <MB/s> <archive bytes> <source bytes>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_timing.h"
#include "core/file_system.h"
#include "tools/pack_builder.h"

using namespace benchdata;

namespace {

// Photo-like files of 1 to 2.5 MB and script texts of 0.2 to 1 MB, two to one.
std::vector<std::string> writeData(const std::string& folder, uint64_t wanted, uint64_t* total) {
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
        *total += size;
    }
    return names;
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
    std::vector<std::string> names = writeData(folder, wanted, &total);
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

    bool ok = true;
    for (const char* coder : {"zlib8", "lzss"}) {
        for (int threads : {0, 1}) {
            std::string lst = folder + coder + ".lst", dat = folder + coder + ".dat";
            PackBuilder builder(nullptr, nullptr, 1);
            builder.setThreadCount(threads);
            double start = benchSeconds();
            int result = builder.build(dat.c_str(), lst.c_str(), folder.c_str(), folder.c_str(), nullptr,
                                       PACK_INDEPENDENT, "B_");
            double seconds = benchSeconds() - start;
            if (result != 0) {
                std::fprintf(stderr, "%s: the build failed\n", coder);
                ok = false;
                continue;
            }
            // With 0 the builder takes one thread per core it may run on.
            const unsigned int used = threads ? static_cast<unsigned int>(threads) : std::thread::hardware_concurrency();
            std::printf("%s %u %.2f %.1f %u %llu\n", coder, used,
                        seconds, total / 1048576.0 / seconds, fileSizeOf(dat.c_str()),
                        static_cast<unsigned long long>(total));
            std::fflush(stdout);
        }
    }
    return ok ? 0 : 1;
}
