/*
 * Picks the screen a chart dialog belongs on and works out its place there. DialogScreen turns the
 * action source in gChart into a global reference rectangle, measured through the area's port, and
 * DialogScreenOf checks the source again and lets LargestScreenOver choose among the active
 * screens. PlaceDialogRect takes that screen, or the main one when there is none, and leaves the
 * arithmetic to PlaceDialogRectOn. The current port is shared state: FocusArea changes it and
 * DialogScreen must put it back before it returns.
 */
#include "chart/dialogs/ChartDialogScreen.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartGlobals.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartObjects.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>

namespace plotwell {

namespace {

// The height kept free for the menu bar on the main screen, at least.
constexpr int16_t kDialogMenuBar = 12;

int32_t Overlap(const Rect& a, const Rect& b)
{
    // Rectangles that lie apart give a negative width or height. Both are tested before the
    // product is taken, since two negative sides would multiply to a positive area.
    const int32_t width = std::min<int32_t>(a.right, b.right) - std::max<int32_t>(a.left, b.left);
    const int32_t height = std::min<int32_t>(a.bottom, b.bottom) - std::max<int32_t>(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// The area's port current (its own window's, else its form window's); the
// port that was current before.
GrafPtr FocusArea(const ChartArea& area)
{
    // The caller has to set this port again. An area with neither window leaves the port as it is,
    // so the coordinates are then those of whatever port was current.
    const GrafPtr saved = TbGetPort();
    if (area.ownWindow != nullptr)
        TbSetPort(TbGetWindowPort(area.ownWindow));
    else if (area.hostWindowPort != nullptr)
        TbSetPort(area.hostWindowPort);
    return saved;
}

// Converts through the current port, so it has to be called between FocusArea and the restoring
// TbSetPort.
Rect Global(const Rect& local)
{
    Point topLeft = { local.top, local.left };
    Point bottomRight = { local.bottom, local.right };
    TbLocalToGlobal(&topLeft);
    TbLocalToGlobal(&bottomRight);
    return { topLeft.v, topLeft.h, bottomRight.v, bottomRight.h };
}

// The union of the selected objects' rectangles in the area's port; empty
// when none is selected.
Rect SelectedObjectsRect(ChartArea& area)
{
    Rect all{};
    // A flag tells the first rectangle, not an empty union: starting from the zero rectangle would
    // stretch the result to the port's origin.
    bool any = false;
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
        Handle object = HandleListAt(area.objects, i);
        if (object == nullptr || (ObjectOf(object)->flags & kObjectSelected) == 0)
            continue;
        DocRect bounds{};
        if (!GetObjectBounds(area, object, &bounds))
            continue;
        const Rect r = DocRectToPort(area, bounds);
        if (!any)
            all = r;
        else
            all = { std::min(all.top, r.top), std::min(all.left, r.left), std::max(all.bottom, r.bottom),
                std::max(all.right, r.right) };
        any = true;
    }
    return all;
}

} // namespace

std::vector<ChartScreen> ActiveScreens()
{
    int16_t width = 0;
    int16_t height = 0;
    TbGetScreenSize(&width, &height);
    return { ChartScreen{ Rect{ 0, 0, height, width }, true } };
}

std::optional<ChartScreen> LargestScreenOver(const std::vector<ChartScreen>& screens, const Rect& rect)
{
    std::optional<ChartScreen> best;
    int32_t bestOverlap = 0;
    for (const ChartScreen& screen : screens) {
        const int32_t overlap = Overlap(screen.bounds, rect);
        // Strictly larger, so of two screens covered equally the earlier one stays, and a screen
        // not touched at all is never the best.
        if (overlap > bestOverlap) {
            best = screen;
            bestOverlap = overlap;
        }
    }
    if (best)
        return best;
    for (const ChartScreen& screen : screens)
        if (screen.main)
            return screen;
    if (!screens.empty())
        return screens.front();
    return std::nullopt;
}

std::optional<ChartScreen> DialogScreenOf(const std::vector<ChartScreen>& screens, int16_t actionSource,
    uint8_t areaKind, const std::optional<Rect>& reference)
{
    if (actionSource < kChartActionKey || actionSource > kChartActionObjectClick)
        return std::nullopt;
    if (actionSource == kChartActionFrameClick && areaKind == kAreaOwnWindow)
        return std::nullopt;
    // Without a reference the empty rectangle is used. It overlaps no screen, so the main one is
    // the answer.
    return LargestScreenOver(screens, reference.value_or(Rect{}));
}

std::optional<ChartScreen> DialogScreen(ChartArea& area)
{
    if (gChart == nullptr || gChart->hasColorQuickDraw == 0)
        return std::nullopt;
    const int16_t source = gChart->actionSource;
    if (source < kChartActionKey || source > kChartActionObjectClick)
        return std::nullopt;
    const GrafPtr saved = FocusArea(area);
    // Stays empty for an object click with nothing selected, which leads to the main screen.
    Rect reference{};
    switch (source) {
    case kChartActionFrameClick: {
        Point mouse{};
        TbGetMouse(&mouse);
        // The mouse as the pixel under it.
        reference = Global(Rect{ mouse.v, mouse.h, int16_t(mouse.v + 1), int16_t(mouse.h + 1) });
        break;
    }
    case kChartActionObjectClick: {
        const Rect selected = SelectedObjectsRect(area);
        if (!TbEmptyRect(selected))
            reference = Global(selected);
        break;
    }
    default: reference = Global(area.frameRect); break;
    }
    TbSetPort(saved);
    return DialogScreenOf(ActiveScreens(), source, area.kind, reference);
}

Rect PlaceDialogRectOn(const Rect& rect, const Rect& screen, int16_t menuBar)
{
    const int32_t height = rect.bottom - rect.top;
    const int32_t width = rect.right - rect.left;
    // On a screen 1024 wide and 768 high with a bar of 20, a dialog 400 wide and 300 high has 748
    // free: the offset is 448 / 3 = 149, so top is 169 and left is 312.
    const int32_t free = (screen.bottom - screen.top) - menuBar;
    const int32_t offset = height > free ? 1 : (free - height) / 3;
    const auto top = int16_t(screen.top + menuBar + offset);
    const auto left = int16_t(screen.left + ((screen.right - screen.left) - width) / 2);
    return { top, left, int16_t(top + height), int16_t(left + width) };
}

Rect PlaceDialogRect(const Rect& rect, const std::optional<ChartScreen>& screen)
{
    const int16_t mainBar = std::max(kDialogMenuBar, TbGetMenuBarHeight());
    // Without Color QuickDraw the screen passed in is ignored and the bounds kept in gChart are
    // used.
    if (gChart != nullptr && gChart->hasColorQuickDraw == 0)
        return PlaceDialogRectOn(rect, gChart->screenBounds, mainBar);
    if (screen)
        return PlaceDialogRectOn(rect, screen->bounds, screen->main ? mainBar : int16_t(0));
    const std::vector<ChartScreen> screens = ActiveScreens();
    for (const ChartScreen& s : screens)
        if (s.main)
            return PlaceDialogRectOn(rect, s.bounds, mainBar);
    return rect;
}

} // namespace plotwell
