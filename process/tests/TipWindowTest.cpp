// The tip window's rules that need no waiting: one tip at a time, beside
// the mouse and on the screen; a null event closes it when the mouse
// leaves the object and the rest starts anew; a key closes it and the next
// tip waits its delay; no tip while tips are off, for an empty text or while
// the event loop is busy. With the tip's clock in the test's hands: a tip
// shown for more than 300 ticks closes and none shows for a long time;
// after a key the next waits 45 ticks of rest.
#include "process/TipWindow.h"

#include "process/ProcessScheduler.h"

#include "platform/display/HeadlessFrame.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

namespace tip_window_test {

uint32_t sTicks = 1000;
uint32_t TestTicks()
{
    return sTicks;
}

class TipWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TbResetInputState();
        TbResetEventQueue();
        TbSetMenuBarHeight(0);
        // The tip's text is measured and drawn on a screen.
        fFrame = HeadlessFrame::Open(800, 600);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        TbSetMouseLocation(Point{100, 120});
    }
    void TearDown() override
    {
        SetTipTickSource(nullptr);
        EventPollSuspendCount = 0;
        HideTipWindow(false);
        SetTipsEnabled(true);
        TbDisposeAllWindows();
        TbResetEventQueue();
        if (fFrame != nullptr)
            fFrame->Uninstall();
    }

    std::unique_ptr<HeadlessFrame> fFrame;

    static TbEventRecord Event(int16_t what)
    {
        return TbEventRecord{what, 0, 0, Point{100, 120}, 0};
    }
};

TEST_F(TipWindowTest, ATipShowsBesideTheMouseAndClosesWhenTheMouseLeavesOrAKeyIsPressed)
{
    const Rect object{90, 100, 110, 300};
    ASSERT_TRUE(ShowTipWindow("The city's number", object, 0, 0));
    ASSERT_TRUE(IsTipWindowShown());
    EXPECT_EQ(TipWindowText(), "The city's number");
    const Rect content = TbGetWindowContentRect(TipWindow());
    EXPECT_EQ(content.left, 120 + 16);
    EXPECT_EQ(content.top, 100 + 16);
    EXPECT_NE(TbFrontWindow(), TipWindow()) << "a help window is never the active one";
    EXPECT_FALSE(ShowTipWindow("Another", object, 0, 0)) << "one tip at a time";
    EXPECT_FALSE(TipDelayElapsed()) << "a tip shows";
    // The mouse within the object keeps the tip; leaving it closes the tip.
    (void)TipEventFilter(Event(kTbNullEvent));
    EXPECT_TRUE(IsTipWindowShown());
    TbSetMouseLocation(Point{200, 400});
    (void)TipEventFilter(Event(kTbNullEvent));
    EXPECT_FALSE(IsTipWindowShown());
    // The rest starts anew where the mouse went.
    EXPECT_FALSE(TipDelayElapsed()) << "the mouse moved";
    // A key closes the tip; the next one waits its delay.
    ASSERT_TRUE(ShowTipWindow("Again", Rect{190, 390, 210, 500}, 0, 0));
    (void)TipEventFilter(Event(kTbKeyDownEvent));
    EXPECT_FALSE(IsTipWindowShown());
    EXPECT_FALSE(TipDelayElapsed());
    // At a place given, and kept on the screen.
    ASSERT_TRUE(ShowTipWindow("Placed", object, 790, 590));
    const Rect placed = TbGetWindowContentRect(TipWindow());
    EXPECT_LE(placed.right, 800);
    EXPECT_LE(placed.bottom, 600);
    HideTipWindow(false);
    SetTipsEnabled(false);
    EXPECT_FALSE(ShowTipWindow("Off", object, 0, 0));
    SetTipsEnabled(true);
    EXPECT_FALSE(ShowTipWindow("", object, 0, 0));
}

TEST_F(TipWindowTest, ATipClosesAfterThreeHundredTicksAndNoneShowsForALongTime)
{
    SetTipTickSource(&TestTicks);
    const Rect object{90, 100, 110, 300};
    ASSERT_TRUE(ShowTipWindow("Long", object, 0, 0));
    sTicks += kTipLongestShow;
    (void)TipEventFilter(Event(kTbNullEvent));
    EXPECT_TRUE(IsTipWindowShown()) << "300 ticks is not more than 300";
    sTicks += 1;
    (void)TipEventFilter(Event(kTbNullEvent));
    EXPECT_FALSE(IsTipWindowShown());
    // Suppressed: the mouse rests, but the rest lies far ahead.
    EXPECT_FALSE(TipDelayElapsed()) << "the mouse's place is taken";
    sTicks += 1000;
    EXPECT_FALSE(TipDelayElapsed());
    sTicks += uint32_t(kTipSuppressTicks);
    EXPECT_TRUE(TipDelayElapsed()) << "the suppression is over";

    // After a key the next tip waits 45 ticks of rest.
    (void)TipEventFilter(Event(kTbKeyDownEvent));
    EXPECT_FALSE(TipDelayElapsed());
    sTicks += kTipDelayAfterInput;
    EXPECT_FALSE(TipDelayElapsed()) << "45 ticks is not more than 45";
    sTicks += 1;
    EXPECT_TRUE(TipDelayElapsed());

    // No tip while the event loop is busy with a window's update.
    ++EventPollSuspendCount;
    EXPECT_FALSE(ShowTipWindow("Busy", object, 0, 0));
    --EventPollSuspendCount;
    EXPECT_TRUE(ShowTipWindow("Free", object, 0, 0));
}

} // namespace tip_window_test
