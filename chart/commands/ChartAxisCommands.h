// The chart commands of a chart's axes: the labels along an axis, the axis
// line with its ticks and crossing, the grid lines, and the linear and date
// scales of the value axis (and of an XY chart's X axis). Every handler is
// (area, result, arguments); the arguments after the area reference start
// with the chart's object id. Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;
struct ChartRecord;
struct ValueFormatRef;

int16_t CmdGetAxisLabels(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetAxisLabels(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetGridShown(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetAxisLine(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetAxisLine(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetValueScale(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetValueScale(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetValueDateScale(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetValueDateScale(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetViewAngles(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetViewAngles(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetXScale(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetXScale(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetXDateScale(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetXDateScale(ChartArea* area, int32_t* result, void** args);

// The language's axis 0 or 2 as the chart's axis index (47 otherwise).
[[nodiscard]] int16_t MapAxisNumber(const ChartRecord& chart, int16_t axis, int16_t* index);
// Whether the chart's axis is drawn across (the category axis unless the
// type lays its bars across).
bool AxisIsHorizontal(ChartArea& area, Handle chart, int16_t index);
// The stored side code (0 none, 1 near, 2 far) as the language's position
// and back (an unknown position keeps the stored code).
int16_t PositionOfCode(uint8_t code, bool horizontal);
uint8_t CodeOfPosition(int16_t position, bool horizontal, uint8_t stored);
// The item (1 to 29) of the format names equal to the text; 0 when none.
int16_t NumberFormatIndex(const unsigned char* text);
// A format given as text: the date or time code it names, and the text.
[[nodiscard]] OSErr SetFormatFromText(ValueFormatRef& format, const unsigned char* text);
void FormatText(const ValueFormatRef& format, unsigned char* text);

} // namespace plotwell
