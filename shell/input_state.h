// Per-frame button state. The window procedure writes one byte per mouse
// button (128 down, 0 up); each update turns the bytes into down, pressed,
// released and repeat bit masks per bound slot, and a pressed button can be
// given to an owner so that only that owner sees its release.
#pragma once

#include <windows.h>

#include <cstdint>

#include "shell/millisecond_clock.h"

const int INPUT_SLOT_COUNT = 4;
const int INPUT_BUTTON_COUNT = 32;
const int INPUT_DEVICE_MOUSE = 2;
// Bits of a mouse slot; the button bytes 0-7 map to bits 6-13.
const int MOUSE_BIT_LEFT = 6;
const int MOUSE_BIT_RIGHT = 7;
const int MOUSE_BIT_MIDDLE = 8;
const int MOUSE_BIT_X1 = 9;
const int MOUSE_BIT_X2 = 10;

struct InputButton {
    std::uint32_t repeatDelay;     // ms
    std::uint32_t timePressed;     // ms
    std::uint32_t repeatInterval;  // ms
    std::uint32_t lastRepeat;      // ms
    std::int32_t owner;            // -1 none
};

struct InputSlot {
    std::int32_t index;  // -1 unbound
    std::int32_t buttonCount;
    InputButton buttons[INPUT_BUTTON_COUNT];
    std::uint32_t down;
    std::uint32_t pressed;   // went down this update
    std::uint32_t released;  // went up this update
    std::uint32_t repeat;
};

struct InputBinding {
    std::int32_t slot;  // -1 unbound
    std::int32_t deviceType;
    std::int32_t value;
};

class InputState {
public:
    explicit InputState(MillisecondClock clock = millisecondTime);
    ~InputState();
    InputState(const InputState&) = delete;
    InputState& operator=(const InputState&) = delete;

    void attach(HWND window);
    // Device type 2 is the mouse; 1 for an unknown type or slot.
    int bind(int slot, int deviceType, int value);
    void setRepeat(int slot, int button, unsigned int delayMs, unsigned int intervalMs);
    void reset();
    void update(int ownerId);
    int isPressed(int slot, int button) const;
    // Only for the owner the press was assigned to.
    int isReleased(int slot, int button) const;
    int isDown(int slot, int button) const;
    int isRepeated(int slot, int button) const;
    void assignOwner(int ownerId);
    POINT cursorPosition() const;
    // Mouse button byte 0 left, 1 right, 2 middle, 3 X button 1, 4 X button 2.
    void setMouseButton(int index, unsigned char state);
    void onXButtonDown(WPARAM wParam);
    void onXButtonUp(WPARAM wParam);

private:
    void unbind(int slot);
    const InputSlot* boundSlot(int slot, int button) const;
    void updateMouse(InputSlot& slot, unsigned int now);

    MillisecondClock clock_;
    HWND window_;
    unsigned char mouseButtons_[8];
    InputBinding bindings_[INPUT_SLOT_COUNT];
    InputSlot slots_[INPUT_SLOT_COUNT];
    int currentOwner_;
};
