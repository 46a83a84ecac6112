/*
 * Table-driven checks of four conversions: a character code to a key index, a framework key code
 * to the same kind of index, a virtual key to a framework key code, and a hexadecimal digit to its
 * value. The virtual key conversion also depends on the current keyboard layout, which is shared
 * by the whole process. Its tests therefore run in a fixture that clears the layout afterwards,
 * while the other conversions take their input from the argument alone.
 */
#include "framework/core/KeyCodes.h"

#include "platform/toolbox/TbKeyboardLayout.h"

#include <gtest/gtest.h>

namespace KeyCodesTest_local {

namespace {

TEST(KeyCodesTest, CharacterCodesOfSpecialKeys)
{
    struct Case {
        int16_t character;
        int16_t index;
    };
    // Index 0 means "no special key". Enter (3) and Return (13) have separate indexes, and 10 has
    // none. The last row tries a letter, a code above the last special one, a negative code and
    // one that does not fit in a byte.
    const Case cases[] = {
        {3, kKeyIndexEnter}, {8, kKeyIndexDelete}, {9, kKeyIndexTab}, {13, kKeyIndexReturn},
        {27, kKeyIndexEscape}, {28, kKeyIndexLeft}, {29, kKeyIndexRight}, {30, kKeyIndexUp},
        {31, kKeyIndexDown}, {32, kKeyIndexSpace},
        {0, 0}, {10, 0}, {'A', 0}, {127, 0}, {-1, 0}, {300, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharCodeToKeyIndex(c.character), c.index) << "character " << c.character;
}

TEST(KeyCodesTest, FrameworkKeyCodesOfSpecialKeys)
{
    struct Case {
        int16_t key;
        int16_t index;
    };
    // The indexes run in blocks: 138 to 145 lie 116 above their index (138 gives 22), 155 to 157
    // lie 138 above it, and the sampled codes from 158 to 169 lie 153 above it (163 gives 10).
    // Codes in the gaps, such as 146 and 151, and those past the last block give 0.
    const Case cases[] = {
        {9, 30}, {13, 37}, {32, 31},
        {138, 22}, {139, 23}, {140, 24}, {141, 25}, {142, 26}, {143, 27}, {144, 28}, {145, 29},
        {149, 33}, {150, 21}, {152, 34}, {153, 35}, {154, 20},
        {155, 17}, {156, 18}, {157, 19},
        {158, 5}, {163, 10}, {169, 16},
        {0, 0}, {'A', 0}, {128, 0}, {137, 0}, {146, 0}, {151, 0}, {170, 0}, {-1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeySwitchCodeToKeyIndex(c.key), c.index) << "key " << c.key;
}

class VirtualKeyTest : public testing::Test {
protected:
    // The layout is held by pointer and a test may pass the address of a local one, so the pointer
    // must not outlive the test.
    void TearDown() override { TbSetCurrentKeyboardLayout(nullptr); }
};

TEST_F(VirtualKeyTest, FixedKeysDoNotDependOnTheLayout)
{
    struct Case {
        uint8_t virtualKey;
        uint8_t key;
    };
    // Virtual keys are not in character order: 22 is '6' but 23 is '5', and 25 is '9' but 26 is
    // '7'. Two of them, 52 and 76, give the same Enter code.
    const Case cases[] = {
        {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'}, {23, '5'}, {25, '9'}, {26, '7'},
        {28, '8'}, {29, '0'},
        {36, kKeyReturn}, {44, '='}, {48, kKeyTab}, {49, kKeySpace}, {51, kKeyDelete},
        {52, kKeyEnter}, {76, kKeyEnter}, {53, kKeyEscape},
        {65, '.'}, {67, '*'}, {69, '+'}, {75, '/'}, {78, '-'},
        {82, 128}, {89, 135}, {91, 136}, {92, 137},
        {122, 158}, {120, 159}, {99, 160}, {118, 161}, {96, 162}, {97, 163}, {98, 164},
        {100, 165}, {101, 166}, {109, 167}, {103, 168}, {111, 169},
        {105, 155}, {107, 156}, {113, 157}, {114, kKeyHelp},
        {115, kKeyHome}, {119, kKeyEnd}, {116, kKeyPageUp}, {121, kKeyPageDown},
        {117, kKeyForwardDelete}, {123, kKeyLeft}, {124, kKeyRight}, {125, kKeyDown},
        {126, kKeyUp},
        {44 | 0x80, '='},   // the high bit is ignored
    };
    // A layout in which no key gives anything shows that none of these is
    // looked up.
    TbKeyboardLayout empty{};
    const TbKeyboardLayout* layouts[] = {&TbUsKeyboardLayout(), &empty};
    for (const TbKeyboardLayout* layout : layouts) {
        TbSetCurrentKeyboardLayout(layout);
        for (const Case& c : cases)
            EXPECT_EQ(VirtualKeyToKeySwitchCode(c.virtualKey), c.key)
                << "virtual key " << int(c.virtualKey);
    }
}

TEST_F(VirtualKeyTest, OtherKeysGiveTheCapitalLetterOfTheLayout)
{
    // No layout has been set here, so the US one applies: key 0 is 'A' and key 12 is 'Q'. The high
    // bit is dropped first, so 46 | 0x80 is looked up as 46.
    EXPECT_EQ(VirtualKeyToKeySwitchCode(0), 'A');
    EXPECT_EQ(VirtualKeyToKeySwitchCode(12), 'Q');
    EXPECT_EQ(VirtualKeyToKeySwitchCode(46 | 0x80), 'M');
    // Keys whose shifted character is no digit or capital letter.
    EXPECT_EQ(VirtualKeyToKeySwitchCode(24), 0) << "'+' with Shift";
    EXPECT_EQ(VirtualKeyToKeySwitchCode(27), 0) << "'_' with Shift";
    EXPECT_EQ(VirtualKeyToKeySwitchCode(10), 0) << "a key without a character";

    // A layout with the letters of a French keyboard's top row.
    TbKeyboardLayout french = TbUsKeyboardLayout();
    french.plain[12] = 'a';
    french.shifted[12] = 'A';
    french.plain[0] = 'q';
    french.shifted[0] = 'Q';
    french.plain[27] = ')';
    french.shifted[27] = '7';   // a digit that needs Shift
    // Under the US layout key 27 gave 0 because '_' is its shifted character. Here the plain
    // character is ')' and the shifted one '7', so the answer '7' shows that the shifted table
    // decides. Key 44 still gives '=', as it is a fixed key.
    TbSetCurrentKeyboardLayout(&french);
    EXPECT_EQ(VirtualKeyToKeySwitchCode(12), 'A');
    EXPECT_EQ(VirtualKeyToKeySwitchCode(0), 'Q');
    EXPECT_EQ(VirtualKeyToKeySwitchCode(27), '7');
    EXPECT_EQ(VirtualKeyToKeySwitchCode(44), '=');
}

TEST(KeyCodesTest, HexDigitValues)
{
    struct Case {
        char character;
        int16_t value;
    };
    // There are two kinds of failure. Characters above '9' that are no hex digit give 255, and
    // those below '0' give -1, as do bytes with the high bit set. '/' and ':' are the direct
    // neighbours of the digits.
    const Case cases[] = {
        {'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15},
        {'g', 255}, {'G', 255}, {':', 255}, {'~', 255},
        {' ', -1}, {'/', -1}, {'\0', -1}, {char(0x80), -1}, {char(0xFF), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexDigitValue(c.character), c.value) << "code " << int(uint8_t(c.character));
}

}

} // namespace KeyCodesTest_local
