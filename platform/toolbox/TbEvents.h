// The toolbox layer's view of the keyboard and the mouse: one input-state
// record that the display layer feeds as events arrive (keys held and
// toggled, mouse buttons, the mouse location) and the few reads the program
// makes of it. Until the display layer feeds it the state is neutral: no key
// or button down, nothing toggled, the mouse at (0, 0).
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

// Virtual key numbers of the keys the program asks about by number (the
// numbering of the native key codes).
constexpr int16_t kTbVirtualKeyShift = 0x10;
constexpr int16_t kTbVirtualKeyControl = 0x11;
constexpr int16_t kTbVirtualKeyAlt = 0x12;
constexpr int16_t kTbVirtualKeyCapsLock = 0x14;
constexpr int16_t kTbVirtualKeyNumLock = 0x90;
constexpr int16_t kTbVirtualKeyCount = 256;

// Mouse buttons of TbIsButtonDown.
constexpr int16_t kTbLeftButton = 0;
constexpr int16_t kTbRightButton = 1;

// The toolbox key map: 128 bits, one per Mac key code. Byte 7 carries the
// modifiers: bit 0 Shift, bit 1 Caps Lock, bit 2 Option, bit 3 Control.
struct TbKeyMap {
    uint8_t bytes[16];
};
constexpr int32_t kTbKeyMapModifierByte = 7;
constexpr uint8_t kTbKeyMapShiftBit = 0x01;
constexpr uint8_t kTbKeyMapCapsLockBit = 0x02;
constexpr uint8_t kTbKeyMapOptionBit = 0x04;
constexpr uint8_t kTbKeyMapControlBit = 0x08;
// Byte 6, bit 7: the command key, which is the Ctrl key here (as
// kTbCommandKeyModifier is in the event modifiers).
constexpr int32_t kTbKeyMapCommandByte = 6;
constexpr uint8_t kTbKeyMapCommandBit = 0x80;

// An event as the toolbox hands it out.
struct TbEventRecord {
    int16_t what;         // event kind (kTbMouseDownEvent, ...)
    uint32_t message;
    uint32_t when;        // ticks
    Point where;          // global coordinates
    uint16_t modifiers;   // kTbControlKeyModifier, ...
};
constexpr int16_t kTbNullEvent = 0;
constexpr int16_t kTbMouseDownEvent = 1;
constexpr int16_t kTbMouseUpEvent = 2;
constexpr int16_t kTbKeyDownEvent = 3;
constexpr uint16_t kTbShiftKeyModifier = 0x0200;
constexpr uint16_t kTbAlphaLockModifier = 0x0400;
constexpr uint16_t kTbOptionKeyModifier = 0x0800;
constexpr uint16_t kTbControlKeyModifier = 0x1000;

// --- reads ---

// True while the virtual key is held down (the asynchronous key state).
bool TbIsKeyDown(int16_t virtualKey);
// The toggle state of a lock key (Caps Lock, Num Lock).
bool TbIsKeyToggled(int16_t virtualKey);
// True while the button is down, or when it was pressed since the last
// question about it (a click shorter than the time between two questions is
// not lost); the question clears that memory.
bool TbIsButtonDown(int16_t button);
// True while the button is held down, without the memory of short clicks.
bool TbIsButtonHeld(int16_t button);
// The toolbox key map of the keys held now.
void TbGetKeys(TbKeyMap* keys);
// The mouse location in the current port's coordinates: a window's port
// counts from its content's corner; any other port takes the global location
// the display layer reported.
void TbGetMouse(Point* location);

// --- feeding (the display layer; tests) ---

void TbSetKeyDown(int16_t virtualKey, bool down);
void TbSetKeyToggled(int16_t virtualKey, bool toggled);
void TbSetButtonDown(int16_t button, bool down);
void TbSetMouseLocation(Point location);
// Back to the neutral state.
void TbResetInputState();
