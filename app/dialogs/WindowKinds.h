// Window kinds: a four-character code given to a window after it is made,
// which chooses the handler of its events from the kind table ('PROC',
// 'ORGA', 'MENU', 'ENUM', 'FORM', 'STRU', 'EXPL', 'PIC#', 'SRCH', 'CmpW',
// 'ObjL', 'TlKt', 'RtEx', 'TBKQ', 'DLKQ', 'USER', 'TABL', 'CLIP', in that
// order; an unknown code counts as 'PROC', index 0). The subsystem that owns
// a kind installs its handler (SetWindowKindHandler); a kind without one is
// never called. A window's kind entry (code, index, main-kind flag, group
// code and its saved copy) lives while the window is in the window list.
// Also: the creation of a window from a rectangle kept on the screen and
// window walks by predicate. One thread.
#pragma once

#include "platform/toolbox/TbWindows.h"

struct TbEventRecord;

#include <cstdint>

// A kind's handler: (window, the window's own object, action, argument,
// argument) -> result. Actions sent here: 1 an event or an activation
// (the record as the first argument), 4 an update, 10 idle, 18 an
// activation without event; the editors add theirs.
using WindowKindHandler = int16_t (*)(WindowPtr window, intptr_t object, int16_t action, void* first, void* second);

constexpr int16_t kWindowKindEvent = 1;
// The editors' activation and deactivation of a window (with its event).
constexpr int16_t kWindowKindActivateEditor = 3;
constexpr int16_t kWindowKindUpdate = 4;
constexpr int16_t kWindowKindDeactivateEditor = 6;
constexpr int16_t kWindowKindIdle = 10;
constexpr int16_t kWindowKindActivateNoEvent = 18;

void InitWindowKindTable();
// The 0-based index of the code in the kind table, 0 when absent.
int16_t WindowKindIndex(uint32_t code);
// Installs the handler (null: none) of a kind of the table and its idle
// flag; false for a code not in the table.
bool SetWindowKindHandler(uint32_t code, WindowKindHandler handler, bool wantsIdle);

// Gives the window its kind code (and group code); a window not in the
// window list is ignored (false).
bool SetWindowKindCode(WindowPtr window, uint32_t code);
bool SetWindowKindCodeWithValue(WindowPtr window, uint32_t code, uint32_t group);
// The code and its index only.
bool AssignWindowKindCode(WindowPtr window, uint32_t code);
// 0 when the window has no kind.
uint32_t GetWindowKindCode(WindowPtr window);
uint32_t GetWindowGroupCode(WindowPtr window);
bool IsMainKindWindow(WindowPtr window);
// Calls the handler of the window's kind when the window has one and
// belongs to the current process; *handled tells whether it was called.
int16_t CallWindowKindHandler(int16_t action, void* first, WindowPtr window, void* second, bool* handled);
// The idle action for every window of the current process whose kind
// wants idle time.
void SendIdleToKindWindows();
// Without restore, every window of the group takes the other code (its own
// kept); with restore, the kept code comes back.
void RetagWindowGroup(uint32_t code, uint32_t other, bool restore);

// The first window from the front with a kind code for which the predicate
// answers true; null when none does.
WindowPtr FindWindowByPredicate(bool (*predicate)(WindowPtr window, void* data), void* data);
// The first visible window that is no floating window (window kind 14)
// nor the main toolbar's; the first window when none.
WindowPtr FrontDocumentWindow();
// The first visible window of the current process that is no floating
// window; null when none (the parent of the open and save dialogs).
WindowPtr FirstVisibleOwnWindow();
// From the front, the first visible window whose table class is not 3
// (never active); null when none.
WindowPtr FrontVisibleWindowNotKind3();

// The window's event for its kind: a registered window of the current
// process with a kind code gets it through its kind's handler (action 1);
// true when a handler took it. A window of another process, or one
// without a kind or handler, is left alone (false).
bool DispatchEventToWindowKind(WindowPtr window, const TbEventRecord& event);
// The activation of a window (event null: activated without one) for its
// kind: a modeless dialog of the window takes it through its kind's
// handler as an event (action 1) or, without an event, as action 18.
// False when nothing took it.
bool WindowKindActivateCallback(const TbEventRecord* event, WindowPtr window);

// --- floating windows grouped by main window kind ---
// A floating window with a group code is shown while the front main
// window's kind code equals its group code, hidden otherwise: the change
// takes effect kGroupDelayTicks after the front window changed, so a quick
// switch back shows nothing new. The scheduler's event step calls it:
// forget after an activate event (the remembered front window is dropped),
// without when no event was pending. Guarded against re-entry.
constexpr uint32_t kGroupDelayTicks = 7;
void UpdateGroupedWindows(bool forget);
// Whether the window was hidden by its group (and is shown again with it).
bool IsWindowHiddenByGroup(WindowPtr window);
// Hides every grouped window (each marked hidden by its group).
void HideGroupedWindows();

// A new window: the next window's class (SetNextWindowKind), the title
// (at most 255 characters), kept on the screen (a window whose title strip
// would lie off the usable screen goes to left 20, top 50 below the menu
// bar; a top of -1000 or less is left), made with TbNewColorWindow. (The
// next window's icon is the shell's, SetNextWindowIcon in app/shell.)
WindowPtr CreateWindowFromRect(const Rect& bounds, bool keepOnScreen, const unsigned char* title, bool visible,
    int16_t procId, int32_t windowClass, WindowPtr behind, bool goAway, intptr_t refCon);
