// The language's commands over the plug-in table: the loaded plug-ins'
// numbers and names, and the group allowed to use a plug-in (its 'grac'
// resource in the served structure: a 4-byte big-endian group number, k
// for group k of the first group table, -k for group k of the second, 0 for
// everybody). Only the designer and the administrator may change a
// plug-in's group; anybody may read it. Layer: plugins (the command library
// lies below and takes the handlers by number).
#pragma once

#include <cstdint>

constexpr int16_t kCommandSetPluginAccess = 845;
constexpr int16_t kCommandPluginAccess = 846;
constexpr int16_t kCommandPluginList = 847;

// Registers the three handlers with the command library.
void RegisterPluginAccessCommands();
