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
#include <string>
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
            SetValueCell(values, int32_t(i + 1), &series[s][i]);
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

// Date ranges on an automatic scale: each starts at the candidate its
// year span gives (under three years days, ten years or more six months)
// and moves to coarser ones until the first step is 16 pixels or more; the
// axis starts one major step before the first date and ends at the first
// step on or after the last; the minor step divides the major one (a year
// step of 1 to 4 by months, twice the years).
TEST(ChartScalingTest, DateRangesGetTheBoundsAndUnitsOfTheFirstStepThatFits)
{
    const struct {
        const char* name;
        ChartDate first, last;
        double pixels;
        int16_t majorUnit, majorStep, minorUnit, minorStep;
        ChartDate minimum, maximum;
    } cases[] = {
        { "ten days", { 1, 3, 2001 }, { 11, 3, 2001 }, 300, kUnitDay, 1, kUnitDay, 1, { 28, 2, 2001 }, { 11, 3, 2001 } },
        // Days are 4.9 pixels apart; weeks 30.
        { "two months", { 1, 1, 2001 }, { 2, 3, 2001 }, 300, kUnitWeek, 1, kUnitWeek, 1, { 25, 12, 2000 },
            { 5, 3, 2001 } },
        // Days, weeks, fortnights and months crowd; two months are 23 pixels.
        { "two years", { 1, 1, 2001 }, { 1, 1, 2003 }, 300, kUnitMonth, 2, kUnitMonth, 1, { 1, 11, 2000 },
            { 1, 1, 2003 } },
        // Six months, one and two years crowd; five years are 33 pixels.
        { "forty years", { 1, 1, 1960 }, { 1, 1, 2000 }, 300, kUnitYear, 5, kUnitYear, 1, { 1, 1, 1955 },
            { 1, 1, 2000 } },
        // Even ten thousand years crowd ten pixels: the forced last
        // candidate of forty years, one year, stays.
        { "forty years crowded", { 1, 1, 1960 }, { 1, 1, 2000 }, 10, kUnitYear, 1, kUnitMonth, 2, { 1, 1, 1959 },
            { 1, 1, 2000 } },
        // From weeks: three months are 14.4 pixels, four 18.5.
        { "five years", { 15, 6, 1990 }, { 15, 6, 1995 }, 300, kUnitMonth, 4, kUnitMonth, 2, { 15, 2, 1990 },
            { 15, 6, 1995 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Handle chart = ChartOfSeries({ { double(DateToDayNumber(c.first)), double(DateToDayNumber(c.last)) } },
            kScaleDate);
        ChartRecord& record = *ChartOf(chart);
        ComputeValueRange(kStackNone, record);
        ScaleValueAxis(nullptr, nullptr, c.pixels, 16, record);
        EXPECT_EQ(record.majorUnit, c.majorUnit);
        EXPECT_EQ(record.majorStep, c.majorStep);
        EXPECT_EQ(record.minorUnit, c.minorUnit);
        EXPECT_EQ(record.minorStep, c.minorStep);
        EXPECT_EQ(record.axisMinimum, DateToDayNumber(c.minimum));
        EXPECT_EQ(record.axisMaximum, DateToDayNumber(c.maximum));
        EXPECT_EQ(record.crossingValue, record.axisMinimum);
        EXPECT_DOUBLE_EQ(record.pixelsPerUnit, c.pixels / (record.axisMaximum - record.axisMinimum));
        DisposeChartRecord(&chart);
    }
}

// Dates shown as text read back as the same date in every date order.
TEST(ChartScalingTest, DatesWrittenAsTextReadBackInTheModulesOrder)
{
    const ChartDate dates[] = { { 1, 1, 1 }, { 29, 2, 2004 }, { 31, 12, 1999 }, { 7, 10, 12345 } };
    for (const ChartDate& date : dates) {
        unsigned char text[256] = {};
        DateToText(date, text);
        ChartDate back = {};
        ASSERT_TRUE(ParseDateText(text, &back)) << std::string(reinterpret_cast<char*>(text + 1), text[0]);
        EXPECT_EQ(back.day, date.day);
        EXPECT_EQ(back.month, date.month);
        EXPECT_EQ(back.year, date.year);
    }
    unsigned char text[256] = {};
    DateToText({ 1, 1, 1 }, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "1/1/0001");   // month, day, year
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
        SetValueCell(values, i + 1, &numbers[i]);
    EXPECT_EQ(GetValueAsReal(kScaleLog, 1, values), 0);
    EXPECT_EQ(GetValueAsReal(kScaleLog, 2, values), 0);
    EXPECT_EQ(GetValueAsReal(kScaleLog, 3, values), 2);
    EXPECT_EQ(GetValueAsReal(kScaleLinear, 2, values), -5);
    DisposeValueArray(&values);
}

} // namespace
} // namespace plotwell
