// The window painter's buffering. BeginOffscreen makes a memory device
// context with a bitmap of the frame's size, pushes the buffering record
// and an origin that puts the frame's corner at the bitmap's (0, 0); the
// flushes copy the bitmap (or the part asked for) to the window at the
// frame's place, and without keep undo everything BeginOffscreen did.
#include "framework/graphics/VScreenPainter.h"

#include "framework/graphics/GraphicsWindowLayer.h"
#include "framework/graphics/VRegion.h"
#include "framework/graphics/VShape.h"

namespace {

// Answers 0, 0 without a frame or when the window layer reports no offsets; the locals keep a
// failed call from altering the results.
void GetScrollOffsets(const VFrame* frame, int32_t* x, int32_t* y)
{
    *x = 0;
    *y = 0;
    if (frame == nullptr)
        return;
    int32_t sx = 0;
    int32_t sy = 0;
    if (CurrentGraphicsWindowLayer().ScrollOffsets(*frame, &sx, &sy)) {
        *x = sx;
        *y = sy;
    }
}

} // namespace

VScreenPainter::VScreenPainter(NativeDCRef windowDC)
    : VPainter(windowDC, true)
{
}

// Drops a buffer still open, without copying it to the window, so its context and bitmap are
// freed.
VScreenPainter::~VScreenPainter()
{
    if (IsBuffering())
        AbortOffscreen();
}

void VScreenPainter::BeginOffscreen(VFrame* frame)
{
    fAdvanceRemainder = 0.0f;
    // Buffering does not nest: a second call while a buffer is open leaves that buffer as it is.
    if (IsBuffering() || frame == nullptr || GetBaseDC() == nullptr)
        return;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    if (!GetFrameWindowBounds(*frame, &x, &y, &width, &height))
        return;
    // Everything that can fail is done before the first push, so the early returns have no stack
    // entries to undo.
    NativeDCRef memoryDC = NativeDCCreateMemory();
    if (memoryDC == nullptr)
        return;
    NativeBitmapRef buffer = NativeBitmapCreate(width, height);
    if (buffer == nullptr) {
        NativeDCDelete(memoryDC);
        return;
    }
    NativeDCSetTextAlign(memoryDC, kNativeTextAlignBaseline | kNativeTextAlignUpdateCP);
    // The surfaces are true colour: the record's palette is always null.
    SaveClip(true);
    // The context's earlier bitmap is remembered because FreeBuffer selects it back. The pushes
    // from here on form a record that Flush and AbortOffscreen pop in exactly the reverse order;
    // change all three together.
    NativeBitmapRef previousBitmap = NativeDCSelectBitmap(memoryDC, buffer);
    fObjectStack.PushHandle<void>(nullptr);
    fObjectStack.PushHandle(previousBitmap);
    SetCurrentDC(memoryDC);
    // With the frame at (30, 40), window pixel (35, 50) is drawn at buffer pixel (5, 10).
    PushOrigin(-x, -y);
    fObjectStack.PushHandle(frame);
    fObjectStack.Push(width);
    fObjectStack.Push(height);
    fObjectStack.Push(x);
    fObjectStack.Push(y);
    fBufferOffsetX = x;
    fBufferOffsetY = y;
    MarkAllDirty();
    NativeRegionPtr clip(NativeRegionCreateRect(0, 0, width, height));
    NativeDCSelectClipRegion(memoryDC, clip.get());
}

void VScreenPainter::FlushOffscreen(const VRegion* region, bool keep)
{
    Flush(region != nullptr ? FlushArea::kRegion : FlushArea::kAll, nullptr, region, keep);
}

void VScreenPainter::FlushOffscreenRect(const VShape* rect, bool keep)
{
    Flush(rect != nullptr ? FlushArea::kRect : FlushArea::kAll, rect, nullptr, keep);
}

void VScreenPainter::FlushOffscreenAll(bool keep)
{
    Flush(FlushArea::kAll, nullptr, nullptr, keep);
}

void VScreenPainter::DeselectOwnObjects(NativeDCRef memoryDC)
{
    // The painter keeps owning its pen and brush (it deletes them itself);
    // they only leave the memory device context here.
    NativeDCSelectBrush(memoryDC, NativeStockBrush(NativeStockBrushKind::kWhite));
    NativeDCSelectPen(memoryDC, NativeStockPen(NativeStockPenKind::kBlack));
    MarkAllDirty();
}

void VScreenPainter::Flush(FlushArea area, const VShape* rect, const VRegion* region, bool keep)
{
    fAdvanceRemainder = 0.0f;
    if (!IsBuffering())
        return;
    NativeDCRef memoryDC = GetDC();
    NativeDCRef windowDC = GetBaseDC();
    // Pen and brush must leave the context before FreeBuffer deletes it.
    if (!keep)
        DeselectOwnObjects(memoryDC);

    const int32_t y = int32_t(fObjectStack.Pop());
    const int32_t x = int32_t(fObjectStack.Pop());
    const int32_t height = int32_t(fObjectStack.Pop());
    const int32_t width = int32_t(fObjectStack.Pop());
    VFrame* frame = fObjectStack.PopHandle<VFrame>();
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    GetScrollOffsets(frame, &scrollX, &scrollY);
    NativeBitmapRef previousBitmap = nullptr;
    // The bitmap and palette entries lie below the five values popped above. With keep they stay
    // on the stack and the five go back in their first order, ready for the next flush.
    if (!keep) {
        previousBitmap = fObjectStack.PopHandle<NativeBitmap>();
        fObjectStack.PopHandle<void>();     // the palette, always null
    } else {
        fObjectStack.PushHandle(frame);
        fObjectStack.Push(width);
        fObjectStack.Push(height);
        fObjectStack.Push(x);
        fObjectStack.Push(y);
    }

    // Buffer pixel (bx, by) shows window pixel (bx + x, by + y).
    SetCurrentDC(windowDC);
    // This is the clip that BeginOffscreen saved. The pointer owns it now and deletes it on return
    // unless keep releases it back to the stack.
    NativeRegionPtr savedClip(fClipStack.PopHandle<NativeRegion>());
    // Offsets from painter to buffer coordinates; adding x cancels the -x that BeginOffscreen
    // pushed as origin. With origin -30, x 30 and scroll 12, dx is -12: a left edge of 20 is
    // buffer column 8 and window column 38.
    const int32_t dx = GetOriginX() + x - scrollX;
    const int32_t dy = GetOriginY() + y - scrollY;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = width;
    int32_t bottom = height;
    // A region object without a native handle takes the other branch and the whole buffer is
    // copied.
    if (area == FlushArea::kRegion && region->RegionHandle() != nullptr) {
        NativeRegionPtr clip(NativeRegionCreateEmpty());
        if (clip != nullptr) {
            NativeRegionCombine(clip.get(), region->RegionHandle(), nullptr, NativeRegionMode::kCopy);
            NativeRegionOffset(clip.get(), dx, dy);
            // The box must be read between the two offsets: here the clip is in buffer
            // coordinates, which the copy needs, and the next offset moves it to window
            // coordinates for the clip.
            const NativeRegionRect box = NativeRegionBounds(clip.get());
            left = box.left;
            top = box.top;
            right = box.right;
            bottom = box.bottom;
            NativeRegionOffset(clip.get(), x, y);
            // Limits the copy to what the window's own clip allowed before buffering.
            if (savedClip != nullptr)
                NativeRegionCombine(clip.get(), clip.get(), savedClip.get(), NativeRegionMode::kAnd);
            NativeDCSelectClipRegion(windowDC, clip.get());
        } else {
            NativeDCSelectClipRegion(windowDC, savedClip.get());
        }
    } else {
        NativeDCSelectClipRegion(windowDC, savedClip.get());
        if (area == FlushArea::kRect) {
            left = rect->X() + dx;
            top = rect->Y() + dy;
            right = left + rect->Width();
            bottom = top + rect->Height();
        }
    }
    if (keep)
        fClipStack.PushHandle(savedClip.release());
    if (right > left && bottom > top)
        NativeDCCopyBits(windowDC, left + x, top + y, right - left, bottom - top, memoryDC, left, top);

    if (!keep) {
        FreeBuffer(memoryDC, previousBitmap);
    } else {
        // Drawing goes on in the buffer; without keep the window's context stays current.
        SetCurrentDC(memoryDC);
    }
}

// Deletes the buffer's memory DC and bitmap (the DC's earlier bitmap
// selected back first) and returns to the window's origin.
void VScreenPainter::FreeBuffer(NativeDCRef memoryDC, NativeBitmapRef previousBitmap)
{
    // Fetched before the earlier bitmap is selected back, as the context would then report that
    // one. The buffer is deleted last, once no context holds it.
    NativeBitmapRef buffer = NativeDCGetBitmap(memoryDC);
    if (previousBitmap != nullptr)
        NativeDCSelectBitmap(memoryDC, previousBitmap);
    NativeDCDelete(memoryDC);
    NativeBitmapDelete(buffer);
    PopOrigin();
    fBufferOffsetX = 0;
    fBufferOffsetY = 0;
}

void VScreenPainter::AbortOffscreen()
{
    if (!IsBuffering())
        return;
    NativeDCRef memoryDC = GetDC();
    // Drops y, x, height, width and frame; the count must match the pushes in BeginOffscreen.
    for (int i = 0; i < 5; ++i)
        fObjectStack.Pop();
    NativeBitmapRef previousBitmap = fObjectStack.PopHandle<NativeBitmap>();
    fObjectStack.PopHandle<void>();
    DeselectOwnObjects(memoryDC);
    FreeBuffer(memoryDC, previousBitmap);
    // The window's context must be current again before RestoreClip, so that the saved clip goes
    // to it and not to the deleted one.
    SetCurrentDC(GetBaseDC());
    RestoreClip();
}

void VScreenPainter::Reset()
{
    // The buffer goes first, so the base class resets with the window's context current.
    AbortOffscreen();
    VPainter::Reset();
}
