// Conversion of native input messages into toolbox event records: keys with
// their character (toolbox character set) and toolbox key code, left-button
// presses, releases and double clicks; every other message gives a null
// event. The modifiers come from the keyboard state at conversion time. The
// key table gives each virtual key below 128 a character and a key code.
#pragma once

#include "platform/native/NativeMessage.h"

#include <cstdint>

struct TbEventRecord;

// The keypad's Enter key in the record.
constexpr uint8_t kKQKeypadEnterChar = 3;
constexpr uint8_t kKQKeypadEnterKeyCode = 76;
// Key code of the virtual keys beyond the key table.
constexpr uint8_t kKQUnknownKeyCode = 127;
// Virtual keys covered by the key table.
constexpr uint16_t kKQKeyTableSize = 128;

// Fills the record from the message and the message that followed it (null,
// or a kNone record, when there is none): a key down with the character
// message after it, a key down repeated (another key down after it), a
// character typed with Alt (a kSysChar after any message), a key up, or a
// left-button message. Anything else gives an all-zero record.
void ConvertNativeMessage(TbEventRecord* out, const NativeMessage& message,
    const NativeMessage* following);

// The UTF-16 character the key gives through the keyboard layout with the
// current keyboard state, Ctrl taken as up when the modifiers carry the
// command bit (and Alt too when they also carry the option bit); when the
// layout gives no single character, the key table's (0 from 128 on).
uint16_t NativeKeyToChar(uint16_t modifiers, uint16_t virtualKey);
// The key table's toolbox key code; kKQUnknownKeyCode from 128 on.
uint8_t NativeKeyToKeyCode(uint16_t virtualKey);
// The key table's character; 0 from 128 on.
uint8_t NativeKeyTableChar(uint16_t virtualKey);

// The native character in the toolbox character set of the current
// international manager, with the key table's key code. A character with the
// high bit set adds the option bit to *modifiers. Otherwise a line feed
// becomes a carriage return, and the full stop of the keypad's decimal key
// becomes the user's decimal separator when there is one (the system
// text locale's, read from the user's locale at the framework's start).
void TranslateNativeChar(uint16_t virtualKey, uint16_t nativeChar, uint16_t* modifiers,
    uint8_t* outChar, uint8_t* outKeyCode);

