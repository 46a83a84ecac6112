// The framework's key codes and the conversions between them, the toolbox
// layer's key codes (keys numbered by their place on the keyboard, which the
// display layer translates its own key numbers into), character codes and
// the positions of the special keys in the list of key names that the
// shortcut editors show (string list kKeyNamesListId).
#pragma once

#include <cstdint>

// --- framework key codes (8-bit) ---
// Printable keys stand for their character ('0'-'9', 'A'-'Z', '=', '.', '*',
// '+', '/', '-').
constexpr uint8_t kKeyNone = 0;
constexpr uint8_t kKeyTab = 9;
constexpr uint8_t kKeyReturn = 13;
constexpr uint8_t kKeySpace = 32;
constexpr uint8_t kKeyKeypad0 = 128;    // keypad digits 0 to 9: 128 to 137
constexpr uint8_t kKeyKeypad9 = 137;
constexpr uint8_t kKeyHome = 138;
constexpr uint8_t kKeyEnd = 139;
constexpr uint8_t kKeyPageUp = 140;
constexpr uint8_t kKeyPageDown = 141;
constexpr uint8_t kKeyLeft = 142;
constexpr uint8_t kKeyRight = 143;
constexpr uint8_t kKeyUp = 144;
constexpr uint8_t kKeyDown = 145;
constexpr uint8_t kKeyDelete = 149;
constexpr uint8_t kKeyForwardDelete = 150;
constexpr uint8_t kKeyEnter = 152;
constexpr uint8_t kKeyEscape = 153;
constexpr uint8_t kKeyHelp = 154;
constexpr uint8_t kKeyF13 = 155;        // F13 to F15: 155 to 157
constexpr uint8_t kKeyF15 = 157;
constexpr uint8_t kKeyF1 = 158;         // F1 to F12: 158 to 169
constexpr uint8_t kKeyF12 = 169;

// --- special-key positions in the key-name list (0: no special key) ---
constexpr int16_t kKeyIndexNone = 0;
constexpr int16_t kKeyIndexF1 = 5;      // F1 to F15: 5 to 19
constexpr int16_t kKeyIndexF13 = 17;
constexpr int16_t kKeyIndexHelp = 20;
constexpr int16_t kKeyIndexForwardDelete = 21;
constexpr int16_t kKeyIndexHome = 22;   // Home, End, Page Up, Page Down, Left,
                                        // Right, Up, Down: 22 to 29
constexpr int16_t kKeyIndexLeft = 26;
constexpr int16_t kKeyIndexRight = 27;
constexpr int16_t kKeyIndexUp = 28;
constexpr int16_t kKeyIndexDown = 29;
constexpr int16_t kKeyIndexTab = 30;
constexpr int16_t kKeyIndexSpace = 31;
constexpr int16_t kKeyIndexDelete = 33;
constexpr int16_t kKeyIndexEnter = 34;
constexpr int16_t kKeyIndexEscape = 35;
constexpr int16_t kKeyIndexReturn = 37;

// The string list of key and modifier names that the positions index.
constexpr int16_t kKeyNamesListId = 9000;

// Position of the key that a character code stands for: Enter (3), Tab,
// Return, Escape, the arrows (28 to 31), Space, and Backspace (8), which is
// the Delete key; any other character 0.
int16_t CharCodeToKeyIndex(int16_t character);
// Position of a framework key code; 0 when it is no special key.
int16_t KeySwitchCodeToKeyIndex(int16_t keyCode);
// Framework key code of a toolbox key code (bit 7 ignored): the fixed keys
// by table; any other key by the character the current keyboard layout
// gives it with Shift, when that is '0'-'9' or 'A'-'Z'; else 0.
uint8_t VirtualKeyToKeySwitchCode(uint8_t virtualKey);
// 0 to 15 for '0'-'9', 'A'-'F' and 'a'-'f'. Any other character answers a
// value outside 0..15: -1 when its code taken as a signed byte is below '0'
// (so also for codes 128 to 255), else 255.
int16_t HexDigitValue(char character);
