// The language commands that make a chart object in a chart area from the
// language's data: from three arrays (the categories, the series names and
// the values, series after series). The handlers check their arguments in
// a fixed order, turn the arrays into the module's value lists and leave
// the building, placing and drawing of the chart to the chart objects.
// Layer: chart.
#pragma once

#include <cstdint>

namespace plotwell {

struct ChartArea;

// The module's errors of these commands.
constexpr int16_t kChartErrCategoriesEmpty = 27;
constexpr int16_t kChartErrValueCount = 29;
constexpr int16_t kChartErrBadChartType = 31;
constexpr int16_t kChartErrBadPlacement = 32;
constexpr int16_t kChartErrArrayType = 35;
constexpr int16_t kChartErrLowStack = -9996;
constexpr int32_t kChartNoObject = -32000;

// Selector 27: (area; type; placement; categories; series names; values)
// -> the new chart object's id.
int16_t CmdChartFromArrays(ChartArea* area, int32_t* result, void** args);

} // namespace plotwell
