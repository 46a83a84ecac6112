// The click value: moving its position keeps where it started; its flags;
// building it from toolbox events; counting clicks through the program's
// click counter.
#include "framework/core/VClic.h"
#include "framework/core/VWindowLayerServices.h"

#include "framework/core/VSystem.h"
#include "platform/toolbox/TbEvents.h"

#include <gtest/gtest.h>

namespace VClicTest_local {

namespace {

TEST(VClicTest, OffsetMovesThePositionButNotTheStart)
{
    VClic click(10, 20, 5);
    // 10 - 3 = 7 and 20 - 5 = 15. The opposite offset below brings the position back exactly.
    click.Offset(-3, -5);
    EXPECT_EQ(click.X(), 7);
    EXPECT_EQ(click.Y(), 15);
    click.Offset(3, 5);
    int32_t x = 0, y = 0;
    click.GetPosition(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    // Setting the position outright leaves the start alone as well, so the distance dragged can
    // still be worked out from the two.
    click.SetPosition(1, 2);
    click.GetStartPosition(&x, &y);
    EXPECT_EQ(x, 10) << "the start stays where the click was made";
    EXPECT_EQ(y, 20);
    // One step past the largest value must come out as the smallest, with no clamping at the edge.
    VClic edge(INT32_MAX, 0, 0);
    edge.Offset(1, 0);
    EXPECT_EQ(edge.X(), INT32_MIN) << "wraps like the geometry values";
}

TEST(VClicTest, FlagsStartClearAndReleasedIsTheCountedFlag)
{
    VClic click(0, 0, 7);
    EXPECT_FALSE(click.IsReleased());
    EXPECT_FALSE(click.IsRightButton());
    EXPECT_FALSE(click.IsShiftKey());
    EXPECT_EQ(click.GetWheelDelta(), 0);
    EXPECT_EQ(click.GetClickCount(), 0);
    EXPECT_EQ(click.GetTicks(), 7u);
    click.SetReleased(true);
    // A click has to be counted before its count means anything. For a released one the answer is
    // already known to be 0, so it reports itself as counted without a call to ComputeClickCount.
    EXPECT_TRUE(click.WasCounted()) << "a released click counts 0";
    click.SetWheelDelta(-2);
    click.SetCommandKey(true);
    click.SetOptionKey(true);
    EXPECT_EQ(click.GetWheelDelta(), -2);
    EXPECT_TRUE(click.IsCommandKey());
    EXPECT_TRUE(click.IsOptionKey());
    EXPECT_TRUE(VClic(0, 0, 0, true).IsReleased());
}

TEST(VClicTest, EventKindsAndModifiersFillTheClick)
{
    TbResetInputState();
    struct Row {
        int16_t what;
        uint32_t message;
        uint16_t modifiers;
        bool released;
        bool right, command, option, shift;
        int16_t wheel;
    };
    // The modifier bits tested are 0x1000 for the right button, 0x0100 for command, 0x0800 for
    // option and 0x0200 for shift. In the first wheel row the low half 0xFFFD is read as a signed
    // 16-bit number, -3, and the 1 in the high half is ignored.
    const Row rows[] = {
        {kTbMouseDownEvent, 0, 0, false, false, false, false, false, 0},
        {kTbMouseUpEvent, 0, 0, true, false, false, false, false, 0},
        {kTbMouseDownEvent, 0, 0x1000, false, true, false, false, false, 0},
        {kTbMouseDownEvent, 0, 0x0100, false, false, true, false, false, 0},
        {kTbMouseDownEvent, 0, 0x0800, false, false, false, true, false, 0},
        {kTbMouseDownEvent, 0, 0x0200, false, false, false, false, true, 0},
        // A wheel turn: notches from the message's low 16 bits; no button is
        // down, so it counts as released.
        {kClicWheelEvent, 0x0001FFFD, 0, true, false, false, false, false, -3},
        {kClicWheelEvent, 0x00000002, 0x0200, true, false, false, false, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
        TbEventRecord event = {};
        event.what = row.what;
        event.message = row.message;
        event.when = 1234;
        event.where.h = 40;
        event.where.v = 50;
        event.modifiers = row.modifiers;
        // With no window given, the position stays as it is in the event.
        VClic click(event, nullptr);
        EXPECT_EQ(click.X(), 40);
        EXPECT_EQ(click.Y(), 50);
        EXPECT_EQ(click.GetTicks(), 1234u);
        EXPECT_EQ(click.IsReleased(), row.released);
        EXPECT_EQ(click.IsRightButton(), row.right);
        EXPECT_EQ(click.IsCommandKey(), row.command);
        EXPECT_EQ(click.IsOptionKey(), row.option);
        EXPECT_EQ(click.IsShiftKey(), row.shift);
        EXPECT_EQ(click.GetWheelDelta(), row.wheel);
        // Building a click from an event does not count it; the count stays 0 until it is set or
        // computed.
        EXPECT_EQ(click.GetClickCount(), 0);
        // The click keeps the event it was built from, so code that needs the raw record can still
        // get it.
        TbEventRecord back = {};
        ASSERT_TRUE(click.GetEventRecord(&back));
        EXPECT_EQ(back.what, row.what);
        EXPECT_EQ(back.message, row.message);
    }
}

// Stands in for the window layer and fills just the one slot that converts positions. The window
// pointer it receives is really the test's pair of int32_t, the horizontal and then the vertical
// origin.
struct ShiftToWindow final : VWindowLayerServices {
    bool Fills(Slot slot) const override { return slot == Slot::kGlobalToLocal; }
    void GlobalToLocal(void* window, int32_t* h, int32_t* v) override
    {
        const int32_t* origin = static_cast<const int32_t*>(window);
        *h -= origin[0];
        *v -= origin[1];
    }
};

TEST(VClicTest, AWindowMakesThePositionLocalAndDoubleSetsTheCount)
{
    TbEventRecord event = {};
    event.what = kTbMouseDownEvent;
    event.where.h = 300;
    event.where.v = 200;
    int32_t origin[2] = {100, 50};

    VClic unconverted(event, origin);
    EXPECT_EQ(unconverted.X(), 300) << "without a converter the position stays global";

    ShiftToWindow shift;
    // The converter is program-wide state and matters only while the click is built, so it is
    // taken out again before the checks.
    SetWindowLayerServices(shift);
    VClic local(event, origin, /*isDouble=*/true);
    ResetWindowLayerServices();
    // 300 - 100 = 200 across and 200 - 50 = 150 down.
    EXPECT_EQ(local.X(), 200);
    EXPECT_EQ(local.Y(), 150);
    int32_t x = 0, y = 0;
    // The start is converted too. Otherwise a click that never moved would seem to have been
    // dragged by the window's origin.
    local.GetStartPosition(&x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    // The double flag sets the count to 2 directly, without asking the click counter.
    EXPECT_EQ(local.GetClickCount(), 2);
    EXPECT_TRUE(local.IsDoubleClick());
    EXPECT_FALSE(local.IsTripleClick());
}

TEST(VClicTest, BuiltFromValuesHasNoEventAndCopiesCarryEverything)
{
    // In order: x, y, ticks, released, right button, command, option, shift, click count and wheel
    // delta.
    VClic click(5, 6, 70, false, true, true, false, true, 4, -1);
    TbEventRecord out = {};
    EXPECT_FALSE(click.GetEventRecord(&out));
    EXPECT_TRUE(click.IsQuadrupleClick());
    // The tests for a number of clicks are exact: a count of 4 is quadruple and nothing else.
    EXPECT_FALSE(click.IsQuintupleClick());
    // Moved before copying, so position (15, 16) and start (5, 6) differ and the copy has to carry
    // both.
    click.Offset(10, 10);

    VClic copy(click);
    EXPECT_EQ(copy.X(), 15);
    int32_t x = 0, y = 0;
    copy.GetStartPosition(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_TRUE(copy.IsRightButton());
    EXPECT_TRUE(copy.IsCommandKey());
    EXPECT_FALSE(copy.IsOptionKey());
    EXPECT_TRUE(copy.IsShiftKey());
    EXPECT_EQ(copy.GetClickCount(), 4);
    EXPECT_EQ(copy.GetWheelDelta(), -1);

    // Pressed and released are one flag seen from two sides, and so are the left and right button
    // below.
    copy.SetPressed(false);
    EXPECT_TRUE(copy.IsReleased());
    copy.SetLeftButton(true);
    EXPECT_FALSE(copy.IsRightButton());
}

TEST(VClicTest, CountingGoesThroughTheProgramsCounter)
{
    VClic none(0, 0, 1);
    // The counter is reached through the global system object. The old pointer is kept so that the
    // test can run without one, then with its own, and put things back at the end.
    VSystem* saved = gSystem;
    gSystem = nullptr;
    EXPECT_EQ(none.ComputeClickCount(), 0) << "no system object counts nothing";
    {
        VSystem system("C");
        gSystem = &system;
        const uint32_t t = 500000;
        VClic first(10, 10, t);
        EXPECT_EQ(first.ComputeClickCount(), 1);
        // A click that was counted keeps its result. Counting it again must not make the counter
        // see a second click at the same place and time.
        EXPECT_EQ(first.ComputeClickCount(), 1) << "the same click counted twice";
        // Two pixels away on both axes and 5 ticks later still belongs to the same series.
        VClic second(12, 12, t + 5);
        EXPECT_EQ(second.ComputeClickCount(), 2);
        EXPECT_TRUE(second.IsDoubleClick());
        // Only 3 ticks after the second click, so it is the distance, 15 - 12 = 3, that starts a
        // new series.
        VClic far(15, 12, t + 8);
        EXPECT_EQ(far.ComputeClickCount(), 1) << "3 pixels away starts a new count";
        VClic release(15, 12, t + 9, /*released=*/true);
        EXPECT_EQ(release.ComputeClickCount(), 0);
        // Cleared inside the block, because the system object is destroyed at the closing brace
        // and the global must not point to it any longer.
        gSystem = nullptr;
    }
    gSystem = saved;
}

} // namespace

} // namespace VClicTest_local
