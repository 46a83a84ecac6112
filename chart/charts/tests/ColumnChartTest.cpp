// The column chart laid out in a chart area's frame: bars from the base
// line at the crossing value to each value, proportional to the values
// within a pixel, for data from negative to positive; a legend entry per
// series named after it; the parts found under points; and the chart
// drawn into a bitmap, its bars in their series' colours.
#include "chart/charts/ChartData.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/charts/ColumnChart.h"
#include "chart/module/ChartArea.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/tests/SampleChartPage.h"

#include "framework/graphics/MemoryBitmapDC.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace plotwell {
namespace {

Handle Names(const std::vector<std::string>& texts)
{
    return SampleNames(texts);
}

class ColumnChartTest : public testing::Test {
protected:
    void SetUp() override
    {
        fArea = std::make_unique<ChartArea>();
        std::memset(fArea.get(), 0, sizeof(ChartArea));
        ResetViewport(*fArea);
        fArea->kind = kAreaEditable;
        fArea->formRect = { 0, 0, 300, 400 };
    }
    void TearDown() override { DisposeObjectList(*fArea, &fArea->objects); }

    // A chart of the series (each a list of values over the categories).
    Handle MakeChart(const std::vector<std::string>& categories, const std::vector<std::string>& names,
        const std::vector<std::vector<double>>& series)
    {
        Handle table = nullptr;
        EXPECT_EQ(NewSeriesTable(int16_t(series.size()), &table), 0);
        for (size_t s = 0; s < series.size(); ++s) {
            Handle values = nullptr;
            EXPECT_EQ(NewValueArray(0, kValueReal, int32_t(series[s].size()), &values), 0);
            for (size_t k = 0; k < series[s].size(); ++k)
                SetValueCell(values, int32_t(k + 1), &series[s][k]);
            SeriesAt(table, int16_t(s + 1))->values = values;
        }
        Handle chart = nullptr;
        EXPECT_EQ(NewChartFromData(*fArea, kChartColumn, kPlacementVisible, false, false, ChartSource(),
                      Names(categories), Names(names), table, &chart),
            0);
        EXPECT_EQ(MakeChartObject(*fArea, chart, &fObject), 0);
        EXPECT_EQ(InsertNewChart(*fArea, fObject, kPlacementVisible), 0);
        return chart;
    }

    std::unique_ptr<ChartArea> fArea;
    Handle fObject = nullptr;
};

TEST_F(ColumnChartTest, BarsReachFromTheBaseLineToTheirValuesInProportion)
{
    const std::vector<double> values = { 10, -20, 30, 0, 25 };
    Handle chart = MakeChart({ "A", "B", "C", "D", "E" }, { "Sales" }, { values });
    const ChartRecord& record = *ChartOf(chart);
    EXPECT_EQ(record.axisMinimum, -20);
    EXPECT_EQ(record.axisMaximum, 30);
    const int16_t base = record.axisLines[0].position;
    EXPECT_EQ(base, record.plotFrame.bottom - int16_t(20 * record.pixelsPerUnit)) << "the base line stands at 0";
    for (size_t k = 0; k < values.size(); ++k) {
        Rect bar;
        ASSERT_TRUE(ColumnBarRect(chart, int32_t(k + 1), 1, &bar)) << k;
        const double height = bar.bottom - bar.top;
        EXPECT_NEAR(height, std::fabs(values[k]) * record.pixelsPerUnit, 1) << k;
        EXPECT_EQ(values[k] >= 0 ? bar.bottom : bar.top, base) << k;
    }
    // Equal steps, one bar a category, the gap split around each.
    Rect first;
    Rect second;
    ASSERT_TRUE(ColumnBarRect(chart, 1, 1, &first));
    ASSERT_TRUE(ColumnBarRect(chart, 2, 1, &second));
    const double group = double(record.plotFrame.right - record.plotFrame.left) / 5;
    EXPECT_NEAR(first.right - first.left, group / 1.25, 1);
    EXPECT_NEAR(second.left - first.left, group, 1);
}

TEST_F(ColumnChartTest, TheLegendNamesEachSeriesAndPartsAreFoundUnderPoints)
{
    Handle chart = MakeChart({ "North", "South" }, { "2025", "2026" }, { { 5, 7 }, { 6, 2 } });
    const ChartRecord& record = *ChartOf(chart);
    ASSERT_EQ(LegendEntryCount(record), 2);
    for (int16_t n = 1; n <= 2; ++n) {
        const LegendEntry* entry = LegendEntryAt(record, n);
        ASSERT_NE(entry->text, nullptr);
        EXPECT_EQ(std::string(*entry->text, size_t(TbGetHandleSize(entry->text))), n == 1 ? "2025" : "2026");
    }
    EXPECT_NE(LegendEntryAt(record, 1)->fill.color, LegendEntryAt(record, 2)->fill.color);
    // The legend stands right of the plot, against its top.
    EXPECT_GT(record.legend.rect.left, record.plotFrame.right - record.plotFrame.left);
    EXPECT_LE(record.legend.rect.top, 0) << "against the top of the value labels";
    EXPECT_GT(record.legend.rect.top, -10);

    Rect bar;
    ASSERT_TRUE(ColumnBarRect(chart, 2, 1, &bar));
    const Point inBar = { int16_t((bar.top + bar.bottom) / 2), int16_t((bar.left + bar.right) / 2) };
    EXPECT_EQ(HitTestChart(fArea.get(), 0, 0, inBar, chart), (int32_t(kPartSeries) << 16) | 1);
    const Rect& legend = record.legend.rect;
    const Point inLegend = { int16_t(record.plotFrame.top + legend.top + 2), int16_t(record.plotFrame.left + legend.left + 2) };
    EXPECT_EQ(HitTestChart(fArea.get(), 0, 0, inLegend, chart), int32_t(kPartLegend) << 16);
    // The plot between the grid lines; the major value grid line along its top.
    const Point inPlot = { int16_t(record.plotFrame.top + 4), int16_t(bar.left - 1) };
    EXPECT_EQ(HitTestChart(fArea.get(), 0, 0, inPlot, chart), int32_t(kPartPlot) << 16);
    const Point onGrid = { int16_t(record.plotFrame.top + 1), int16_t(bar.left - 1) };
    EXPECT_EQ(HitTestChart(fArea.get(), 0, 0, onGrid, chart), (int32_t(kPartMajorGrid) << 16) | 1);
}

TEST_F(ColumnChartTest, TheAreaDrawsItsChartWithEachSeriesInItsColour)
{
    Handle chart = MakeChart({ "A", "B", "C" }, { "One", "Two" }, { { 3, 4, 5 }, { 2, 6, 1 } });
    MemoryBitmapDC memory;
    ASSERT_TRUE(memory.Create(400, 300, /*white=*/true));
    {
        ChartCanvas canvas(fArea.get(), fArea->formRect, memory.DC());
        DrawAreaPage(*fArea);
    }
    int16_t dh = 0;
    int16_t dv = 0;
    ChartObjectOffset(*fArea, fObject, &dh, &dv);
    for (int16_t s = 1; s <= 2; ++s) {
        ChartFill fill;
        ASSERT_TRUE(GetFillEntry(ChartOf(chart)->seriesFills, s, &fill));
        const uint32_t expected = SpecColor(fill);
        for (int32_t k = 1; k <= 3; ++k) {
            Rect bar;
            ASSERT_TRUE(ColumnBarRect(chart, k, s, &bar));
            // The smallest value stands at the axis minimum: no bar there.
            if (bar.bottom - bar.top < 3)
                continue;
            const int32_t x = (bar.left + bar.right) / 2 + dh;
            const int32_t y = (bar.top + bar.bottom) / 2 + dv;
            const uint32_t pixel = NativeBitmapGetPixel(memory.Bitmap(), x, y) & 0xFFFFFF;
            EXPECT_EQ(pixel, expected) << "series " << s << " category " << k << " bar " << bar.top << " " << bar.left
                                       << " " << bar.bottom << " " << bar.right << " at " << x << " " << y;
        }
    }
    Rect lowest;
    ASSERT_TRUE(ColumnBarRect(chart, 3, 2, &lowest));
    EXPECT_EQ(lowest.bottom - lowest.top, 0) << "1 is the axis minimum";
    // The border of the area and a page of white inside it.
    EXPECT_EQ(NativeBitmapGetPixel(memory.Bitmap(), 0, 150) & 0xFFFFFF, 0u);
    EXPECT_EQ(NativeBitmapGetPixel(memory.Bitmap(), 3, 3) & 0xFFFFFF, 0xFFFFFFu);
}

} // namespace
} // namespace plotwell

#include "chart/objects/ChartPartMessages.h"

namespace plotwell {

// The tip of a point: over a bar its category, series and value as the
// tip flags choose them, with the bar's part and rectangle; elsewhere none.
TEST_F(ColumnChartTest, ABarsTipNamesItsCategorySeriesAndValue)
{
    Handle chart = MakeChart({ "North", "South" }, { "2025", "2026" }, { { 5, 7 }, { 6, 2.5 } });
    Rect bar;
    ASSERT_TRUE(ColumnBarRect(chart, 1, 2, &bar));
    ChartTipMessage m;
    m.point = { int16_t((bar.top + bar.bottom) / 2), int16_t((bar.left + bar.right) / 2) };
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.text + 1), m.text[0]), "North / 2026 : 6");
    EXPECT_EQ(m.part, (int32_t(kPartSeries) << 16) | 2);
    EXPECT_EQ(m.rect.left, bar.left);
    EXPECT_EQ(m.rect.bottom, bar.bottom);
    ChartOf(chart)->dataLabels.flags = 2;   // the series name alone
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.text + 1), m.text[0]), "2026");
    // The value mode: the value, its share of its category's total (5 + 6)
    // or both, the share then in parentheses; each part only when chosen.
    const struct {
        uint8_t flags;
        uint8_t mode;
        const char* tip;
    } modes[] = {
        { 7, 1, "North / 2026 : 54.55%" },
        { 7, 2, "North / 2026 : 6 (54.55%)" },
        { 4, 0, "6" },
        { 5, 2, "North : 6 (54.55%)" },
        { 3, 2, "North / 2026" },
    };
    for (const auto& c : modes) {
        ChartOf(chart)->dataLabels.flags = c.flags;
        ChartOf(chart)->dataLabels.valueMode = c.mode;
        ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.text + 1), m.text[0]), c.tip) << int(c.flags) << int(c.mode);
    }
    const Rect& plot = ChartOf(chart)->plotFrame;
    m.point = { int16_t(plot.top + 4), int16_t(bar.left - 1) };
    ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgTip, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
    EXPECT_EQ(m.text[0], 0);
    EXPECT_EQ(m.part, int32_t(kPartPlot) << 16);
}

} // namespace plotwell

namespace plotwell {

// The value axis shows the scale of its data: for a table of ranges (0 to
// 97, 0.003 to 0.7, negative to positive, one value, a logarithmic range)
// the chart made in an area takes the bounds and step of its scale for its
// plot's height (about 255 pixels: finer steps than on a 300-pixel axis), and
// the drawn chart has a major grid line across the plot at each step (in
// the gap before the first bar, within a pixel of the step's place) and
// no other line there.
TEST_F(ColumnChartTest, TheValueAxisDrawsTheStepsOfItsScaleForEachRangeOfData)
{
    struct Range {
        const char* name;
        std::vector<double> values;
        uint8_t scaleKind;
        double minimum;
        double maximum;
        double major;
    };
    const Range ranges[] = {
        { "0 to 97", { 0, 40, 97, 12, 55 }, kScaleLinear, 0, 100, 5 },
        { "0.003 to 0.7", { 0.003, 0.2, 0.7, 0.45, 0.05 }, kScaleLinear, 0, 0.7, 0.05 },
        { "negative to positive", { -40, 10, 60, -5, 25 }, kScaleLinear, -40, 60, 5 },
        { "one value", { 5, 5, 5, 5, 5 }, kScaleLinear, 5, 6, 0.1 },
        { "logarithmic 3 to 4500", { 3, 80, 4500, 600, 20 }, kScaleLog, 0, 4, 1 },
    };
    for (const Range& r : ranges) {
        Handle chart = MakeChart({ "A", "B", "C", "D", "E" }, { "Values" }, { r.values });
        if (r.scaleKind != kScaleLinear) {
            ChartOf(chart)->scaleKind = r.scaleKind;
            ASSERT_EQ(SendChartMessage(fArea.get(), kChartMsgRecompute, 0, nullptr, chart), 0) << r.name;
        }
        const ChartRecord& record = *ChartOf(chart);
        EXPECT_NEAR(record.axisMinimum, r.minimum, 1e-9) << r.name;
        EXPECT_NEAR(record.axisMaximum, r.maximum, 1e-9) << r.name;
        EXPECT_NEAR(record.majorStep, r.major, 1e-12) << r.name;
        MemoryBitmapDC memory;
        ASSERT_TRUE(memory.Create(400, 300, /*white=*/true));
        {
            ChartCanvas canvas(fArea.get(), fArea->formRect, memory.DC());
            DrawAreaPage(*fArea);
        }
        int16_t dh = 0;
        int16_t dv = 0;
        ChartObjectOffset(*fArea, fObject, &dh, &dv);
        const Rect& plot = record.plotFrame;
        const int32_t x = plot.left + dh + 2;
        // The rows of the steps from the bottom of the plot.
        std::vector<int32_t> steps;
        const int32_t count = int32_t(std::lround((record.axisMaximum - record.axisMinimum) / record.majorStep));
        for (int32_t k = 0; k <= count; ++k)
            steps.push_back(plot.bottom + dv - int32_t(std::lround(k * record.majorStep * record.pixelsPerUnit)));
        // The lines down the probe: runs of rows that are not white (the
        // top step may lie against the plot frame's top edge).
        std::vector<std::pair<int32_t, int32_t>> lines;
        for (int32_t y = plot.top + dv; y <= plot.bottom + dv; ++y) {
            if ((NativeBitmapGetPixel(memory.Bitmap(), x, y) & 0xFFFFFF) == 0xFFFFFF)
                continue;
            if (!lines.empty() && lines.back().second == y - 1)
                lines.back().second = y;
            else
                lines.emplace_back(y, y);
        }
        ASSERT_EQ(lines.size(), steps.size()) << r.name;
        for (size_t k = 0; k < steps.size(); ++k) {
            const auto& [first, last] = lines[steps.size() - 1 - k];
            EXPECT_GE(steps[k], first - 1) << r.name << " step " << k;
            EXPECT_LE(steps[k], last + 1) << r.name << " step " << k;
        }
        TearDown();
        SetUp();
    }
}

} // namespace plotwell
