// The language commands that reset an area to a new untitled document and
// read and set the area's view options and input modes. Layer: chart.
#pragma once

#include <cstdint>

namespace plotwell {

struct ChartArea;

constexpr int16_t kChartErrViewOption = 62;

// Resets the area to a new untitled document: the former one is released,
// the page, view and display flags start as in a new area, and the default
// area's settings and objects are copied in.
void NewDocument(ChartArea& area);

// Selector 4: (area). -9996 when the calling process has too little stack
// left; otherwise the area becomes a new untitled document.
int16_t CmdNewDocument(ChartArea* area, int32_t* result, void** args);
// Selector 23: (area; option). The result cell receives the option's value
// (0 or 1); an unknown option answers -32000 and 62.
int16_t CmdGetViewOption(ChartArea* area, int32_t* result, void** args);
// Selector 24: (area; option; value: 0 off, 2 toggle, other on). Options 1
// (menu bar), 2 (chart button), 3 (tool buttons), 6 (both scroll bars) and
// 9 (both rulers) are set; 4, 5, 7, 8 and others answer 62.
int16_t CmdSetViewOption(ChartArea* area, int32_t* result, void** args);
// Selector 25: (area; accept input; make editable). The area takes input
// when the first is not 0; a compact area becomes editable when the second
// is not 0.
int16_t CmdSetAreaModes(ChartArea* area, int32_t* result, void** args);
// Selectors 120 and 121: (area; which: 0 or 1; value) set and read one of
// the area's two switches (value not 0: on); with the area reference -1 the
// module's, which new areas copy. Another switch answers 62 (and -32000).
int16_t CmdSetAreaFlag(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetAreaFlag(ChartArea* area, int32_t* result, void** args);

} // namespace plotwell
