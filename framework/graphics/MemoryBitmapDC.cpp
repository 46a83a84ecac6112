/*
 * Pairs a memory device context with its own bitmap; Create first releases an earlier pair, so one
 * object can be reused.
 */
#include "framework/graphics/MemoryBitmapDC.h"

bool MemoryBitmapDC::Create(int32_t width, int32_t height, bool white)
{
    Release();
    fDC = NativeDCCreateMemory();
    if (fDC == nullptr)
        return false;
    fBitmap = NativeBitmapCreate(width, height);
    if (fBitmap == nullptr) {
        NativeDCDelete(fDC);
        fDC = nullptr;
        return false;
    }
    if (white)
        NativeBitmapFill(fBitmap, NativeColorToPixel(0xFFFFFF));
    fPrevious = NativeDCSelectBitmap(fDC, fBitmap);
    return true;
}

void MemoryBitmapDC::Release()
{
    if (fDC != nullptr) {
        NativeDCSelectBitmap(fDC, fPrevious);
        NativeDCDelete(fDC);
    }
    NativeBitmapDelete(fBitmap);
    // Cleared so that a second Release, such as the destructor's, does not free the same pair
    // again.
    fDC = nullptr;
    fBitmap = nullptr;
    fPrevious = nullptr;
}
