// The keystroke value: its modifier flags from booleans or toolbox
// modifier bits, control characters kept as 0, and copying.
#include "framework/ui/VKeySwitch.h"

#include <gtest/gtest.h>

namespace {

TEST(VKeySwitchTest, ToolboxModifierBitsGiveTheModifierFlags)
{
    struct Row {
        uint16_t modifiers;
        uint8_t expected;
    };
    const Row rows[] = {
        {0x0000, 0},
        {0x0100, kKeyCommandDown},
        {0x0200, kKeyShiftDown},
        {0x0800, kKeyOptionDown},
        {0x0B00, kKeyCommandDown | kKeyOptionDown | kKeyShiftDown},
        {0x1000, 0},   // the control (right button) bit is no key modifier
    };
    for (const Row& row : rows) {
        const VKeySwitch key('x', 'X', row.modifiers);
        EXPECT_EQ(key.GetModifierFlags(), row.expected) << "row " << (&row - rows);
        EXPECT_TRUE(key.IsComplete());
    }
}

TEST(VKeySwitchTest, ControlCharactersAreKeptAsZero)
{
    const VKeySwitch tab(9, 9, false, false, true);
    EXPECT_EQ(tab.GetCharacter(), 0);
    EXPECT_EQ(tab.GetKeyNumber(), 9);
    EXPECT_TRUE(tab.IsShiftDown());
    EXPECT_FALSE(tab.IsCommandDown());
    const VKeySwitch space(' ', ' ', true, true, false);
    EXPECT_EQ(space.GetCharacter(), ' ');
    EXPECT_TRUE(space.IsCommandDown());
    EXPECT_TRUE(space.IsOptionDown());

    VKeySwitch copy;
    EXPECT_FALSE(copy.IsComplete());
    copy.CopyFrom(space);
    EXPECT_EQ(copy.GetModifierFlags(), space.GetModifierFlags());
    EXPECT_EQ(copy.GetKeyNumber(), ' ');
    EXPECT_TRUE(copy.IsComplete());
}

} // namespace
