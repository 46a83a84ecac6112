/*
 * Joins the framework's clipboard window to the process's window handling. Showing it enters it in
 * the window table and then activates it; closing takes it out of the table before the window
 * itself goes. ClipboardWindowEventHandler turns away other windows, then passes presses to
 * HandlePress, command keys to the menus and updates to the drawing. No window pointer is stored
 * here: ClipboardWindow is asked for it at each showing and closing.
 */
#include "app/shell/ClipboardWindowEvents.h"

#include "process/PendingUpdates.h"
#include "process/WindowActivation.h"
#include "process/WindowTable.h"
#include "app/shell/ApplicationEnvironment.h"
#include "app/shell/WindowServices.h"
#include "framework/ui/ClipboardWindow.h"
#include "framework/ui/VWindow.h"
#include "framework/util/WindowMenuHelpers.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindowTracking.h"

namespace {

// The front visible window that is not a floating one (nor one that is
// never active).
WindowPtr FrontNonFloatingWindow()
{
    for (WindowPtr w = TbFrontWindow(); w != nullptr; w = TbGetNextWindow(w)) {
        const int32_t windowClass = GetWindowKind(w);
        if (TbIsWindowVisible(w) && windowClass != kWindowClassFloating && windowClass != kWindowClassNeverActive)
            return w;
    }
    return nullptr;
}

void Redraw(WindowPtr window)
{
    InvalWholeWindow(window);
    DrawClipboardWindow();
}

void HandlePress(WindowPtr window, const TbEventRecord& event)
{
    // The press that brings the window forward is spent on that: the part under the mouse is not
    // looked up, so a press on the close box of a window behind activates it and does not close
    // it.
    if (window != FrontNonFloatingWindow()) {
        ActivateRuntimeWindow(window);
        return;
    }
    WindowPtr hit = nullptr;
    const int16_t part = TbFindWindow(event.where, &hit);
    switch (part) {
    case kTbInDrag: {
        Rect limits{};
        GetScreenBounds(&limits, true);
        DragWindowWithinLimits(window, event.where.h, event.where.v, limits);
        break;
    }
    case kTbInGrow: {
        // The order is top, left, bottom, right, so the smallest height comes before the smallest
        // width. 32767, the largest 16-bit value, leaves the growth without a limit of its own.
        const Rect limits{kClipboardWindowMinHeight, kClipboardWindowMinWidth, 32767, 32767};
        if (GrowWindowWithMouse(window, event.where, limits))
            Redraw(window);
        break;
    }
    case kTbInZoomIn:
    case kTbInZoomOut:
        if (TrackZoomBox(window, event.where, part))
            Redraw(window);
        break;
    case kTbInGoAway:
        if (TbTrackGoAway(window, event.where))
            CloseShellClipboardWindow();
        break;
    default:
        break;
    }
}

} // namespace

void ShowShellClipboardWindow()
{
    ShowClipboardWindow();
    WindowPtr window = ClipboardWindow();
    if (window == nullptr)
        return;
    // The window belongs to the process that shows it.
    (void)GetWindowEntry(window, /*registerIt=*/true);   // only the registration is wanted
    ActivateRuntimeWindow(window);
}

void CloseShellClipboardWindow()
{
    // The table lets go of the window while its pointer is still valid; after CloseClipboardWindow
    // there may be nothing left to look up.
    if (WindowPtr window = ClipboardWindow())
        ForgetWindow(window);
    CloseClipboardWindow();
}

bool GrowWindowWithMouse(WindowPtr window, Point where, const Rect& limits)
{
    // The answer packs both sizes, the height in the high word and the width in the low one:
    // 0x00C80190 is 200 high and 400 wide. 0 means that the size did not change.
    const int32_t size = TbGrowWindow(window, where, limits);
    if (size == 0)
        return false;
    TbSizeWindow(window, int16_t(size & 0xFFFF), int16_t(size >> 16), true);
    return true;
}

int16_t ClipboardWindowEventHandler(WindowPtr window, const TbEventRecord* event, int16_t kind)
{
    if (window == nullptr || !IsClipboardWindow(window))
        return 0;
    switch (kind) {
    case kClipboardWindowEvent:
        if (event == nullptr)
            return 0;
        switch (event->what) {
        case kTbMouseDownEvent:
            HandlePress(window, *event);
            return 1;
        case kTbKeyDownEvent:
        case kTbAutoKeyEvent:
            // A plain key is answered 0, which leaves it to the caller. A command key is answered
            // 1 even when it names no menu command.
            if ((event->modifiers & kTbCommandKeyModifier) == 0)
                return 0;
            HandleApplicationMenuCommand(MenuCommandFromKeyEvent(*event));
            return 1;
        case kTbUpdateEvent:
            DrawClipboardWindow();
            return 1;
        default:
            return 0;
        }
    case kClipboardWindowClose:
        CloseShellClipboardWindow();
        return 1;
    case kClipboardWindowRedraw:
        Redraw(window);
        return 1;
    default:
        return 0;
    }
}
