// Mouse button state with a clock the test moves: pressed, released and
// repeat masks, the left button's repeat after 500 ms, owners of a press and
// the X buttons.
#include <gtest/gtest.h>

#include <windows.h>

#include "shell/input_state.h"

namespace {

unsigned int fakeNow = 0;
unsigned int fakeClock() { return fakeNow; }

// As the viewer sets it up: slot 1 is the mouse, the left button repeats
// after 500 ms on every update.
void setUpLikeTheViewer(InputState& input) {
    input.attach(nullptr);
    ASSERT_EQ(input.bind(1, INPUT_DEVICE_MOUSE, 0), 0);
    input.setRepeat(1, MOUSE_BIT_LEFT, 500, 0);
    input.reset();
}

TEST(InputState, PressGivesPressedAndRepeatOnTheSameUpdate) {
    fakeNow = 1000;
    InputState input(fakeClock);
    setUpLikeTheViewer(input);
    input.update(0);
    EXPECT_EQ(input.isPressed(1, MOUSE_BIT_LEFT), 0);

    input.setMouseButton(0, 128);
    fakeNow = 1016;
    input.update(0);
    EXPECT_EQ(input.isPressed(1, MOUSE_BIT_LEFT), 1);
    EXPECT_EQ(input.isRepeated(1, MOUSE_BIT_LEFT), 1);
    EXPECT_EQ(input.isDown(1, MOUSE_BIT_LEFT), 1);
    EXPECT_EQ(input.isPressed(1, MOUSE_BIT_RIGHT), 0);
    EXPECT_EQ(input.isPressed(0, MOUSE_BIT_LEFT), 0);  // slot 0 is not bound

    // Held: no press, no repeat until more than 500 ms have passed.
    for (unsigned int t : {1100u, 1400u, 1516u}) {
        fakeNow = t;
        input.update(0);
        EXPECT_EQ(input.isPressed(1, MOUSE_BIT_LEFT), 0) << t;
        EXPECT_EQ(input.isRepeated(1, MOUSE_BIT_LEFT), 0) << t;
        EXPECT_EQ(input.isDown(1, MOUSE_BIT_LEFT), 1) << t;
    }
    // Then on every update, the interval being 0.
    for (unsigned int t : {1517u, 1517u, 1518u, 2000u}) {
        fakeNow = t;
        input.update(0);
        EXPECT_EQ(input.isRepeated(1, MOUSE_BIT_LEFT), 1) << t;
    }

    input.setMouseButton(0, 0);
    input.update(0);
    EXPECT_EQ(input.isDown(1, MOUSE_BIT_LEFT), 0);
    EXPECT_EQ(input.isRepeated(1, MOUSE_BIT_LEFT), 0);
    input.update(0);
    EXPECT_EQ(input.isReleased(1, MOUSE_BIT_LEFT), 0);  // reported on one update only
}

TEST(InputState, RepeatIntervalSpacesTheRepeats) {
    fakeNow = 0;
    InputState input(fakeClock);
    setUpLikeTheViewer(input);
    input.setRepeat(1, MOUSE_BIT_MIDDLE, 300, 100);
    input.setMouseButton(2, 128);
    input.update(0);
    EXPECT_EQ(input.isRepeated(1, MOUSE_BIT_MIDDLE), 1);
    const struct {
        unsigned int time;
        int repeated;
    } steps[] = {{300, 0}, {301, 1}, {350, 0}, {400, 0}, {401, 1}, {500, 0}, {520, 1}};
    for (auto s : steps) {
        fakeNow = s.time;
        input.update(0);
        EXPECT_EQ(input.isRepeated(1, MOUSE_BIT_MIDDLE), s.repeated) << s.time;
    }
}

TEST(InputState, ReleaseIsReportedOnlyToTheOwnerOfThePress) {
    fakeNow = 0;
    InputState input(fakeClock);
    setUpLikeTheViewer(input);
    input.setMouseButton(1, 128);
    input.update(0);
    ASSERT_EQ(input.isPressed(1, MOUSE_BIT_RIGHT), 1);
    input.assignOwner(0);  // pressed inside the window

    // Released outside: owner -1 updates, the release is not theirs.
    input.setMouseButton(1, 0);
    input.update(-1);
    EXPECT_EQ(input.isReleased(1, MOUSE_BIT_RIGHT), 0);
    input.assignOwner(-1);

    // The next press and release, both inside.
    input.setMouseButton(1, 128);
    input.update(0);
    input.assignOwner(0);
    input.setMouseButton(1, 0);
    input.update(0);
    EXPECT_EQ(input.isReleased(1, MOUSE_BIT_RIGHT), 1);
    input.assignOwner(0);
    input.update(0);
    EXPECT_EQ(input.isReleased(1, MOUSE_BIT_RIGHT), 0);
}

TEST(InputState, ButtonBytesMapToBitsSixAndUp) {
    fakeNow = 0;
    InputState input(fakeClock);
    setUpLikeTheViewer(input);
    const struct {
        int byte;
        int bit;
    } buttons[] = {{0, MOUSE_BIT_LEFT}, {1, MOUSE_BIT_RIGHT}, {2, MOUSE_BIT_MIDDLE},
                   {3, MOUSE_BIT_X1},   {4, MOUSE_BIT_X2},    {7, 13}};
    for (auto b : buttons) {
        input.setMouseButton(b.byte, 128);
        input.update(0);
        for (int bit = 0; bit < INPUT_BUTTON_COUNT; ++bit)
            EXPECT_EQ(input.isPressed(1, bit), bit == b.bit ? 1 : 0) << b.byte << " bit " << bit;
        input.setMouseButton(b.byte, 0);
        input.update(0);
        EXPECT_EQ(input.isPressed(1, b.bit), 0);
    }
    // Out of range: no effect, no crash.
    input.setMouseButton(8, 128);
    input.setMouseButton(-1, 128);
    input.update(0);
    EXPECT_EQ(input.isPressed(1, -1), 0);
    EXPECT_EQ(input.isPressed(1, 32), 0);
    EXPECT_EQ(input.isPressed(4, MOUSE_BIT_LEFT), 0);
}

TEST(InputState, XButtonsFollowTheHighWordOfWParam) {
    fakeNow = 0;
    InputState input(fakeClock);
    setUpLikeTheViewer(input);
    input.onXButtonDown(MAKEWPARAM(0, 1));
    input.update(0);
    EXPECT_EQ(input.isPressed(1, MOUSE_BIT_X1), 1);
    input.onXButtonDown(MAKEWPARAM(MK_XBUTTON2, 2));
    input.update(0);
    EXPECT_EQ(input.isPressed(1, MOUSE_BIT_X2), 1);
    input.onXButtonUp(MAKEWPARAM(0, 1));
    input.update(0);
    EXPECT_EQ(input.isDown(1, MOUSE_BIT_X1), 0);
    EXPECT_EQ(input.isDown(1, MOUSE_BIT_X2), 1);
    input.onXButtonDown(MAKEWPARAM(0, 3));  // no such button
    input.update(0);
    EXPECT_EQ(input.isPressed(1, MOUSE_BIT_X1), 0);
}

TEST(InputState, BindAcceptsTheTwoDeviceTypesAndFourSlots) {
    InputState input(fakeClock);
    EXPECT_EQ(input.bind(0, 1, 0), 0);
    EXPECT_EQ(input.bind(3, INPUT_DEVICE_MOUSE, 0), 0);
    EXPECT_EQ(input.bind(2, 3, 0), 1);
    EXPECT_EQ(input.bind(4, INPUT_DEVICE_MOUSE, 0), 1);
    EXPECT_EQ(input.bind(-1, INPUT_DEVICE_MOUSE, 0), 1);
    // Slot 0 is no mouse: its masks stay empty.
    input.setMouseButton(0, 128);
    input.update(0);
    EXPECT_EQ(input.isPressed(0, MOUSE_BIT_LEFT), 0);
    EXPECT_EQ(input.isPressed(3, MOUSE_BIT_LEFT), 1);
}

}  // namespace
