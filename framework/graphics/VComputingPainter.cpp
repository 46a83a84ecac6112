// The measuring painter: a 1 x 1 bitmap in a memory device context made at
// construction and undone in reverse order at destruction. When either
// cannot be made nothing is attached and the painter draws nothing.
#include "framework/graphics/VComputingPainter.h"

VComputingPainter::VComputingPainter()
{
    fMemoryDC = NativeDCCreateMemory();
    if (fMemoryDC == nullptr)
        return;
    fBitmap = NativeBitmapCreate(1, 1);
    if (fBitmap == nullptr)
        return;
    fPreviousBitmap = NativeDCSelectBitmap(fMemoryDC, fBitmap);
    // The surfaces are true colour: there is no palette to select.
    AttachDC(fMemoryDC);
}

VComputingPainter::~VComputingPainter()
{
    Detach(true);
    if (fMemoryDC != nullptr) {
        if (fBitmap != nullptr)
            NativeDCSelectBitmap(fMemoryDC, fPreviousBitmap);
        NativeDCDelete(fMemoryDC);
    }
    NativeBitmapDelete(fBitmap);
}
