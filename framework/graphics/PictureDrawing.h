// The picture player as the drawing of pictures into offscreen worlds
// (PictureDrawHooks.h): registered by the painting layer's start-up.
#pragma once

void RegisterPictureDrawing();
void UnregisterPictureDrawing();
