// The progress dial in a headless frame: its window opens at once, or only
// once a delayed operation lasts; updates close together draw once; a
// nested operation takes over the open dial; a 64-bit total is scaled; a
// pushed title shows in red and goes back; a press on the stop button
// stops the operation and raises the stop flag.
#include "app/dialogs/ProgressDial.h"

#include "process/WindowActivation.h"
#include "process/WindowTable.h"
#include "net/ServerProgress.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstring>

namespace progress_dial_test {

// Pascal strings: the first byte is the length. The literal is split after the escape because a
// hex escape takes in every hex digit that follows, and the C of "Counting" is one.
const unsigned char kCounting[] = "\x08" "Counting";
const unsigned char kSaving[] = "\x06" "Saving";

class ProgressDialTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Input, queue and stop flag are global to the test program, so they are cleared here as
        // well as in TearDown; a press left by another test would otherwise be read as the user's.
        TbResetInputState();
        TbResetEventQueue();
        TbSetMenuBarHeight(0);
        fFrame = HeadlessFrame::Open(640, 480);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        fResources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_GT(fResources, 0);
        InitWindowTable();
        SetShellWindowSystem(ToolboxWindowSystem());
        RegisterProgressDial();
        SetServerStopFlag(false);
    }
    // gtest runs this even when an ASSERT in SetUp has failed, hence the check on fResources. The
    // dial, the window system and the window table go in the reverse of the order they were set
    // up.
    void TearDown() override
    {
        UnregisterProgressDial();
        SetShellWindowSystem({});
        DisposeWindowTable();
        if (fResources > 0)
            TbCloseResFile(fResources);
        // The windows go while their frame still exists, and the current port is cleared
        // afterwards so that it can't point at a window that is gone.
        TbDisposeAllWindows();
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
        TbSetPort(nullptr);
        SetServerStopFlag(false);
    }

    // Null when no dial is open, and also when the current dial is of another class; the tests
    // take null as "closed".
    static ACadran_Ecran* Dial() { return dynamic_cast<ACadran_Ecran*>(CurrentProgressDial()); }

    // Whether any pixel of the title's strip is red.
    static bool TitleIsRed(WindowPtr window)
    {
        NativeDCRef dc = TbGetWindowSurface(window);
        // A window without a surface or bitmap counts as not red.
        NativeBitmapRef bitmap = dc != nullptr ? NativeDCGetBitmap(dc) : nullptr;
        if (bitmap == nullptr)
            return false;
        for (int32_t y = 4; y < 20; ++y) {
            for (int32_t x = 0; x < kDialWidth; ++x) {
                const uint32_t p = NativeBitmapGetPixel(bitmap, x, y);
                // Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7. 0xFF0000 passes;
                // white fails on its green and blue, black on its red.
                if (((p >> 16) & 0xFF) > 180 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80)
                    return true;
            }
        }
        return false;
    }

    std::unique_ptr<HeadlessFrame> fFrame;
    int16_t fResources = 0;
};

TEST_F(ProgressDialTest, ADialOpensAtOnceDrawsAtMostEveryThirtyTicksAndClosesWithItsLastLevel)
{
    OpenProgress(kCounting, 12, 0, 1);
    ASSERT_NE(Dial(), nullptr);
    // The handle is kept apart from the dial, since it is still needed after the last close, when
    // Dial() is null.
    WindowPtr window = Dial()->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(TbIsWindowVisible(window));
    EXPECT_TRUE(UpdateProgress(1, 10, 0));
    EXPECT_TRUE(UpdateProgress(2, 10, 0));
    EXPECT_EQ(Dial()->DrawCount(), 1) << "two updates within 30 ticks draw once";
    // The second update stored its value although it was not drawn: the limit is on drawing, not
    // on what the dial knows.
    EXPECT_EQ(Dial()->Value(), 2);

    // A nested operation resets the dial it finds, with its own title.
    OpenProgress(kSaving, 12, 0, 1);
    EXPECT_EQ(Dial()->Window(), window);
    // sizeof less 1 is 7 here: the length byte and six letters, without the literal's ending zero.
    EXPECT_EQ(std::memcmp(Dial()->Title(), kSaving, sizeof kSaving - 1), 0);
    EXPECT_EQ(Dial()->Value(), 0);
    EXPECT_EQ(CurrentProgressNesting(), 2);
    // The nesting falls from 2 to 1, so the dial stays; the next close is the one that takes the
    // window down.
    CloseProgress();
    EXPECT_NE(Dial(), nullptr);
    CloseProgress();
    EXPECT_EQ(Dial(), nullptr);
    EXPECT_FALSE(TbIsWindow(window));
}

TEST_F(ProgressDialTest, EveryUpdateDrawsWithItsOptionAndADelayedWindowWaitsForTheOperationToLast)
{
    OpenProgress(kCounting, 12, kDialEveryUpdate, 1);
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_TRUE(UpdateProgress(i, 3, 0));
    // These three updates come as close together as the two in the test above, which drew once;
    // the option lifts that limit.
    EXPECT_EQ(Dial()->DrawCount(), 3);
    CloseProgress();

    // A short operation never shows its delayed window.
    OpenProgress(kCounting, 12, kDialDelayedWindow | kDialEveryUpdate, 1);
    // The dial itself exists from the start and takes updates; it is just its window that is
    // missing.
    EXPECT_EQ(Dial()->Window(), nullptr);
    EXPECT_TRUE(UpdateProgress(1, 3, 0));
    EXPECT_EQ(Dial()->Window(), nullptr);
    CloseProgress();
}

TEST_F(ProgressDialTest, ALongTotalIsScaledAndAPushedTitleShowsInRedUntilPopped)
{
    OpenProgress(kCounting, 12, kDialEveryUpdate, 1);
    // 2^33 of 2^34: both are beyond 32 bits, so value and total must be scaled by the same factor
    // to keep the ratio of 1 to 2.
    EXPECT_TRUE(UpdateProgressLong(int64_t(1) << 33, int64_t(1) << 34, 0));
    EXPECT_LE(Dial()->Total(), INT32_MAX);
    // Widened before doubling, because twice a scaled value may not fit in 32 bits.
    EXPECT_EQ(int64_t(Dial()->Value()) * 2, int64_t(Dial()->Total())) << "half full";
    EXPECT_FALSE(TitleIsRed(Dial()->Window()));
    Dial()->PushTitle(kSaving);
    EXPECT_TRUE(TitleIsRed(Dial()->Window()));
    Dial()->PopTitle();
    EXPECT_EQ(std::memcmp(Dial()->Title(), kCounting, sizeof kCounting - 1), 0);
    EXPECT_FALSE(TitleIsRed(Dial()->Window()));
    CloseProgress();
}

TEST_F(ProgressDialTest, APressOnTheStopButtonStopsTheOperation)
{
    OpenProgress(kCounting, 12, kDialEveryUpdate, 1);
    ASSERT_NE(Dial()->Window(), nullptr);
    // The content rectangle is in screen coordinates and the button's is relative to the content,
    // so the two are added to place a press.
    const Rect content = TbGetWindowContentRect(Dial()->Window());
    const Rect button = Dial()->StopButtonRect();
    // A press elsewhere in the window is not the dial's.
    TbEventRecord press{};
    press.what = kTbMouseDownEvent;
    press.where = Point{int16_t(content.top + 5), int16_t(content.left + 5)};
    TbPostEventRecord(press);
    EXPECT_TRUE(UpdateProgress(1, 10, 0));
    TbEventRecord left{};
    // An event mask has one bit for each event kind, at the kind's number.
    const uint16_t presses = uint16_t(1u << kTbMouseDownEvent);
    // This also takes the first press out of the queue, so that the next update finds just the
    // press on the button.
    EXPECT_TRUE(TbGetNextEvent(presses, &left)) << "the press elsewhere stays queued";
    press.where = Point{int16_t(content.top + (button.top + button.bottom) / 2),
        int16_t(content.left + (button.left + button.right) / 2)};
    TbPostEventRecord(press);
    // False tells the running operation to stop; the flag checked next says the same to code that
    // does not see this result.
    EXPECT_FALSE(UpdateProgress(2, 10, 0));
    EXPECT_TRUE(ServerStopFlag());
    EXPECT_FALSE(TbEventAvail(presses, &left)) << "the press was taken";
    CloseProgress();
}

} // namespace progress_dial_test
