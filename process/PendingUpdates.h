// Window updates across processes. The update area of a toolbox window is
// not left in the window (where the toolbox would report it again and
// again) but kept in a pending-update list, one node per window, until the
// owning process asks for its next event: it then gets one update event,
// covering everything invalidated meanwhile. A window's update handler can
// also run inside its process on behalf of the main fiber (an update
// call-in), and a held click can be handed to the window's event handler
// the same way (a click call-in). One thread.
#pragma once

#include "process/WindowTable.h"

#include <cstdint>

class VKQEvent;
struct Rect;
struct TbEventRecord;
struct TbRegion;
using RgnHandle = TbRegion*;

// One window with update area waiting, in the global coordinates of the
// window's port. The list is most recent first.
struct PendingUpdate {
    ShellWindow window = nullptr;
    RgnHandle region = nullptr;   // owned
    bool visited = false;
    int16_t process = 0;
    PendingUpdate* next = nullptr;
    PendingUpdate* previous = nullptr;
};

// Whether update events are merged into the list (on at start); off, they
// are queued like other events.
void SetUpdateMerging(bool on);
bool IsUpdateMergingOn();

// The window's node, made (empty, for the window's process) when missing;
// null for a window that is not a toolbox window or when memory is short.
PendingUpdate* FindOrAddPendingUpdate(ShellWindow window);
// Moves the window's pending area back into its update region and drops
// the node.
void ApplyPendingUpdate(ShellWindow window);
void RemovePendingUpdate(PendingUpdate* node);
bool HasPendingUpdate(ShellWindow window);
PendingUpdate* FindPendingUpdateByWindow(ShellWindow window);
// The first node of process key whose window can be updated now (no update
// hold, no update in progress); null for none.
PendingUpdate* FindPendingUpdateByKey(int16_t key);
// Drops every node (the end of a session).
void DisposePendingUpdates();
int32_t CountPendingUpdates();

// Takes an update event of a toolbox window into the list: the window's
// update region is united into its node and emptied in the window. False
// when the event is not merged (merging off, or no such window).
bool MergeUpdateEvent(const TbEventRecord& record);
// A new update event for process n's first updatable pending window (the
// caller owns the reference); null for none.
VKQEvent* NewPendingUpdateEvent(int16_t n);

// --- update operations of the window table ---
// The rectangle or region (the window's local coordinates) is added to the
// window's pending area; its owner gets an update event later.
void InvalWindowRect(ShellWindow window, const Rect& rect);
void InvalWindowRegion(ShellWindow window, RgnHandle region);
// The window's whole port rectangle (InvalWindowRect).
void InvalWholeWindow(ShellWindow window);
// Draws inside the update: the pending area becomes the window's update
// region and drawing is limited to it until EndWindowUpdate. Event polling
// is held off between the two.
void BeginWindowUpdate(ShellWindow window);
void EndWindowUpdate(ShellWindow window);
// Drops the window's update area (updates it with nothing).
void UpdateOrDropWindow(ShellWindow window);

// --- call-ins ---
// Runs the window's update handler now: inside the owning process (on the
// main fiber by switching to it for the call). 0 when the handler ran, 1
// when the caller must update the window itself.
int16_t UpdateWindowNow(ShellWindow window);
// Runs an update event's handler inside the current process; true when it
// ran (or the window was invisible and only validated), so the event is
// not to be delivered.
bool DeliverUpdateCallIn(const TbEventRecord& record);
// Hands the click the toolbox holds for the window (a mouse-down posted
// with the point (-5, -1)) to the window's event handler inside its process.
void DeliverWindowClickCallIn(ShellWindow window);
