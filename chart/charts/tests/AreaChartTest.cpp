// The area chart from the months' sales and costs: the categories sit on
// the tick marks from edge to edge, each outline's points stand at their
// values (stacked: at the running sums; to 100 percent: at the shares) and
// the areas are filled in their series' colours and found under points; a
// chart needs two categories; it reads back from its document; goldens of
// the plain and the stacked areas.
#include "chart/charts/AreaChart.h"
#include "chart/charts/tests/ChartTypeFixture.h"

#include <cmath>

namespace plotwell {
namespace {

class AreaChartTest : public ChartTypeFixture {
protected:
    Handle MakeArea(std::vector<std::vector<double>> series = {})
    {
        if (series.empty())
            series = { fTable.sales, fTable.costs };
        Handle chart = nullptr;
        EXPECT_EQ(Make(kChartArea, { "Sales", "Costs" }, series, &chart), 0);
        return chart;
    }
    static double ExpectedV(Handle chart, double y)
    {
        const ChartRecord& c = *ChartOf(chart);
        const Rect& plot = c.plotFrame;
        return plot.bottom - (y - c.axisMinimum) / (c.axisMaximum - c.axisMinimum) * (plot.bottom - plot.top);
    }
    static uint32_t SeriesColour(Handle chart, int16_t s)
    {
        ChartFill fill;
        EXPECT_TRUE(GetFillEntry(ChartOf(chart)->seriesFills, s, &fill));
        return SpecColor(fill);
    }
};

TEST_F(AreaChartTest, OutlinesRunFromEdgeToEdgeThroughTheValues)
{
    Handle chart = MakeArea();
    const Rect& plot = ChartOf(chart)->plotFrame;
    for (int16_t s = 1; s <= 2; ++s) {
        const std::vector<Point> outline = AreaSeriesOutline(chart, s);
        ASSERT_EQ(outline.size(), 8u);
        EXPECT_EQ(outline.front().h, plot.left);
        EXPECT_EQ(outline.back().h, plot.right);
        EXPECT_EQ(outline.front().v, ChartOf(chart)->axisLines[0].position) << "on the base line";
        const std::vector<double>& values = s == 1 ? fTable.sales : fTable.costs;
        for (int32_t k = 1; k <= 6; ++k) {
            EXPECT_NEAR(outline[size_t(k)].h, plot.left + (k - 1) * (plot.right - plot.left) / 5.0, 1.0) << k;
            EXPECT_NEAR(outline[size_t(k)].v, ExpectedV(chart, values[size_t(k - 1)]), 1.0) << k;
        }
    }
    Draw();
    // Below the costs' line the costs' area covers the sales'; between the
    // two lines the sales show.
    const std::vector<Point> sales = AreaSeriesOutline(chart, 1);
    const std::vector<Point> costs = AreaSeriesOutline(chart, 2);
    const int16_t h = sales[2].h;
    const int16_t base = sales.front().v;
    EXPECT_EQ(PixelAt(h, (costs[2].v + base) / 2), SeriesColour(chart, 2));
    EXPECT_EQ(PixelAt(h, (costs[2].v + sales[2].v) / 2), SeriesColour(chart, 1));
    EXPECT_EQ(HitTestChart(fArea, 0, 0, { int16_t((costs[2].v + base) / 2), h }, chart), (int32_t(kPartSeries) << 16) | 2);
    EXPECT_EQ(HitTestChart(fArea, 0, 0, { int16_t((costs[2].v + sales[2].v) / 2), h }, chart),
        (int32_t(kPartSeries) << 16) | 1);
    // Off the grid lines (the value axis's top line runs along the plot's
    // top) the plot; on that line its major grid lines.
    EXPECT_EQ(HitTestChart(fArea, 0, 0, { int16_t(plot.top + 4), int16_t(plot.left + 4) }, chart), int32_t(kPartPlot) << 16);
    EXPECT_EQ(HitTestChart(fArea, 0, 0, { int16_t(plot.top + 1), int16_t(plot.left + 4) }, chart),
        (int32_t(kPartMajorGrid) << 16) | 1);
    ExpectGolden("chart-area");
}

TEST_F(AreaChartTest, StackedAreasTakeTheRunningSumsAndTheShares)
{
    Handle chart = MakeArea();
    ASSERT_EQ(SetAreaStacking(chart, 1), 0);
    std::vector<Point> top = AreaSeriesOutline(chart, 2);
    for (int32_t k = 1; k <= 6; ++k)
        EXPECT_NEAR(top[size_t(k)].v, ExpectedV(chart, fTable.sales[size_t(k - 1)] + fTable.costs[size_t(k - 1)]), 1.0);
    Draw();
    ExpectGolden("chart-area-stacked");
    ASSERT_EQ(SetAreaStacking(chart, 2), 0);
    EXPECT_EQ(ChartOf(chart)->axisMaximum, 100);
    top = AreaSeriesOutline(chart, 2);
    const std::vector<Point> first = AreaSeriesOutline(chart, 1);
    for (int32_t k = 1; k <= 6; ++k) {
        const double total = fTable.sales[size_t(k - 1)] + fTable.costs[size_t(k - 1)];
        EXPECT_NEAR(top[size_t(k)].v, ExpectedV(chart, 100), 1.0);
        EXPECT_NEAR(first[size_t(k)].v, ExpectedV(chart, fTable.sales[size_t(k - 1)] / total * 100), 1.0);
    }
}

TEST_F(AreaChartTest, OneCategoryIsRefusedAndTheChartReadsBack)
{
    Handle none = nullptr;
    EXPECT_EQ(Make(kChartArea, { "Sales" }, { { 4 } }, &none, RealArray({ 1 })), 27);
    Handle chart = MakeArea();
    ASSERT_EQ(SetAreaStacking(chart, 2), 0);
    Handle copy = ReadBack();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(reinterpret_cast<const AreaChartRecord*>(*copy)->stacking, 2);
    const std::vector<Point> a = AreaSeriesOutline(chart, 1);
    const std::vector<Point> b = AreaSeriesOutline(copy, 1);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].h, b[i].h);
        EXPECT_EQ(a[i].v, b[i].v);
    }
}

} // namespace
} // namespace plotwell
