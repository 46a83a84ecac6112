// The main toolbar as the language reaches it: "Show toolbar" and "Hide
// toolbar" show and remove the shell's main toolbar. The dock views' "Toolbars..."
// item opens the program's toolbars dialog.
#pragma once

#include <string>
#include <vector>

void RegisterToolbarWiring();
void UnregisterToolbarWiring();

// --show-dialog "ToolbarsUser;NAME[=0];...": the toolbars dialog over bars
// of those names (shown unless "=0" follows); it says how it ended and
// which bars it left checked.
bool ShowToolbarsUserFromOption(const std::vector<std::string>& bars);
