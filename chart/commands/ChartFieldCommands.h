// The chart creation commands that read their data from a table's current
// selection: a chart from a category field and value fields, a chart of a
// cross table (category, series and value fields), and the refresh of a
// chart's data from its table. Layer: chart.
#pragma once

#include <cstdint>

namespace plotwell {

struct ChartArea;

constexpr int16_t kChartErrBadTable = 6;
constexpr int16_t kChartErrBadField = 7;
constexpr int16_t kChartErrTooManyCategories = 28;
constexpr int16_t kChartErrTooManySeries = 30;
constexpr int16_t kChartErrNotLabels = 33;
constexpr int16_t kChartErrNotNumeric = 34;
constexpr int16_t kChartErrNoRecords = 65;

int16_t CmdChartFromFields(ChartArea* area, int32_t* result, void** args);
int16_t CmdChartFromCrossTab(ChartArea* area, int32_t* result, void** args);
int16_t CmdRefreshChartData(ChartArea* area, int32_t* result, void** args);

} // namespace plotwell
