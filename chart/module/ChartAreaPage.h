// The page an area's document is laid out on: the size of one printer page
// and the document's bounds, both in document units (1/1024 point, y up),
// kept in the area's document settings so that they travel with the
// document in files, on the clipboard and in area copies. Layer: chart.
#pragma once

#include "chart/module/ChartViewport.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

// Without a print record the page is 576 by 756 points.
constexpr int32_t kDefaultPageWidth = 576 * kDocUnitsPerPoint;
constexpr int32_t kDefaultPageHeight = 756 * kDocUnitsPerPoint;

int32_t AreaPageWidth(const ChartArea& area);
int32_t AreaPageHeight(const ChartArea& area);
void SetAreaPageSize(ChartArea& area, int32_t width, int32_t height);

// The largest side of a document: 3500 points.
constexpr int32_t kMostDocumentBounds = 3584000;

// The document bounds (top above bottom); all 0 in a document that was
// stored without them.
DocRect GetDocumentBounds(const ChartArea& area);
void SetDocumentBounds(ChartArea& area, const DocRect& bounds);
// Whether the area has bounds: each side from 1 unit to the largest (a
// document stored without them, or with sides no document can have, has
// none).
bool HasDocumentBounds(const ChartArea& area);

// The corner rounding of new rectangles (document units; 20 points in a
// new area).
constexpr int32_t kDefaultCornerRounding = 20480;
int32_t AreaCornerRounding(const ChartArea& area);
void SetAreaCornerRounding(ChartArea& area, int32_t rounding);

// The page size of a print record (its page rectangle at 8), or the
// default page without one.
void GetAreaPrintPageSize(Handle printRecord, int32_t* width, int32_t* height);

// A new area's page: the page of its print record, a document three pages
// across and two down (left 5 W, right 8 W, top H, bottom -H), and the view
// on the document's top-left corner; rectangles drawn in it round their
// corners by the default.
void InitAreaPage(ChartArea& area);

// The area's display flags and shown parts, kept in its document settings
// (one byte each, 0 or 1). Display flags: an unnamed flag, accepts input
// (the area takes clicks in its content, keys and edit commands itself),
// autoscroll while tracking, the ruler lock, two flags, the frame line and
// the area's own menu bar. Shown parts: the horizontal and vertical scroll
// bars, the chart button, the tool buttons, the vertical and horizontal
// rulers, the document bounds and the page frame.
constexpr int32_t kDisplayAcceptsInput = 1;
constexpr int32_t kDisplayAutoscroll = 2;
constexpr int32_t kDisplayMenuBar = 7;
constexpr int32_t kShownHorizontalScrollBar = 0;
constexpr int32_t kShownVerticalScrollBar = 1;
constexpr int32_t kShownChartButton = 2;
constexpr int32_t kShownToolButtons = 3;
constexpr int32_t kShownVerticalRuler = 4;
constexpr int32_t kShownHorizontalRuler = 5;
bool AreaDisplayFlag(const ChartArea& area, int32_t flag);
void SetAreaDisplayFlag(ChartArea& area, int32_t flag, bool on);
bool AreaShownPart(const ChartArea& area, int32_t part);
void SetAreaShownPart(ChartArea& area, int32_t part, bool on);
// A new area's flags: the three leading display flags on, the ruler lock
// and the flag after it off, the next three (the menu bar the last) on;
// scroll bars, chart button and tool buttons shown, rulers, document
// bounds and page frame not.
void InitAreaDisplay(ChartArea& area);

} // namespace plotwell
