// The menu layer's registration with the window layer: commands refresh
// the menus, menu bars and controls that show them (a command going away
// unbinds its controls), and frames pop up text menus
// (VFrame::PopUpTextMenu with a VResourceFile* as its menu data and the
// 'XMNU' id as its extra value). Unregistered, commands reach no menu and
// frames show none.
#pragma once

void RegisterMenuLayer();
void UnregisterMenuLayer();
