// Cases written by the reference scripts under tests/fixtures (an operation,
// its surfaces before the blit and the destination expected after it), and
// their replay through SurfaceEngine::blit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "surface/surface_engine.h"

namespace lmtest {

struct RefSurface {
    int id;
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

struct RefCase {
    std::string name;
    int flags;   // 0 where the file has no flags
    BlitRequest request;
    int clip[4];
    std::vector<RefSurface> surfaces;
    std::vector<uint32_t> expected;
};

// The cases of a fixture file that starts with the four-letter magic and
// version 1; withFlags when each case carries a flags word after its name.
// Empty when the file is missing or damaged.
std::vector<RefCase> loadReferenceCases(const char* fixture, const char* magic, bool withFlags);

// A fresh engine with the case's clip rectangle and surfaces, after the blit.
// The destination is left in *engine's surface list; false if a surface could
// not be made.
bool replayReferenceCase(const RefCase& c, SurfaceEngine& engine);

}  // namespace lmtest
