// The chart creation dialog ("ct_GraphCreation"): a chart type and style
// and the data, fields of a table of the database assigned to the X axis
// and to the series, or columns of the tab-delimited text on the clipboard;
// on OK the chart is made from the table's current selection (or the text)
// and inserted into the area. The choices are kept for the next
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
    // From the clipboard's tab-delimited text: the fields are its columns.
    bool fromClipboard = false;
    std::vector<uint8_t> clipboardText;
};

// 0 and the choice when confirmed; 20 when the user cancelled.
int16_t RunChartCreationDialog(ChartArea& area, int16_t defaultTable, ChartCreationChoice* choice);

// A chart of columns of tab-delimited text inserted into the area
// (placement 2): the categories from one column (1: the labels), a series
// from each value column (2 and on), named by the first line; the text's
// errors (56, 57) or the insertion's; the result is the new object's id.
[[nodiscard]] int16_t ChartFromTextColumns(ChartArea& area, uint8_t type, bool combine,
    const std::vector<uint8_t>& text, int16_t categoryColumn, const std::vector<int16_t>& valueColumns,
    int32_t* result);

// The creation dialog, then the chart made and inserted (placement 2); the
// error (20 when the user cancelled).
int16_t CreateChartFromDialog(ChartArea& area);

// 500: a chart made through the creation dialog; the result receives the
// creation's error (0 when a chart was made, 20 when the user cancelled),
// or -9996 with too little stack left. The command itself succeeds.
int16_t CmdCreateChartByDialog(ChartArea* area, int32_t* result, void** args);

} // namespace plotwell
