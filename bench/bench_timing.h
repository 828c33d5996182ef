// Timing shared by the benchmarks.
#pragma once

#include <windows.h>

// Seconds from the performance counter.
inline double benchSeconds() {
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Best of a few runs, at least three and at least a second in all.
template <typename F>
double bestSeconds(F run) {
    double best = 1e30, total = 0;
    for (int i = 0; i < 3 || (total < 1.0 && i < 20); ++i) {
        double start = benchSeconds();
        run();
        double t = benchSeconds() - start;
        total += t;
        if (t < best) best = t;
    }
    return best;
}
