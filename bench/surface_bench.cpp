// Times the busiest blits of the view composition on 1920x1080 surfaces and
// compares each with a plain memcpy of the same bytes in the same run.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

}  // namespace

int main() {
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
    return 0;
}
