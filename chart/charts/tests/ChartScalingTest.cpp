// The value range and the value-axis scale of a chart: a table of data
// ranges (0 to 97, 0.003 to 0.7, negative to positive, one value, all
// zeros, a logarithmic range and twenty years of dates) scaled on a
// 300-pixel axis with a 16-pixel spacing, the stacked ranges, the day
// numbers and the tidying of stepped values.
#include "chart/charts/ChartData.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartScaling.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace plotwell {
namespace {

// A chart of one series per list of values, each a real array.
Handle ChartOfSeries(const std::vector<std::vector<double>>& series, uint8_t scaleKind = kScaleLinear)
{
    Handle table = nullptr;
    EXPECT_EQ(NewSeriesTable(int16_t(series.size()), &table), 0);
    for (size_t s = 0; s < series.size(); ++s) {
        Handle values = nullptr;
        EXPECT_EQ(NewValueArray(0, kValueReal, int32_t(series[s].size()), &values), 0);
        for (size_t i = 0; i < series[s].size(); ++i)
            SetValueElement(values, int32_t(i + 1), &series[s][i]);
        SeriesAt(table, int16_t(s + 1))->values = values;
    }
    Handle chart = nullptr;
    EXPECT_EQ(NewChartRecord(kChartColumn, 1, table, nullptr, nullptr, &chart), 0);
    ChartOf(chart)->scaleKind = scaleKind;
    ChartOf(chart)->axisLabels[1].position = 0;   // the spacing alone decides
    return chart;
}

struct ScaleCase {
    const char* name;
    std::vector<double> values;
    uint8_t scaleKind;
    double minimum;
    double maximum;
    double major;
    double minor;
};

TEST(ChartScalingTest, DataRangesGetTheScaleWhoseMajorStepsDoNotCrowdTheAxis)
{
    const ScaleCase cases[] = {
        { "0 to 97", { 0, 40, 97 }, kScaleLinear, 0, 100, 10, 2 },
        { "0.003 to 0.7", { 0.003, 0.2, 0.7 }, kScaleLinear, 0, 0.7, 0.05, 0.01 },
        { "negative to positive", { -40, 10, 60 }, kScaleLinear, -40, 60, 10, 2 },
        { "one value", { 5 }, kScaleLinear, 5, 6, 0.1, 0.02 },
        { "all zeros", { 0, 0 }, kScaleLinear, 0, 1, 0.1, 0.02 },
        { "logarithmic 3 to 4500", { 3, 80, 4500 }, kScaleLog, 0, 4, 1, 0.2 },
    };
    for (const ScaleCase& c : cases) {
        Handle chart = ChartOfSeries({ c.values }, c.scaleKind);
        ChartRecord& record = *ChartOf(chart);
        ComputeValueRange(kStackNone, record);
        ScaleValueAxis(nullptr, nullptr, 300, 16, record);
        EXPECT_NEAR(record.axisMinimum, c.minimum, 1e-9) << c.name;
        EXPECT_NEAR(record.axisMaximum, c.maximum, 1e-9) << c.name;
        EXPECT_NEAR(record.majorStep, c.major, 1e-12) << c.name;
        EXPECT_NEAR(record.minorStep, c.minor, 1e-12) << c.name;
        EXPECT_EQ(record.majorUnit, kUnitNumber) << c.name;
        EXPECT_NEAR(record.pixelsPerUnit, 300 / (c.maximum - c.minimum), 1e-6) << c.name;
        DisposeChartRecord(&chart);
    }
}

TEST(ChartScalingTest, TwentyYearsOfDatesStepByTheFirstYearCountWhoseLabelsFit)
{
    const ChartDate first = { 1, 1, 1980 };
    const ChartDate last = { 1, 1, 2000 };
    Handle chart = ChartOfSeries({ { double(DateToDayNumber(first)), double(DateToDayNumber(last)) } }, kScaleDate);
    ChartRecord& record = *ChartOf(chart);
    ComputeValueRange(kStackNone, record);
    ScaleValueAxis(nullptr, nullptr, 300, 16, record);
    // Six months and one year crowd the axis (7.5 and 15 pixels); two fit.
    EXPECT_EQ(record.majorUnit, kUnitYear);
    EXPECT_EQ(record.majorStep, 2);
    EXPECT_EQ(record.minorUnit, kUnitMonth);
    EXPECT_EQ(record.minorStep, 4);
    const ChartDate start = DayNumberToDate(int32_t(record.axisMinimum));
    EXPECT_EQ(start.year, 1978);
    EXPECT_EQ(start.month, 1);
    EXPECT_EQ(start.day, 1);
    EXPECT_EQ(DayNumberToDate(int32_t(record.axisMaximum)).year, 2000);
    EXPECT_EQ(record.crossingValue, record.axisMinimum);
    DisposeChartRecord(&chart);
}

TEST(ChartScalingTest, StackedRangesAddEachCategorysSignsApart)
{
    Handle chart = ChartOfSeries({ { 10, -5, 3 }, { 20, -10, 4 } });
    ChartRecord& record = *ChartOf(chart);
    ComputeValueRange(kStackNone, record);
    EXPECT_EQ(record.dataMinimum, -10);
    EXPECT_EQ(record.dataMaximum, 20);
    ComputeValueRange(kStackSum, record);
    EXPECT_EQ(record.dataMinimum, -15);
    EXPECT_EQ(record.dataMaximum, 30);
    ComputeValueRange(kStackPercent, record);
    EXPECT_EQ(record.dataMinimum, -100);
    EXPECT_EQ(record.dataMaximum, 100);
    EXPECT_EQ(SumCategoryMagnitudes(record, 2), 15);
    DisposeChartRecord(&chart);

    Handle positive = ChartOfSeries({ { 10, 5 } });
    ComputeValueRange(kStackSum, *ChartOf(positive));
    EXPECT_EQ(ChartOf(positive)->dataMinimum, 0) << "the negative sum (0) takes part";
    DisposeChartRecord(&positive);
}

TEST(ChartScalingTest, DayNumbersCountFromYearZeroWithEveryFourthYearLeap)
{
    EXPECT_EQ(DateToDayNumber({ 1, 1, 1 }), 367);   // year 0 is a leap year
    EXPECT_EQ(DateToDayNumber({ 1, 3, 2004 }) - DateToDayNumber({ 29, 2, 2004 }), 1);
    EXPECT_EQ(DateToDayNumber({ 0, 3, 2004 }), 1);
    EXPECT_EQ(DateToDayNumber({ 5, 3, 0 }), 1) << "year 0 is before the first countable date";
    for (int32_t day : { 367, 426, 731920, 800000 }) {
        const ChartDate date = DayNumberToDate(day);
        EXPECT_EQ(DateToDayNumber(date), day) << day;
    }
    const int32_t jan31 = DateToDayNumber({ 31, 1, 2001 });
    EXPECT_EQ(DayNumberToDate(AddDateUnits(jan31, kUnitYear, 2)).year, 2003);
    EXPECT_EQ(AddDateUnits(jan31, kUnitWeek, 1) - jan31, 7);
    EXPECT_EQ(AddDateUnits(10, kUnitDay, -100), 1);
}

TEST(ChartScalingTest, TidyValueDropsTheRoundingNoiseOfSmallSteps)
{
    EXPECT_EQ(TidyValue(0.1 + 0.2), 0.3);
    EXPECT_EQ(TidyValue(-(0.1 + 0.2)), -0.3);
    EXPECT_EQ(TidyValue(2.0000001), 2.0000001);
    EXPECT_EQ(TidyValue(1e-12), 0);
}

TEST(ChartScalingTest, LogarithmicValuesAreDecadesOfPositiveValues)
{
    Handle values = nullptr;
    ASSERT_EQ(NewValueArray(0, kValueInteger, 3, &values), 0);
    const int16_t numbers[3] = { 0, -5, 100 };
    for (int32_t i = 0; i < 3; ++i)
        SetValueElement(values, i + 1, &numbers[i]);
    EXPECT_EQ(GetValueAsReal(kScaleLog, 1, values), 0);
    EXPECT_EQ(GetValueAsReal(kScaleLog, 2, values), 0);
    EXPECT_EQ(GetValueAsReal(kScaleLog, 3, values), 2);
    EXPECT_EQ(GetValueAsReal(kScaleLinear, 2, values), -5);
    DisposeValueArray(&values);
}

} // namespace
} // namespace plotwell
