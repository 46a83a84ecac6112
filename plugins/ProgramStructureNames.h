// The names the tokenizer finds beside the open structure's tables and
// fields: the project methods of the method table and the loaded plug-ins'
// commands. No process has a default table of its own yet: the
// tokenizer's 0.
#pragma once

#include "language/runtime/StructureDefinitions.h"

#include <cstdint>

// An entry of the language's copy of the plug-in command table: its name,
// the id of its plug-in and its number inside that plug-in.
bool LoadedPluginCommandAt(int16_t index, unsigned char* name, int16_t* pluginId, int16_t* command);

// The tokenizer's names of the running program; lives as long as it.
OpenStructureNames& ProgramStructureNames();
