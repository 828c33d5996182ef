// The frame step with a clock the test moves: 0.0 for the first second after
// construction or a reset, then frames of the nominal 60 per real frame,
// capped at 4.0. Float results are compared bit for bit, so lm32 and lm64
// must agree.
#include <gtest/gtest.h>

#include "shell/frame_timer.h"

namespace {

unsigned int fakeNow = 0;
unsigned int fakeClock() { return fakeNow; }

struct MeasureCase {
    const char* name;
    unsigned int start;
    int frames;
    unsigned int elapsed;
    float step;
    float fps;
};

TEST(FrameTimer, StepIsZeroForASecondThenTheMeasuredRateUpToItsCap) {
    const MeasureCase cases[] = {
        {"120 frames in 1.5 s", 5000, 120, 1500, 0.75f, 80.0f},
        {"45 frames in 1.5 s", 5000, 45, 1500, 2.0f, 30.0f},
        {"60 frames in 1.2 s", 0, 60, 1200, 0x1.333334p+0f /* 1.2 */, 0x1.8ffffep+5f /* 49.999996 */},
        {"61 frames in 1.017 s", 77, 61, 1017, 0x1.00157cp+0f /* 1.00033 */, 0x1.dfd7bap+5f /* 59.98 */},
        {"10 frames in 2 s: capped", 5000, 10, 2000, 4.0f, 15.0f},
        {"1 frame in 1.001 s: capped", 5000, 1, 1001, 4.0f, 15.0f},
        {"clock wraps during the second", 0xFFFFFF00u, 120, 1500, 0.75f, 80.0f},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        fakeNow = c.start;
        FrameTimer timer(60.0f, 15.0f, fakeClock);
        // Every frame but the last within the first second; the last one measures.
        for (int i = 1; i < c.frames; ++i) {
            fakeNow = c.start + static_cast<unsigned int>(i) * 1000u / static_cast<unsigned int>(c.frames);
            EXPECT_EQ(timer.tick(), 0);
        }
        EXPECT_EQ(timer.step(), 0.0f);
        EXPECT_EQ(timer.measuredFps(), 0.0f);
        fakeNow = c.start + c.elapsed;
        EXPECT_EQ(timer.tick(), 1);
        EXPECT_EQ(timer.step(), c.step);
        EXPECT_EQ(timer.measuredFps(), c.fps);
        EXPECT_EQ(timer.totalFrames(), c.frames);
    }
}

TEST(FrameTimer, ExactlyOneSecondIsNotYetAMeasurement) {
    fakeNow = 100;
    FrameTimer timer(60.0f, 15.0f, fakeClock);
    fakeNow = 1100;
    EXPECT_EQ(timer.tick(), 0);
    EXPECT_EQ(timer.step(), 0.0f);
    fakeNow = 1101;
    EXPECT_EQ(timer.tick(), 1);
    // 2 frames in 1001 ms: 60 x 1001 / 1000 / 2 = 30.03, capped.
    EXPECT_EQ(timer.step(), 4.0f);
}

TEST(FrameTimer, ResetRestartsTheMeasurementWithTheGivenStep) {
    fakeNow = 0;
    FrameTimer timer(60.0f, 15.0f, fakeClock);
    for (int i = 0; i < 90; ++i) timer.tick();
    fakeNow = 1500;
    ASSERT_EQ(timer.tick(), 1);  // 91 frames
    ASSERT_NE(timer.step(), 0.0f);

    fakeNow = 10000;
    timer.reset(0.0f);
    EXPECT_EQ(timer.step(), 0.0f);
    EXPECT_EQ(timer.measuredFps(), 0.0f);
    for (int i = 0; i < 239; ++i) {
        fakeNow = 10000 + static_cast<unsigned int>(i) * 4;
        EXPECT_EQ(timer.tick(), 0);
    }
    EXPECT_EQ(timer.step(), 0.0f);
    // Only the frames since the reset count: 240 in 2 s is 120 a second.
    fakeNow = 12000;
    EXPECT_EQ(timer.tick(), 1);
    EXPECT_EQ(timer.step(), 0.5f);
    EXPECT_EQ(timer.measuredFps(), 120.0f);
    EXPECT_EQ(timer.totalFrames(), 91 + 240);
}

}  // namespace
