// The XY chart (type 8): curves of points whose x and y are both values.
// Each curve is a pair of series (x, then y), or, for a chart made as type
// 80, every series is a y series and the curves share the categories as
// their x values. Both axes are value axes with their own scale (linear,
// logarithmic or date). Points show as markers (oval, square or asterisk),
// consecutive points may be joined by lines or arrows, each curve may show
// its least-squares regression line and each point a label with its
// coordinates or its category. Layer: chart.
#pragma once

#include "chart/charts/ChartRecord.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

// The x axis's scale, laid out like the value axis's in the common record.
struct XYScale {
    uint8_t kind;
    uint8_t autoMinimum;
    uint8_t autoMaximum;
    uint8_t autoMinor;
    uint8_t autoMajor;
    double dataMinimum;
    double dataMaximum;
    double axisMinimum;
    double axisMaximum;
    int16_t minorUnit;
    double minorStep;
    int16_t majorUnit;
    double majorStep;
    double pixelsPerUnit;
    double base;
};

constexpr uint8_t kXYMarkerNone = 0;
constexpr uint8_t kXYMarkerOval = 1;
constexpr uint8_t kXYMarkerSquare = 2;
constexpr uint8_t kXYMarkerAsterisk = 3;
constexpr uint8_t kXYLineNone = 0;
constexpr uint8_t kXYLine = 1;
constexpr uint8_t kXYLineArrow = 2;

struct XYRegression {
    double slope;
    uint8_t vertical;   // every x the same: the line stands at the mean
    double intercept;
    double meanX;
};

struct XYChartRecord {
    ChartRecord common;
    XYScale x;
    int16_t requestWord;
    Handle regression;   // one XYRegression per curve, in memory only
    uint8_t sharedX;
    uint8_t marker;
    uint8_t line;
    uint8_t regressionShown;
};

int16_t XYTypeProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart);

// The curves (pairs of series, or every series with shared x values) and
// the points of each.
int16_t XYCurveCount(Handle chart);
int32_t XYPointCount(Handle chart);
// Point n of curve i in the chart's own coordinates; false when there is none.
bool XYPointPosition(Handle chart, int16_t curve, int32_t point, Point* out);
// The regression of curve i after the last recomputation (none when the
// lines are not shown).
bool XYRegressionOf(Handle chart, int16_t curve, XYRegression* out);
// The marker, the connecting line and the regression lines, as the options
// exchange takes them: a marker outside 0..3 is an oval, a line outside 0..2
// none, and no marker with no line an oval. Lays the chart out again.
[[nodiscard]] int16_t SetXYOptions(Handle chart, int16_t marker, int16_t line, int16_t regression);

} // namespace plotwell
