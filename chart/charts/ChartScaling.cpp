/*
 * Finds the extent of a chart's data and turns it into a value-axis scale, with the chart record
 * as the shared state. ComputeValueRange stores dataMinimum and dataMaximum and has to run before
 * ScaleValueAxis, which reads them and writes the axis ends, the steps and the pixels per unit.
 * The linear and date scalers store a trial step in the record, test it for crowding and move to
 * coarser steps until one fits; the logarithmic scaler has one fixed step. For linear and date
 * scales the auto flags decide which ends and steps may be replaced, apart from the repair of an
 * empty range.
 */
#include "chart/charts/ChartScaling.h"

#include "chart/charts/ChartData.h"

#include "platform/toolbox/TbPort.h"

#include <cmath>

namespace plotwell {

namespace {

// Coarsest first; the search starts at the last index and counts down, so the finest division is
// tried first.
constexpr double kLinearFactors[7] = { 10, 5, 2, 1, 0.5, 0.2, 0.1 };
constexpr int kFirstLinearCandidate = 6;

struct DateCandidate {
    int16_t unit;
    int16_t step;
};
// Finest first, the reverse of the linear table, so this search counts up. ScaleDateAxis and
// ForcedDateCandidate pick entries by index: inserting or moving one means revising their numbers
// and kLastDateCandidate.
constexpr DateCandidate kDateCandidates[21] = { { kUnitDay, 1 }, { kUnitWeek, 1 }, { kUnitWeek, 2 },
    { kUnitMonth, 1 }, { kUnitMonth, 2 }, { kUnitMonth, 3 }, { kUnitMonth, 4 }, { kUnitMonth, 6 },
    { kUnitYear, 1 }, { kUnitYear, 2 }, { kUnitYear, 5 }, { kUnitYear, 10 }, { kUnitYear, 20 },
    { kUnitYear, 50 }, { kUnitYear, 100 }, { kUnitYear, 200 }, { kUnitYear, 500 }, { kUnitYear, 1000 },
    { kUnitYear, 2000 }, { kUnitYear, 5000 }, { kUnitYear, 10000 } };
constexpr int kLastDateCandidate = 20;

// Both ends must hold a starting value before the first call, since the value is compared with
// them.
void Consider(double value, double* minimum, double* maximum)
{
    if (value < *minimum)
        *minimum = value;
    if (value > *maximum)
        *maximum = value;
}

// Entry 1 belongs to the value axis. With its labels off, the scalers do not ask the callback at
// all.
bool LabelsShown(const ChartRecord& chart)
{
    return chart.axisLabels[1].position != 0;
}

// A caller with no use for the label bounds passes null.
void EmptyBounds(Rect* bounds)
{
    if (bounds != nullptr)
        *bounds = {};
}

// Asks the callback; false when there is none to ask.
bool AskCallback(const AxisOverlapCallback* callback, bool* tooDense, Rect* bounds, ChartRecord& chart)
{
    if (callback == nullptr || callback->measure == nullptr)
        return false;
    // The trial scale is already stored in the chart here. A null tooDense means that the answer
    // would not change the scale.
    callback->measure(callback->context, tooDense, bounds, chart);
    return true;
}

// An axis minimum not below its maximum gets a range of one unit.
bool FixEmptyAxisRange(ChartRecord& chart)
{
    if (chart.axisMinimum < chart.axisMaximum)
        return false;
    // With an automatic maximum, or with both ends fixed, the maximum gives way: a minimum of 5
    // becomes the range 5 to 6. An automatic minimum first returns to the data minimum, dropping
    // its rounding.
    if (chart.autoMaximum != 0 || chart.autoMinimum == 0) {
        if (chart.autoMinimum != 0)
            chart.axisMinimum = chart.dataMinimum;
        chart.axisMaximum = chart.axisMinimum + 1;
    } else {
        // Here the maximum alone was fixed, so it is kept: under a fixed 50, data starting at 60
        // gets the range 49 to 50.
        chart.axisMinimum = chart.axisMaximum - 1;
    }
    return true;
}

// Tries steps from fine to coarse. Data from 0 to 250 on 200 pixels with a spacing of 16 and no
// callback has base 100: step 10 gives 8 pixels, step 20 about 15 (axis to 260), step 50 gives 40
// and is taken.
void ScaleLinearAxis(const AxisOverlapCallback* callback, Rect* bounds, double pixelLength, double spacing,
    ChartRecord& chart)
{
    const double largest = std::max(std::fabs(chart.dataMinimum), std::fabs(chart.dataMaximum));
    double base = 0.1;
    if (largest != 0) {
        // Truncation goes toward zero, so for values below one the power comes out too large: 0.05
        // gives 0.1. The next line then divides by ten, as it also does for an exact power such as
        // 100.
        const double power = std::pow(10.0, std::trunc(std::log10(largest)));
        base = power < largest ? power : power / 10;
    }
    for (int k = kFirstLinearCandidate; k >= 0; --k) {
        if (chart.autoMajor != 0) {
            chart.majorUnit = kUnitNumber;
            chart.majorStep = kLinearFactors[k] * base;
        }
        // The automatic ends are rounded outward to multiples of the step, so they depend on the
        // trial step and are recomputed with it.
        if (chart.autoMaximum != 0)
            chart.axisMaximum = std::ceil(chart.dataMaximum / chart.majorStep) * chart.majorStep;
        if (chart.autoMinimum != 0)
            chart.axisMinimum = std::floor(chart.dataMinimum / chart.majorStep) * chart.majorStep;
        (void)FixEmptyAxisRange(chart);   // both ends are read again below
        chart.pixelsPerUnit = pixelLength / (chart.axisMaximum - chart.axisMinimum);
        bool tooDense = false;
        if (!LabelsShown(chart) || !AskCallback(callback, &tooDense, bounds, chart))
            tooDense = spacing > chart.majorStep * chart.pixelsPerUnit;
        // A fixed major step cannot be coarsened, so one pass settles it. If even the factor 10
        // crowds, that last scale stays.
        if (!tooDense || chart.autoMajor == 0)
            break;
    }
    if (chart.autoMinor != 0) {
        chart.minorUnit = kUnitNumber;
        chart.minorStep = chart.majorStep * 0.2;
    }
}

// Works on values that are already decades: 0.3 to 2.7 becomes 0 to 3, and 300 pixels give 100 per
// decade. The major step is one decade whatever autoMajor says, and crowding is not tested.
void ScaleLogAxis(const AxisOverlapCallback* callback, Rect* bounds, double pixelLength, ChartRecord& chart)
{
    chart.majorUnit = kUnitNumber;
    chart.majorStep = 1;
    if (chart.autoMaximum != 0)
        chart.axisMaximum = std::ceil(chart.dataMaximum);
    if (chart.autoMinimum != 0)
        chart.axisMinimum = std::floor(chart.dataMinimum);
    (void)FixEmptyAxisRange(chart);   // both ends are read again below
    chart.pixelsPerUnit = pixelLength / (chart.axisMaximum - chart.axisMinimum);
    if (LabelsShown(chart) && bounds != nullptr)
        (void)AskCallback(callback, nullptr, bounds, chart);   // it only measures here
    chart.minorUnit = kUnitNumber;
    chart.minorStep = 0.2 * chart.majorStep;
}

int32_t YearOf(double day)
{
    return DayNumberToDate(int32_t(std::trunc(day))).year;
}

// Picks the step to settle for when the whole table was too dense. The span sets it: 12 years give
// entry 8, one year; 3 years give entry 6, four months. Below one year the months of the two axis
// ends decide between two weeks, one week and one day.
int ForcedDateCandidate(int32_t years, const ChartRecord& chart)
{
    if (years >= 10000)
        return 17;
    if (years >= 1000)
        return 14;
    if (years >= 100)
        return 11;
    if (years >= 10)
        return 8;
    if (years >= 5)
        return 7;
    if (years >= 3)
        return 6;
    if (years >= 1)
        return 4;
    const int32_t first = DayNumberToDate(int32_t(std::trunc(chart.axisMinimum))).month;
    const int32_t last = DayNumberToDate(int32_t(std::trunc(chart.axisMaximum))).month;
    if (last - first >= 6)
        return 2;
    return last > first ? 1 : 0;
}

// Tries calendar steps from fine to coarse. With an automatic major step the loop ends at the
// first step that fits, or with the forced choice once the table is used up; a fixed step gets a
// single pass.
void ScaleDateAxis(const AxisOverlapCallback* callback, Rect* bounds, double pixelLength, double spacing,
    ChartRecord& chart)
{
    if (chart.autoMinimum != 0)
        chart.axisMinimum = chart.dataMinimum;
    if (chart.autoMaximum != 0)
        chart.axisMaximum = chart.dataMaximum;
    // Long spans skip the finest steps: 150 years start at entry 8, one year, so that days and
    // weeks are not walked through in vain.
    const int32_t years = YearOf(chart.axisMaximum) - YearOf(chart.axisMinimum);
    int candidate = 0;
    if (years >= 10000)
        candidate = 14;
    else if (years >= 1000)
        candidate = 11;
    else if (years >= 100)
        candidate = 8;
    else if (years >= 10)
        candidate = 7;
    else if (years >= 3)
        candidate = 1;
    for (;;) {
        bool forced = false;
        int chosen = candidate;
        if (candidate > kLastDateCandidate) {
            chosen = ForcedDateCandidate(years, chart);
            forced = true;
        }
        if (chart.autoMajor != 0) {
            chart.majorUnit = kDateCandidates[chosen].unit;
            chart.majorStep = kDateCandidates[chosen].step;
            ++candidate;
        }
        const int32_t step = int32_t(chart.majorStep);
        // The axis starts one major step before the first data day.
        if (chart.autoMinimum != 0)
            chart.axisMinimum = AddDateUnits(int32_t(std::trunc(chart.dataMinimum)), chart.majorUnit, -step);
        if (chart.autoMaximum != 0) {
            const int32_t last = int32_t(std::trunc(chart.dataMaximum));
            int32_t day = int32_t(chart.axisMinimum);
            int32_t count = 0;
            while (day < last) {
                ++count;
                // Each stop is counted from the minimum rather than from the previous stop, so an
                // adjustment of the day in a short month cannot carry into later ones. From 1
                // January by months, a last value on 10 March gives a maximum of 1 April.
                const int32_t next = AddDateUnits(int32_t(chart.axisMinimum), chart.majorUnit, step * count);
                if (next <= day)
                    break;   // the calendar ends; the scale stops where it is
                day = next;
            }
            chart.axisMaximum = day;
        }
        (void)FixEmptyAxisRange(chart);   // both ends are read again below
        const double minimum = std::trunc(chart.axisMinimum);
        chart.pixelsPerUnit = pixelLength / (std::trunc(chart.axisMaximum) - minimum);
        bool tooDense = false;
        bool asked = false;
        // The forced step is final, so the callback is asked for the bounds alone.
        if (LabelsShown(chart))
            asked = AskCallback(callback, forced ? nullptr : &tooDense, bounds, chart);
        if (!asked) {
            // Calendar units differ in length, so the first step on the axis stands for the
            // others.
            const int32_t first = AddDateUnits(int32_t(minimum), chart.majorUnit, step);
            tooDense = spacing > (first - minimum) * chart.pixelsPerUnit;
        }
        if (forced || !tooDense || chart.autoMajor == 0)
            break;
    }
    if (chart.autoMinor != 0) {
        const int32_t step = int32_t(chart.majorStep);
        // Steps of one to four years are divided into six parts by months: two years give minor
        // steps of four months.
        if (chart.majorUnit == kUnitYear && step >= 1 && step <= 4) {
            chart.minorUnit = kUnitMonth;
            chart.minorStep = 2.0 * step;
        } else {
            chart.minorUnit = chart.majorUnit;
            // Otherwise the step is divided by the first of 7, 5, 3 and 2 that goes into it: 6
            // months give 2 months, 10 years give 2 years. A step of 1 stays 1.
            int32_t minor = step;
            if (step % 7 == 0)
                minor = step / 7;
            else if (step % 5 == 0)
                minor = step / 5;
            else if (step % 3 == 0)
                minor = step / 3;
            else if (step % 2 == 0)
                minor = step / 2;
            chart.minorStep = minor;
        }
    }
    // Unless its crossing was fixed, the category axis follows the start of the date scale, which
    // may just have moved. The axis lines exist in the two-dimensional part alone, hence the first
    // test.
    if (chart.twoDimensional != 0 && chart.axisLines[0].crossingFixed == 0)
        chart.crossingValue = chart.axisMinimum;
}

} // namespace

// The first series decides how many categories are read from every series. Without data the range
// is 0 to 1.
void ComputeValueRange(int16_t stackMode, ChartRecord& chart)
{
    const int16_t seriesCount = SeriesCount(chart.series);
    const SeriesEntry* first = SeriesAt(chart.series, 1);
    const int32_t categories = first != nullptr ? ValueCount(first->values) : 0;
    double minimum = 0;
    double maximum = 0;
    // Starting from a real value instead of zero keeps an unstacked range of 40 to 60 from being
    // stretched down to 0.
    if (first != nullptr && categories > 0)
        minimum = maximum = GetValueAsReal(chart.scaleKind, 1, first->values);
    if (stackMode == kStackNone) {
        for (int16_t s = seriesCount; s >= 1; --s) {
            for (int32_t c = categories; c >= 1; --c)
                Consider(GetValueAsReal(chart.scaleKind, c, SeriesAt(chart.series, s)->values), &minimum, &maximum);
        }
    } else {
        for (int32_t c = categories; c >= 1; --c) {
            // Positive and negative values stack apart: 3, -2 and 4 reach up to 7 and down to -2.
            // Both sums start at zero, so a stacked range includes zero.
            double positive = 0;
            double negative = 0;
            for (int16_t s = seriesCount; s >= 1; --s) {
                const double value = GetValueAsReal(chart.scaleKind, c, SeriesAt(chart.series, s)->values);
                (value >= 0 ? positive : negative) += value;
            }
            Consider(positive, &minimum, &maximum);
            Consider(negative, &minimum, &maximum);
        }
        if (stackMode == kStackPercent) {
            minimum = minimum < 0 ? -100 : 0;
            maximum = maximum > 0 ? 100 : 0;
        }
    }
    if (std::fabs(minimum) < 1e-99)
        minimum = 0;
    if (std::fabs(maximum) < 1e-99)
        maximum = 0;
    // Equal values other than zero stay equal here; the scalers open such a range if rounding does
    // not.
    if (minimum == maximum && minimum == 0)
        maximum = 1;
    chart.dataMinimum = minimum;
    chart.dataMaximum = maximum;
}

// The bounds are emptied first because the callback grows them. An unknown scale kind leaves the
// stored scale untouched.
void ScaleValueAxis(const AxisOverlapCallback* callback, Rect* labelBounds, double pixelLength,
    double minimumSpacing, ChartRecord& chart)
{
    EmptyBounds(labelBounds);
    switch (chart.scaleKind) {
    case kScaleLinear: ScaleLinearAxis(callback, labelBounds, pixelLength, minimumSpacing, chart); break;
    case kScaleLog: ScaleLogAxis(callback, labelBounds, pixelLength, chart); break;
    case kScaleDate: ScaleDateAxis(callback, labelBounds, pixelLength, minimumSpacing, chart); break;
    default: break;
    }
}

// Signs are dropped before adding, so 3, -2 and 5 give 10; without series the sum is 0.
double SumCategoryMagnitudes(const ChartRecord& chart, int32_t category)
{
    double sum = 0;
    for (int16_t s = 1; s <= SeriesCount(chart.series); ++s)
        sum += std::fabs(GetValueAsReal(chart.scaleKind, category, SeriesAt(chart.series, s)->values));
    return sum;
}

// Cleans values that have one significant digit and a magnitude of at most 1. Larger ones return
// unchanged, and magnitudes below 1e-10 become 0, which also keeps the loop below from running
// forever on zero.
double TidyValue(double value)
{
    const double magnitude = std::fabs(value);
    if (magnitude > 1)
        return value;
    if (magnitude < 1e-10)
        return 0;
    double d = 10;
    while (magnitude * d < 1)
        d *= 10;
    // The scaled magnitude now lies between 1 and 10. For 0.30000000000000004 it is just over 3
    // and 3 / 10 is returned; 0.25 gives 2.5, is near no whole number and stays.
    const double g = magnitude * d;
    double result = magnitude;
    if (std::fabs(g - std::floor(g)) < 1e-10)
        result = std::floor(g) / d;
    else if (std::fabs(g - std::floor(g + 1)) < 1e-10)
        result = std::floor(g + 1) / d;
    return value < 0 ? -result : result;
}

} // namespace plotwell
