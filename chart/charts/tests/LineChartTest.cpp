// The line and marker charts from the months' sales and costs: each point
// stands at its value on the scale within a pixel, in the middle of its
// category's cell, and is drawn there in its series' colour; stacked points
// take the running sums; the lines and markers are found under points;
// the marker chart draws markers alone; both read back from their
// documents; goldens of lines with markers and of stacked markers alone.
#include "chart/charts/LineChart.h"
#include "chart/charts/tests/ChartTypeFixture.h"
#include "chart/objects/ChartPartMessages.h"

#include <string>

#include <cmath>

namespace plotwell {
namespace {

class LineChartTest : public ChartTypeFixture {
protected:
    Handle MakeLine(uint8_t type = kChartLine)
    {
        Handle chart = nullptr;
        EXPECT_EQ(Make(type, { "Sales", "Costs" }, { fTable.sales, fTable.costs }, &chart), 0);
        return chart;
    }
    static double ExpectedV(Handle chart, double y)
    {
        const ChartRecord& c = *ChartOf(chart);
        const Rect& plot = c.plotFrame;
        return plot.bottom - (y - c.axisMinimum) / (c.axisMaximum - c.axisMinimum) * (plot.bottom - plot.top);
    }
    static double ExpectedH(Handle chart, int32_t k)
    {
        const Rect& plot = ChartOf(chart)->plotFrame;
        return plot.left + (k - 0.5) * (plot.right - plot.left) / 6.0;
    }
    static uint32_t SeriesColour(Handle chart, int16_t s)
    {
        ChartFill fill;
        EXPECT_TRUE(GetFillEntry(ChartOf(chart)->seriesFills, s, &fill));
        return SpecColor(fill);
    }
};

TEST_F(LineChartTest, EachPointStandsAtItsValueInItsCategorysCell)
{
    Handle chart = MakeLine();
    Draw();
    for (int16_t s = 1; s <= 2; ++s) {
        const std::vector<double>& values = s == 1 ? fTable.sales : fTable.costs;
        for (int32_t k = 1; k <= 6; ++k) {
            Point p;
            ASSERT_TRUE(LinePointCentre(chart, k, s, &p));
            EXPECT_NEAR(p.h, ExpectedH(chart, k), 1.0) << s << " " << k;
            EXPECT_NEAR(p.v, ExpectedV(chart, values[size_t(k - 1)]), 1.0) << s << " " << k;
            EXPECT_EQ(PixelAt(p.h, p.v), SeriesColour(chart, s)) << "the marker of " << s << " at " << k;
            const ChartRecord& c = *ChartOf(chart);
            if (!TbPtInRect(p, c.axisLines[0].hit) && !TbPtInRect(p, c.axisLines[1].hit))   // the axes are found first
                EXPECT_EQ(HitTestChart(fArea, 0, 0, p, chart), (int32_t(kPartSeries) << 16) | s);
        }
        // Half way between two points the line passes in the series' colour.
        Point a;
        Point b;
        ASSERT_TRUE(LinePointCentre(chart, 2, s, &a));
        ASSERT_TRUE(LinePointCentre(chart, 3, s, &b));
        const Point middle = { int16_t((a.v + b.v) / 2), int16_t((a.h + b.h) / 2) };
        bool found = false;
        for (int dv = -1; dv <= 1 && !found; ++dv)
            found = PixelAt(middle.h, middle.v + dv) == SeriesColour(chart, s);
        EXPECT_TRUE(found) << "the line of series " << s;
        EXPECT_EQ(HitTestChart(fArea, 0, 0, middle, chart), (int32_t(kPartSeries) << 16) | s);
    }
    ExpectGolden("chart-line");
}

TEST_F(LineChartTest, StackedMarkersTakeTheRunningSums)
{
    Handle chart = MakeLine();
    ASSERT_EQ(SetLineOptions(chart, 1, true, true), 0);
    EXPECT_EQ(ChartOf(chart)->type, kChartMarkers);
    EXPECT_NE(SetLineOptions(chart, 2, true, true), 0) << "lines stack only plainly";
    for (int32_t k = 1; k <= 6; ++k) {
        Point p;
        ASSERT_TRUE(LinePointCentre(chart, k, 2, &p));
        EXPECT_NEAR(p.v, ExpectedV(chart, fTable.sales[size_t(k - 1)] + fTable.costs[size_t(k - 1)]), 1.0) << k;
    }
    Draw();
    // Between two markers no line is drawn.
    Point a;
    Point b;
    ASSERT_TRUE(LinePointCentre(chart, 2, 1, &a));
    ASSERT_TRUE(LinePointCentre(chart, 3, 1, &b));
    EXPECT_NE(PixelAt((a.h + b.h) / 2, (a.v + b.v) / 2), SeriesColour(chart, 1));
    ExpectGolden("chart-markers-stacked");
}

TEST_F(LineChartTest, TheChartsReadBackFromTheirDocuments)
{
    Handle chart = MakeLine();
    ASSERT_EQ(SetLineOptions(chart, 1, false, false), 0);
    Handle copy = ReadBack();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ChartOf(copy)->type, kChartLine);
    const LineChartRecord& line = *reinterpret_cast<const LineChartRecord*>(*copy);
    EXPECT_EQ(line.stacking, 1);
    EXPECT_EQ(line.markers, 0);
    for (int32_t k = 1; k <= 6; ++k) {
        Point p;
        Point q;
        ASSERT_TRUE(LinePointCentre(chart, k, 2, &p));
        ASSERT_TRUE(LinePointCentre(copy, k, 2, &q));
        EXPECT_EQ(p.h, q.h);
        EXPECT_EQ(p.v, q.v);
    }
}

// The tip of a point of a line with markers names its category, series
// and value as the tip flags choose them, with the series' part and the
// point's rectangle; the line between two points has no tip, nor has a
// line without markers.
TEST_F(LineChartTest, APointsTipNamesItsDataAndTheLineBetweenPointsHasNone)
{
    Handle chart = MakeLine();
    Draw();
    Point p;
    ASSERT_TRUE(LinePointCentre(chart, 2, 2, &p));
    ChartTipMessage m;
    m.point = p;
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
    unsigned char value[256] = {};
    ValueElementText(SeriesAt(ChartOf(chart)->series, 2)->values, 2, value);
    unsigned char category[256] = {};
    ValueElementText(ChartOf(chart)->categories, 2, category);
    const auto text = [](const unsigned char* t) { return std::string(reinterpret_cast<const char*>(t + 1), t[0]); };
    EXPECT_EQ(text(m.text), text(category) + " / Costs : " + text(value));
    EXPECT_EQ(m.part, (int32_t(kPartSeries) << 16) | 2);
    EXPECT_TRUE(TbPtInRect(p, m.rect));
    Point next;
    ASSERT_TRUE(LinePointCentre(chart, 3, 2, &next));
    m.point = { int16_t((p.v + next.v) / 2), int16_t((p.h + next.h) / 2) };
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
    EXPECT_EQ(m.text[0], 0) << "between the points";
    ASSERT_EQ(SetLineOptions(chart, 0, /*markers=*/false, /*markersOnly=*/false), 0);
    m.point = p;
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
    EXPECT_EQ(m.text[0], 0) << "a line without markers";
}

} // namespace
} // namespace plotwell
