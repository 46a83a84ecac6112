// The column chart with its horizontal option, from the months' sales and
// costs: the categories' groups stand up the left side from the bottom (from
// the top when the categories are reversed), each bar reaches across from
// the base line to its value in proportion within a pixel, stacked bars take
// the running sums; the value axis runs along the bottom with its labels
// below it and the category labels left of the plot; bars, value labels,
// axes and grid lines are found under points and marked; the chart reads
// back from its document keeping what the document holds; goldens of
// side-by-side bars with value labels and of stacked bars with depth.
#include "chart/charts/ColumnChart.h"
#include "chart/charts/tests/ChartTypeFixture.h"
#include "chart/objects/ChartPartMessages.h"

#include <cmath>
#include <cstring>
#include <string>

namespace plotwell {
namespace {

class HorizontalColumnTest : public ChartTypeFixture {
protected:
    Handle MakeColumns()
    {
        Handle chart = nullptr;
        EXPECT_EQ(Make(kChartColumn, { "Sales", "Costs" }, { fTable.sales, fTable.costs }, &chart), 0);
        return chart;
    }
    // The options list as the language gives it: horizontal, stacking,
    // overlap, gap.
    int16_t SetOptions(Handle chart, int16_t horizontal, int16_t stacking, int16_t overlap, int16_t gap = 25)
    {
        Handle list = ChartNewHandle(10);
        const int16_t words[] = { 4, horizontal, stacking, overlap, gap };
        std::memcpy(*list, words, sizeof words);
        const int16_t err = SendChartMessage(fArea, kChartMsgSetOptions, reinterpret_cast<intptr_t>(list), nullptr, chart);
        ChartDisposeHandle(list);
        return err;
    }
    static Rect Bar(Handle chart, int32_t k, int16_t s)
    {
        Rect bar = {};
        EXPECT_TRUE(ColumnBarRect(chart, k, s, &bar)) << k << " " << s;
        return bar;
    }
    static Point Middle(const Rect& r)
    {
        return { int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2) };
    }
    static uint32_t SeriesColour(Handle chart, int16_t s)
    {
        ChartFill fill;
        EXPECT_TRUE(GetFillEntry(ChartOf(chart)->seriesFills, s, &fill));
        return SpecColor(fill);
    }
};

TEST_F(HorizontalColumnTest, BarsLieAcrossFromTheBaseLineInProportionGroupedUpTheLeftSide)
{
    Handle chart = MakeColumns();
    ASSERT_EQ(SetOptions(chart, 1, 0, 0), 0);
    int32_t horizontal = 0;
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgIsHorizontal, 0, &horizontal, chart), 0);
    EXPECT_EQ(horizontal, 1);
    const ChartRecord& c = *ChartOf(chart);
    const Rect& plot = c.plotFrame;
    // The base line up the plot at the crossing value (0, below the axis
    // minimum: the plot's left edge), the value axis line along its bottom.
    EXPECT_GT(c.axisMinimum, 0);
    EXPECT_EQ(c.axisLines[0].position, plot.left);
    EXPECT_EQ(c.axisLines[0].hit.top, plot.top);
    EXPECT_EQ(c.axisLines[0].hit.bottom, plot.bottom);
    EXPECT_EQ(c.axisLines[1].position, plot.bottom);
    EXPECT_EQ(c.axisLines[1].hit.left, plot.left);
    // The value labels below the plot, the category labels left of it.
    EXPECT_GE(c.axisLabels[1].rect.top, plot.bottom + 5);
    EXPECT_LE(c.axisLabels[0].rect.right, plot.left - 5);
    EXPECT_GT(c.axisLabels[0].rect.bottom - c.axisLabels[0].rect.top, (plot.bottom - plot.top) * 3 / 4);
    const double group = double(plot.bottom - plot.top) / 6;
    for (int16_t s = 1; s <= 2; ++s) {
        const std::vector<double>& values = s == 1 ? fTable.sales : fTable.costs;
        for (int32_t k = 1; k <= 6; ++k) {
            const Rect bar = Bar(chart, k, s);
            EXPECT_EQ(bar.left, plot.left) << k;
            EXPECT_NEAR(bar.right - bar.left, (values[size_t(k - 1)] - c.axisMinimum) * c.pixelsPerUnit, 1) << s << " " << k;
            // Category 1 at the bottom, the groups one cell apart upward;
            // within a group the second series above the first.
            EXPECT_NEAR(plot.bottom - bar.bottom, (k - 1) * group + group / (2 + 0.25) * (s - 1 + 0.125), 1.5)
                << s << " " << k;
        }
    }
    // Reversed categories put category 1 at the top.
    ChartOf(chart)->axisLines[0].reversed = 1;
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgRecompute, 0, nullptr, chart), 0);
    const Rect first = Bar(chart, 1, 1);
    EXPECT_NEAR(first.top - ChartOf(chart)->plotFrame.top, group / 2.25 * 0.125, 1.5);
    EXPECT_LT(first.bottom, Bar(chart, 1, 2).top + 1) << "the second series below the first";
}

TEST_F(HorizontalColumnTest, StackedBarsTakeTheRunningSumsAcross)
{
    Handle chart = MakeColumns();
    ASSERT_EQ(SetOptions(chart, 1, 1, 100), 0);
    const ChartRecord& c = *ChartOf(chart);
    for (int32_t k = 1; k <= 6; ++k) {
        const Rect low = Bar(chart, k, 1);
        const Rect high = Bar(chart, k, 2);
        EXPECT_EQ(high.left, low.right) << k;
        const double sum = fTable.sales[size_t(k - 1)] + fTable.costs[size_t(k - 1)];
        EXPECT_NEAR(high.right - c.plotFrame.left, (sum - c.axisMinimum) * c.pixelsPerUnit, 1) << k;
        EXPECT_EQ(high.top, low.top) << "overlap 100: one place a category";
    }
    // To 100 percent every stack reaches the same length.
    ASSERT_EQ(SetOptions(chart, 1, 2, 100), 0);
    for (int32_t k = 2; k <= 6; ++k)
        EXPECT_NEAR(Bar(chart, k, 2).right, Bar(chart, 1, 2).right, 1) << k;
}

// Hits and marks of the horizontal form: a bar's series, a value label's,
// the axes' lines and labels, the value grid lines (up the plot) and the
// category grid lines (across it); a selected grid set marked at both ends
// of each of its lines.
TEST_F(HorizontalColumnTest, PartsAreFoundUnderPointsAndMarkedWhereTheyLie)
{
    Handle chart = MakeColumns();
    ASSERT_EQ(SetOptions(chart, 1, 0, 0), 0);
    ChartRecord& c = *ChartOf(chart);
    c.gridLines[0].major.shown = 1;
    c.gridLines[0].major.pen = c.gridLines[1].major.pen;
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgRecompute, 0, nullptr, chart), 0);
    const Rect& plot = c.plotFrame;
    const auto hit = [&](Point p) { return HitTestChart(fArea, 0, 0, p, chart); };
    const Rect bar = Bar(chart, 3, 2);
    EXPECT_EQ(hit(Middle(bar)), (int32_t(kPartSeries) << 16) | 2);
    EXPECT_EQ(hit(Middle(c.axisLabels[0].rect)), (int32_t(kPartTickLabels) << 16) | 0);
    EXPECT_EQ(hit(Middle(c.axisLabels[1].rect)), (int32_t(kPartTickLabels) << 16) | 1);
    EXPECT_EQ(hit({ int16_t(plot.bottom + 1), int16_t((plot.left + plot.right) / 2) }), (int32_t(kPartAxisLine) << 16) | 1);
    EXPECT_EQ(hit({ int16_t((plot.top + plot.bottom) / 2), int16_t(plot.left - 1) }), (int32_t(kPartAxisLine) << 16) | 0);
    // The value grid line at the scale's second major step, up the plot,
    // in the free space above the topmost group's bars.
    const int16_t x = int16_t(plot.left + std::trunc(c.majorStep * c.pixelsPerUnit));
    const int16_t aboveBars = int16_t(plot.top + 1);
    EXPECT_EQ(hit({ aboveBars, int16_t(x + 1) }), (int32_t(kPartMajorGrid) << 16) | 1);
    // The category grid line between the last two groups, across the plot,
    // right of their bars.
    const int16_t y = int16_t(std::lround(plot.bottom - (plot.bottom - plot.top) * 5 / 6.0));
    const auto between = int16_t(plot.right - c.majorStep * c.pixelsPerUnit / 2);   // two value lines apart
    EXPECT_EQ(hit({ int16_t(y - 1), between }), int32_t(kPartMajorGrid) << 16);
    EXPECT_EQ(hit({ int16_t(y - 6), between }), int32_t(kPartPlot) << 16);

    // A value label in the middle of each bar, found before the bar.
    c.valueLabels.position = 8;
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgRecompute, 0, nullptr, chart), 0);
    Draw();
    ExpectGolden("chart-column-horizontal");
    const Rect labelled = Bar(chart, 4, 1);
    EXPECT_EQ(hit(Middle(labelled)), (int32_t(kPartValueLabels) << 16) | 1);
    EXPECT_EQ(hit({ Middle(labelled).v, int16_t(labelled.left + 4) }), (int32_t(kPartSeries) << 16) | 1);
    EXPECT_EQ(PixelAt(labelled.left + 4, Middle(labelled).v), SeriesColour(chart, 1));
}

TEST_F(HorizontalColumnTest, StackedBarsWithDepthDrawTheirFacesAndReadBack)
{
    Handle chart = MakeColumns();
    ASSERT_EQ(SetOptions(chart, 1, 1, 100), 0);
    ChartOf(chart)->depthH = 10;
    ChartOf(chart)->depthV = 10;
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgRecompute, 0, nullptr, chart), 0);
    Draw();
    ExpectGolden("chart-column-horizontal-stacked");
    Handle copy = ReadBack();
    ASSERT_NE(copy, nullptr);
    const ColumnChartRecord& column = *reinterpret_cast<const ColumnChartRecord*>(*copy);
    EXPECT_EQ(column.horizontal, 1);
    EXPECT_EQ(column.stacking, 1);
    for (int32_t k = 1; k <= 6; ++k) {
        const Rect a = Bar(chart, k, 2);
        const Rect b = Bar(copy, k, 2);
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.top, b.top);
        EXPECT_EQ(a.right, b.right);
    }
}

// A chart read back keeps what its document holds: the layout of its
// category labels (horizontal text, though it has more than 10
// categories), its legend's texts as they were typed, its options.
TEST_F(HorizontalColumnTest, AChartReadBackKeepsItsLabelsLayoutAndLegendTexts)
{
    std::vector<double> months;
    std::vector<double> values;
    for (int k = 1; k <= 12; ++k) {
        months.push_back(k);
        values.push_back(k * 3 % 11 + 1);
    }
    Handle chart = nullptr;
    ASSERT_EQ(Make(kChartColumn, { "Sales" }, { values }, &chart, RealArray(months)), 0);
    EXPECT_EQ(ChartOf(chart)->axisLabels[0].style, 3) << "turned for many categories";
    ASSERT_EQ(SetOptions(chart, 1, 0, 0), 0);
    ChartRecord& c = *ChartOf(chart);
    c.axisLabels[0].style = 0;
    LegendEntry* entry = LegendEntryAt(c, 1);
    ChartDisposeHandle(entry->text);
    entry->text = ChartNewHandle(7);
    std::memcpy(*entry->text, "Renamed", 7);
    entry->typed = 1;
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgRecompute, 0, nullptr, chart), 0);
    Handle copy = ReadBack();
    ASSERT_NE(copy, nullptr);
    const ChartRecord& read = *ChartOf(copy);
    EXPECT_EQ(read.axisLabels[0].style, 0);
    const LegendEntry* kept = LegendEntryAt(read, 1);
    ASSERT_NE(kept->text, nullptr);
    EXPECT_EQ(std::string(*kept->text, size_t(TbGetHandleSize(kept->text))), "Renamed");
    EXPECT_EQ(reinterpret_cast<const ColumnChartRecord*>(*copy)->horizontal, 1);
}

// Overlaps and gaps that a damaged chart data block can hold (the bar's
// width endless or no number at all) still lay the bars out in either form,
// their value sides within the plot.
TEST_F(HorizontalColumnTest, BarsOfAnyOverlapAndGapAreLaidOut)
{
    struct Case {
        int16_t overlap;
        int16_t gap;
    };
    const Case cases[] = { { 200, 0 }, { 0, -200 }, { 32767, 32767 }, { -32768, -32768 }, { 32767, -32768 } };
    Handle chart = MakeColumns();
    ColumnChartRecord& column = *reinterpret_cast<ColumnChartRecord*>(*chart);
    for (const uint8_t horizontal : { uint8_t(0), uint8_t(1) }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(horizontal) + " " + std::to_string(c.overlap) + " " + std::to_string(c.gap));
            column.horizontal = horizontal;
            column.overlap = c.overlap;
            column.gap = c.gap;
            ASSERT_EQ(SendChartMessage(fArea, kChartMsgRecompute, 0, nullptr, chart), 0);
            const Rect& plot = ChartOf(chart)->plotFrame;
            const Rect bar = Bar(chart, 2, 1);
            if (horizontal != 0) {
                EXPECT_GE(bar.left, plot.left);
                EXPECT_LE(bar.right, plot.right);
            } else {
                EXPECT_GE(bar.top, plot.top);
                EXPECT_LE(bar.bottom, plot.bottom);
            }
        }
    }
}

} // namespace
} // namespace plotwell
