// The first watcher: a method that a process of its own calls over and
// over, a pause between two calls, while the watcher is on. Installing it
// again while its process lives changes the method and renames the
// process; an empty name switches it off and the process ends after its
// current call. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandInstallFirstWatcher = 190;
constexpr int16_t kCommandFirstWatcherName = 705;
// The runtime message of a first watcher process that could not start
// (its code is the event watcher's, kErrWatcherNotStarted).
constexpr int16_t kMessageFirstWatcherNotStarted = 93;
// The pause between two calls of the method.
constexpr int32_t kFirstWatcherPauseTicks = 60;

// Method {; process name}: the method (at most 31 characters) and the
// process's name (at most 31; "First watcher" when none is given).
void CmdInstallFirstWatcher(CommandFrame* frame);
// The watcher's method name, empty when it is off.
void CmdFirstWatcherName(CommandFrame* frame);

void RegisterFirstWatcherCommands();
