// The shell's menu items whose work belongs to the features above it: the
// File menu's Import and Export submenus and the web server's items.
#pragma once

void RegisterFeatureMenusWiring();
void UnregisterFeatureMenusWiring();
