// The polar chart from the months' sales (the distance) at 60 degrees a
// month (the angle), with the costs as a second pair: every point's disc
// stands at its distance on the value scale and at its angle (0 at the top,
// clockwise) within a pixel and is drawn in its pair's colour; angles past
// 360 and below 0 wrap; the labels and points are found under points; one
// series makes no pair; the chart reads back from its document; a golden.
#include "chart/charts/PolarChart.h"
#include "chart/charts/tests/ChartTypeFixture.h"
#include "chart/objects/ChartPartMessages.h"

#include <string>

#include <cmath>

namespace plotwell {
namespace {

constexpr double kHalfTurn = 3.14159265358979323846;

class PolarChartTest : public ChartTypeFixture {
protected:
    std::vector<double> Angles(double offset = 0) const
    {
        std::vector<double> angles;
        for (double month : fTable.months)
            angles.push_back(month * 60 + offset);
        return angles;
    }
    Handle MakePolar()
    {
        Handle chart = nullptr;
        EXPECT_EQ(Make(kChartPolar, { "Sales", "Month", "Costs", "Month" },
                      { fTable.sales, Angles(), fTable.costs, Angles(15) }, &chart),
            0);
        return chart;
    }
    static Point Expected(Handle chart, double radius, double degrees)
    {
        Point centre;
        int16_t outer = 0;
        EXPECT_TRUE(PolarCircle(chart, &centre, &outer));
        const ChartRecord& c = *ChartOf(chart);
        const double r = std::max(0.0, (radius - c.axisMinimum) * c.pixelsPerUnit);
        const double a = degrees * kHalfTurn / 180.0;
        return { int16_t(std::lround(centre.v - r * std::cos(a))), int16_t(std::lround(centre.h + r * std::sin(a))) };
    }
    static uint32_t PairColour(Handle chart, int16_t pair)
    {
        ChartFill fill;
        EXPECT_TRUE(GetFillEntry(ChartOf(chart)->seriesFills, pair, &fill));
        return SpecColor(fill);
    }
};

TEST_F(PolarChartTest, EveryPointStandsAtItsDistanceAndAngle)
{
    Handle chart = MakePolar();
    ASSERT_EQ(PolarPairCount(chart), 2);
    Draw();
    for (int16_t pair = 1; pair <= 2; ++pair) {
        const std::vector<double>& radii = pair == 1 ? fTable.sales : fTable.costs;
        const std::vector<double> angles = Angles(pair == 1 ? 0 : 15);
        for (int32_t n = 1; n <= 6; ++n) {
            Point p;
            ASSERT_TRUE(PolarPointPosition(chart, pair, n, &p));
            const Point e = Expected(chart, radii[size_t(n - 1)], angles[size_t(n - 1)]);
            EXPECT_NEAR(p.h, e.h, 1) << pair << " " << n;
            EXPECT_NEAR(p.v, e.v, 1) << pair << " " << n;
            EXPECT_EQ(PixelAt(p.h, p.v), PairColour(chart, pair)) << pair << " " << n;
            EXPECT_EQ(HitTestChart(fArea, 0, 0, p, chart), (int32_t(kPartSeries) << 16) | pair);
        }
    }
    ExpectGolden("chart-polar");
}

TEST_F(PolarChartTest, AnglesWrapAndTheLowestDistanceIsTheCentre)
{
    Handle chart = nullptr;
    ASSERT_EQ(Make(kChartPolar, { "Distance", "Angle" }, { { 10, 20, 20, 20 }, { 0, 370, -90, 180 } }, &chart), 0);
    Point wrapped;
    Point ten;
    ASSERT_TRUE(PolarPointPosition(chart, 1, 2, &wrapped));
    ten = Expected(chart, 20, 10);
    EXPECT_NEAR(wrapped.h, ten.h, 1);
    EXPECT_NEAR(wrapped.v, ten.v, 1);
    Point negative;
    ASSERT_TRUE(PolarPointPosition(chart, 1, 3, &negative));
    const Point left = Expected(chart, 20, 270);
    EXPECT_NEAR(negative.h, left.h, 1);
    EXPECT_NEAR(negative.v, left.v, 1);
    Point low;
    ASSERT_TRUE(PolarPointPosition(chart, 1, 1, &low));
    Point centre;
    int16_t outer = 0;
    ASSERT_TRUE(PolarCircle(chart, &centre, &outer));
    const double lowest = ChartOf(chart)->axisMinimum;
    if (lowest >= 10) {
        EXPECT_EQ(low.h, centre.h);
        EXPECT_EQ(low.v, centre.v);
    }
    // The angle label of 0 stands above the circle.
    Draw();
    const Rect labels = ChartOf(chart)->axisLabels[0].rect;
    EXPECT_LT(labels.top, centre.v - outer);
    EXPECT_EQ(HitTestChart(fArea, 0, 0, { int16_t(labels.top + 3), centre.h }, chart), int32_t(kPartTickLabels) << 16);
}

TEST_F(PolarChartTest, OneSeriesMakesNoPairAndTheChartReadsBack)
{
    Handle none = nullptr;
    EXPECT_EQ(Make(kChartPolar, { "Sales" }, { fTable.sales }, &none), 29);
    Handle chart = MakePolar();
    Handle copy = ReadBack();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ChartOf(copy)->type, kChartPolar);
    for (int32_t n = 1; n <= 6; ++n) {
        Point p;
        Point q;
        ASSERT_TRUE(PolarPointPosition(chart, 2, n, &p));
        ASSERT_TRUE(PolarPointPosition(copy, 2, n, &q));
        EXPECT_EQ(p.h, q.h);
        EXPECT_EQ(p.v, q.v);
    }
}

// The tip of a point names its category, its pair's legend text and its
// radius and angle as the tip flags choose them, with the pair's part and
// the point's disc; away from the points there is no tip.
TEST_F(PolarChartTest, APointsTipNamesItsCategoryPairAndValues)
{
    Handle chart = MakePolar();
    Draw();
    Point p;
    ASSERT_TRUE(PolarPointPosition(chart, 2, 3, &p));
    const auto text = [](const unsigned char* t) { return std::string(reinterpret_cast<const char*>(t + 1), t[0]); };
    const auto element = [](Handle values, int32_t n) {
        unsigned char t[256] = {};
        ValueElementText(values, n, t);
        return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
    };
    const ChartRecord& c = *ChartOf(chart);
    const LegendEntry* legend = LegendEntryAt(c, 2);
    ASSERT_NE(legend, nullptr);
    ASSERT_NE(legend->text, nullptr);
    const std::string pairName(*legend->text, size_t(TbGetHandleSize(legend->text)));
    const std::string values = element(SeriesAt(c.series, 3)->values, 3) + " / " + element(SeriesAt(c.series, 4)->values, 3);
    const struct {
        uint8_t flags;
        std::string expected;
    } cases[] = {
        { 7, element(c.categories, 3) + " * " + pairName + " : " + values },
        { 2, pairName },
        { 4, values },
        { 5, element(c.categories, 3) + " : " + values },
    };
    for (const auto& k : cases) {
        ChartOf(chart)->dataLabels.flags = k.flags;
        ChartTipMessage m;
        m.point = p;
        ASSERT_EQ(SendChartMessage(fArea, kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
        EXPECT_EQ(text(m.text), k.expected) << int(k.flags);
        EXPECT_EQ(m.part, (int32_t(kPartSeries) << 16) | 2);
        EXPECT_TRUE(TbPtInRect(p, m.rect));
    }
    Point centre;
    int16_t outer = 0;
    ASSERT_TRUE(PolarCircle(chart, &centre, &outer));
    ChartTipMessage m;
    m.point = { int16_t(centre.v + outer + 3), int16_t(centre.h + outer + 3) };
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
    EXPECT_EQ(m.text[0], 0) << "no point there";
}

} // namespace
} // namespace plotwell
