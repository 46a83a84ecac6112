// The rulers an area shows above and beside its page: a labelled line at
// every step of the ruler's unit (doubled until the labels do not crowd),
// the steps' subdivisions, and the numbers of units from the
// rulers' zero point (the page's top-left corner until a drag from the
// corner where the rulers meet moves it). Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <vector>

namespace plotwell {

struct ChartArea;

// The horizontal ruler's height and the vertical ruler's width: the
// layout gives the page what is left of the frame beside them.
constexpr int16_t kHorizontalRulerHeight = 16;
constexpr int16_t kVerticalRulerWidth = 24;

// The ruler's step: the document length of one labelled step and its
// pixels, both doubled until the pixels reach at least minimum (the
// pixels 24 points take). A step of no pixels stays as it is.
void RulerStep(int32_t* docStep, int32_t* pixelStep, int32_t minimum);

struct RulerTick {
    int32_t position;   // pixels along the ruler
    int16_t length;     // 0: a labelled line across the ruler
    int32_t label;      // the units at a labelled line
};

// The lines and ticks from the labelled position at or before start to
// end: origin is the pixel of unit 0, each step pixelStep pixels and
// unitsPerStep units, divided into parts. Ticks of an even division halve
// it (8 pixels long, then 5, then 2), an odd one has parts - 1 ticks of 2
// pixels; a subdivision stops under 3 pixels of spacing.
std::vector<RulerTick> RulerTicks(int32_t origin, int32_t pixelStep, int32_t unitsPerStep, int32_t parts,
    int32_t start, int32_t end);

// The rulers' rectangles in the area's port (empty when not shown): from
// the top-left of the frame less the tool bar and the scroll bars, the
// horizontal ruler along the top from 23 pixels in, the vertical one down
// the left from 15 pixels down, each overlapping the corner by a pixel.
Rect HorizontalRulerRect(const ChartArea& area);
Rect VerticalRulerRect(const ChartArea& area);

// The box where the rulers meet, 24 by 16 pixels (empty when no ruler is
// shown).
Rect RulerCornerRect(const ChartArea& area);

void DrawHorizontalRuler(ChartArea& area, const Rect& ruler);
void DrawVerticalRuler(ChartArea& area, const Rect& ruler);
// Both rulers of an area that shows them, over the page's edges, with the
// mouse's position marks while a drag tracks it.
void DrawAreaRulers(ChartArea& area);

// The dotted marks of the mouse's position (a port point) on each shown
// ruler: a mark moves only on the ruler whose position changed, and a
// position outside a ruler's visible range has no mark there.
void UpdateRulerMarks(ChartArea& area, Point where);
// The drag is over: the marks go.
void ClearRulerMarks(ChartArea& area);

} // namespace plotwell
