// The menu layer's registration with the window layer: commands refresh
// the menus and menu bars that show them, and frames pop up text menus
// (VFrame::PopUpTextMenu with a VResourceFile* as its menu data and the
// 'XMNU' id as its extra value). Unregistered, commands reach no menu and
// frames show none.
#pragma once

void RegisterMenuLayer();
void UnregisterMenuLayer();
