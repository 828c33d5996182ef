/*
 * Runs a fixed pool of grains through a cycle of free, waiting and falling, all kept in one
 * ParticleState. A spawn fixes a grain's start, displacement and delay; update then only advances
 * clocks, and particleBlit works out the position from the share of the falling time that has
 * passed. prepareDraw has to come before the particleBlit calls of a pass, because it caches the
 * destination and wind values they use.
 */
#include "tools/particle_engine.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "surface/surface_engine.h"

namespace {

const float DEGREES_TO_RADIANS = 0.017453292f;

int randomFromLibrary() { return std::rand(); }

}  // namespace

ParticleEngine::ParticleEngine(ParticleState* state)
    : state_(state), random_(randomFromLibrary), destinationId_(0), windSign_(1), quake_(0) {
    std::memset(state_, 0, sizeof *state_);
    for (int i = 0; i < VARIABLE_PARAMETER_COUNT; ++i) variables_[i].bind(&state_->variables[i]);
}

int ParticleEngine::randomBelow(int n) {
    // Drawn before n is tested, so a size of 0 still uses up one number.
    int r = random_();
    // Sizes, sprite cells and the falling time divide here; a project file
    // may hold 0 for any of them.
    return n >= 1 ? r % n : 0;
}

float ParticleEngine::fallingTime() {
    float t = variables_[VARIABLE_FALLING_TIME].value();
    return t >= 1.0f ? t : 1.0f;
}

int ParticleEngine::activeCount() {
    int count = roundedVariable(VARIABLE_GRAIN_COUNT);
    if (count < 0) return 0;
    return count > PARTICLE_COUNT ? PARTICLE_COUNT : count;
}

void ParticleEngine::spawn(int index) {
    if (index < 0 || index >= PARTICLE_COUNT) return;
    const std::int32_t* f = state_->fixed;
    Particle& p = state_->particles[index];
    const int gh = state_->grainHeight;
    // Heights extend from the source's Y toward the destination: with source Y 400, height 50 and
    // destination Y 100, y0 starts out within 351 to 400.
    const int sourceAbove = f[FIXED_SOURCE_Y] <= f[FIXED_DESTINATION_Y];

    int x0 = f[FIXED_SOURCE_X] + randomBelow(f[FIXED_SOURCE_WIDTH]);
    int y0 = sourceAbove ? f[FIXED_SOURCE_Y] + randomBelow(f[FIXED_SOURCE_HEIGHT])
                         : f[FIXED_SOURCE_Y] - randomBelow(f[FIXED_SOURCE_HEIGHT]);
    y0 += randomBelow(gh) - gh / 2;

    int x1 = x0, y1 = f[FIXED_DESTINATION_Y];
    if (f[FIXED_PATH_TYPE] == 0) {
        if (f[FIXED_DESTINATION_WIDTH] != 0) x1 = f[FIXED_DESTINATION_X] + random_() % f[FIXED_DESTINATION_WIDTH];
        if (f[FIXED_DESTINATION_HEIGHT] != 0) {
            int r = random_() % f[FIXED_DESTINATION_HEIGHT];
            y1 += sourceAbove ? r : -r;
        }
    } else {
        // The sign gives only the direction, since % takes the sign of its left side: a force of
        // -30 puts x1 0 to 29 pixels left of x0.
        int wind = roundedVariable(VARIABLE_WIND_FORCE);
        if (wind > 0) x1 = x0 + random_() % wind;
        else if (wind < 0) x1 = x0 - random_() % wind;
        if (f[FIXED_DESTINATION_HEIGHT] != 0) y1 += random_() % f[FIXED_DESTINATION_HEIGHT];
    }

    // Staggers the grains over one falling time, so that those spawned together do not fall as one
    // row: a time of 60 gives delays of 0 to 59.
    p.delay = static_cast<float>(randomBelow(roundedVariable(VARIABLE_FALLING_TIME)));
    p.time = 0.0f;
    p.angle = static_cast<float>(random_() % 360);
    int z0 = random_() & 4095;
    // The end lies within -512 to +511 of the start and may leave the drawn range: from 4000 with
    // a change of 511, the grain is hidden after about a fifth of its fall.
    int z1 = z0 + (random_() & 1023) - 512;
    int r = random_();
    const int columns = f[FIXED_SPRITE_COLUMNS], rows = f[FIXED_SPRITE_ROWS];
    // The column stays for the whole fall; animate changes only the row.
    p.u = static_cast<std::int16_t>(columns >= 1 ? r % columns : 0);
    p.v = static_cast<std::int16_t>(rows >= 1 ? r % rows : 0);
    p.animationTimer = 0.0f;
    p.state = PARTICLE_WAITING;
    p.x0 = static_cast<std::int16_t>(x0);
    p.y0 = static_cast<std::int16_t>(y0);
    p.z0 = static_cast<std::int16_t>(z0);
    p.dx = static_cast<std::int16_t>(x1 - x0);
    p.dy = static_cast<std::int16_t>(y1 - y0);
    p.dz = static_cast<std::int16_t>(z1 - z0);
}

void ParticleEngine::animate(Particle& p, float step) {
    p.animationTimer += step;
    // A larger setting is slower: with 3 and a step of 1, the row changes on every fourth update.
    if (static_cast<int>(p.animationTimer) <= state_->fixed[FIXED_ANIMATION_SPEED]) return;
    p.animationTimer = 0.0f;
    int v = p.v + 1;
    if (v >= state_->fixed[FIXED_SPRITE_ROWS]) v = 0;
    p.v = static_cast<std::int16_t>(v);
}

void ParticleEngine::update(float step) {
    // The variables move first, so every grain in this update sees the same count, speed and
    // falling time.
    for (int i = 0; i < VARIABLE_PARAMETER_COUNT; ++i) variables_[i].advance(step);
    const int count = activeCount();
    const float speed = variables_[VARIABLE_FALLING_SPEED].value();
    const float fall = fallingTime();
    for (int i = 0; i < PARTICLE_COUNT; ++i) {
        Particle& p = state_->particles[i];
        if (p.state == PARTICLE_FREE) {
            if (i < count) spawn(i);
        } else if (p.state == PARTICLE_WAITING) {
            // A waiting grain has not been drawn yet, so a lowered count can free it at once.
            if (i >= count) {
                p.state = PARTICLE_FREE;
                continue;
            }
            p.time += step;
            if (p.time > p.delay) {
                p.time = 0.0f;
                p.state = PARTICLE_FALLING;
            }
        } else if (p.state == PARTICLE_FALLING) {
            animate(p, step);
            // Speed scales the fall but not the wait: at speed 2, step 1 and falling time 60, the
            // fall ends on the 31st update, when time reaches 62.
            p.time += speed * step;
            if (p.time > fall) {
                // Grains above a lowered count finish their fall, then stay hidden.
                if (i < count) spawn(i);
                else p.state = PARTICLE_FREE;
            }
        }
    }
}

void ParticleEngine::prepareDraw(int destinationId) {
    // A given destination is stored, so a later call with -1 draws to it again.
    if (destinationId != -1) state_->destinationId = destinationId;
    destinationId_ = state_->destinationId;
    windSign_ = roundedVariable(VARIABLE_WIND_FORCE) < 0 ? -1 : 1;
    quake_ = roundedVariable(VARIABLE_WIND_QUAKE);
}

int ParticleEngine::particleBlit(int index, BlitRequest* out) {
    if (index < 0 || index >= PARTICLE_COUNT) return 1;
    const Particle& p = state_->particles[index];
    if (p.state != PARTICLE_FALLING) return 1;
    const float c = p.time / fallingTime();
    const int z = static_cast<int>(p.dz * c) + p.z0;
    if (z < 0 || z > 4095) return 1;
    int x = static_cast<int>(p.dx * c) + p.x0;
    const int y = static_cast<int>(p.dy * c) + p.y0;
    // The phase follows y, so the sway comes from the descent itself, one full swing for each 360
    // pixels.
    if (quake_ != 0) x += static_cast<int>(std::sin((p.angle + y) * DEGREES_TO_RADIANS) * quake_) * windSign_;

    int fade = 0;
    // The fade runs from 0 (full) to -255. Type 1 fades over the whole fall, type 2 over its last
    // fifth: at c = 0.9 it gives -127.
    const int fadeType = state_->fixed[FIXED_FADE_TYPE];
    if (fadeType == 1) fade = static_cast<int>(c * -255.0f);
    else if (fadeType == 2 && c >= 0.8f) fade = static_cast<int>((c - 0.8f) * 5.0000005f * -255.0f);

    const int gw = state_->grainWidth, gh = state_->grainHeight;
    BlitRequest r = blitRequest(destinationId_, state_->spriteId, x, y, gw, gh, state_->operation | OP_CLIP);
    r.srcX = p.u * gw;
    r.srcY = p.v * gh;
    r.p1 = fade;
    *out = r;
    return 0;
}

void ParticleSystem::setup(int destinationId, int spriteId, int operation, const int fixed[FIXED_PARAMETER_COUNT],
                           const int variable[VARIABLE_PARAMETER_COUNT]) {
    ParticleState* s = engine_.state();
    // The parameters and grain sizes have to be in place before the loop below, because
    // activeCount and spawn read them.
    std::memcpy(s->fixed, fixed, sizeof s->fixed);
    for (int i = 0; i < VARIABLE_PARAMETER_COUNT; ++i) {
        float v = static_cast<float>(variable[i]);
        // Equal ends and no duration hold the value constant until setVariable changes it.
        engine_.variable(i).set(v, v, 0, EASE_LINEAR, 0);
    }
    s->destinationId = destinationId;
    s->spriteId = spriteId;
    s->operation = operation;
    s->grainWidth = static_cast<std::int16_t>(fixed[FIXED_GRAIN_WIDTH]);
    s->grainHeight = static_cast<std::int16_t>(fixed[FIXED_GRAIN_HEIGHT]);
    const int count = engine_.activeCount();
    for (int i = 0; i < PARTICLE_COUNT; ++i) {
        if (i < count) engine_.spawn(i);
        else s->particles[i].state = PARTICLE_FREE;
    }
}

void ParticleSystem::draw(int destinationId, int offsetX, int offsetY, int levelLimit, SurfaceEngine& surfaces) {
    engine_.prepareDraw(destinationId);
    for (int i = 0; i < PARTICLE_COUNT; ++i) {
        BlitRequest r;
        if (engine_.particleBlit(i, &r) != 0) continue;
        r.dstX += offsetX;
        r.dstY += offsetY;
        // The limit caps the level and does not scale it: with 128, a fade of -50 (level 205)
        // becomes -127, while -200 (level 55) stays as it is.
        int level = r.p1 + 255;
        r.p1 = (level < levelLimit ? level : levelLimit) - 255;
        surfaces.blit(r);
    }
}

void ParticleSystem::clear() {
    // PARTICLE_FREE is 0, so the zero fill also frees every grain.
    std::memset(engine_.state(), 0, sizeof(ParticleState));
}

void ParticleSystem::setVariable(int index, float start, float end, int duration, int easing) {
    if (index < 0 || index >= VARIABLE_PARAMETER_COUNT) return;
    // Falling speed, falling time and sway act on grains already falling; wind force bends only
    // the paths of later spawns, since dx is fixed there.
    engine_.variable(index).set(start, end, duration, easing, 0);
}
