// The toolbox layer's keyboard layouts: the character each toolbox key code
// gives, plain and with Shift, and the translation of a key code through a
// layout. Toolbox key codes number keys by place (0 the U.S. 'A' key, 36
// Return, 122 F1, ...); the display layer translates its key numbers into
// them. The current layout starts as the U.S. one.
#pragma once

#include <cstdint>

constexpr int32_t kTbKeyCodeCount = 128;

// A layout: for each key code the character (Mac Roman) it gives without
// and with Shift; 0 where the key gives no character.
struct TbKeyboardLayout {
    unsigned char plain[kTbKeyCodeCount];
    unsigned char shifted[kTbKeyCodeCount];
};

// The layout data of the system script (the script variable that names the
// current keyboard layout's data, which does not fit a 16-bit variable on
// this layer).
const TbKeyboardLayout* TbCurrentKeyboardLayout();
// Replaces it; null restores the U.S. layout. The layout must outlive its use.
void TbSetCurrentKeyboardLayout(const TbKeyboardLayout* layout);
const TbKeyboardLayout& TbUsKeyboardLayout();

// Bits of the key-code word of TbKeyTranslate.
constexpr uint16_t kTbKeyCodeMask = 0x007F;
constexpr uint16_t kTbKeyUpBit = 0x0080;       // the key is being released
constexpr uint16_t kTbKeyShiftBit = 0x0200;    // the event modifiers' Shift
constexpr uint16_t kTbKeyCapsLockBit = 0x0400; // the event modifiers' Caps Lock

// Translates a key code (bits 0-6) with the modifier bits of an event
// (bits 8-15) through the layout: the character in the low byte of the
// answer, 0 when the key gives none. Shift selects the shifted character;
// Caps Lock does so for letters only; the other modifiers do not change the
// character. A key release answers 0. The state is kept for dead keys,
// which the built-in layouts do not have: it is set to 0. A null layout
// means the current one.
uint32_t TbKeyTranslate(const TbKeyboardLayout* layout, uint16_t keyCode, uint32_t* state);
