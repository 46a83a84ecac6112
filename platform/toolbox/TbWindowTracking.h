// Mouse tracking on the toolbox windows: dragging an outline, moving and
// growing a window with outline feedback, and following the mouse over a
// title-bar box until the button is released. Each loop lets input arrive
// through the display layer until the left button goes up (the release
// event is taken out of the queue); the outline is shown by the display
// layer over the screen and hidden at the end. No other process runs during
// a drag: the loops do not yield.
#pragma once

#include "platform/toolbox/TbWindows.h"

#include <cstdint>

// The answer of TbDragGrayRegion when the button went up outside the slop
// rectangle: both halves -32768.
constexpr int32_t kTbDragCancelled = int32_t(0x80008000u);
// Axis limits of TbDragGrayRegion.
constexpr int16_t kTbNoConstraint = 0;
constexpr int16_t kTbHorizontalAxisOnly = 1;
constexpr int16_t kTbVerticalAxisOnly = 2;

// Drags the outline of the region (global) from the start point (global):
// the mouse is kept within limit, and the outline follows it. Answers the
// offset, vertical in the high 16 bits and horizontal in the low 16 bits;
// kTbDragCancelled when released outside slop; 0 when the button was not
// down.
int32_t TbDragGrayRegion(RgnHandle region, Point start, const Rect& limit, const Rect& slop, int16_t axis);
// Brings the window to the front (unless Ctrl is held), drags its outline
// from the start point within the limits and moves it by the offset.
void TbDragWindow(WindowPtr window, Point start, const Rect& limits);
// The same without changing the windows' order: the caller has brought
// the window forward already, or keeps it where it is.
void TbDragWindowInPlace(WindowPtr window, Point start, const Rect& limits);
// Follows the grow box: sizeLimits gives the smallest width (left) and
// height (top) and the largest width (right) and height (bottom). Answers
// the new content size, height in the high 16 bits and width in the low,
// 0 when unchanged. The caller sizes the window.
int32_t TbGrowWindow(WindowPtr window, Point start, const Rect& sizeLimits);
// Follows the close box or the zoom box (part kTbInZoomIn or kTbInZoomOut)
// while the button is down; true when released inside it.
bool TbTrackGoAway(WindowPtr window, Point start);
bool TbTrackBox(WindowPtr window, Point start, int16_t part);
