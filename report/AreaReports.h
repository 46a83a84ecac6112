// Quick reports a plug-in makes in its area: a document of its own over a
// table, its columns and settings changed by what the plug-in asks, run into
// a text (the cells of a line separated by tabs, each line ended by a
// carriage return, the values' texts in the program's character set).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AreaReport;

// A new report over the table, or read from a stored document (null when
// its bytes are no report document). The caller disposes of it.
AreaReport* NewAreaReport(int16_t table, const std::vector<uint8_t>* document);
void DeleteAreaReport(AreaReport* report);
// A column of the field at the end.
void AddAreaReportFieldColumn(AreaReport* report, int16_t table, int16_t field);
// Runs the report over the table's selection into its SYLK text; false
// when it is running already or the run failed (the text holds what was
// written).
bool RunAreaReportToText(AreaReport* report, int16_t table, std::string* text);
// 'SHOW' and 'HIDE' a row (1 the titles, 2 the details, 3 on the break
// levels, -3 the grand total), 'REPT' a column's repeated values, 'STAT' a
// statistic bit of a column's cell on a break row, 'TITL' a column's or a
// break cell's title (row -2: the report's own); false for anything out of
// range.
bool ChangeAreaReportSetting(
    AreaReport* report, uint32_t what, int32_t first, int32_t second, int32_t bit, const std::string& title);
