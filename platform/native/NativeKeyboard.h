// The keyboard state and layout as the key conversion reads them: a snapshot
// of every virtual key (down, toggled) taken from the input state the display
// layer feeds, and the characters a virtual key gives in such a state.
//
// The layout is the headless default, a U.S. keyboard without dead keys:
// letters give lower case, upper case when Shift or Caps Lock (not both) is
// in effect; digits and the punctuation keys give their plain or shifted
// U.S. characters; Space, Tab, Return, Backspace and Escape give 32, 9, 13, 8
// and 27; the keypad's digits and operator keys give '0'-'9', '*', '+', '-',
// '.' and '/'. With Control (and not Alt) held, letters give their control
// characters 1 to 26, '[', '\' and ']' give 27 to 29, Return gives 10,
// Backspace 127 and Space 32; every other key gives nothing. Control with
// Alt (AltGr) gives nothing: the U.S. layout has no third level.
#pragma once

#include "platform/native/NativeMessage.h"

#include <cstdint>

// Bits of one key in NativeKeyboardState.
constexpr uint8_t kNativeKeyDownBit = 0x80;
constexpr uint8_t kNativeKeyToggledBit = 0x01;

struct NativeKeyboardState {
    uint8_t keys[kNativeKeyCount];
};

// The state of every virtual key now.
void NativeGetKeyboardState(NativeKeyboardState* state);

// Answer of NativeTranslateKey for a dead key (an accent waiting for the
// next key); the call has then stored the accent, and a second call with
// the same key clears it. The built-in layout has no dead keys.
constexpr int32_t kNativeDeadKey = -1;

// The characters (UTF-16) the virtual key gives in the state: their count
// (0 when it gives none, at most room written) or kNativeDeadKey.
int32_t NativeTranslateKey(uint16_t virtualKey, const NativeKeyboardState& state, uint16_t* out,
    int32_t room);
