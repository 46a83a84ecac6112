/*
 * Feeds key, button and mouse state into the toolbox through its setters and reads it back through
 * the query calls. That state outlives a single test, so the fixture resets it before and after
 * each one. A button query also clears the remembered press, so the order of questions matters.
 */
#include "platform/toolbox/TbEvents.h"

#include <gtest/gtest.h>

namespace {

class TbEventsTest : public ::testing::Test {
protected:
    void SetUp() override { TbResetInputState(); }
    void TearDown() override { TbResetInputState(); }
};

TEST_F(TbEventsTest, NeutralUntilFed)
{
    EXPECT_FALSE(TbIsKeyDown(kTbVirtualKeyShift));
    EXPECT_FALSE(TbIsKeyToggled(kTbVirtualKeyCapsLock));
    EXPECT_FALSE(TbIsButtonDown(kTbLeftButton));
    // Starts away from zero, so that the zeros below prove TbGetMouse wrote both fields.
    Point where{5, 5};
    TbGetMouse(&where);
    EXPECT_EQ(where.h, 0);
    EXPECT_EQ(where.v, 0);
    TbKeyMap keys{};
    keys.bytes[3] = 0xFF;
    TbGetKeys(&keys);
    for (uint8_t byte : keys.bytes)
        EXPECT_EQ(byte, 0);
}

TEST_F(TbEventsTest, AShortClickIsSeenOnceAfterTheButtonWentUp)
{
    TbSetButtonDown(kTbRightButton, true);
    TbSetButtonDown(kTbRightButton, false);
    EXPECT_TRUE(TbIsButtonDown(kTbRightButton)) << "pressed since the last question";
    EXPECT_FALSE(TbIsButtonDown(kTbRightButton)) << "the question clears the memory";
    // No release follows, so asking repeatedly keeps answering true, unlike the short click above.
    TbSetButtonDown(kTbLeftButton, true);
    EXPECT_TRUE(TbIsButtonDown(kTbLeftButton));
    EXPECT_TRUE(TbIsButtonDown(kTbLeftButton)) << "held down";
    EXPECT_FALSE(TbIsButtonDown(7)) << "no such button";
}

TEST_F(TbEventsTest, KeyMapCarriesTheModifiersInByte7)
{
    struct Case {
        int16_t key;
        bool toggle;
        uint8_t bit;
    };
    const Case cases[] = {
        {kTbVirtualKeyShift, false, kTbKeyMapShiftBit},
        {kTbVirtualKeyCapsLock, true, kTbKeyMapCapsLockBit},
        {kTbVirtualKeyAlt, false, kTbKeyMapOptionBit},
        {kTbVirtualKeyControl, false, kTbKeyMapControlBit},
    };
    // The reset keeps the previous modifier out of the byte, which must equal exactly one bit.
    for (const Case& c : cases) {
        TbResetInputState();
        if (c.toggle)
            TbSetKeyToggled(c.key, true);
        else
            TbSetKeyDown(c.key, true);
        TbKeyMap keys{};
        TbGetKeys(&keys);
        EXPECT_EQ(keys.bytes[kTbKeyMapModifierByte], c.bit) << "key " << c.key;
    }
    TbSetKeyDown(-1, true);
    // The count is one past the last valid key code, so this probes the upper edge as -1 probes
    // the lower.
    TbSetKeyDown(kTbVirtualKeyCount, true);
    EXPECT_FALSE(TbIsKeyDown(kTbVirtualKeyCount)) << "keys outside the table are ignored";
}

TEST_F(TbEventsTest, MouseLocationIsWhatTheDisplayReported)
{
    // Point lists v before h, so this is v -3 and h 120.
    TbSetMouseLocation(Point{-3, 120});
    Point where{};
    TbGetMouse(&where);
    EXPECT_EQ(where.v, -3);
    EXPECT_EQ(where.h, 120);
    TbGetMouse(nullptr);
}

} // namespace
