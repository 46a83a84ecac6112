/*
 * Collects the areas of windows that need redrawing in one linked list, a node per window with its
 * region in global coordinates, and turns them back into update events and handler calls. Areas
 * come in from merged toolbox events and from the Inval functions. NewPendingUpdateEvent announces
 * a node to the process that owns the window but leaves it listed; BeginWindowUpdate then gives
 * the area back to the window and removes the node. The call-in functions run a window's handler
 * in its own process, held back by the window's hold and nesting counts and the global block
 * counts.
 */
#include "process/PendingUpdates.h"

#include "process/ProcessControl.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/StPortSetter.h"
#include "framework/ui/VKQEvent.h"
#include "platform/native/NativeWakeEvent.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <new>

namespace {

// While this is off, MergeUpdateEvent declines every event, but nodes already listed stay and the
// Inval functions still add to them.
bool sMerging = true;
// Doubly linked with the newest node first. Each node owns its region.
PendingUpdate* sFirst = nullptr;
// Stops DeliverWindowClickCallIn from starting again while a handler it called is still running.
bool sInClickCallIn = false;

WindowPtr ToolboxWindow(ShellWindow window)
{
    auto* toolbox = static_cast<WindowPtr>(window);
    // Nodes and callers may hold a window that has since closed, so the pointer is checked with
    // the toolbox before it is used. Null means there is no such window now.
    return toolbox != nullptr && TbIsWindow(toolbox) ? toolbox : nullptr;
}

// The global position of the window's local origin.
Point LocalOrigin(WindowPtr window)
{
    // A content rectangle with top 40 and left 100 gives v 40 and h 100, so the local point v 10,
    // h 10 lies at global v 50, h 110.
    const Rect content = TbGetWindowContentRect(window);
    return Point{content.top, content.left};
}

Rect PortRect(WindowPtr window)
{
    const GrafPtr port = TbGetWindowPort(window);
    return port != nullptr ? port->portRect : Rect{};
}

// Moves the window's own update region into its node.
void TakeWindowUpdateRegion(WindowPtr window, PendingUpdate& node)
{
    RgnHandle update = TbNewRegion();
    // Without memory for the copy, the window keeps its own update region and nothing is lost.
    if (update == nullptr)
        return;
    TbGetWindowUpdateRegion(window, update);
    const Point origin = LocalOrigin(window);
    // The area is shifted from local to global before the union, because the node holds global
    // coordinates.
    TbOffsetRegion(update, origin.h, origin.v);
    TbUnionRegion(node.region, update, node.region);
    TbDisposeRegion(update);
    // An empty update takes the region out of the window.
    StPortSetter port(TbGetWindowPort(window));
    TbBeginUpdate(window);
    TbEndUpdate(window);
}

bool CanUpdateNow(const PendingUpdate& node)
{
    // A window without a table entry has no hold or nesting to respect, so it can be updated at
    // any time.
    const WindowTableEntry* entry = GetWindowEntry(node.window, /*registerIt=*/false);
    return entry == nullptr || (entry->updateHold == 0 && entry->updateNesting == 0);
}

// A call-in passes a single pointer, so the handler and its arguments travel in this struct. It
// lives on the caller's stack and must not be kept after the call.
struct UpdateCall {
    WindowUpdateHandler handler = nullptr;
    ShellWindow window = nullptr;
    int32_t data = 0;
};

void RunUpdateCall(void* argument)
{
    auto* call = static_cast<UpdateCall*>(argument);
    // Looked up inside the call, so the flag is set on the process the handler runs in and not on
    // the one that asked for it.
    ProcessRecord* record = GetProcessRecord(CurrentProcessNumber());
    if (record != nullptr)
        record->inUpdateCallIn = true;
    call->handler(call->window, call->data);
    if (record != nullptr)
        record->inUpdateCallIn = false;
}

struct ClickCall {
    WindowEventHandler handler = nullptr;
    TbEventRecord event{};
    int32_t data = 0;
};

void RunClickCall(void* argument)
{
    auto* call = static_cast<ClickCall*>(argument);
    ProcessRecord* record = GetProcessRecord(CurrentProcessNumber());
    if (record != nullptr)
        record->inEventCallIn = true;
    // The handler gets the address of the event copy in the struct, which lasts only for this
    // call.
    call->handler(&call->event, call->data);
    if (record != nullptr)
        record->inEventCallIn = false;
}

} // namespace

void SetUpdateMerging(bool on)
{
    sMerging = on;
}

bool IsUpdateMergingOn()
{
    return sMerging;
}

// --- the list ---

PendingUpdate* FindPendingUpdateByWindow(ShellWindow window)
{
    for (PendingUpdate* node = sFirst; node != nullptr; node = node->next) {
        if (node->window == window)
            return node;
    }
    return nullptr;
}

bool HasPendingUpdate(ShellWindow window)
{
    return FindPendingUpdateByWindow(window) != nullptr;
}

PendingUpdate* FindOrAddPendingUpdate(ShellWindow window)
{
    // Null means either a closed window or no memory. A window already listed gets its existing
    // node back, which keeps the list to one node per window.
    if (ToolboxWindow(window) == nullptr)
        return nullptr;
    if (PendingUpdate* node = FindPendingUpdateByWindow(window))
        return node;
    auto* node = new (std::nothrow) PendingUpdate;
    if (node == nullptr)
        return nullptr;
    node->region = TbNewRegion();
    // The node is linked only once it has a region, so code that walks the list can rely on the
    // region being there.
    if (node->region == nullptr) {
        delete node;
        return nullptr;
    }
    node->window = window;
    node->process = GetWindowProcess(window);
    node->next = sFirst;
    if (sFirst != nullptr)
        sFirst->previous = node;
    sFirst = node;
    return node;
}

void RemovePendingUpdate(PendingUpdate* node)
{
    if (node == nullptr)
        return;
    // A node without a predecessor moves the list head only if it is the head.
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else if (sFirst == node)
        sFirst = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    TbDisposeRegion(node->region);
    delete node;
}

void ApplyPendingUpdate(ShellWindow window)
{
    PendingUpdate* node = FindPendingUpdateByWindow(window);
    if (node == nullptr)
        return;
    // The area goes back from global to local before it is invalidated: with the origin at h 100,
    // an edge at 110 returns to 10. If the window has closed the area is dropped, and the node is
    // removed either way.
    if (WindowPtr toolbox = ToolboxWindow(window)) {
        const Point origin = LocalOrigin(toolbox);
        TbOffsetRegion(node->region, int16_t(-origin.h), int16_t(-origin.v));
        StPortSetter port(TbGetWindowPort(toolbox));
        TbInvalRegion(node->region);
    }
    RemovePendingUpdate(node);
}

PendingUpdate* FindPendingUpdateByKey(int16_t key)
{
    for (PendingUpdate* node = sFirst; node != nullptr; node = node->next) {
        // The owner may have changed since the node was made.
        node->process = GetWindowProcess(node->window);
        // Windows on hold or in the middle of an update are passed over but stay listed, so a
        // later call can still find them.
        if (node->process == key && CanUpdateNow(*node))
            return node;
    }
    return nullptr;
}

void DisposePendingUpdates()
{
    while (sFirst != nullptr)
        RemovePendingUpdate(sFirst);
}

int32_t CountPendingUpdates()
{
    int32_t count = 0;
    for (PendingUpdate* node = sFirst; node != nullptr; node = node->next)
        ++count;
    return count;
}

bool MergeUpdateEvent(const TbEventRecord& record)
{
    // True means the area is now in the list and the event is used up; on false the caller still
    // has the event to deal with.
    if (!sMerging || record.what != kTbUpdateEvent)
        return false;
    WindowPtr window = TbGetEventWindow(record);
    if (window == nullptr)
        return false;
    PendingUpdate* node = FindOrAddPendingUpdate(window);
    if (node == nullptr)
        return false;
    TakeWindowUpdateRegion(window, *node);
    return true;
}

VKQEvent* NewPendingUpdateEvent(int16_t n)
{
    PendingUpdate* node = FindPendingUpdateByKey(n);
    // A node whose window is gone is dropped on the way.
    while (node != nullptr && ToolboxWindow(node->window) == nullptr) {
        // The removed node is freed, so the search starts again from the head instead of following
        // its next pointer.
        RemovePendingUpdate(node);
        node = FindPendingUpdateByKey(n);
    }
    if (node == nullptr)
        return nullptr;
    // The node stays in the list, so asking again before the window is updated gives another event
    // for it.
    TbEventRecord record{};
    record.what = kTbUpdateEvent;
    record.message = TbGetWindowNumber(static_cast<WindowPtr>(node->window));
    record.when = SchedulerTicks();
    return new (std::nothrow) VKQEvent(record);
}

// --- update operations ---

void InvalWindowRegion(ShellWindow window, RgnHandle region)
{
    WindowPtr toolbox = ToolboxWindow(window);
    if (toolbox == nullptr || region == nullptr)
        return;
    // UpdateWindowNow refuses to run a handler while this count is raised, so none starts from
    // there while the list is being changed.
    ++CallInBlockCount;
    RgnHandle area = TbNewRegion();
    RgnHandle port = TbNewRegion();
    if (area != nullptr && port != nullptr) {
        TbRectRegion(port, PortRect(toolbox));
        // The area is clipped in local coordinates before the shift. With a port from 0 to 200 and
        // the origin at h 100, a region from 150 to 300 becomes 150 to 200, then 250 to 300 in
        // global terms.
        TbSectRegion(region, port, area);
        const Point origin = LocalOrigin(toolbox);
        TbOffsetRegion(area, origin.h, origin.v);
        if (PendingUpdate* node = FindOrAddPendingUpdate(window))
            TbUnionRegion(node->region, area, node->region);
    }
    TbDisposeRegion(area);
    TbDisposeRegion(port);
    --CallInBlockCount;
    NativePostWake();
}

void InvalWindowRect(ShellWindow window, const Rect& rect)
{
    RgnHandle region = TbNewRegion();
    if (region == nullptr)
        return;
    TbRectRegion(region, rect);
    // The area is copied into the window's node, so the temporary region can go right after.
    InvalWindowRegion(window, region);
    TbDisposeRegion(region);
}

void InvalWholeWindow(ShellWindow window)
{
    if (WindowPtr toolbox = ToolboxWindow(window))
        InvalWindowRect(window, PortRect(toolbox));
}

void BeginWindowUpdate(ShellWindow window)
{
    WindowPtr toolbox = ToolboxWindow(window);
    if (toolbox == nullptr)
        return;
    // This count stays raised until EndWindowUpdate lowers it, while the call-in block covers only
    // the set-up below.
    ++EventPollSuspendCount;
    ++CallInBlockCount;
    if (WindowTableEntry* entry = GetWindowEntry(window, /*registerIt=*/false))
        ++entry->updateNesting;
    // The collected area must be back in the window before TbBeginUpdate, or the update would
    // start without it.
    ApplyPendingUpdate(window);
    TbBeginUpdate(toolbox);
    --CallInBlockCount;
}

void EndWindowUpdate(ShellWindow window)
{
    WindowPtr toolbox = ToolboxWindow(window);
    if (toolbox == nullptr)
        return;
    if (WindowTableEntry* entry = GetWindowEntry(window, /*registerIt=*/false)) {
        // The test keeps an end without a matching begin from taking the count below zero.
        if (entry->updateNesting > 0)
            --entry->updateNesting;
    }
    TbEndUpdate(toolbox);
    if (EventPollSuspendCount > 0)
        --EventPollSuspendCount;
}

void UpdateOrDropWindow(ShellWindow window)
{
    const WindowTableEntry* entry = GetWindowEntry(window, /*registerIt=*/false);
    if (entry != nullptr && entry->updateNesting == 0 && ToolboxWindow(window) != nullptr) {
        StPortSetter port(TbGetWindowPort(static_cast<WindowPtr>(window)));
        // A begin and end with no drawing between them uses up the window's update area along with
        // its node. In the other cases only the node is dropped.
        BeginWindowUpdate(window);
        EndWindowUpdate(window);
        return;
    }
    RemovePendingUpdate(FindPendingUpdateByWindow(window));
}

// --- call-ins ---

bool DeliverUpdateCallIn(const TbEventRecord& record)
{
    if (record.what != kTbUpdateEvent)
        return false;
    WindowPtr window = TbGetEventWindow(record);
    if (window == nullptr)
        return false;
    // An invisible window needs no drawing: its area is used up without calling the handler, and
    // the event counts as handled.
    if (!TbIsWindowVisible(window)) {
        BeginWindowUpdate(window);
        EndWindowUpdate(window);
        return true;
    }
    const WindowTableEntry* entry = GetWindowEntry(window, /*registerIt=*/false);
    const int16_t n = CurrentProcessNumber();
    // The handler runs only in the process that owns the window, and not inside another update of
    // it. False leaves the event to the caller.
    if (entry == nullptr || entry->updateHandler == nullptr || entry->updateNesting != 0 || entry->updateHold != 0
        || entry->process != n || !CanTakeCallIn(n, /*needEmptyQueue=*/false))
        return false;
    UpdateCall call{entry->updateHandler, window, entry->updateData};
    RunUpdateCall(&call);
    return true;
}

int16_t UpdateWindowNow(ShellWindow window)
{
    const WindowTableEntry* entry = GetWindowEntry(window, /*registerIt=*/false);
    // The result is 0 when the handler ran and 1 when it did not.
    if (entry == nullptr || CallInBlockCount != 0)
        return 1;
    const int16_t n = entry->process;
    const ProcessRecord* record = GetProcessRecord(n);
    if (record == nullptr || record->busyCount != 0)
        return 1;
    // On a process's own fiber the handler is called directly, so this succeeds only if that
    // process owns the window or the window is invisible. From the main fiber the call is handed
    // over to the owner, whose event queue must then be empty.
    if (CurrentProcessNumber() != MainFiber) {
        TbEventRecord update{};
        update.what = kTbUpdateEvent;
        update.message = TbGetWindowNumber(static_cast<WindowPtr>(window));
        return DeliverUpdateCallIn(update) ? 0 : 1;
    }
    if (!CanTakeCallIn(n, /*needEmptyQueue=*/true) || entry->updateHandler == nullptr || entry->updateNesting != 0
        || entry->updateHold != 0)
        return 1;
    UpdateCall call{entry->updateHandler, window, entry->updateData};
    return RunCallInInProcess(n, &RunUpdateCall, &call) ? 0 : 1;
}

void DeliverWindowClickCallIn(ShellWindow window)
{
    if (sInClickCallIn)
        return;
    TbEventRecord held{};
    // This only looks at the event. A mouse-down anywhere but v -5, h -1 stays queued for normal
    // handling.
    if (!TbEventAvail(TbEventMaskOf(kTbMouseDownEvent), &held) || held.where.v != -5 || held.where.h != -1)
        return;
    // The event's message carries the window number; the window passed in serves only when that
    // number finds none.
    WindowPtr target = TbWindowFromNumber(held.message);
    if (target == nullptr)
        target = static_cast<WindowPtr>(window);
    const WindowTableEntry* entry = GetWindowEntry(target, /*registerIt=*/false);
    if (entry == nullptr || entry->eventHandler == nullptr)
        return;
    const int16_t n = entry->process;
    const ProcessRecord* record = GetProcessRecord(n);
    if (record == nullptr || !IsProcessInUse(n) || record->ioStatus != nullptr || record->inEventCallIn
        || record->paused || record->hidden)
        return;
    // Set only after all the early returns, so none of them can leave the guard on.
    sInClickCallIn = true;
    ClickCall call;
    call.handler = entry->eventHandler;
    call.data = entry->eventData;
    // With no click waiting the handler gets an empty event record.
    (void)TbGetNextEvent(TbEventMaskOf(kTbMouseDownEvent), &call.event);
    ++EventPollSuspendCount;
    // A process that cannot take the call now simply misses this click.
    (void)RunCallInInProcess(n, &RunClickCall, &call);
    --EventPollSuspendCount;
    // The window is redrawn whether or not the handler ran. If the handler closed it,
    // InvalWholeWindow finds no window and does nothing.
    InvalWholeWindow(target);
    sInClickCallIn = false;
}
