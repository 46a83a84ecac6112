// The main toolbar as the language reaches it: "Show toolbar" and "Hide
// toolbar" show and remove the shell's main toolbar. The dock views' "Toolbars..."
// item opens the program's toolbars dialog.
#pragma once

void RegisterToolbarWiring();
void UnregisterToolbarWiring();
