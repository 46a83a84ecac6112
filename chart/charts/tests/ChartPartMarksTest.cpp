// The selected part of every flat chart type marked with its handles
// (7 by 7 squares, 3 pixels before and 4 after their points): the parts
// every chart shares (the plot frame, the legend, an axis line, the labels
// and the grid lines) and each type's own (a series' bars, points,
// outline, wedge, discs and markers), each handle found where the chart's
// geometry puts it and no black pixel outside them; the grid lines of the
// category and XY charts found under a point on one of their lines.
#include "chart/charts/AreaChart.h"
#include "chart/charts/ColumnChart.h"
#include "chart/charts/LineChart.h"
#include "chart/charts/PieChart.h"
#include "chart/charts/PolarChart.h"
#include "chart/charts/XYChart.h"
#include "chart/charts/tests/ChartTypeFixture.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

namespace plotwell {
namespace {

using Points = std::vector<Point>;

Points RectHandles(const Rect& r)
{
    const auto midH = int16_t((r.left + r.right) >> 1);
    const auto midV = int16_t((r.top + r.bottom) >> 1);
    return { { r.top, r.left }, { r.top, midH }, { r.top, r.right }, { midV, r.right }, { r.bottom, r.right },
        { r.bottom, midH }, { r.bottom, r.left }, { midV, r.left } };
}

Rect Around(Point p, int16_t half)
{
    return { int16_t(p.v - half), int16_t(p.h - half), int16_t(p.v + half), int16_t(p.h + half) };
}

class ChartPartMarksTest : public ChartTypeFixture {
protected:
    Handle MakeOf(uint8_t type)
    {
        Handle chart = nullptr;
        if (type == kChartPolar)
            EXPECT_EQ(Make(type, { "Sales", "Month" }, { fTable.sales, { 0, 60, 120, 180, 240, 300 } }, &chart), 0);
        else
            EXPECT_EQ(Make(type, { "Sales", "Costs" }, { fTable.sales, fTable.costs }, &chart), 0);
        return chart;
    }

    // The chart's selected part marked on a white page; the black pixels.
    std::set<std::pair<int32_t, int32_t>> Marked(Handle chart, int16_t kind, int16_t index)
    {
        ChartOf(chart)->selectedKind = kind;
        ChartOf(chart)->selectedIndex = index;
        fArea->formRect = { 0, 0, 500, 600 };
        MemoryBitmapDC memory;
        EXPECT_TRUE(memory.Create(600, 500, /*white=*/true));
        {
            ChartCanvas canvas(fArea, fArea->formRect, memory.DC());
            EXPECT_EQ(MarkChartSelectionAt(fArea, 40, 40, chart), 0);
        }
        std::set<std::pair<int32_t, int32_t>> black;
        for (int32_t y = 0; y < 500; ++y)
            for (int32_t x = 0; x < 600; ++x)
                if ((NativeBitmapGetPixel(memory.Bitmap(), x, y) & 0xFFFFFF) == 0)
                    black.insert({ x - 40, y - 40 });
        return black;
    }

    // The pixels of handles at the points, exactly.
    static std::set<std::pair<int32_t, int32_t>> HandlePixels(const Points& points)
    {
        std::set<std::pair<int32_t, int32_t>> pixels;
        for (const Point& p : points)
            for (int32_t v = p.v - 3; v < p.v + 4; ++v)
                for (int32_t h = p.h - 3; h < p.h + 4; ++h)
                    pixels.insert({ h, v });
        return pixels;
    }
};

TEST_F(ChartPartMarksTest, EachTypeMarksItsSelectedPartWhereItsGeometryLies)
{
    struct Case {
        uint8_t type;
        int16_t kind;
        int16_t index;
        const char* what;
        std::function<Points(Handle)> handles;
    };
    const auto plot = [](Handle chart) { return RectHandles(ChartOf(chart)->plotFrame); };
    const auto legend = [](Handle chart) { return RectHandles(LegendRectInChart(*ChartOf(chart))); };
    const auto labels = [](int axis) {
        return [axis](Handle chart) { return RectHandles(ChartOf(chart)->axisLabels[axis].rect); };
    };
    const auto valueLine = [](Handle chart) {
        const Rect& r = ChartOf(chart)->axisLines[1].hit;
        const auto h = int16_t((r.left + r.right) >> 1);
        return Points{ { r.top, h }, { r.bottom, h } };
    };
    const auto bars = [](Handle chart) {
        Points points;
        for (int32_t k = 1; k <= 6; ++k) {
            Rect bar;
            EXPECT_TRUE(LaidOutBarRect(chart, k, 2, &bar));
            for (const Point& p : RectHandles(bar))
                points.push_back(p);
        }
        return points;
    };
    const auto linePoints = [](Handle chart) {
        Points points;
        for (int32_t k = 1; k <= 6; ++k) {
            Point centre;
            EXPECT_TRUE(LinePointCentre(chart, k, 1, &centre));
            for (const Point& p : RectHandles(Around(centre, 4)))
                points.push_back(p);
        }
        return points;
    };
    const auto outline = [](Handle chart) { return AreaSeriesOutline(chart, 2); };
    const auto discs = [](Handle chart) {
        Points points;
        for (int32_t n = 1; n <= 6; ++n) {
            Point centre;
            EXPECT_TRUE(PolarPointPosition(chart, 1, n, &centre));
            for (const Point& p : RectHandles(Around(centre, 5)))
                points.push_back(p);
        }
        return points;
    };
    const auto markers = [](Handle chart) {
        Points points;
        for (int32_t n = 1; n <= 6; ++n) {
            Point centre;
            EXPECT_TRUE(XYPointPosition(chart, 1, n, &centre));
            for (const Point& p : RectHandles(Around(centre, 3)))
                points.push_back(p);
        }
        return points;
    };
    const Case cases[] = {
        { kChartColumn, kPartPlot, 0, "column plot", plot },
        { kChartColumn, kPartLegend, 0, "column legend", legend },
        { kChartColumn, kPartAxisLine, 1, "column value axis line", valueLine },
        { kChartColumn, kPartTickLabels, 0, "column category labels", labels(0) },
        { kChartColumn, kPartTickLabels, 1, "column value labels", labels(1) },
        { kChartColumn, kPartSeries, 2, "column's second series", bars },
        { kChartPicture, kPartPlot, 0, "picture plot", plot },
        { kChartPicture, kPartSeries, 2, "picture's second series", bars },
        { kChartLine, kPartLegend, 0, "line legend", legend },
        { kChartMarkers, kPartSeries, 1, "markers' first series", linePoints },
        { kChartLine, kPartSeries, 1, "line's first series", linePoints },
        { kChartArea, kPartPlot, 0, "area plot", plot },
        { kChartArea, kPartSeries, 2, "area's second series", outline },
        { kChartArea, kPartValueLabels, 1, "area value labels (it has none)", [](Handle) { return Points{}; } },
        { kChartPie, kPartLegend, 0, "pie legend", legend },
        { kChartPolar, kPartLegend, 0, "polar legend", legend },
        { kChartPolar, kPartTickLabels, 1, "polar radial labels", labels(1) },
        { kChartPolar, kPartSeries, 1, "polar pair", discs },
        { kChartPolar, kPartPlot, 0, "polar plot (no marks)", [](Handle) { return Points{}; } },
        { kChartXY, kPartPlot, 0, "XY plot", plot },
        { kChartXY, kPartLegend, 0, "XY legend", legend },
        { kChartXY, kPartTickLabels, 0, "XY x labels", labels(0) },
        { kChartXY, kPartSeries, 1, "XY curve", markers },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fArea = NewArea();
        Handle chart = MakeOf(c.type);
        ASSERT_NE(chart, nullptr);
        if (c.kind == kPartLegend)
            ASSERT_NE(ChartOf(chart)->legend.shown, 0);
        const Points expected = c.handles(chart);
        EXPECT_EQ(Marked(chart, c.kind, c.index), HandlePixels(expected));
    }
}

TEST_F(ChartPartMarksTest, APieMarksItsWedgeAtTheExplodedCentreAndTheRim)
{
    Handle chart = MakeOf(kChartPie);
    ASSERT_EQ(ExplodeWedges(chart, 2, 20), 0);
    PieWedge wedge;
    ASSERT_TRUE(PieWedgeAt(chart, 2, &wedge));
    const auto black = Marked(chart, kPartSeries, 2);
    // Three handles: the exploded centre's (the pie's centre moved out along
    // the bisector) and two on the rim.
    EXPECT_EQ(black.size(), 3u * 49u);
    const auto& pie = *reinterpret_cast<const PieChartRecord*>(*chart);
    // The handles' centres: the pixels 3 right of and below a handle's
    // top-left corner (no black pixel left of or above it).
    std::vector<std::pair<double, double>> centres;
    for (const auto& [h, v] : black)
        if (black.count({ h - 1, v }) == 0 && black.count({ h, v - 1 }) == 0)
            centres.push_back({ h + 3.0, v + 3.0 });
    ASSERT_EQ(centres.size(), 3u);
    const double radius = double(pie.radius) / 65536.0;
    const double moved = radius * 20 / 100;
    // One handle lies 20 % of the radius out from the pie's centre, the
    // other two a radius away from it.
    int32_t exploded = -1;
    for (int32_t i = 0; i < 3; ++i)
        if (std::abs(std::hypot(centres[i].first - pie.centreH, centres[i].second - pie.centreV) - moved) <= 1.5)
            exploded = i;
    ASSERT_GE(exploded, 0) << "the exploded centre";
    for (int32_t i = 0; i < 3; ++i) {
        if (i == exploded)
            continue;
        const double d = std::hypot(centres[i].first - centres[exploded].first, centres[i].second - centres[exploded].second);
        EXPECT_NEAR(d, radius, 1.5) << "a rim handle";
    }
}

TEST_F(ChartPartMarksTest, GridLinesAreHitOnTheirLinesAndMarkedAtTheirEnds)
{
    for (const uint8_t type : { kChartColumn, kChartLine, kChartArea, kChartXY }) {
        SCOPED_TRACE(int(type));
        fArea = NewArea();
        Handle chart = MakeOf(type);
        ChartRecord& record = *ChartOf(chart);
        record.gridLines[1].major.shown = 1;
        record.gridLines[0].major.shown = 1;
        // The major value grid lines' ends are the only marks, left and
        // right of the plot, in pairs.
        const auto black = Marked(chart, kPartMajorGrid, 1);
        ASSERT_FALSE(black.empty());
        std::set<int32_t> rows;
        for (const auto& [h, v] : black) {
            const bool atEnd = std::abs(h - record.plotFrame.left) <= 4 || std::abs(h - record.plotFrame.right) <= 4;
            EXPECT_TRUE(atEnd) << h << "," << v;
            rows.insert(v);
        }
        EXPECT_EQ(black.size(), rows.size() * 14) << "a handle at both ends of each line";
        // The topmost line (the middle row of its handles), above the
        // series: a point a pixel off it is the value axis's major grid.
        const int32_t lineV = *rows.begin() + 3;
        const auto middle = int16_t((record.plotFrame.left + record.plotFrame.right) >> 1);
        const Point onLine = { int16_t(lineV + 2), middle };
        EXPECT_EQ(HitTestChart(fArea, 0, 0, onLine, chart), (int32_t(kPartMajorGrid) << 16) | 1) << lineV;
        const Point offLine = { int16_t(lineV + 3), middle };
        EXPECT_NE(HitTestChart(fArea, 0, 0, offLine, chart), (int32_t(kPartMajorGrid) << 16) | 1) << lineV;
        // The category (x) axis's lines: marked at the plot's top and bottom.
        const auto columns = Marked(chart, kPartMajorGrid, 0);
        ASSERT_FALSE(columns.empty());
        for (const auto& [h, v] : columns)
            EXPECT_TRUE(std::abs(v - record.plotFrame.top) <= 4 || std::abs(v - record.plotFrame.bottom) <= 4) << h << "," << v;
    }
}

} // namespace
} // namespace plotwell
