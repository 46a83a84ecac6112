// The area's grid and pattern table, kept in its document settings so that
// they travel with the document: the snap-to-grid switch and the grid step
// (document units, one point in a new area), the grid anchored at the
// rulers' zero point, and the 66 patterns of the area (33 for fills, then
// 33 for pens) loaded from the module's pattern lists when the area is
// made. Layer: chart.
#pragma once

#include "chart/module/ChartViewport.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

constexpr int32_t kDefaultGridStep = kDocUnitsPerPoint;
// Snap to grid in new areas: a bit of the module's preferences.
constexpr uint8_t kPreferenceSnapToGrid = 0x40;

bool AreaSnapsToGrid(const ChartArea& area);
void SetAreaSnapToGrid(ChartArea& area, bool on);
// The grid step; a document that keeps none (or a step below one unit)
// has the default.
int32_t AreaGridStep(const ChartArea& area);
void SetAreaGridStep(ChartArea& area, int32_t step);
// The rulers' origin: how far right of the document bounds' left edge (h)
// and below their top edge (v) the rulers count 0 (document lengths, 0 in
// a new area; the document keeps them).
void AreaRulerOrigin(const ChartArea& area, int32_t* h, int32_t* v);
void SetRulerOrigin(ChartArea& area, int32_t h, int32_t v);
// The rulers' zero point (document units), where the grid is anchored.
DocPoint AreaRulerZero(const ChartArea& area);
// A new area's grid: the default step, snapping as the preferences say.
void InitAreaGrid(ChartArea& area);

// The point rounded to the nearest grid line in each direction, the grid
// counting from the rulers' zero point (y downward); an exact half rounds
// toward the zero point.
void SnapToRulerGrid(const ChartArea& area, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
// The point snapped when the area snaps to its grid, else as it is.
DocPoint SnapPointToGrid(const ChartArea& area, DocPoint point);

// An offset rounded to a multiple of the grid step in each direction when
// the area snaps to its grid.
void SnapOffsetToGrid(const ChartArea& area, int32_t* dx, int32_t* dy);
// What an arrow key moves the selection by: the grid step with the grid
// on, else a point.
int32_t AreaNudgeStep(const ChartArea& area);

// --- patterns ---
constexpr int16_t kAreaPatternCount = 33;   // per list
constexpr int16_t kFillPatternList = 14500;
constexpr int16_t kPenPatternList = 14501;
// Pattern n (1 to 33) of the fill list or of the pen list: 8 rows, the
// top bit the left pixel; false out of range.
bool AreaPattern(const ChartArea& area, bool pen, int16_t n, uint8_t out[8]);
// The table entries from the module's 'PAT#' lists (an entry its list
// does not give stays white).
void LoadAreaPatterns(ChartArea& area);

} // namespace plotwell
