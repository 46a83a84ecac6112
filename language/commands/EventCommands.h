// The commands that post keyboard, mouse and other events to a process,
// read the mouse, set the cursor, and test the modifier keys, Caps Lock and
// whether the click being handled is a contextual one.
#pragma once

#include <cstdint>

// The message of a key-down for a character code: the code's low byte (the
// key-code table is all zero); a negative code -k is the key code k with
// the function-key character 16.
uint32_t KeyMessageOfCharacter(int32_t character);

void RegisterEventCommands();
