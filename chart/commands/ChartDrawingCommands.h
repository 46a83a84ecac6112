// The drawing-object commands that make lines, rectangles, ovals and
// polygons in a chart area from coordinates in points, read and change the
// pen and fill of objects (or the area's defaults), and move and align
// objects. Positions are points from the area's origin with the vertical
// axis pointing down; inside the document they are 1/1024 point with the
// vertical axis up. Layer: chart.
#pragma once

#include "chart/module/ChartViewport.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

constexpr int16_t kChartErrBadRect = 39;
constexpr int16_t kChartErrBadRadius = 40;
constexpr int16_t kChartErrBadPolygon = 49;
constexpr int16_t kChartErrAlreadyThere = 50;
constexpr int16_t kChartErrOutsideBounds = 23;

int16_t CmdNewLineObject(ChartArea* area, int32_t* result, void** args);
int16_t CmdNewRectObject(ChartArea* area, int32_t* result, void** args);
int16_t CmdNewOvalObject(ChartArea* area, int32_t* result, void** args);
int16_t CmdNewPolygonObject(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetPen(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetPen(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetFill(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetFill(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetPenArrays(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetFillArrays(ChartArea* area, int32_t* result, void** args);
int16_t CmdNewPictureObject(ChartArea* area, int32_t* result, void** args);
int16_t CmdMoveObject(ChartArea* area, int32_t* result, void** args);
int16_t CmdAlignObjects(ChartArea* area, int32_t* result, void** args);

// A rectangle given in points as a document rectangle: false when a side
// lies outside minimum..7776 points.
bool PointsToDocRect(const ChartArea& area, double left, double top, double right, double bottom,
    int32_t minimum, DocRect* out);

} // namespace plotwell
