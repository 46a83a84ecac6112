// The plot fitted to the chart rectangle (message 11) of the two-
// dimensional types: the plot takes the rectangle less the room the last
// layout's parts took around it, only in the dimensions that changed, and
// the chart is laid out again only when the plot's size changes. Parts that
// the fitting does not measure (value labels above the bars, an XY chart's
// point labels, a polar chart's angle labels all around the circle) would
// carry the layout past the rectangle: the chart still stays inside it.
#include "chart/charts/ChartTypes.h"
#include "chart/charts/ColumnChart.h"
#include "chart/charts/ValueLabel.h"
#include "chart/charts/XYChart.h"
#include "chart/charts/tests/ChartTypeFixture.h"

#include <string>

namespace plotwell {
namespace {

class PlotFrameFitTest : public ChartTypeFixture {
protected:
    static int32_t Width(const Rect& r) { return r.right - r.left; }
    static int32_t Height(const Rect& r) { return r.bottom - r.top; }

    void Resize(Handle chart, int16_t width, int16_t height)
    {
        ASSERT_EQ(SetChartRect(fArea, { 0, 0, height, width }, chart), 0);
    }
};

TEST_F(PlotFrameFitTest, ThePlotTakesTheRectangleLessTheRoomAroundItOnlyWhereItChanged)
{
    Handle chart = nullptr;
    ASSERT_EQ(Make(kChartColumn, { "Sales", "Costs" }, { fTable.sales, fTable.costs }, &chart), 0);
    ChartRecord& record = *ChartOf(chart);
    Resize(chart, 360, 240);
    // Nothing lies outside the parts the fitting measures: the chart fills
    // its rectangle exactly.
    EXPECT_EQ(Width(record.layoutRect), 360);
    EXPECT_EQ(Height(record.layoutRect), 240);
    const Rect plot = record.plotFrame;
    const int32_t marginH = Width(record.layoutRect) - Width(plot);
    const int32_t marginV = Height(record.layoutRect) - Height(plot);

    // The same rectangle again: no layout at all.
    record.changed = 0;
    Resize(chart, 360, 240);
    EXPECT_EQ(record.changed, 0) << "an unchanged rectangle lays nothing out";

    // Only the width changed: the plot's height stays, its width takes the
    // rectangle's less the room around the plot.
    Resize(chart, 300, 240);
    EXPECT_EQ(record.changed, 1);
    EXPECT_EQ(Height(record.plotFrame), Height(plot));
    EXPECT_EQ(Width(record.plotFrame), 300 - marginH);
    Resize(chart, 300, 200);
    EXPECT_EQ(Height(record.plotFrame), 200 - marginV);

    // A rectangle smaller than the room around the plot leaves the least
    // plot; an empty one changes nothing.
    Resize(chart, 40, 30);
    EXPECT_EQ(Width(record.plotFrame), 10);
    EXPECT_EQ(Height(record.plotFrame), 10);
    const Rect small = record.plotFrame;
    record.changed = 0;
    Resize(chart, 0, 0);
    EXPECT_EQ(record.changed, 0);
    EXPECT_EQ(Width(record.plotFrame), Width(small));
}

TEST_F(PlotFrameFitTest, PartsTheFittingLeavesOutKeepTheChartInsideItsRectangle)
{
    struct Case {
        std::string name;
        uint8_t type;
        bool valueLabels;   // value labels above the bars, point labels beside the points
        bool legend;
    };
    const Case cases[] = {
        { "column with value labels", kChartColumn, true, true },
        { "column", kChartColumn, false, true },
        { "XY with point labels", kChartXYShared, true, true },
        { "XY", kChartXY, false, false },
        { "polar", kChartPolar, false, true },
        { "area", kChartArea, false, true },
        { "line", kChartLine, false, false },
    };
    const Rect sizes[] = { { 0, 0, 278, 378 }, { 0, 0, 180, 240 }, { 0, 0, 420, 560 }, { 0, 0, 300, 200 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle chart = nullptr;
        ASSERT_EQ(Make(c.type, { "Sales", "Costs" }, { fTable.sales, fTable.costs }, &chart), 0);
        ChartRecord& record = *ChartOf(chart);
        record.legend.shown = c.legend ? 1 : 0;
        record.valueLabels.position = c.valueLabels ? 1 : 0;
        record.valueLabels.content = 0;
        ASSERT_EQ(SendChartMessage(fArea, kChartMsgRecompute, 0, nullptr, chart), 0);
        for (const Rect& size : sizes) {
            SCOPED_TRACE(std::to_string(Width(size)) + " x " + std::to_string(Height(size)));
            Resize(chart, int16_t(Width(size)), int16_t(Height(size)));
            EXPECT_LE(Width(record.layoutRect), Width(size));
            EXPECT_LE(Height(record.layoutRect), Height(size));
            // ...and fills it but for what rounds away in the parts' sizes
            // (a polar chart's plot is a square: one side fills).
            const bool widthFills = Width(record.layoutRect) >= Width(size) - 4;
            const bool heightFills = Height(record.layoutRect) >= Height(size) - 4;
            if (c.type == kChartPolar)
                EXPECT_TRUE(widthFills || heightFills);
            else
                EXPECT_TRUE(widthFills && heightFills);
        }
    }
}

} // namespace
} // namespace plotwell
