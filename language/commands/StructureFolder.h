// The default folder of the document and file commands: while one of them
// runs, the folder of the open structure file (the client's local copy of
// it) is the process's current folder, so that a relative document name
// is found beside the structure. The folder in use before is given back
// when the command returns. Without an open structure file nothing
// changes. Layer: language/commands. One thread.
#pragma once

#include <cstdint>

// Whether the command runs in the structure's folder.
bool UsesStructureFolder(int16_t command);

// Saves the current folder and makes the structure's folder current;
// LeaveStructureFolder gives the saved one back. The pair nests: each
// leave gives back what its own enter saved. Not a scope guard: a handler
// between the two may yield to the scheduler.
void EnterStructureFolder();
void LeaveStructureFolder();
