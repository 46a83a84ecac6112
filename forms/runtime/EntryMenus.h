// The menus as an input form reaches them. The form takes the commands
// chosen in the menu bar (a click in it, or a command key the form itself
// does not use): the Edit menus' items and the application's items that
// carry an edit action are done on the object with the entry focus; any
// other command is the program's, and an item of the application's menus
// is then heard by the form method (the menu-selected event). After each
// event the form gives the menus the states of the standard actions: the
// edit items are enabled by the object with the focus (Undo when its edit
// box can undo, Cut and Copy with a selection, Paste when the clipboard
// holds text, Clear and Select All always), and all are disabled without
// one. The program's menus are reached through EntryMenuDelegate, which
// the composition root sets. One thread: the fiber of the process that
// shows the form.
#pragma once

#include "platform/toolbox/TbWindows.h"

#include <cstdint>

struct TbEventRecord;

// The Edit menus the form answers for: the User environment's, the Design
// environment's, the application environment's and the editor bars'.
constexpr int16_t kEntryUserEditMenu = 1701;
constexpr int16_t kEntryDesignEditMenu = 1500;
constexpr int16_t kEntryApplicationEditMenu = 1704;
constexpr int16_t kEntryEditorEditMenu = 332;
constexpr int16_t kEntryEditorEditMenuOther = 333;
// The standard actions' state bytes: one per action (0 unused); 255 leaves
// the action's items as they are, 0 disables and 1 enables them.
constexpr int32_t kEntryActionStateCount = 34;
constexpr uint8_t kEntryActionStateLeave = 255;
// Show the clipboard window.
constexpr int16_t kActionShowClipboard = 23;

class EntryMenuDelegate {
public:
    virtual ~EntryMenuDelegate() = default;
    // The command a click in the menu bar or a command key chooses (the
    // menus are tracked while open); 0 when the event is not the menus' or
    // nothing was chosen.
    virtual int32_t MenuCommandForEvent(const TbEventRecord& event) = 0;
    // The standard action of the application's item the command names (0:
    // none) and whether it runs a method; -1 when it names no such item.
    virtual int16_t ItemAction(int32_t command, bool* hasMethod) = 0;
    // Carries out a command the form does not do itself (the program's
    // commands, an item's method).
    virtual void PerformCommand(int32_t command) = 0;
    // Shows the clipboard window.
    virtual void ShowClipboard() = 0;
    // The states of the standard actions (kEntryActionStateCount bytes)
    // onto the menus shown.
    virtual void ApplyActionStatesToMenus(const uint8_t* states) = 0;
    // A form's own menu bar, by the number its form-list entry keeps: n,
    // the application's bar n whose menus follow the process's own; -n,
    // the same bar shown in place of the process's menus. InstallMenuBar
    // shows it for the current process and answers the number of what it
    // replaced (the process's added bar, or its bar) for the removal;
    // AcquireMenuBar and ReleaseMenuBar count the forms of the process that
    // show it; RemoveMenuBarMenus, once none does and it is still the one
    // shown, takes its menus away and shows what it replaced.
    virtual int16_t InstallMenuBar(int16_t bar) = 0;
    virtual void AcquireMenuBar(int16_t bar) = 0;
    virtual void ReleaseMenuBar(int16_t bar) = 0;
    virtual void RemoveMenuBarMenus(int16_t bar, int16_t replaced) = 0;
};
// A program without menus: nothing is chosen, nothing shown.
class NullEntryMenuDelegate final : public EntryMenuDelegate {
public:
    int32_t MenuCommandForEvent(const TbEventRecord&) override { return 0; }
    int16_t ItemAction(int32_t, bool*) override { return -1; }
    void PerformCommand(int32_t) override {}
    void ShowClipboard() override {}
    void ApplyActionStatesToMenus(const uint8_t*) override {}
    int16_t InstallMenuBar(int16_t) override { return 0; }
    void AcquireMenuBar(int16_t) override {}
    void ReleaseMenuBar(int16_t) override {}
    void RemoveMenuBarMenus(int16_t, int16_t) override {}
};
// The delegate must outlive its use; the reset returns to the null one.
void SetEntryMenuDelegate(EntryMenuDelegate& delegate);
void ResetEntryMenuDelegate();
EntryMenuDelegate& CurrentEntryMenuDelegate();

// The form's own menu bar while the form shows: installed (and its use
// counted) when the form opens with its window in front of its process,
// removed when it closes, the process's menus then as they were. A form
// without a bar, and a dialog, leave the process's menus alone.
struct FormMenuBarState {
    int16_t bar = 0;        // the bar shown (0: none)
    int16_t replaced = 0;   // what it replaced, for the removal
};
void InstallFormMenuBar(int16_t bar, WindowPtr window, FormMenuBarState* state);
void RemoveFormMenuBar(FormMenuBarState* state);

// The standard action an Edit menu's item stands for (0: none): items 1,
// 2, 4 to 8 and 10 of the User environment's Edit menu are Undo, Redo,
// Cut, Copy, Paste, Clear, Select All and Show Clipboard; the Design Edit
// menu's items 1, 2, 4 to 8 and 13, and the application's and the editor
// bar's items 1, 2, 4 to 8 and 10, stand for the same.
int16_t EditMenuItemAction(int16_t menu, int16_t item);
