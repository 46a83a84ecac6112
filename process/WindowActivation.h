// Which window is active, and in which layer each window lies: the window
// table's operations on the toolbox's windows that take the processes into
// account. One window is active at a time; when that changes, the processes
// concerned get an activation-change event (kProcessActivationEvent).
// Windows keep the layers of their classes: a window goes behind the
// windows of higher classes. Clicks are routed to the process whose window
// was hit, activating or selecting the window on the way. One thread.
#pragma once

#include "process/WindowTable.h"

#include <cstdint>

struct TbEventRecord;

// The window table's view of the toolbox's windows (SetShellWindowSystem).
ShellWindowSystem ToolboxWindowSystem();

// The answer of FindBehindWindow for "in front of every window".
ShellWindow InFrontOfAllWindows();

// Makes the visible window the active one unless a visible activatable
// window of a lower class lies above it (skipCheck: no such test); whether
// it is active afterwards. With a forced front window, whether it is that one.
// With direct, a window of the running process gets its activation through
// the window layer at once (WindowLayerDelegate) instead of a queued event.
bool ActivateProcessWindow(ShellWindow window, bool direct, bool skipCheck);
// Selects every window of process n in table order.
void ActivateProcessWindows(int16_t n);
// Brings the window to the front of its layer and activates it (unless its
// class is floating or never active); the quiet form does not activate.
void SelectProcessWindow(ShellWindow window);
void SelectWindowQuietly(ShellWindow window);
// A runtime window (a tool or information window of the program) brought to
// the front and activated for its process: SelectProcessWindow.
void ActivateRuntimeWindow(ShellWindow window);
// Activates the forced front window, else the front-most window that
// accepts (with documentOnly, of the classes 1, 4 and 6 only).
void ActivateFirstWindow(bool documentOnly);
// Hilites the front window of the document classes (and the floating
// windows), unhilites the others; everything unhilited in the background.
void UpdateWindowHilites();
// The window behind which a window of the class goes: InFrontOfAllWindows()
// for the front, null for the back. Within its own class a requested
// behind-window is honoured.
ShellWindow FindBehindWindow(ShellWindow window, ShellWindow behind, int32_t windowClass);
// The process a click in the window's part goes to (0: none), activating or
// selecting the window as the click asks.
int16_t RouteClickInWindow(const TbEventRecord& event, int16_t part, ShellWindow window);
// The window a key event goes to: the forced front window; for a Command
// key the front visible window for the edit keys (A, C, V, X, Z) and the
// front document window for the others; else the front visible window.
ShellWindow GetEventWindow(const TbEventRecord& event);
