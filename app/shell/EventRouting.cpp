#include "app/shell/EventRouting.h"

#include "app/process/PendingUpdates.h"
#include "app/process/ProcessControl.h"
#include "app/process/ProcessEvents.h"
#include "app/process/ProcessScheduler.h"
#include "app/process/ShellSession.h"
#include "app/process/WindowActivation.h"
#include "app/process/WindowTable.h"
#include "app/shell/ClipboardWindowEvents.h"
#include "app/shell/WindowServices.h"
#include "framework/ui/ClipboardWindow.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindowTracking.h"
#include "platform/toolbox/TbWindows.h"

namespace {

constexpr int16_t kOperatingSystemEvent = 15;
constexpr uint32_t kSuspendResumeMessage = 1;
constexpr uint8_t kKeyBufferLimit = 20;
constexpr char kEscapeCharacter = 0x1B;
constexpr uint16_t kControlKeyModifier = 0x1000;

unsigned char sKeyBuffer[kKeyBufferLimit + 1] = {};

int16_t ProcessOf(ShellWindow window)
{
    return window != nullptr ? GetWindowProcess(window) : int16_t(0);
}

// The menu bar and window-less keys go to the front document window's
// process, else to process 1 while it runs.
int16_t FrontOrFirstProcess(ShellWindow window)
{
    if (window != nullptr)
        return ProcessOf(window);
    return IsProcessInUse(1) ? int16_t(1) : int16_t(0);
}

// The process of the front visible window that is not of the never-active class.
int16_t FrontVisibleProcess()
{
    for (WindowPtr window = TbGetWindowList(); window != nullptr; window = TbGetNextWindow(window)) {
        if (TbIsWindowVisible(window) && GetWindowKind(window) != kWindowClassNeverActive)
            return ProcessOf(window);
    }
    return GetDefaultProcess(false);
}

int16_t RouteSuspendResume(const TbEventRecord& event)
{
    const bool background = (event.message & 1) == 0;
    SetApplicationInBackground(background);
    ShellWindow front = FrontDocumentKindWindow();
    const int16_t n = ProcessOf(front);
    if (front != nullptr && n != 0) {
        TbEventRecord activate{};
        activate.what = kTbActivateEvent;
        activate.message = TbGetWindowNumber(static_cast<WindowPtr>(front));
        activate.modifiers = uint16_t(kTbButtonUpModifier | (background ? 0 : kTbActiveFlag));
        // A process that ended has no window to activate.
        (void)QueueProcessEvent(activate, n);
    }
    UpdateWindowHilites();
    return 0;
}

int16_t RouteMouseDown(const TbEventRecord& event)
{
    sKeyBuffer[0] = 0;
    WindowPtr window = nullptr;
    int16_t part = TbFindWindow(event.where, &window);
    ShellWindow forced = GetForcedFrontWindow();
    if (forced != nullptr && window != forced) {
        // A forced front window takes every click.
        window = static_cast<WindowPtr>(forced);
        part = kTbInContent;
    }
    const int16_t active = GetActiveProcess();
    if (active != 0) {
        UpdateWindowHilites();
        return active;
    }
    if (window != nullptr && part != kTbInMenuBar && IsClipboardWindow(window)) {
        // The clipboard's window is the program's, whichever process showed
        // it: its presses are handled here.
        (void)ClipboardWindowEventHandler(window, &event, kClipboardWindowEvent);   // it takes every press
        UpdateWindowHilites();
        return 0;
    }
    int16_t n = 0;
    switch (part) {
    case kTbInDesk:
        n = 0;
        break;
    case kTbInMenuBar:
        n = FrontOrFirstProcess(FrontDocumentKindWindow());
        break;
    case kTbInDrag: {
        // The title bar is the window system's, as a native frame's is: the
        // window comes forward (a dialog keeps its layer), its outline
        // follows the mouse and it moves where the button goes up. A window
        // a modal dialog holds behind it stays as it is. No process hears
        // of the press.
        if (!CanActivateWindow(window))
            break;
        if (WindowToolboxKind(window) != kToolboxDialogKind)
            SelectProcessWindow(window);
        Rect limits;
        GetScreenBounds(&limits, /*wholeDesktop=*/true);
        TbDragWindowInPlace(window, event.where, limits);
        break;
    }
    default:
        n = RouteClickInWindow(event, part, window);
        break;
    }
    UpdateWindowHilites();
    return n;
}

int16_t RouteKey(const TbEventRecord& event)
{
    const char c = char(event.message & 0xFF);
    if (sKeyBuffer[0] < kKeyBufferLimit)
        sKeyBuffer[++sKeyBuffer[0]] = static_cast<unsigned char>(c);
    if (c == kEscapeCharacter && (event.modifiers & kControlKeyModifier) != 0)
        return 0;
    // Alt and a letter or digit press the front window's buttons whose
    // titles mark it with '&'; a press takes the key (else it goes on, to
    // the menus' titles).
    const auto letter = static_cast<unsigned char>(c);
    const bool letterOrDigit = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')
        || (letter >= '0' && letter <= '9');
    if (event.what == kTbKeyDownEvent && letterOrDigit && (event.modifiers & kTbOptionKeyModifier) != 0
        && (event.modifiers & kTbCommandKeyModifier) == 0 && PressMnemonicButtons(letter) > 0)
        return 0;
    const int16_t active = GetActiveProcess();
    if (active != 0)
        return active;
    return FrontOrFirstProcess(GetEventWindow(event));
}

int16_t RouteUpdate(const TbEventRecord& event)
{
    WindowPtr window = TbGetEventWindow(event);
    if (window == nullptr)
        return 0;
    if (IsClipboardWindow(window)) {
        // Drawn here, whichever process showed it: that process's own loop
        // (a form's) knows nothing of it.
        (void)ClipboardWindowEventHandler(window, &event, kClipboardWindowEvent);   // it draws every update
        return 0;
    }
    if (GetWindowEntry(window, /*registerIt=*/false) == nullptr) {
        // Nobody draws a window without owner: its update area is dropped.
        BeginWindowUpdate(window);
        EndWindowUpdate(window);
        return 0;
    }
    return ProcessOf(window);
}

int16_t RouteActivate(const TbEventRecord& event)
{
    WindowPtr window = TbGetEventWindow(event);
    if (window == nullptr)
        return 0;
    if ((event.modifiers & kTbActiveFlag) != 0 && !CanActivateWindow(window))
        return 0;
    return ProcessOf(window);
}

} // namespace

int16_t RouteEventToProcess(const TbEventRecord& event)
{
    switch (event.what) {
    case kOperatingSystemEvent:
        if ((event.message >> 24) == kSuspendResumeMessage)
            return RouteSuspendResume(event);
        return FrontVisibleProcess();
    case kTbMouseDownEvent:
    case kTbWheelEvent:
        return RouteMouseDown(event);
    case kTbMouseUpEvent: {
        WindowPtr window = nullptr;
        (void)TbFindWindow(event.where, &window);   // only the window is wanted, not the part
        return ProcessOf(window);
    }
    case kTbKeyDownEvent:
    case kTbAutoKeyEvent:
        return RouteKey(event);
    case kTbUpdateEvent:
        return RouteUpdate(event);
    case kTbActivateEvent:
        return RouteActivate(event);
    case kTbHighLevelEvent:
        if (event.message == kTbAppleEventClass && TbHighLevelEventId(event) == kTbQuitEventId) {
            PostQuitEvent();
            return 0;
        }
        return FrontVisibleProcess();
    default:
        return FrontVisibleProcess();
    }
}

int16_t RouteEventForGetNextEvent(const TbEventRecord& event)
{
    int16_t n = 0;
    switch (event.what) {
    case kTbMouseDownEvent: {
        sKeyBuffer[0] = 0;
        WindowPtr window = nullptr;
        const int16_t part = TbFindWindow(event.where, &window);
        if (part == kTbInDesk)
            n = 0;
        else if (part == kTbInMenuBar)
            n = FrontOrFirstProcess(FrontDocumentKindWindow());
        else
            n = ProcessOf(window);
        break;
    }
    case kTbMouseUpEvent: {
        WindowPtr window = nullptr;
        (void)TbFindWindow(event.where, &window);   // only the window is wanted, not the part
        n = ProcessOf(window);
        break;
    }
    case kTbKeyDownEvent:
    case kTbAutoKeyEvent:
        n = ProcessOf(GetEventWindow(event));
        break;
    default:
        break;
    }
    if (n != 0 && n != GetActiveProcess())
        // An event for a process that ended is dropped, as it would be from its queue.
        (void)QueueProcessEvent(event, n);
    return n;
}

void InstallEventRouting()
{
    SetSchedulerEventRouter([](const TbEventRecord& event, void*) { return RouteEventToProcess(event); }, nullptr);
}

const unsigned char* TypedKeyBuffer()
{
    return sKeyBuffer;
}
