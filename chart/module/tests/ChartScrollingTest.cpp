// The scroll bars' ranges and values from the document bounds and the view,
// the steps the bars and the page keys take, and where they stop: an area
// record laid out in a frame of its own (no window, so nothing is drawn).
#include "chart/module/ChartScrolling.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace plotwell {
namespace {

constexpr int16_t kFrameWidth = 400;
constexpr int16_t kFrameHeight = 300;
constexpr int32_t kPixel = kDocUnitsPerPoint;

class ChartScrollingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fArea = std::make_unique<ChartArea>();
        std::memset(fArea.get(), 0, sizeof(ChartArea));
        ChartArea& area = *fArea;
        ResetViewport(area);
        area.kind = kAreaEditable;
        area.scrollBarWidth = 16;
        area.formRect = area.frameRect = { 0, 0, kFrameHeight, kFrameWidth };
        SetAreaShownPart(area, kShownHorizontalScrollBar, true);
        SetAreaShownPart(area, kShownVerticalScrollBar, true);
        ASSERT_TRUE(CreateScrollBars(area, true, true));
    }
    void TearDown() override { DisposeScrollBars(*fArea); }

    // The view's width and height in pixels: the frame inset by one, less
    // the bars.
    int32_t ViewWidth() const
    {
        const Rect content = ComputeContentRect(*fArea);
        return content.right - content.left;
    }
    int32_t ViewHeight() const
    {
        const Rect content = ComputeContentRect(*fArea);
        return content.bottom - content.top;
    }
    // A document wider and higher than the view by the pixels, the view on
    // its top-left corner.
    void DocumentLargerBy(int32_t widthPixels, int32_t heightPixels)
    {
        const int32_t left = 1000 * kPixel;
        const int32_t top = 2000 * kPixel;
        SetDocumentBounds(*fArea, { top, left, top - (ViewHeight() + heightPixels) * kPixel,
            left + (ViewWidth() + widthPixels) * kPixel });
        fArea->viewport.docOriginX = left;
        fArea->viewport.docOriginY = top;
        UpdateScrollBars(*fArea);
    }

    std::unique_ptr<ChartArea> fArea;
};

TEST_F(ChartScrollingTest, TheBarsShortenTheViewAndTakeHalfTheExcessEitherWayInStepsOfEightPixels)
{
    EXPECT_EQ(ViewWidth(), kFrameWidth - 16);
    EXPECT_EQ(ViewHeight(), kFrameHeight - 16);
    struct Case {
        int32_t excess;
        int16_t range;
    };
    for (const Case& c : { Case{ 0, 0 }, Case{ -50, 0 }, Case{ 16, 1 }, Case{ 32, 2 }, Case{ 800, 50 }, Case{ 24, 2 } }) {
        DocumentLargerBy(c.excess, c.excess);
        for (const ChartScrollBar* bar : { HorizontalBar(*fArea), VerticalBar(*fArea) }) {
            EXPECT_EQ(bar->minimum, -c.range) << c.excess;
            EXPECT_EQ(bar->maximum, c.range) << c.excess;
            // The view on the document's top-left corner: the bar at its start.
            EXPECT_EQ(bar->value, -c.range) << c.excess;
        }
    }
}

TEST_F(ChartScrollingTest, StepsMoveTheViewByWholeStepsAndStopAtTheBarsEnds)
{
    DocumentLargerBy(800, 160);   // horizontal -50..50, vertical -10..10
    ChartScrollBar& vertical = *VerticalBar(*fArea);
    ChartScrollBar& horizontal = *HorizontalBar(*fArea);
    const int32_t top = fArea->viewport.docOriginY;
    const int32_t left = fArea->viewport.docOriginX;
    // The lower arrow: 32 pixels (4 steps) down the document (y falls).
    EXPECT_TRUE(ScrollBarStep(*fArea, vertical, kScrollDownArrow));
    EXPECT_EQ(vertical.value, -6);
    EXPECT_EQ(fArea->viewport.docOriginY, top - 32 * kPixel);
    // The page part: the view's height, but no further than the end.
    EXPECT_TRUE(ScrollBarStep(*fArea, vertical, kScrollPageDown));
    EXPECT_EQ(vertical.value, 10);
    EXPECT_EQ(fArea->viewport.docOriginY, top - 160 * kPixel);
    EXPECT_FALSE(ScrollBarStep(*fArea, vertical, kScrollDownArrow));
    EXPECT_EQ(ClampedStep(vertical, 32, kScrollStepPixels), 0);
    EXPECT_EQ(ClampedStep(vertical, -32, kScrollStepPixels), -32);
    // The right arrow moves the view right (x grows); part 0 does nothing.
    EXPECT_TRUE(ScrollBarStep(*fArea, horizontal, kScrollDownArrow));
    EXPECT_EQ(fArea->viewport.docOriginX, left + 32 * kPixel);
    EXPECT_FALSE(ScrollBarStep(*fArea, horizontal, 0));
    // The values follow the view.
    UpdateScrollBars(*fArea);
    EXPECT_EQ(horizontal.value, -46);
    EXPECT_EQ(vertical.value, 10);
}

TEST_F(ChartScrollingTest, PageKeysMoveTheVerticalBarToItsEndsOrByTheViewsHeight)
{
    DocumentLargerBy(0, 2000);   // vertical -125..125; a page is 284 / 8 = 35 steps
    ChartScrollBar& vertical = *VerticalBar(*fArea);
    const int32_t top = fArea->viewport.docOriginY;
    struct Case {
        uint8_t character;
        int16_t value;
    };
    for (const Case& c : { Case{ 4, 125 }, Case{ 11, 90 }, Case{ 11, 55 }, Case{ 12, 90 }, Case{ 12, 125 },
             Case{ 12, 125 }, Case{ 1, -125 }, Case{ 11, -125 } }) {
        EXPECT_TRUE(ScrollKey(*fArea, c.character)) << int(c.character);
        EXPECT_EQ(vertical.value, c.value) << int(c.character);
        EXPECT_EQ(fArea->viewport.docOriginY, top - (c.value + 125) * kScrollStepPixels * kPixel) << int(c.character);
    }
    // Other characters are not the bars'.
    EXPECT_FALSE(ScrollKey(*fArea, 'a'));
    EXPECT_FALSE(ScrollKey(*fArea, 8));
}

TEST_F(ChartScrollingTest, AMouseOutsideTheContentScrollsTowardsItsSideUntilTheBarsEnd)
{
    DocumentLargerBy(64, 64);   // both -4..4
    const Rect content = ComputeContentRect(*fArea);
    int32_t dh = 0;
    int32_t dv = 0;
    EXPECT_FALSE(AutoScrollAmount(*fArea, { int16_t(content.top + 5), int16_t(content.left + 5) }, &dh, &dv));
    // At the start: nothing above or to the left.
    EXPECT_FALSE(AutoScrollAmount(*fArea, { int16_t(content.top - 1), int16_t(content.left - 1) }, &dh, &dv));
    EXPECT_TRUE(AutoScrollAmount(*fArea, { content.bottom, content.right }, &dh, &dv));
    EXPECT_EQ(dh, 32);
    EXPECT_EQ(dv, 32);
    ScrollByPixels(*fArea, dh, dv);
    ScrollByPixels(*fArea, dh, dv);
    EXPECT_EQ(HorizontalBar(*fArea)->value, 4);
    EXPECT_FALSE(AutoScrollAmount(*fArea, { content.bottom, content.right }, &dh, &dv));
    EXPECT_TRUE(AutoScrollAmount(*fArea, { int16_t(content.top - 1), int16_t(content.left - 1) }, &dh, &dv));
    EXPECT_EQ(dh, -32);
    EXPECT_EQ(dv, -32);
}

TEST_F(ChartScrollingTest, AnAreaWithoutBarsKeepsItsWholeContentAndItsKeys)
{
    DisposeScrollBars(*fArea);
    EXPECT_EQ(ViewWidth(), kFrameWidth - 2);
    EXPECT_EQ(ViewHeight(), kFrameHeight - 2);
    EXPECT_FALSE(ScrollKey(*fArea, 4));
    UpdateScrollBars(*fArea);   // nothing to set
}

} // namespace
} // namespace plotwell
