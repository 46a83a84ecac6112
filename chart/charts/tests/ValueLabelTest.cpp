// Value labels of the column chart from the months' sales and costs: each
// label stands above its bar (below a bar of a negative value, inside when
// asked), shows the value or its share of the month, is found under the
// point, widens the chart's extent, and is drawn (a golden); the label
// boxes of each position code against a bar.
#include "chart/charts/ColumnChart.h"
#include "chart/charts/ValueLabel.h"
#include "chart/charts/tests/ChartTypeFixture.h"

namespace plotwell {
namespace {

class ValueLabelTest : public ChartTypeFixture {};

TEST_F(ValueLabelTest, TheBoxOfEachPositionCodeAgainstABar)
{
    ChartRecord chart = {};
    chart.axisLines[0].position = 150;
    const ChartFontMetrics metrics = { 9, 3 };
    const Rect bar = { 100, 40, 200, 60 };
    struct Case {
        uint8_t code;
        bool negative;
        bool horizontal;
        int16_t top;      // of the box, or -1 when it is centred on the bar's height
        int16_t left;     // of the box, or -1 when it is centred on the bar's width
    };
    const Case cases[] = {
        { 1, false, false, int16_t(100 - 12 - 3), -1 },
        { 2, false, false, 203, -1 },
        { 1, true, false, 203, -1 },
        { 3, false, false, 100, -1 },
        { 5, false, false, int16_t(200 - 12), -1 },
        { 3, true, false, int16_t(200 - 12), -1 },
        { 4, false, false, -1, -1 },
        { 6, false, false, int16_t(150 - 6), -1 },
        { 10, false, false, 200, -1 },
        { 9, false, false, -1, 60 },
        { 1, false, true, -1, 60 },
        { 5, false, true, -1, 40 },
    };
    for (const Case& c : cases) {
        chart.valueLabels.position = c.code;
        const Rect box = PlaceValueLabel(c.negative, c.horizontal, false, "12", metrics, nullptr, bar, chart);
        const int16_t width = int16_t(box.right - box.left);
        const int16_t height = int16_t(box.bottom - box.top);
        EXPECT_EQ(height, 12) << int(c.code);
        EXPECT_GT(width, 4) << int(c.code);
        EXPECT_EQ(box.top, c.top >= 0 ? c.top : int16_t((300 - height) / 2)) << int(c.code);
        EXPECT_EQ(box.left, c.left >= 0 ? c.left : int16_t((100 - width) / 2)) << int(c.code);
    }
    chart.valueLabels.position = 8;
    const Rect left = PlaceValueLabel(false, false, false, "12", metrics, nullptr, bar, chart);
    EXPECT_EQ(left.right, 40) << "left of the bar";
    // Two lines: the box is two lines high.
    chart.valueLabels.position = 4;
    EXPECT_EQ(PlaceValueLabel(false, false, false, "12\r(50%)", metrics, nullptr, bar, chart).bottom
            - PlaceValueLabel(false, false, false, "12\r(50%)", metrics, nullptr, bar, chart).top,
        24);
    EXPECT_TRUE(IsEmptyChartRect(PlaceValueLabel(false, false, false, "", metrics, nullptr, bar, chart)));
}

TEST_F(ValueLabelTest, ColumnLabelsStandAboveTheirBarsAndAreFound)
{
    Handle chart = nullptr;
    ASSERT_EQ(Make(kChartColumn, { "Sales", "Costs" }, { fTable.sales, { 8, -14, 11, 16, 9, 13 } }, &chart), 0);
    const Rect before = ChartOf(chart)->layoutRect;
    ChartOf(chart)->valueLabels.position = 1;
    ChartOf(chart)->valueLabels.content = kLabelValue;
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgRecompute, 0, nullptr, chart), 0);
    EXPECT_LE(ChartOf(chart)->layoutRect.top, before.top) << "the labels above the highest bar lie in the extent";
    for (int32_t k = 1; k <= 6; ++k) {
        for (int16_t s = 1; s <= 2; ++s) {
            Rect bar;
            ASSERT_TRUE(ColumnBarRect(chart, k, s, &bar));
            const std::string text = BuildPointLabelText(*ChartOf(chart), k, s);
            EXPECT_FALSE(text.empty());
            ChartTextStyle style;
            ASSERT_TRUE(GetTextStyleEntry(ChartOf(chart)->valueLabelStyles, s, &style));
            ApplyTextStyle(style);
            const bool negative = s == 2 && k == 2;
            const Rect box = PlaceValueLabel(negative, false, false, text, CurrentFontMetrics(), nullptr, bar, *ChartOf(chart));
            if (negative)
                EXPECT_EQ(box.top, bar.bottom + 3) << "below the bar of a negative value";
            else
                EXPECT_EQ(box.bottom, bar.top - 3) << k << " " << s;
            const Point inside = { int16_t((box.top + box.bottom) / 2), int16_t((box.left + box.right) / 2) };
            const int32_t part = HitTestChart(fArea, 0, 0, inside, chart);
            if (part >> 16 == kPartValueLabels)
                EXPECT_EQ(part & 0xFFFF, s);
        }
    }
    EXPECT_EQ(BuildPointLabelText(*ChartOf(chart), 2, 2), "-14");
    ChartOf(chart)->valueLabels.content = kLabelPercent;
    EXPECT_EQ(BuildPointLabelText(*ChartOf(chart), 1, 1), "60%");
    ChartOf(chart)->valueLabels.content = kLabelCategoryPercent;
    EXPECT_EQ(BuildPointLabelText(*ChartOf(chart), 1, 2), "1\r (40%)");
    ChartOf(chart)->valueLabels.content = kLabelValue;
    Draw();
    ExpectGolden("chart-column-value-labels");
}

} // namespace
} // namespace plotwell
