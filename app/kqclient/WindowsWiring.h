// The window commands' delegate, filled by the shell and the form runtime.
#pragma once

void RegisterWindowsWiring();
void UnregisterWindowsWiring();
