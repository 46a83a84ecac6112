// The program's tool windows: the toolkit's kind registries made at
// start-up and disposed of at shutdown, and the tool windows the program
// opens from its templates (--show-tool-window ID, app/shell/StructureBrowser.h).
#pragma once

#include "app/shell/StructureBrowser.h"

void RegisterToolWindowWiring();
void UnregisterToolWindowWiring();
