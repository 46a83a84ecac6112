// A memory device context with its own bitmap selected into it, as the
// measuring, offscreen and recording painters draw into: both are made
// together or neither is kept, and they are released in reverse order (the
// DC's earlier bitmap selected back, the DC deleted, then the bitmap). The
// painter using it detaches before it is released.
#pragma once

#include "platform/native/NativeDC.h"

class MemoryBitmapDC {
public:
    MemoryBitmapDC() = default;
    ~MemoryBitmapDC() { Release(); }

    MemoryBitmapDC(const MemoryBitmapDC&) = delete;
    MemoryBitmapDC& operator=(const MemoryBitmapDC&) = delete;

    // False, with nothing kept, when the DC or the bitmap cannot be made;
    // with white the new bitmap is filled white.
    bool Create(int32_t width, int32_t height, bool white);
    void Release();

    NativeDCRef DC() const { return fDC; }
    NativeBitmapRef Bitmap() const { return fBitmap; }

private:
    NativeDCRef fDC = nullptr;
    NativeBitmapRef fBitmap = nullptr;
    NativeBitmapRef fPrevious = nullptr;
};
