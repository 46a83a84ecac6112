/*
 * Translates key code words, which combine a key number with modifier bits, into characters, first
 * through the US layout and then through a replacement. A null layout argument means the current
 * one.
 */
#include "platform/toolbox/TbKeyboardLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(TbKeyboardLayoutTest, TranslatesWithTheUsLayout)
{
    struct Case {
        uint16_t keyCode;
        uint32_t character;
    };
    // Caps Lock raises letters but leaves digits alone: key 18 stays '1', while Shift gives '!'.
    // Unassigned keys and key releases give 0.
    const Case cases[] = {
        {0, 'a'}, {0 | kTbKeyShiftBit, 'A'}, {0 | kTbKeyCapsLockBit, 'A'},
        {18, '1'}, {18 | kTbKeyShiftBit, '!'}, {18 | kTbKeyCapsLockBit, '1'},
        {24, '='}, {24 | kTbKeyShiftBit, '+'}, {44, '/'},
        {36, 13}, {48, 9}, {49, ' '}, {51, 8}, {53, 27}, {123, 28}, {122, 16}, {117, 127},
        {10, 0}, {127, 0},
        {0 | kTbKeyUpBit, 0},
        {46 | 0x1000, 'm'},   // Control does not change the character
    };
    for (const Case& c : cases)
        EXPECT_EQ(TbKeyTranslate(&TbUsKeyboardLayout(), c.keyCode, nullptr), c.character)
            << "key code word " << c.keyCode;
}

TEST(TbKeyboardLayoutTest, TheCurrentLayoutCanBeReplaced)
{
    EXPECT_EQ(TbCurrentKeyboardLayout(), &TbUsKeyboardLayout());
    TbKeyboardLayout other{};
    other.plain[0] = 'q';
    other.shifted[0] = 'Q';
    TbSetCurrentKeyboardLayout(&other);
    // The call must reset this to 0.
    uint32_t state = 99;
    EXPECT_EQ(TbKeyTranslate(nullptr, 0 | kTbKeyShiftBit, &state), uint32_t('Q'));
    EXPECT_EQ(state, 0u);
    // Null restores the US layout for later tests.
    TbSetCurrentKeyboardLayout(nullptr);
    EXPECT_EQ(TbKeyTranslate(nullptr, 0, nullptr), uint32_t('a'));
}

}
