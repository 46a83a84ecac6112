// The pie chart (type 6): one circle divided into wedges, one per
// category, each the category's share of the sum of the magnitudes of all
// values, running clockwise from a start angle (0 at the top). A wedge may
// be pulled out of the circle along its bisector (exploded, by hand or by
// dragging it) and may carry a label with its value, its percentage or its
// category, inside, outside or on the rim. There are no axes; the legend
// names the categories. Layer: chart.
#pragma once

#include "chart/charts/ChartRecord.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

struct PieChartRecord {
    ChartRecord common;
    Handle wedges;     // a 16-bit count, then per category: explosion (Fixed), start and arc in degrees
    int32_t radius;    // Fixed 16.16
    int16_t centreH;
    int16_t centreV;
    int16_t startAngle;   // degrees, 0..359, 0 at the top
    uint8_t reserved[6];
};

struct PieWedge {
    int32_t explosion;   // Fixed 16.16, a fraction of the radius
    int16_t start;       // degrees after the start angle
    int16_t arc;
};

int16_t PieTypeProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart);

// Wedge k (1-based) of the chart; false when there is none.
bool PieWedgeAt(Handle chart, int32_t category, PieWedge* out);
// The centre of wedge k moved by its explosion.
Point PieWedgeCentre(Handle chart, int32_t category);
// Pulls wedge k out by percent of the radius (0 puts it back); k = 0 every
// wedge. Lays the chart out again.
[[nodiscard]] int16_t ExplodeWedges(Handle chart, int32_t category, int16_t percent);
// Drags wedge k from one point to another: the explosion follows the
// distance moved along its bisector (never inward of the circle). Answers
// whether it changed.
bool DragWedge(Handle chart, int32_t category, Point from, Point to);
// The start angle (0..359; others are refused). Lays the chart out again.
[[nodiscard]] int16_t SetPieStartAngle(Handle chart, int16_t degrees);

} // namespace plotwell
