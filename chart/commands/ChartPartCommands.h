// The chart commands of a chart's parts other than its axes: the pen, fill
// and text style of a part, the legend with its entry texts, the axis
// titles, the type and its option list, the depth offsets, the selected
// part, the value-label and data-label settings and the frame. They reach
// the chart through its type procedure's messages where the type decides,
// and the chart record elsewhere. Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;
struct ChartFill;

int16_t CmdSetPartPen(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetPartFill(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetPartFont(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetPartPen(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetPartFill(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetPartFont(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetLegend(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetLegend(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetAxisTitle(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetAxisTitle(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetChartOffsets(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetChartOffsets(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetSelectedChartPart(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetChartOptions(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetChartOptions(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetChartType(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetChartType(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetLegendText(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetLegendText(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetChartPicture(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetChartPicture(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetPieOption(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetValueLabelSettings(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetValueLabelSettings(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetChartFrame(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetChartFrame(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetLabelFormats(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetLabelFormats(ChartArea* area, int32_t* result, void** args);

// The language's pattern choice of a fill: 1 none, 2 no shade, 3 full
// shade, 4 to 36 the area's patterns 1 to 33 (of its pen list for a pen);
// 0 or less when the fill's pattern is none of them (or no area is given).
int16_t PatternChoiceOf(const ChartFill& fill, const ChartArea* area = nullptr, bool pen = false);
// The change bit a choice makes (0 for a choice that is absent).
uint16_t FillOfPatternChoice(int16_t choice, ChartFill* fill, const ChartArea* area = nullptr, bool pen = false);

} // namespace plotwell
