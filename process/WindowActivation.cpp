/*
 * Keeps each toolbox window in the layer of its class and at most one window active, and decides
 * which window or process a click or a key goes to. A selection runs through SelectInLayer, which
 * asks FindBehindWindow for the place, moves the window, lets ActivateProcessWindow change the
 * active entry, then refreshes the hilites. ActivateProcessWindow clears the old active entries
 * and queues activation-change events to their processes. State lives in the window table, whose
 * entry pointers can go stale when the table changes; order and visibility are read from the
 * toolbox. A forced front window overrides the choice of the active window and of the key target.
 */
#include "process/WindowActivation.h"

#include "process/ProcessControl.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowLayerDelegate.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindows.h"

namespace {

WindowPtr W(ShellWindow window)
{
    return static_cast<WindowPtr>(window);
}

// The in-front marker is an answer of FindBehindWindow and no real window, so it is ruled out
// before the toolbox is asked.
bool IsToolboxWindow(ShellWindow window)
{
    return window != nullptr && window != InFrontOfAllWindows() && TbIsWindow(W(window));
}

// Looks up without registering, so that ordering and hiliting leave the table as it is. A window
// without an entry has class 0.
int32_t ClassOf(ShellWindow window)
{
    const WindowTableEntry* entry = GetWindowEntry(window, /*registerIt=*/false);
    return entry != nullptr ? entry->kind : 0;
}

// Class 5 takes the document hilite here, yet RegisterWindow does not make it activatable by
// default.
bool IsDocumentClass(int32_t windowClass)
{
    return windowClass == 1 || windowClass == 4 || windowClass == 5 || windowClass == 6;
}

// The event names windows by number: message holds the window that changes, and when carries the
// other window's number instead of a time. A deactivated window thus learns which window took
// over; for an activation both fields hold the same number.
void PostActivationChange(int16_t process, WindowPtr window, uint32_t other, bool active)
{
    if (!IsValidProcess(process))
        return;
    TbEventRecord record{};
    record.what = kProcessActivationEvent;
    record.message = TbGetWindowNumber(window);
    record.when = other;
    record.modifiers = active ? 1 : 0;
    // A process that ended no longer needs to know of its window.
    (void)QueueProcessEvent(record, process);
}

void SelectInLayer(ShellWindow window, bool quiet)
{
    if (!IsToolboxWindow(window) || !TbIsWindowVisible(W(window)))
        return;
    // A window kept hidden is neither moved nor activated; for it only the hilites are refreshed.
    if (!IsWindowKeptHidden(window)) {
        const int32_t windowClass = ClassOf(window);
        ShellWindow behind = FindBehindWindow(window, nullptr, windowClass);
        if (behind == InFrontOfAllWindows())
            TbSelectWindow(W(window));
        else
            TbSendBehind(W(window), W(behind));
        if (!quiet && windowClass != kWindowClassFloating && windowClass != kWindowClassNeverActive)
            // Whether it became active shows in the hilites updated below.
            (void)ActivateProcessWindow(window, false, false);
        (void)RecomputeDefaultProcess();   // the new default is read where it is needed
    }
    UpdateWindowHilites();
}

} // namespace

// Each callback that takes a window checks it first, because the table may still hold a window the
// toolbox has closed. Such a window counts as invisible, has kind 0 and no next window, and
// requests to show, hide or dispose of it do nothing. The exists callback is what lets
// PurgeClosedWindows find these entries.
ShellWindowSystem ToolboxWindowSystem()
{
    ShellWindowSystem system;
    system.isVisible = [](ShellWindow window, void*) { return IsToolboxWindow(window) && TbIsWindowVisible(W(window)); };
    system.show = [](ShellWindow window, void*) {
        if (IsToolboxWindow(window))
            TbShowWindow(W(window));
    };
    system.hide = [](ShellWindow window, void*) {
        if (IsToolboxWindow(window))
            TbHideWindow(W(window));
    };
    system.dispose = [](ShellWindow window, void*) {
        if (IsToolboxWindow(window))
            TbDisposeWindow(W(window));
    };
    system.toolboxKind = [](ShellWindow window, void*) {
        return IsToolboxWindow(window) ? TbGetWindowKind(W(window)) : int16_t(0);
    };
    system.procID = [](ShellWindow window, void*) {
        return IsToolboxWindow(window) ? TbGetWindowDefinition(W(window)) : int16_t(0);
    };
    system.frontWindow = [](void*) -> ShellWindow { return TbGetWindowList(); };
    system.nextWindow = [](ShellWindow window, void*) -> ShellWindow {
        return IsToolboxWindow(window) ? TbGetNextWindow(W(window)) : nullptr;
    };
    system.exists = [](ShellWindow window, void*) { return IsToolboxWindow(window); };
    return system;
}

ShellWindow InFrontOfAllWindows()
{
    return TbInFront();
}

// --- activation ---

bool ActivateProcessWindow(ShellWindow window, bool direct, bool skipCheck)
{
    if (window == nullptr)
        return false;
    if (ShellWindow forced = GetForcedFrontWindow())
        return forced == window;
    if (!IsToolboxWindow(window) || !TbIsWindowVisible(W(window)))
        return false;
    // An unknown window is registered here, under the running process.
    WindowTableEntry* entry = GetWindowEntry(window, /*registerIt=*/true);
    if (entry == nullptr)
        return false;
    // An active window stays active without a second event; one that may not be activated is
    // refused.
    if (!entry->activatable || entry->active)
        return entry->active;
    // Example: a visible activatable window of class 1 above a window of class 4 stops the class 4
    // window, while a class 4 window above one of class 1 stops nothing.
    if (!skipCheck) {
        for (WindowPtr above = TbGetWindowList(); above != nullptr && above != window;
             above = TbGetNextWindow(above)) {
            const WindowTableEntry* other = GetWindowEntry(above, /*registerIt=*/false);
            if (other != nullptr && TbIsWindowVisible(above) && other->activatable && other->kind < entry->kind)
                return false;
        }
    }
    const uint32_t number = TbGetWindowNumber(W(window));
    for (int16_t i = 1; i <= CountWindows(); ++i) {
        WindowTableEntry* old = WindowEntryAt(i);
        if (old != nullptr && old->active && old->window != window) {
            old->active = false;
            // The active mark is cleared even for a window the toolbox no longer knows, but then
            // no event is posted, since its number can't be asked for.
            if (IsToolboxWindow(old->window))
                PostActivationChange(old->process, W(old->window), number, false);
        }
    }
    // The entry may have moved while the others changed: take it again.
    entry = GetWindowEntry(window, /*registerIt=*/false);
    if (entry == nullptr)
        return false;
    entry->active = true;
    if (direct && entry->process == CurrentProcessNumber()) {
        // The running process's window: its kind takes the activation now.
        TbEventRecord record{};
        record.what = kProcessActivationEvent;
        record.message = number;
        record.when = number;
        record.modifiers = 1;
        // When the layer declines, as the null delegate does, the activation falls through to the
        // queued event below.
        if (CurrentWindowLayerDelegate().ActivateWindowLayer(window, record))
            return true;
    }
    PostActivationChange(entry->process, W(window), number, true);
    return true;
}

// Each selection brings its window to the front of its layer, so among visible windows of one
// class the last in the table ends up foremost. Entries are fetched again by index at each step,
// because a selection may change the table.
void ActivateProcessWindows(int16_t n)
{
    if (!IsValidProcess(n) || IsProcessHidden(n))
        return;
    for (int16_t i = 1; i <= CountWindows(); ++i) {
        const WindowTableEntry* entry = WindowEntryAt(i);
        if (entry != nullptr && entry->process == n)
            SelectProcessWindow(entry->window);
    }
}

void ActivateRuntimeWindow(ShellWindow window)
{
    SelectProcessWindow(window);
}

void SelectProcessWindow(ShellWindow window)
{
    SelectInLayer(window, /*quiet=*/false);
}

void SelectWindowQuietly(ShellWindow window)
{
    SelectInLayer(window, /*quiet=*/true);
}

void ActivateFirstWindow(bool documentOnly)
{
    if (ShellWindow forced = GetForcedFrontWindow()) {
        // The forced window is the one to activate, active or not afterwards.
        (void)ActivateProcessWindow(forced, false, false);
        return;
    }
    for (WindowPtr window = TbGetWindowList(); window != nullptr; window = TbGetNextWindow(window)) {
        const int32_t windowClass = ClassOf(window);
        // Class 5 is left out here although IsDocumentClass includes it.
        if (documentOnly && windowClass != 1 && windowClass != 4 && windowClass != 6)
            continue;
        if (ActivateProcessWindow(window, false, false))
            return;
    }
}

// In the background every visible window loses its hilite. Otherwise the first visible document
// window from the front gets it, the later ones lose it, and floating windows all have it; windows
// of other classes keep the state they have.
void UpdateWindowHilites()
{
    bool documentSeen = false;
    const bool background = IsApplicationInBackground();
    for (WindowPtr window = TbGetWindowList(); window != nullptr; window = TbGetNextWindow(window)) {
        if (!TbIsWindowVisible(window))
            continue;
        const int32_t windowClass = ClassOf(window);
        bool hilite = TbIsWindowHilited(window);
        if (background) {
            hilite = false;
        } else if (IsDocumentClass(windowClass)) {
            hilite = !documentSeen;
            documentSeen = true;
        } else if (windowClass == kWindowClassFloating) {
            hilite = true;
        }
        // The toolbox is called only on a real change.
        if (hilite != TbIsWindowHilited(window))
            TbHiliteWindow(window, hilite);
    }
}

// Walks from the front past windows of higher class, and past those without an entry, and answers
// the last one passed. With classes 6, 4, 1 from front to back, a window of class 4 goes behind
// the 6; one of class 6 gets the in-front marker, as nothing was passed. Null means no window of
// the same or a lower class was met.
ShellWindow FindBehindWindow(ShellWindow window, ShellWindow behind, int32_t windowClass)
{
    WindowPtr last = nullptr;
    for (WindowPtr other = TbGetWindowList(); other != nullptr; other = TbGetNextWindow(other)) {
        if (other == window)
            continue;
        const WindowTableEntry* entry = GetWindowEntry(other, /*registerIt=*/false);
        if (entry == nullptr || entry->kind > windowClass) {
            last = other;
            continue;
        }
        // A requested place counts only when the first window not passed over is of the same
        // class.
        if (entry->kind == windowClass && IsToolboxWindow(behind))
            return behind;
        return last != nullptr ? ShellWindow(last) : InFrontOfAllWindows();
    }
    return nullptr;
}

int16_t RouteClickInWindow(const TbEventRecord& event, int16_t part, ShellWindow window)
{
    // A click in a window below a visible modal dialog goes to no process.
    if (!IsToolboxWindow(window) || !CanActivateWindow(window))
        return 0;
    const int32_t windowClass = ClassOf(window);
    if (W(window) == TbFrontWindow()) {
        if (windowClass != kWindowClassFloating && windowClass != kWindowClassNeverActive)
            // The click goes to the window's process whether or not it became active.
            (void)ActivateProcessWindow(window, false, false);
    } else if (IsWindowKind14(window)
        || (part != kTbInGrow && event.what != kTbWheelEvent && window != FrontDocumentKindWindow())) {
        SelectProcessWindow(window);
    }
    return GetWindowProcess(window);
}

// no
ShellWindow GetEventWindow(const TbEventRecord& event)
{
    if (ShellWindow forced = GetForcedFrontWindow())
        return forced;
    // The low byte of message is the character. Lower case is folded first, so Command-c and
    // Command-C both count as the edit key C and go on to the active window, while Command-S goes
    // to the front document window, or to none if there is none.
    if ((event.modifiers & kTbCommandKeyModifier) != 0) {
        const char c = char(event.message & 0xFF);
        const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        if (upper != 'A' && upper != 'C' && upper != 'V' && upper != 'X' && upper != 'Z')
            return FrontDocumentKindWindow();
    }
    // The active window, else the toolbox's front window.
    if (ShellWindow active = FindFrontVisibleWindow())
        return active;
    return TbFrontWindow();
}
