#include "forms/runtime/FormWindowSize.h"

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormLayout.h"
#include "forms/runtime/FormScroller.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/VFormContext.h"

#include "platform/toolbox/TbWindowTracking.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <memory>

namespace {

// The smallest content a form window is grown or shrunk to.
constexpr int16_t kMinGrownWidth = 100;
constexpr int16_t kMinGrownHeight = 60;
constexpr int32_t kLargest = 32000;

int16_t Clamp16(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, 0, kLargest));
}

void DirectionLimits(bool resizable, int32_t beside, int32_t area, int32_t objects, int32_t formMinimum,
    int32_t formMaximum, int32_t smallest, int16_t* minimum, int16_t* maximum)
{
    if (!resizable) {
        *minimum = *maximum = Clamp16(beside + area);
        return;
    }
    *minimum = Clamp16(beside + std::max({objects, formMinimum, smallest}));
    *maximum = std::max(*minimum, Clamp16(beside + formMaximum));
}

// The bars a form of the content size needs in a room of the window: a
// bar takes its width (height) of the room from the other direction.
void NeededBars(int32_t contentWidth, int32_t contentHeight, int32_t roomWidth, int32_t roomHeight, bool* vertical,
    bool* horizontal)
{
    *vertical = contentHeight > roomHeight;
    *horizontal = contentWidth > roomWidth - (*vertical ? kFormScrollBarWidth : 0);
    if (*horizontal && !*vertical)
        *vertical = contentHeight > roomHeight - kFormScrollBarWidth;
}

int32_t Width(const Rect& r)
{
    return int32_t(r.right) - r.left;
}

int32_t Height(const Rect& r)
{
    return int32_t(r.bottom) - r.top;
}

} // namespace

WindowSizeLimits GetWindowSizeLimits(VFormContext& context)
{
    WindowSizeLimits limits;
    int16_t low = 0;
    int16_t high = 0;
    // A form that scrolls in a direction (its bar shows) needs no room
    // for its objects that way; its bar's room is beside it.
    const bool wide = context.GetFormWidthLimits(&low, &high);
    DirectionLimits(wide, int32_t(context.AreaLeft()) + context.GetVScrollBarWidth(), context.AreaWidth(),
        wide && context.FollowsWindowWidth() ? MinFormWidth(context) : 0, low, high, kMinGrownWidth,
        &limits.minWidth, &limits.maxWidth);
    const bool tall = context.GetFormHeightLimits(&low, &high);
    DirectionLimits(tall, int32_t(context.AreaTop()) + context.GetHScrollBarHeight(), context.AreaHeight(),
        tall && context.FollowsWindowHeight() ? MinFormHeight(context) : 0, low, high, kMinGrownHeight,
        &limits.minHeight, &limits.maxHeight);
    return limits;
}

bool ClampWindowToLimits(WindowPtr window, const WindowSizeLimits& limits)
{
    if (window == nullptr)
        return false;
    const Rect content = TbGetWindowContentRect(window);
    const int32_t width = std::clamp<int32_t>(Width(content), limits.minWidth, limits.maxWidth);
    const int32_t height = std::clamp<int32_t>(Height(content), limits.minHeight, limits.maxHeight);
    if (width == Width(content) && height == Height(content))
        return false;
    TbSizeWindow(window, int16_t(width), int16_t(height), true);
    return true;
}

bool AdaptToWindowSize(saisierec& entry, bool send, bool force)
{
    WindowPtr window = entry.HostWindow();
    if (window == nullptr || !entry.HasForm() || (!force && entry.EndRequested()))
        return false;
    const Rect content = TbGetWindowContentRect(window);
    const int32_t roomWidth = Width(content) - entry.AreaLeft();
    const int32_t roomHeight = Height(content) - entry.AreaTop();
    // The objects follow the window's edges down to what they need (the
    // smallest form that keeps them whole, measured without bars); an
    // area smaller than that shows the form as it is at that size, which
    // then scrolls.
    std::unique_ptr<VFormScroller> aside = entry.ReleaseScroller();
    const int32_t needWidth = aside != nullptr ? MinFormWidth(entry) : 0;
    const int32_t needHeight = aside != nullptr ? MinFormHeight(entry) : 0;
    entry.RestoreScroller(std::move(aside));
    bool changed = false;
    // The bars the form needs take their room from the area, which may
    // then need the other bar. A few rounds settle it.
    constexpr int32_t kRounds = 3;
    for (int32_t round = 0; round < kRounds; ++round) {
        // A list keeps its own bar, which its rows scroll under.
        if (VFormScroller* bars = entry.IsListContext() ? nullptr : entry.Scroller()) {
            entry.UpdateContentSize(/*force=*/false);
            bool vertical = false;
            bool horizontal = false;
            NeededBars(entry.ContentWidth(), entry.ContentHeight(), roomWidth, roomHeight, &vertical, &horizontal);
            if (bars->HasVertical() != vertical || bars->HasHorizontal() != horizontal)
                entry.SetScroller(std::make_unique<VFormScroller>(vertical, horizontal, bars->IsVisible()));
        }
        const int32_t width = std::max(0, roomWidth - entry.GetVScrollBarWidth());
        const int32_t height = std::max(0, roomHeight - entry.GetHScrollBarHeight());
        const int32_t oldWidth = entry.AreaWidth();
        const int32_t oldHeight = entry.AreaHeight();
        if (width == oldWidth && height == oldHeight)
            break;
        // The objects move as in a window of the layout's size: the size
        // they were laid out for last, while the area is the one that was
        // for (what they need is measured on them as they are, and a form
        // that scrolls lies further out than its objects reach).
        const saisierec::WindowLayout& before = entry.LaidOutFor();
        const bool same = before.areaWidth == oldWidth && before.areaHeight == oldHeight;
        const int32_t layoutWidth = same ? before.width : std::max(oldWidth, needWidth);
        const int32_t layoutHeight = same ? before.height : std::max(oldHeight, needHeight);
        const int32_t newLayoutWidth = std::max(width, needWidth);
        const int32_t newLayoutHeight = std::max(height, needHeight);
        std::unique_ptr<VFormScroller> bars = entry.ReleaseScroller();
        entry.SetAreaWidth(Clamp16(newLayoutWidth));
        entry.SetAreaHeight(Clamp16(newLayoutHeight));
        ResizeFormObjects(entry, layoutWidth, layoutHeight, newLayoutWidth - layoutWidth,
            newLayoutHeight - layoutHeight);
        entry.RestoreScroller(std::move(bars));
        entry.SetAreaWidth(Clamp16(width));
        entry.SetAreaHeight(Clamp16(height));
        entry.SetLaidOutFor({entry.AreaWidth(), entry.AreaHeight(), newLayoutWidth, newLayoutHeight});
        entry.UpdateContentSize(/*force=*/true);
        changed = true;
    }
    if (!changed)
        return false;
    // A larger window leaves less to scroll: the positions stay within it.
    entry.SetHScroll(entry.HScroll(), /*redrawNow=*/false);
    entry.SetVScroll(entry.VScroll(), /*redrawNow=*/false);
    entry.UpdateScroller();
    entry.DrawArea(nullptr);
    // A resize made by a method (a window command) while the form's event
    // runs is told once, after the outermost event, not inside the method.
    if (send && entry.Executor().NestingDepth() > 0)
        entry.SetPendingResize(true);
    else if (send)
        // A notice: the method's answer stops nothing here.
        (void)entry.Executor().ExecuteFormEvent(kFormEventResize, 0, nullptr, nullptr, true);
    return true;
}

bool RunPendingResize(saisierec& entry)
{
    if (!entry.PendingResize() || entry.Executor().NestingDepth() > 0)
        return false;
    entry.SetPendingResize(false);
    // A notice: the method's answer stops nothing here.
    (void)entry.Executor().ExecuteFormEvent(kFormEventResize, 0, nullptr, nullptr, true);
    return true;
}

bool GrowWindowWithMouse(saisierec& entry, WindowPtr window, Point where)
{
    const WindowSizeLimits limits = GetWindowSizeLimits(entry);
    const Rect bounds = {limits.minHeight, limits.minWidth, limits.maxHeight, limits.maxWidth};
    const int32_t size = TbGrowWindow(window, where, bounds);
    if (size == 0)
        return false;
    TbSizeWindow(window, int16_t(size & 0xFFFF), int16_t(uint32_t(size) >> 16), true);
    return AdaptToWindowSize(entry, /*send=*/true, /*force=*/true);
}

bool ZoomFormWindow(saisierec& entry, WindowPtr window, Point where, int16_t part)
{
    if (!TbTrackBox(window, where, part))
        return false;
    const WindowSizeLimits limits = GetWindowSizeLimits(entry);
    const Rect content = TbGetWindowContentRect(window);
    // Zoomed out: as large as the limits allow and the screen shows right
    // of and below the window's place.
    int16_t screenWidth = 0;
    int16_t screenHeight = 0;
    TbGetScreenSize(&screenWidth, &screenHeight);
    const TbWindowFrameWidths frame = TbGetWindowFrameWidths(window);
    const int32_t largestWidth = std::clamp<int32_t>(int32_t(screenWidth) - content.left - frame.right,
        limits.minWidth, limits.maxWidth);
    const int32_t largestHeight = std::clamp<int32_t>(int32_t(screenHeight) - content.top - frame.bottom,
        limits.minHeight, limits.maxHeight);
    const Rect before = entry.ZoomedFrom();
    int32_t width = largestWidth;
    int32_t height = largestHeight;
    if (before.right > before.left && Width(content) == largestWidth && Height(content) == largestHeight) {
        // Zoomed out already: back to the size before, within the limits.
        width = Width(before);
        height = Height(before);
        entry.SetZoomedFrom(Rect{});
    } else {
        entry.SetZoomedFrom(content);
    }
    TbSizeWindow(window, int16_t(std::max(1, width)), int16_t(std::max(1, height)), true);
    // A size before that the limits no longer allow is brought within them.
    (void)ClampWindowToLimits(window, limits);   // a window within them stays as it is
    return AdaptToWindowSize(entry, /*send=*/true, /*force=*/true);
}
