// The frame's geometry: moving and resizing with their invalidations, the
// window origins of a subtree (also under a scroller), containment and
// overlap, and the conversions between local, window, top-window and
// screen coordinates.
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/graphics/VPoint.h"

#include "platform/native/NativeMessage.h"
#include "platform/toolbox/TbEvents.h"

namespace frametest {

namespace VFrameLayoutTest_local {
namespace {

using VFrameLayoutTest = FrameTest;

// A view whose content is scrolled by a fixed amount.
class ScrollerView : public VView {
public:
    // The bounds place the scroller in its parent as for any view. The scroll amounts concern its
    // children alone: they are subtracted from the children's window origins.
    ScrollerView(VView* parent, const VShape* bounds, int32_t scrollX, int32_t scrollY)
        : VView(parent, bounds)
        , fScrollX(scrollX)
        , fScrollY(scrollY)
    {
    }
    bool IsScroller() const override { return true; }
    void GetScrollPosition(int32_t* x, int32_t* y) const override
    {
        *x = fScrollX;
        *y = fScrollY;
    }

    int32_t fScrollX;
    int32_t fScrollY;
};

// Returns the window origin as a pair, so that both coordinates are compared, and printed on
// failure, in one expectation.
std::pair<int32_t, int32_t> OriginOf(const VFrame& frame)
{
    int32_t x = 0, y = 0;
    frame.GetWindowOrigin(&x, &y);
    return {x, y};
}

TEST_F(VFrameLayoutTest, MovingInvalidatesTheOldAndTheNewPlace)
{
    // Frames on the stack are declared after their parent throughout these tests. They are then
    // destroyed first and leave the parent's list, whereas a parent destroyed earlier would try to
    // delete them itself.
    TestRoot root(16, 12, &fLog);
    VFrame frame(&root, Bounds(VRect(1, 1, 3, 2)));
    struct Row {
        int32_t x, y;
        int16_t redraw;
        bool invalidates;
    };
    const Row rows[] = {
        {1, 1, kInvalidateLater, false},   // unchanged: nothing at all
        {5, 6, kInvalidateNone, false},    // moved without redraw
        {9, 2, kInvalidateLater, true},
    };
    for (const Row& row : rows) {
        // The old origin must be read before the move, as it is half of the expected region. The
        // frame is not put back between rows, so each row starts where the previous one left it.
        const auto before = OriginOf(frame);
        fWindow.Clear();
        frame.MoveTo(row.x, row.y, row.redraw);
        EXPECT_EQ(OriginOf(frame), std::make_pair(row.x, row.y)) << "row " << (&row - rows);
        if (!row.invalidates) {
            EXPECT_EQ(fWindow.calls, 0) << "row " << (&row - rows);
            continue;
        }
        // For the last row this joins the 3 by 2 rectangle at (5, 6), left behind by the second
        // row, with the one at (9, 2). They do not meet, so an invalidation of just one place
        // would not match.
        VRegion expected(before.first, before.second, 3, 2);
        expected.UnionWithRect(row.x, row.y, 3, 2);
        EXPECT_EQ(Area(fWindow.invalidated), Area(expected)) << "row " << (&row - rows);
    }
}

TEST_F(VFrameLayoutTest, MovingAViewCarriesItsSubtreesOrigins)
{
    TestRoot root(16, 12, &fLog);
    VView outer(&root, Bounds(VRect(1, 1, 10, 10)));
    VView inner(&outer, Bounds(VRect(2, 3, 5, 5)));
    VFrame leaf(&inner, Bounds(VRect(1, 1, 1, 1)));
    // The origins add up along the chain: 1 + 2 + 1 = 4 across and 1 + 3 + 1 = 5 down.
    EXPECT_EQ(OriginOf(leaf), std::make_pair(4, 5));
    // The origins are stored per frame, so the move has to pass on to the whole subtree: inner
    // goes to (4 + 2, 0 + 3) and leaf one further on each axis.
    outer.MoveTo(4, 0, kInvalidateNone);
    EXPECT_EQ(OriginOf(inner), std::make_pair(6, 3));
    EXPECT_EQ(OriginOf(leaf), std::make_pair(7, 4));
}

TEST_F(VFrameLayoutTest, AMovedRootLiesAtTheWindowsOrigin)
{
    VFrame lone(nullptr, Bounds(VRect(7, 5, 3, 3)));
    // Before this move the window origin of lone is the (7, 5) of its bounds. Moving a frame
    // without a parent stores the new position but sets the window origin to zero.
    lone.MoveTo(2, 2, kInvalidateLater);
    int32_t x = 0, y = 0;
    lone.GetPosition(&x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(OriginOf(lone), std::make_pair(0, 0));
    lone.UpdateWindowOrigin(false);
    EXPECT_EQ(OriginOf(lone), std::make_pair(0, 0)) << "without parent the origin stays";
}

TEST_F(VFrameLayoutTest, FrameIsInTheParentAndBoundsAtTheFramesOwnCorner)
{
    TestRoot root(16, 12, &fLog);
    VView view(&root, Bounds(VRect(3, 2, 10, 8)));
    VFrame frame(&view, Bounds(VRect(4, 1, 5, 2)));
    // In the window the frame now lies at (3 + 6, 2 + 3) = (9, 5). Frame must not report that, but
    // the bare position within view.
    frame.MoveTo(6, 3, kInvalidateNone);
    frame.Resize(4, 7, kInvalidateNone);
    const VRect place = frame.Frame();
    EXPECT_EQ(place.X(), 6) << "the position in the parent, not in the window";
    EXPECT_EQ(place.Y(), 3);
    EXPECT_EQ(place.Width(), 4);
    EXPECT_EQ(place.Height(), 7);
    const VRect own = frame.Bounds();
    EXPECT_EQ(own.X(), 0);
    EXPECT_EQ(own.Y(), 0);
    EXPECT_EQ(own.Width(), 4);
    EXPECT_EQ(own.Height(), 7);
}

TEST_F(VFrameLayoutTest, ChildrenOfAScrollerLieAtTheirPositionLessTheScroll)
{
    TestRoot root(16, 12, &fLog);
    ScrollerView scroller(&root, Bounds(VRect(2, 2, 10, 8)), 3, 1);
    VView content(&scroller, Bounds(VRect(4, 4, 6, 6)));
    VFrame leaf(&content, Bounds(VRect(1, 0, 1, 1)));
    EXPECT_EQ(OriginOf(content), std::make_pair(6, 6)) << "the constructor does not subtract the scroll";
    // Recomputes the origins below the scroller, now less the scroll: content goes from (6, 6) to
    // (2 + 4 - 3, 2 + 4 - 1) = (3, 5). Until something triggers this, children made under a
    // scroller keep the unscrolled origin.
    scroller.UpdateWindowOrigin(false);
    EXPECT_EQ(OriginOf(content), std::make_pair(3, 5));
    EXPECT_EQ(OriginOf(leaf), std::make_pair(4, 5)) << "the content is no scroller";
    // A move of the child takes the scroll into account by itself, without another update from the
    // scroller: 2 + 5 - 3 = 4 and 2 + 4 - 1 = 5.
    content.MoveTo(5, 4, kInvalidateNone);
    EXPECT_EQ(OriginOf(content), std::make_pair(4, 5));
}

TEST_F(VFrameLayoutTest, ResizingInvalidatesOnlyAShownFrameThatChanges)
{
    TestRoot root(16, 12, &fLog);
    VFrame frame(&root, Bounds(VRect(2, 2, 3, 3)));
    fWindow.Clear();
    frame.Resize(3, 3, kInvalidateLater);
    EXPECT_EQ(fWindow.calls, 0) << "unchanged";

    frame.Resize(5, 2, kInvalidateLater);
    // The frame grows in width and shrinks in height, so neither rectangle covers the other. The
    // union is an L shape of 9 + 10 - 6 = 13 pixels: the vacated bottom row has to be redrawn as
    // well as the new columns.
    VRegion expected(2, 2, 3, 3);
    expected.UnionWithRect(2, 2, 5, 2);
    EXPECT_EQ(Area(fWindow.invalidated), Area(expected));
    EXPECT_EQ(frame.GetWidth(), 5);
    EXPECT_EQ(frame.GetHeight(), 2);

    fWindow.Clear();
    frame.Resize(1, 1, kInvalidateNone);
    EXPECT_EQ(fWindow.calls, 0) << "mode 0";
    frame.SetVisible(false);
    // Hiding a shown frame invalidates its place, so the record is cleared again before the resize
    // is measured.
    fWindow.Clear();
    frame.Resize(4, 4, kInvalidateLater);
    EXPECT_EQ(fWindow.calls, 0) << "not shown";
    EXPECT_EQ(frame.GetWidth(), 4);
}

TEST_F(VFrameLayoutTest, PointsOnTheRightOrBottomEdgeAreOutside)
{
    // The frame covers 10 to 13 across and 20 to 22 down in its parent, which is 0 to 3 and 0 to 2
    // in its own coordinates. Each row asks both questions of the same point, so mixing up the two
    // systems fails at once.
    VFrame frame(nullptr, Bounds(VRect(10, 20, 4, 3)));
    struct Row {
        int32_t x, y;
        bool local;    // ContainsLocalPoint
        bool parent;   // ContainsPoint
    };
    const Row rows[] = {
        {0, 0, true, false},
        {3, 2, true, false},
        {4, 2, false, false},
        {3, 3, false, false},
        {-1, 0, false, false},
        {10, 20, false, true},
        {13, 22, false, true},
        {14, 22, false, false},
        {13, 23, false, false},
        {9, 21, false, false},
    };
    for (const Row& row : rows) {
        const VPoint point(row.x, row.y);
        EXPECT_EQ(frame.ContainsLocalPoint(point), row.local) << "row " << (&row - rows);
        EXPECT_EQ(frame.ContainsPoint(point), row.parent) << "row " << (&row - rows);
    }
}

TEST_F(VFrameLayoutTest, TouchingFramesOverlap)
{
    // The two frames have different parents, so their positions are comparable only in window
    // coordinates. There a spans 5 to 15 on both axes, as holder adds its own (5, 5).
    TestRoot root(40, 40, &fLog);
    VView holder(&root, Bounds(VRect(5, 5, 30, 30)));
    VFrame a(&holder, Bounds(VRect(0, 0, 10, 10)));
    struct Row {
        VRect b;          // in the root
        bool expected;
    };
    // Edges are compared inclusively: a left edge at 15 equals the right edge of a and counts,
    // while 16 does not. This is looser than the containment test, where the right and bottom
    // edges are outside.
    const Row rows[] = {
        {VRect(15, 5, 5, 5), true},    // touches a's right edge
        {VRect(5, 15, 5, 5), true},    // touches its bottom edge
        {VRect(16, 5, 5, 5), false},
        {VRect(5, 16, 5, 5), false},
        {VRect(0, 0, 4, 4), false},
        {VRect(0, 0, 5, 5), true},     // touches its top-left corner
        {VRect(8, 8, 2, 2), true},     // inside
    };
    for (const Row& row : rows) {
        VFrame b(&root, &row.b);
        EXPECT_EQ(a.Overlaps(b), row.expected) << "row " << (&row - rows);
        // Asked both ways round, because the answer must not depend on which frame does the
        // comparing.
        EXPECT_EQ(b.Overlaps(a), row.expected) << "row " << (&row - rows);
    }
}

TEST_F(VFrameLayoutTest, PointsConvertBetweenFramesThroughTheirOrigins)
{
    // The window origins used below are (3, 4) for inLeft and (20, 5) for right. A conversion adds
    // the origin of the source and subtracts that of the target.
    TestRoot root(40, 40, &fLog);
    VView left(&root, Bounds(VRect(2, 3, 10, 10)));
    VFrame inLeft(&left, Bounds(VRect(1, 1, 4, 4)));
    VFrame right(&root, Bounds(VRect(20, 5, 10, 10)));

    VPoint point(2, 2);
    // The point is converted in place to (-15, 1). Coordinates outside the target frame are kept
    // rather than clipped, so the call back below can restore (2, 2) exactly.
    inLeft.ConvertPointTo(&right, point);
    EXPECT_EQ(point.X(), 2 + 3 - 20);
    EXPECT_EQ(point.Y(), 2 + 4 - 5);
    right.ConvertPointTo(&inLeft, point);
    EXPECT_EQ(point.X(), 2) << "and back";
    EXPECT_EQ(point.Y(), 2);

    // A null target stands for the screen. Here just the window origin of the source is added: 2 +
    // 3 and 2 + 4.
    inLeft.ConvertPointTo(nullptr, point);
    EXPECT_EQ(point.X(), 5) << "global: the headless client area lies at the screen's origin";
    EXPECT_EQ(point.Y(), 6);

    VRect shape(1, 1, 7, 8);
    inLeft.ConvertShapeTo(&right, shape);
    EXPECT_EQ(shape.X(), 1 + 3 - 20);
    EXPECT_EQ(shape.Y(), 1 + 4 - 5);
    EXPECT_EQ(shape.Width(), 7) << "only the position moves";
}

// The client area at (100, 50) on the screen, its port's corner at (4, 2),
// inside a top-level window 30 pixels down with a 20-pixel menu bar.
struct ScreenOrigins final : NativeWindowOrigins {
    // Returning true marks the two values as filled in. They differ from each other so that
    // swapped axes would be noticed.
    bool ClientOrigin(void*, int32_t* h, int32_t* v) override
    {
        *h = 100;
        *v = 50;
        return true;
    }
};

struct ScreenPlace final : FrameNativeWindowOverlay {
    using FrameNativeWindowOverlay::FrameNativeWindowOverlay;
    // The port corner is the local coordinate shown at the top-left of the client area, so it is
    // subtracted when going from window to screen coordinates.
    bool PortCorner(void*, int32_t* x, int32_t* y) override
    {
        *x = 4;
        *y = 2;
        return true;
    }
    bool OriginInTopWindow(void*, int32_t* x, int32_t* y) override
    {
        *x = 0;
        *y = 30 + 20;
        return true;
    }
};

TEST_F(VFrameLayoutTest, GlobalAndTopWindowOriginsGoThroughTheNativeWindow)
{
    // Made before the frames, which may invalidate through it as they go.
    ScreenPlace place(CurrentFrameNativeWindow());
    SetFrameNativeWindow(place);
    TestRoot root(40, 40, &fLog);
    VFrame frame(&root, Bounds(VRect(6, 7, 4, 4)));
    ScreenOrigins origins;
    // This must be in place before the first GetGlobalOrigin. The expected x is 6 + 100 - 4 = 102
    // and the expected y is 7 + 50 - 2 = 55.
    SetNativeWindowOrigins(origins);

    int32_t x = 0, y = 0;
    frame.GetGlobalOrigin(&x, &y);
    EXPECT_EQ(x, 6 + 100 - 4);
    EXPECT_EQ(y, 7 + 50 - 2);
    // The offset within the top window replaces the screen offset here, and the port corner plays
    // no part: 7 + 50 = 57.
    frame.GetOriginInTopWindow(&x, &y);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 7 + 50);

    // With no native window to ask, both calls fall back to the plain window origin (6, 7) and
    // ignore the offsets installed above.
    root.fHasWindow = false;
    frame.GetGlobalOrigin(&x, &y);
    EXPECT_EQ(x, 6) << "no native window: the window origin";
    frame.GetOriginInTopWindow(&x, &y);
    EXPECT_EQ(y, 7);
    // The installed object is a local of this test, so it is taken out again before it goes out of
    // scope.
    ResetNativeWindowOrigins();
}

// Lives outside the test because the member functions of a class local to a function cannot use
// that function's automatic variables. The test sets it back to false at its end, as it outlives
// the test.
bool gMirrored = false;

TEST_F(VFrameLayoutTest, TheMouseIsMirroredInARightToLeftWindow)
{
    struct Mirror final : FrameNativeWindowOverlay {
        using FrameNativeWindowOverlay::FrameNativeWindowOverlay;
        bool IsRightToLeft(void*) override { return gMirrored; }
    } mirror(CurrentFrameNativeWindow());
    SetFrameNativeWindow(mirror);
    TestRoot root(40, 40, &fLog);
    VFrame frame(&root, Bounds(VRect(6, 7, 4, 4)));
    // The vertical coordinate comes first in this Point, so the mouse is at x = 10, y = 20.
    TbSetMouseLocation(Point{20, 10});

    for (bool mirrored : {false, true}) {
        gMirrored = mirrored;
        int32_t x = 0, y = 0;
        frame.GetMouseLocal(&x, &y);
        // Mirroring turns the sign of the horizontal distance: 10 - 6 = 4 becomes -4. The vertical
        // distance is 20 - 7 = 13 either way.
        EXPECT_EQ(x, mirrored ? 6 - 10 : 10 - 6) << "mirrored " << mirrored;
        EXPECT_EQ(y, 20 - 7) << "mirrored " << mirrored;
    }
    gMirrored = false;
}

// Read by the local overlay below, for which a local variable of the test would be out of reach.
// It has to be true again when the test ends.
bool gResizable = true;

TEST_F(VFrameLayoutTest, AFrameInTheWindowsCornerTouchesTheGrowBox)
{
    struct GrowBox final : FrameNativeWindowOverlay {
        using FrameNativeWindowOverlay::FrameNativeWindowOverlay;
        bool IsResizable(void*) override { return gResizable; }
    } growBox(CurrentFrameNativeWindow());
    SetFrameNativeWindow(growBox);
    TestRoot root(40, 30, &fLog);
    struct Row {
        VRect bounds;
        bool expected;
    };
    // What counts is the distance of the frame's bottom-right corner from the window's at (40,
    // 30), at most 2 pixels on each axis. The first row hits it exactly, the second ends at (38,
    // 28), and the last is level across but ends at 27 down.
    const Row rows[] = {
        {VRect(30, 20, 10, 10), true},
        {VRect(28, 18, 10, 10), true},    // 2 pixels short on both axes
        {VRect(27, 20, 10, 10), false},   // 3 short
        {VRect(32, 22, 10, 10), true},    // 2 beyond
        {VRect(30, 17, 10, 10), false},
    };
    // The window layer's window: the root of the tree.
    struct Window : TestRoot {
        using TestRoot::TestRoot;
        // TouchesGrowBox needs a window at the top of the tree. The plain root of the same size
        // lacks this answer, so the same bounds give false under it.
        bool IsWindow() const override { return true; }
    } window(40, 30, &fLog);
    for (const Row& row : rows) {
        VFrame frame(&window, &row.bounds);
        EXPECT_EQ(frame.TouchesGrowBox(), row.expected) << "row " << (&row - rows);
        VFrame notInAWindow(&root, &row.bounds);
        EXPECT_FALSE(notInAWindow.TouchesGrowBox()) << "row " << (&row - rows);
    }
    gResizable = false;
    // These bounds gave true in the first row, so the false result can come only from the window's
    // answer about resizing.
    VFrame corner(&window, Bounds(VRect(30, 20, 10, 10)));
    EXPECT_FALSE(corner.TouchesGrowBox()) << "a window that cannot be resized";
    gResizable = true;
}

} // namespace
} // namespace VFrameLayoutTest_local

} // namespace frametest
