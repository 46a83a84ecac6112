// The polar chart (type 7): pairs of series in polar coordinates, the
// first of a pair giving each point's distance from the centre on the
// value scale, the second its angle in degrees (0 at the top, clockwise).
// The plot is a circle with rings at the value steps, spokes every 10
// degrees (long ones every 30), angle labels every 30 degrees around it,
// value labels along the radius to the right of the centre, and a small
// disc for each point. Layer: chart.
#pragma once

#include "chart/charts/ChartRecord.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

struct PolarChartRecord {
    ChartRecord common;
    int16_t option;   // kept and exchanged; the drawing does not use it
};

int16_t PolarTypeProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart);

// The pairs and the points of each (as many as the first series holds).
int16_t PolarPairCount(Handle chart);
// The centre of point n of pair j in the chart's own coordinates; false
// when there is none.
bool PolarPointPosition(Handle chart, int16_t pair, int32_t point, Point* out);
// The centre of the circle and its radius in pixels.
bool PolarCircle(Handle chart, Point* centre, int16_t* radius);

} // namespace plotwell
