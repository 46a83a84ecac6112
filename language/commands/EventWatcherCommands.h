// The event watcher: a method that a process of its own runs for every
// mouse-down and key event of the application before the process the
// event is meant for takes it. Before each call the watcher's process
// variables tell the event: "Mousex" and "Mousey" (the point in the local
// coordinates of the window under the mouse), "Mouseproc" (that window's
// process), "Mousedown" (1 for a click, 0 for a key), "Keycode" (the
// character, minus the key code for a function key, 0 for a click) and
// "Modifiers". The event then goes on to its process. One thread.
#pragma once

#include <cstdint>
#include <string>

struct CommandFrame;

constexpr int16_t kCommandInstallEventWatcher = 171;
// The runtime message and code of a watcher process that could not start.
constexpr int16_t kMessageWatcherNotStarted = 94;
constexpr int16_t kErrWatcherNotStarted = -9958;
// How long the watcher waits between looks when no event came.
constexpr int32_t kWatcherSleepTicks = 60;

// Method {; process name}: the watcher runs the method (at most 31
// characters; its process is started once, named after the argument or
// "Event watcher"); an empty name switches it off and its process ends.
void CmdInstallEventWatcher(CommandFrame* frame);

// The watcher's method name, empty when it is off.
std::string EventWatcherMethod();

void RegisterEventWatcherCommands();
