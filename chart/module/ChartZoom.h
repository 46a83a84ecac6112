// The zoom of an area's view: the percentage box at the left end of the
// horizontal scroll bar, the zoom at which the page fits the content, the
// view's place remembered for each zoom until the view scrolls, and the
// view moved to a document point within the document bounds. The zoom is
// Fixed (0x10000 = 100 %); text is edited at 100 % only. Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

constexpr int32_t kFullZoom = 0x10000;

// The two flags the document keeps: the zoom box is shown; the zoom fits
// the page to the content (fitted again whenever the area is laid out).
bool ZoomBoxFlag(const ChartArea& area);
void SetZoomBoxFlag(ChartArea& area, bool on);
bool AreaZoomFits(const ChartArea& area);
void SetAreaZoomFits(ChartArea& area, bool on);
// The box is shown: its flag set in an area that shows its horizontal bar.
bool ZoomBoxShown(const ChartArea& area);

// The box, 32 pixels wide, at the left end of the bottom edge where the
// horizontal bar would start, overlapping the frame by a pixel.
Rect ZoomBoxRect(const ChartArea& area);
// The zoom as the box shows it: a hundred times it with one decimal, a
// trailing zero and the decimal point dropped (100, 12.5); a Pascal string.
void ZoomBoxText(int32_t zoom, unsigned char text[16]);
// The box on the canvas open: a line along its top, the inside erased and
// the percentage centred in it (from its left when wider than the box).
void DrawZoomBox(ChartArea& area);

// The page the document is printed on and framed by: the document bounds
// (centred on 0 where the document is narrower or lower than a page),
// widened by the print record's margins (document units).
struct ChartPageMargins {
    int16_t left;
    int16_t right;
    int16_t top;
    int16_t bottom;
};
ChartPageMargins AreaPrintMargins(const ChartArea& area);
void GetPageRect(const ChartArea& area, int32_t* top, int32_t* left, int32_t* bottom, int32_t* right);

// Moves the view so that the document point (x, y) is its top-left corner
// (its centre with centre set), kept within the document bounds; with
// redraw the area is drawn again at the new place, else the scroll bars
// move and the page scrolls with them.
void ScrollToPosition(ChartArea& area, bool redraw, bool centre, int32_t x, int32_t y);

// The zoom at which the page with a rim of 72 points fits the content;
// 100 % when it fits at 100 % (fitting never zooms in).
int32_t FitZoom(const ChartArea& area);
// The zoom set, the view on the document point; exactly one of ratio
// (to the current zoom) and zoom is given, the other 0.
void ZoomAt(ChartArea& area, bool centre, int32_t x, int32_t y, int32_t ratio, int32_t zoom);
// The place remembered for the zoom when there is one, else centred on
// the point.
void ZoomToWithSaved(ChartArea& area, int32_t x, int32_t y, int32_t zoom);
// The zoom of the area's view: the place at the old zoom remembered, the
// view centred on the middle of the frame (with centre) or on (x, y), the
// text tool given up away from 100 %, and the zoom box drawn again.
void SetAreaZoom(ChartArea& area, bool centre, int32_t x, int32_t y, int32_t zoom);
void ZoomToFit(ChartArea& area);
// The text tool in use exactly at 100 % (unless the language put it out
// of use).
void FollowZoomWithTextTool(ChartArea& area);
// After a layout: the remembered places forgotten, the zoom fitted again
// when it fits, else the view kept where it is (within the bounds).
void RestoreAreaView(ChartArea& area);

// --- the places remembered per zoom ---
// A block of a 16-bit count and that many entries {zoom, origin h,
// origin v} (32 bits each); at most 2730 entries, numbered from 1.
constexpr int16_t kMostViewPositions = 2730;
struct ViewPosition {
    int32_t zoom;
    int32_t h;
    int32_t v;
};
Handle NewViewPositionList(int16_t count);
// Resizes the list to count entries: 0, or the resize's error. An absent
// list changes nothing.
[[nodiscard]] OSErr SetViewPositionCount(Handle list, int16_t count);
int16_t ViewPositionCount(Handle list);
// The entry's number, or 0 when the list is full or cannot grow.
int16_t AppendViewPosition(Handle list, const ViewPosition& entry);
// The number of the first entry of the zoom, or 0 (also for no list).
int16_t FindViewPosition(Handle list, int32_t zoom);
ViewPosition ViewPositionAt(Handle list, int16_t number);
// The view's origin kept under its zoom (that zoom's entry overwritten).
void RememberViewPosition(ChartArea& area);
void ClearViewPositions(ChartArea& area);

} // namespace plotwell
