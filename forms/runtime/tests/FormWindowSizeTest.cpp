// The size of an input form's window: the limits it is grown and zoomed
// within (the form's own, what its objects need, the size it has in a
// direction it may not be resized in), a window brought within them, and
// the form following its window: the objects move and grow with the right
// and bottom edges as their flags say and the form's area takes the size.
#include "forms/runtime/FormWindowSize.h"

#include "forms/runtime/FormLayout.h"
#include "forms/runtime/FormScroller.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "forms/appearance/VI_Manager.h"

#include "framework/core/VSystem.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/WindowLayerHooks.h"
#include "framework/util/LookTable.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace formtest;

namespace {

class FormWindowSizeTest : public testing::Test {
protected:
    void SetUp() override
    {
        TbResetInputState();
        TbResetEventQueue();
        TbSetMenuBarHeight(0);
        fFrame = HeadlessFrame::Open(640, 480);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        RegisterWindowLayerHooks();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        LookTable::Create();
        CreateLookManager(VI_LookSettingsSource{});
    }
    void TearDown() override
    {
        fEntry.reset();
        if (fWindow != nullptr)
            TbDisposeWindow(fWindow);
        DeleteLookManager();
        UnregisterWindowLayerHooks();
        TbDisposeAllWindows();
        fFrame.reset();
        fSystem.reset();
        TbResetEventQueue();
        TbResetInputState();
        TbSetPort(nullptr);
    }

    // A 300 by 200 form: a label that stays, a button that follows the
    // right edge, a list that grows with both edges.
    // With fixed, nothing follows the edges.
    void Show(int16_t procID = 0, bool fixed = false)
    {
        FormBuilder form(1);
        form.Add(1, FormObjectKind::kStaticText, Rect{10, 10, 30, 100}, "Label");
        form.Add(1, FormObjectKind::kRectangle, Rect{10, 200, 30, 280}, "Button")->resizeFlags =
            fixed ? 0 : kResizeMoveH;
        form.Add(1, FormObjectKind::kRectangle, Rect{40, 10, 190, 280}, "List")->resizeFlags =
            fixed ? 0 : kResizeGrowH | kResizeGrowV;
        fEntry = std::make_unique<saisierec>(int16_t(1), /*newRecord=*/true, /*modificationAllowed=*/true);
        ASSERT_TRUE(fEntry->TakeFormRecord(form.Release(), 301));
        fWindow = TbNewWindow(nullptr, Rect{40, 20, 240, 320}, reinterpret_cast<const unsigned char*>("\x04" "Form"),
            true, procID, TbInFront(), true, 0);
        ASSERT_NE(fWindow, nullptr);
        fEntry->SetHostWindow(fWindow);
        fEntry->SetAreaOrigin(0, 0);
        fEntry->SetAreaWidth(300);
        fEntry->SetAreaHeight(200);
    }

    // Where the object shows in the window.
    std::string LocalBoundsOf(const char* name) const
    {
        for (FormObject* o = fEntry->NextObjectEntry(nullptr, false); o != nullptr;
             o = fEntry->NextObjectEntry(o, false)) {
            if (NameOf(o) == name) {
                const Rect r = fEntry->ObjectOf(o)->GetLocalRect();
                return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + ","
                    + std::to_string(r.right);
            }
        }
        return "none";
    }

    std::string BoundsOf(const char* name) const
    {
        for (FormObject* o = fEntry->NextObjectEntry(nullptr, false); o != nullptr;
             o = fEntry->NextObjectEntry(o, false)) {
            if (NameOf(o) == name) {
                const Rect r = fEntry->ObjectOf(o)->GetRect();
                return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + ","
                    + std::to_string(r.right);
            }
        }
        return "none";
    }

    std::unique_ptr<HeadlessFrame> fFrame;
    std::unique_ptr<VSystem> fSystem;
    std::unique_ptr<saisierec> fEntry;
    WindowPtr fWindow = nullptr;
};

TEST_F(FormWindowSizeTest, TheLimitsFollowTheFormsOwnAndWhatItsObjectsNeed)
{
    struct Case {
        const char* name;
        bool wide;   // the form may be resized horizontally
        bool tall;
        int16_t formMinimum;   // the form's own limits, both directions
        int16_t formMaximum;
        WindowSizeLimits expected;
    };
    // The objects need 280 by 190 (the button and the list whole, the
    // list's smallest size).
    const Case cases[] = {
        {"resizable, no limits of its own", true, true, 0, 32000, {0, 32000, 0, 32000}},
        {"its own minimum above the objects' need", true, true, 400, 500, {400, 500, 400, 500}},
        {"a maximum below the minimum is the minimum", true, true, 350, 100, {350, 350, 350, 350}},
        {"fixed width", false, true, 0, 32000, {300, 300, 0, 32000}},
        {"fixed both ways", false, false, 0, 32000, {300, 300, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show();
        fEntry->SetFormWidthResizable(c.wide);
        fEntry->SetFormHeightResizable(c.tall);
        fEntry->SetFormWidthLimits(c.formMinimum, c.formMaximum);
        fEntry->SetFormHeightLimits(c.formMinimum, c.formMaximum);
        const int32_t needWidth = std::max<int32_t>(MinFormWidth(*fEntry), 100);
        const int32_t needHeight = std::max<int32_t>(MinFormHeight(*fEntry), 60);
        const WindowSizeLimits limits = GetWindowSizeLimits(*fEntry);
        const int16_t minWidth = c.wide ? int16_t(std::max<int32_t>(needWidth, c.expected.minWidth)) : c.expected.minWidth;
        const int16_t minHeight =
            c.tall ? int16_t(std::max<int32_t>(needHeight, c.expected.minHeight)) : c.expected.minHeight;
        EXPECT_EQ(limits.minWidth, minWidth);
        EXPECT_EQ(limits.maxWidth, std::max(minWidth, c.expected.maxWidth));
        EXPECT_EQ(limits.minHeight, minHeight);
        EXPECT_EQ(limits.maxHeight, std::max(minHeight, c.expected.maxHeight));
        fEntry.reset();
        TbDisposeWindow(fWindow);
        fWindow = nullptr;
    }
}

TEST_F(FormWindowSizeTest, TheFormFollowsItsWindowAndAWindowIsKeptWithinTheLimits)
{
    Show();
    // The same size changes nothing.
    EXPECT_FALSE(AdaptToWindowSize(*fEntry, /*send=*/false, /*force=*/true));
    // 40 wider and 20 higher: the button moves, the list grows, the label
    // stays; the area takes the size.
    TbSizeWindow(fWindow, 340, 220, false);
    EXPECT_TRUE(AdaptToWindowSize(*fEntry, /*send=*/false, /*force=*/true));
    EXPECT_EQ(BoundsOf("Label"), "10,10,30,100");
    EXPECT_EQ(BoundsOf("Button"), "10,240,30,320");
    EXPECT_EQ(fEntry->AreaWidth(), 340);
    EXPECT_EQ(fEntry->AreaHeight(), 220);
    // Shrunk below what the objects need, the window is brought back to
    // the smallest size the limits allow, and the form follows it back.
    const WindowSizeLimits limits = GetWindowSizeLimits(*fEntry);
    TbSizeWindow(fWindow, 50, 30, false);
    EXPECT_TRUE(ClampWindowToLimits(fWindow, limits));
    const Rect content = TbGetWindowContentRect(fWindow);
    EXPECT_EQ(content.right - content.left, limits.minWidth);
    EXPECT_EQ(content.bottom - content.top, limits.minHeight);
    EXPECT_FALSE(ClampWindowToLimits(fWindow, limits));
    EXPECT_TRUE(AdaptToWindowSize(*fEntry, /*send=*/false, /*force=*/true));
    EXPECT_EQ(fEntry->AreaWidth(), limits.minWidth);
    EXPECT_EQ(BoundsOf("Label"), "10,10,30,100");
}

// An object that grows with the window keeps its distance to the edges it
// follows through any round of sizes: the list, 20 from the right and 10
// from the bottom, is where it was after the window was made as small as
// the limits allow (or smaller, where the form scrolls) and then given its
// size back, with and without the form's own scroll bars.
TEST_F(FormWindowSizeTest, AGrowingObjectKeepsItsMarginsWhenTheWindowShrinksAndGrowsBack)
{
    struct Case {
        const char* name;
        bool bars;
        int16_t width;
        int16_t height;
    };
    const Case cases[] = {
        {"the limits' smallest, no bars", false, 0, 0},
        {"the limits' smallest, bars", true, 0, 0},
        {"smaller than the objects need, bars", true, 60, 30},
        {"a little smaller", false, 290, 195},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show();
        if (c.bars)
            fEntry->SetScroller(std::make_unique<VFormScroller>(false, false, true));
        const WindowSizeLimits limits = GetWindowSizeLimits(*fEntry);
        TbSizeWindow(fWindow, c.width != 0 ? c.width : limits.minWidth, c.height != 0 ? c.height : limits.minHeight,
            false);
        EXPECT_TRUE(AdaptToWindowSize(*fEntry, /*send=*/false, /*force=*/true));
        TbSizeWindow(fWindow, 300, 200, false);
        EXPECT_TRUE(AdaptToWindowSize(*fEntry, /*send=*/false, /*force=*/true));
        EXPECT_EQ(BoundsOf("List"), "40,10,190,280");
        EXPECT_EQ(BoundsOf("Button"), "10,200,30,280");
        EXPECT_EQ(fEntry->AreaWidth(), 300);
        EXPECT_EQ(fEntry->AreaHeight(), 200);
        fEntry.reset();
        TbDisposeWindow(fWindow);
        fWindow = nullptr;
    }
}

// The zoom box makes the window as large as the screen shows it (its frame
// reaches the screen's right and bottom edges), then, zoomed again, gives
// it the size it had; the form follows both.
TEST_F(FormWindowSizeTest, TheZoomBoxTogglesBetweenTheLargestSizeAndTheOneBefore)
{
    Show(kTbZoomDocumentProc);
    TbSizeWindow(fWindow, 400, 300, false);
    ASSERT_TRUE(AdaptToWindowSize(*fEntry, /*send=*/false, /*force=*/true));
    auto zoom = [&]() {
        const Rect box = TbGetWindowZoomRect(fWindow);
        const Point where = {int16_t((box.top + box.bottom) / 2), int16_t((box.left + box.right) / 2)};
        // The press and the release on the box, as the display gives them.
        fFrame->PostMouseButton(where.h, where.v, true);
        fFrame->PostMouseButton(where.h, where.v, false);
        TbEventRecord event{};
        event.what = kTbMouseDownEvent;
        event.where = where;
        EXPECT_TRUE(fEntry->HandleInputFormEvent(event));
    };
    zoom();
    const Rect frame = TbGetWindowStructureRect(fWindow);
    EXPECT_EQ(frame.right, 640);
    EXPECT_EQ(frame.bottom, 480);
    const Rect content = TbGetWindowContentRect(fWindow);
    EXPECT_EQ(fEntry->AreaWidth(), content.right - content.left);
    EXPECT_EQ(fEntry->AreaHeight(), content.bottom - content.top);
    // The button keeps its distance to the right edge (20).
    EXPECT_EQ(BoundsOf("Button"), "10," + std::to_string(content.right - content.left - 100) + ",30,"
        + std::to_string(content.right - content.left - 20));
    zoom();
    EXPECT_EQ(fEntry->AreaWidth(), 400);
    EXPECT_EQ(fEntry->AreaHeight(), 300);
    EXPECT_EQ(BoundsOf("Button"), "10,300,30,380");
}

// A form whose window shows its scroll bars: a window smaller than the
// form (280 by 190 here, nothing following the edges) shows the bar of
// each direction it cuts off, and a bar takes its room from the other
// direction, which may then need its bar too. The area is what the bars
// leave; the form no longer follows the window that way; the positions
// stay within what is left to scroll.
// The update event takes its region out of the window as the form is drawn:
// an update left behind would come again at once, and the form be drawn
// again and again while its drawing waits on the server. Another window's
// update is not the form's.
TEST_F(FormWindowSizeTest, AnUpdateEventIsTakenOutOfTheWindowAsTheFormIsDrawn)
{
    Show();
    WindowPtr other = TbNewWindow(nullptr, Rect{300, 300, 360, 400}, reinterpret_cast<const unsigned char*>("\x05" "Other"),
        true, 0, TbInFront(), true, 0);
    ASSERT_NE(other, nullptr);
    RgnHandle pending = TbNewRegion();
    for (WindowPtr window : {fWindow, other}) {
        TbSetPort(TbGetWindowPort(window));
        TbInvalRect(Rect{0, 0, 60, 100});
    }
    TbEventRecord event{};
    event.what = kTbUpdateEvent;
    event.message = TbGetWindowNumber(other);
    EXPECT_FALSE(fEntry->HandleInputFormEvent(event));
    TbGetWindowUpdateRegion(fWindow, pending);
    EXPECT_FALSE(TbIsEmptyRegion(pending)) << "the form's update waits for its own event";
    event.message = TbGetWindowNumber(fWindow);
    EXPECT_TRUE(fEntry->HandleInputFormEvent(event));
    TbGetWindowUpdateRegion(fWindow, pending);
    EXPECT_TRUE(TbIsEmptyRegion(pending));
    TbGetWindowUpdateRegion(other, pending);
    EXPECT_FALSE(TbIsEmptyRegion(pending)) << "the other window keeps its update";
    TbDisposeRegion(pending);
    TbDisposeWindow(other);
}

TEST_F(FormWindowSizeTest, AWindowSmallerThanTheFormShowsTheBarsItNeeds)
{
    struct Case {
        const char* name;
        int16_t width;   // the window's content
        int16_t height;
        bool vertical;   // the bars expected
        bool horizontal;
    };
    const Case cases[] = {
        {"the form fits", 300, 200, false, false},
        {"just wide and high enough", 280, 190, false, false},
        {"too low: the vertical bar", 300, 150, true, false},
        {"too narrow, and the bar's room makes it too low", 270, 200, true, true},
        {"too low, and the bar's room makes it too narrow", 290, 180, true, true},
        {"too small both ways", 200, 100, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(0, /*fixed=*/true);
        fEntry->SetScroller(std::make_unique<VFormScroller>(false, false, true));
        TbSizeWindow(fWindow, c.width, c.height, false);
        // The bars are chosen even when the area keeps its size.
        (void)AdaptToWindowSize(*fEntry, /*send=*/false, /*force=*/true);
        const int32_t bar = kFormScrollBarWidth;
        EXPECT_EQ(fEntry->GetVScrollBarWidth(), c.vertical ? bar : 0);
        EXPECT_EQ(fEntry->GetHScrollBarHeight(), c.horizontal ? bar : 0);
        EXPECT_EQ(fEntry->FollowsWindowHeight(), !c.vertical);
        EXPECT_EQ(fEntry->FollowsWindowWidth(), !c.horizontal);
        EXPECT_EQ(fEntry->AreaWidth(), c.width - (c.vertical ? bar : 0));
        EXPECT_EQ(fEntry->AreaHeight(), c.height - (c.horizontal ? bar : 0));
        EXPECT_EQ(fEntry->GetMaxHScroll(), std::max(0, 280 - fEntry->AreaWidth()));
        EXPECT_EQ(fEntry->GetMaxVScroll(), std::max(0, 190 - fEntry->AreaHeight()));
        // Scrolled as far as it goes, the objects show that much up and
        // left; the bars stand for the positions.
        fEntry->SetHScroll(1000, false);
        fEntry->SetVScroll(1000, false);
        const int32_t h = fEntry->HScroll();
        const int32_t v = fEntry->VScroll();
        EXPECT_EQ(h, fEntry->GetMaxHScroll());
        EXPECT_EQ(v, fEntry->GetMaxVScroll());
        EXPECT_EQ(LocalBoundsOf("Label"), std::to_string(10 - v) + "," + std::to_string(10 - h) + ","
            + std::to_string(30 - v) + "," + std::to_string(100 - h));
        EXPECT_EQ(fEntry->Scroller()->VerticalValue(), c.vertical ? v : 0);
        EXPECT_EQ(fEntry->Scroller()->HorizontalValue(), c.horizontal ? h : 0);
        // The window grown back: no bar, nothing to scroll.
        TbSizeWindow(fWindow, 300, 200, false);
        (void)AdaptToWindowSize(*fEntry, /*send=*/false, /*force=*/true);
        EXPECT_EQ(fEntry->GetVScrollBarWidth() + fEntry->GetHScrollBarHeight(), 0);
        EXPECT_EQ(fEntry->HScroll(), 0);
        EXPECT_EQ(fEntry->VScroll(), 0);
        EXPECT_EQ(LocalBoundsOf("Label"), "10,10,30,100");
        fEntry.reset();
        TbDisposeWindow(fWindow);
        fWindow = nullptr;
    }
}

// Objects that follow the window's edges follow it down to what they need
// (100 by 50 here: the button 20 pixels from the right edge, the list at
// its smallest); a smaller window scrolls the form as it is at that size,
// and a larger one again takes the objects along.
TEST_F(FormWindowSizeTest, TheObjectsFollowTheWindowDownToWhatTheyNeedAndTheFormScrollsBeyond)
{
    Show();
    fEntry->SetScroller(std::make_unique<VFormScroller>(false, false, true));
    ASSERT_EQ(MinFormWidth(*fEntry), 100);
    ASSERT_EQ(MinFormHeight(*fEntry), 50);
    TbSizeWindow(fWindow, 60, 30, false);
    EXPECT_TRUE(AdaptToWindowSize(*fEntry, /*send=*/false, /*force=*/true));
    EXPECT_EQ(BoundsOf("Button"), "10,0,30,80");
    EXPECT_EQ(BoundsOf("Label"), "10,10,30,100");
    EXPECT_EQ(fEntry->GetVScrollBarWidth(), kFormScrollBarWidth);
    EXPECT_EQ(fEntry->GetHScrollBarHeight(), kFormScrollBarWidth);
    EXPECT_EQ(fEntry->AreaWidth(), 60 - kFormScrollBarWidth);
    EXPECT_EQ(fEntry->AreaHeight(), 30 - kFormScrollBarWidth);
    EXPECT_EQ(fEntry->GetMaxHScroll(), 100 - fEntry->AreaWidth());
    TbSizeWindow(fWindow, 340, 220, false);
    EXPECT_TRUE(AdaptToWindowSize(*fEntry, /*send=*/false, /*force=*/true));
    EXPECT_EQ(BoundsOf("Button"), "10,240,30,320");
    EXPECT_EQ(fEntry->GetVScrollBarWidth() + fEntry->GetHScrollBarHeight(), 0);
    EXPECT_EQ(fEntry->AreaWidth(), 340);
}

// While the form scrolls in a direction, its window may shrink that way
// to the smallest window (100 by 60) beside the bar; a form that fits
// keeps room for its objects (280 by 190, nothing following the edges).
TEST_F(FormWindowSizeTest, AFormThatScrollsLetsItsWindowShrinkFurther)
{
    Show(0, /*fixed=*/true);
    fEntry->SetScroller(std::make_unique<VFormScroller>(false, false, true));
    WindowSizeLimits limits = GetWindowSizeLimits(*fEntry);
    EXPECT_EQ(limits.minWidth, 280);
    EXPECT_EQ(limits.minHeight, 190);
    TbSizeWindow(fWindow, 200, 100, false);
    ASSERT_TRUE(AdaptToWindowSize(*fEntry, /*send=*/false, /*force=*/true));
    limits = GetWindowSizeLimits(*fEntry);
    EXPECT_EQ(limits.minWidth, kFormScrollBarWidth + 100);
    EXPECT_EQ(limits.minHeight, kFormScrollBarWidth + 60);
}

// A press on a form's own bars scrolls its context: an arrow a step of 10,
// a track a page (the area's 184 by 84 pixels here), as far as there is
// to scroll (96 across, 106 down); the thumb is left to the pointer's
// moves; elsewhere nothing.
TEST_F(FormWindowSizeTest, APressOnTheBarsScrollsTheForm)
{
    struct Case {
        const char* name;
        Point point;   // window coordinates (v, h)
        bool taken;
        bool thumb;
        int32_t h;   // the scroll positions after
        int32_t v;
    };
    const Case cases[] = {
        {"the down arrow", {76, 192}, true, false, 0, 10},
        {"the up arrow, at the top already", {8, 192}, true, false, 0, 0},
        {"below the vertical thumb", {60, 192}, true, false, 0, 84},
        {"the vertical thumb", {20, 192}, true, true, 0, 0},
        {"the right arrow", {92, 176}, true, false, 10, 0},
        {"right of the horizontal thumb: the rest", {92, 150}, true, false, 96, 0},
        {"the form's area", {50, 100}, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(0, /*fixed=*/true);
        fEntry->SetScroller(std::make_unique<VFormScroller>(false, false, true));
        TbSizeWindow(fWindow, 200, 100, false);
        ASSERT_TRUE(AdaptToWindowSize(*fEntry, /*send=*/false, /*force=*/true));
        bool thumb = false;
        bool vertical = false;
        EXPECT_EQ(fEntry->Scroller()->TrackClick(*fEntry, c.point, &thumb, &vertical), c.taken);
        EXPECT_EQ(thumb, c.thumb);
        EXPECT_EQ(fEntry->HScroll(), c.h);
        EXPECT_EQ(fEntry->VScroll(), c.v);
        fEntry.reset();
        TbDisposeWindow(fWindow);
        fWindow = nullptr;
    }
}

// Another page of a scrolled form shows from its top left, and so does
// another record shown in the same form.
TEST_F(FormWindowSizeTest, AnotherPageOrRecordShowsFromTheTopLeft)
{
    FormBuilder form(2);
    form.Add(1, FormObjectKind::kRectangle, Rect{10, 10, 190, 280}, "First");
    form.Add(2, FormObjectKind::kRectangle, Rect{10, 10, 190, 280}, "Second");
    fEntry = std::make_unique<saisierec>(int16_t(1), /*newRecord=*/true, /*modificationAllowed=*/true);
    ASSERT_TRUE(fEntry->TakeFormRecord(form.Release(), 302));
    fWindow = TbNewWindow(nullptr, Rect{40, 20, 140, 170}, reinterpret_cast<const unsigned char*>("\x04" "Form"),
        true, 0, TbInFront(), true, 0);
    ASSERT_NE(fWindow, nullptr);
    fEntry->SetHostWindow(fWindow);
    fEntry->SetAreaOrigin(0, 0);
    fEntry->SetAreaWidth(150);
    fEntry->SetAreaHeight(100);
    fEntry->SetScrollBars(true);
    fEntry->Start();
    ASSERT_NE(fEntry->GetVScrollBarWidth(), 0);
    const auto scrollAway = [&]() {
        fEntry->SetHScroll(50, false);
        fEntry->SetVScroll(40, false);
        ASSERT_EQ(fEntry->HScroll(), 50);
        ASSERT_EQ(fEntry->VScroll(), 40);
    };
    scrollAway();
    fEntry->RequestPage(2);
    ASSERT_TRUE(fEntry->ShowRequestedPage());
    EXPECT_EQ(fEntry->HScroll(), 0);
    EXPECT_EQ(fEntry->VScroll(), 0);
    EXPECT_EQ(fEntry->Scroller()->VerticalValue(), 0);
    scrollAway();
    fEntry->ContinueWithRecord(/*modificationAllowed=*/true);
    EXPECT_EQ(fEntry->HScroll(), 0);
    EXPECT_EQ(fEntry->VScroll(), 0);
}

// The bar modes decide whether the form follows its window, before the
// bars do; a form that may not be resized follows it never. A context
// without a scroller shows no bars.
TEST_F(FormWindowSizeTest, TheBarModesDecideWhetherTheFormFollowsItsWindow)
{
    struct Case {
        const char* name;
        bool resizable;
        uint8_t mode;   // both directions
        bool bars;      // the scroller shows both bars
        bool follows;
    };
    const Case cases[] = {
        {"mode 0 without bars", true, 0, false, true},
        {"mode 0 with bars", true, 0, true, false},
        {"mode 1 with bars", true, 1, true, true},
        {"mode 2 without bars", true, 2, false, false},
        {"not resizable", false, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormBuilder form(1);
        form.Add(1, FormObjectKind::kStaticText, Rect{10, 10, 30, 100}, "Label");
        FormObject* record = form.Release();
        record->form->size.resizable = c.resizable;
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(record, 101));
        EXPECT_EQ(context.GetVScrollBarWidth(), 0);
        context.SetBarModes(c.mode, c.mode);
        context.SetScroller(std::make_unique<VFormScroller>(c.bars, c.bars, true));
        EXPECT_EQ(context.FollowsWindowWidth(), c.follows);
        EXPECT_EQ(context.FollowsWindowHeight(), c.follows);
        EXPECT_EQ(context.GetVScrollBarWidth(), c.bars ? kFormScrollBarWidth : 0);
        EXPECT_EQ(context.GetHScrollBarHeight(), c.bars ? kFormScrollBarWidth : 0);
    }
}

} // namespace

