// The chart creation dialog ("ct_GraphCreation"): a chart type and style
// and the data, fields of a table of the database assigned to the X axis
// and to the series; on OK the chart is made from the table's current
// selection and inserted into the area. The choices are kept for the next
// run. Layer: chart.
#pragma once

#include <cstdint>
#include <vector>

namespace plotwell {

struct ChartArea;

// What the user chose.
struct ChartCreationChoice {
    int16_t type = 2;
    int16_t style = 1;
    bool groupCategories = true;
    bool groupSeries = true;
    int16_t table = 0;
    int16_t xField = 0;
    int16_t yField = 0;
    std::vector<int16_t> seriesFields;
};

// 0 and the choice when confirmed; 20 when the user cancelled.
int16_t RunChartCreationDialog(ChartArea& area, int16_t defaultTable, ChartCreationChoice* choice);

// The creation dialog, then the chart made and inserted (placement 2); the
// error (20 when the user cancelled).
int16_t CreateChartFromDialog(ChartArea& area);

// 500: a chart made through the creation dialog; the result receives the
// creation's error (0 when a chart was made, 20 when the user cancelled),
// or -9996 with too little stack left. The command itself succeeds.
int16_t CmdCreateChartByDialog(ChartArea* area, int32_t* result, void** args);

} // namespace plotwell
