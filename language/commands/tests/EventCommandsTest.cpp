// The key, mouse, cursor and click commands from method text, over the
// toolbox's input state as the display layer sets it.
#include "language/commands/EventCommands.h"
#include "language/commands/PictureFileCommands.h"

#include "language/commands/tests/MethodTextFixture.h"

#include "process/ProcessControl.h"

#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Runs short method lines and expressions against input state that the tests set directly through
// the toolbox, then compares the results as text; the last two groups call plain conversion
// functions without the fixture. Key, mouse, cursor and click-flag state lives outside the fixture
// object, so it is put back after each test, before the base fixture tears down.
class EventCommandsTest : public MethodTextFixture {
protected:
    void TearDown() override
    {
        TbResetInputState();
        TbResetCursorState();
        SetContextualClickFlags(false);
        MethodTextFixture::TearDown();
    }
};

TEST_F(EventCommandsTest, KeysAndClickFlagsAnswerTheInputState)
{
    // Where a row joins several names, False goes with | and True with &, so a single name
    // answering differently from the rest fails the row.
    const struct {
        const char* name;
        std::function<void()> set;
        const char* expression;
        const char* expected;
    } cases[] = {
        {"nothing held", [] {}, "Shift down | Control down | Option down | Command down | Caps lock down", "False"},
        {"shift", [] { TbSetKeyDown(kTbVirtualKeyShift, true); }, "Shift down", "True"},
        {"shift is no control", [] { TbSetKeyDown(kTbVirtualKeyShift, true); }, "Control down", "False"},
        // The Ctrl key is the command key here.
        {"ctrl", [] { TbSetKeyDown(kTbVirtualKeyControl, true); }, "Control down & Command down & Command key down",
            "True"},
        {"alt", [] { TbSetKeyDown(kTbVirtualKeyAlt, true); }, "Option down & Alt down", "True"},
        {"caps lock", [] { TbSetKeyToggled(kTbVirtualKeyCapsLock, true); }, "Caps lock down", "True"},
        {"contextual click", [] { SetContextualClickFlags(true); }, "Is contextual click & Is right click", "True"},
        {"plain click", [] { SetContextualClickFlags(false); }, "Is contextual click | Is right click", "False"},
    };
    for (const auto& c : cases) {
        // Without this reset a key held by one row would still count as down in the rows after it.
        TbResetInputState();
        c.set();
        EXPECT_EQ(Evaluate(c.expression), c.expected) << c.name;
    }
}

TEST_F(EventCommandsTest, TheMouseAndTheCursor)
{
    TbSetMouseLocation(Point{40, 30});   // v 40, h 30
    TbSetButtonDown(kTbRightButton, true);
    // The variables receive h before v, the reverse of the order in Point. The two coordinates
    // differ so that a swap would show.
    ASSERT_EQ(Run({"Get mouse(vH;vV;vButtons;*)"}), 0);
    EXPECT_EQ(Text("vH"), "30");
    EXPECT_EQ(Text("vV"), "40");
    EXPECT_EQ(Text("vButtons"), "2");

    // The watch cursor is set first so that the unknown number 9999 can be told from a fall back
    // to the arrow, which only 0 brings here.
    ASSERT_EQ(Run({"Set cursor(4)"}), 0);
    EXPECT_EQ(TbCurrentCursor(), TbGetCursor(kTbWatchCursor));
    ASSERT_EQ(Run({"Set cursor(9999)"}), 0);   // no such cursor: nothing changes
    EXPECT_EQ(TbCurrentCursor(), TbGetCursor(kTbWatchCursor));
    ASSERT_EQ(Run({"Set cursor(0)"}), 0);
    EXPECT_TRUE(TbIsArrowCursor());
}

TEST_F(EventCommandsTest, PostedEventsWithoutATargetAreDropped)
{
    // No form window, no process 77: nothing is posted, nothing fails.
    EXPECT_EQ(Run({"Post click(10;10)", "Post click(10;10;*)", "Post key(65;0;77)", "Post event(3;300;0;0;0;0;77)"}), 0);
}

TEST_F(EventCommandsTest, TheBeepSoundsForAPositiveDuration)
{
    TbResetBeepCount();
    ASSERT_EQ(Run({"Beep(0)", "Beep(-3)"}), 0);
    EXPECT_EQ(TbBeepCount(), 0);
    // The argument is a duration and not a repeat count: 5 still adds one beep to the counter.
    ASSERT_EQ(Run({"Beep(5)"}), 0);
    EXPECT_EQ(TbBeepCount(), 1);
}

TEST(CodecTypeTest, KnownCodecsAreNormalisedToLowerCase)
{
    EXPECT_EQ(NormaliseCodecType(0x4A504547u), 0x6A706567u);   // 'JPEG' -> 'jpeg'
    EXPECT_EQ(NormaliseCodecType(0x524C4520u), 0x726C6520u);   // 'RLE ' -> 'rle '
    EXPECT_EQ(NormaliseCodecType(0x636F6E79u), 0x636F6E79u);   // 'cony' stays
    // An upper-case type that is not among the known ones must pass through, so lowering every
    // letter would fail here.
    EXPECT_EQ(NormaliseCodecType(0x4D4F4F56u), 0x4D4F4F56u);   // 'MOOV' stays
}

TEST(KeyMessageTest, CharacterCodesBecomeKeyMessages)
{
    EXPECT_EQ(KeyMessageOfCharacter(65), 65u);
    // 300 is 0x12C, and its low byte 0x2C is 44.
    EXPECT_EQ(KeyMessageOfCharacter(300), 44u);    // the low byte
    // A negative code is negated and moved up one byte: 5 * 256 + 0x10 = 0x510.
    EXPECT_EQ(KeyMessageOfCharacter(-5), 0x510u);  // key code 5 with the function-key character
}

} // namespace
