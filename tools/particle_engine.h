// The falling-object particle engine: grains of a sprite sheet falling from
// a source rectangle toward a destination rectangle, with animation rows,
// wind, sway and fading, advanced by the frame step and drawn by blits.
#pragma once

#include <cstdint>

#include "shell/tween.h"

class SurfaceEngine;
struct BlitRequest;

const int PARTICLE_COUNT = 256;
const int FIXED_PARAMETER_COUNT = 15;
const int VARIABLE_PARAMETER_COUNT = 5;

// Indexes of the fixed parameters.
enum FixedParameter {
    FIXED_GRAIN_WIDTH = 0,
    FIXED_GRAIN_HEIGHT = 1,
    FIXED_SPRITE_COLUMNS = 2,
    FIXED_SPRITE_ROWS = 3,
    FIXED_ANIMATION_SPEED = 4,
    FIXED_PATH_TYPE = 5,
    FIXED_SOURCE_X = 6,
    FIXED_SOURCE_Y = 7,
    FIXED_SOURCE_WIDTH = 8,
    FIXED_SOURCE_HEIGHT = 9,
    FIXED_DESTINATION_X = 10,
    FIXED_DESTINATION_Y = 11,
    FIXED_DESTINATION_WIDTH = 12,
    FIXED_DESTINATION_HEIGHT = 13,
    FIXED_FADE_TYPE = 14,
};

// Indexes of the variable parameters.
enum VariableParameter {
    VARIABLE_GRAIN_COUNT = 0,
    VARIABLE_FALLING_SPEED = 1,
    VARIABLE_FALLING_TIME = 2,
    VARIABLE_WIND_FORCE = 3,
    VARIABLE_WIND_QUAKE = 4,
};

const int PARTICLE_FREE = 0;
const int PARTICLE_WAITING = 1;
const int PARTICLE_FALLING = 2;

struct Particle {
    std::int32_t state;
    std::int16_t x0, y0;
    std::int16_t z0;  // visibility value, drawn while 0 to 4095
    std::int16_t dx, dy, dz;  // displacement over the whole fall
    float delay;     // frames to wait
    float time;      // waiting time, then fall progress
    float angle;     // sway phase in degrees
    std::int16_t u, v;  // sprite cell: column and animation row
    float animationTimer;
};

// The one block the engine works in; the controller owns it and it is
// reused across restarts.
struct ParticleState {
    std::int32_t fixed[FIXED_PARAMETER_COUNT];
    TweenState variables[VARIABLE_PARAMETER_COUNT];
    std::int32_t destinationId;
    std::int32_t spriteId;
    std::int16_t grainWidth;
    std::int16_t grainHeight;
    std::int32_t operation;
    Particle particles[PARTICLE_COUNT];
};

static_assert(sizeof(Particle) == 36, "particle layout");
static_assert(sizeof(ParticleState) == 9432, "particle state layout");

// The random numbers of the spawns, 0 to 32767; the C library's rand by default.
typedef int (*RandomSource)();

class ParticleEngine {
public:
    // Zero-fills the state and binds the variable values to it.
    explicit ParticleEngine(ParticleState* state);
    ParticleEngine(const ParticleEngine&) = delete;
    ParticleEngine& operator=(const ParticleEngine&) = delete;

    void setRandomSource(RandomSource random) { random_ = random; }
    void spawn(int index);
    void update(float step);
    // destinationId -1 keeps the state's destination.
    void prepareDraw(int destinationId);
    // 0 when particle index is to be drawn this tick, with its blit in out.
    int particleBlit(int index, BlitRequest* out);

    ParticleState* state() const { return state_; }
    TweenValue& variable(int index) { return variables_[index]; }
    // A variable value rounded half away from zero.
    int roundedVariable(int index) { return variables_[index].roundedValue(); }
    // Grains that take part now: the grain count within 0 to PARTICLE_COUNT.
    int activeCount();

private:
    // rand() % n for a divisor of at least 1; a smaller one gives 0.
    int randomBelow(int n);
    // The falling time as a divisor: at least one frame.
    float fallingTime();
    void animate(Particle& p, float step);

    ParticleState* state_;
    TweenValue variables_[VARIABLE_PARAMETER_COUNT];
    RandomSource random_;
    int destinationId_;
    int windSign_;
    int quake_;
};

class ParticleSystem {
public:
    explicit ParticleSystem(ParticleState* state) : engine_(state) {}

    void setup(int destinationId, int spriteId, int operation, const int fixed[FIXED_PARAMETER_COUNT],
               const int variable[VARIABLE_PARAMETER_COUNT]);
    void update(float step) { engine_.update(step); }
    // One blit per drawn particle, moved by the offset; levelLimit caps the
    // fade (255 draws at the full level).
    void draw(int destinationId, int offsetX, int offsetY, int levelLimit, SurfaceEngine& surfaces);
    void clear();
    void setVariable(int index, float start, float end, int duration, int easing);
    ParticleEngine& engine() { return engine_; }

private:
    ParticleEngine engine_;
};
