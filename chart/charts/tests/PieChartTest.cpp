// The pie chart from the months' sales and costs: each wedge takes its
// month's share of the total, in the table and in the drawn pixels (the
// boundaries found around the circle lie within a degree of the table's
// ends); the pie fits its chart rectangle less the plot pen and the
// legend's room; the start angle turns the pie; an exploded or dragged
// wedge moves along its bisector by its share of the radius; labels and
// wedges are found under points; the chart reads back from its document
// unchanged; and goldens of the plain and the exploded, labelled pie.
#include "chart/charts/ChartData.h"
#include "chart/charts/PieChart.h"
#include "chart/charts/ValueLabel.h"
#include "chart/charts/tests/ChartTypeFixture.h"
#include "chart/objects/ChartPartMessages.h"

#include <algorithm>
#include <cmath>

namespace plotwell {
namespace {

constexpr double kPi = 3.14159265358979323846;

class PieChartTest : public ChartTypeFixture {
protected:
    Handle MakePie()
    {
        Handle chart = nullptr;
        EXPECT_EQ(Make(kChartPie, { "Sales", "Costs" }, { fTable.sales, fTable.costs }, &chart), 0);
        return chart;
    }
    // The months' shares of the total in degrees, cumulated.
    std::vector<double> CumulatedShares() const
    {
        double total = 0;
        for (size_t k = 0; k < fTable.sales.size(); ++k)
            total += fTable.sales[k] + fTable.costs[k];
        std::vector<double> ends;
        double sum = 0;
        for (size_t k = 0; k < fTable.sales.size(); ++k) {
            sum += fTable.sales[k] + fTable.costs[k];
            ends.push_back(sum / total * 360.0);
        }
        return ends;
    }
    static uint32_t WedgeColour(Handle chart, int16_t k)
    {
        ChartFill fill;
        EXPECT_TRUE(GetFillEntry(ChartOf(chart)->seriesFills, k, &fill));
        return SpecColor(fill);
    }
    // The point at a screen angle (degrees, 0 at the top, clockwise).
    static Point At(Point centre, double radius, double degrees)
    {
        const double a = degrees * kPi / 180.0;
        return { int16_t(std::lround(centre.v - radius * std::cos(a))), int16_t(std::lround(centre.h + radius * std::sin(a))) };
    }
    const PieChartRecord& Pie(Handle chart) const { return *reinterpret_cast<const PieChartRecord*>(*chart); }
};

TEST_F(PieChartTest, EachWedgeTakesItsShareInTheTableAndInThePixels)
{
    Handle chart = MakePie();
    const std::vector<double> ends = CumulatedShares();
    double previous = 0;
    for (int32_t k = 1; k <= 6; ++k) {
        PieWedge wedge;
        ASSERT_TRUE(PieWedgeAt(chart, k, &wedge));
        EXPECT_NEAR(wedge.start + wedge.arc, ends[size_t(k - 1)], 1.0) << k;
        EXPECT_NEAR(wedge.arc, ends[size_t(k - 1)] - previous, 1.0) << k;
        previous = ends[size_t(k - 1)];
    }
    PieWedge last;
    ASSERT_TRUE(PieWedgeAt(chart, 6, &last));
    EXPECT_EQ(last.start + last.arc, 360) << "the last wedge closes the circle";

    Draw();
    const Point centre = { Pie(chart).centreV, Pie(chart).centreH };
    const double radius = Pie(chart).radius / 65536.0;
    ASSERT_GT(radius, 60);
    // Around the circle at 0.8 of the radius: the colour of each sample, and
    // each boundary in the middle of the frame line between two wedges.
    constexpr double kStep = 0.25;
    std::vector<int> owner;
    for (double a = 0; a < 360; a += kStep) {
        const Point p = At(centre, radius * 0.8, a);
        const uint32_t pixel = PixelAt(p.h, p.v);
        int found = 0;
        for (int16_t k = 1; k <= 6 && found == 0; ++k)
            found = pixel == WedgeColour(chart, k) ? k : 0;
        owner.push_back(found);
    }
    for (int k = 1; k < 6; ++k) {
        int lastOfK = -1;
        int firstOfNext = -1;
        for (size_t i = 0; i < owner.size(); ++i) {
            if (owner[i] == k)
                lastOfK = int(i);
            if (owner[i] == k + 1 && firstOfNext < 0)
                firstOfNext = int(i);
        }
        ASSERT_GE(lastOfK, 0) << "wedge " << k << " is drawn";
        ASSERT_GE(firstOfNext, 0) << "wedge " << k + 1 << " is drawn";
        // The drawn boundary follows the table's whole degrees (its ends
        // are cut to whole degrees, up to a degree short of the share).
        PieWedge wedge;
        ASSERT_TRUE(PieWedgeAt(chart, k, &wedge));
        const double boundary = (lastOfK + firstOfNext) * kStep / 2;
        EXPECT_NEAR(boundary, wedge.start + wedge.arc, 1.0) << "between wedges " << k << " and " << k + 1;
    }
    ExpectGolden("chart-pie");
}

// A new chart rectangle makes the pie's side the rectangle's less half the
// plot frame's pen and, with the legend shown beside or above or below the
// pie, less the legend's size with its frame and the gap of 5; a legend
// over the pie takes no room.
TEST_F(PieChartTest, TheChartRectangleLessThePlotPenAndTheLegendsRoomMakesThePie)
{
    struct Case {
        const char* what;
        bool legend;
        uint8_t horizontalCode;
        uint8_t verticalCode;
        int16_t penPixels;
        Rect rect;   // top, left, bottom, right
    };
    const Case cases[] = {
        { "no legend", false, 3, 2, 1, { 0, 0, 200, 300 } },
        { "legend right, tall rectangle", true, 3, 2, 1, { 0, 0, 400, 300 } },
        { "legend below, wide rectangle", true, 2, 5, 1, { 0, 0, 220, 400 } },
        { "legend left, 3-pixel plot pen", true, 1, 3, 3, { 0, 0, 400, 250 } },
        { "legend over the pie", true, 2, 2, 1, { 0, 0, 250, 250 } },
    };
    for (const Case& c : cases) {
        Handle chart = MakePie();
        ChartRecord& record = *ChartOf(chart);
        record.legend.shown = c.legend ? 1 : 0;
        record.legend.horizontalCode = c.horizontalCode;
        record.legend.verticalCode = c.verticalCode;
        record.plotPen.width = int16_t(c.penPixels * 1024);
        ASSERT_NE(record.plotPen.fill.kind, 0) << c.what;
        ASSERT_EQ(SetChartRect(fArea, c.rect, chart), 0) << c.what;
        const PieChartRecord& pie = Pie(chart);
        const Rect& legend = pie.common.legend.rect;
        const int32_t half = c.penPixels > 2 ? (c.penPixels - 1) / 2 + 1 : 1;
        int32_t width = c.rect.right - c.rect.left - half;
        int32_t height = c.rect.bottom - c.rect.top - half;
        if (c.legend && (c.horizontalCode == 1 || c.horizontalCode == 3))
            width -= 1 + legend.right - legend.left + 5;
        if (c.legend && (c.verticalCode == 1 || c.verticalCode == 5))
            height -= 1 + legend.bottom - legend.top + 5;
        const int32_t side = std::min(width, height);
        EXPECT_EQ(pie.common.plotFrame.right - pie.common.plotFrame.left, side) << c.what;
        EXPECT_EQ(pie.common.plotFrame.bottom - pie.common.plotFrame.top, side) << c.what;
        EXPECT_EQ(pie.radius, side << 15) << c.what;
        EXPECT_EQ(pie.centreH, side >> 1) << c.what;
        // The same rectangle again leaves the layout as it is.
        const Rect plot = pie.common.plotFrame;
        ASSERT_EQ(SetChartRect(fArea, c.rect, chart), 0) << c.what;
        EXPECT_EQ(pie.common.plotFrame.right, plot.right) << c.what;
        EXPECT_EQ(pie.common.plotFrame.bottom, plot.bottom) << c.what;
        // The whole chart lies in the rectangle but for the wedges' pens at
        // the rim (a pixel on either side, only one of them counted).
        const Rect& bounds = pie.common.layoutRect;
        EXPECT_LE(bounds.right - bounds.left, c.rect.right - c.rect.left + 1) << c.what;
        EXPECT_LE(bounds.bottom - bounds.top, c.rect.bottom - c.rect.top + 1) << c.what;
    }
}

TEST_F(PieChartTest, TheStartAngleTurnsThePie)
{
    Handle chart = MakePie();
    ASSERT_EQ(SetPieStartAngle(chart, 90), 0);
    EXPECT_NE(SetPieStartAngle(chart, 360), 0);
    EXPECT_EQ(Pie(chart).startAngle, 90);
    Draw();
    const Point centre = { Pie(chart).centreV, Pie(chart).centreH };
    const double radius = Pie(chart).radius / 65536.0;
    // The first wedge starts at three o'clock, the last ends there.
    const Point after = At(centre, radius * 0.8, 93);
    const Point before = At(centre, radius * 0.8, 87);
    EXPECT_EQ(PixelAt(after.h, after.v), WedgeColour(chart, 1));
    EXPECT_EQ(PixelAt(before.h, before.v), WedgeColour(chart, 6));
}

TEST_F(PieChartTest, AnExplodedOrDraggedWedgeMovesAlongItsBisector)
{
    Handle chart = MakePie();
    ASSERT_EQ(ExplodeWedges(chart, 2, 25), 0);
    EXPECT_NE(ExplodeWedges(chart, 7, 25), 0) << "no such wedge";
    PieWedge wedge;
    ASSERT_TRUE(PieWedgeAt(chart, 2, &wedge));
    EXPECT_EQ(wedge.explosion, 0x4000);
    const Point centre = { Pie(chart).centreV, Pie(chart).centreH };
    const double radius = Pie(chart).radius / 65536.0;
    const double bisector = wedge.start + wedge.arc / 2.0;
    const Point expected = At(centre, radius * 0.25, bisector);
    const Point moved = PieWedgeCentre(chart, 2);
    EXPECT_NEAR(moved.h, expected.h, 1);
    EXPECT_NEAR(moved.v, expected.v, 1);
    // The chart's extent holds the wedge pulled out.
    const Point tip = At(centre, radius * 1.2, bisector);
    const Rect& extent = ChartOf(chart)->layoutRect;
    EXPECT_TRUE(tip.h >= extent.left && tip.h <= extent.right && tip.v >= extent.top && tip.v <= extent.bottom);
    Draw();
    const Point outside = At(centre, radius * 1.1, bisector);
    EXPECT_EQ(PixelAt(outside.h, outside.v), WedgeColour(chart, 2)) << "beyond the circle's rim";

    // Dragging wedge 4 outward by a tenth of the radius along its bisector.
    PieWedge fourth;
    ASSERT_TRUE(PieWedgeAt(chart, 4, &fourth));
    const double b4 = fourth.start + fourth.arc / 2.0;
    const Point from = At(centre, radius * 0.5, b4);
    const Point to = At(centre, radius * 0.6, b4);
    EXPECT_TRUE(DragWedge(chart, 4, from, to));
    ASSERT_TRUE(PieWedgeAt(chart, 4, &fourth));
    EXPECT_NEAR(fourth.explosion / 65536.0, 0.1, 0.02);
    EXPECT_FALSE(DragWedge(chart, 4, to, to)) << "no move, no change";
    // Dragged inward it stops at the circle.
    EXPECT_TRUE(DragWedge(chart, 4, to, centre));
    ASSERT_TRUE(PieWedgeAt(chart, 4, &fourth));
    EXPECT_EQ(fourth.explosion, 0);
}

TEST_F(PieChartTest, LabelsAndWedgesAreFoundUnderPoints)
{
    Handle chart = MakePie();
    ChartOf(chart)->valueLabels.position = 1;   // outside
    ChartOf(chart)->valueLabels.content = kLabelCategoryPercent;
    ASSERT_EQ(ExplodeWedges(chart, 0, 10), 0);
    const Point centre = { Pie(chart).centreV, Pie(chart).centreH };
    const double radius = Pie(chart).radius / 65536.0;
    for (int32_t k = 1; k <= 6; ++k) {
        PieWedge wedge;
        ASSERT_TRUE(PieWedgeAt(chart, k, &wedge));
        const Point wedgeCentre = PieWedgeCentre(chart, k);
        const double bisector = wedge.start + wedge.arc / 2.0;
        const Point inside = At(wedgeCentre, radius * 0.5, bisector);
        EXPECT_EQ(HitTestChart(fArea, 0, 0, inside, chart), (int32_t(kPartSeries) << 16) | k) << k;
        const Point label = At(wedgeCentre, radius * 1.2, bisector);
        EXPECT_EQ(HitTestChart(fArea, 0, 0, label, chart), (int32_t(kPartValueLabels) << 16) | k) << k;
    }
    (void)centre;
    // Labels outside the rim and pulled-out wedges are not part of the
    // pie's fitting: the chart's bounds grow past its rectangle to hold
    // them (and the legend placed beside them).
    const Rect rect = { 0, 0, 200, 300 };
    ASSERT_EQ(SetChartRect(fArea, rect, chart), 0);
    const Rect& bounds = ChartOf(chart)->layoutRect;
    EXPECT_EQ(ChartOf(chart)->plotFrame.bottom, 199) << "the rectangle's height less the pen";
    EXPECT_GT(bounds.bottom - bounds.top, rect.bottom - rect.top);
    EXPECT_GT(bounds.right - bounds.left, rect.right - rect.left);
    ChartObjectBoundsFromChart(*fArea, fObject);
    Draw();
    ExpectGolden("chart-pie-exploded-labels");
}

// A wedge's tip names its category and value (the first series') as the
// tip flags choose them; off the wedges there is none.
TEST_F(PieChartTest, AWedgesTipNamesItsCategoryAndValue)
{
    Handle chart = MakePie();
    const double radius = Pie(chart).radius / 65536.0;
    for (int32_t k : { 1, 4 }) {
        PieWedge wedge;
        ASSERT_TRUE(PieWedgeAt(chart, k, &wedge));
        ChartTipMessage m;
        m.point = At(PieWedgeCentre(chart, k), radius * 0.5, wedge.start + wedge.arc / 2.0);
        ASSERT_EQ(SendChartMessage(fArea, kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
        EXPECT_EQ(m.part, (int32_t(kPartSeries) << 16) | k) << k;
        unsigned char expected[256] = {};
        ComposeDataTip(*ChartOf(chart), 1, k, expected);
        ASSERT_GT(expected[0], 0) << k;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.text + 1), m.text[0]),
            std::string(reinterpret_cast<const char*>(expected + 1), expected[0])) << k;
        // The category's name leads the tip.
        unsigned char name[256] = {};
        ValueElementText(ChartOf(chart)->categories, k, name);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.text + 1), m.text[0]).rfind(
                      std::string(reinterpret_cast<const char*>(name + 1), name[0]), 0), 0u) << k;
    }
    ChartTipMessage off;
    off.point = { int16_t(Pie(chart).centreV - int16_t(radius * 1.5)), Pie(chart).centreH };
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgTip, reinterpret_cast<intptr_t>(&off), nullptr, chart), 0);
    EXPECT_EQ(off.text[0], 0);
    EXPECT_EQ(off.part, 0);
}

TEST_F(PieChartTest, PercentagesAndValuesReadAsALabelShowsThem)
{
    struct Case {
        bool lineBreak;
        bool parentheses;
        double value;
        double total;
        const char* text;
    };
    const Case cases[] = {
        { false, false, 20, 172, "11.63%" },
        { false, true, 50, 200, " (25%)" },
        { true, true, 1, 3, "\r (33.33%)" },
        { false, false, 5, 0, "0%" },
        { false, false, 1, 8, "12.5%" },
    };
    for (const Case& c : cases) {
        std::string text;
        AppendPercentText(c.lineBreak, c.parentheses, c.value, c.total, &text);
        EXPECT_EQ(text, c.text) << c.value << " of " << c.total;
    }
    EXPECT_EQ(FormatLabelReal(12.5), "12.5");
    EXPECT_EQ(FormatLabelReal(-0.0), "0");
    EXPECT_EQ(FormatLabelReal(1e300 * 1e300), "0");
}

TEST_F(PieChartTest, ThePieReadsBackFromItsDocumentWithItsWedges)
{
    Handle chart = MakePie();
    ASSERT_EQ(SetPieStartAngle(chart, 45), 0);
    ASSERT_EQ(ExplodeWedges(chart, 3, 30), 0);
    Handle copy = ReadBack();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(ChartOf(copy)->type, kChartPie);
    EXPECT_EQ(Pie(copy).startAngle, 45);
    for (int32_t k = 1; k <= 6; ++k) {
        PieWedge a;
        PieWedge b;
        ASSERT_TRUE(PieWedgeAt(chart, k, &a));
        ASSERT_TRUE(PieWedgeAt(copy, k, &b));
        EXPECT_EQ(a.start, b.start) << k;
        EXPECT_EQ(a.arc, b.arc) << k;
        EXPECT_EQ(a.explosion, b.explosion) << k;
    }
    PieWedge third;
    ASSERT_TRUE(PieWedgeAt(copy, 3, &third));
    const Point inside = At(PieWedgeCentre(copy, 3), Pie(copy).radius / 65536.0 * 0.5, third.start + third.arc / 2.0 + 45);
    EXPECT_EQ(HitTestChart(fAreas.back().get(), 0, 0, inside, copy), (int32_t(kPartSeries) << 16) | 3);
}

} // namespace
} // namespace plotwell
