// The painter of a window: it draws on the window's device context (never
// owned) and can buffer one frame's area in an offscreen bitmap, flushing
// all or part of it to the window in one copy. While buffering, the
// record (previous palette, previous bitmap, frame, width, height, window
// x, window y) sits on the object stack, the memory device context is
// current and the window's is the base; a failed bitmap or memory device
// context leaves the painter drawing on the window directly.
#pragma once

#include "framework/graphics/VPainter.h"

// The painter learns a scrolling frame's scroll offsets from the window
// layer (GraphicsWindowLayer.h); a frame it does not answer for does not
// scroll: (0, 0).
class VScreenPainter : public VPainter {
public:
    explicit VScreenPainter(NativeDCRef windowDC);
    ~VScreenPainter() override;

    // Starts buffering the frame's area (its place in the window comes from
    // the painter's frame hooks; an unknown frame is not buffered).
    void BeginOffscreen(VFrame* frame) override;
    void FlushOffscreen(const VRegion* region, bool keep) override;
    void FlushOffscreenRect(const VShape* rect, bool keep) override;
    void FlushOffscreenAll(bool keep) override;
    void Reset() override;
    void AbortOffscreen() override;

private:
    enum class FlushArea { kAll, kRect, kRegion };
    void Flush(FlushArea area, const VShape* rect, const VRegion* region, bool keep);
    // Takes the stock objects back into the memory device context, so that
    // none of the painter's own stays selected there.
    void DeselectOwnObjects(NativeDCRef memoryDC);
    void FreeBuffer(NativeDCRef memoryDC, NativeBitmapRef previousBitmap);
};
