// The line chart (type 4) and the marker chart (type 5): each series a line
// through its values, one point per category, with or without a marker at
// each point; the marker chart draws the markers alone. Points may stack
// (positive and negative values summed apart). The axes are the category
// charts'; the legend names the series; points may carry value labels.
// Layer: chart.
#pragma once

#include "chart/charts/ChartRecord.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

struct LineChartRecord {
    ChartRecord common;
    Handle points;   // the point rectangles of the last layout: a 32-bit count, then 8 x 8 rectangles
    uint8_t horizontal;
    uint8_t stacking;   // 0 plain, 1 stacked
    uint8_t markers;    // 1: the line chart draws a marker at each point
    uint8_t spare;
};

int16_t LineChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart);

// The centre of the point of category k and series s (1-based) after the
// last layout; false when there is none.
bool LinePointCentre(Handle chart, int32_t category, int16_t series, Point* out);
// The stacking (0 or 1; others are refused) and the markers; switching
// to markers alone makes the chart a marker chart and back. Lays the chart
// out again.
[[nodiscard]] int16_t SetLineOptions(Handle chart, int16_t stacking, bool markers, bool markersOnly);

} // namespace plotwell
