// The drawing of a QuickDraw picture into the toolbox layer's current port,
// by the picture player once the painting layer's start-up registered it
// (PictureDrawing.h). The GIF writer, the picture bridge's exports and the
// cached bitmaps render pictures through it. Unregistered, nothing is
// drawn: the port keeps its erased pixels.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct Rect;
struct TbPixMap;

// The most pixels a picture is rendered at (the frame of a damaged
// picture may claim up to 32,767 squared): larger renderings are refused.
constexpr int64_t kMaxRenderedPixels = int64_t(64) << 20;

// Draws the picture (a toolbox handle, header words in the machine's
// order) scaled to the destination rectangle of the current port, within
// the port's clip; the port is an offscreen world whose pixel map is given.
// Nothing when the player is not registered or the picture is null.
void DrawPictureInPort(Handle picture, const Rect& destination, TbPixMap* pixels);

// Whether a picture player is registered.
bool CanDrawPictures();
