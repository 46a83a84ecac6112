#include "forms/runtime/FormWindowSize.h"

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormLayout.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/VFormContext.h"

#include "platform/toolbox/TbWindowTracking.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>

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
    const bool wide = context.GetFormWidthLimits(&low, &high);
    DirectionLimits(wide, context.AreaLeft(), context.AreaWidth(), wide ? MinFormWidth(context) : 0, low, high,
        kMinGrownWidth, &limits.minWidth, &limits.maxWidth);
    const bool tall = context.GetFormHeightLimits(&low, &high);
    DirectionLimits(tall, context.AreaTop(), context.AreaHeight(), tall ? MinFormHeight(context) : 0, low, high,
        kMinGrownHeight, &limits.minHeight, &limits.maxHeight);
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
    const int32_t width = Width(content) - entry.AreaLeft();
    const int32_t height = Height(content) - entry.AreaTop();
    const int32_t oldWidth = entry.AreaWidth();
    const int32_t oldHeight = entry.AreaHeight();
    if (width == oldWidth && height == oldHeight)
        return false;
    entry.SetAreaWidth(Clamp16(width));
    entry.SetAreaHeight(Clamp16(height));
    ResizeFormObjects(entry, oldWidth, oldHeight, width - oldWidth, height - oldHeight);
    entry.DrawArea(nullptr);
    if (send)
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
