// The pane splitter: splits added by call and by dragging a pane's split
// area (the pane before the split a copy of the pane, the pane after it
// scrolled on), resizing that spreads the change over the free columns
// (100 and 200 with a 5-pixel bar from 305 to 610 give 202 and 403; with
// every column fixed the last takes it all), a double click on a split and
// a drag past the neighbour's minimum removing it, one pane's scrolling
// carrying its row along with the row's bar moved once, and a grid of four
// panes drawn against a golden image.
#include "framework/controls/VPaneSplitter.h"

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

namespace panesplittertest {

using frametest::TestRoot;

// A drawing without text: exact but for rounding.
constexpr ImageTolerance kPaneTolerance = {8, 0.0};

// Content of 600 x 900 in bands, each band's colour from its place.
class GridContent final : public VScrolledView {
public:
    explicit GridContent(VView* parent)
        : VScrolledView(parent)
    {
    }
    void DrawContent(VPainter& painter) override
    {
        for (int32_t y = 0; y < GetContentHeight(); y += 30) {
            for (int32_t x = 0; x < GetContentWidth(); x += 60) {
                const uint32_t red = uint32_t(y * 255 / 900);
                const uint32_t blue = uint32_t(x * 255 / 600);
                painter.SetFillColor((red << 16) | (((x / 60 + y / 30) % 2) != 0 ? 0xA000u : 0x6000u) | blue);
                painter.FillRectXYWH(x, y, 60, 30);
            }
        }
    }
    VFrame* Clone(VView* newParent, bool flag) const override
    {
        auto* copy = new GridContent(newParent);
        copy->CopyFrom(newParent, *this, flag);
        return copy;
    }
};

// Each wait call of a drag's loop takes the next mouse place (v, h); past
// the last the button goes up.
struct Mouse {
    std::vector<Point> places;
    size_t next = 0;

    static void Step(uint32_t, void* context)
    {
        auto* self = static_cast<Mouse*>(context);
        if (self->next >= self->places.size()) {
            TbSetButtonDown(kTbLeftButton, false);
            return;
        }
        TbSetMouseLocation(self->places[self->next++]);
    }
};

class VPaneSplitterTest : public testing::Test {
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

    // A splitter of 305 x 200 whose one pane has both bars (16 thick) and
    // both split areas over content of 600 x 900.
    static VPaneSplitter* NewSplitter(TestRoot& root)
    {
        auto* splitter = new VPaneSplitter(&root);
        splitter->MoveTo(0, 0, kInvalidateNone);
        splitter->Resize(305, 200, kInvalidateNone);
        splitter->SetMinimumPaneSize(16);
        auto* pane = new VSplittedPane(splitter);
        pane->SetVerticalBar(true, false);
        pane->SetHorizontalBar(true, false);
        pane->SetVerticalSplitArea(true, false);
        pane->SetHorizontalSplitArea(true, false);
        auto* view = new GridContent(nullptr);
        view->SetContentSize(600, 900, /*notify=*/false, kInvalidateNone);
        pane->SetScrolledView(view, false);
        splitter->AddFirstPane(pane, /*layout=*/true);
        return splitter;
    }

    static void Drag(VFrame& frame, int32_t h, int32_t v, std::vector<Point> places, int16_t count = 1)
    {
        Mouse mouse{std::move(places)};
        TbSetInputWaitHooks(TbInputWaitHooks{&Mouse::Step, &mouse});
        TbSetMouseLocation(Point{int16_t(v), int16_t(h)});
        TbSetButtonDown(kTbLeftButton, true);
        int32_t ox = 0, oy = 0;
        frame.GetGlobalOrigin(&ox, &oy);
        VClic press(h - ox, v - oy, 0, false, false, false, false, false, count, 0);
        // The state it leaves is what the test checks.
        (void)frame.OnMouseDown(press);
        TbSetInputWaitHooks(TbInputWaitHooks{});
        TbSetButtonDown(kTbLeftButton, false);
    }

    static int32_t Left(const VFrame* frame)
    {
        int32_t x = 0, y = 0;
        frame->GetPosition(&x, &y);
        return x;
    }
    static int32_t Top(const VFrame* frame)
    {
        int32_t x = 0, y = 0;
        frame->GetPosition(&x, &y);
        return y;
    }

    std::unique_ptr<VSystem> fSystem;
};

} // namespace panesplittertest

using panesplittertest::kPaneTolerance;
using panesplittertest::TestRoot;
using panesplittertest::VPaneSplitterTest;

TEST_F(VPaneSplitterTest, ResizingSpreadsTheChangeOverTheFreeColumns)
{
    struct Case {
        const char* name;
        bool fixed;
        int32_t first;
        int32_t second;
    };
    const Case cases[] = {
        {"free columns share it, the first takes the rest", false, 202, 403},
        {"fixed columns keep theirs, the last takes it", true, 100, 505},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root(700, 400, nullptr);
        VPaneSplitter* splitter = NewSplitter(root);
        ASSERT_TRUE(splitter->AddSplit(/*rows=*/false, 1, 100, false, false));
        ASSERT_EQ(splitter->GetColumnCount(), 2);
        EXPECT_EQ(splitter->GetColumnWidth(1), 100);
        EXPECT_EQ(splitter->GetColumnWidth(2), 200);
        EXPECT_EQ(splitter->FindPane(1, 1)->GetVerticalBar(), nullptr) << "only the last column shows one";
        EXPECT_NE(splitter->FindPane(2, 1)->GetVerticalBar(), nullptr);
        EXPECT_EQ(splitter->FindPane(2, 1)->GetScrolledView()->GetScrollH(), 105)
            << "the right pane continues the left one";
        if (c.fixed) {
            splitter->SetColumnFixed(1, true);
            splitter->SetColumnFixed(2, true);
        }
        splitter->Resize(610, 200, kInvalidateNone);
        EXPECT_EQ(splitter->GetColumnWidth(1), c.first);
        EXPECT_EQ(splitter->GetColumnWidth(2), c.second);
        EXPECT_EQ(Left(splitter->FindPane(2, 1)), c.first + 5);
    }
}

TEST_F(VPaneSplitterTest, SplitsComeFromTheSplitAreasAndGoByDoubleClickOrADragPastTheMinimum)
{
    TestRoot root(700, 400, nullptr);
    VPaneSplitter* splitter = NewSplitter(root);
    ASSERT_TRUE(splitter->AddSplit(/*rows=*/false, 1, 100, false, false));
    // The right pane's vertical split area: at its bar's top, (105 + 184, 0).
    VSplittedPane* right = splitter->FindPane(2, 1);
    VSplitArea* area = right->GetVerticalSplitArea();
    ASSERT_NE(area, nullptr);
    Drag(*area, 291, 2, {{40, 291}, {82, 291}});
    ASSERT_EQ(splitter->GetRowCount(), 2) << "a row split 80 pixels down";
    EXPECT_EQ(splitter->GetRowHeight(1), 80);
    EXPECT_EQ(Top(splitter->FindPane(1, 2)), 85);
    EXPECT_EQ(splitter->GetPanes().size(), 4u);
    EXPECT_EQ(splitter->FindPane(2, 1)->GetHorizontalBar(), nullptr) << "only the last row shows one";

    // One pane scrolled down: its row goes along, and the row's bar (on
    // the last column) moves once.
    VSplittedPane* upperLeft = splitter->FindPane(1, 1);
    VSplittedPane* upperRight = splitter->FindPane(2, 1);
    VSplittedPane* lowerLeft = splitter->FindPane(1, 2);
    const int32_t lowerBefore = lowerLeft->GetScrolledView()->GetScrollV();
    const int32_t barBefore = upperRight->GetVerticalBar()->GetValue();
    // The state it leaves is what the test checks.
    (void)upperLeft->SendMessage(upperLeft, kFrameMsgScrollVertically, 30);
    EXPECT_EQ(upperLeft->GetScrolledView()->GetScrollV(), 30);
    EXPECT_EQ(upperRight->GetScrolledView()->GetScrollV(), 30);
    EXPECT_EQ(lowerLeft->GetScrolledView()->GetScrollV(), lowerBefore) << "the other row stays";
    EXPECT_EQ(upperRight->GetVerticalBar()->GetValue(), barBefore + 30);

    // The row split double-clicked: gone.
    VMultiSplitBar* bar = splitter->GetSplitBar();
    Drag(*bar, 50, 82, {}, /*count=*/2);
    EXPECT_EQ(splitter->GetRowCount(), 1);
    EXPECT_EQ(splitter->GetPanes().size(), 2u);
    EXPECT_NE(splitter->FindPane(2, 1)->GetHorizontalBar(), nullptr) << "the kept row takes the bar";

    // The column split dragged to 5 pixels from the left edge, less than
    // the pane's minimum of 16: gone too.
    Drag(*bar, 102, 50, {{50, 60}, {50, 5}});
    EXPECT_EQ(splitter->GetColumnCount(), 1);
    ASSERT_EQ(splitter->GetPanes().size(), 1u);
    EXPECT_EQ(splitter->FindPane(1, 1)->GetWidth(), 305);
    EXPECT_NE(splitter->FindPane(1, 1)->GetVerticalBar(), nullptr);

    // A split dragged within its limits moves.
    ASSERT_TRUE(splitter->AddSplit(/*rows=*/false, 1, 100, false, false));
    Drag(*bar, 102, 50, {{50, 130}, {50, 152}});
    EXPECT_EQ(splitter->GetColumnWidth(1), 150);
}

TEST_F(VPaneSplitterTest, AGridOfFourPanesMatchesTheGoldenImage)
{
    NativeBitmapRef bitmap = NativeBitmapCreate(305, 200);
    ASSERT_NE(bitmap, nullptr);
    NativeBitmapFill(bitmap, NativeColorToPixel(0xFFFFFF));
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    {
        VPainter painter(dc, true);
        TestRoot root(305, 200, nullptr);
        root.fPainter = &painter;
        VPaneSplitter* splitter = NewSplitter(root);
        ASSERT_TRUE(splitter->AddSplit(/*rows=*/false, 1, 120, false, false));
        ASSERT_TRUE(splitter->AddSplit(/*rows=*/true, 1, 70, false, false));
        root.Draw(painter);
        root.fPainter = nullptr;
    }
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/pane-splitter.png";
    PngImage expected;
    if (!LoadPng(golden, &expected)) {
        const std::string written =
            WriteMismatch(bitmap, expected, kPaneTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, "pane-splitter");
        ADD_FAILURE() << "no golden image at " << golden << "; the rendering is in " << written;
    } else {
        const ImageComparison comparison = CompareWithImage(bitmap, expected, kPaneTolerance.channelDelta);
        if (!comparison.Within(kPaneTolerance)) {
            const std::string written =
                WriteMismatch(bitmap, expected, kPaneTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, "pane-splitter");
            ADD_FAILURE() << comparison.differing << " of " << comparison.total << " pixels differ; see " << written;
        }
    }
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
}
