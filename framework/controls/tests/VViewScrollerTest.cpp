// The scrolled view, its scroller and the scroll bars: deltas cut to the
// content (a table), the bars laid out from the view's scroll information
// (enabled with a thumb when the content is larger, disabled when it fits),
// the parts under points of a bar (a table), and the mouse on a bar through
// the toolbox's input: an arrow scrolls once at the press and repeats only
// after the delay, a dragged thumb moves the content in proportion and
// stays put when the mouse wanders far off the bar, and a press in the
// track pages.
#include "framework/controls/VScrollBar.h"
#include "framework/controls/VScrolledView.h"
#include "framework/controls/VViewScroller.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "platform/native/NativeDC.h"
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/core/VClic.h"
#include "framework/core/VSystem.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace viewscrollertest {

using frametest::Bounds;
using frametest::TestRoot;

class VViewScrollerTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameLayerHooks();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
    }
    void TearDown() override
    {
        if (fSystem != nullptr)
            gSystem = nullptr;
        TbSetInputWaitHooks(TbInputWaitHooks{});
        TbResetInputState();
        TbResetEventQueue();
    }

    // A scroller of 216 x 116 with both bars (16 thick without a look) over
    // a view of the content size; the view is 200 x 100.
    VViewScroller* NewScroller(TestRoot& root, int32_t contentWidth, int32_t contentHeight)
    {
        auto* scroller = new VViewScroller(&root, Bounds(VRect(0, 0, 216, 116)), true, true, false);
        auto* view = new VScrolledView(nullptr);
        view->SetContentSize(contentWidth, contentHeight, /*notify=*/false, kInvalidateNone);
        scroller->SetScrolledView(view, true);
        return scroller;
    }

    std::unique_ptr<VSystem> fSystem;
};

TEST_F(VViewScrollerTest, DeltasAreCutToTheContent)
{
    struct Case {
        const char* name;
        int32_t content;
        int32_t scroll;
        int32_t delta;
        int32_t expected;
    };
    // The view is 100 high.
    const Case cases[] = {
        {"nothing asked", 500, 0, 0, 0},
        {"within", 500, 0, 40, 40},
        {"past the end", 500, 350, 100, 50},
        {"at the end, forward", 500, 400, 10, 0},
        {"before the start", 500, 30, -100, -30},
        {"at the start, backward", 500, 0, -10, 0},
        {"content that fits", 80, 0, 10, 0},
    };
    for (const Case& c : cases) {
        TestRoot root(300, 300, nullptr);
        VViewScroller* scroller = NewScroller(root, 200, c.content);
        VScrolledView* view = scroller->GetScrolledView();
        view->SetScrollV(c.scroll, false, kInvalidateNone);
        EXPECT_EQ(view->ClampScrollDeltaV(c.delta), c.expected) << c.name;
    }
}

TEST_F(VViewScrollerTest, TheBarsFollowTheViewAndShowDisabledWhenTheContentFits)
{
    TestRoot root(300, 300, nullptr);
    VViewScroller* scroller = NewScroller(root, 200, 1000);
    VScrolledView* view = scroller->GetScrolledView();
    VScrollBar* vertical = scroller->GetVerticalBar();
    VScrollBar* horizontal = scroller->GetHorizontalBar();
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    EXPECT_EQ(view->GetWidth(), 200);
    EXPECT_EQ(view->GetHeight(), 100);
    EXPECT_EQ(vertical->Frame().X(), 200);
    EXPECT_EQ(vertical->GetHeight(), 101) << "one more where the bars meet";
    EXPECT_TRUE(vertical->IsBarEnabled());
    EXPECT_EQ(vertical->GetMaximum(), 900);
    EXPECT_EQ(vertical->GetPage(), 100);
    EXPECT_FALSE(horizontal->IsBarEnabled()) << "a fitting content leaves its bar shown but disabled";
    EXPECT_TRUE(horizontal->IsVisible());

    // The wheel's and the bars' messages scroll the view and move the bar.
    root.SendMessage(nullptr, 0, 0);
    EXPECT_EQ(scroller->SendMessage(view, kFrameMsgScrollVertically, 250), 1);
    EXPECT_EQ(view->GetScrollV(), 250);
    EXPECT_EQ(vertical->GetValue(), 250);
    scroller->SendMessage(view, kFrameMsgScrollVertically, 5000);
    EXPECT_EQ(view->GetScrollV(), 900);

    // A shrunk content brings the position back at the next layout.
    view->SetContentHeight(300, /*notify=*/true, kInvalidateNone);
    EXPECT_EQ(view->GetScrollV(), 200);
    EXPECT_EQ(vertical->GetMaximum(), 200);
    EXPECT_EQ(vertical->GetValue(), 200);
    view->SetContentHeight(50, /*notify=*/true, kInvalidateNone);
    EXPECT_EQ(view->GetScrollV(), 0);
    EXPECT_FALSE(vertical->IsBarEnabled());

    // A view whose height follows the frame has nothing to scroll.
    view->SetContentSize(200, -1, /*notify=*/true, kInvalidateNone);
    int32_t position = -1, maximum = -1, page = -1;
    view->GetScrollInfoV(&position, &maximum, &page);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(maximum, 0);
    EXPECT_EQ(page, 100);
}

TEST_F(VViewScrollerTest, PartsUnderPointsOfAVerticalBar)
{
    TestRoot root(300, 300, nullptr);
    VViewScroller* scroller = NewScroller(root, 200, 1000);
    VScrollBar* bar = scroller->GetVerticalBar();
    // 16 x 101; the track runs 15 .. 86 (71 long), the thumb 71 x 100 / 1000
    // is below the minimum 8, so 8 long, with 63 of travel.
    ASSERT_EQ(bar->GetThumbLength(), 8);
    ASSERT_EQ(bar->GetTravel(), 63);
    scroller->SendMessage(nullptr, kFrameMsgScrollVertically, 450);   // half way: the thumb at 15 + 31
    struct Case {
        int32_t x;
        int32_t y;
        int16_t part;
    };
    const Case cases[] = {
        {-1, 10, kScrollPartNone}, {8, -1, kScrollPartNone}, {8, 102, kScrollPartNone}, {30, 50, kScrollPartNone},
        {8, 0, kScrollPartBackArrow}, {8, 16, kScrollPartBackArrow}, {8, 85, kScrollPartForwardArrow},
        {8, 101, kScrollPartForwardArrow}, {8, 17, kScrollPartPageBack}, {8, 45, kScrollPartPageBack},
        {8, 46, kScrollPartThumb}, {8, 54, kScrollPartThumb}, {8, 55, kScrollPartPageForward},
        {8, 84, kScrollPartPageForward},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bar->HitTest(c.x, c.y), c.part) << c.x << "," << c.y;

    bar->SetValue(-5, kInvalidateNone);
    EXPECT_EQ(bar->GetValue(), 0);
    bar->SetValue(5000, kInvalidateNone);
    EXPECT_EQ(bar->GetValue(), 900);
}

// The toolbox's input during a press: each wait call is one pass of the
// bar's loop; the script moves the mouse and lets the button go.
struct MouseScript {
    int32_t calls = 0;
    int32_t releaseAt = 0;                  // the call that releases the button
    uint32_t holdTicks = 0;                 // or: release once this many ticks passed
    uint32_t start = 0;
    std::vector<std::pair<int32_t, Point>> moves;   // call number, place

    static void Step(uint32_t, void* context)
    {
        auto* s = static_cast<MouseScript*>(context);
        ++s->calls;
        for (const auto& move : s->moves) {
            if (move.first == s->calls)
                TbSetMouseLocation(move.second);
        }
        if ((s->releaseAt != 0 && s->calls >= s->releaseAt)
            || (s->holdTicks != 0 && TbTickCount() - s->start >= s->holdTicks))
            TbSetButtonDown(kTbLeftButton, false);
    }
};

void Press(VScrollBar& bar, MouseScript& script, int32_t x, int32_t y)
{
    TbSetInputWaitHooks(TbInputWaitHooks{&MouseScript::Step, &script});
    // The bar's place in the toolbox's coordinates does not matter: the
    // press tells it.
    TbSetMouseLocation(Point{int16_t(y + 500), int16_t(x + 700)});
    TbSetButtonDown(kTbLeftButton, true);
    script.start = TbTickCount();
    VClic press(x, y, 0);
    bar.OnMouseDown(press);
}

TEST_F(VViewScrollerTest, ArrowsThumbAndTrackScrollThroughTheMouse)
{
    TestRoot root(300, 300, nullptr);
    VViewScroller* scroller = NewScroller(root, 200, 1000);
    VScrolledView* view = scroller->GetScrolledView();
    VScrollBar* bar = scroller->GetVerticalBar();

    // A short press on the forward arrow: one line (20) at once.
    MouseScript quick;
    quick.releaseAt = 3;
    Press(*bar, quick, 8, 90);
    EXPECT_EQ(view->GetScrollV(), 20);
    EXPECT_EQ(bar->GetPressedPart(), kScrollPartNone);

    // Held for 30 ticks, it repeats after the first 10.
    MouseScript held;
    held.holdTicks = 30;
    Press(*bar, held, 8, 90);
    EXPECT_GT(view->GetScrollV(), 40) << "repeated while held";

    // Held off the arrow, nothing repeats: the mouse leaves at once.
    view->SetScrollV(0, /*notify=*/true, kInvalidateNone);
    MouseScript away;
    away.holdTicks = 20;
    away.moves = {{1, Point{int16_t(500 + 30), int16_t(700 + 8)}}};
    Press(*bar, away, 8, 90);
    EXPECT_EQ(view->GetScrollV(), 20) << "only the press's own step";

    // The thumb (at 15 + 63 x 20 / 900 = 16) dragged 35 pixels down:
    // 35 x 900 / 63 = 500 more.
    view->SetScrollV(0, /*notify=*/true, kInvalidateNone);
    MouseScript drag;
    drag.releaseAt = 4;
    drag.moves = {{2, Point{int16_t(500 + 20 + 35), int16_t(700 + 8)}}};
    Press(*bar, drag, 8, 20);
    EXPECT_EQ(view->GetScrollV(), 500);

    // Far to the side of the bar the thumb stays where it is.
    MouseScript wander;
    wander.releaseAt = 4;
    wander.moves = {{2, Point{int16_t(500 + 52 + 20), int16_t(700 + 8 + 60)}}};
    Press(*bar, wander, 8, 52);
    EXPECT_EQ(view->GetScrollV(), 500);

    // A press in the track below the thumb: a page (the view's height less
    // 10).
    MouseScript page;
    page.releaseAt = 2;
    Press(*bar, page, 8, 80);
    EXPECT_EQ(view->GetScrollV(), 500 + 90);

    // The commands of the page and arrow keys.
    EXPECT_TRUE(view->DoScrollCommand(138));
    EXPECT_EQ(view->GetScrollV(), 0);
    EXPECT_TRUE(view->DoScrollCommand(145));
    EXPECT_EQ(view->GetScrollV(), 20);
    EXPECT_FALSE(view->DoScrollCommand(100));
}

// A child redrawn at once: during a scroll batch through the batch's
// painter, flushed to the window at the child's place; outside a batch by
// its own drawing now.
TEST_F(VViewScrollerTest, AChildIsRedrawnAtOnceThroughTheBatchsPainter)
{
    frametest::Log log;
    TestRoot root(300, 300, nullptr);
    VOffscreenPainter window(300, 300, 32);
    ASSERT_TRUE(window.HasBitmap());
    root.fPainter = &window;
    VViewScroller* scroller = NewScroller(root, 400, 400);
    scroller->MoveTo(20, 30, kInvalidateNone);
    VScrolledView* view = scroller->GetScrolledView();
    auto* child = new frametest::ProbeFrame(view, Bounds(VRect(10, 10, 20, 20)), "child", &log, 0x00FF0000);
    const uint32_t before = NativeBitmapGetPixel(window.GetBitmap(), 20 + 15, 30 + 15);

    ASSERT_EQ(scroller->SendMessage(nullptr, kFrameMsgBeginScrollBatch, 0), 1);
    ASSERT_TRUE(scroller->IsScrollBatchOpen());
    log.Clear();
    scroller->RedrawChildNow(*child);
    EXPECT_EQ(log.Text(), "child:draw");
    const uint32_t after = NativeBitmapGetPixel(window.GetBitmap(), 20 + 15, 30 + 15);
    EXPECT_NE(after, before) << "the child's colour reached the window at its place";
    EXPECT_EQ(NativeBitmapGetPixel(window.GetBitmap(), 20 + 35, 30 + 35), before) << "nothing beside it";
    ASSERT_EQ(scroller->SendMessage(nullptr, kFrameMsgEndScrollBatch, 0), 1);

    log.Clear();
    scroller->RedrawChildNow(*child);
    EXPECT_EQ(log.Text(), "child:draw") << "without a batch the child draws itself now";
}

} // namespace viewscrollertest
