// The value range of a chart's data and the scale of its value axis: the
// axis ends, the major and minor steps with their units and the pixels per
// value unit, chosen so that the labels of the major steps do not crowd the
// axis. Linear scales step by 10, 5, 2, 1, 0.5, 0.2 or 0.1 times the
// largest power of ten below the data; logarithmic scales by decades (their
// values are decades); date scales by days, weeks, months and years (their
// values are day numbers). Layer: chart.
#pragma once

#include "chart/charts/ChartRecord.h"

#include <cstdint>

struct Rect;

namespace plotwell {

struct ChartArea;

// Unit codes of the steps.
constexpr int16_t kUnitNumber = 1;
constexpr int16_t kUnitDay = 2;
constexpr int16_t kUnitWeek = 3;
constexpr int16_t kUnitMonth = 4;
constexpr int16_t kUnitYear = 5;

// Stacking modes of the range.
constexpr int16_t kStackNone = 0;
constexpr int16_t kStackSum = 1;
constexpr int16_t kStackPercent = 2;

void ComputeValueRange(int16_t stackMode, ChartRecord& chart);

// Lays out the labels of the scale now stored in the chart, grows the
// bounds to enclose them and, when tooDense is given, sets it when two
// labels overlap.
struct AxisOverlapCallback {
    void (*measure)(void* context, bool* tooDense, Rect* bounds, ChartRecord& chart) = nullptr;
    void* context = nullptr;
};

// The two-dimensional callers give the axis length in pixels and a
// minimum spacing of 16. Without a callback, or with the value labels off
// (their position code 0), the spacing alone decides crowding.
void ScaleValueAxis(const AxisOverlapCallback* callback, Rect* labelBounds, double pixelLength,
    double minimumSpacing, ChartRecord& chart);

// The sum of the magnitudes of every series at one category (1-based).
double SumCategoryMagnitudes(const ChartRecord& chart, int32_t category);

// A stepped value without its rounding noise (0.30000000000000004 is 0.3).
double TidyValue(double value);

} // namespace plotwell
