// The zoom of an area's view: the zoom box's text and place, the zoom that
// fits the page, the view's place remembered per zoom until a scroll, the
// text tool given up away from 100 %, and the list of places itself: an
// area record laid out in a frame of its own (no window, nothing drawn).
#include "chart/module/ChartZoom.h"

#include "chart/dialogs/ChartPageSetup.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartMenus.h"
#include "chart/module/ChartScrolling.h"
#include "chart/module/ChartToolBar.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"

#include "platform/toolbox/TbControls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace plotwell {
namespace {

constexpr int16_t kZoomFrameWidth = 400;
constexpr int16_t kZoomFrameHeight = 300;
constexpr int32_t kZoomPoint = kDocUnitsPerPoint;

std::string ZoomText(int32_t zoom)
{
    unsigned char text[16];
    ZoomBoxText(zoom, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

class ChartZoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fArea = std::make_unique<ChartArea>();
        std::memset(fArea.get(), 0, sizeof(ChartArea));
        ChartArea& area = *fArea;
        ResetViewport(area);
        area.kind = kAreaEditable;
        area.scrollBarWidth = 16;
        area.formRect = area.frameRect = { 0, 0, kZoomFrameHeight, kZoomFrameWidth };
        for (uint8_t& enabled : area.toolEnabled)
            enabled = 1;
        InitAreaPage(area);   // three pages across, two down, the view at the top-left
        SetAreaShownPart(area, kShownHorizontalScrollBar, true);
        SetAreaShownPart(area, kShownVerticalScrollBar, true);
        ASSERT_TRUE(CreateScrollBars(area, true, true));
        UpdateScrollBars(area);
    }
    void TearDown() override
    {
        DisposeScrollBars(*fArea);
        ChartDisposeHandle(fArea->viewPositions);
    }

    // A document of the size in points centred on 0, the view at its
    // top-left corner.
    void DocumentOf(int32_t widthPoints, int32_t heightPoints)
    {
        const DocRect bounds = { heightPoints * kZoomPoint / 2, -(widthPoints * kZoomPoint / 2),
            heightPoints * kZoomPoint / 2 - heightPoints * kZoomPoint, widthPoints * kZoomPoint / 2 };
        SetDocumentBounds(*fArea, bounds);
        SetAreaPageSize(*fArea, widthPoints * kZoomPoint, heightPoints * kZoomPoint);
        SetDocOrigin(*fArea, bounds.left, bounds.top);
        UpdateScrollBars(*fArea);
    }

    std::unique_ptr<ChartArea> fArea;
};

TEST(ChartZoomBox, ShowsTheZoomInPercentWithOneDecimalAndNoTrailingZero)
{
    struct Case {
        int32_t zoom;
        const char* text;
    };
    for (const Case& c : { Case{ 0x10000, "100" }, Case{ 0x2000, "12.5" }, Case{ 0x20000, "200" }, Case{ 0x8000, "50" },
             Case{ 0x92B0, "57.3" }, Case{ 0x1999, "10" }, Case{ 0x100, "0.4" }, Case{ 0x4000, "25" } })
        EXPECT_EQ(ZoomText(c.zoom), c.text) << c.zoom;
}

TEST_F(ChartZoomTest, TheBoxTakesTheLeftEndOfTheHorizontalBar)
{
    ChartArea& area = *fArea;
    const Rect without = HorizontalBar(area)->control->bounds;
    EXPECT_EQ(without.left, -1);
    EXPECT_FALSE(ZoomBoxShown(area));
    SetZoomBoxFlag(area, true);
    UpdateScrollBars(area);
    EXPECT_TRUE(ZoomBoxShown(area));
    const Rect box = ZoomBoxRect(area);
    const Rect with = HorizontalBar(area)->control->bounds;
    EXPECT_EQ(box.left, -1);
    EXPECT_EQ(box.right, 31);
    EXPECT_EQ(box.top, kZoomFrameHeight + 1 - 16);
    EXPECT_EQ(box.bottom, kZoomFrameHeight + 1);
    EXPECT_EQ(with.left, 31);
    EXPECT_EQ(with.right, without.right);
    // Without its bar the box is not shown.
    SetAreaShownPart(area, kShownHorizontalScrollBar, false);
    EXPECT_FALSE(ZoomBoxShown(area));
}

TEST_F(ChartZoomTest, FittingNeverZoomsInAndTakesTheSmallerRatioOfThePageWithItsRim)
{
    ChartArea& area = *fArea;
    const Rect content = ComputeContentRect(area);
    const int64_t cw = int64_t(content.right - content.left) * kZoomPoint;
    const int64_t ch = int64_t(content.bottom - content.top) * kZoomPoint;
    // A page far smaller than the content: 100 %.
    DocumentOf(50, 40);
    EXPECT_EQ(FitZoom(area), kFullZoom);
    // The new area's pages (576 by 756 points, margins 18 left and top):
    // three across, two down, each with the 72-point rim.
    InitAreaPage(area);
    const int64_t pw = (3 * 576 + 18 + 72) * int64_t(kZoomPoint);
    const int64_t ph = (2 * 756 + 18 + 72) * int64_t(kZoomPoint);
    EXPECT_EQ(FitZoom(area), int32_t(std::min(cw * 0x10000 / pw, ch * 0x10000 / ph)));
    ZoomToFit(area);
    EXPECT_EQ(area.viewport.zoom, FitZoom(area));
    EXPECT_TRUE(AreaZoomFits(area));
    EXPECT_EQ(area.documentDirty, 1);   // the document keeps that its zoom fits
    // A zoom set that is not the fitted one clears it.
    SetAreaZoom(area, true, 0, 0, 0x8000);
    EXPECT_FALSE(AreaZoomFits(area));
}

TEST_F(ChartZoomTest, ZoomingBackWithoutAScrollRestoresTheOriginAndAScrollForgetsIt)
{
    ChartArea& area = *fArea;
    InitAreaPage(area);
    // Somewhere inside the document.
    ScrollToPosition(area, true, false, area.viewport.docOriginX + 200 * kZoomPoint, area.viewport.docOriginY - 150 * kZoomPoint);
    const int32_t h = area.viewport.docOriginX;
    const int32_t v = area.viewport.docOriginY;
    SetAreaZoom(area, true, 0, 0, 0x20000);
    EXPECT_EQ(area.viewport.zoom, 0x20000);
    EXPECT_NE(area.viewport.docOriginX, h);
    SetAreaZoom(area, true, 0, 0, kFullZoom);
    EXPECT_EQ(area.viewport.docOriginX, h);
    EXPECT_EQ(area.viewport.docOriginY, v);
    // With a scroll in between the view is centred on the frame's middle.
    SetAreaZoom(area, true, 0, 0, 0x20000);
    ScrollByPixels(area, 64, 0);
    EXPECT_EQ(ViewPositionCount(area.viewPositions), 0);
    const Rect frame = ScrollFrameRect(area);
    const DocPoint middle
        = PortPointToDoc(area, { int16_t((frame.top + frame.bottom) >> 1), int16_t((frame.left + frame.right) >> 1) });
    SetAreaZoom(area, true, 0, 0, kFullZoom);
    const Rect content = ComputeContentRect(area);
    EXPECT_EQ(area.viewport.docOriginX, middle.x - (content.right - content.left) * kZoomPoint / 2);
}

TEST_F(ChartZoomTest, TheViewStaysInsideTheDocumentBounds)
{
    ChartArea& area = *fArea;
    InitAreaPage(area);
    const DocRect d = GetDocumentBounds(area);
    const Rect content = ComputeContentRect(area);
    const int32_t vw = (content.right - content.left) * kZoomPoint;
    const int32_t vh = (content.bottom - content.top) * kZoomPoint;
    struct Case {
        int32_t x;
        int32_t y;
        int32_t h;
        int32_t v;
    };
    for (const Case& c : { Case{ d.right + 1000 * kZoomPoint, d.top, d.right - vw, d.top },
             Case{ d.left - 50 * kZoomPoint, d.top + 50 * kZoomPoint, d.left, d.top },
             Case{ d.left, d.bottom - 9 * kZoomPoint, d.left, d.bottom + vh } }) {
        ScrollToPosition(area, true, false, c.x, c.y);
        EXPECT_EQ(area.viewport.docOriginX, c.h) << c.x;
        EXPECT_EQ(area.viewport.docOriginY, c.v) << c.y;
    }
    // A document narrower than the view starts at its left edge.
    DocumentOf(100, 2000);
    ScrollToPosition(area, true, true, 5000 * kZoomPoint, 0);
    EXPECT_EQ(area.viewport.docOriginX, GetDocumentBounds(area).left);
}

TEST_F(ChartZoomTest, AwayFromFullSizeTheTextToolGivesWayToTheArrow)
{
    ChartArea& area = *fArea;
    InitAreaPage(area);
    SetCurrentTool(area, kTextTool);
    SetAreaZoom(area, true, 0, 0, 0x8000);
    EXPECT_EQ(area.currentTool, kArrowTool);
    EXPECT_EQ(area.toolEnabled[kTextTool], 0);
    SetAreaZoom(area, true, 0, 0, kFullZoom);
    EXPECT_EQ(area.toolEnabled[kTextTool], 1);
    // The language's restriction keeps it out of use at 100 % too.
    area.menuMaskActive = 1;
    area.menuStates[0].allowed = ~(1u << kTextTool);
    SetAreaZoom(area, true, 0, 0, 0x8000);
    SetAreaZoom(area, true, 0, 0, kFullZoom);
    EXPECT_EQ(area.toolEnabled[kTextTool], 0);
}

TEST_F(ChartZoomTest, ANewDocumentSizeIsFittedAgainWhenTheZoomFits)
{
    ChartArea& area = *fArea;
    InitAreaPage(area);
    ZoomToFit(area);
    const int32_t fitted = area.viewport.zoom;
    ASSERT_LT(fitted, kFullZoom);
    // A smaller document of one page: its page with the rim fits at a
    // larger zoom, the places kept for the old size forgotten.
    SetDocumentSize(area, 576 * kZoomPoint, 756 * kZoomPoint);
    EXPECT_EQ(area.viewport.zoom, FitZoom(area));
    EXPECT_GT(area.viewport.zoom, fitted);
    EXPECT_TRUE(AreaZoomFits(area));
    // A zoom that does not fit stays as it is.
    SetAreaZoom(area, true, 0, 0, 0x8000);
    SetDocumentSize(area, 1000 * kZoomPoint, 1000 * kZoomPoint);
    EXPECT_EQ(area.viewport.zoom, 0x8000);
}

TEST_F(ChartZoomTest, ALayoutInTheAreasOwnWindowKeepsTheWindowsFrame)
{
    ChartArea& area = *fArea;
    InitAreaPage(area);
    InitAreaDisplay(area);   // the menu bar flag set
    area.kind = kAreaOwnWindow;
    const Rect frame = area.frameRect;
    RelayoutArea(area);
    EXPECT_EQ(area.frameRect.top, frame.top);
    EXPECT_EQ(area.frameRect.left, frame.left);
    EXPECT_EQ(area.frameRect.bottom, frame.bottom);
    EXPECT_EQ(area.frameRect.right, frame.right);
    // In a form the frame lies inside the border, below the menu bar.
    area.kind = kAreaEditable;
    RelayoutArea(area);
    EXPECT_EQ(area.frameRect.top, frame.top + 1 + 20);
    EXPECT_EQ(area.frameRect.left, frame.left + 1);
}

TEST(ChartViewPositions, AListKeepsOnePlacePerZoomUpToItsLimit)
{
    Handle list = NewViewPositionList(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(FindViewPosition(list, kFullZoom), 0);
    EXPECT_EQ(AppendViewPosition(list, { kFullZoom, 1, 2 }), 1);
    EXPECT_EQ(AppendViewPosition(list, { 0x8000, 3, 4 }), 2);
    EXPECT_EQ(FindViewPosition(list, 0x8000), 2);
    EXPECT_EQ(ViewPositionAt(list, 2).h, 3);
    EXPECT_EQ(ViewPositionAt(list, 2).v, 4);
    ASSERT_EQ(SetViewPositionCount(list, kMostViewPositions), 0);
    EXPECT_EQ(AppendViewPosition(list, { 0x4000, 5, 6 }), 0);   // full
    EXPECT_EQ(SetViewPositionCount(list, 0), 0);
    EXPECT_EQ(FindViewPosition(list, kFullZoom), 0);
    EXPECT_EQ(FindViewPosition(nullptr, kFullZoom), 0);
    EXPECT_EQ(AppendViewPosition(nullptr, { kFullZoom, 0, 0 }), 0);
    ChartDisposeHandle(list);
}

} // namespace
} // namespace plotwell
