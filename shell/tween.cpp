/*
 * Turns a list of keyed segments into one moving number, stepped a frame at a time. Tween loads a
 * key into the state record it embeds, and TweenValue works on that record through a pointer.
 * Advancing only moves the elapsed count and sets the finished flag; the eased number is computed
 * when a value is asked for, which also stores the fraction. A caller therefore plays, then
 * advances and reads once a frame.
 */
#include "shell/tween.h"

#include <climits>
#include <cmath>
#include <cstring>

// Degrees to radians in single precision; the sine itself is taken in double
// and rounded once, so both builds give the same float.
static float sinDegrees(float degrees) {
    return static_cast<float>(std::sin(static_cast<double>(degrees * 0.017453292f)));
}

void TweenValue::bind(TweenState* state) {
    state_ = state;
    if (state_) state_->timeMode = 0;
}

void TweenValue::set(float start, float end, int duration, int easing, unsigned int startTime) {
    if (!state_) return;
    TweenState& s = *state_;
    if (duration != 0) {
        s.start = start;
        s.delta = end - start;
        s.duration = duration;
        s.startTime = startTime;
        s.easing = static_cast<std::uint8_t>(easing);
        s.elapsed = 0.0f;
        s.fraction = 0.0f;
        s.flags = 0;
        return;
    }
    // Elapsed 1 of duration 1 makes t = 1 on the linear curve, so value() gives the end without
    // dividing by zero.
    s.start = end;
    s.delta = 0.0f;
    s.easing = 0;
    s.startTime = 0;
    s.duration = 1;
    s.elapsed = 1.0f;
    s.fraction = 0.0f;
    s.flags = TWEEN_FINISHED;
}

int TweenValue::advance(float dt) {
    if (!state_ || (state_->flags & TWEEN_FINISHED)) return 0;
    TweenState& s = *state_;
    s.elapsed += dt;
    // Compared in double: the truncated elapsed may not fit an int.
    if (static_cast<double>(std::trunc(s.elapsed)) >= static_cast<double>(s.duration)) {
        s.elapsed = static_cast<float>(s.duration);
        s.flags |= TWEEN_FINISHED;
    }
    return 1;
}

float TweenValue::value() {
    if (!state_) return 0.0f;
    TweenState& s = *state_;
    float d = static_cast<float>(s.duration);
    // A record still zeroed by the Tween constructor has duration 0 and must not reach the
    // division.
    if (d == 0.0f) {
        s.fraction = 0.0f;
        return s.start + s.delta;
    }
    float t = s.elapsed / d;
    float e;
    switch (s.easing) {
    case EASE_LINEAR: e = t; break;
    case EASE_SINE_OUT: e = sinDegrees(90.0f * t); break;
    // The +1 lifts the sine's rise from -1 to 0 into 0 to 1: t = 0 gives sin 270 + 1 = 0, t = 1
    // gives sin 360 + 1 = 1.
    case EASE_SINE_IN: e = sinDegrees(90.0f * t + 270.0f) + 1.0f; break;
    case EASE_QUAD_OUT: e = 2.0f * t - t * t; break;
    case EASE_SMOOTH: e = 3.0f * t * t - 2.0f * t * t * t; break;
    case EASE_SMOOTHER: e = 6.0f * t * t * t * t * t - 15.0f * t * t * t * t + 10.0f * t * t * t; break;
    default: s.fraction = 0.0f; return 0.0f;
    }
    s.fraction = e;
    return s.start + s.delta * e;
}

int TweenValue::roundedValue() {
    float v = value();
    // NaN and numbers outside int are caught first, since converting them is undefined. INT_MAX
    // has no exact float, hence the test against 2^31.
    if (v != v) return 0;
    if (v >= 2147483648.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(std::round(v));
}

float TweenValue::fraction() const { return state_ ? state_->fraction : 0.0f; }

int TweenValue::isFinished() const { return state_ && (state_->flags & TWEEN_FINISHED) ? 1 : 0; }

Tween::Tween() : keys_(nullptr), count_(0), mark_(-1), index_(0), loopMode_(TWEEN_STOP) {
    std::memset(&state_, 0, sizeof state_);
    value_.bind(&state_);
}

Tween::~Tween() { keys_ = nullptr; }

// The state is left alone, so value() still gives the last number.
void Tween::stop() { keys_ = nullptr; }

void Tween::setFromKey() {
    const TweenKey& key = keys_[index_];
    value_.set(static_cast<float>(key.from), static_cast<float>(key.to), key.duration, key.easing, 0);
}

void Tween::play(const TweenKey* keys, int count, int loopMode) {
    loopMode_ = loopMode;
    keys_ = keys;
    count_ = count;
    mark_ = -1;
    index_ = 0;
    if (!keys_ || count_ <= 0) {
        keys_ = nullptr;
        index_ = count_ > 0 ? count_ : 0;
        return;
    }
    setFromKey();
    // Tests the key, not the state: set() stores duration 1 for an empty key.
    while (keys_[index_].duration == 0) {
        if (++index_ >= count_) {
            // Ends at once, holding the last key's end value.
            index_ = count_;
            keys_ = nullptr;
            return;
        }
        setFromKey();
    }
}

int Tween::advance(float frameStep) {
    if (!keys_ || index_ >= count_) return 0;
    mark_ = index_;
    // Read before advancing: with duration 2 and step 1, the second call reaches the end and the
    // third loads the next key at elapsed 0.
    int wasFinished = value_.isFinished();
    value_.advance(frameStep);
    // The frame on which a segment reaches its end still shows that end.
    if (!wasFinished) return 0;
    for (int passed = 0;; ++passed) {
        if (++index_ >= count_) {
            if (loopMode_ == TWEEN_WRAP) {
                index_ = 0;
            } else if (loopMode_ == TWEEN_HOLD) {
                // keys_ stays set, so isPlaying() remains 1 while the check at the top turns later
                // calls away.
                index_ = count_;
                return 0;
            } else {
                index_ = count_;
                keys_ = nullptr;
                return 1;
            }
        }
        setFromKey();
        // A wrapping list of empty keys stops on one of them instead of spinning.
        if (keys_[index_].duration != 0 || passed >= count_) return 0;
    }
}

int Tween::value() { return value_.roundedValue(); }
