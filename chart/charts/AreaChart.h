// The area chart (type 1): each series a filled area between the base line
// and the line through its values, one point per category, the categories
// on the tick marks (the first on the plot's left edge, the last on its
// right). Areas may stack, or stack to 100 percent. Its polygons are made
// afresh for every drawing and hit test. Layer: chart.
#pragma once

#include "chart/charts/ChartRecord.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <vector>

namespace plotwell {

struct ChartArea;

struct AreaChartRecord {
    ChartRecord common;
    uint8_t horizontal;
    uint8_t stacking;   // 0 plain, 1 stacked, 2 stacked to 100 percent
};

int16_t AreaChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart);

// The outline of series s: the start corner on the base line, the points of
// the categories, the end corner; empty when there is no such series.
std::vector<Point> AreaSeriesOutline(Handle chart, int16_t series);
// The stacking (0..2; stacking dates is refused). Lays the chart out again.
[[nodiscard]] int16_t SetAreaStacking(Handle chart, int16_t stacking);

} // namespace plotwell
