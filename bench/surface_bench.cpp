// Times the busiest blits of the view composition on 1920x1080 surfaces and
// compares each with a plain memcpy of the same bytes in the same run; then
// the effects on 4000x3000 surfaces, and the resamplers and the rotation on a
// 4000x3000 picture beside the peers' resizes of the same picture (ImageMagick,
// Pillow, libvips) when scripts/bench.sh passes their times. After each
// timing it checks that the blits returned 0 and wrote the pixels they must,
// and fails at once when they did not.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_check.h"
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
    bool blendsBySource;  // the source's alpha weighs the result against the destination
};

// ---- what the blits wrote ----

// Marks the pixels of a destination before its blits are timed: a pixel
// that still holds this value afterwards was not written. A blit may write
// it by chance, one pixel in millions.
const uint32_t UNWRITTEN = 0x5A3C96A5u;

void markUnwritten(Surface* s) {
    std::fill(s->pixels, s->pixels + static_cast<size_t>(s->width) * s->height, UNWRITTEN);
}

// Fails unless the blits returned 0 and wrote every pixel (x, y) of dst for
// which must(x, y) holds (but for the few a blit may write as the mark) and
// none outside the rectangle of width x height at the origin.
template <class Must>
void checkWritten(const char* name, int result, const Surface* dst, int width, int height, Must must) {
    if (result != 0) benchFailed("%s: a blit returned %d", name, result);
    long long needed = 0, missing = 0, outside = 0;
    for (int y = 0; y < dst->height; ++y) {
        for (int x = 0; x < dst->width; ++x) {
            const bool unwritten = dst->pixels[static_cast<size_t>(y) * dst->width + x] == UNWRITTEN;
            if (x >= width || y >= height) {
                outside += !unwritten;
            } else if (must(x, y)) {
                ++needed;
                missing += unwritten;
            }
        }
    }
    if (needed == 0 || missing > needed / 65536 || outside)
        benchFailed("%s: %lld of the %lld pixels it must write not written, %lld written outside its %dx%d rectangle",
                    name, missing, needed, outside, width, height);
}

// Every pixel of the rectangle, or those whose source pixel is opaque for a
// blit that blends by the source's alpha (a clear one leaves the destination).
void checkCase(const Case& c, int result, const Surface* dst, const Surface* src, int width, int height) {
    checkWritten(c.name, result, dst, width, height, [&](int x, int y) {
        return !c.blendsBySource || src->pixels[static_cast<size_t>(y) * src->width + x] >> 24 == 0xFF;
    });
}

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
    Surface* out = engine.findSurface(4);
    for (const Row& r : rows) {
        BlitRequest q = {4, 3, 0, 0, 0, 0, srcW, srcH, r.op, r.width, r.height, 0, 0, NO_BLEND};
        int result = 0;
        // The first call builds the kernel's weight table; it is not timed.
        double first = bestMilliseconds([&] { result |= engine.blit(q); }, 1, 1);
        int repeats = first < 50 ? 10 : (first < 400 ? 3 : 1);
        markUnwritten(out);
        double ms = bestMilliseconds([&] { result |= engine.blit(q); }, repeats, 3);
        checkWritten(r.name, result, out, r.width, r.height, [](int, int) { return true; });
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
    Surface* turned = engine.findSurface(5);
    markUnwritten(turned);
    int result = 0;
    double ms = bestMilliseconds([&] { result |= engine.blit(turn); }, 3, 3);
    // The picture turned by 30 degrees about its centre covers each pixel
    // that, turned back either way, lies inside it; one at its edge may go
    // either way.
    const double radians = 30.0 * 3.14159265358979 / 180.0, c = std::cos(radians), s = std::sin(radians);
    checkWritten("OP_ROTATE", result, turned, srcW, srcH, [&](int x, int y) {
        const double dx = x + 0.5 - srcW / 2.0, dy = y + 0.5 - srcH / 2.0, edge = 2.0;
        for (double sign : {1.0, -1.0}) {
            const double u = c * dx - sign * s * dy + srcW / 2.0, v = sign * s * dx + c * dy + srcH / 2.0;
            if (u < edge || v < edge || u > srcW - edge || v > srcH - edge) return false;
        }
        return true;
    });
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
        {"OP_HSV", OP_HSV, 30, 20, -10, 0, false},
        {"OP_GAMMA", OP_GAMMA, 180, 100, 60, 0, true},
        {"OP_BLUR", OP_BLUR, 90, 0, 0, 0, false},
    };
    Surface* dst = engine.findSurface(1);
    std::printf("%s: effects on %dx%d pixels, best of %d rounds of %d\n", LM_BUILD_TAG, width, height, rounds,
                repeats);
    std::printf("%-16s %10s %8s\n", "", "ms/blit", "Mpx/s");
    for (const Case& c : cases) {
        BlitRequest r = {1, 2, 0, 0, 0, 0, width, height, c.op, c.p1, c.p2, c.p3, c.p4, NO_BLEND};
        int result = engine.blit(r);
        markUnwritten(dst);
        double ms = bestMilliseconds([&] { result |= engine.blit(r); }, repeats, rounds);
        checkCase(c, result, dst, src, width, height);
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
    if (std::memcmp(dst->pixels, src->pixels, bytes) != 0) benchFailed("memcpy: the copy differs from its source");

    const Case cases[] = {
        {"OP_COPY", OP_COPY, 0, 0, 0, 0, false},
        {"OP_FILL", OP_FILL, 32, 64, 96, 255, false},
        {"OP_ALPHA_BLEND", OP_ALPHA_BLEND, 0, 0, 0, 0, false},
        {"OP_TRANSLUCENT", OP_TRANSLUCENT, 128, 128, 128, 0, false},
    };
    std::printf("%s: blits of %dx%d pixels (%zu bytes), best of %d rounds of %d\n", LM_BUILD_TAG, width, height,
                bytes, rounds, repeats);
    std::printf("%-16s %10s %8s\n", "", "ms/blit", "x memcpy");
    std::printf("%-16s %10.3f %8.2f\n", "memcpy", base, 1.0);
    for (const Case& c : cases) {
        BlitRequest r = {1, 2, 0, 0, 0, 0, width, height, c.op, c.p1, c.p2, c.p3, c.p4, NO_BLEND};
        int result = 0;
        markUnwritten(dst);
        double ms = bestMilliseconds([&] { result |= engine.blit(r); }, repeats, rounds);
        checkCase(c, result, dst, src, width, height);
        std::printf("%-16s %10.3f %8.2f\n", c.name, ms, ms / base);
    }
    if (runEffectRows() != 0) return 1;
    return geometryBench(argc, argv);
}
