// Tab-delimited text read as chart data: cells separated by tabs, rows
// ended by a carriage return (a CR LF pair, or a lone line feed, counting as
// one row end; a row end at the very end starts no row). The first row
// holds the series names from its second cell on, the first column the
// category labels from the second row on, every further column the values
// of one series. Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

// A series column whose cells are text; a text that is not a table of the
// same number of cells on every row within the limits.
constexpr int16_t kChartErrTextSeries = 56;
constexpr int16_t kChartErrTextTable = 57;

// Limits of a text read as a table.
constexpr int32_t kTextTableMaxColumns = 32767;
constexpr int32_t kTextTableMaxRows = 32767;

// The cells of the last row counted and the rows; true when every row had
// the same number of cells. On a row whose count differs from the rows
// before it the counting stops there (false, that row's counts).
bool CountTextTable(const uint8_t* text, int32_t length, int32_t* columns, int32_t* rows);

// The text as series (one a column from the second on, each of the kind its
// numbers are: real, integer or long integer; the column number its
// field number), the categories (the first column's kind) and the series
// names (the first row's kind). Row ends at the end of the text are left
// out. 57 for a text that is not a table of 2 to 32767 columns and rows, 56
// for a series column holding text; on an error nothing is kept.
[[nodiscard]] int16_t ReadTextTableAsSeries(
    const uint8_t* text, int32_t length, Handle* series, Handle* categories, Handle* names);

} // namespace plotwell
