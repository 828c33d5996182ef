// The frame step: how many frames of the nominal clock (60 a second) one real
// frame stands for, measured about once a second. Animations advance by it.
#pragma once

#include "shell/millisecond_clock.h"

class FrameTimer {
public:
    // Holds the one-millisecond system timer period until destroyed.
    FrameTimer(float target, float divisor, MillisecondClock clock = millisecondTime);
    ~FrameTimer();
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;

    // Starts a new measurement; the step keeps the value given until it ends.
    void reset(float step);
    // Counts one frame; 1 when more than a second had passed and the step was measured.
    int tick();
    float step() const { return step_; }
    float measuredFps() const { return measuredFps_; }
    int totalFrames() const { return static_cast<int>(totalFrames_); }

private:
    MillisecondClock clock_;
    unsigned int totalFrames_;  // wraps instead of overflowing
    int frames_;
    unsigned int lastMeasure_;
    float target_;
    float measuredFps_;
    float step_;
    float maxStep_;
};
