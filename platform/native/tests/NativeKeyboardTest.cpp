// The keyboard snapshot from the input state and the headless U.S. layout:
// plain, shifted and locked letters, digits and punctuation, the keypad,
// control characters, and the keys that give nothing.
#include "platform/native/NativeKeyboard.h"

#include "platform/toolbox/TbEvents.h"

#include <gtest/gtest.h>

namespace {

// The snapshot starts zeroed, so keys other than these four stay up. Shift, Control and Alt carry
// the down bit because they act while held; Caps Lock carries the toggled bit because its effect
// lasts after release.
NativeKeyboardState State(bool shift, bool control, bool alt, bool capsLock)
{
    NativeKeyboardState state{};
    state.keys[kNativeKeyShift] = shift ? kNativeKeyDownBit : 0;
    state.keys[kNativeKeyControl] = control ? kNativeKeyDownBit : 0;
    state.keys[kNativeKeyAlt] = alt ? kNativeKeyDownBit : 0;
    state.keys[kNativeKeyCapsLock] = capsLock ? kNativeKeyToggledBit : 0;
    return state;
}

TEST(NativeKeyboardTest, TheSnapshotShowsKeysHeldAndToggled)
{
    // The input state is shared by the whole process, so keys left set by an earlier test would
    // show up in this snapshot.
    TbResetInputState();
    TbSetKeyDown(kNativeKeyShift, true);
    TbSetKeyDown('Q', true);
    TbSetKeyToggled(kNativeKeyCapsLock, true);
    NativeKeyboardState state;
    NativeGetKeyboardState(&state);
    // Each entry is compared, not just the three that were set, so a bit that strays to another
    // key or the wrong kind of bit on the right key fails here.
    for (int32_t key = 0; key < kNativeKeyCount; ++key) {
        uint8_t expected = 0;
        if (key == kNativeKeyShift || key == 'Q')
            expected = kNativeKeyDownBit;
        if (key == kNativeKeyCapsLock)
            expected = kNativeKeyToggledBit;
        EXPECT_EQ(state.keys[key], expected) << "virtual key " << key;
    }
    // Leaves no held or toggled key behind for tests that run later in the same process.
    TbResetInputState();
}

TEST(NativeKeyboardTest, TheUSLayoutGivesItsCharacters)
{
    struct Case {
        uint16_t key;
        bool shift, control, alt, capsLock;
        uint16_t expected;   // 0: no character
    };
    // Shift and Caps Lock cancel each other on letters, so 'Z' with both gives 'z', while the
    // keypad digit stays '3' under Shift. Control takes 64 from the letter or bracket code: 'A' is
    // 65 and gives 1, ']' is 93 and gives 29. Return, Backspace and Space have their own Control
    // results, and Control with a digit or with Alt gives nothing. Key 300 does not fit in a byte
    // and must be answered with no character.
    const Case cases[] = {
        {'A', false, false, false, false, 'a'},
        {'A', true, false, false, false, 'A'},
        {'Z', false, false, false, true, 'Z'},
        {'Z', true, false, false, true, 'z'},
        {'0', false, false, false, false, '0'},
        {'0', true, false, false, false, ')'},
        {'6', true, false, false, false, '^'},
        {'1', false, false, false, true, '1'},   // Caps Lock leaves digits alone
        {kNativeKeySemicolon, false, false, false, false, ';'},
        {kNativeKeyQuote, true, false, false, false, '"'},
        {kNativeKeyBackslash, true, false, false, false, '|'},
        {kNativeKeyKeypad0 + 3, true, false, false, false, '3'},
        {kNativeKeyKeypadDecimal, false, false, false, false, '.'},
        {kNativeKeyKeypadDivide, false, false, false, false, '/'},
        {kNativeKeySpace, false, false, false, false, ' '},
        {kNativeKeyReturn, false, false, false, false, 13},
        {kNativeKeyTab, true, false, false, false, 9},
        {kNativeKeyEscape, false, false, false, false, 27},
        {kNativeKeyBackspace, false, false, false, false, 8},
        {'A', false, false, true, false, 'a'},   // Alt alone changes nothing
        // Control.
        {'A', false, true, false, false, 1},
        {'Z', true, true, false, false, 26},
        {kNativeKeyLeftBracket, false, true, false, false, 27},
        {kNativeKeyRightBracket, false, true, false, false, 29},
        {kNativeKeyReturn, false, true, false, false, 10},
        {kNativeKeyBackspace, false, true, false, false, 127},
        {kNativeKeySpace, false, true, false, false, ' '},
        {'5', false, true, false, false, 0},
        {'A', false, true, true, false, 0},      // AltGr: no third level
        // Keys without characters.
        {kNativeKeyLeft, false, false, false, false, 0},
        {kNativeKeyF1, false, false, false, false, 0},
        {kNativeKeyShift, true, false, false, false, 0},
        {kNativeKeyKeypadSeparator, false, false, false, false, 0},
        {300, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        const NativeKeyboardState state = State(c.shift, c.control, c.alt, c.capsLock);
        // Zeroed for each case, so out[0] stays 0 when no character is written and one expected
        // value serves both the count and the output check.
        uint16_t out[4] = {0, 0, 0, 0};
        const int32_t count = NativeTranslateKey(c.key, state, out, 4);
        EXPECT_EQ(count, c.expected != 0 ? 1 : 0) << "key " << c.key;
        EXPECT_EQ(out[0], c.expected) << "key " << c.key;
    }
}

TEST(NativeKeyboardTest, NothingIsWrittenWithoutRoom)
{
    const NativeKeyboardState state = State(false, false, false, false);
    // 0xFFFF differs from the 'a' this key would give, so a write despite the zero capacity would
    // be seen. The last call turns it round: room is claimed, but the buffer is null.
    uint16_t out = 0xFFFF;
    EXPECT_EQ(NativeTranslateKey('A', state, &out, 0), 0);
    EXPECT_EQ(out, 0xFFFF);
    EXPECT_EQ(NativeTranslateKey('A', state, nullptr, 4), 0);
}

} // namespace
