// The measuring painter: a 1 x 1 bitmap in a memory device context made at
// construction and undone in reverse order at destruction. When either
// cannot be made nothing is attached and the painter draws nothing.
#include "framework/graphics/VComputingPainter.h"

VComputingPainter::VComputingPainter()
{
    if (!fSurface.Create(1, 1, /*white=*/false))
        return;
    // The surfaces are true colour: there is no palette to select.
    AttachDC(fSurface.DC());
}

VComputingPainter::~VComputingPainter()
{
    Detach(true);
}
