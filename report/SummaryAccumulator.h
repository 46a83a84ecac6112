// The running totals of one break line, cross-table cell, row or grand
// total, and the routine that turns them into the printable values a break
// line's operator bits ask for. A plain value: copied and held by value.
// Layer: the quick report.
#pragma once

#include <cmath>
#include <cstdint>

class CGenValueArray;

// The operator bits of a break line.
constexpr uint8_t kSummarySum = 1;
constexpr uint8_t kSummaryAverage = 2;
constexpr uint8_t kSummaryMinimum = 4;
constexpr uint8_t kSummaryMaximum = 8;
constexpr uint8_t kSummaryCount = 16;
constexpr uint8_t kSummaryDeviation = 32;

// The value type whose summaries are times.
constexpr int16_t kSummaryTimeType = 11;

// The framework's marker of a missing real: the quiet NaN with high word
// 0x7FF8FFFF and low word 20.
double UndefinedReal();

struct SummaryAccumulator {
    int32_t count = 0;
    double minimum = 1.6e308;
    double maximum = UndefinedReal();
    double sum = 0;
    double sumOfSquares = 0;

    void Reset();
    // A value that is not a number is counted and changes nothing else.
    // (Inline: a run adds every record's numbers to every level.)
    void Add(double x)
    {
        ++count;
        if (std::isnan(x))
            return;
        if (count == 1) {
            minimum = maximum = sum = x;
            sumOfSquares = x * x;
            return;
        }
        sum += x;
        // The bounds as RealMaxIgnoringNaN and RealMinIgnoringNaN take
        // them (x is a number).
        maximum = std::isnan(maximum) ? x : (maximum > x ? maximum : x);
        minimum = std::isnan(minimum) ? x : (minimum < x ? minimum : x);
        sumOfSquares += x * x;
    }
    void Merge(const SummaryAccumulator& other);
    double Average() const;
    // The sample standard deviation; 0 below two values.
    double StandardDeviation() const;
};

// A new array (the caller hands it to an output, which deletes it) with
// the summaries bits asks for, in the order sum, average, minimum, maximum,
// count, standard deviation. The numbers are reals, or times (truncated
// toward zero) for the time type; the count is a text of at most 8
// characters.
CGenValueArray* MakeOperatorValues(const SummaryAccumulator& a, uint8_t bits, int16_t dataType);
