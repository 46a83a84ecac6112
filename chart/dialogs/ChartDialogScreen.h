// The screen the module's dialogs appear on and their standard place on
// it. A screen is known by its global rectangle; the first of the screens
// in use is the main one (the one with the menu bar). Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace plotwell {

struct ChartArea;

struct ChartScreen {
    Rect bounds{};
    bool main = false;
};

// The screens that are active and in use, the main one first: the
// desktop's one screen.
std::vector<ChartScreen> ActiveScreens();

// Of the screens, the one with the largest intersection with the global
// rectangle; the main one when none intersects it (none without screens).
std::optional<ChartScreen> LargestScreenOver(const std::vector<ChartScreen>& screens, const Rect& rect);

// The screen the area's dialogs appear on, found from what set off the
// work in progress (the module's action source): a key or a language
// command the area's rectangle, a click in its frame the mouse (none for
// an area in a window of its own), a click on an object the bounds of the
// selected objects. None when the module cannot ask for screens or the
// work came from elsewhere.
std::optional<ChartScreen> DialogScreen(ChartArea& area);
// The same, the reference rectangle given (global) with its action source.
std::optional<ChartScreen> DialogScreenOf(const std::vector<ChartScreen>& screens, int16_t actionSource,
    uint8_t areaKind, const std::optional<Rect>& reference);

// The rectangle moved to its standard place on the screen (none: the main
// screen): centred across, a third of the free height down below the menu
// bar (the main screen's only); one pixel below it when it is taller than
// that height. The size stays.
Rect PlaceDialogRect(const Rect& rect, const std::optional<ChartScreen>& screen);
Rect PlaceDialogRectOn(const Rect& rect, const Rect& screen, int16_t menuBar);

} // namespace plotwell
