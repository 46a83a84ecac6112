// The test plug-in's area routine and the commands around it (KqTestArea.cpp).
#pragma once

#include "plugins/PluginEntry.h"

#include <cstdint>

// The commands' numbers in the plug-in's command list.
constexpr int32_t kAreaRoutine = 19;      // %KqtArea
constexpr int32_t kAreaLog = 20;          // KqtAreaLog:T
constexpr int32_t kAreaClose = 21;        // KqtAreaClose:L
constexpr int32_t kAreaWatch = 22;        // KqtAreaWatch:L
constexpr int32_t kAreaBroadcast = 23;    // KqtAreaBroadcast:L
constexpr int32_t kAreaUnwatch = 24;      // KqtAreaUnwatch:L
constexpr int32_t kAreaTakeDrops = 26;    // KqtAreaTakeDrops:L

// Serves one of those commands; false for another selector.
bool ServeAreaCommand(int32_t selector, PluginCommandParameters* call, PluginHostEntry host);
