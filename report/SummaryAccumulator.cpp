/*
 * Combines running totals, derives the average and the deviation from them, and turns the
 * requested ones into printable values. Merge works from the totals alone, so partial results can
 * be joined without the records behind them. MakeOperatorValues puts in no placeholders: a summary
 * that needs more values than were counted is left out and the later ones move up.
 */
#include "report/SummaryAccumulator.h"

#include "report/CGenValueArray.h"

#include "framework/core/RealNumbers.h"
#include "framework/core/VAnsiText.h"
#include "framework/core/VHour.h"
#include "framework/core/VReal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

double UndefinedReal()
{
    const uint64_t bits = (uint64_t(0x7FF8FFFFu) << 32) | 20u;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void SummaryAccumulator::Reset()
{
    *this = SummaryAccumulator();
}

void SummaryAccumulator::Merge(const SummaryAccumulator& other)
{
    // An empty accumulator holds starting bounds that are no real values, so the other is taken
    // whole.
    if (count == 0) {
        *this = other;
        return;
    }
    sum += other.sum;
    sumOfSquares += other.sumOfSquares;
    if (other.maximum > maximum)
        maximum = other.maximum;
    if (other.minimum < minimum)
        minimum = other.minimum;
    count += other.count;
}

double SummaryAccumulator::Average() const
{
    return count == 0 ? 0 : sum / count;
}

double SummaryAccumulator::StandardDeviation() const
{
    if (count < 2)
        return 0;
    const double n = count;
    const double mean = sum / n;
    // For 2, 4 and 6 the sum is 12 and the squares add up to 56: (56 - 3 * 4 * 4) / 2 = 4, so the
    // deviation is 2.
    const double variance = (sumOfSquares - n * mean * mean) / (n - 1);
    // Rounding can leave the variance of nearly equal values slightly below zero, where the root
    // would be NaN.
    return variance > 0 ? std::sqrt(variance) : 0;
}

namespace {

VValueSingle* NumberValue(double x, int16_t dataType)
{
    if (dataType == kSummaryTimeType)
        return new VHour(int32_t(std::trunc(x)));
    return new VReal(x);
}

} // namespace

CGenValueArray* MakeOperatorValues(const SummaryAccumulator& a, uint8_t bits, int16_t dataType)
{
    auto* values = new CGenValueArray;
    if (a.count > 0) {
        if (bits & kSummarySum)
            values->AppendValue(NumberValue(a.sum, dataType));
        if (bits & kSummaryAverage)
            values->AppendValue(NumberValue(a.Average(), dataType));
        if (bits & kSummaryMinimum)
            values->AppendValue(NumberValue(a.minimum, dataType));
        if (bits & kSummaryMaximum)
            values->AppendValue(NumberValue(a.maximum, dataType));
    }
    // The count is given even with no values, as the text 0.
    if (bits & kSummaryCount) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", int(a.count));
        auto* count = new VAnsiText;
        count->FromChars(text, 0, int32_t(std::strlen(text) > 8 ? 8 : std::strlen(text)), kCharSetAnsi);
        values->AppendValue(count);
    }
    if ((bits & kSummaryDeviation) && a.count > 1)
        values->AppendValue(NumberValue(a.StandardDeviation(), dataType));
    return values;
}
