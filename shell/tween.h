// Animated values. A TweenValue moves one number from a start to an end over
// a number of frames along one of six easing curves; a Tween plays a list of
// such segments one after another. Both advance by the frame step, not by time.
#pragma once

#include <cstdint>

// Easing curves of TweenValue: the eased fraction e(t) for t in [0, 1].
const int EASE_LINEAR = 0;        // t
const int EASE_SINE_OUT = 1;      // sin(90 t degrees)
const int EASE_SINE_IN = 2;       // sin((90 t + 270) degrees) + 1
const int EASE_QUAD_OUT = 3;      // 2t - t^2
const int EASE_SMOOTH = 4;        // 3t^2 - 2t^3
const int EASE_SMOOTHER = 5;      // 6t^5 - 15t^4 + 10t^3

const std::uint16_t TWEEN_FINISHED = 0x1;

// The state of one segment, embedded by the owner of a TweenValue.
struct TweenState {
    float start;
    float delta;             // end - start
    std::int32_t duration;   // frames
    std::uint32_t startTime;
    std::uint8_t easing;
    std::uint8_t timeMode;   // 0: elapsed advances by the frame step
    std::uint16_t flags;
    float elapsed;           // clamped to the duration
    float fraction;          // eased fraction of the last value query
};

class TweenValue {
public:
    TweenValue() : state_(nullptr) {}
    void bind(TweenState* state);
    // Duration 0 gives the end value at once, as a finished segment.
    void set(float start, float end, int duration, int easing, unsigned int startTime);
    // 0 without change when already finished, else 1.
    int advance(float dt);
    float value();
    // value() rounded half away from zero.
    int roundedValue();
    float fraction() const;
    int isFinished() const;

private:
    TweenState* state_;
};

struct TweenKey {
    std::int32_t from;
    std::int32_t to;
    std::int32_t duration;  // frames
    std::int32_t easing;
};

const int TWEEN_STOP = 0;  // stop after the last key
const int TWEEN_WRAP = 1;  // start again at the first key
const int TWEEN_HOLD = 2;  // keep the end value, still playing

class Tween {
public:
    Tween();
    ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // The keys stay the caller's and must outlive the play.
    void play(const TweenKey* keys, int count, int loopMode);
    void stop();
    // 1 when a TWEEN_STOP sequence ended in this call, else 0.
    int advance(float frameStep);
    int isPlaying() const { return keys_ != nullptr; }
    int value();
    // The eased fraction of the last value query, 0 to 1.
    float fraction() const { return value_.fraction(); }
    int index() const { return index_; }
    int mark() const { return mark_; }

private:
    void setFromKey();
    // Passes over keys of duration 0; 1 when the keys ran out.
    int skipEmptyKeys();

    TweenState state_;
    TweenValue value_;
    const TweenKey* keys_;
    int count_;
    int mark_;
    int index_;
    int loopMode_;
};
