// The input-state record behind the key and mouse reads.
#include "platform/toolbox/TbEvents.h"

#include "platform/toolbox/TbWindows.h"

#include <cstring>

namespace {

struct InputState {
    bool keyDown[kTbVirtualKeyCount];
    bool keyToggled[kTbVirtualKeyCount];
    bool buttonDown[2];
    bool buttonPressed[2];   // pressed since the last question
    Point mouse;
};

// Zero-initialised, which is the neutral state.
InputState sState{};

// Guards the index into the key arrays: numbers outside 0 to 255 read as not down and are ignored
// when set.
bool ValidKey(int16_t key)
{
    return key >= 0 && key < kTbVirtualKeyCount;
}

bool ValidButton(int16_t button)
{
    return button == kTbLeftButton || button == kTbRightButton;
}

} // namespace

bool TbIsKeyDown(int16_t virtualKey)
{
    return ValidKey(virtualKey) && sState.keyDown[virtualKey];
}

bool TbIsKeyToggled(int16_t virtualKey)
{
    return ValidKey(virtualKey) && sState.keyToggled[virtualKey];
}

bool TbIsButtonDown(int16_t button)
{
    if (!ValidButton(button))
        return false;
    // After a press and release between two questions, buttonDown is false but buttonPressed is
    // still true: the first question answers true, the next false.
    bool answer = sState.buttonDown[button] || sState.buttonPressed[button];
    sState.buttonPressed[button] = false;
    return answer;
}

bool TbIsButtonHeld(int16_t button)
{
    return ValidButton(button) && sState.buttonDown[button];
}

void TbGetKeys(TbKeyMap* keys)
{
    if (keys == nullptr)
        return;
    // Only the modifier and command bits are filled in; the bits of other keys stay 0 even while
    // those keys are held.
    std::memset(keys->bytes, 0, sizeof keys->bytes);
    uint8_t modifiers = 0;
    if (sState.keyDown[kTbVirtualKeyShift])
        modifiers |= kTbKeyMapShiftBit;
    if (sState.keyToggled[kTbVirtualKeyCapsLock])
        modifiers |= kTbKeyMapCapsLockBit;
    if (sState.keyDown[kTbVirtualKeyAlt])
        modifiers |= kTbKeyMapOptionBit;
    // Ctrl sets two bits, control in byte 7 and command in byte 6.
    if (sState.keyDown[kTbVirtualKeyControl]) {
        modifiers |= kTbKeyMapControlBit;
        keys->bytes[kTbKeyMapCommandByte] = kTbKeyMapCommandBit;
    }
    keys->bytes[kTbKeyMapModifierByte] = modifiers;
}

void TbGetMouse(Point* location)
{
    if (location == nullptr)
        return;
    *location = sState.mouse;
    // The result depends on the current port, so a caller that needs the global location sets the
    // port to null first, as the event queue does.
    TbGlobalToLocal(location);
}

void TbSetKeyDown(int16_t virtualKey, bool down)
{
    if (ValidKey(virtualKey))
        sState.keyDown[virtualKey] = down;
}

void TbSetKeyToggled(int16_t virtualKey, bool toggled)
{
    if (ValidKey(virtualKey))
        sState.keyToggled[virtualKey] = toggled;
}

void TbSetButtonDown(int16_t button, bool down)
{
    if (!ValidButton(button))
        return;
    sState.buttonDown[button] = down;
    // A release leaves the memory of the press alone; TbIsButtonDown clears it when it answers.
    if (down)
        sState.buttonPressed[button] = true;
}

void TbSetMouseLocation(Point location)
{
    sState.mouse = location;
}

void TbResetInputState()
{
    sState = InputState{};
}
