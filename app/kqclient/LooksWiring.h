// The program's form control appearance: the look manager made at start-up
// and deleted at shut-down, the framework's question for the current
// platform look answered from it, and the application's look read again
// from each structure that opens (app/shell/StructureLooks.h).
#pragma once

#include "app/shell/StructureLooks.h"

void RegisterLooks();
void UnregisterLooks();
