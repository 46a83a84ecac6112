// The menu layer's registration with the window layer: commands refresh
// the menus, menu bars and controls that show them (a command going away
// unbinds its controls), and frames pop up text menus
// (VFrame::PopUpTextMenu with a VResourceFile* as its menu data and the
// 'XMNU' id as its extra value). Unregistered, commands reach no menu and
// frames show none.
// The drop targets' answers (RegisterDragDropHooks) go to the window layer
// beside them, in the one controls layer (framework/ui/ControlsLayer.h):
// it is handed in while either part is on, and a part that is off answers
// as the null layer.
#pragma once

void RegisterMenuLayer();
void UnregisterMenuLayer();
// The drop targets' part: on, frames ask their drag-and-drop properties.
void SetControlsDropTargetsOn(bool on);
