// The size of an area's document and its page setup: the largest document
// a zoom allows, a new document size centred on the origin (the objects
// keep their places relative to the document's top-left corner), the
// printing layer's page setup, and the language's commands that read and
// set the document size. Layer: chart.
#pragma once

#include "chart/module/ChartAreaPage.h"

#include <cstdint>
#include <vector>

namespace plotwell {

struct ChartArea;

// The largest document side: 3500 points.
constexpr int32_t kMostDocumentSide = kMostDocumentBounds;
// The smallest side the size command takes: 72 points.
constexpr int32_t kLeastDocumentSide = 73728;

// The largest width and height the area's zoom allows (the same value).
void MaxDocumentSize(const ChartArea& area, int32_t* width, int32_t* height);
// Makes the document width by height (document units) centred on the
// origin; nothing when the size is unchanged.
void SetDocumentSize(ChartArea& area, int32_t width, int32_t height);

// The printing layer's page setup; on OK the area takes the new page and,
// when the page size changed, a document of exactly one page. False when
// the user cancelled or there is no printer.
bool RunPageSetup(ChartArea& area);

// The cells of the preferences' page grid: 9 by 7 pixels for pages wider
// than high, 7 by 9 for pages higher than wide, 9 by 9 for square ones.
void PageGridCellSize(int32_t pageWidth, int32_t pageHeight, int32_t* cellWidth, int32_t* cellHeight);
// The page grid of a document of that size (points) on pages of that size
// as a picture of width by height pixels (stored order): grey, with a
// white framed cell per whole page and a part of one (2 pixels at least)
// for the rest, lines between the cells; empty for sizes no grid has.
std::vector<uint8_t> PageGridPicture(int32_t width, int32_t height, int32_t pageWidth, int32_t pageHeight,
    int32_t documentWidth, int32_t documentHeight);

// The area's preferences: the document size (72 points at least, the
// largest at most), the print direction, the change alert and the type of
// new charts, changed on OK.
void RunPreferencesDialog(ChartArea& area);

// The language's commands: the preferences (area, print direction, alert
// flag, default chart type, ask to save; out, or in with -1 for unchanged).
int16_t CmdGetPreferences(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetPreferences(ChartArea* area, int32_t* result, void** args);

// The language's commands: the document size in points (area, width out,
// height out) and its change (area, width, height).
int16_t CmdGetDocumentSize(ChartArea* area, int32_t* result, void** args);
int16_t CmdSetDocumentSize(ChartArea* area, int32_t* result, void** args);

} // namespace plotwell
