/*
 * Averages the frame time over a little more than a second and turns it into the step, so
 * animations keep their speed at any frame rate down to the cap.
 */
#include "shell/frame_timer.h"

#include <windows.h>
#include <mmsystem.h>

FrameTimer::FrameTimer(float target, float divisor, MillisecondClock clock)
    : clock_(clock ? clock : millisecondTime), totalFrames_(0), frames_(0), lastMeasure_(0),
      target_(target), measuredFps_(0.0f), step_(0.0f), maxStep_(target / divisor) {
    timeBeginPeriod(1);
    lastMeasure_ = clock_();
}

FrameTimer::~FrameTimer() { timeEndPeriod(1); }

void FrameTimer::reset(float step) {
    frames_ = 0;
    lastMeasure_ = clock_();
    step_ = step;
    measuredFps_ = 0.0f;
}

int FrameTimer::tick() {
    ++totalFrames_;
    ++frames_;
    unsigned int now = clock_();
    unsigned int elapsed = now - lastMeasure_;  // wraps with the clock
    if (elapsed <= 1000) return 0;
    // With target 60, 36 frames in 1200 ms give 60 * 1.2 / 36 = 2, measured as 30 fps.
    float step = target_ * static_cast<float>(elapsed) / 1000.0f / static_cast<float>(frames_);
    if (step > maxStep_) step = maxStep_;
    step_ = step;
    lastMeasure_ = now;
    frames_ = 0;
    measuredFps_ = target_ / step_;
    return 1;
}
