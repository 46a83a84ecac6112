// The drawing-object commands that make lines, rectangles, ovals and
// polygons in a chart area from coordinates in points, read and change the
// pen and fill of objects (or the area's defaults), and move and align
// objects. Positions are points from the area's origin with the vertical
// axis pointing down; inside the document they are 1/1024 point with the
// vertical axis up. Layer: chart.
#pragma once

#include "chart/module/ChartViewport.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

constexpr int16_t kChartErrBadRect = 39;
constexpr int16_t kChartErrBadRadius = 40;
constexpr int16_t kChartErrBadPolygon = 49;
constexpr int16_t kChartErrAlreadyThere = 50;
constexpr int16_t kChartErrOutsideBounds = 23;

// A new shape of the area's default pen and fill for the drawing tools,
// not yet on the page: a rectangle (its corners rounded by rounding) or an
// oval filling the rectangle, or a line between the two ends.
[[nodiscard]] int16_t NewToolShape(ChartArea& area, uint8_t kind, const DocRect& rect, int32_t rounding,
    const DocPoint* ends, Handle* out);
// A new polygon of the area's default pen and fill through the points (at
// least 3), closed or open, not yet on the page.
[[nodiscard]] int16_t NewToolPolygon(ChartArea& area, const DocPoint* points, int32_t count, bool closed, Handle* out);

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
// Selector 77: (area; reference; width; height in points): each object takes
// the size with its top-left corner kept (a negative one leaves that
// direction; every side 1 to 7776 points).
int16_t CmdResizeObject(ChartArea* area, int32_t* result, void** args);

// Text objects. 58: (area; left; top; right; bottom; text): a text object
// with the area's default text attributes (a side of 0 is 216 points; 38 an
// empty text, 2 a text past 32760 characters). 69 and 70: (area; reference;
// font; size; style; colour; justification 0 left, 1 centre, 2 right): the
// reference -3 is the text being edited (46 when none), -2 the area's
// defaults; 52 when no object has text attributes, 45 when nothing is to
// change. 100: (area; out start; out end) of the edited text. 101: (area;
// reference; start; end) opens the text object for editing and selects the
// range (58 for a bad range). 102: (area; reference; start; end; table;
// field; format) and 103: (area; reference; start; end; name; format)
// replace the range by a reference to a field (6, 7, 54 for a picture or
// BLOB field) or to a variable or expression.
int16_t CmdNewTextObject(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetTextAttributes(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetTextAttributes(ChartArea* area, int32_t* result, void** args);
int16_t CmdGetTextSelection(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetTextSelection(ChartArea* area, int32_t* result, void** args);
int16_t CmdInsertFieldReference(ChartArea* area, int32_t* result, void** args);
int16_t CmdInsertVariableReference(ChartArea* area, int32_t* result, void** args);

// Adds a made object to the page: the next id, the front place, the
// selection alone; its id into the result cell.
[[nodiscard]] int16_t AddCreatedObject(ChartArea& area, Handle object, int32_t* result);

// A rectangle given in points as a document rectangle: false when a side
// lies outside minimum..7776 points.
bool PointsToDocRect(const ChartArea& area, double left, double top, double right, double bottom,
    int32_t minimum, DocRect* out);

} // namespace plotwell
