// The host entry point: the one routine through which the framework's
// engine bridge (negative selectors) and plug-ins (positive selectors) ask
// the application for what it holds. It clears the block's error, marks the
// call, and answers each selector through the layer that holds the answer:
// the structure (tables, fields, names), the database client (the running
// process's current records and selections, field values), the language
// (variables, formulas, project methods) and the shell (processes). A
// selector whose layer is not built here answers error -1, as an unknown
// one does; a few are accepted and ignored (error 0, block unchanged).
#pragma once

#include "framework/core/HostParamBlock.h"

// The routine itself; the answer word carries no result.
int32_t CallPluginEntry(int16_t selector, HostParamBlock* block);

// Makes CallPluginEntry the framework's entry point (the engine bridge must
// exist) and refreshes what the bridge keeps of the engine.
void RegisterPluginHostEntry();

// The client version number the engine information call reports.
constexpr uint32_t kHostClientVersion = 0xF0010808u;
