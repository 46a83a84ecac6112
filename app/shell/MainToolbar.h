// The main toolbar: a plain window along the top of the screen, under the
// menu bar, holding a dock view with the program's toolbar (buttons, a
// search field and a drop-down of choices) docked at its top, a menu
// toolbar below it (hidden until the toolbars dialog shows it: its titles
// pop up menus of the toolbar's commands and of the bar's own) and a status
// bar under them. Its bars come from the program's resource file ('XDOK'
// 1000). The toolbar dragged off by its gripper floats in a window of its
// own, whose events its dock view's floater task takes in a process of
// its own (its calls to the bar wait for the main process, which answers
// them when woken); dragged back by its face, it docks. What the user does on it is reported on the program's output
// ("kqclient: toolbar ..." lines) and shown in the status bar. The language
// shows and hides it ("Show toolbar", "Hide toolbar"); the event loops hand
// it the events that concern its window. One thread, the main process's.
#pragma once

#include <cstdint>

class VObject;
class VTask_Root;
struct TbEventRecord;

// The dock description of the main toolbar.
constexpr int16_t kMainToolbarDock = 1000;
// The commands of its items.
constexpr int32_t kMainToolbarFirstCommand = 9101;
constexpr int32_t kMainToolbarSearchCommand = 9110;
constexpr int32_t kMainToolbarChoiceCommand = 9111;
constexpr int32_t kMainToolbarStatusCommand = 9120;
// The commands of the menu toolbar's two titles.
constexpr int32_t kMainToolbarRecordsMenuCommand = 9140;
constexpr int32_t kMainToolbarBarMenuCommand = 9141;

// Shows the toolbar (making its window the first time) or hides it; false
// when its window could not be made.
bool ShowMainToolbar(bool show);
bool IsMainToolbarShown();
// Takes the event when it concerns the toolbar: a press in its window, or
// a key while one of its fields has the keyboard. False for any other.
bool MainToolbarTakesEvent(const TbEventRecord& event);
// The toolbar's window goes (the program's end).
void ReleaseMainToolbar();

// The task whose process runs the windows of the bars torn off the toolbar
// (made with the toolbar's dock view as its owner; the engine's tasks lie
// above the shell, so the program hands the maker over). Unset, or null
// from the maker, the floating windows stay with the main process.
using FloaterTaskMaker = VTask_Root* (*)(VObject* owner);
void SetMainToolbarFloaterTasks(FloaterTaskMaker maker);
