// The window table as a vector of entries, and the window operations that
// take the owning processes into account.
#include "process/WindowTable.h"

#include "process/PendingUpdates.h"
#include "process/ProcessControl.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"

#include <cstddef>
#include <vector>

namespace {

// The window operations come in as callbacks, and a null one is allowed: each use tests it first.
ShellWindowSystem sSystem;
// In order of registration, not of the screen. Callers see positions from 1, with 0 for none. A
// pointer to an entry holds only until the next registration or removal.
std::vector<WindowTableEntry> sEntries;
// The kind for the next new entry, 0 when none is set.
int32_t sNextWindowKind = 0;
// While set, it overrides the active marks without changing them.
ShellWindow sForcedFront = nullptr;

bool IsVisible(ShellWindow window)
{
    return sSystem.isVisible != nullptr && sSystem.isVisible(window, sSystem.context);
}

void Show(ShellWindow window)
{
    if (sSystem.show != nullptr)
        sSystem.show(window, sSystem.context);
}

void Hide(ShellWindow window)
{
    if (sSystem.hide != nullptr)
        sSystem.hide(window, sSystem.context);
}

// Without the callback every window counts as existing, so that PurgeClosedWindows drops nothing
// it can't check.
bool Exists(ShellWindow window)
{
    return sSystem.exists == nullptr || sSystem.exists(window, sSystem.context);
}

bool IsDocumentClass(int32_t kind)
{
    return kind == 1 || kind == 4 || kind == 5 || kind == 6;
}

bool IsProcessHiddenNow(int16_t n)
{
    const ProcessRecord* record = GetProcessRecord(n);
    return record != nullptr && record->hidden;
}

} // namespace

void SetShellWindowSystem(const ShellWindowSystem& system)
{
    sSystem = system;
}

// --- the table ---

void InitWindowTable()
{
    sEntries.clear();
    sEntries.reserve(10);
    sNextWindowKind = 0;
    sForcedFront = nullptr;
}

void DisposeWindowTable()
{
    // Only the entries go; the windows themselves are not disposed of.
    sEntries.clear();
    sNextWindowKind = 0;
    sForcedFront = nullptr;
}

int16_t CountWindows()
{
    // The cast fits because RegisterWindow stops at 32767 entries.
    return static_cast<int16_t>(sEntries.size());
}

int16_t FindWindowIndex(ShellWindow window)
{
    if (window == nullptr)
        return 0;
    for (size_t i = 0; i < sEntries.size(); ++i) {
        if (sEntries[i].window == window)
            return static_cast<int16_t>(i + 1);
    }
    return 0;
}

// Dividing by 16 removes the variation code in the low four bits of the definition number: 720 to
// 735 give 45 and 1984 to 1999 give 124, the two floating definitions. Numbers not listed count as
// documents.
int32_t WindowClassOfProcID(int16_t procID)
{
    if (procID == 1 || procID == 5)
        return kWindowClassModalDialog;
    if (procID == 255)
        return kWindowClassOwn;
    if (procID / 16 == 45 || procID / 16 == 124)
        return kWindowClassFloating;
    return kWindowClassDocument;
}

// The kind is settled in this order: the one passed, the one set by SetNextWindowKind, the one
// derived from the window's definition. An invalid process is replaced by the running one.
void RegisterWindow(int32_t kind, ShellWindow window, int16_t process, bool layerDrawn)
{
    if (window == nullptr)
        return;
    if (!IsValidProcess(process))
        process = CurrentProcessNumber();
    if (kind == 0) {
        if (sNextWindowKind != 0)
            kind = sNextWindowKind;
        else
            kind = WindowClassOfProcID(sSystem.procID != nullptr ? sSystem.procID(window, sSystem.context) : 0);
    }
    const int16_t index = FindWindowIndex(window);
    // Registering a known window again changes only its process and kind. Its handlers, owner and
    // marks stay, and a pending next kind is not used up.
    if (index != 0) {
        sEntries[static_cast<size_t>(index - 1)].process = process;
        sEntries[static_cast<size_t>(index - 1)].kind = kind;
        return;
    }
    if (sEntries.size() >= 32767)
        return;
    // Growing moves the entries, so every pointer from GetWindowEntry or WindowEntryAt must be
    // fetched again after a registration.
    if (sEntries.size() == sEntries.capacity())
        sEntries.reserve(sEntries.size() + 10);
    // Any new entry uses up the pending kind, even one whose kind was passed in.
    sNextWindowKind = 0;
    WindowTableEntry entry;
    entry.window = window;
    entry.process = process;
    entry.kind = kind;
    entry.layerDrawn = layerDrawn;
    // The default only; SetWindowActivatable can change it later.
    entry.activatable = kind == 1 || kind == 2 || kind == 4 || kind == 6;
    sEntries.push_back(entry);
}

// With registerIt, an unknown window gets an entry under the running process with a derived kind.
// The result can still be null, for a null window or a full table, so callers test it.
WindowTableEntry* GetWindowEntry(ShellWindow window, bool registerIt)
{
    int16_t index = FindWindowIndex(window);
    if (index == 0 && registerIt && window != nullptr) {
        RegisterWindow(0, window, CurrentProcessNumber(), false);
        index = FindWindowIndex(window);
    }
    return index != 0 ? &sEntries[static_cast<size_t>(index - 1)] : nullptr;
}

// The copy stays usable when the table changes, unlike the entry pointer. For an unknown window it
// is filled with defaults and the document class, and the answer is false.
bool CopyWindowEntry(ShellWindow window, WindowTableEntry* copy)
{
    if (copy == nullptr)
        return false;
    const WindowTableEntry* entry = GetWindowEntry(window, false);
    if (entry == nullptr) {
        *copy = WindowTableEntry();
        copy->kind = kWindowClassDocument;
        return false;
    }
    *copy = *entry;
    return true;
}

// Answers 0 also when the entry names a process no longer in use, so callers don't route events to
// an ended one.
int16_t GetWindowProcess(ShellWindow window)
{
    const WindowTableEntry* entry = GetWindowEntry(window, false);
    if (entry == nullptr || !IsProcessInUse(entry->process))
        return 0;
    return entry->process;
}

void SetWindowProcess(ShellWindow window, int16_t n)
{
    WindowTableEntry* entry = GetWindowEntry(window, false);
    if (entry != nullptr)
        entry->process = n;
    else
        RegisterWindow(0, window, n, false);
}

// Unknown windows give 0, where GetFrontWindowKind falls back to the document class.
int32_t GetWindowKind(ShellWindow window)
{
    const WindowTableEntry* entry = GetWindowEntry(window, false);
    return entry != nullptr ? entry->kind : 0;
}

// Hands back the previous handler and its data so that a caller can restore them later; either out
// pointer may be null. If no entry can be made, the out values are left untouched.
void SetWindowUpdateHandler(ShellWindow window, WindowUpdateHandler handler, int32_t data,
    WindowUpdateHandler* oldHandler, int32_t* oldData)
{
    WindowTableEntry* entry = GetWindowEntry(window, true);
    if (entry == nullptr)
        return;
    if (oldHandler != nullptr)
        *oldHandler = entry->updateHandler;
    if (oldData != nullptr)
        *oldData = entry->updateData;
    entry->updateHandler = handler;
    entry->updateData = data;
}

// Swaps the event handler in the same way as SetWindowUpdateHandler does the update handler.
void SetWindowEventHandlers(ShellWindow window, WindowEventHandler handler, int32_t data,
    WindowEventHandler* oldHandler, int32_t* oldData)
{
    WindowTableEntry* entry = GetWindowEntry(window, true);
    if (entry == nullptr)
        return;
    if (oldHandler != nullptr)
        *oldHandler = entry->eventHandler;
    if (oldData != nullptr)
        *oldData = entry->eventData;
    entry->eventHandler = handler;
    entry->eventData = data;
}

// The table keeps the bare pointer and never frees it. A null answer means either no earlier owner
// or no entry.
void* SetWindowInfo(ShellWindow window, void* owner)
{
    WindowTableEntry* entry = GetWindowEntry(window, true);
    if (entry == nullptr)
        return nullptr;
    void* old = entry->owner;
    entry->owner = owner;
    return old;
}

void* GetWindowInfo(ShellWindow window)
{
    const WindowTableEntry* entry = GetWindowEntry(window, false);
    return entry != nullptr ? entry->owner : nullptr;
}

// Counts holds, so that nested ones need matching calls: from 0, an increment answers 1 and the
// matching decrement 0. The answer is the new count.
int32_t AdjustWindowUpdateHold(ShellWindow window, bool decrement)
{
    WindowTableEntry* entry = GetWindowEntry(window, true);
    if (entry == nullptr)
        return 0;
    entry->updateHold += decrement ? -1 : 1;
    return entry->updateHold;
}

// Answers the old count, unlike AdjustWindowUpdateHold, so that a caller can put it back
// afterwards.
int32_t SetWindowUpdateHold(ShellWindow window, int32_t value)
{
    WindowTableEntry* entry = GetWindowEntry(window, true);
    if (entry == nullptr)
        return 0;
    const int32_t old = entry->updateHold;
    entry->updateHold = value;
    return old;
}

// Sets the mark alone and hides nothing. While it is set, a selection neither moves nor activates
// the window; ShowProcessWindow and CloseProcessWindow clear it.
void SetWindowTableValue(ShellWindow window, bool keepHidden)
{
    WindowTableEntry* entry = GetWindowEntry(window, true);
    if (entry != nullptr)
        entry->keepHidden = keepHidden;
}

bool IsWindowKeptHidden(ShellWindow window)
{
    const WindowTableEntry* entry = GetWindowEntry(window, false);
    return entry != nullptr && entry->keepHidden;
}

bool IsWindowLayerDrawn(ShellWindow window)
{
    const WindowTableEntry* entry = GetWindowEntry(window, false);
    return entry != nullptr && entry->layerDrawn;
}

bool IsWindowHeldHidden(ShellWindow)
{
    return false;
}

void SetWindowActivatable(ShellWindow window, bool on)
{
    WindowTableEntry* entry = GetWindowEntry(window, true);
    if (entry == nullptr)
        return;
    entry->activatable = on;
    // A window that may not be activated must not stay marked active. No activation-change event
    // is posted for this.
    if (!on && entry->active)
        entry->active = false;
}

// With a forced front window only that one counts as active, whatever the entries say.
bool IsWindowActive(ShellWindow window)
{
    if (sForcedFront != nullptr)
        return window == sForcedFront;
    const WindowTableEntry* entry = GetWindowEntry(window, false);
    return entry != nullptr && entry->active;
}

bool IsActivatableWindow(ShellWindow window)
{
    const WindowTableEntry* entry = GetWindowEntry(window, false);
    return entry != nullptr && entry->activatable;
}

// Passing 0 cancels a pending kind.
void SetNextWindowKind(int32_t kind)
{
    sNextWindowKind = kind;
}

int32_t GetNextWindowKind()
{
    return sNextWindowKind;
}

// Only records the window, without moving or showing it; null ends the override.
void ForceFrontWindow(ShellWindow window)
{
    sForcedFront = window;
}

ShellWindow GetForcedFrontWindow()
{
    return sForcedFront;
}

// --- front windows ---

ShellWindow FrontDocumentKindWindow()
{
    if (sSystem.frontWindow == nullptr || sSystem.nextWindow == nullptr)
        return nullptr;
    // The list is finite, but a broken one must not hang the scheduler.
    int32_t guard = 0;
    for (ShellWindow window = sSystem.frontWindow(sSystem.context); window != nullptr && guard < 100000;
         window = sSystem.nextWindow(window, sSystem.context), ++guard) {
        // Walks the toolbox's order from the front, so the first match is the foremost. Windows
        // without an entry have kind 0 and are passed over.
        if (IsVisible(window) && IsDocumentClass(GetWindowKind(window)))
            return window;
    }
    return nullptr;
}

ShellWindow FindFrontVisibleWindow()
{
    if (sForcedFront != nullptr)
        return sForcedFront;
    // Table order is enough here, because ActivateProcessWindow clears the other active marks
    // before it sets a new one.
    for (const WindowTableEntry& entry : sEntries) {
        if (entry.active && entry.activatable && IsVisible(entry.window))
            return entry.window;
    }
    return nullptr;
}

// --- windows and processes ---

void NewProcessWindow(ShellWindow window)
{
    if (window == nullptr)
        return;
    (void)GetWindowEntry(window, /*registerIt=*/true);   // registers it; the entry is not needed here
    // A window opened by a hidden process is hidden along with the process's others.
    if (IsProcessHiddenNow(GetWindowProcess(window)) && IsVisible(window))
        Hide(window);
}

// For a hidden process the request is dropped and not remembered.
void ShowWindowForProcess(ShellWindow window)
{
    if (window == nullptr)
        return;
    if (IsProcessHiddenNow(GetWindowProcess(window)))
        return;
    Show(window);
}

// Shows the window even when its process is hidden, unlike ShowWindowForProcess.
void ShowProcessWindow(ShellWindow window)
{
    WindowTableEntry* entry = GetWindowEntry(window, false);
    if (entry != nullptr)
        entry->keepHidden = false;
    if (window != nullptr)
        Show(window);
}

// Ends the keep-hidden state and shows the window again, unless its owner's record is marked
// finished. A window whose owner has no record is shown.
void CloseProcessWindow(ShellWindow window)
{
    WindowTableEntry* entry = GetWindowEntry(window, false);
    if (entry != nullptr)
        entry->keepHidden = false;
    const ProcessRecord* owner = GetProcessRecord(GetWindowProcess(window));
    if (window != nullptr && (owner == nullptr || !owner->finished))
        Show(window);
}

void HideProcessWindow(ShellWindow window)
{
    if (window != nullptr)
        Hide(window);
}

// Removes the table's knowledge of the window and leaves the window itself open. A window without
// an entry changes nothing, not even the forced front window.
void ForgetWindow(ShellWindow window)
{
    const int16_t index = FindWindowIndex(window);
    if (index == 0)
        return;
    // Later entries move down one position, which makes their old indices and pointers stale.
    sEntries.erase(sEntries.begin() + (index - 1));
    if (sForcedFront == window)
        sForcedFront = nullptr;
    // Its update area and activation go with it.
    RemovePendingUpdate(FindPendingUpdateByWindow(window));
    ForgetPendingActivation(window);
}

// Out-of-range positions give null, so a loop over positions survives a table that shrinks under
// it.
WindowTableEntry* WindowEntryAt(int16_t index)
{
    if (index < 1 || index > CountWindows())
        return nullptr;
    return &sEntries[size_t(index - 1)];
}

void PurgeClosedWindows()
{
    // Runs from the end because ForgetWindow erases the entry at i: only positions already checked
    // move. The test before the decrement also ends the unsigned count properly for an empty
    // table.
    for (size_t i = sEntries.size(); i-- > 0;) {
        if (!Exists(sEntries[i].window))
            ForgetWindow(sEntries[i].window);
    }
}

void DisposeProcessWindows(int16_t n)
{
    // The windows are collected first, since ForgetWindow erases from the table that would
    // otherwise be iterated.
    std::vector<ShellWindow> windows;
    for (const WindowTableEntry& entry : sEntries) {
        if (entry.process == n)
            windows.push_back(entry.window);
    }
    for (ShellWindow window : windows) {
        if (IsVisible(window))
            Hide(window);
        // Forgotten before disposal, so the pending update and activation are gone before the
        // window is.
        ForgetWindow(window);
        if (sSystem.dispose != nullptr)
            sSystem.dispose(window, sSystem.context);
    }
}

void ForEachProcessWindow(int16_t n, void (*visit)(WindowTableEntry& entry, void* context), void* context)
{
    if (visit == nullptr)
        return;
    // Collected first: a visit may register or forget windows.
    std::vector<ShellWindow> windows;
    for (const WindowTableEntry& entry : sEntries) {
        if (entry.process == n)
            windows.push_back(entry.window);
    }
    for (ShellWindow window : windows) {
        // Looked up again for each window: one forgotten by an earlier visit is skipped, and one
        // registered during the visits is not visited. The reference passed on is good only until
        // the visit itself changes the table.
        WindowTableEntry* entry = GetWindowEntry(window, false);
        if (entry != nullptr)
            visit(*entry, context);
    }
}

int16_t WindowToolboxKind(ShellWindow window)
{
    return sSystem.toolboxKind != nullptr ? sSystem.toolboxKind(window, sSystem.context) : 0;
}

// RouteClickInWindow selects such a window on any click when it isn't in front, whatever the part.
bool IsWindowKind14(ShellWindow window)
{
    return window != nullptr && WindowToolboxKind(window) == 14;
}

bool IsWindowKind19(ShellWindow window)
{
    return window != nullptr && WindowToolboxKind(window) == 19;
}

// Without a visible document window the answer is the document class and the out window is null,
// so a caller that must tell the cases apart passes the pointer.
int32_t GetFrontWindowKind(ShellWindow* window)
{
    ShellWindow front = FrontDocumentKindWindow();
    if (window != nullptr)
        *window = front;
    return front != nullptr ? GetWindowKind(front) : kWindowClassDocument;
}

// Looks for a visible modal dialog above the window; one below it does not matter. Without the
// list callbacks only null is refused.
bool CanActivateWindow(ShellWindow window)
{
    if (window == nullptr || sSystem.frontWindow == nullptr || sSystem.nextWindow == nullptr)
        return window != nullptr;
    int32_t guard = 0;
    for (ShellWindow above = sSystem.frontWindow(sSystem.context); above != nullptr && above != window
         && guard < 100000; above = sSystem.nextWindow(above, sSystem.context), ++guard) {
        if (IsVisible(above) && FindWindowIndex(above) != 0 && GetWindowKind(above) == kWindowClassModalDialog)
            return false;
    }
    return true;
}

// Takes the same steps as DisposeProcessWindows for a single window. One without an entry is still
// hidden and disposed of.
void HideAndCloseWindow(ShellWindow window)
{
    if (window == nullptr)
        return;
    if (IsVisible(window))
        Hide(window);
    ForgetWindow(window);
    if (sSystem.dispose != nullptr)
        sSystem.dispose(window, sSystem.context);
}
