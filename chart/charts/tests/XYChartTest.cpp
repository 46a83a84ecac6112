// The XY chart from the months' sales (x) and costs (y): every point sits
// at its coordinates on both scales within a pixel, in the layout and in
// the drawn markers; the regression line's slope is the least-squares fit
// of the same points and is drawn with it; equal x values give a vertical
// line at their mean; a chart made as type 80 shares the months as x
// values; what is no number is refused; the chart reads back from its
// document with its options; and goldens of markers, lines with arrowheads
// and regression lines, and shared x values.
#include "chart/charts/XYChart.h"
#include "chart/charts/ChartTypes.h"
#include "chart/charts/tests/ChartTypeFixture.h"
#include "chart/charts/ValueLabel.h"
#include "chart/objects/ChartPartMessages.h"

#include <string>

#include <cmath>

namespace plotwell {
namespace {

class XYChartTest : public ChartTypeFixture {
protected:
    Handle MakeXY()
    {
        Handle chart = nullptr;
        EXPECT_EQ(Make(kChartXY, { "Sales", "Costs" }, { fTable.sales, fTable.costs }, &chart), 0);
        return chart;
    }
    static const XYChartRecord& XY(Handle chart) { return *reinterpret_cast<const XYChartRecord*>(*chart); }
    static uint32_t CurveColour(Handle chart, int16_t curve)
    {
        ChartFill fill;
        EXPECT_TRUE(GetFillEntry(ChartOf(chart)->seriesFills, curve, &fill));
        return SpecColor(fill);
    }
    // Where a value lies on each axis, from the axis ends and the plot alone.
    static double ExpectedH(Handle chart, double x)
    {
        const XYChartRecord& xy = XY(chart);
        const Rect& plot = xy.common.plotFrame;
        return plot.left + (x - xy.x.axisMinimum) / (xy.x.axisMaximum - xy.x.axisMinimum) * (plot.right - plot.left);
    }
    static double ExpectedV(Handle chart, double y)
    {
        const ChartRecord& c = *ChartOf(chart);
        const Rect& plot = c.plotFrame;
        return plot.bottom - (y - c.axisMinimum) / (c.axisMaximum - c.axisMinimum) * (plot.bottom - plot.top);
    }
};

// A curve's line is hit within 3 pixels: the segment's box grown by 3
// pixels first, then on a sloping segment the square of 7 by 7 pixels
// around its place at the point's height.
TEST(XYChartHitSegmentTest, APointHitsASegmentWithinThreePixels)
{
    struct Case {
        Point point;
        Point a;
        Point b;
        bool hit;
        const char* why;
    };
    const Case cases[] = {
        { { 13, 50 }, { 10, 0 }, { 10, 100 }, true, "three below a horizontal segment" },
        { { 14, 50 }, { 10, 0 }, { 10, 100 }, false, "four below it" },
        { { 10, 103 }, { 10, 0 }, { 10, 100 }, true, "three past its end" },
        { { 10, 104 }, { 10, 0 }, { 10, 100 }, false, "four past its end" },
        { { 50, 23 }, { 0, 20 }, { 100, 20 }, true, "three right of a vertical segment" },
        { { 50, 24 }, { 0, 20 }, { 100, 20 }, false, "four right of it" },
        { { 50, 53 }, { 0, 0 }, { 100, 100 }, true, "three beside the diagonal at its height" },
        { { 50, 54 }, { 0, 0 }, { 100, 100 }, false, "four beside it" },
        { { 50, 25 }, { 100, 0 }, { 0, 50 }, true, "on a steep segment drawn upwards" },
        { { 50, 29 }, { 100, 0 }, { 0, 50 }, false, "four beside it" },
        { { 102, 102 }, { 0, 0 }, { 100, 100 }, true, "past the end, within the grown box and the square" },
        { { 104, 104 }, { 0, 0 }, { 100, 100 }, false, "outside the grown box" },
        { { 5, 5 }, { 5, 5 }, { 5, 5 }, true, "a segment that is one point" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitSegment(c.point, c.a, c.b), c.hit) << c.why;
}

TEST_F(XYChartTest, EveryPointSitsAtItsCoordinatesWithinAPixel)
{
    Handle chart = MakeXY();
    ASSERT_EQ(XYCurveCount(chart), 1);
    ASSERT_EQ(XYPointCount(chart), 6);
    const XYChartRecord& xy = XY(chart);
    EXPECT_LE(xy.x.axisMinimum, 0) << "a linear range holds 0";
    EXPECT_GE(xy.x.axisMaximum, 30);
    EXPECT_GE(ChartOf(chart)->axisMaximum, 16);
    Draw();
    const uint32_t colour = CurveColour(chart, 1);
    for (int32_t n = 1; n <= 6; ++n) {
        Point p;
        ASSERT_TRUE(XYPointPosition(chart, 1, n, &p));
        const double h = ExpectedH(chart, fTable.sales[size_t(n - 1)]);
        const double v = ExpectedV(chart, fTable.costs[size_t(n - 1)]);
        EXPECT_NEAR(p.h, h, 1.0) << n;
        EXPECT_NEAR(p.v, v, 1.0) << n;
        // The drawn marker: the centre of the pixels of the curve's colour
        // around the point.
        double sumH = 0;
        double sumV = 0;
        int count = 0;
        for (int dv = -5; dv <= 5; ++dv) {
            for (int dh = -5; dh <= 5; ++dh) {
                if (PixelAt(p.h + dh, p.v + dv) == colour) {
                    sumH += p.h + dh;
                    sumV += p.v + dv;
                    ++count;
                }
            }
        }
        ASSERT_GT(count, 8) << "a marker at point " << n;
        EXPECT_NEAR(sumH / count, p.h, 1.0) << n;
        EXPECT_NEAR(sumV / count, p.v, 1.0) << n;
    }
    EXPECT_EQ(HitTestChart(fArea, 0, 0, [&] { Point p; (void)XYPointPosition(chart, 1, 2, &p); return p; }(), chart),
        (int32_t(kPartSeries) << 16) | 1);
    ExpectGolden("chart-xy-markers");
}

TEST_F(XYChartTest, TheRegressionLineIsTheLeastSquaresFitOfThePoints)
{
    Handle chart = MakeXY();
    ASSERT_EQ(SetXYOptions(chart, kXYMarkerSquare, kXYLineArrow, 1), 0);
    // The fit from the sums of the same points.
    const double n = 6;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < 6; ++i) {
        const double x = fTable.sales[i];
        const double y = fTable.costs[i];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / n;
    XYRegression fit;
    ASSERT_TRUE(XYRegressionOf(chart, 1, &fit));
    EXPECT_EQ(fit.vertical, 0);
    EXPECT_NEAR(fit.slope, slope, 1e-9);
    EXPECT_NEAR(fit.intercept, intercept, 1e-9);
    EXPECT_NEAR(fit.meanX, sx / n, 1e-9);

    // In the pixels: in columns away from the markers, the line's pixel of
    // the curve's colour lies where the fit puts it, within a pixel.
    Draw();
    const uint32_t colour = CurveColour(chart, 1);
    const Rect& plot = ChartOf(chart)->plotFrame;
    int checked = 0;
    for (int h = plot.left + 4; h < plot.right - 4; h += 7) {
        bool nearMarker = false;
        for (int32_t k = 1; k <= 6; ++k) {
            Point p;
            ASSERT_TRUE(XYPointPosition(chart, 1, k, &p));
            nearMarker = nearMarker || std::abs(p.h - h) <= 6;
        }
        if (nearMarker)
            continue;
        const XYChartRecord& xy = XY(chart);
        const double x = xy.x.axisMinimum + (h - plot.left) / double(plot.right - plot.left) * (xy.x.axisMaximum - xy.x.axisMinimum);
        const double v = ExpectedV(chart, slope * x + intercept);
        if (v < plot.top || v > plot.bottom)
            continue;
        bool found = false;
        for (int dv = -1; dv <= 1 && !found; ++dv)
            found = PixelAt(h, int32_t(std::lround(v)) + dv) == colour;
        EXPECT_TRUE(found) << "the regression line at column " << h << " near row " << v;
        ++checked;
    }
    EXPECT_GT(checked, 10);
    ExpectGolden("chart-xy-lines-arrows-regression");
}

TEST_F(XYChartTest, EqualXValuesGiveAVerticalLineAtTheirMean)
{
    Handle chart = nullptr;
    ASSERT_EQ(Make(kChartXY, { "Fixed", "Costs" }, { { 7, 7, 7, 7, 7, 7 }, fTable.costs }, &chart), 0);
    ASSERT_EQ(SetXYOptions(chart, kXYMarkerNone, kXYLineNone, 1), 0);
    EXPECT_EQ(XY(chart).marker, kXYMarkerOval) << "no marker and no line shows markers";
    XYRegression fit;
    ASSERT_TRUE(XYRegressionOf(chart, 1, &fit));
    EXPECT_EQ(fit.vertical, 1);
    EXPECT_EQ(fit.meanX, 7);
    ASSERT_EQ(SetXYOptions(chart, kXYMarkerOval, kXYLine, 0), 0);
    EXPECT_FALSE(XYRegressionOf(chart, 1, &fit)) << "lines not shown, no table";
}

TEST_F(XYChartTest, AChartOfSharedXValuesTakesTheCategoriesAsX)
{
    Handle chart = nullptr;
    ASSERT_EQ(Make(kChartXYShared, { "Sales", "Costs" }, { fTable.sales, fTable.costs }, &chart), 0);
    EXPECT_EQ(ChartOf(chart)->type, kChartXY);
    ASSERT_EQ(XYCurveCount(chart), 2);
    ASSERT_EQ(SetXYOptions(chart, kXYMarkerAsterisk, kXYLine, 0), 0);
    for (int16_t curve = 1; curve <= 2; ++curve) {
        for (int32_t n = 1; n <= 6; ++n) {
            Point p;
            ASSERT_TRUE(XYPointPosition(chart, curve, n, &p));
            EXPECT_NEAR(p.h, ExpectedH(chart, fTable.months[size_t(n - 1)]), 1.0);
            const double y = (curve == 1 ? fTable.sales : fTable.costs)[size_t(n - 1)];
            EXPECT_NEAR(p.v, ExpectedV(chart, y), 1.0);
        }
    }
    const LegendEntry* second = LegendEntryAt(*ChartOf(chart), 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(*second->text, size_t(TbGetHandleSize(second->text))), "Costs");
    ChartOf(chart)->legend.shown = 1;
    ChartOf(chart)->valueLabels.position = 1;
    ChartOf(chart)->valueLabels.content = 0;
    ASSERT_EQ(SetXYOptions(chart, kXYMarkerAsterisk, kXYLine, 0), 0);
    Draw();
    ExpectGolden("chart-xy-shared");
    Handle copy = ReadBack();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(XYCurveCount(copy), 2) << "a stored chart keeps its shared x values";
}

TEST_F(XYChartTest, WhatIsNoNumberOrNoCurveIsRefused)
{
    Handle chart = nullptr;
    // One series makes no pair.
    EXPECT_EQ(Make(kChartXY, { "Sales" }, { fTable.sales }, &chart), 29);
    // Shared x values that are texts.
    EXPECT_EQ(Make(kChartXYShared, { "Sales" }, { fTable.sales }, &chart, SampleNames({ "a", "b", "c", "d", "e", "f" })), 66);
}

TEST_F(XYChartTest, TheChartReadsBackFromItsDocumentWithItsOptions)
{
    Handle chart = MakeXY();
    ASSERT_EQ(SetXYOptions(chart, kXYMarkerSquare, kXYLineArrow, 1), 0);
    Handle copy = ReadBack();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(ChartOf(copy)->type, kChartXY);
    EXPECT_EQ(XY(copy).marker, kXYMarkerSquare);
    EXPECT_EQ(XY(copy).line, kXYLineArrow);
    EXPECT_EQ(XY(copy).regressionShown, 1);
    EXPECT_EQ(XY(copy).x.axisMinimum, XY(chart).x.axisMinimum);
    EXPECT_EQ(XY(copy).x.axisMaximum, XY(chart).x.axisMaximum);
    XYRegression a;
    XYRegression b;
    ASSERT_TRUE(XYRegressionOf(chart, 1, &a));
    ASSERT_TRUE(XYRegressionOf(copy, 1, &b)) << "made again from the data";
    EXPECT_EQ(a.slope, b.slope);
    for (int32_t n = 1; n <= 6; ++n) {
        Point p;
        Point q;
        ASSERT_TRUE(XYPointPosition(chart, 1, n, &p));
        ASSERT_TRUE(XYPointPosition(copy, 1, n, &q));
        EXPECT_EQ(p.h, q.h);
        EXPECT_EQ(p.v, q.v);
    }
}

// The tip of a point names its category, its curve's legend text and its
// x and y values as the tip flags choose them, with the curve's part and
// the point's marker; away from the curve there is no tip.
TEST_F(XYChartTest, APointsTipNamesItsCategoryCurveAndCoordinates)
{
    Handle chart = MakeXY();
    Draw();
    Point p;
    ASSERT_TRUE(XYPointPosition(chart, 1, 4, &p));
    const ChartRecord& c = *ChartOf(chart);
    unsigned char category[256] = {};
    ValueElementText(c.categories, 4, category);
    const LegendEntry* legend = LegendEntryAt(c, 1);
    ASSERT_NE(legend, nullptr);
    ASSERT_NE(legend->text, nullptr);
    const std::string curveName(*legend->text, size_t(TbGetHandleSize(legend->text)));
    const std::string values = FormatLabelReal(fTable.sales[3]) + " * " + FormatLabelReal(fTable.costs[3]);
    const auto text = [](const unsigned char* t) { return std::string(reinterpret_cast<const char*>(t + 1), t[0]); };
    const struct {
        uint8_t flags;
        std::string expected;
    } cases[] = {
        { 7, text(category) + " / " + curveName + " : " + values },
        { 4, values },
        { 2, curveName },
    };
    for (const auto& k : cases) {
        ChartOf(chart)->dataLabels.flags = k.flags;
        ChartTipMessage m;
        m.point = p;
        ASSERT_EQ(SendChartMessage(fArea, kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
        EXPECT_EQ(text(m.text), k.expected) << int(k.flags);
        EXPECT_EQ(m.part, (int32_t(kPartSeries) << 16) | 1);
        EXPECT_TRUE(TbPtInRect(p, m.rect));
    }
    ChartTipMessage m;
    m.point = { int16_t(c.plotFrame.top + 1), int16_t(c.plotFrame.right - 1) };
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
    EXPECT_EQ(m.text[0], 0) << "no curve there";
}

} // namespace
} // namespace plotwell
