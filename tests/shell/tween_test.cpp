// Animated values: the six easing curves (bit for bit, so lm32 and lm64
// agree), rounding, segment ends, and Tween key lists with their loop modes.
#include <gtest/gtest.h>

#include <vector>

#include "shell/tween.h"

namespace {

TEST(TweenValue, EasingCurvesGiveTheirValues) {
    struct Case {
        int easing;
        float at[4];  // 1000 x e(t) for t = 0.25, 0.5, 0.75, 1
    };
    const Case cases[] = {
        {EASE_LINEAR, {250.0f, 500.0f, 750.0f, 1000.0f}},
        // sin(90 t degrees): 382.68344, 707.10675, 923.8795
        {EASE_SINE_OUT, {0x1.7eaef6p+8f, 0x1.618daap+9f, 0x1.cdf094p+9f, 1000.0f}},
        // sin((90 t + 270) degrees) + 1; the single-precision degree factor
        // leaves the end a hair above 1.
        {EASE_SINE_IN, {0x1.307b72p+6f, 0x1.24e4a2p+8f, 0x1.34a886p+9f, 0x1.f40004p+9f}},
        {EASE_QUAD_OUT, {437.5f, 750.0f, 937.5f, 1000.0f}},
        {EASE_SMOOTH, {156.25f, 500.0f, 843.75f, 1000.0f}},
        {EASE_SMOOTHER, {103.515625f, 500.0f, 896.484375f, 1000.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.easing);
        TweenState state;
        TweenValue v;
        v.bind(&state);
        v.set(0.0f, 1000.0f, 4, c.easing, 0);
        EXPECT_EQ(v.value(), 0.0f);
        for (int i = 0; i < 4; ++i) {
            // The step that reaches the end still returns 1; a call after that returns 0, as the
            // zero-duration test shows.
            EXPECT_EQ(v.advance(1.0f), 1);
            EXPECT_EQ(v.value(), c.at[i]) << "step " << i + 1;
            // With start 0 and end 1000 the fraction is value / 1000. Neither is clamped, so
            // EASE_SINE_IN ends at about 1000.0001 and its fraction just above 1.
            EXPECT_EQ(v.fraction(), c.at[i] / 1000.0f);
        }
        EXPECT_EQ(v.isFinished(), 1);
    }
}

TEST(TweenValue, UnknownEasingGivesZero) {
    TweenState state;
    TweenValue v;
    v.bind(&state);
    // 6 is none of the easing constants. The result is a plain 0, not the start: a fraction of 0
    // applied to 300..400 would have given 300.
    v.set(300.0f, 400.0f, 10, 6, 0);
    v.advance(5.0f);
    EXPECT_EQ(v.value(), 0.0f);
    EXPECT_EQ(v.fraction(), 0.0f);
}

TEST(TweenValue, RoundsHalfAwayFromZero) {
    struct Case {
        float start, end;
        int expected;  // value halfway
    };
    // The halfway values are 10.5, -10.5, 0.5, -0.5, 2.4 and -2.4. The last two show that values
    // short of a half go to the nearer integer, toward zero here.
    const Case cases[] = {{10, 11, 11}, {-10, -11, -11}, {0, 1, 1}, {0, -1, -1}, {2, 2.8f, 2}, {-2, -2.8f, -2}};
    for (const Case& c : cases) {
        TweenState state;
        TweenValue v;
        v.bind(&state);
        v.set(c.start, c.end, 2, EASE_LINEAR, 0);
        v.advance(1.0f);
        EXPECT_EQ(v.roundedValue(), c.expected) << c.start << " to " << c.end;
    }
}

TEST(TweenValue, ZeroDurationHoldsTheEndAtOnce) {
    TweenState state;
    TweenValue v;
    v.bind(&state);
    // A duration of 0 is stored as 1 with the value already at its end, and the 99 passed last
    // does not reach startTime, which reads 0.
    v.set(5.0f, 42.0f, 0, EASE_SMOOTH, 99);
    EXPECT_EQ(v.isFinished(), 1);
    EXPECT_EQ(v.value(), 42.0f);
    EXPECT_EQ(state.duration, 1);
    EXPECT_EQ(state.startTime, 0u);
    EXPECT_EQ(v.advance(1.0f), 0);
    EXPECT_EQ(v.value(), 42.0f);
}

TEST(TweenValue, FinishesWhenTheTruncatedElapsedReachesTheDuration) {
    TweenState state;
    TweenValue v;
    v.bind(&state);
    v.set(0.0f, 30.0f, 3, EASE_LINEAR, 0);
    v.advance(2.5f);
    v.advance(0.49f);  // 2.99: truncates to 2
    EXPECT_EQ(v.isFinished(), 0);
    // The whole part of 3.49 reaches the duration of 3, so elapsed is cut back to exactly 3;
    // otherwise the linear value would overshoot to 34.9.
    v.advance(0.5f);  // 3.49: clamped to 3
    EXPECT_EQ(v.isFinished(), 1);
    EXPECT_EQ(state.elapsed, 3.0f);
    EXPECT_EQ(v.value(), 30.0f);
    EXPECT_EQ(v.advance(1.0f), 0);
    EXPECT_EQ(state.elapsed, 3.0f);
}

TEST(Tween, SegmentOf15FramesEndsOnThe15thAdvanceAndMovesOnThe16th) {
    const TweenKey keys[] = {{0, 150, 15, EASE_LINEAR}, {150, 0, 10, EASE_LINEAR}};
    Tween tween;
    tween.play(keys, 2, TWEEN_STOP);
    EXPECT_EQ(tween.mark(), -1);
    for (int i = 1; i <= 15; ++i) {
        EXPECT_EQ(tween.advance(1.0f), 0);
        EXPECT_EQ(tween.value(), 10 * i);
        EXPECT_EQ(tween.index(), 0);
    }
    // Changing keys uses up an advance of its own: the 16th selects key 1 without moving along it,
    // so a 15-frame key holds its end value for one more frame when the next key starts there.
    EXPECT_EQ(tween.advance(1.0f), 0);
    EXPECT_EQ(tween.index(), 1);
    EXPECT_EQ(tween.mark(), 0);
    EXPECT_EQ(tween.value(), 150);  // the next key starts at its beginning
    EXPECT_EQ(tween.advance(1.0f), 0);
    // One of key 1's 10 frames has passed: 150 - 150 / 10 = 135.
    EXPECT_EQ(tween.value(), 135);
    // mark follows index one advance late here: index became 1 on the 16th advance, mark does so
    // on the 17th.
    EXPECT_EQ(tween.mark(), 1);
}

TEST(Tween, KeysThatAllLastZeroFramesEndInsidePlay) {
    const TweenKey keys[] = {{0, 5, 0, EASE_LINEAR}, {5, 9, 0, EASE_SMOOTH}};
    Tween tween;
    // play itself runs past both keys, leaving index at the key count and the last end value, 9.
    // Even TWEEN_HOLD does not keep such a list playing.
    tween.play(keys, 2, TWEEN_HOLD);
    EXPECT_EQ(tween.isPlaying(), 0);
    EXPECT_EQ(tween.value(), 9);
    EXPECT_EQ(tween.index(), 2);
    EXPECT_EQ(tween.advance(1.0f), 0);

    tween.play(keys, 0, TWEEN_STOP);  // an empty list plays nothing
    EXPECT_EQ(tween.isPlaying(), 0);
}

TEST(Tween, LoopModesAtTheEndOfTheKeys) {
    const TweenKey keys[] = {{0, 10, 2, EASE_LINEAR}, {10, 20, 1, EASE_LINEAR}};
    struct Step {
        int result, playing, value;
    };
    struct Case {
        int mode;
        std::vector<Step> steps;
    };
    // The modes agree for four advances: 5, 10, the change to key 1 (still 10), then 20. On the
    // fifth, TWEEN_STOP returns 1 once and stops playing, TWEEN_WRAP returns to key 0's start, and
    // TWEEN_HOLD stays at 20, still playing.
    const Case cases[] = {
        {TWEEN_STOP, {{0, 1, 5}, {0, 1, 10}, {0, 1, 10}, {0, 1, 20}, {1, 0, 20}, {0, 0, 20}}},
        {TWEEN_WRAP, {{0, 1, 5}, {0, 1, 10}, {0, 1, 10}, {0, 1, 20}, {0, 1, 0}, {0, 1, 5}}},
        {TWEEN_HOLD, {{0, 1, 5}, {0, 1, 10}, {0, 1, 10}, {0, 1, 20}, {0, 1, 20}, {0, 1, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Tween tween;
        tween.play(keys, 2, c.mode);
        EXPECT_EQ(tween.value(), 0);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(tween.advance(1.0f), c.steps[i].result) << "advance " << i + 1;
            EXPECT_EQ(tween.isPlaying(), c.steps[i].playing) << "advance " << i + 1;
            EXPECT_EQ(tween.value(), c.steps[i].value) << "advance " << i + 1;
        }
    }
}

TEST(Tween, ZeroFrameKeysArePassedOverWhileAdvancing) {
    struct Case {
        const char* name;
        int mode;
        int result, playing, value, index;
    };
    // Key 2 starts at 50 rather than at key 1's end, 70, so the value tells whether the same
    // advance passed over key 1 and entered key 2.
    const TweenKey keys[] = {{0, 10, 1, EASE_LINEAR}, {10, 70, 0, EASE_LINEAR}, {50, 60, 2, EASE_LINEAR}};
    const Case cases[] = {
        {"middle key", TWEEN_STOP, 0, 1, 50, 2},
    };
    const TweenKey endKeys[] = {{0, 10, 1, EASE_LINEAR}, {10, 70, 0, EASE_LINEAR}};
    const Case endCases[] = {
        {"last key, stop", TWEEN_STOP, 1, 0, 70, 2},
        {"last key, wrap", TWEEN_WRAP, 0, 1, 0, 0},
        {"last key, hold", TWEEN_HOLD, 0, 1, 70, 2},
    };
    auto run = [](const TweenKey* k, int count, const Case& c) {
        SCOPED_TRACE(c.name);
        Tween tween;
        tween.play(k, count, c.mode);
        tween.advance(1.0f);  // reaches the end of key 0
        // This advance leaves key 0 and passes the zero-frame key in the same call, so in endKeys
        // it also meets the end of the list and applies the loop mode.
        EXPECT_EQ(tween.advance(1.0f), c.result);
        EXPECT_EQ(tween.isPlaying(), c.playing);
        EXPECT_EQ(tween.value(), c.value);
        EXPECT_EQ(tween.index(), c.index);
    };
    for (const Case& c : cases) run(keys, 3, c);
    for (const Case& c : endCases) run(endKeys, 2, c);
}

TEST(Tween, StopLeavesTheValueAndEndsPlaying) {
    const TweenKey keys[] = {{0, 100, 4, EASE_LINEAR}};
    Tween tween;
    EXPECT_EQ(tween.value(), 0);
    // TWEEN_WRAP would keep this key running, so the unchanged 25 (one of 4 frames toward 100) is
    // due to stop. The advance afterwards returns 0, not the 1 that reports a list reaching its
    // end.
    tween.play(keys, 1, TWEEN_WRAP);
    tween.advance(1.0f);
    tween.stop();
    EXPECT_EQ(tween.isPlaying(), 0);
    EXPECT_EQ(tween.advance(1.0f), 0);
    EXPECT_EQ(tween.value(), 25);
}

}  // namespace
