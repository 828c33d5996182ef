// The falling-object particle engine driven by a scripted random source: where
// a grain starts, where it is after some frames, what its blits ask for, and
// that grain counts and zero sizes from a project file stay in bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "surface/operations.h"
#include "surface/surface_engine.h"
#include "tools/particle_engine.h"

namespace {

// The spawn's random numbers in the order it draws them; the script repeats.
std::vector<int> script;
size_t scriptAt = 0;

int scriptedRandom() {
    int r = script[scriptAt % script.size()];
    ++scriptAt;
    return r;
}

const int VIEW = 0;
const int SPRITE = 30;

// One grain falling from (120, 0) toward (80, 200) in ten frames after a
// delay of two; its sprite cell is column 1 of a 2 x 2 sheet of 8 x 8 grains.
struct OneGrain {
    int fixed[FIXED_PARAMETER_COUNT] = {8, 8, 2, 2, 100, 0, 100, 0, 50, 1, 50, 200, 100, 1, 0};
    int variable[VARIABLE_PARAMETER_COUNT] = {1, 1, 10, 0, 0};
    OneGrain() {
        // x0 20, y0 0, grain offset 4 - 4, x1 30, y1 0, delay 2, angle 90,
        // z0 1000, z1 z0 + 512 - 512, cell r 1 (u 1, v 1).
        script = {20, 0, 4, 30, 0, 2, 90, 1000, 512, 1};
        scriptAt = 0;
    }
};

// Blits of every drawn grain.
std::vector<BlitRequest> drawnBlits(ParticleEngine& engine) {
    std::vector<BlitRequest> blits;
    engine.prepareDraw(-1);
    for (int i = 0; i < PARTICLE_COUNT; ++i) {
        BlitRequest r;
        if (engine.particleBlit(i, &r) == 0) blits.push_back(r);
    }
    return blits;
}

ParticleState state;

TEST(ParticleEngine, SpawnPlacesTheGrainBetweenSourceAndDestination) {
    OneGrain grain;
    ParticleSystem system(&state);
    system.engine().setRandomSource(scriptedRandom);
    system.setup(VIEW, SPRITE, OP_ALPHA_BLEND, grain.fixed, grain.variable);
    const Particle& p = state.particles[0];
    EXPECT_EQ(p.state, PARTICLE_WAITING);
    EXPECT_EQ(p.x0, 120);
    EXPECT_EQ(p.y0, 0);
    EXPECT_EQ(p.dx, -40);
    EXPECT_EQ(p.dy, 200);
    EXPECT_EQ(p.z0, 1000);
    EXPECT_EQ(p.dz, 0);
    EXPECT_EQ(p.delay, 2.0f);
    EXPECT_EQ(p.angle, 90.0f);
    EXPECT_EQ(p.u, 1);
    EXPECT_EQ(p.v, 1);
    for (int i = 1; i < PARTICLE_COUNT; ++i) ASSERT_EQ(state.particles[i].state, PARTICLE_FREE) << i;
}

TEST(ParticleEngine, GrainWaitsItsDelayThenFallsAndIsBlittedAlongItsPath) {
    OneGrain grain;
    grain.fixed[FIXED_FADE_TYPE] = 1;
    ParticleSystem system(&state);
    system.engine().setRandomSource(scriptedRandom);
    system.setup(VIEW, SPRITE, OP_ALPHA_BLEND, grain.fixed, grain.variable);

    struct Frame {
        int frames;  // updates of one step so far
        int drawn;
        int x, y, fade;
    };
    // Three frames to leave the wait (time must pass the delay), then one
    // tenth of the way each frame.
    const Frame frames[] = {
        {1, 0, 0, 0, 0},    {3, 1, 120, 0, 0},     {4, 1, 116, 20, -25},
        {8, 1, 100, 100, -127}, {13, 1, 80, 200, -255},
    };
    int done = 0;
    for (const Frame& f : frames) {
        for (; done < f.frames; ++done) system.update(1.0f);
        std::vector<BlitRequest> blits = drawnBlits(system.engine());
        ASSERT_EQ(static_cast<int>(blits.size()), f.drawn) << "after " << f.frames << " frames";
        if (!f.drawn) continue;
        const BlitRequest& r = blits[0];
        EXPECT_EQ(r.dstX, f.x) << "after " << f.frames << " frames";
        EXPECT_EQ(r.dstY, f.y) << "after " << f.frames << " frames";
        EXPECT_EQ(r.p1, f.fade) << "after " << f.frames << " frames";
        EXPECT_EQ(r.dstId, VIEW);
        EXPECT_EQ(r.srcId, SPRITE);
        EXPECT_EQ(r.srcX, 8);
        EXPECT_EQ(r.width, 8);
        EXPECT_EQ(r.height, 8);
        EXPECT_EQ(r.operation, OP_ALPHA_BLEND | OP_CLIP);
    }
    // The fall is over: the grain starts anew and waits.
    system.update(1.0f);
    EXPECT_EQ(state.particles[0].state, PARTICLE_WAITING);
    EXPECT_TRUE(drawnBlits(system.engine()).empty());
}

TEST(ParticleEngine, AnimationRowCyclesAndQuakeSwaysWithTheWind) {
    OneGrain grain;
    grain.fixed[FIXED_ANIMATION_SPEED] = 1;
    grain.variable[VARIABLE_WIND_FORCE] = -3;
    grain.variable[VARIABLE_WIND_QUAKE] = 10;
    ParticleSystem system(&state);
    system.engine().setRandomSource(scriptedRandom);
    system.setup(VIEW, SPRITE, OP_ALPHA_BLEND, grain.fixed, grain.variable);
    for (int i = 0; i < 3; ++i) system.update(1.0f);
    // Falling: the timer passes 1 every second frame and the row wraps at 2.
    const int rows[] = {1, 0, 0, 1};
    for (int row : rows) {
        system.update(1.0f);
        EXPECT_EQ(state.particles[0].v, row) << "fall time " << state.particles[0].time;
    }
    std::vector<BlitRequest> blits = drawnBlits(system.engine());
    ASSERT_EQ(blits.size(), 1u);
    // After four tenths: x 104, y 80; sway sin(90 + 80 degrees) x 10 = 1, turned by the wind.
    EXPECT_EQ(blits[0].dstY, 80);
    EXPECT_EQ(blits[0].dstX, 104 - 1);
    EXPECT_EQ(blits[0].srcY, blits[0].height * state.particles[0].v);
}

TEST(ParticleEngine, GrainsAboveALoweredCountFinishTheirFallThenStay) {
    OneGrain grain;
    grain.variable[VARIABLE_GRAIN_COUNT] = 3;
    ParticleSystem system(&state);
    system.engine().setRandomSource(scriptedRandom);
    system.setup(VIEW, SPRITE, OP_ALPHA_BLEND, grain.fixed, grain.variable);
    for (int i = 0; i < 4; ++i) system.update(1.0f);
    ASSERT_EQ(drawnBlits(system.engine()).size(), 3u);
    system.setVariable(VARIABLE_GRAIN_COUNT, 1.0f, 1.0f, 0, EASE_LINEAR);
    system.update(1.0f);
    EXPECT_EQ(drawnBlits(system.engine()).size(), 3u);
    for (int i = 0; i < 12; ++i) system.update(1.0f);
    EXPECT_EQ(state.particles[1].state, PARTICLE_FREE);
    EXPECT_EQ(state.particles[2].state, PARTICLE_FREE);
    EXPECT_NE(state.particles[0].state, PARTICLE_FREE);
}

TEST(ParticleEngine, CountsAndZeroSizesFromAProjectFileStayInBounds) {
    struct Case {
        int count;
        int active;
    };
    const Case cases[] = {{0, 0}, {-5, 0}, {256, 256}, {100000, 256}};
    for (const Case& c : cases) {
        // A project file may hold 0 for any size, the falling time included.
        int fixed[FIXED_PARAMETER_COUNT] = {};
        int variable[VARIABLE_PARAMETER_COUNT] = {c.count, 1, 0, 0, 0};
        ParticleSystem system(&state);
        system.setup(VIEW, SPRITE, OP_ALPHA_BLEND, fixed, variable);
        EXPECT_EQ(system.engine().activeCount(), c.active) << c.count;
        for (int i = 0; i < 5; ++i) system.update(1.0f);
        drawnBlits(system.engine());
    }
}

TEST(ParticleSystem, DrawBlitsTheSpriteCellIntoTheViewWithTheOffset) {
    OneGrain grain;
    SurfaceEngine surfaces(0, 0, 32);
    ASSERT_EQ(surfaces.createSurface(VIEW, 200, 300, 1), 0);
    ASSERT_EQ(surfaces.createSurface(SPRITE, 16, 16, 1), 0);
    surfaces.clipRect().set(0, 0, 200, 300);
    Surface* sprite = surfaces.findSurface(SPRITE);
    // Column 1, row 1 opaque red; the rest opaque blue.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) sprite->pixels[y * 16 + x] = x >= 8 && y >= 8 ? 0xFFFF0000u : 0xFF0000FFu;
    ParticleSystem system(&state);
    system.engine().setRandomSource(scriptedRandom);
    system.setup(VIEW, SPRITE, OP_COPY, grain.fixed, grain.variable);
    for (int i = 0; i < 8; ++i) system.update(1.0f);
    system.draw(VIEW, 5, 7, 255, surfaces);
    const uint32_t* view = surfaces.findSurface(VIEW)->pixels;
    // At (100, 100) moved by (5, 7).
    EXPECT_EQ(view[107 * 200 + 105] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(view[114 * 200 + 112] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(view[106 * 200 + 105] & 0xFFFFFFu, 0u);
    EXPECT_EQ(view[107 * 200 + 113] & 0xFFFFFFu, 0u);
}

}  // namespace
