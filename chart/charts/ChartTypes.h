// The chart-type procedures: every chart is reached through the procedure
// of its type code, which answers the numbered messages of the protocol
// (create, release, draw, move, lay out, recompute, bounds, hit test...).
// The wrappers move the chart's geometry to where it is drawn and back.
// Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

constexpr int16_t kChartMsgCreate = 1;
constexpr int16_t kChartMsgRelease = 2;
constexpr int16_t kChartMsgMayBecome = 3;
constexpr int16_t kChartMsgCopied = 4;
constexpr int16_t kChartMsgDraw = 5;
constexpr int16_t kChartMsgMoved = 6;
constexpr int16_t kChartMsgMark = 7;
constexpr int16_t kChartMsgRectChanged = 11;
constexpr int16_t kChartMsgRecompute = 12;
constexpr int16_t kChartMsgBounds = 14;
constexpr int16_t kChartMsgIsHorizontal = 15;
constexpr int16_t kChartMsgHitTest = 16;
// The type's own data as a new block for a document (parameter: the Handle
// variable that receives it, left null when the type keeps none); message 1
// gets such a block back as its parameter when a chart is read.
constexpr int16_t kChartMsgStoreData = 27;
constexpr int16_t kChartErrUnsupported = 55;

using ChartTypeProc = int16_t (*)(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result,
    Handle chart);

// Whether a procedure draws charts of the type yet.
bool HasChartTypeProcedure(uint8_t type);
[[nodiscard]] int16_t SendChartMessage(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result,
    Handle chart);

// Message 1 with no stored options, then 12 after a success.
[[nodiscard]] int16_t InitChartType(ChartArea* area, Handle chart);
// Stores the chart rectangle (+8) and lays the chart out in it.
[[nodiscard]] int16_t SetChartRect(ChartArea* area, const Rect& rect, Handle chart);
// Draws the chart moved by (dh, dv); its stored geometry is unchanged.
[[nodiscard]] int16_t DrawChartAt(ChartArea* area, int16_t dh, int16_t dv, uint8_t mode, Handle chart);
// The part under the point (in the chart's own geometry moved by (dh, dv)).
int32_t HitTestChartAt(ChartArea* area, int16_t dh, int16_t dv, Point point, Handle chart);
void MoveChartGeometry(ChartArea* area, int16_t dh, int16_t dv, Handle chart);
// Releases the type's data and the record.
void DisposeChart(ChartArea* area, Handle* chart);

} // namespace plotwell
