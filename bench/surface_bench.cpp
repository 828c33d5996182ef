// Times the busiest blits of the view composition on 1920x1080 surfaces and
// compares each with a plain memcpy of the same bytes in the same run; then
// the effects on 4000x3000 surfaces, and the resamplers and the rotation on a
// 4000x3000 picture beside the peers' resizes of the same picture (ImageMagick,
// Pillow, libvips) when scripts/bench.sh passes their times.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "surface/surface_engine.h"

namespace {

typedef std::chrono::steady_clock Clock;

// Best time of one call in milliseconds over a few rounds, so that a busy
// moment of the machine does not count.
template <class F>
double bestMilliseconds(F f, int repeats, int rounds) {
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < repeats; ++i) f();
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / repeats;
        best = std::min(best, ms);
    }
    return best;
}

struct Case {
    const char* name;
    int op;
    int p1, p2, p3, p4;
};

// ---- resampling and rotation ----

// Milliseconds a peer took for the same resize, by peer and filter name, from
// arguments such as "convert:Point=12.5"; 0 when not given.
double peerMilliseconds(int argc, char** argv, const char* peer, const char* filter) {
    size_t p = std::strlen(peer), n = std::strlen(filter);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], peer, p) == 0 && argv[i][p] == ':' && std::strncmp(argv[i] + p + 1, filter, n) == 0 &&
            argv[i][p + 1 + n] == '=')
            return std::atof(argv[i] + p + n + 2);
    return 0.0;
}

const int PICTURE_WIDTH = 4000, PICTURE_HEIGHT = 3000;

// A smooth picture with noise on top, as photographs are.
void makePicture(uint32_t* pixels) {
    uint32_t x = 88172645u;
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        for (int i = 0; i < PICTURE_WIDTH; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            uint32_t base = static_cast<uint32_t>((i * 255 / PICTURE_WIDTH) << 16 | (y * 255 / PICTURE_HEIGHT) << 8 |
                                                  ((i + y) & 255));
            pixels[static_cast<size_t>(y) * PICTURE_WIDTH + i] = (base ^ (x & 0x0F0F0F)) | 0xFF000000u;
        }
    }
}

// "--write-picture path": the picture as raw B, G, R, A bytes, for ImageMagick.
int writePicture(const char* path) {
    std::vector<uint32_t> pixels(static_cast<size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT);
    makePicture(pixels.data());
    FILE* f = std::fopen(path, "wb");
    if (!f) return 1;
    size_t written = std::fwrite(pixels.data(), 4, pixels.size(), f);
    return (std::fclose(f) == 0 && written == pixels.size()) ? 0 : 1;
}

int geometryBench(int argc, char** argv) {
    const int srcW = PICTURE_WIDTH, srcH = PICTURE_HEIGHT, outW = 1920, outH = 1080;
    SurfaceEngine engine(0, 0, 32);
    if (engine.createSurface(3, srcW, srcH, 0) != 0 || engine.createSurface(4, outW, outH, 1) != 0 ||
        engine.createSurface(5, srcW, srcH, 1) != 0) {
        std::printf("no memory for the %dx%d surfaces\n", srcW, srcH);
        return 1;
    }
    makePicture(engine.findSurface(3)->pixels);
    struct Row {
        const char* name;
        int op;
        int width, height;
        const char* filter;   // the peers' filter of the same kind (ImageMagick's name), for 1920x1080
    };
    // 1917x1079: a zoom whose source positions never repeat their fractions,
    // the slowest case of the kernel resamplers (no weights are shared).
    const Row rows[] = {
        {"OP_STRETCH", OP_STRETCH, outW, outH, "Point"},
        {"OP_BILINEAR", OP_BILINEAR, outW, outH, "Triangle"},
        {"OP_BICUBIC", OP_BICUBIC, outW, outH, "Catrom"},
        {"OP_LANCZOS3", OP_LANCZOS3, outW, outH, "Lanczos"},
        {"OP_BICUBIC 1917", OP_BICUBIC, 1917, 1079, nullptr},
        {"OP_LANCZOS3 1917", OP_LANCZOS3, 1917, 1079, nullptr},
    };
    const char* peers[] = {"convert", "pillow", "vips"};
    std::printf("\n%s: %dx%d -> %dx%d, megapixels written per second; the peers' times for the same resize "
                "(ms, and ours as a multiple of theirs)\n",
                LM_BUILD_TAG, srcW, srcH, outW, outH);
    std::printf("%-18s %10s %8s", "", "ms", "MP/s");
    for (const char* peer : peers) std::printf(" %10s %8s", peer, "x");
    std::printf("\n");
    for (const Row& r : rows) {
        BlitRequest q = {4, 3, 0, 0, 0, 0, srcW, srcH, r.op, r.width, r.height, 0, 0, NO_BLEND};
        // The first call builds the kernel's weight table; it is not timed.
        double first = bestMilliseconds([&] { engine.blit(q); }, 1, 1);
        int repeats = first < 50 ? 10 : (first < 400 ? 3 : 1);
        double ms = bestMilliseconds([&] { engine.blit(q); }, repeats, 3);
        std::printf("%-18s %10.2f %8.1f", r.name, ms, r.width * static_cast<double>(r.height) / 1000.0 / ms);
        for (const char* peer : peers) {
            double theirs = r.filter ? peerMilliseconds(argc, argv, peer, r.filter) : 0.0;
            if (theirs > 0)
                std::printf(" %10.1f %8.2f", theirs, ms / theirs);
            else
                std::printf(" %10s %8s", "-", "-");
        }
        std::printf("\n");
    }
    BlitRequest turn = {5, 3, 0, 0, 0, 0, srcW, srcH, OP_ROTATE, 3000, srcW / 2, srcH / 2, 0, NO_BLEND};
    double ms = bestMilliseconds([&] { engine.blit(turn); }, 3, 3);
    std::printf("%-18s %10.2f %8.1f   (30 degrees, %dx%d into %dx%d)\n", "OP_ROTATE", ms,
                srcW * static_cast<double>(srcH) / 1000.0 / ms, srcW, srcH, srcW, srcH);
    return 0;
}

// The effects a user applies to whole photographs: megapixels per second on
// 4000x3000 surfaces, each blit timed alone (the colour tables are built by
// a first run before timing).
int runEffectRows() {
    const int width = 4000, height = 3000, repeats = 2, rounds = 3;
    const double megapixels = width * static_cast<double>(height) / 1e6;
    SurfaceEngine engine(width, height, 32);
    if (engine.createSurface(1, width, height, 1) != 0 || engine.createSurface(2, width, height, 0) != 0) {
        std::printf("no memory for two %dx%d surfaces\n", width, height);
        return 1;
    }
    Surface* src = engine.findSurface(2);
    uint32_t x = 88172645u;
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        src->pixels[i] = x;
    }
    const Case cases[] = {
        {"OP_HSV", OP_HSV, 30, 20, -10, 0},
        {"OP_GAMMA", OP_GAMMA, 180, 100, 60, 0},
        {"OP_BLUR", OP_BLUR, 90, 0, 0, 0},
    };
    std::printf("%s: effects on %dx%d pixels, best of %d rounds of %d\n", LM_BUILD_TAG, width, height, rounds,
                repeats);
    std::printf("%-16s %10s %8s\n", "", "ms/blit", "Mpx/s");
    for (const Case& c : cases) {
        BlitRequest r = {1, 2, 0, 0, 0, 0, width, height, c.op, c.p1, c.p2, c.p3, c.p4, NO_BLEND};
        engine.blit(r);
        double ms = bestMilliseconds([&] { engine.blit(r); }, repeats, rounds);
        std::printf("%-16s %10.1f %8.1f\n", c.name, ms, megapixels / (ms / 1000.0));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-picture") == 0) return writePicture(argv[2]);
    const int width = 1920, height = 1080, repeats = 20, rounds = 5;
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    SurfaceEngine engine(width, height, 32);
    if (engine.createSurface(1, width, height, 1) != 0 || engine.createSurface(2, width, height, 0) != 0) {
        std::printf("no memory for two %dx%d surfaces\n", width, height);
        return 1;
    }
    Surface* dst = engine.findSurface(1);
    Surface* src = engine.findSurface(2);
    // Pixels with every kind of alpha: clear, opaque and in between.
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        src->pixels[i] = x;
        dst->pixels[i] = x * 2654435761u;
    }

    double base = bestMilliseconds([&] { std::memcpy(dst->pixels, src->pixels, bytes); }, repeats, rounds);

    const Case cases[] = {
        {"OP_COPY", OP_COPY, 0, 0, 0, 0},
        {"OP_FILL", OP_FILL, 32, 64, 96, 255},
        {"OP_ALPHA_BLEND", OP_ALPHA_BLEND, 0, 0, 0, 0},
        {"OP_TRANSLUCENT", OP_TRANSLUCENT, 128, 128, 128, 0},
    };
    std::printf("%s: blits of %dx%d pixels (%zu bytes), best of %d rounds of %d\n", LM_BUILD_TAG, width, height,
                bytes, rounds, repeats);
    std::printf("%-16s %10s %8s\n", "", "ms/blit", "x memcpy");
    std::printf("%-16s %10.3f %8.2f\n", "memcpy", base, 1.0);
    for (const Case& c : cases) {
        BlitRequest r = {1, 2, 0, 0, 0, 0, width, height, c.op, c.p1, c.p2, c.p3, c.p4, NO_BLEND};
        double ms = bestMilliseconds([&] { engine.blit(r); }, repeats, rounds);
        std::printf("%-16s %10.3f %8.2f\n", c.name, ms, ms / base);
    }
    if (runEffectRows() != 0) return 1;
    return geometryBench(argc, argv);
}
