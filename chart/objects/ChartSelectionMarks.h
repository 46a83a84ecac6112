// The marks of the selected objects and the outlines that follow the mouse
// while objects are dragged. Both are drawn by inverting the port's pixels
// on the canvas open, so that drawing them a second time takes them away.
// Points and rectangles are port pixels. Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

// A handle: 5 by 5 pixels from (h - 2, v - 2) to (h + 3, v + 3).
void InvertHandle(Point at);
// The rectangle's one-pixel frame (its right and bottom edges are the
// last column and row inside it).
void InvertFrame(const Rect& rect);
// The frame's pixels where the 8 by 8 pattern (rows top to bottom, bit 7
// the left column) is set, the pattern aligned to the port's origin.
void InvertPatternFrame(const Rect& rect, const uint8_t* pattern);
// The marquee's eight patterns: each the one before moved up a row, so
// that drawing them in turn makes the frame's stripes march.
const uint8_t* MarqueePattern(int32_t index);
// The one-pixel line from one point to the other, both ends included (the
// last one left out without lastPixel, so that the sides of a path invert
// their shared corners once).
void InvertLine(Point from, Point to, bool lastPixel = true);

// The handles of one object, where they lie: a line's two end points; a
// chart whose chart has a part selected none (the chart marks its part as
// it draws); a text object with flag bit 4 none; any other object the
// eight handles of its bounds (the corners and the middles of the sides),
// turned with the object about its centre. Nothing for a hidden object.
// The handle points are given for the hit tests as well (at most 8).
int16_t ObjectHandlePoints(ChartArea& area, Handle object, Point* points);
void MarkObject(ChartArea& area, Handle object);
// The marks of every selected object of the page, when the area shows
// them: an area that takes input (in a form or its own window) and is
// active.
void MarkSelectedObjects(ChartArea& area);
bool AreaShowsSelectionMarks(const ChartArea& area);

// The outline of an object moved by (dh, dv) pixels while it is dragged:
// a line as its line, a group as its members' outlines, any other object
// as its bounding rectangle (a turned one the rectangle round its turned
// corners); with ownOutlines (the Option key held) polygons and arcs as
// their own outlines.
void DrawObjectGhost(ChartArea& area, Handle object, int16_t dh, int16_t dv, bool ownOutlines = false);

} // namespace plotwell
