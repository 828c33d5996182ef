// Cases written by the reference scripts under tests/fixtures (blend/,
// geometry/): surfaces, one blit and the destination it must leave, replayed
// through SurfaceEngine::blit.
//
// File layout, little-endian 32-bit words: "LMBL", version 1, case count, then
// per case: name (32 bytes, NUL padded), operation word, p1..p5, destination
// id, source id, dst x, dst y, src x, src y, width, height, clip rectangle
// (4 words), surface count, per surface id, width, height and its pixels,
// then the expected pixels of the destination surface.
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
    BlitRequest request;
    int clip[4];
    std::vector<RefSurface> surfaces;
    std::vector<uint32_t> expected;
};

// Every case of the fixture, or none when it is missing or damaged.
std::vector<RefCase> loadReferenceCases(const char* fixture);

// Runs every case in a fresh engine and reports each case whose destination
// differs from the expected pixels by more than `tolerance` in any channel
// (the first such pixel), then a count per operation. Returns the number of
// cases that differ.
int replayReferenceCases(const std::vector<RefCase>& cases, int tolerance);

}  // namespace lmtest
