// The kind-specific procedures of polygons, lines, arcs and ovals: their
// bounds (plain and through their rotation), the arc's path and scaling,
// and their drawing with the object's pen and fill (a line with its
// arrowheads). Document units, y up; the area's viewport and transform
// turn them into pixels. Layer: chart.
#pragma once

#include "chart/module/ChartViewport.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <vector>

namespace plotwell {

struct ChartArea;

// Arrowheads (byte 47 of a line).
constexpr uint8_t kArrowNone = 0;
constexpr uint8_t kArrowAtStart = 1;
constexpr uint8_t kArrowAtEnd = 2;
constexpr uint8_t kArrowBoth = 3;

bool ArcIsOval(Handle arc);
// The points at the start angle and at start + arc on the ellipse.
void ArcEndPoints(Handle arc, DocPoint* start, DocPoint* end);
// The arc's points from start + arc back to start: 49 (48 segments), or
// |arc| x 48 / 360 segments (at least 1) when only drawn; a wedge of an arc
// that is no full oval closes through the centre back to its first point.
std::vector<DocPoint> ArcPath(Handle arc, bool wedge, bool drawnOnly);
void SetArcBounds(ChartArea& area, Handle arc);
// Radii |r x s|, the centre moved like a point, the angles mirrored by a
// negative factor; then the bounds again.
void ScaleArc(ChartArea& area, int32_t ox, int32_t oy, int32_t sx, int32_t sy, Handle arc);

// The bounds through the object's rotation (polygon, line or arc); false
// for another kind.
bool ShapeRotatedBounds(ChartArea& area, Handle object, DocRect* out);

// The arrowhead of a line's end: its base on the line and its two wings;
// the slanted sides are 10 points plus twice the pen width long, at 22.5
// degrees to the line.
struct Arrowhead {
    DocPoint tip;
    DocPoint base;
    DocPoint wings[2];
};
Arrowhead ArrowheadAt(const DocPoint& tip, const DocPoint& other, int32_t penWidth);

void DrawPolygon(ChartArea& area, Handle polygon);
void DrawLine(ChartArea& area, Handle line);
void DrawArc(ChartArea& area, Handle arc);

} // namespace plotwell
