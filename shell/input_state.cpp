/*
 * Turns raw mouse button states into per-frame down, pressed, released and repeat bits. Window
 * messages write the raw states at any time; update compares them once per frame with the previous
 * down bits, and the queries read the outcome until the next update. assignOwner records who
 * received a press, so that only that owner sees the release.
 */
#include "shell/input_state.h"

#include <cstring>

static const int MOUSE_BUTTON_COUNT = 14;
// The eight mouse buttons take bits 6 to 13 of a slot, which makes 14 buttons in all.
static const int MOUSE_FIRST_BIT = 6;

InputState::InputState(MillisecondClock clock)
    : clock_(clock ? clock : millisecondTime), window_(nullptr), currentOwner_(0) {
    std::memset(mouseButtons_, 0, sizeof mouseButtons_);
    std::memset(slots_, 0, sizeof slots_);
    for (int i = 0; i < INPUT_SLOT_COUNT; ++i) {
        bindings_[i] = {-1, 0, 0};
        slots_[i].index = -1;
    }
}

InputState::~InputState() {
    for (int i = 0; i < INPUT_SLOT_COUNT; ++i) unbind(i);
}

void InputState::attach(HWND window) {
    window_ = window;
    std::memset(mouseButtons_, 0, sizeof mouseButtons_);
}

void InputState::unbind(int slot) {
    bindings_[slot].slot = -1;
    slots_[slot].index = -1;
}

int InputState::bind(int slot, int deviceType, int value) {
    if (slot < 0 || slot >= INPUT_SLOT_COUNT || (deviceType != 1 && deviceType != INPUT_DEVICE_MOUSE))
        return 1;
    unbind(slot);
    // Clears the repeat times as well, so setRepeat has to follow bind.
    std::memset(&slots_[slot], 0, sizeof slots_[slot]);
    slots_[slot].index = slot;
    if (deviceType == INPUT_DEVICE_MOUSE) slots_[slot].buttonCount = MOUSE_BUTTON_COUNT;
    bindings_[slot] = {slot, deviceType, value};
    return 0;
}

void InputState::setRepeat(int slot, int button, unsigned int delayMs, unsigned int intervalMs) {
    if (slot < 0 || slot >= INPUT_SLOT_COUNT || button < 0 || button >= INPUT_BUTTON_COUNT) return;
    InputButton& b = slots_[slot].buttons[button];
    b.repeatDelay = delayMs;
    b.repeatInterval = intervalMs;
    b.timePressed = 0;
    b.lastRepeat = 0;
}

void InputState::reset() {
    // A button held during a reset shows up as released at the next update, but with owner -1
    // isReleased hides it from other owners.
    for (InputSlot& slot : slots_)
        for (InputButton& b : slot.buttons) b.owner = -1;
    std::memset(mouseButtons_, 0, sizeof mouseButtons_);
}

void InputState::updateMouse(InputSlot& slot, unsigned int now) {
    std::uint32_t wasDown = slot.down;
    slot.down = slot.pressed = slot.released = slot.repeat = 0;
    for (int i = 0; i < 8; ++i) {
        int bit = MOUSE_FIRST_BIT + i;
        std::uint32_t mask = 1u << bit;
        InputButton& b = slot.buttons[bit];
        if (mouseButtons_[i] & 0x80) {
            slot.down |= mask;
            if (wasDown & mask) {
                // With a delay of 400 and an interval of 100, a button pressed at 1000 repeats at
                // the first update after 1400, then no sooner than 100 ms after each repeat. The
                // unsigned differences stay right when the clock wraps.
                if (now - b.timePressed > b.repeatDelay && now - b.lastRepeat >= b.repeatInterval) {
                    slot.repeat |= mask;
                    b.lastRepeat = now;
                }
            } else {
                slot.pressed |= mask;
                // The press itself counts as the first repeat, so a caller can test isRepeated
                // alone.
                slot.repeat |= mask;
                b.timePressed = b.lastRepeat = now;
            }
        } else if (wasDown & mask) {
            slot.released |= mask;
        }
    }
}

void InputState::update(int ownerId) {
    // Read once, so all slots of a frame share the same time.
    unsigned int now = clock_();
    for (int i = 0; i < INPUT_SLOT_COUNT; ++i)
        if (bindings_[i].slot >= 0 && bindings_[i].deviceType == INPUT_DEVICE_MOUSE)
            updateMouse(slots_[i], now);
    currentOwner_ = ownerId;
}

const InputSlot* InputState::boundSlot(int slot, int button) const {
    if (slot < 0 || slot >= INPUT_SLOT_COUNT || button < 0 || button >= INPUT_BUTTON_COUNT) return nullptr;
    return &slots_[slot];
}

int InputState::isPressed(int slot, int button) const {
    const InputSlot* s = boundSlot(slot, button);
    return s && (s->pressed >> button & 1) ? 1 : 0;
}

int InputState::isReleased(int slot, int button) const {
    const InputSlot* s = boundSlot(slot, button);
    // The release counts only for the owner that assignOwner stored at the press and that the
    // latest update named.
    return s && (s->released >> button & 1) && s->buttons[button].owner == currentOwner_ ? 1 : 0;
}

int InputState::isDown(int slot, int button) const {
    const InputSlot* s = boundSlot(slot, button);
    return s && (s->down >> button & 1) ? 1 : 0;
}

int InputState::isRepeated(int slot, int button) const {
    const InputSlot* s = boundSlot(slot, button);
    return s && (s->repeat >> button & 1) ? 1 : 0;
}

void InputState::assignOwner(int ownerId) {
    for (InputSlot& slot : slots_) {
        for (int bit = 0; bit < INPUT_BUTTON_COUNT; ++bit) {
            if (slot.pressed >> bit & 1) slot.buttons[bit].owner = ownerId;
            // Forgets the owner, so isReleased must be asked before assignOwner in the same frame.
            if (slot.released >> bit & 1) slot.buttons[bit].owner = -1;
        }
    }
}

POINT InputState::cursorPosition() const {
    POINT p = {0, 0};
    GetCursorPos(&p);
    // Without an attached window the position stays in screen coordinates.
    if (window_) ScreenToClient(window_, &p);
    return p;
}

void InputState::setMouseButton(int index, unsigned char state) {
    // Only the 0x80 bit of the state is read as down.
    if (index >= 0 && index < 8) mouseButtons_[index] = state;
}

void InputState::onXButtonDown(WPARAM wParam) {
    // The high word tells which X button changed; 1 and 2 map to indexes 3 and 4, seen by queries
    // as buttons 9 and 10.
    if (HIWORD(wParam) == 1) mouseButtons_[3] = 128;
    else if (HIWORD(wParam) == 2) mouseButtons_[4] = 128;
}

void InputState::onXButtonUp(WPARAM wParam) {
    if (HIWORD(wParam) == 1) mouseButtons_[3] = 0;
    else if (HIWORD(wParam) == 2) mouseButtons_[4] = 0;
}
