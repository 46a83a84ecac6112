// The keystroke value: its modifier flags from booleans or toolbox
// modifier bits, control characters kept as 0, copying, keystrokes built
// from key events (double-byte characters included) and matching.
#include "framework/ui/VKeySwitch.h"

#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbScript.h"

#include <gtest/gtest.h>

namespace VKeySwitchTest_local {

namespace {

TEST(VKeySwitchTest, ToolboxModifierBitsGiveTheModifierFlags)
{
    struct Row {
        uint16_t modifiers;
        uint8_t expected;
    };
    // Each toolbox bit maps to one flag, and the flags add up: 0x0B00 is 0x0800 + 0x0200 + 0x0100,
    // hence option, shift and command together.
    const Row rows[] = {
        {0x0000, 0},
        {0x0100, kKeyCommandDown},
        {0x0200, kKeyShiftDown},
        {0x0800, kKeyOptionDown},
        {0x0B00, kKeyCommandDown | kKeyOptionDown | kKeyShiftDown},
        {0x1000, 0},   // the control (right button) bit is no key modifier
    };
    for (const Row& row : rows) {
        // A single 16-bit argument selects the form that takes toolbox bits; the other form takes
        // three booleans.
        const VKeySwitch key('x', 'X', row.modifiers);
        EXPECT_EQ(key.GetModifierFlags(), row.expected) << "row " << (&row - rows);
        EXPECT_TRUE(key.IsComplete());
    }
}

TEST(VKeySwitchTest, ControlCharactersAreKeptAsZero)
{
    // The booleans stand for command, option and shift, in that order. The tab, 9, lies below the
    // space and is stored as character 0, so only the key number still identifies the key.
    const VKeySwitch tab(9, 9, false, false, true);
    EXPECT_EQ(tab.GetCharacter(), 0);
    EXPECT_EQ(tab.GetKeyNumber(), 9);
    EXPECT_TRUE(tab.IsShiftDown());
    EXPECT_FALSE(tab.IsCommandDown());
    const VKeySwitch space(' ', ' ', true, true, false);
    EXPECT_EQ(space.GetCharacter(), ' ');
    EXPECT_TRUE(space.IsCommandDown());
    EXPECT_TRUE(space.IsOptionDown());

    // A keystroke made without arguments is incomplete until it is filled, and copying a complete
    // one completes it.
    VKeySwitch copy;
    EXPECT_FALSE(copy.IsComplete());
    copy.CopyFrom(space);
    EXPECT_EQ(copy.GetModifierFlags(), space.GetModifierFlags());
    EXPECT_EQ(copy.GetKeyNumber(), ' ');
    EXPECT_TRUE(copy.IsComplete());
}

// The message holds the key code in bits 8 to 15 and the character in bits 0 to 7: code 36 with
// character 13 gives 0x240D. The time of 77 is a marker that the tests look for when they get the
// record back.
TbEventRecord KeyEvent(uint8_t keyCode, uint8_t character, uint16_t modifiers)
{
    TbEventRecord event = {};
    event.what = kTbKeyDownEvent;
    event.message = uint32_t(keyCode) << 8 | character;
    event.when = 77;
    event.modifiers = modifiers;
    return event;
}

TEST(VKeySwitchTest, KeyEventsGiveCharacterKeyNumberAndModifiers)
{
    struct Row {
        uint8_t keyCode;
        uint8_t character;
        uint16_t modifiers;
        uint16_t expectedCharacter;
        int16_t expectedKey;
        uint8_t expectedFlags;
        uint8_t expectedByte;
    };
    // The character alone does not always tell the key. F1 arrives as character 16 and gets its
    // number 158 from key code 122, and keypad 0 gets 128 where the digit 1 of code 18 keeps its
    // own character as number. Control characters read as 0 but keep their byte, so Return gives
    // character 0 and byte 13.
    const Row rows[] = {
        {36, 13, 0, 0, 13, 0, 13},                                      // Return
        {48, 9, 0x0200, 0, 9, kKeyShiftDown, 9},                        // Shift+Tab
        {53, 27, 0, 0, 153, 0, 27},                                     // Escape
        {122, 16, 0x0900, 0, 158, kKeyCommandDown | kKeyOptionDown, 16},   // Ctrl+Alt+F1
        {18, '1', 0, '1', '1', 0, '1'},
        {82, '0', 0, '0', 128, 0, '0'},                                 // keypad 0
        {0x5C, 0x8A, 0, 0x00E4, 0, 0, 0x8A},                            // Mac Roman a-umlaut
        // The Backspace key's delete character: a backspace with Ctrl.
        {0x33, 0x7F, 0, 0, 149, kKeyCommandDown, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
        VKeySwitch key;
        // The second argument is only stored with the key; GetCallerFlag gives it back.
        EXPECT_TRUE(key.SetFromEvent(KeyEvent(row.keyCode, row.character, row.modifiers), true));
        EXPECT_TRUE(key.IsComplete());
        EXPECT_TRUE(key.HasEvent());
        EXPECT_TRUE(key.GetCallerFlag());
        EXPECT_EQ(key.GetCharacter(), row.expectedCharacter);
        // No key number is claimed for key code 0x5C; the 0 in its row just fills the column.
        if (row.keyCode != 0x5C) {
            EXPECT_EQ(key.GetKeyNumber(), row.expectedKey);
        }
        EXPECT_EQ(key.GetModifierFlags(), row.expectedFlags);
        EXPECT_EQ(key.GetChar(), row.expectedByte);
        TbEventRecord back = {};
        ASSERT_TRUE(key.GetEventRecord(&back));
        // The time comes from the event itself, so the key must have kept the whole record and not
        // only the parts it decoded.
        EXPECT_EQ(back.when, 77u);
    }
}

TEST(VKeySwitchTest, AKeyWithoutEventGivesItsCharacterInTheToolboxSet)
{
    const VKeySwitch key(0x00E9, 'E', false, false, false);   // e-acute
    // The key holds 0x00E9, while GetChar answers in Mac Roman, where e-acute is 0x8E.
    EXPECT_EQ(key.GetChar(), 0x8E);
    TbEventRecord out = {};
    // A record can be had without any source event as long as the key is complete; the pending key
    // below is not and answers false.
    EXPECT_TRUE(key.GetEventRecord(&out));
    const VKeySwitch pending;
    EXPECT_FALSE(pending.GetEventRecord(&out));
}

TEST(VKeySwitchTest, AFirstByteWaitsForTheSecond)
{
    // The Japanese system script: 0x82 begins a character.
    TbSetScriptVariable(kTbScriptSysScript, kTbScriptJapanese);
    // The key starts with a number and all three modifiers set, so that the clearing done by the
    // first byte can be seen.
    VKeySwitch key(0, 5, true, true, true);
    // The results are collected in locals and checked only after the script is set back, because
    // the setting is shared with everything else in the process.
    const bool first = key.SetFromEvent(KeyEvent(0x20, 0x82, 0x0100), false);
    const bool completeAfterFirst = key.IsComplete();
    const uint8_t flagsAfterFirst = key.GetModifierFlags();
    const int16_t keyAfterFirst = key.GetKeyNumber();
    // On its own 0x41 would be the letter A. Here it completes the character begun by 0x82.
    const bool second = key.SetFromEvent(KeyEvent(0x20, 0x41, 0x0100), false);
    // Later tests in this process run with the Roman script.
    TbSetScriptVariable(kTbScriptSysScript, kTbScriptRoman);

    EXPECT_FALSE(first);
    EXPECT_FALSE(completeAfterFirst);
    EXPECT_EQ(flagsAfterFirst, 0);
    EXPECT_EQ(keyAfterFirst, 0);
    EXPECT_TRUE(second);
    EXPECT_TRUE(key.IsComplete());
    EXPECT_TRUE(key.IsCommandDown());
    EXPECT_EQ(key.GetCharacter(), 0x00C7) << "the first unit of the two bytes (Mac Roman 0x82)";
}

TEST(VKeySwitchTest, MatchingComparesSignificantModifiersAndKeys)
{
    struct Row {
        uint8_t a;
        int16_t keyA;
        uint8_t b;
        int16_t keyB;
        bool matches;
    };
    const uint8_t cmd = kKeyCommandDown;
    const uint8_t cmdSig = kKeyCommandSignificant;
    const uint8_t opt = kKeyOptionDown;
    const uint8_t optSig = kKeyOptionSignificant;
    const uint8_t shift = kKeyShiftDown;
    const uint8_t shiftSig = kKeyShiftSignificant;
    // Two keystrokes match when their key numbers are equal and each modifier marked significant
    // on either side is down on both or up on both. In the sixth row command is significant but up
    // on one side and down on the other, so they differ. In the last row the modifiers agree and
    // only 158 against 159 decides.
    const Row rows[] = {
        {0, 'A', 0, 'A', true},
        {0, 'A', 0, 'B', false},
        {cmd, 'A', 0, 'A', true},                          // nobody cares about Ctrl
        {cmd | cmdSig, 'A', 0, 'A', false},
        {cmd | cmdSig, 'A', cmd, 'A', true},
        {cmdSig, 'A', cmd, 'A', false},                    // significance of either side counts
        {opt | optSig, 'A', opt | shift, 'A', true},       // shift left insignificant
        {shiftSig, 'A', shift, 'A', false},
        {shift | shiftSig, 158, shift | cmd, 158, true},
        {shift | shiftSig | cmd | cmdSig, 158, shift | cmd, 159, false},
    };
    for (const Row& row : rows) {
        VKeySwitch a(0, row.keyA, false, false, false);
        VKeySwitch b(0, row.keyB, false, false, false);
        // The constructor's booleans can only say which modifiers are down; the significance bits
        // have to be set as flags. The character is 0 on both sides, so it cannot influence the
        // result.
        a.SetModifierFlags(row.a);
        b.SetModifierFlags(row.b);
        EXPECT_EQ(a.Matches(b), row.matches) << "row " << (&row - rows);
        // Matching is symmetric: it makes no difference which side carries the significance.
        EXPECT_EQ(b.Matches(a), row.matches) << "row " << (&row - rows) << " reversed";
        EXPECT_EQ(a.DiffersFrom(b), !row.matches) << "row " << (&row - rows);
    }
}

} // namespace

} // namespace VKeySwitchTest_local
