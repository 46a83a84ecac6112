// The toolbox windows on the headless frame: drawing through their ports,
// updates limited to the update region, compositing back to front, the
// parts found under the mouse, and dragging, growing and the close box
// driven by synthetic input. The golden image is
// tests/data/overlapping-windows.png; a mismatch beyond the tolerance
// writes the actual and a difference image into the build's test output.
#include "platform/display/HeadlessFrame.h"

#include "PngTestSupport.h"
#include "platform/display/DisplayPng.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeMessage.h"
#include "platform/native/NativeSystemColors.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbWindowTracking.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Pixels hold alpha, red, green and blue from the top byte down, while a DC's colour has red in
// its lowest byte. Fill therefore converts a pixel before it makes a brush.
constexpr uint32_t kBlue = 0xFF3060C0u;
constexpr uint32_t kYellow = 0xFFF0E060u;
constexpr uint32_t kGreen = 0xFF40A040u;

// The golden image may differ from a new rendering where font rendering
// changes the title's anti-aliased edges: a pixel counts as different when
// a channel moves by more than 48, and the drawing is
// the same on every run, so none may.
constexpr ImageTolerance kGoldenTolerance = kDrawingTolerance;

// The tracking calls under test run until the button is released, so a test posts the whole
// gesture first. TakePress then removes only the press, and the tracking call reads the moves and
// the release that remain.
class WindowCompositingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TbResetInputState();
        TbResetEventQueue();
        // Without a menu bar a window can be placed at the very top of the screen, as the overlap
        // test does when it moves one to (0, 0).
        TbSetMenuBarHeight(0);
        fFrame = HeadlessFrame::Open(320, 240);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
    }
    void TearDown() override
    {
        TbDisposeAllWindows();
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
        // A test may have made a window's port the current one. That window is disposed by now, so
        // the port must not stay current for the next test.
        TbSetPort(nullptr);
    }

    static WindowPtr NewWindow(const char* title, int16_t left, int16_t top, int16_t width, int16_t height,
        int16_t procID)
    {
        // The length byte limits a title to 255 bytes; the zeroed buffer also serves the empty
        // titles.
        unsigned char pascal[256] = {0};
        pascal[0] = uint8_t(std::strlen(title));
        std::memcpy(pascal + 1, title, pascal[0]);
        // A Rect runs top, left, bottom, right, unlike this helper's parameters: left 20, top 40,
        // width 160 and height 100 become {40, 20, 140, 180}. The bounds are those of the content,
        // so the title bar and frame lie outside them.
        const Rect bounds{top, left, int16_t(top + height), int16_t(left + width)};
        return TbNewColorWindow(nullptr, bounds, pascal, true, procID, TbInFront(), true, 0);
    }

    // Fills the window's whole content as an update would: only the update
    // region is painted.
    static void UpdateWith(WindowPtr window, uint32_t pixel)
    {
        // TbEndUpdate both lifts the limit and empties the update region, so a second call without
        // a new invalidation would paint nothing.
        TbBeginUpdate(window);
        Fill(window, pixel);
        TbEndUpdate(window);
    }

    // Sets no limit of its own: called outside an update it would paint the whole port. The
    // rectangle is in the port's local coordinates.
    static void Fill(WindowPtr window, uint32_t pixel)
    {
        NativeDCRef dc = TbGetPortDC(TbGetWindowPort(window));
        // A failed ASSERT returns from this helper only; the calling test goes on with the window
        // unpainted.
        ASSERT_NE(dc, nullptr);
        const Rect r = TbGetWindowPort(window)->portRect;
        NativeBrushRef brush = NativeBrushCreateSolid(NativePixelToColor(pixel));
        // The region and the brush belong to this function and are deleted once the fill is done.
        NativeRegionRef region = NativeRegionCreateRect(r.left, r.top, r.right, r.bottom);
        NativeDCFillRegion(dc, region, brush);
        NativeRegionDelete(region);
        NativeBrushDelete(brush);
    }

    uint32_t ScreenPixel(int32_t x, int32_t y)
    {
        // Refreshing only when the frame asks for it makes the read show the current composition
        // without needless presents.
        if (fFrame->NeedsRefresh())
            fFrame->Refresh();
        return NativeBitmapGetPixel(fFrame->Surface(), x, y);
    }

    // Posts a press at the start, moves by steps and a release at the end.
    void PostDrag(int32_t h, int32_t v, int32_t dh, int32_t dv)
    {
        // The middle point uses integer division: a drag from (40, 30) by (60, 45) passes (70, 52)
        // and ends at (100, 75). A drag by zero posts its events at one point.
        fFrame->PostMouseButton(h, v, true);
        fFrame->PostMouseMove(h + dh / 2, v + dv / 2);
        fFrame->PostMouseMove(h + dh, v + dv);
        fFrame->PostMouseButton(h + dh, v + dv, false);
    }

    // Takes the press the display posted; its part and window.
    int16_t TakePress(WindowPtr* window, Point* where)
    {
        TbEventRecord event{};
        // EXPECT is used because ASSERT cannot return from a function that has a value to give.
        EXPECT_TRUE(TbWaitNextEvent(TbEventMaskOf(kTbMouseDownEvent), &event, 60, nullptr));
        *where = event.where;
        return TbFindWindow(event.where, window);
    }

    std::unique_ptr<HeadlessFrame> fFrame;
};

TEST_F(WindowCompositingTest, OverlappingWindowsShowBackToFrontWithUpdatesLimitedToTheirRegion)
{
    // The contents overlap from x 120 to 180 and y 90 to 140, so (150, 120) belongs to both
    // windows and shows whichever is in front.
    WindowPtr back = NewWindow("Back", 20, 40, 160, 100, kTbDocumentProc);
    WindowPtr front = NewWindow("Front", 120, 90, 120, 80, kTbPlainBoxProc);
    UpdateWith(back, kBlue);
    UpdateWith(front, kYellow);
    EXPECT_EQ(ScreenPixel(30, 50), kBlue);
    EXPECT_EQ(ScreenPixel(150, 120), kYellow) << "the front window covers the back one";
    EXPECT_EQ(ScreenPixel(300, 230), NativeColorToPixel(NativeSystemColor(kSysColorAppWorkspace)));
    // This point is one pixel outside the front window's content but inside the back one's, so the
    // frame must have been drawn over blue.
    EXPECT_EQ(ScreenPixel(119, 89), NativeColorToPixel(NativeSystemColor(kSysColorWindowFrame)))
        << "the plain box's one-pixel frame";

    // Only the invalidated square takes the green paint of the next update.
    TbSetPort(TbGetWindowPort(back));
    // Invalidation works on the current port in local coordinates, hence the TbSetPort before it.
    // The square covers 30 to 50 across and 50 to 70 down on the screen; the green point is (35,
    // 55) and the blue one (55, 55).
    TbInvalRect(Rect{10, 10, 30, 30});
    UpdateWith(back, kGreen);
    EXPECT_EQ(ScreenPixel(20 + 15, 40 + 15), kGreen);
    EXPECT_EQ(ScreenPixel(20 + 35, 40 + 15), kBlue) << "outside the update region";
    NativeDCRef dc = TbGetPortDC(TbGetWindowPort(back));
    EXPECT_EQ(NativeDCGetPixel(dc, 35, 15), NativePixelToColor(kBlue)) << "the limit ends with the update";

    // Bringing the back window forward shows its retained pixels over the other.
    TbSelectWindow(back);
    // Nothing repaints the window between the selection and this read, so the blue can only come
    // from its kept pixels.
    EXPECT_EQ(ScreenPixel(150, 120), kBlue);
    TbHideWindow(back);
    EXPECT_EQ(ScreenPixel(150, 120), kYellow);
    TbMoveWindow(front, 0, 0, false);
    EXPECT_EQ(ScreenPixel(5, 5), kYellow);
    // The front window now covers only x 0 to 120 and y 0 to 80, and the back one is hidden, so
    // the desktop shows here.
    EXPECT_EQ(ScreenPixel(150, 120), NativeColorToPixel(NativeSystemColor(kSysColorAppWorkspace)));
}

TEST_F(WindowCompositingTest, ActiveTitleBarsUseTheActiveCaptionColour)
{
    // Empty titles keep text out of the captions. The window made last is the active one, so the
    // second starts active.
    WindowPtr first = NewWindow("", 10, 30, 100, 60, kTbNoGrowDocumentProc);
    WindowPtr second = NewWindow("", 150, 30, 100, 60, kTbNoGrowDocumentProc);
    const uint32_t active = NativeColorToPixel(NativeSystemColor(kSysColorActiveCaption));
    const uint32_t inactive = NativeColorToPixel(NativeSystemColor(kSysColorInactiveCaption));
    // A point of each caption left of the boxes.
    EXPECT_EQ(ScreenPixel(20, 20), inactive);
    EXPECT_EQ(ScreenPixel(160, 20), active);
    TbSelectWindow(first);
    EXPECT_EQ(ScreenPixel(20, 20), active);
    EXPECT_EQ(ScreenPixel(160, 20), inactive);
    (void)second;
}

TEST_F(WindowCompositingTest, DraggingTheTitleBarMovesTheWindowWithAnOutline)
{
    WindowPtr back = NewWindow("Back", 20, 40, 100, 60, kTbDocumentProc);
    WindowPtr front = NewWindow("Front", 150, 60, 100, 60, kTbDocumentProc);
    // Taken before the drag, so that the presents made during it can be told from earlier ones.
    const int32_t presentsBefore = fFrame->PresentCount();
    PostDrag(40, 30, 60, 45);   // in the back window's title bar
    WindowPtr window = nullptr;
    Point where{};
    ASSERT_EQ(TakePress(&window, &where), kTbInDrag);
    ASSERT_EQ(window, back);
    // The content moves by the whole distance of the drag: 20 + 60 gives 80 and 40 + 45 gives 85.
    TbDragWindow(window, where, TbRegionBounds(TbGetGrayRegion()));
    const Rect content = TbGetWindowContentRect(back);
    EXPECT_EQ(content.left, 80);
    EXPECT_EQ(content.top, 85);
    EXPECT_EQ(TbFrontWindow(), back) << "a drag brings the window forward";
    // A single present could be just the final position; more than one shows that something was
    // presented on the way.
    EXPECT_GT(fFrame->PresentCount(), presentsBefore + 1) << "the outline was shown while dragging";
    EXPECT_EQ(fFrame->CountPendingInput(), 0);
    TbEventRecord event{};
    EXPECT_FALSE(TbEventAvail(TbEventMaskOf(kTbMouseUpEvent), &event)) << "the release was taken";

    // Released outside the limits: the window stays.
    PostDrag(100, 70, 200, 0);
    ASSERT_EQ(TakePress(&window, &where), kTbInDrag);
    // The limits end at x 200, since the Rect's last value is its right edge, and the release
    // comes at x 300.
    TbDragWindow(window, where, Rect{0, 0, 240, 200});
    EXPECT_EQ(TbGetWindowContentRect(back).left, 80);

    // Ctrl held: dragged without coming forward.
    TbSelectWindow(front);
    // The key goes down before the press and stays down for the whole drag; TearDown's reset of
    // the input state lets it go.
    fFrame->PostKey(kNativeKeyControl, true);
    PostDrag(100, 70, -10, 0);
    ASSERT_EQ(TakePress(&window, &where), kTbInDrag);
    ASSERT_EQ(window, back);
    TbDragWindow(window, where, TbRegionBounds(TbGetGrayRegion()));
    EXPECT_EQ(TbGetWindowContentRect(back).left, 70);
    // The front window was selected before the drag, so it must still be in front although the
    // back one moved from 80 to 70.
    EXPECT_EQ(TbFrontWindow(), front);
}

TEST_F(WindowCompositingTest, GrowingFollowsTheGrowBoxWithinTheLimits)
{
    WindowPtr window = NewWindow("Grow", 20, 40, 100, 60, kTbDocumentProc);
    PostDrag(115, 95, 40, 25);   // the content ends at (120, 100)
    WindowPtr found = nullptr;
    Point where{};
    ASSERT_EQ(TakePress(&found, &where), kTbInGrow);
    // The limits are not a place on the screen: top and left are the smallest height and width,
    // bottom and right the largest.
    const int32_t size = TbGrowWindow(found, where, Rect{50, 80, 1000, 1000});
    // The result packs the width in the low 16 bits and the height in the high ones: 100 + 40
    // gives 140 and 60 + 25 gives 85.
    EXPECT_EQ(size & 0xFFFF, 140);
    EXPECT_EQ(size >> 16, 85);
    // Growing only reports the new size; the window changes when the caller applies it.
    TbSizeWindow(window, int16_t(size & 0xFFFF), int16_t(size >> 16), true);
    EXPECT_EQ(TbGetWindowContentRect(window).right, 160);

    // The corner is now at (160, 125), so the press is again five pixels inside it. The sizes
    // asked for would be negative and are held at the minimum.
    PostDrag(155, 120, -500, -500);
    ASSERT_EQ(TakePress(&found, &where), kTbInGrow);
    const int32_t smallest = TbGrowWindow(found, where, Rect{50, 80, 1000, 1000});
    EXPECT_EQ(smallest & 0xFFFF, 80) << "the smallest width";
    EXPECT_EQ(smallest >> 16, 50) << "the smallest height";

    PostDrag(155, 120, 0, 0);
    ASSERT_EQ(TakePress(&found, &where), kTbInGrow);
    // Zero means that the size did not change, so a caller must not pass it on as a size.
    EXPECT_EQ(TbGrowWindow(found, where, Rect{50, 80, 1000, 1000}), 0) << "unchanged";
}

TEST_F(WindowCompositingTest, CloseAndZoomBoxesCountOnlyWhenReleasedInside)
{
    WindowPtr window = NewWindow("Boxes", 20, 40, 150, 60, kTbZoomDocumentProc);
    // The box rectangles are in screen coordinates and can be used directly for posting the mouse.
    const Rect goAway = TbGetWindowGoAwayRect(window);
    const Rect zoom = TbGetWindowZoomRect(window);
    PostDrag(goAway.left + 3, goAway.top + 3, 1, 1);
    WindowPtr found = nullptr;
    Point where{};
    ASSERT_EQ(TakePress(&found, &where), kTbInGoAway);
    EXPECT_TRUE(TbTrackGoAway(found, where));
    // The press is inside the box, but the release comes 40 pixels lower, which cancels the close.
    PostDrag(goAway.left + 3, goAway.top + 3, 0, 40);
    ASSERT_EQ(TakePress(&found, &where), kTbInGoAway);
    EXPECT_FALSE(TbTrackGoAway(found, where)) << "released outside";
    PostDrag(zoom.left + 3, zoom.top + 3, 2, 2);
    ASSERT_EQ(TakePress(&found, &where), kTbInZoomOut);
    EXPECT_TRUE(TbTrackBox(found, where, kTbInZoomOut));
    // No press is posted for this call: a part that is not a zoom box is refused without any
    // tracking.
    EXPECT_FALSE(TbTrackBox(found, where, kTbInGoAway)) << "not a zoom part";
}

TEST_F(WindowCompositingTest, DesktopPortDrawsOverAllWindows)
{
    WindowPtr window = NewWindow("Under", 20, 40, 100, 60, kTbPlainBoxProc);
    UpdateWith(window, kBlue);
    // The blue window must be composited first; a later refresh could cover the pixel drawn
    // straight on the desktop.
    fFrame->Refresh();
    NativeDCRef desktop = TbGetPortDC(TbGetWindowManagerPort());
    ASSERT_NE(desktop, nullptr);
    NativeDCSetPixel(desktop, 50, 60, 0x0000FF);
    // The surface is read directly, since ScreenPixel might refresh. The colour 0x0000FF has red
    // in its low byte and comes back as the opaque red pixel.
    EXPECT_EQ(NativeBitmapGetPixel(fFrame->Surface(), 50, 60), 0xFFFF0000u);
}

TEST_F(WindowCompositingTest, LosingTheDisplayMakesTheWholeContentToBeUpdated)
{
    WindowPtr window = NewWindow("Kept", 20, 40, 100, 60, kTbPlainBoxProc);
    UpdateWith(window, kBlue);
    RgnHandle update = TbNewRegion();
    TbGetWindowUpdateRegion(window, update);
    // The update has just painted everything, so anything in the region later comes from losing
    // the surface.
    EXPECT_TRUE(TbIsEmptyRegion(update));
    fFrame->Uninstall();
    EXPECT_EQ(TbGetWindowSurface(window), nullptr);
    TbGetWindowUpdateRegion(window, update);
    // The region is in local coordinates: its right edge is the content's width of 100, not the
    // screen position 120.
    EXPECT_EQ(TbRegionBounds(update).right, 100) << "the pixels went with the surface";
    fFrame->Install();
    // With the whole content in the update region, this one update repaints the window on its new
    // surface.
    UpdateWith(window, kGreen);
    EXPECT_EQ(ScreenPixel(60, 70), kGreen);
    TbDisposeRegion(update);
}

TEST_F(WindowCompositingTest, SceneMatchesTheGoldenImage)
{
    // The scene gives each window a different kind of frame, so one image covers them all along
    // with their overlaps.
    WindowPtr back = NewWindow("Documents", 12, 34, 170, 110, kTbZoomDocumentProc);
    WindowPtr dialog = NewWindow("", 200, 20, 100, 70, kTbDialogBoxProc);
    WindowPtr alert = NewWindow("", 210, 150, 90, 60, kTbAltDialogBoxProc);
    WindowPtr front = NewWindow("Front", 100, 100, 130, 90, kTbMovableDialogProc);
    UpdateWith(back, kBlue);
    UpdateWith(dialog, 0xFFE0E0E0u);
    UpdateWith(alert, kYellow);
    UpdateWith(front, 0xFFFFFFFFu);
    NativeDCRef dc = TbGetPortDC(TbGetWindowPort(front));
    NativeDCSelectBrush(dc, NativeStockBrush(NativeStockBrushKind::kGray));
    NativeDCEllipse(dc, 10, 10, 70, 60);
    NativeDCRectangle(dc, 80, 20, 120, 80);
    // The shapes were drawn after the update had ended, straight through the port's DC, so the
    // window is reported as drawn before the refresh.
    TbWindowDrawn(front);
    fFrame->Refresh();

    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/overlapping-windows.png";
    PngImage expected;
    if (!LoadPng(golden, &expected)) {
        // With no image to compare against, the rendering is still written out, so that it can be
        // looked at, and the test fails.
        const std::string written = WriteMismatch(fFrame->Surface(), expected, kGoldenTolerance.channelDelta,
            KQ_TEST_OUTPUT_DIR, "overlapping-windows");
        FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
    }
    const ImageComparison comparison = CompareWithImage(fFrame->Surface(), expected, kGoldenTolerance.channelDelta);
    if (!comparison.Within(kGoldenTolerance)) {
        // The same channel limit is passed as in the comparison, so both judge a pixel by one
        // measure.
        const std::string written = WriteMismatch(fFrame->Surface(), expected, kGoldenTolerance.channelDelta,
            KQ_TEST_OUTPUT_DIR, "overlapping-windows");
        ADD_FAILURE() << comparison.differing << " of " << comparison.total
                      << " pixels differ (size matches: " << comparison.sameSize << "); see " << written;
    }
}

// A window with a grow box shows it over its content's corner, whatever
// the content drew there; one without shows its content to the corner. The
// screen against tests/data/grow-box.png: the box is 225 of the 76800
// pixels, and none may differ.
TEST_F(WindowCompositingTest, AResizableWindowShowsItsGrowBoxOverItsContent)
{
    constexpr ImageTolerance kBoxTolerance = kDrawingTolerance;
    WindowPtr resizable = NewWindow("Grows", 20, 40, 120, 80, kTbDocumentProc);
    // The fixed window has the same size and paint, so a difference at the corner can only come
    // from the grow box.
    WindowPtr fixed = NewWindow("Fixed", 170, 40, 120, 80, kTbNoGrowDocumentProc);
    UpdateWith(resizable, kBlue);
    UpdateWith(fixed, kBlue);
    fFrame->Refresh();
    const Rect box = TbGetWindowGrowRect(resizable);
    EXPECT_EQ(box.right - box.left, kTbGrowBoxSize);
    // The blue paint reached this corner too, so another colour here means that the box was laid
    // over the content.
    EXPECT_NE(ScreenPixel(box.right - 2, box.bottom - 2), kBlue) << "the grip's ridges";
    const Rect fixedContent = TbGetWindowContentRect(fixed);
    EXPECT_EQ(ScreenPixel(fixedContent.right - 2, fixedContent.bottom - 2), kBlue);
    const std::string mismatch = CompareWithGolden(fFrame->Surface(), std::string(KQ_TEST_DATA_DIR) + "/grow-box.png",
        KQ_TEST_OUTPUT_DIR, "grow-box", kBoxTolerance);
    // The comparison answers with an empty string when the images agree, and otherwise with the
    // text to report.
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

} // namespace
