// The editors' window and control utilities.
#include "app/dialogs/WindowUtilities.h"

#include "app/dialogs/AViewKinds.h"
#include "app/dialogs/ToolViewDrawing.h"
#include "app/dialogs/WindowKinds.h"

#include "framework/ui/DrawingHelpers.h"

#include "db/FormObjectServices.h"

#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbControls.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindowTracking.h"

#include <algorithm>
#include <cstring>

namespace {

// The window record's kind of a floating window, and the reference value
// of the drop-down lists' windows (not counted among the program's own).
constexpr int16_t kFloatingWindowKind = 14;
constexpr intptr_t kDropDownListRefCon = -1111;
// The largest side a window takes.
constexpr int32_t kLargestSide = 32000;

bool IsFloating(WindowPtr window)
{
    return TbGetWindowKind(window) == kFloatingWindowKind;
}

template <typename Skip>
WindowPtr FirstVisibleUnless(Skip skip)
{
    for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w))
        if (TbIsWindowVisible(w) && !skip(w))
            return w;
    return TbGetWindowList();
}

} // namespace

WindowPtr FirstVisibleWindowForProcess()
{
    const int16_t process = CurrentProcessNumber();
    return FirstVisibleUnless([process](WindowPtr w) { return IsFloating(w) && GetWindowProcess(w) != process; });
}

WindowPtr FirstVisibleLayerWindow()
{
    return FirstVisibleUnless(
        [](WindowPtr w) { return IsFloating(w) && TbGetWindowRefCon(w) != kDropDownListRefCon; });
}

bool IsFrontmostWindow(WindowPtr window)
{
    if (window == nullptr) {
        WindowPtr front = FrontVisibleWindowNotKind3();
        return front != nullptr && GetWindowProcess(front) == CurrentProcessNumber();
    }
    for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w))
        if (TbIsWindowVisible(w) && FindWindowIndex(w) != 0)
            return w == window;
    return false;
}

bool GrowWindowWithMouse(WindowPtr window, const TbEventRecord& event, const Rect& sizeRect)
{
    // The size rectangle gives the least height and width; the most is
    // the largest side a window may have.
    return GrowWindowWithLimits(window, event.where, sizeRect.right, kLargestSide, sizeRect.bottom, kLargestSide);
}

void SetWindowTitle(WindowPtr window, const unsigned char* title)
{
    if (window != nullptr && title != nullptr)
        TbSetWindowTitle(window, title);
}

void InvalidateWindowContents(WindowPtr window)
{
    if (window == nullptr)
        return;
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    const Rect content = TbGetWindowContentRect(window);
    TbInvalRect(Rect{0, 0, int16_t(content.bottom - content.top), int16_t(content.right - content.left)});
    TbSetPort(saved);
}

bool GrowWindowWithLimits(WindowPtr window, Point start, int32_t minWidth, int32_t maxWidth, int32_t minHeight,
    int32_t maxHeight)
{
    if (window == nullptr)
        return false;
    minWidth = std::clamp(minWidth, int32_t(1), kLargestSide);
    minHeight = std::clamp(minHeight, int32_t(1), kLargestSide);
    maxWidth = std::clamp(maxWidth, minWidth, kLargestSide);
    maxHeight = std::clamp(maxHeight, minHeight, kLargestSide);
    const Rect limits{int16_t(minHeight), int16_t(minWidth), int16_t(maxHeight), int16_t(maxWidth)};
    const int32_t size = TbGrowWindow(window, start, limits);
    if (size == 0)
        return false;
    const int32_t width = std::clamp(int32_t(int16_t(size & 0xFFFF)), minWidth, maxWidth);
    const int32_t height = std::clamp(int32_t(int16_t((size >> 16) & 0xFFFF)), minHeight, maxHeight);
    const Rect content = TbGetWindowContentRect(window);
    if (width == content.right - content.left && height == content.bottom - content.top)
        return false;
    TbSizeWindow(window, int16_t(width), int16_t(height), /*update=*/true);
    InvalidateWindowContents(window);
    return true;
}

// The rectangle is answered, not stored in the process's records: its
// callers, the design environment's editors, keep their own.
Rect PlaceProcessScrollBars(WindowPtr window, const Rect& rect, TbControlRecord* vertical,
    TbControlRecord* horizontal)
{
    Rect kept{};
    if (window != nullptr) {
        const Rect content = TbGetWindowContentRect(window);
        kept.right = int16_t(std::max(0, content.right - content.left - kUtilityScrollBarWidth));
        kept.bottom = int16_t(std::max(0, content.bottom - content.top - kUtilityScrollBarWidth));
    }
    if (vertical != nullptr)
        vertical->bounds = Rect{int16_t(rect.top - 1), rect.right, int16_t(rect.bottom + 1),
            int16_t(rect.right + kUtilityScrollBarWidth)};
    if (horizontal != nullptr)
        horizontal->bounds = Rect{rect.bottom, int16_t(rect.left - 1),
            int16_t(rect.bottom + kUtilityScrollBarWidth), int16_t(rect.right + 1)};
    return kept;
}

bool ControlHasMarkerTitle(const TbControlRecord* control)
{
    return control != nullptr
        && std::memcmp(control->title, kNativeControlMarker, sizeof kNativeControlMarker) == 0;
}

void PrintNativeControlToPort(TbControlRecord* control, TbPortRecord* port)
{
    if (control == nullptr || control->visible == kTbControlHidden)
        return;
    const GrafPtr previous = TbGetPort();
    if (port != nullptr)
        TbSetPort(port);
    TbDrawControl(control);
    if (port != nullptr)
        TbSetPort(previous);
}

void SetControlDimmed(TbControlRecord* control, bool dimmed)
{
    TbHiliteControl(control, dimmed ? kTbControlDimmed : uint8_t(0));
}

bool TrackRectWithInvert(Point start, const Rect& rect)
{
    NativeDCRef dc = CurrentToolDC();
    const auto invert = [&]() {
        if (dc != nullptr)
            // Drawing on a device context always goes through.
            (void)NativeDCInvertRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    };
    bool inside = TbPtInRect(start, rect);
    if (inside)
        invert();
    Point mouse = start;
    while (TbHasInputSource()) {
        TbPumpInput(1);
        if (!TbMouseStillDown()) {
            TbEventRecord up;
            if (TbGetNextEvent(TbEventMaskOf(kTbMouseUpEvent), &up)) {
                mouse = up.where;
                TbGlobalToLocal(&mouse);
            }
            break;
        }
        TbGetMouse(&mouse);
        if (TbPtInRect(mouse, rect) != inside) {
            invert();
            inside = !inside;
        }
    }
    if (TbPtInRect(mouse, rect) != inside) {
        invert();
        inside = !inside;
    }
    return inside;
}

// Drawn as the program's other tool buttons are (a raised or pressed
// face) rather than erased in the look's colour 17 and framed in black:
// its only user, the list editor of the design environment, is not part
// of this client, and the icon box must look like the buttons beside it.
void DrawIconBoxButton(const Rect& rect, bool pressed)
{
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    if (CurrentToolDC() == nullptr || width <= 0 || height <= 0)
        return;
    DrawButtonFace(rect, pressed);
    // The icon keeps its 32 pixels when they fit inside the face's edges
    // and is scaled into them otherwise.
    const int32_t side = std::max(0, std::min({32, width - 4, height - 4}));
    const int16_t left = int16_t(rect.left + (width - side) / 2);
    const int16_t top = int16_t(rect.top + (height - side) / 2);
    // An icon the program lacks leaves the face alone.
    if (side > 0)
        (void)DrawToolIcon(pressed ? kIconBoxPressedIcon : kIconBoxIcon,
            Rect{top, left, int16_t(top + side), int16_t(left + side)});
}
