// Drawing frames through a painter on a bitmap: back to front, each frame
// clipped to itself, hidden frames and frames outside the clip skipped;
// invalidation in its modes, immediate drawing (mode 2) of what is visible,
// the visible region, scrolling pixels, painters and text pop-up menus.
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/ui/ControlsLayer.h"

namespace frametest {

namespace VFrameDrawTest_local {
namespace {

using VFrameDrawTest = FrameTest;

// Window positions add up along the parents: back covers x 2..9, y 2..7 and front covers x 6..13,
// y 4..9, so front, made later, wins the overlap. Inner starts at (6 + 5, 4 + 3) = (11, 7) and
// asks for 6 x 6, but front ends before x = 14 and y = 10, which leaves the 3 x 3 block in the
// picture.
TEST_F(VFrameDrawTest, ChildrenAreDrawnBackToFrontEachClippedToItsFrame)
{
    TestRoot root(16, 12, &fLog, kWhite);
    ProbeFrame back(&root, Bounds(VRect(2, 2, 8, 6)), "back", &fLog, kRed);
    ProbeView front(&root, Bounds(VRect(6, 4, 8, 6)), "front", &fLog, kBlue);
    // Reaches beyond its parent's right and bottom edges.
    ProbeFrame inner(&front, Bounds(VRect(5, 3, 6, 6)), "inner", &fLog, kBlack);

    // The tree is drawn straight into the fixture's painter, so its clip depth and origin can be
    // held against zero afterwards. A push without its pop would shift or cut whatever is drawn
    // next.
    root.Draw(*fPainter);
    EXPECT_EQ(Picture(), Lines({
                             "................",
                             "................",
                             "..rrrrrrrr......",
                             "..rrrrrrrr......",
                             "..rrrrbbbbbbbb..",
                             "..rrrrbbbbbbbb..",
                             "..rrrrbbbbbbbb..",
                             "..rrrrbbbbb###..",
                             "......bbbbb###..",
                             "......bbbbb###..",
                             "................",
                             "................",
                         }));
    EXPECT_EQ(fPainter->GetClipStackDepth(), 0) << "every clip saved was restored";
    EXPECT_EQ(fPainter->GetOriginX(), 0) << "every origin pushed was popped";
    EXPECT_EQ(fPainter->GetOriginY(), 0);
}

TEST_F(VFrameDrawTest, TheDefaultContentIsAFramedWhiteRectangle)
{
    // A blue root sets the frame's white inside apart from the background. At 5 x 4 the one-pixel
    // black border leaves 3 x 2 white pixels. Picture(8, 6) compares only the top-left 8 x 6
    // pixels of the bitmap.
    TestRoot root(16, 12, &fLog, kBlue);
    VFrame plain(&root, Bounds(VRect(1, 1, 5, 4)));
    root.Draw(*fPainter);
    EXPECT_EQ(Picture(8, 6), Lines({
                                 "bbbbbbbb",
                                 "b#####bb",
                                 "b#...#bb",
                                 "b#...#bb",
                                 "b#####bb",
                                 "bbbbbbbb",
                             }));
}

TEST_F(VFrameDrawTest, HiddenFramesAndFramesOutsideTheClipAreNotDrawn)
{
    TestRoot root(16, 12, &fLog, kWhite);
    ProbeFrame hidden(&root, Bounds(VRect(0, 0, 4, 4)), "hidden", &fLog, kRed);
    ProbeView view(&root, Bounds(VRect(8, 0, 8, 12)), "view", &fLog, kBlue);
    // This frame stays visible itself and only its parent is hidden, so its absence from the first
    // log shows that drawing does not descend into a hidden view.
    ProbeFrame inHiddenView(&view, Bounds(VRect(0, 0, 2, 2)), "deep", &fLog, kRed);
    ProbeFrame outside(&root, Bounds(VRect(0, 8, 4, 4)), "outside", &fLog, kRed);
    hidden.SetVisible(false);
    view.SetVisible(false);

    // The clip stays on the painter for both draws. It keeps rows 0..5 while "outside" covers rows
    // 8..11, so that frame is missing from the second log too, after the other frames are shown
    // again.
    fPainter->ClipToDeviceRect(VRect(0, 0, 16, 6), false);
    root.Draw(*fPainter);
    EXPECT_EQ(fLog.Text(), "root:draw") << "hidden, in a hidden view, or outside the clip";
    hidden.SetVisible(true);
    view.SetVisible(true);
    fLog.Clear();
    root.Draw(*fPainter);
    // The log order is the drawing order: a parent before its children, and siblings in the order
    // they were made.
    EXPECT_EQ(fLog.Text(), "root:draw hidden:draw view:draw deep:draw");
}

TEST_F(VFrameDrawTest, APainterComesWithTheFramesOriginAndLook)
{
    TestRoot root(16, 12, &fLog);
    VView view(&root, Bounds(VRect(3, 2, 10, 8)));
    VFrame frame(&view, Bounds(VRect(4, 1, 2, 2)));
    frame.SetLookKind(4);
    // The root lends out this painter on request. Tests that leave fPainter unset exercise the
    // path where no painter can be had.
    root.fPainter = fPainter.get();

    {
        // The origin is the sum of the offsets up to the root, 3 + 4 = 7 and 2 + 1 = 3, and the
        // look is the frame's own. The guard's destructor ends the loan, so each check of a
        // release needs the guard in a block of its own.
        VFramePainterGuard painter(frame);
        ASSERT_EQ(painter.Get(), fPainter.get());
        EXPECT_EQ(painter->GetOriginX(), 7);
        EXPECT_EQ(painter->GetOriginY(), 3);
        EXPECT_EQ(painter->GetLookKind(), 4);
        {
            // The refused guard is destroyed at the end of this inner block, before fPainterOut is
            // read. Its destructor must not hand back the painter that the first guard still
            // holds.
            VFramePainterGuard second(view);
            EXPECT_FALSE(second) << "one painter out at a time";
        }
        EXPECT_TRUE(root.fPainterOut) << "a refused guard releases nothing";
    }
    EXPECT_FALSE(root.fPainterOut) << "the release reaches the window";
    {
        // A second loan through another frame of the same window shows that the release made the
        // painter available again.
        VFramePainterGuard painter(view);
        EXPECT_TRUE(painter);
        EXPECT_TRUE(root.fPainterOut);
    }
    EXPECT_FALSE(root.fPainterOut);

    VFrame lone(nullptr, nullptr);
    VFramePainterGuard none(lone);
    EXPECT_EQ(none.Get(), nullptr) << "no parent, no painter";
}

// The frame lies at (2 + 3, 1 + 2) = (5, 3) in the window and measures 5 x 4, which is the area
// expected of each row that invalidates. The root has no painter in this test, so nothing can be
// drawn at once and no row may validate.
TEST_F(VFrameDrawTest, InvalidationModesTable)
{
    TestRoot root(16, 12, &fLog);
    VView view(&root, Bounds(VRect(2, 1, 10, 10)));
    VFrame frame(&view, Bounds(VRect(3, 2, 5, 4)));
    struct Row {
        int16_t mode;
        bool hasWindow;
        bool invalidates;
    };
    const Row rows[] = {
        {kInvalidateNone, true, false},
        {kInvalidateLater, true, true},
        {kInvalidateBatched, true, true},   // through RedrawFrameLater to the root
        {kInvalidateLater, false, false},   // no native window
        {kInvalidateDrawNow, true, true},   // no painter: as mode 1
    };
    for (const Row& row : rows) {
        root.fHasWindow = row.hasWindow;
        // Clearing per row makes the call count and both regions belong to that row alone;
        // otherwise a row that must do nothing would inherit the area of the row before.
        fWindow.Clear();
        frame.InvalidateAll(row.mode);
        if (row.invalidates)
            EXPECT_EQ(Area(fWindow.invalidated), Area(VRegion(5, 3, 5, 4))) << "row " << (&row - rows);
        else
            EXPECT_EQ(fWindow.calls, 0) << "row " << (&row - rows);
        EXPECT_TRUE(fWindow.validated.IsEmpty()) << "row " << (&row - rows);
    }

    fWindow.Clear();
    root.fHasWindow = true;
    // The local corner (1, 1) is added to the frame's window position (5, 3) and gives (6, 4); the
    // size stays 2 x 2.
    frame.Invalidate(1, 1, 2, 2, kInvalidateLater);
    EXPECT_EQ(Area(fWindow.invalidated), Area(VRegion(6, 4, 2, 2))) << "a local rectangle, in the window";
}

TEST_F(VFrameDrawTest, InvalidationsAccumulateInTheWindow)
{
    TestRoot root(16, 12, &fLog);
    VFrame a(&root, Bounds(VRect(0, 0, 3, 3)));
    VFrame b(&root, Bounds(VRect(10, 8, 4, 2)));
    // Making the frames may already have invalidated something. Starting from an empty record lets
    // the count of 3 stand for the three requests below.
    fWindow.Clear();
    a.InvalidateAll(kInvalidateLater);
    b.InvalidateAll(kInvalidateLater);
    // The rectangle is not cut to the frame: b starts at (10, 8), so local x = -2 marks the single
    // pixel (8, 8), to the left of b.
    b.Invalidate(-2, 0, 1, 1, kInvalidateLater);
    EXPECT_EQ(fWindow.calls, 3);
    EXPECT_EQ(Area(fWindow.invalidated), Lines({
                                             "###.............",
                                             "###.............",
                                             "###.............",
                                             "................",
                                             "................",
                                             "................",
                                             "................",
                                             "................",
                                             "........#.####..",
                                             "..........####..",
                                             "................",
                                             "................",
                                         }));
}

// Frame and cover overlap in x 6..9, y 4..7, so 16 of the frame's 48 pixels must stay as they
// were. Cover itself is not drawn, since only the invalidated frame is.
TEST_F(VFrameDrawTest, ModeTwoDrawsTheVisiblePartAtOnceAndValidatesIt)
{
    TestRoot root(16, 12, &fLog, kWhite);
    ProbeFrame frame(&root, Bounds(VRect(2, 2, 8, 6)), "frame", &fLog, kRed);
    ProbeFrame cover(&root, Bounds(VRect(6, 4, 8, 6)), "cover", &fLog, kBlue);
    root.fPainter = fPainter.get();
    // A known white bitmap makes a stray pixel visible, be it red inside the overlap or blue from
    // cover.
    Clear(kWhite);
    fWindow.Clear();

    frame.InvalidateAll(kInvalidateDrawNow);
    EXPECT_EQ(Picture(), Lines({
                             "................",
                             "................",
                             "..rrrrrrrr......",
                             "..rrrrrrrr......",
                             "..rrrr..........",
                             "..rrrr..........",
                             "..rrrr..........",
                             "..rrrr..........",
                             "................",
                             "................",
                             "................",
                             "................",
                         })) << "the later sibling's area is left alone";
    // The whole 8 x 6 rectangle is validated, the covered corner included, and nothing is queued
    // for later.
    EXPECT_EQ(Area(fWindow.validated), Area(VRegion(2, 2, 8, 6)));
    EXPECT_TRUE(fWindow.invalidated.IsEmpty());
    EXPECT_FALSE(root.fPainterOut) << "the painter went back";
    EXPECT_EQ(root.fPaintersTaken, 1);
}

// Cover spans x 1..8, y 1..8 and so encloses the frame at x 2..5, y 2..5. With an empty visible
// region no painter is even asked for: fPaintersTaken stays 0 although the root has one to lend.
TEST_F(VFrameDrawTest, ModeTwoOfAFullyCoveredFrameDoesNothing)
{
    TestRoot root(16, 12, &fLog, kWhite);
    ProbeFrame frame(&root, Bounds(VRect(2, 2, 4, 4)), "frame", &fLog, kRed);
    ProbeFrame cover(&root, Bounds(VRect(1, 1, 8, 8)), "cover", &fLog, kBlue);
    root.fPainter = fPainter.get();
    fWindow.Clear();
    frame.InvalidateAll(kInvalidateDrawNow);
    EXPECT_EQ(fWindow.calls, 0) << "neither drawn nor invalidated";
    EXPECT_EQ(root.fPaintersTaken, 0);
    EXPECT_EQ(Picture(), Lines({
                             "................", "................", "................", "................",
                             "................", "................", "................", "................",
                             "................", "................", "................", "................",
                         }));
}

// Draws only its top-left pixel: the rest shows its parent's background.
class DotFrame : public VFrame {
public:
    using VFrame::VFrame;
    // The painter's origin is already at the frame's corner, so (0, 0) is the frame's own first
    // pixel wherever the frame lies in the window.
    void DrawContent(VPainter& painter) override
    {
        painter.SetFillColor(kBlack);
        painter.FillRectXYWH(0, 0, 1, 1);
    }
};

TEST_F(VFrameDrawTest, ATransparentFrameIsDrawnOverItsParentsBackground)
{
    TestRoot root(16, 12, &fLog, kWhite);
    ProbeView parent(&root, Bounds(VRect(2, 2, 10, 8)), "parent", &fLog, kBlue);
    DotFrame dot(&parent, Bounds(VRect(2, 1, 3, 2)));
    // Transparency makes an immediate draw begin with the parent. Without that step the old pixels
    // would remain around the dot, because DrawContent paints only one of the frame's 3 x 2
    // pixels.
    dot.SetTransparent(true);
    root.fPainter = fPainter.get();
    // Red plays the stale content. The dot lies at (2 + 2, 2 + 1) = (4, 3), and the parent's blue
    // must be clipped to its 3 x 2 pixels there; unclipped it would fill the parent's whole 10 x 8
    // area.
    Clear(kRed);
    fWindow.Clear();

    dot.InvalidateAll(kInvalidateDrawNow);
    EXPECT_EQ(Picture(), Lines({
                             "rrrrrrrrrrrrrrrr",
                             "rrrrrrrrrrrrrrrr",
                             "rrrrrrrrrrrrrrrr",
                             "rrrr#bbrrrrrrrrr",
                             "rrrrbbbrrrrrrrrr",
                             "rrrrrrrrrrrrrrrr",
                             "rrrrrrrrrrrrrrrr",
                             "rrrrrrrrrrrrrrrr",
                             "rrrrrrrrrrrrrrrr",
                             "rrrrrrrrrrrrrrrr",
                             "rrrrrrrrrrrrrrrr",
                             "rrrrrrrrrrrrrrrr",
                         })) << "the parent's background under the frame, nothing beyond it";
    EXPECT_EQ(Area(fWindow.validated), Area(VRegion(4, 3, 3, 2)));
}

// Each later sibling takes its rectangle out of the region: sibling removes x 9..10 in rows 2..4,
// leaving the lone column 11, and uncle removes x 2..5 in rows 8..9.
TEST_F(VFrameDrawTest, TheVisibleRegionLeavesOutLaterSiblingsUpTheChain)
{
    TestRoot root(16, 12, &fLog);
    VView view(&root, Bounds(VRect(1, 1, 12, 10)));
    VFrame frame(&view, Bounds(VRect(1, 1, 10, 8)));     // window (2, 2)
    VFrame sibling(&view, Bounds(VRect(8, 0, 2, 4)));    // window (9, 1)
    // In the window this frame starts at (3, 3) and would cut a 3 x 3 hole if hidden siblings
    // counted.
    VFrame hiddenSibling(&view, Bounds(VRect(2, 2, 3, 3)));
    hiddenSibling.SetVisible(false);
    // Uncle is a later sibling of the view, not of the frame, so the walk has to go on above the
    // direct parent to find it.
    VFrame uncle(&root, Bounds(VRect(0, 8, 6, 4)));      // covers the view's bottom-left

    VRegion region;
    frame.GetVisibleRegion(region);
    EXPECT_EQ(Area(region), Lines({
                                "................",
                                "................",
                                "..#######..#....",
                                "..#######..#....",
                                "..#######..#....",
                                "..##########....",
                                "..##########....",
                                "..##########....",
                                "......######....",
                                "......######....",
                                "................",
                                "................",
                            }));

    VRegion rootRegion;
    // Nothing lies beside or above the root, and its own children do not reduce its region.
    root.GetVisibleRegion(rootRegion);
    EXPECT_EQ(Area(rootRegion), Area(VRegion(0, 0, 16, 12))) << "the root: its whole rectangle";
}

// Drawing the view brings its child along, and both are held to the view's visible part, x 0..3.
// The leaf covers x 1..6, so three of its columns remain. Cover is not drawn itself, hence no
// black in the picture.
TEST_F(VFrameDrawTest, TheFrameIsDrawnInItsVisibleRegionOnly)
{
    TestRoot root(16, 12, &fLog, kWhite);
    ProbeView view(&root, Bounds(VRect(0, 0, 16, 12)), "view", &fLog, kBlue);
    ProbeFrame leaf(&view, Bounds(VRect(1, 1, 6, 4)), "leaf", &fLog, kRed);
    ProbeFrame cover(&root, Bounds(VRect(4, 0, 12, 12)), "cover", &fLog, kBlack);
    root.fPainter = fPainter.get();
    view.InvalidateAll(kInvalidateDrawNow);
    EXPECT_EQ(Picture(8, 6), Lines({
                                 "bbbb....",
                                 "brrr....",
                                 "brrr....",
                                 "brrr....",
                                 "brrr....",
                                 "bbbb....",
                             }));
}

struct ScrollRecorder final : FrameNativeWindowOverlay {
    using FrameNativeWindowOverlay::FrameNativeWindowOverlay;
    int32_t x = 0, y = 0, width = 0, height = 0, dx = 0, dy = 0;
    int32_t calls = 0;
    bool succeed = true;

    // The strip fits a shift to the left only, where pdx is negative: x 3, width 10 and pdx -3
    // give x = 10 and width 3 in window coordinates. It is filled in even when succeed is false,
    // so a caller that trusted it after a failed scroll would be caught.
    bool ScrollPixels(void*, int32_t px, int32_t py, int32_t pwidth, int32_t pheight, int32_t pdx, int32_t pdy,
        const VRegion&, VRegion& uncovered) override
    {
        ++calls;
        x = px;
        y = py;
        width = pwidth;
        height = pheight;
        dx = pdx;
        dy = pdy;
        // The strip uncovered at the right when the pixels move left.
        uncovered.CopyFromRect(px + pwidth + pdx, py, -pdx, pheight);
        return succeed;
    }
};

TEST_F(VFrameDrawTest, ScrollingReturnsTheUncoveredAreaInLocalCoordinates)
{
    // Made before the frames, which may invalidate through it as they go.
    ScrollRecorder recorder(CurrentFrameNativeWindow());
    // As a local made before the root, the recorder is also destroyed after the frames and is
    // still there for calls they make on their way out.
    SetFrameNativeWindow(recorder);
    TestRoot root(16, 12, &fLog);
    VFrame frame(&root, Bounds(VRect(3, 2, 10, 6)));

    VRegion region;
    frame.ScrollContent(-3, 0, region);
    ASSERT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.x, 3);
    EXPECT_EQ(recorder.y, 2);
    EXPECT_EQ(recorder.dx, -3);
    // The recorder's strip starts at (10, 2) in the window; less the frame's position (3, 2) that
    // is (7, 0).
    EXPECT_EQ(region.X(), 7);
    EXPECT_EQ(region.Y(), 0);
    EXPECT_EQ(region.Width(), 3);
    EXPECT_EQ(region.Height(), 6);

    struct Row {
        int32_t dx, dy;
        bool succeed;
        bool hasWindow;
    };
    // In each of these cases the whole frame counts as uncovered: 10 equals its width and 6 its
    // height, so no old pixel would stay inside, and in the last two rows no pixels were moved at
    // all.
    const Row whole[] = {
        {10, 0, true, true},    // at least the width
        {0, -6, true, true},    // at least the height
        {-3, 0, false, true},   // nothing scrolled
        {-3, 0, true, false},   // no native window
    };
    // The call count is left unchecked in the loop because the rows differ: the failing scroll
    // does reach the recorder. The full shift is repeated after the loop to check its count.
    for (const Row& row : whole) {
        recorder.calls = 0;
        recorder.succeed = row.succeed;
        root.fHasWindow = row.hasWindow;
        frame.ScrollContent(row.dx, row.dy, region);
        EXPECT_EQ(Area(region), Area(VRegion(0, 0, 10, 6))) << "row " << (&row - whole);
    }
    recorder.calls = 0;
    root.fHasWindow = true;
    frame.ScrollContent(10, 0, region);
    EXPECT_EQ(recorder.calls, 0) << "a full shift moves no pixels";
}

struct MenuRecorder {
    VFrame* frame = nullptr;
    int16_t look = 0;
    int32_t extra = 0;
    void* data = nullptr;
    int32_t item = 0;
    int32_t x = 0, y = 0;
    // Starts as true, so the final check passes only if TrackTextMenu ran and saw the painter
    // returned.
    bool painterOutWhileTracking = true;
    int32_t deleted = 0;
    TestRoot* root = nullptr;
    // Only the address is used, as the menu handle that must come back unchanged when the menu is
    // tracked.
    int menu = 0;
};

TEST_F(VFrameDrawTest, APopUpMenuShowsAtTheFramesGlobalOriginPlusTheOffset)
{
    TestRoot root(16, 12, &fLog);
    VFrame frame(&root, Bounds(VRect(3, 4, 5, 5)));
    frame.SetLookKind(5);
    EXPECT_EQ(frame.PopUpTextMenu(nullptr, 0, 0, 0, 0), 0) << "no menus registered";

    MenuRecorder recorder;
    recorder.root = &root;
    // A local class cannot use the test's local variables, so the recorder is reached through
    // self, which must be set before any menu call.
    struct Menus final : NullControlsLayer {
        MenuRecorder* self = nullptr;
        void* NewTextMenu(VFrame& frame, VPainter& painter, void* data, int32_t extra, int16_t look) override
        {
            self->frame = &frame;
            self->data = data;
            self->extra = extra;
            self->look = look;
            // While the menu is being made the painter is still out, with its origin at the frame:
            // x = 3.
            EXPECT_EQ(painter.GetOriginX(), 3);
            return &self->menu;
        }
        int32_t TrackTextMenu(void* menu, int32_t item, int32_t x, int32_t y) override
        {
            EXPECT_EQ(menu, &self->menu);
            self->item = item;
            self->x = x;
            self->y = y;
            // This has to be sampled during tracking; after PopUpTextMenu returns, an early
            // release and a late one look the same.
            self->painterOutWhileTracking = self->root->fPainterOut;
            return 3;
        }
        void DeleteTextMenu(void*) override { ++self->deleted; }
    } menus;
    menus.self = &recorder;
    SetControlsLayer(menus);

    // The menus are registered now, but the root has no painter yet. Making a menu needs one, so
    // the call ends with 0.
    EXPECT_EQ(frame.PopUpTextMenu(&recorder, 9, 0, 0, 2), 0) << "no painter, no menu";
    root.fPainter = fPainter.get();
    int data = 0;
    // The result 3 is TrackTextMenu's answer handed through. The menu is tracked at (3 + 10, 4 +
    // 20) = (13, 24).
    EXPECT_EQ(frame.PopUpTextMenu(&data, 9, 10, 20, 2), 3);
    EXPECT_EQ(recorder.frame, &frame);
    EXPECT_EQ(recorder.data, &data);
    EXPECT_EQ(recorder.extra, 9);
    EXPECT_EQ(recorder.look, 5) << "the painter's look, the frame's selected";
    EXPECT_EQ(recorder.item, 2);
    EXPECT_EQ(recorder.x, 13);
    EXPECT_EQ(recorder.y, 24);
    EXPECT_FALSE(recorder.painterOutWhileTracking) << "the painter goes back before the menu shows";
    // One deletion for the one menu made; the earlier calls that returned 0 added none.
    EXPECT_EQ(recorder.deleted, 1);
    // The registered layer is a local of this test, so it has to be detached before it goes out of
    // scope.
    ResetControlsLayer();
}

} // namespace
} // namespace VFrameDrawTest_local

} // namespace frametest
