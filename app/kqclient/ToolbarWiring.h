// The main toolbar as the language reaches it: "Show toolbar" and "Hide
// toolbar" show and remove the shell's main toolbar.
#pragma once

void RegisterToolbarWiring();
void UnregisterToolbarWiring();
