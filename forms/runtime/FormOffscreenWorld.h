// The offscreen worlds behind the painting layer's port-level offscreen
// drawing, as the form runtime makes them: a world is a 32-bit offscreen
// painter of the drawn area's size; while it is current the form drawing
// goes into it (with the area's top left as its origin), and the end of the
// drawing copies it onto the window's surface. One world at a time (the
// painting layer's rule); one thread.
#pragma once

#include "framework/graphics/PaintingLayer.h"

class VPainter;

// The hooks the composition root hands the painting layer.
VOffscreenWorldHooks FormOffscreenWorldHooks();
// The painter of the world being drawn into, or null when drawing goes
// straight to the port.
VPainter* CurrentFormWorldPainter();
