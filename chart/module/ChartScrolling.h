// The scroll bars of an area shown in its own window and the scrolling of
// its view over the document: one step of either bar is 8 pixels, each
// bar's range symmetric about 0 (n steps either way, n the steps in half
// the amount by which the document is wider or higher than the view). The
// horizontal bar runs along the bottom, the vertical one along the right
// below the tool bar; they overlap the frame by one pixel. Port pixels.
// Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

struct TbControlRecord;

namespace plotwell {

struct ChartArea;

constexpr int16_t kScrollStepPixels = 8;
// The bars' control references.
constexpr int16_t kHorizontalBarReference = 1;
constexpr int16_t kVerticalBarReference = 2;
// The parts of a bar.
constexpr int16_t kScrollUpArrow = 20;
constexpr int16_t kScrollDownArrow = 21;
constexpr int16_t kScrollPageUp = 22;
constexpr int16_t kScrollPageDown = 23;
constexpr int16_t kScrollThumb = 129;

struct ChartScrollBar {
    TbControlRecord* control;
    int16_t minimum;
    int16_t maximum;
    int16_t value;
    int16_t reference;
};

// Makes both bars for the area's frame (an empty title, value 0, range 0
// to 10 until UpdateScrollBars sets it); each visible by its argument.
// False when memory is short (no bar then).
bool CreateScrollBars(ChartArea& area, bool horizontalVisible, bool verticalVisible);
void DisposeScrollBars(ChartArea& area);
ChartScrollBar* HorizontalBar(const ChartArea& area);
ChartScrollBar* VerticalBar(const ChartArea& area);
// Whether the area has the bar and shows it.
bool HorizontalBarShown(const ChartArea& area);
bool VerticalBarShown(const ChartArea& area);

// The frame less the shown bars.
Rect ScrollFrameRect(const ChartArea& area);

// Sets the bars' ranges and values from the document bounds and the view;
// draws the shown bars when the area's canvas can draw.
void UpdateScrollBars(ChartArea& area);
// Draws the shown bars (and the box where they meet) on the canvas open.
void DrawScrollBars(ChartArea& area);

// The part of the bar under the port point: 0 for none.
int16_t ScrollBarPartAt(const ChartScrollBar& bar, Point point);
// A press in the window on a shown bar tracked until its release (the
// arrows and the page parts step while held, the thumb goes where it is
// released). False when the point is on no shown bar.
bool ScrollBarClick(ChartArea& area, Point point);
// The repeated step of a part: arrows 32 pixels, page parts the content's
// width or height. True when the view moved.
bool ScrollBarStep(ChartArea& area, ChartScrollBar& bar, int16_t part);

// Moves the view by pixels (dh to the right, dv down) and the picture with
// it: the document origin by the full amounts, the scroll rectangle drawn
// again.
void ScrollContentBy(ChartArea& area, int32_t dh, int32_t dv);
// Document origin += (dx, dy) in document units; nothing drawn.
void ScrollAreaBy(ChartArea& area, int32_t dx, int32_t dy);
// The bar's value moved by pixels / 8 within its range; the content
// scrolled by what it moved.
void ScrollBarBy(ChartArea& area, ChartScrollBar& bar, int32_t pixels);
// Both bars by pixels (the horizontal first).
void ScrollByPixels(ChartArea& area, int32_t dh, int32_t dv);
// The pixels by which the bar can move by pixels in steps of stepSize.
int32_t ClampedStep(const ChartScrollBar& bar, int32_t pixels, int32_t stepSize);
// The scroll for a mouse outside the content while it drags: 32 pixels
// (less at a bar's end) towards the side it is past. True when either is
// not 0.
bool AutoScrollAmount(const ChartArea& area, Point point, int32_t* dh, int32_t* dv);

// Home, End, Page Up and Page Down (characters 1, 4, 11, 12) move the
// vertical bar to its minimum, its maximum, a page (content height / 8
// steps) up or down. True when the key was one of them and the area has
// its vertical bar.
bool ScrollKey(ChartArea& area, uint8_t character);

} // namespace plotwell
