// The offscreen worlds behind the painting layer's port-level offscreen
// drawing, as the form runtime makes them: a world is a 32-bit offscreen
// painter of the drawn area's size; while it is current the form drawing
// goes into it (with the area's top left as its origin), and the end of the
// drawing copies it onto the window's surface. One world at a time (the
// painting layer's rule); one thread.
#pragma once

#include "framework/graphics/PaintingLayer.h"

class VPainter;

// The worlds the composition root hands the painting layer. A drawing that
// wants another mode derives from them and answers its own setting.
class FormOffscreenWorlds : public OffscreenWorlds {
public:
    void* NewWorld(const Rect& rect) override;
    void SetWorld(void* world) override;
    void CopyToPort(void* world, GrafPtr port, const Rect& rect) override;
    void DisposeWorld(void* world) override;
    // A world per drawing, disposed by the copy.
    int16_t ModeSetting() override;
    bool WindowArea(Rect* rect, GrafPtr* port) override;
};
// The one the program hands in.
FormOffscreenWorlds& FormsOffscreenWorlds();
// The painter of the world being drawn into, or null when drawing goes
// straight to the port.
VPainter* CurrentFormWorldPainter();
