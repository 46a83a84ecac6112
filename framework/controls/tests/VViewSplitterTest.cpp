// The split views: splits made by call (a table of directions, positions,
// minimums and refusals), the second pane continuing the first's content,
// splits dragged from a split area through the toolbox's mouse (a drag of 5
// pixels or less splits nothing), the bar dragged to a new place, dragged
// close to an edge (the pane goes) and double-clicked (the first pane
// goes), resizing keeping the panes' ratio, the minimum pane sizes, and a
// twice-split view drawn against a golden image.
#include "framework/controls/VViewSplitter.h"

#include "framework/controls/VScrollBar.h"
#include "framework/controls/VScrolledView.h"
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/core/VSystem.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace viewsplittertest {

using frametest::TestRoot;

// A drawing without text: exact but for rounding.
constexpr ImageTolerance kSplitTolerance = {8, 0.0};

// Content of 600 x 900 in bands of 30 pixels, each band's colour from its
// row and column, so that a pane shows where its content lies.
class BandsView final : public VScrolledView {
public:
    explicit BandsView(VView* parent)
        : VScrolledView(parent)
    {
    }
    void DrawContent(VPainter& painter) override
    {
        for (int32_t y = 0; y < GetContentHeight(); y += 30) {
            for (int32_t x = 0; x < GetContentWidth(); x += 60) {
                const uint32_t red = uint32_t(y * 255 / 900);
                const uint32_t blue = uint32_t(x * 255 / 600);
                painter.SetFillColor((red << 16) | (((x / 60 + y / 30) % 2) != 0 ? 0xC000u : 0x4000u) | blue);
                painter.FillRectXYWH(x, y, 60, 30);
            }
        }
    }
    VFrame* Clone(VView* newParent, bool flag) const override
    {
        auto* copy = new BandsView(newParent);
        copy->CopyFrom(newParent, *this, flag);
        return copy;
    }
};

// Each wait call of a drag's loop takes the next mouse place (h, v), or
// the release.
struct MouseScript {
    std::vector<Point> places;   // v, h; {-1, -1} releases
    size_t next = 0;

    static void Step(uint32_t, void* context)
    {
        auto* s = static_cast<MouseScript*>(context);
        if (s->next >= s->places.size()) {
            TbSetButtonDown(kTbLeftButton, false);
            return;
        }
        const Point where = s->places[s->next++];
        if (where.h < 0) {
            TbSetButtonDown(kTbLeftButton, false);
            return;
        }
        TbSetMouseLocation(where);
    }
};

class VViewSplitterTest : public testing::Test {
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

    // A splitter of 320 x 240 with both bars and both split areas over a
    // view of 600 x 900.
    static VViewSplitter* NewSplitter(TestRoot& root)
    {
        auto* splitter = new VViewSplitter(&root, true, true, true, true);
        splitter->MoveTo(0, 0, kInvalidateNone);
        splitter->Resize(320, 240, kInvalidateNone);
        auto* view = new BandsView(nullptr);
        view->SetContentSize(600, 900, /*notify=*/false, kInvalidateNone);
        splitter->SetScrolledView(view, true);
        return splitter;
    }

    // Presses at (h, v) on the frame, then runs the mouse through the
    // places until the release.
    static void Drag(VFrame& frame, int32_t h, int32_t v, std::vector<Point> places)
    {
        MouseScript script{std::move(places)};
        TbSetInputWaitHooks(TbInputWaitHooks{&MouseScript::Step, &script});
        TbSetMouseLocation(Point{int16_t(v), int16_t(h)});
        TbSetButtonDown(kTbLeftButton, true);
        int32_t ox = 0, oy = 0;
        frame.GetGlobalOrigin(&ox, &oy);
        VClic press(h - ox, v - oy, 0, false, false, false, false, false, 1, 0);
        // The state it leaves is what the test checks.
        (void)frame.OnMouseDown(press);
        TbSetInputWaitHooks(TbInputWaitHooks{});
        TbSetButtonDown(kTbLeftButton, false);
    }

    static int32_t Top(const VFrame* frame)
    {
        int32_t x = 0, y = 0;
        frame->GetPosition(&x, &y);
        return y;
    }
    static int32_t Left(const VFrame* frame)
    {
        int32_t x = 0, y = 0;
        frame->GetPosition(&x, &y);
        return x;
    }

    std::unique_ptr<VSystem> fSystem;
};

} // namespace viewsplittertest

using viewsplittertest::TestRoot;
using viewsplittertest::kSplitTolerance;
using viewsplittertest::VViewSplitterTest;

TEST_F(VViewSplitterTest, SplitsByCallPlaceThePanesAndTheBar)
{
    struct Case {
        const char* name;
        bool stacked;
        int32_t position;
        int32_t minimum;   // for the split's direction; -1 none
        bool done;
        int32_t bar;       // the bar's place along the axis
    };
    const Case cases[] = {
        {"stacked at 100", true, 100, -1, true, 100},
        {"side by side at 120", false, 120, -1, true, 120},
        {"a negative position", true, -1, -1, false, 0},
        {"below the minimum goes to the minimum", true, 10, 40, true, 40},
        {"beyond the far minimum stops there", false, 300, 50, true, 320 - 50 - 5},
        {"a minimum that two panes cannot keep", true, 100, 150, false, 0},
        {"past the far edge stops at it", true, 400, -1, true, 240 - 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root(400, 300, nullptr);
        VViewSplitter* splitter = NewSplitter(root);
        splitter->SetMinimumPaneSizes(c.stacked ? -1 : c.minimum, c.stacked ? c.minimum : -1);
        ASSERT_EQ(splitter->Split(c.stacked, c.position), c.done);
        if (!c.done) {
            EXPECT_FALSE(splitter->IsSplit());
            EXPECT_NE(splitter->GetVerticalBar(), nullptr) << "nothing changed";
            continue;
        }
        VViewSplitter* first = splitter->GetFirstChild();
        VViewSplitter* second = splitter->GetSecondChild();
        EXPECT_EQ(splitter->GetVerticalBar(), nullptr) << "the bars went to the first pane";
        EXPECT_NE(first->GetVerticalBar(), nullptr);
        EXPECT_NE(second->GetVerticalBar(), nullptr) << "the second pane has bars of its own";
        EXPECT_NE(first->GetScrolledView(), second->GetScrolledView());
        EXPECT_EQ(c.stacked ? Top(splitter->GetSplitBar()) : Left(splitter->GetSplitBar()), c.bar);
        EXPECT_EQ(c.stacked ? first->GetHeight() : first->GetWidth(), c.bar);
        EXPECT_EQ(c.stacked ? Top(second) : Left(second), c.bar + kSplitBarSize);
        EXPECT_EQ(c.stacked ? second->GetHeight() : second->GetWidth(),
            (c.stacked ? 240 : 320) - c.bar - kSplitBarSize);
        // The second pane's content continues the first's.
        VScrolledView* view = second->GetScrolledView();
        EXPECT_EQ(c.stacked ? view->GetScrollV() : view->GetScrollH(), c.bar);
        EXPECT_FALSE(splitter->Split(c.stacked, 50)) << "a split node splits no more";
    }
}

TEST_F(VViewSplitterTest, DragsSplitMoveAndRemovePanes)
{
    TestRoot root(400, 300, nullptr);
    VViewSplitter* splitter = NewSplitter(root);
    // The vertical bar's split area lies at the bar's top: (304, 0), 16 x 5.
    VSplitArea* area = splitter->GetVerticalSplitArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(Left(area), 304);
    EXPECT_EQ(Top(area), 0);
    EXPECT_EQ(area->GetHeight(), kSplitBarSize);

    Drag(*area, 310, 2, {{4, 310}, {6, 310}, {-1, -1}});
    EXPECT_FALSE(splitter->IsSplit()) << "4 pixels split nothing";

    Drag(*area, 310, 2, {{40, 310}, {82, 310}, {-1, -1}});
    ASSERT_TRUE(splitter->IsSplit());
    EXPECT_TRUE(splitter->IsStacked());
    EXPECT_EQ(Top(splitter->GetSplitBar()), 80);

    // The bar, moved down 60 pixels.
    VSplitBar* bar = splitter->GetSplitBar();
    Drag(*bar, 100, 82, {{112, 100}, {142, 100}, {-1, -1}});
    EXPECT_EQ(Top(splitter->GetSplitBar()), 140);
    EXPECT_EQ(splitter->GetFirstChild()->GetHeight(), 140);
    EXPECT_EQ(splitter->GetSecondChild()->GetHeight(), 240 - 145);

    // Up to 10 pixels from the top: the upper pane goes; the lower pane's
    // content stays where it was.
    VScrolledView* lower = splitter->GetSecondChild()->GetScrolledView();
    const int32_t scrolled = lower->GetScrollV();
    Drag(*splitter->GetSplitBar(), 100, 142, {{60, 100}, {10, 100}, {-1, -1}});
    ASSERT_FALSE(splitter->IsSplit());
    EXPECT_EQ(splitter->GetScrolledView(), lower) << "the lower pane's view is kept";
    EXPECT_EQ(lower->GetScrollV(), scrolled);
    EXPECT_EQ(lower->GetHeight(), 240 - 16) << "the kept view fills the splitter again";

    // Side by side from the horizontal bar's area, then a double click on
    // the bar removes the first pane.
    VSplitArea* across = splitter->GetHorizontalSplitArea();
    ASSERT_NE(across, nullptr);
    EXPECT_EQ(Top(across), 240 - 16);
    Drag(*across, 2, 230, {{230, 50}, {230, 150}, {-1, -1}});
    ASSERT_TRUE(splitter->IsSplit());
    EXPECT_FALSE(splitter->IsStacked());
    EXPECT_EQ(Left(splitter->GetSplitBar()), 148);
    VScrolledView* right = splitter->GetSecondChild()->GetScrolledView();
    VClic twice(150, 100, 0, false, false, false, false, false, 2, 0);
    // The state it leaves is what the test checks.
    (void)splitter->GetSplitBar()->OnMouseDown(twice);
    ASSERT_FALSE(splitter->IsSplit());
    EXPECT_EQ(splitter->GetScrolledView(), right);
}

TEST_F(VViewSplitterTest, ResizingKeepsTheRatioAndMinimumsFollowTheBars)
{
    TestRoot root(800, 600, nullptr);
    VViewSplitter* splitter = NewSplitter(root);
    ASSERT_TRUE(splitter->Split(/*stacked=*/true, 75));
    // 75 and 160 with the bar: 240 high. At 480: 75 + (480 - 240) * 75 / 240.
    splitter->Resize(320, 480, kInvalidateNone);
    EXPECT_EQ(splitter->GetFirstChild()->GetHeight(), 150);
    EXPECT_EQ(Top(splitter->GetSplitBar()), 150);
    EXPECT_EQ(splitter->GetSecondChild()->GetHeight(), 480 - 155);

    int32_t fw = 0, fh = 0, sw = 0, sh = 0;
    splitter->GetMinimumPaneSizes(&fw, &fh, &sw, &sh);
    EXPECT_EQ(fw, 16);
    EXPECT_EQ(fh, 16);
    EXPECT_EQ(sw, 32) << "the second pane shows a vertical bar";
    EXPECT_EQ(sh, 32) << "and a horizontal one";
    splitter->SetHorizontalBar(false, true);
    splitter->GetMinimumPaneSizes(&fw, &fh, &sw, &sh);
    EXPECT_EQ(sh, 16);
    EXPECT_EQ(splitter->GetSecondChild()->GetHorizontalBar(), nullptr) << "both panes lost the bar";
    EXPECT_EQ(splitter->GetSecondChild()->GetHorizontalSplitArea(), nullptr) << "with its split area";
}

TEST_F(VViewSplitterTest, ATwiceSplitViewMatchesTheGoldenImage)
{
    NativeBitmapRef bitmap = NativeBitmapCreate(320, 240);
    ASSERT_NE(bitmap, nullptr);
    NativeBitmapFill(bitmap, NativeColorToPixel(0xFFFFFF));
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    {
        VPainter painter(dc, true);
        TestRoot root(320, 240, nullptr);
        root.fPainter = &painter;
        VViewSplitter* splitter = NewSplitter(root);
        ASSERT_TRUE(splitter->Split(/*stacked=*/true, 90));
        ASSERT_TRUE(splitter->GetSecondChild()->Split(/*stacked=*/false, 140));
        root.Draw(painter);
        root.fPainter = nullptr;
    }
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/split-view.png";
    PngImage expected;
    if (!LoadPng(golden, &expected)) {
        const std::string written =
            WriteMismatch(bitmap, expected, kSplitTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, "split-view");
        ADD_FAILURE() << "no golden image at " << golden << "; the rendering is in " << written;
    } else {
        const ImageComparison comparison = CompareWithImage(bitmap, expected, kSplitTolerance.channelDelta);
        if (!comparison.Within(kSplitTolerance)) {
            const std::string written =
                WriteMismatch(bitmap, expected, kSplitTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, "split-view");
            ADD_FAILURE() << comparison.differing << " of " << comparison.total << " pixels differ; see " << written;
        }
    }
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
}

// Each accessory by its own name lands in its slot with the splitter as
// its parent, shows and hides by its own name, and a detached one is
// handed back, not deleted; a left and a top pane move the view aside.
TEST_F(VViewSplitterTest, AccessoriesBySlotNameTakeTheirPlaces)
{
    TestRoot root(400, 300, nullptr);
    VViewSplitter* splitter = NewSplitter(root);
    using Setter = void (VViewSplitter::*)(VFrame*, bool);
    using Shower = void (VViewSplitter::*)(bool, bool);
    struct Case {
        Setter set;
        Shower show;
        SplitterPiece piece;
    };
    const Case cases[] = {
        {&VViewSplitter::SetTopPane, &VViewSplitter::ShowTopPane, SplitterPiece::kTopPane},
        {&VViewSplitter::SetLeftPane, &VViewSplitter::ShowLeftPane, SplitterPiece::kLeftPane},
        {&VViewSplitter::SetBottomPane, &VViewSplitter::ShowBottomPane, SplitterPiece::kBottomPane},
        {&VViewSplitter::SetRightPane, &VViewSplitter::ShowRightPane, SplitterPiece::kRightPane},
        {&VViewSplitter::SetTopLeftCorner, &VViewSplitter::ShowTopLeftCorner, SplitterPiece::kTopLeftCorner},
        {&VViewSplitter::SetTopRightCorner, &VViewSplitter::ShowTopRightCorner, SplitterPiece::kTopRightCorner},
        {&VViewSplitter::SetBottomLeftCorner, &VViewSplitter::ShowBottomLeftCorner, SplitterPiece::kBottomLeftCorner},
        {&VViewSplitter::SetBottomRightCorner, &VViewSplitter::ShowBottomRightCorner,
            SplitterPiece::kBottomRightCorner},
        {&VViewSplitter::SetHorizontalBarPiece, &VViewSplitter::ShowHorizontalBarPiece,
            SplitterPiece::kHorizontalBarPiece},
        {&VViewSplitter::SetVerticalBarPiece, &VViewSplitter::ShowVerticalBarPiece, SplitterPiece::kVerticalBarPiece},
        {&VViewSplitter::SetBarCorner, &VViewSplitter::ShowBarCorner, SplitterPiece::kBarCorner},
    };
    for (const Case& c : cases) {
        VRect bounds(0, 0, 30, 20);
        auto* frame = new VFrame(nullptr, &bounds);
        (splitter->*c.set)(frame, /*relayout=*/true);
        ASSERT_EQ(splitter->GetPiece(c.piece), frame);
        EXPECT_EQ(frame->GetParent(), splitter);
        (splitter->*c.show)(false, true);
        EXPECT_FALSE(splitter->IsPieceEnabled(c.piece));
        (splitter->*c.show)(true, true);
        EXPECT_TRUE(splitter->IsPieceEnabled(c.piece));
    }
    EXPECT_EQ(Left(splitter->GetScrolledView()), 30) << "the left pane's width";
    EXPECT_EQ(Top(splitter->GetScrolledView()), 20) << "the top pane's height";
    VFrame* left = splitter->DetachPane(SplitterPiece::kLeftPane, /*relayout=*/true);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(splitter->GetPiece(SplitterPiece::kLeftPane), nullptr);
    EXPECT_EQ(Left(splitter->GetScrolledView()), 0);
    left->Close();
    delete left;
    // An inner node takes no accessory.
    ASSERT_TRUE(splitter->Split(/*stacked=*/true, 100));
    VRect bounds(0, 0, 10, 10);
    auto* extra = new VFrame(nullptr, &bounds);
    splitter->SetLeftPane(extra, true);
    EXPECT_EQ(splitter->GetPiece(SplitterPiece::kLeftPane), nullptr);
    delete extra;
}
