// Chart objects in the document: a chart record built from its data and
// laid out, the chart object around it, and its insertion into the area's
// page; and the drawing of an area's page of objects (the chart objects
// among them) into the area. Layer: chart.
#pragma once

#include "chart/module/ChartViewport.h"

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

// Placement codes: 3 the area's stored chart frame; 1 and 2 the visible
// part of the page inset by 10 pixels (1 laid out anew in it).
constexpr int16_t kPlacementLaidOut = 1;
constexpr int16_t kPlacementVisible = 2;
constexpr int16_t kPlacementStoredFrame = 3;

struct ChartSource {
    int16_t table = 0;
    int16_t categoryField = 0;
    int16_t seriesField = 0;
    int16_t valueField = 0;
};

// The record takes over the three data handles, also on failure.
[[nodiscard]] int16_t NewChartFromData(ChartArea& area, uint8_t type, int16_t placement, bool combineCategories,
    bool combineSeries, const ChartSource& source, Handle categories, Handle seriesNames, Handle series,
    Handle* chart);
// The object takes over the chart, also on failure.
[[nodiscard]] int16_t MakeChartObject(ChartArea& area, Handle chart, Handle* object);
// Places the object by the code, gives it the next id, appends it to the
// page and redraws the area; the page takes it over, also on failure.
[[nodiscard]] int16_t InsertNewChart(ChartArea& area, Handle object, int16_t placement);

// The content rectangle of the area: its frame inside the border, below
// the tool bar, above and left of the shown scroll bars, right of the
// vertical ruler and below the horizontal one when they are shown.
Rect ComputeContentRect(const ChartArea& area);
// The same before the rulers take their parts: where the rulers lie.
Rect AreaRulersBase(const ChartArea& area);
// The page drawn into the area (background, then the objects in order).
void DrawAreaPage(ChartArea& area);
// The objects that touch the document rectangle, in list order and
// descending into groups, drawn at the area's viewport.
void DrawObjectsTouching(ChartArea& area, const DocRect& rect);
// Whether any shown object of the list (in groups too) touches it.
bool AnyObjectTouches(Handle list, const DocRect& rect);
// The rectangle around the list's shown objects; false when there is none.
bool ObjectsExtent(Handle list, DocRect* extent);
// The object whose id it is, searched inside groups too; null when none.
Handle FindObjectById(ChartArea& area, int32_t id);
// Where a chart object's chart is drawn: the offset of its geometry.
void ChartObjectOffset(ChartArea& area, Handle object, int16_t* dh, int16_t* dv);
// The chart object's size becomes that of its chart's last layout: its
// right edge its left plus the layout's width, its bottom its top less the
// layout's height (the top-left corner stays).
void ChartObjectBoundsFromChart(ChartArea& area, Handle object);
// A chart whose data or layout changed: it is recomputed (message 12), its
// object marked changed and given the chart's size.
void ChartDataChanged(ChartArea& area, Handle object);

} // namespace plotwell
