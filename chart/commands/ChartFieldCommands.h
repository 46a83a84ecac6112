// The chart creation commands that read their data from a table's current
// selection: a chart from a category field and value fields, a chart of a
// cross table (category, series and value fields), and the refresh of a
// chart's data from its table. Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <vector>

namespace plotwell {

struct ChartArea;
struct ChartSource;

constexpr int16_t kChartErrBadTable = 6;
constexpr int16_t kChartErrBadField = 7;
constexpr int16_t kChartErrTooManyCategories = 28;
constexpr int16_t kChartErrTooManySeries = 30;
constexpr int16_t kChartErrNotLabels = 33;
constexpr int16_t kChartErrNotNumeric = 34;
constexpr int16_t kChartErrNoRecords = 65;

int16_t CmdChartFromFields(ChartArea* area, int32_t* result, void** args);
// A chart of the table's current selection inserted into the area: the
// category field and one series per value field (the checks and errors of
// ChartFromFields); the result is the new object's id.
[[nodiscard]] int16_t ChartFromTableFields(ChartArea& area, uint8_t type, int16_t placement, bool combine,
    int16_t table, int16_t categoryField, const std::vector<int16_t>& valueFields, int32_t* result);
// A chart of the data given (the handles taken over, also on failure)
// inserted into the area; the result is the new object's id.
[[nodiscard]] int16_t InsertChart(ChartArea& area, uint8_t type, int16_t placement, bool combineCategories,
    bool combineSeries, const ChartSource& source, Handle categories, Handle names, Handle series, int32_t* result);
int16_t CmdChartFromCrossTab(ChartArea* area, int32_t* result, void** args);
int16_t CmdRefreshChartData(ChartArea* area, int32_t* result, void** args);

// Selector 5: (area; table; field): the document the picture or BLOB
// field of the current record holds loaded into the area.
int16_t CmdLoadFromField(ChartArea* area, int32_t* result, void** args);
// Selector 8: (area; scope; table; field; mode): the field of the current
// record takes a picture of the scope's objects (mode 1), their chart data
// after an empty picture (mode 2), or both (other modes), ended by the
// trailer its former value had.
int16_t CmdSaveToField(ChartArea* area, int32_t* result, void** args);
[[nodiscard]] int16_t SaveToFieldWorker(ChartArea& area, int32_t scope, int16_t table, int16_t field, int16_t mode);

} // namespace plotwell
