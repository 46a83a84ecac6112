/*
 * Checks the window list, hit testing, update regions, coordinates and the event queue together,
 * with no display attached. Each test starts from empty input and queue, an 800 by 600 screen and
 * no menu bar. Making, showing, raising or disposing of a window changes the list; the list
 * decides which window is in front, and that in turn yields the activate and update events that
 * TbGetNextEvent hands out. Points are written vertical first and rectangles top, left, bottom,
 * right, while the fixture's helpers take the horizontal value first.
 */
#include "platform/toolbox/TbWindows.h"

#include "platform/toolbox/TbEventQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A hex escape swallows all hex digits that follow it. N is not one, so the length byte stays 5; a
// title starting with A to F would need the literal split after the escape.
const unsigned char kTitle[] = "\x05Notes";

class TbWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TbResetInputState();
        TbResetEventQueue();
        TbSetScreenSize(800, 600);
        // Some tests raise the bar to 20 and TearDown does not lower it, so it is set back here.
        TbSetMenuBarHeight(0);
    }
    void TearDown() override
    {
        // The windows go before the queue is cleared, so that no event about them reaches the next
        // test.
        TbDisposeAllWindows();
        TbResetEventQueue();
        // Tests make a window's port current; without this the current port would still be that of
        // a disposed window.
        TbSetPort(nullptr);
    }

    static WindowPtr NewWindow(int16_t left, int16_t top, int16_t width, int16_t height,
        int16_t procID = kTbZoomDocumentProc, bool visible = true)
    {
        // The sums are int and braces refuse narrowing, hence the casts. Left 10 and width 100
        // give right 110, the first column outside the content.
        const Rect bounds{top, left, int16_t(top + height), int16_t(left + width)};
        // The window goes to the front and asks for a close box; only definitions with a title bar
        // grant it.
        return TbNewColorWindow(nullptr, bounds, kTitle, visible, procID, TbInFront(), true, 0);
    }

    static std::vector<WindowPtr> ListOrder()
    {
        // Front to back, hidden windows included.
        std::vector<WindowPtr> order;
        for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w))
            order.push_back(w);
        return order;
    }

    static std::vector<Rect> UpdateRects(WindowPtr window)
    {
        RgnHandle region = TbNewRegion();
        TbGetWindowUpdateRegion(window, region);
        // The first call, without a buffer, only counts the rectangles; the second fills a vector
        // of that size.
        std::vector<Rect> rects(size_t(TbGetRegionRects(region, nullptr, 0)));
        TbGetRegionRects(region, rects.data(), int32_t(rects.size()));
        TbDisposeRegion(region);
        return rects;
    }

    // Takes coordinates local to the window, so (0, 0) is the top left pixel of its content
    // wherever the window stands.
    static bool UpdateContains(WindowPtr window, int16_t h, int16_t v)
    {
        RgnHandle region = TbNewRegion();
        TbGetWindowUpdateRegion(window, region);
        const bool inside = TbPointInRegion(Point{v, h}, region);
        TbDisposeRegion(region);
        return inside;
    }
};

TEST_F(TbWindowsTest, NewWindowsGoInFrontBehindOrAtTheBack)
{
    WindowPtr a = NewWindow(10, 30, 100, 80);
    WindowPtr b = NewWindow(20, 40, 100, 80);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ListOrder(), (std::vector<WindowPtr>{b, a}));
    const Rect bounds{50, 50, 60, 60};
    // The window argument names the one to go behind, and null means the back. From b, a this
    // gives b, a, back; placing the next one behind b then gives b, middle, a, back.
    WindowPtr back = TbNewColorWindow(nullptr, bounds, nullptr, true, kTbPlainBoxProc, nullptr, false, 7);
    WindowPtr middle = TbNewColorWindow(nullptr, bounds, nullptr, true, kTbPlainBoxProc, b, false, 8);
    EXPECT_EQ(ListOrder(), (std::vector<WindowPtr>{b, middle, a, back}));
    EXPECT_EQ(TbGetWindowRefCon(back), 7);

    // Selecting moves the window to the front of the list and takes the hilite from b.
    TbSelectWindow(back);
    EXPECT_EQ(ListOrder(), (std::vector<WindowPtr>{back, b, middle, a}));
    EXPECT_TRUE(TbIsWindowHilited(back));
    EXPECT_FALSE(TbIsWindowHilited(b)) << "only the front window is hilited";
    TbSendBehind(back, nullptr);
    EXPECT_EQ(ListOrder(), (std::vector<WindowPtr>{b, middle, a, back}));

    TbDisposeWindow(middle);
    EXPECT_EQ(ListOrder(), (std::vector<WindowPtr>{b, a, back}));
    TbDisposeWindow(middle);   // no longer a window: ignored
    EXPECT_EQ(ListOrder().size(), 3u);
}

TEST_F(TbWindowsTest, FrontWindowIsTheFirstVisibleOne)
{
    WindowPtr a = NewWindow(10, 30, 100, 80);
    WindowPtr hidden = NewWindow(20, 40, 100, 80, kTbDocumentProc, /*visible=*/false);
    // The list holds hidden windows too, so its head and the front window can differ.
    EXPECT_EQ(TbGetWindowList(), hidden);
    EXPECT_EQ(TbFrontWindow(), a);
    TbShowWindow(hidden);
    EXPECT_EQ(TbFrontWindow(), hidden);
    TbHideWindow(hidden);
    EXPECT_EQ(TbFrontWindow(), a);
    // Hiding the front window passes the hilite on to the next visible one.
    EXPECT_TRUE(TbIsWindowHilited(a));
}

// A help window shown in front floats there: the window under it stays the
// front, active one.
TEST_F(TbWindowsTest, AHelpWindowInFrontLeavesTheActiveWindowActive)
{
    WindowPtr a = NewWindow(10, 30, 100, 80);
    WindowPtr help = NewWindow(40, 60, 50, 20, kTbPlainBoxProc, /*visible=*/false);
    // The kind is set while the window is still hidden; shown as an ordinary window it would
    // become the front one and take the hilite from a.
    TbSetWindowKind(help, kTbHelpWindowKind);
    TbShowWindow(help);
    EXPECT_EQ(TbGetWindowList(), help);
    EXPECT_EQ(TbFrontWindow(), a);
    EXPECT_TRUE(TbIsWindowHilited(a));
    EXPECT_FALSE(TbIsWindowHilited(help));
    WindowPtr found = nullptr;
    // Vertical 65, horizontal 45 lies inside both windows. Hit testing goes by what is on top, so
    // it finds the help window although a stays active.
    EXPECT_EQ(TbFindWindow(Point{65, 45}, &found), kTbInContent);
    EXPECT_EQ(found, help);
}

TEST_F(TbWindowsTest, RefusesBoundsItCannotHold)
{
    // Bottom 5 lies above top 10, so no window is made and the list stays empty.
    EXPECT_EQ(TbNewColorWindow(nullptr, Rect{10, 10, 5, 50}, nullptr, true, 0, TbInFront(), false, 0), nullptr)
        << "reversed bounds";
    EXPECT_EQ(TbGetWindowList(), nullptr);
    WindowPtr empty = TbNewColorWindow(nullptr, Rect{10, 10, 10, 10}, nullptr, true, 0, TbInFront(), false, 0);
    ASSERT_NE(empty, nullptr) << "an empty content is a window";
    // Taking the width of -1 would put the right edge at 9; the call is ignored as a whole and it
    // stays at 10.
    TbSizeWindow(empty, -1, 5, true);
    EXPECT_EQ(TbGetWindowContentRect(empty).right, 10) << "a negative size changes nothing";
}

TEST_F(TbWindowsTest, FrameWidthsFollowTheDefinition)
{
    struct Case {
        int16_t procID;
        TbWindowFrameWidths expected;
        bool titled;
        bool zoom;
        bool grow;
    };
    const int16_t titled = kTbThickBorder + kTbTitleBarHeight;
    const Case cases[] = {
        {kTbDocumentProc, {titled, 3, 3, 3}, true, false, true},
        {kTbNoGrowDocumentProc, {titled, 3, 3, 3}, true, false, false},
        {kTbZoomDocumentProc, {titled, 3, 3, 3}, true, true, true},
        {kTbZoomNoGrowProc, {titled, 3, 3, 3}, true, true, false},
        {kTbMovableDialogProc, {titled, 3, 3, 3}, true, false, false},
        {kTbDialogBoxProc, {3, 3, 3, 3}, false, false, false},
        {kTbPlainBoxProc, {1, 1, 1, 1}, false, false, false},
        {kTbAltDialogBoxProc, {1, 1, 3, 3}, false, false, false},
        {kTbFloatingProc, {titled, 3, 3, 3}, true, false, false},
    };
    for (const Case& c : cases) {
        WindowPtr w = NewWindow(100, 100, 50, 40, c.procID);
        const TbWindowFrameWidths f = TbGetWindowFrameWidths(w);
        EXPECT_EQ(f.top, c.expected.top) << "procID " << c.procID;
        EXPECT_EQ(f.left, c.expected.left) << "procID " << c.procID;
        EXPECT_EQ(f.bottom, c.expected.bottom) << "procID " << c.procID;
        EXPECT_EQ(f.right, c.expected.right) << "procID " << c.procID;
        EXPECT_EQ(TbHasWindowTitleBar(w), c.titled) << "procID " << c.procID;
        EXPECT_EQ(TbHasWindowZoomBox(w), c.zoom) << "procID " << c.procID;
        EXPECT_EQ(TbHasWindowGrowBox(w), c.grow) << "procID " << c.procID;
        // NewWindow asks for a close box whatever the definition, so this shows that untitled
        // windows drop the request.
        EXPECT_EQ(TbGetWindowGoAwayFlag(w), c.titled) << "a close box needs a title bar";
        TbDisposeWindow(w);
    }
}

TEST_F(TbWindowsTest, FindWindowNamesEveryPart)
{
    TbSetMenuBarHeight(20);
    // Content (100, 100)-(300, 250): the structure starts 21 above and 3 left.
    WindowPtr back = NewWindow(100, 100, 200, 150);
    // A plain box in front covering the back window's lower left corner.
    WindowPtr front = NewWindow(80, 200, 60, 100, kTbPlainBoxProc);
    // Both boxes come in screen coordinates, so their corners serve directly as click points
    // below.
    const Rect goAway = TbGetWindowGoAwayRect(back);
    const Rect zoom = TbGetWindowZoomRect(back);
    ASSERT_LT(zoom.right, goAway.left) << "the zoom box sits left of the close box";
    struct Case {
        int16_t h;
        int16_t v;
        int16_t part;
        WindowPtr window;
    };
    // Right and bottom edges are exclusive: the content's last column is 299, the border takes 300
    // to 302, and 303 is desk. The grow box is the content's last 15 pixels each way, 285 to 299
    // by 235 to 249. The front box starts at column 80, so its one-pixel frame is column 79.
    const Case cases[] = {
        {5, 5, kTbInMenuBar, nullptr},
        {5, 500, kTbInDesk, nullptr},
        {150, 150, kTbInContent, back},
        {150, 90, kTbInDrag, back},                             // title bar
        {98, 150, kTbInDrag, back},                             // side border
        {goAway.left, goAway.top, kTbInGoAway, back},
        {int16_t(goAway.right - 1), int16_t(goAway.bottom - 1), kTbInGoAway, back},
        {zoom.left, zoom.top, kTbInZoomOut, back},
        {299, 249, kTbInGrow, back},                            // last pixel of the content
        {285, 235, kTbInGrow, back},                            // first pixel of the grow box
        {284, 235, kTbInContent, back},
        {110, 210, kTbInContent, front},                        // the front window hides the back one
        {79, 210, kTbInContent, front},                         // its one-pixel frame
        {301, 150, kTbInDrag, back},                            // right border
        {303, 150, kTbInDesk, nullptr},                         // just outside
    };
    for (const Case& c : cases) {
        // A pointer that is neither null nor a window shows that a miss really writes null. It is
        // only compared, never followed.
        WindowPtr found = reinterpret_cast<WindowPtr>(intptr_t(1));
        EXPECT_EQ(TbFindWindow(Point{c.v, c.h}, &found), c.part) << "at " << c.h << ", " << c.v;
        EXPECT_EQ(found, c.window) << "at " << c.h << ", " << c.v;
    }
    TbHideWindow(front);
    WindowPtr found = nullptr;
    // The point that found the front window in the table now reaches the back one.
    EXPECT_EQ(TbFindWindow(Point{210, 110}, &found), kTbInContent);
    EXPECT_EQ(found, back) << "hidden windows are not found";
}

TEST_F(TbWindowsTest, UpdateRegionsGrowWithInvalidationAndEmptyOnUpdate)
{
    WindowPtr w = NewWindow(10, 30, 100, 80);
    ASSERT_EQ(UpdateRects(w).size(), 1u);
    EXPECT_TRUE(UpdateContains(w, 0, 0));
    EXPECT_TRUE(UpdateContains(w, 99, 79));
    EXPECT_FALSE(UpdateContains(w, 100, 80)) << "a new window's whole content, no more";

    // The region is already empty between begin and end, not only once the update has ended.
    TbBeginUpdate(w);
    EXPECT_TRUE(UpdateRects(w).empty());
    TbEndUpdate(w);

    // TbInvalRect and TbValidRect take no window: they act on the current port, in its local
    // coordinates, so the port must be set first.
    TbSetPort(TbGetWindowPort(w));
    TbInvalRect(Rect{10, 10, 20, 20});
    TbInvalRect(Rect{15, 15, 30, 30});
    TbInvalRect(Rect{70, 90, 200, 200});   // cut to the content
    TbValidRect(Rect{10, 10, 12, 12});
    // (25, 12) lies within the bounds of the first two rectangles but in neither of them, so the
    // region must be their exact union and not a bounding box. (10, 10) was validated away, and
    // (12, 12) is the first pixel past that cut. (100, 75) and (95, 80) lie just beyond the 100 by
    // 80 content.
    const struct {
        int16_t h;
        int16_t v;
        bool inside;
    } probes[] = {{10, 10, false}, {12, 12, true}, {19, 19, true}, {25, 25, true}, {29, 29, true},
        {25, 12, false}, {95, 75, true}, {100, 75, false}, {95, 80, false}};
    for (const auto& p : probes)
        EXPECT_EQ(UpdateContains(w, p.h, p.v), p.inside) << p.h << ", " << p.v;

    // Widening from 100 to 120 adds columns 100 to 119, which have not been drawn yet.
    TbSizeWindow(w, 120, 80, /*update=*/true);
    EXPECT_TRUE(UpdateContains(w, 110, 5)) << "the gained strip is to be updated";
    // (95, 75) was still waiting for an update, but lies outside a content of 50 by 40.
    TbSizeWindow(w, 50, 40, /*update=*/true);
    EXPECT_FALSE(UpdateContains(w, 95, 75)) << "the update region follows the smaller content";
}

TEST_F(TbWindowsTest, LocalAndGlobalCoordinatesFollowTheCurrentPort)
{
    WindowPtr w = NewWindow(100, 50, 60, 40);
    // Vertical 70, horizontal 130. With the content's corner at left 100, top 50, the local point
    // is 130 - 100 = 30 across and 70 - 50 = 20 down.
    Point p{70, 130};
    TbGlobalToLocal(&p);
    EXPECT_EQ(p.h, 130) << "no window port: no change";
    TbSetPort(TbGetWindowPort(w));
    TbGlobalToLocal(&p);
    EXPECT_EQ(p.h, 30);
    EXPECT_EQ(p.v, 20);
    TbLocalToGlobal(&p);
    EXPECT_EQ(p.h, 130);
    EXPECT_EQ(p.v, 70);
    TbSetMouseLocation(Point{60, 110});
    Point mouse{};
    TbGetMouse(&mouse);
    EXPECT_EQ(mouse.h, 10) << "the mouse in the window's port";
    EXPECT_EQ(mouse.v, 10);
    // The mouse stays where it is on the screen and only the window's origin moves, so the same
    // location now reads 110 instead of 10.
    TbMoveWindow(w, 0, 0, false);
    TbGetMouse(&mouse);
    EXPECT_EQ(mouse.h, 110);
    EXPECT_EQ(TbGetPortWindow(TbGetWindowPort(w)), w);
    EXPECT_EQ(TbWindowFromNative(TbGetNativeWindow(w)), w);
    // An address that belongs to no window gives null.
    EXPECT_EQ(TbWindowFromNative(&mouse), nullptr);
}

TEST_F(TbWindowsTest, DesktopPortCoversTheScreenLessTheMenuBar)
{
    TbSetMenuBarHeight(20);
    GrafPtr desktop = TbGetWindowManagerPort();
    ASSERT_NE(desktop, nullptr);
    // The port itself spans the whole screen; it is the gray region below that leaves out the menu
    // bar's 20 rows.
    EXPECT_EQ(desktop->portRect.right, 800);
    EXPECT_EQ(desktop->portRect.bottom, 600);
    EXPECT_EQ(TbGetPortWindow(desktop), nullptr);
    const Rect gray = TbRegionBounds(TbGetGrayRegion());
    EXPECT_EQ(gray.top, 20);
    EXPECT_EQ(gray.bottom, 600);
    EXPECT_EQ(TbGetPortDC(desktop), nullptr) << "no display registered";
}

TEST_F(TbWindowsTest, TitlesAreCopiedPascalStrings)
{
    WindowPtr w = NewWindow(0, 0, 10, 10);
    unsigned char title[256] = {0};
    TbGetWindowTitle(w, title);
    ASSERT_EQ(title[0], 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), 5), "Notes");
    TbSetWindowTitle(w, reinterpret_cast<const unsigned char*>("\x00"));
    TbGetWindowTitle(w, title);
    EXPECT_EQ(title[0], 0);
}

// --- events of the window list ---

TEST_F(TbWindowsTest, ActivationsComeFirstThenPostedEventsThenUpdates)
{
    WindowPtr a = NewWindow(10, 30, 100, 80);
    // Posted after the window was made and yet delivered second: activations go ahead of the
    // queue, and updates come after it.
    TbPostEvent(kTbMouseDownEvent, 0);
    TbEventRecord event{};
    ASSERT_TRUE(TbGetNextEvent(kTbEveryEvent, &event));
    EXPECT_EQ(event.what, kTbActivateEvent);
    EXPECT_EQ(TbGetEventWindow(event), a);
    EXPECT_NE(event.modifiers & kTbActiveFlag, 0);
    ASSERT_TRUE(TbGetNextEvent(kTbEveryEvent, &event));
    EXPECT_EQ(event.what, kTbMouseDownEvent);
    ASSERT_TRUE(TbGetNextEvent(kTbEveryEvent, &event));
    EXPECT_EQ(event.what, kTbUpdateEvent);
    EXPECT_EQ(TbGetEventWindow(event), a);
    // Reading an update event does not use it up; it comes back until begin and end update have
    // emptied the window's region.
    ASSERT_TRUE(TbGetNextEvent(kTbEveryEvent, &event)) << "an update stays until the window is updated";
    TbBeginUpdate(a);
    TbEndUpdate(a);
    EXPECT_FALSE(TbGetNextEvent(kTbEveryEvent, &event));
    // When nothing is waiting the call returns false but still fills the record, with a null
    // event.
    EXPECT_EQ(event.what, kTbNullEvent);

    WindowPtr b = NewWindow(20, 40, 100, 80);
    // The mask lets only activations through. The change of front makes two, first off for a and
    // then on for b, and b's update stays waiting.
    ASSERT_TRUE(TbGetNextEvent(TbEventMaskOf(kTbActivateEvent), &event));
    EXPECT_EQ(TbGetEventWindow(event), a);
    EXPECT_EQ(event.modifiers & kTbActiveFlag, 0) << "the old front window is deactivated first";
    ASSERT_TRUE(TbGetNextEvent(TbEventMaskOf(kTbActivateEvent), &event));
    EXPECT_EQ(TbGetEventWindow(event), b);
    EXPECT_NE(event.modifiers & kTbActiveFlag, 0);
    TbDisposeWindow(b);
    TbDisposeWindow(a);
    // b was disposed of with its update still unread, so that event must have been dropped along
    // with the window.
    EXPECT_FALSE(TbGetNextEvent(kTbEveryEvent, &event)) << "a disposed window's events go with it";
}

TEST_F(TbWindowsTest, MasksFlushesAndTheQueueLimit)
{
    TbPostEvent(kTbKeyDownEvent, 'a');
    TbPostEvent(kTbMouseDownEvent, 0);
    TbPostEvent(kTbKeyUpEvent, 'a');
    TbEventRecord event{};
    // The mask makes the search pass over the older key-down without removing it.
    ASSERT_TRUE(TbEventAvail(TbEventMaskOf(kTbMouseDownEvent), &event));
    EXPECT_EQ(event.what, kTbMouseDownEvent);
    EXPECT_EQ(TbCountPostedEvents(), 3) << "looking leaves the event";
    // The first mask says what to remove, the second where to stop. The key-down goes, the
    // mouse-down ends the flush, and the key-up behind it survives although it matches the first
    // mask: two are left.
    TbFlushEvents(TbEventMaskOf(kTbKeyUpEvent) | TbEventMaskOf(kTbKeyDownEvent), TbEventMaskOf(kTbMouseDownEvent));
    EXPECT_EQ(TbCountPostedEvents(), 2) << "flushing stops at the mouse-down";
    ASSERT_TRUE(TbGetNextEvent(kTbEveryEvent, &event));
    EXPECT_EQ(event.what, kTbMouseDownEvent);

    TbResetEventQueue();
    // Five more than fit: messages 0 to 4 make room for the newest, so the first one read is 5.
    for (int32_t i = 0; i < kTbEventQueueCapacity + 5; ++i)
        TbPostEvent(kTbKeyDownEvent, uint32_t(i));
    EXPECT_EQ(TbCountPostedEvents(), kTbEventQueueCapacity);
    ASSERT_TRUE(TbGetNextEvent(kTbEveryEvent, &event));
    EXPECT_EQ(event.message, 5u) << "the oldest are dropped";
}

TEST_F(TbWindowsTest, WaitWithoutADisplayReturnsAtOnce)
{
    TbEventRecord event{};
    // The wait asked for is 600 ticks, ten seconds, but with no display to wait on the call ends
    // with a null event.
    EXPECT_FALSE(TbWaitNextEvent(kTbEveryEvent, &event, 600, nullptr));
    EXPECT_EQ(event.what, kTbNullEvent);
    TbPostQuitRequest();
    // A quit request arrives as a high-level event: the message holds its class, and the id is
    // read through TbHighLevelEventId.
    ASSERT_TRUE(TbWaitNextEvent(kTbHighLevelEventMask, &event, 600, nullptr));
    EXPECT_EQ(event.what, kTbHighLevelEvent);
    EXPECT_EQ(event.message, kTbAppleEventClass);
    EXPECT_EQ(TbHighLevelEventId(event), kTbQuitEventId);
}

} // namespace
