// The language commands that open a chart document file into an area and
// save an area's document into a file. A file name is a path (a name alone
// is in the process's current folder); the open and save dialogs that an
// empty name asks for are not offered, and an empty name answers as a
// cancelled dialog does. Layer: chart.
#pragma once

#include <cstdint>

namespace plotwell {

struct ChartArea;

constexpr int16_t kChartErrCancelled = 20;
constexpr int16_t kChartErrNotChartFile = 17;

// Selector 2: (area; file name; add flag). A 'CTDC' document replaces the
// area's document; another file is refused (17).
int16_t CmdOpenDocument(ChartArea* area, int32_t* result, void** args);
// Selector 3: (area; file name; file type; selection flag). A type of
// four characters other than "CTDC" is an export, which is refused (17).
int16_t CmdSaveDocument(ChartArea* area, int32_t* result, void** args);

} // namespace plotwell
