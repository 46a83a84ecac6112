// Compositing of the toolbox window list into the screen's surface: the
// workspace colour, then every visible window from the back to the front,
// its frame drawn in the plain classic style (raised border, caption bar in
// the active or inactive caption colour with the title, close and zoom
// boxes) and its content copied from its surface (white until the window
// has one) with, for a window that has a grow box, the classic size grip
// over the content's corner, then the drag outline as a grey dotted line
// inverting what is below.
#pragma once

struct NativeDeviceContext;
struct TbRegion;

void CompositeScreen(NativeDeviceContext* screen, TbRegion* outline);
