// The window table: which process owns each window of the program, its
// class, its owner object, the handlers that draw it and take its clicks,
// and whether it is active or kept hidden. The windows themselves belong to
// the window system behind ShellWindowSystem (a small interface, so that the
// table does not depend on how windows are made); a window is an opaque
// pointer. Entries are 1-based in searches, in order of registration.
#pragma once

#include <cstdint>

using ShellWindow = void*;

// What the table needs of the window system. Unset entries answer: not
// visible, kind 0, procID 0, no window list, the window exists; show, hide
// and dispose do nothing.
struct ShellWindowSystem {
    bool (*isVisible)(ShellWindow window, void* context) = nullptr;
    void (*show)(ShellWindow window, void* context) = nullptr;
    void (*hide)(ShellWindow window, void* context) = nullptr;
    void (*dispose)(ShellWindow window, void* context) = nullptr;
    // The toolbox window kind (2 = a dialog) and the window definition.
    int16_t (*toolboxKind)(ShellWindow window, void* context) = nullptr;
    int16_t (*procID)(ShellWindow window, void* context) = nullptr;
    // The window list from the front: the first window, then the one behind.
    ShellWindow (*frontWindow)(void* context) = nullptr;
    ShellWindow (*nextWindow)(ShellWindow window, void* context) = nullptr;
    bool (*exists)(ShellWindow window, void* context) = nullptr;
    void* context = nullptr;
};
void SetShellWindowSystem(const ShellWindowSystem& system);

// Window classes of the table.
constexpr int32_t kWindowClassDocument = 1;
constexpr int32_t kWindowClassFloating = 2;
constexpr int32_t kWindowClassNeverActive = 3;
constexpr int32_t kWindowClassModalDialog = 4;
constexpr int32_t kWindowClassOwn = 8;
// The toolbox window kind of a dialog.
constexpr int16_t kToolboxDialogKind = 2;

using WindowUpdateHandler = void (*)(ShellWindow window, int32_t data);
using WindowEventHandler = void (*)(void* eventRecord, int32_t data);

struct WindowTableEntry {
    ShellWindow window = nullptr;
    int32_t spare = 0;
    int16_t process = 0;
    int32_t kind = 0;
    int16_t limits[4] = {0, 32767, 0, 32767};
    void* owner = nullptr;
    int16_t handlerIndex = 0;
    uint8_t layerFlags[2] = {0, 1};
    bool layerDrawn = false;
    int32_t layerWords[3] = {};
    int32_t updateHold = 0;
    WindowUpdateHandler updateHandler = nullptr;
    int32_t updateData = 0;
    WindowEventHandler eventHandler = nullptr;
    int32_t eventData = 0;
    int16_t updateNesting = 0;
    bool active = false;
    bool activatable = false;
    bool keepHidden = false;
};

// --- the table ---
void InitWindowTable();
void DisposeWindowTable();
int16_t CountWindows();
int16_t FindWindowIndex(ShellWindow window);
// Adds or updates an entry: an invalid process means the current one, kind
// 0 the class computed from the window; an existing entry only gets the
// process and the kind.
void RegisterWindow(int32_t kind, ShellWindow window, int16_t process, bool layerDrawn);
// The entry (registered for the current process when asked); null without.
WindowTableEntry* GetWindowEntry(ShellWindow window, bool registerIt);
// A copy of the entry; without one, a zero entry of class 1 and false.
bool CopyWindowEntry(ShellWindow window, WindowTableEntry* copy);
int16_t GetWindowProcess(ShellWindow window);
void SetWindowProcess(ShellWindow window, int16_t n);
int32_t GetWindowKind(ShellWindow window);
void SetWindowUpdateHandler(ShellWindow window, WindowUpdateHandler handler, int32_t data,
    WindowUpdateHandler* oldHandler, int32_t* oldData);
void SetWindowEventHandlers(ShellWindow window, WindowEventHandler handler, int32_t data,
    WindowEventHandler* oldHandler, int32_t* oldData);
void* SetWindowInfo(ShellWindow window, void* owner);
void* GetWindowInfo(ShellWindow window);
int32_t AdjustWindowUpdateHold(ShellWindow window, bool decrement);
int32_t SetWindowUpdateHold(ShellWindow window, int32_t value);
void SetWindowTableValue(ShellWindow window, bool keepHidden);
bool IsWindowKeptHidden(ShellWindow window);
bool IsWindowLayerDrawn(ShellWindow window);
bool IsWindowHeldHidden(ShellWindow window);
void SetWindowActivatable(ShellWindow window, bool on);
bool IsWindowActive(ShellWindow window);
bool IsActivatableWindow(ShellWindow window);
void SetNextWindowKind(int32_t kind);
int32_t GetNextWindowKind();
void ForceFrontWindow(ShellWindow window);
ShellWindow GetForcedFrontWindow();
// The class a window gets from its window definition.
int32_t WindowClassOfProcID(int16_t procID);

// --- front windows ---
ShellWindow FrontDocumentKindWindow();
ShellWindow FindFrontVisibleWindow();

// --- windows and processes ---
// The window system's new window: registered for the current process
// unless already registered; a
// visible window of a hidden process is hidden at once.
void NewProcessWindow(ShellWindow window);
// The scheduler's show-window call: a window of a hidden process stays
// hidden (ShowProcess shows it later); another is shown.
void ShowWindowForProcess(ShellWindow window);
// Clears the keep-hidden mark and shows the window.
void ShowProcessWindow(ShellWindow window);
// The window's registration leaves its kept-hidden value, and the window
// shows unless its owner is ending.
void CloseProcessWindow(ShellWindow window);
void HideProcessWindow(ShellWindow window);
// Drops the entry of a window (with its pending update and activation).
void ForgetWindow(ShellWindow window);
// The entry at a 1-based index of the table; null outside.
WindowTableEntry* WindowEntryAt(int16_t index);
// Drops the entries of windows no longer in the window list.
void PurgeClosedWindows();
// Hides and disposes of every window of process n and drops its entries.
void DisposeProcessWindows(int16_t n);
// Visits the windows of process n in table order.
void ForEachProcessWindow(int16_t n, void (*visit)(WindowTableEntry& entry, void* context), void* context);
// The toolbox window kind through the window system.
int16_t WindowToolboxKind(ShellWindow window);
bool IsWindowKind14(ShellWindow window);
bool IsWindowKind19(ShellWindow window);
// The class of the front document-kind window, 1 when there is none.
int32_t GetFrontWindowKind(ShellWindow* window);
// False when a visible registered modal dialog lies above the window.
bool CanActivateWindow(ShellWindow window);
// Hides and disposes of the window and forgets it.
void HideAndCloseWindow(ShellWindow window);
