// The frame's drawing: content, drawing through a painter clipped to the
// frame, invalidation in its three modes, the visible region, scrolling
// pixels, painters taken from the window, text pop-up menus and look
// elements. Immediate drawing (mode 2) goes through the painter's
// offscreen slots, which the screen painter fills in; the base painter
// draws straight onto its device context.
#include "framework/ui/VFrame.h"

#include "framework/ui/ControlsLayer.h"
#include "framework/ui/FrameWindowHooks.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VView.h"

#include "framework/graphics/GeometryArithmetic.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VRect.h"
#include "framework/graphics/VRegion.h"

#include <optional>

namespace {

constexpr int16_t kContentLineColorIndex = 10;
constexpr int16_t kContentFillColorIndex = 0;

} // namespace

// --- drawing ---

void VFrame::DrawContent(VPainter& painter)
{
    painter.SetLineSize(1.0);
    painter.SetLineColorIndex(kContentLineColorIndex);
    painter.SetFillColorIndex(kContentFillColorIndex);
    painter.FillFrameRectXYWH(0, 0, fWidth, fHeight);
}

void VFrame::Draw(VPainter& painter)
{
    // IsShown is tested first, so a hidden frame never asks the painter about its clip.
    if (!IsShown() || !painter.IsFrameVisible(*this))
        return;
    // The saver is made before ClipToFrame narrows the clip, so it holds the state from before
    // this frame drew.
    VPainterClipSaver clip(painter);
    painter.ClipToFrame(*this, nullptr, true);
    // The frame's own kind goes in unresolved, and kLookKindInherit stands for the parent's look.
    // GetPainter selects looks from the top of the tree down, so the parent's has been selected by
    // the time this frame's turn comes.
    painter.SelectLook(fLookKind);
    DrawContent(painter);
}

// --- invalidation ---

void VFrame::InvalidateAll(int16_t mode)
{
    // The batched mode has to branch off here: Invalidate has no case for it and would treat it as
    // kInvalidateLater.
    if (mode == kInvalidateBatched) {
        RedrawFrameLater(this);
        return;
    }
    Invalidate(0, 0, fWidth, fHeight, mode);
}

void VFrame::Invalidate(int32_t x, int32_t y, int32_t width, int32_t height, int16_t mode)
{
    if (mode == kInvalidateNone)
        return;
    void* native = GetNativeWindow();
    if (native == nullptr)
        return;
    bool drawn = false;
    if (mode == kInvalidateDrawNow) {
        VRegion visible;
        GetVisibleRegion(visible);
        // A fully covered frame has nothing to draw, and nothing is invalidated either.
        if (visible.IsEmpty())
            return;
        // DrawNow draws the whole visible part of the frame, whatever rectangle was passed. Its
        // answer then picks between validating the rectangle (drawn) and leaving it for the next
        // repaint (no painter).
        drawn = DrawNow(visible);
    }
    // Local to window coordinates: with the window origin at (100, 50), a rectangle at (5, 8)
    // lands at (105, 58). The sum is made in 64 bits because signed 32-bit overflow is undefined.
    const VRect rect(Wrap32(int64_t(fWindowX) + x), Wrap32(int64_t(fWindowY) + y), width, height);
    InvalidateInWindow(native, rect, drawn);
}

bool VFrame::DrawNow(const VRegion& visible)
{
    // Declared first so that it is destroyed last: the clip saver and the origin guards below end
    // while the painter is still held.
    VFramePainterGuard held(*this);
    if (!held)
        return false;
    VPainter& painter = *held;
    VPainterClipSaver clip(painter);
    painter.ClipToDeviceRegion(visible, false);
    if (fTransparent && fParent != nullptr) {
        // The parent paints its background and this frame on top, from the
        // parent's own origin whatever origin the painter came with.
        int32_t originX = 0, originY = 0;
        painter.GetWindowOrigin(&originX, &originY);
        int32_t parentX = 0, parentY = 0;
        fParent->GetWindowOrigin(&parentX, &parentY);
        // The shift leads from the painter's present origin to the parent's. With the painter at
        // (130, 70) and the parent at (100, 50) it is (-30, -20).
        VPainterOriginGuard origin(painter, Wrap32(int64_t(parentX) - originX), Wrap32(int64_t(parentY) - originY));
        painter.BeginOffscreen(fParent);
        // Without this clip the parent's Draw would paint its whole area instead of the part under
        // this frame.
        painter.ClipToFrame(*this, nullptr, true);
        fParent->Draw(painter);
        // The painter's origin is now the parent's, so the rectangle to flush must be in parent
        // coordinates, which Frame gives and Bounds would not.
        const VRect own = Frame();
        painter.FlushOffscreenRect(&own, false);
    } else {
        // The optional lets the guard be made only for a scroller and still live past the if
        // block, so that the shift holds for Draw and the flush.
        std::optional<VPainterOriginGuard> scrolled;
        if (IsScroller()) {
            int32_t scrollX = 0, scrollY = 0;
            GetScrollPosition(&scrollX, &scrollY);
            scrolled.emplace(painter, scrollX, scrollY);
        }
        painter.BeginOffscreen(this);
        Draw(painter);
        painter.FlushOffscreenAll(false);
    }
    return true;
}

void VFrame::RedrawRectLater(const VShape& rect)
{
    if (fParent != nullptr)
        fParent->RedrawRectLater(rect);
}

// The root uses kInvalidateLater and must not pass kInvalidateBatched, because InvalidateAll would
// then call straight back into this method without end.
void VFrame::RedrawFrameLater(VFrame* frame)
{
    if (fParent != nullptr)
        fParent->RedrawFrameLater(frame);
    else if (frame != nullptr)
        frame->InvalidateAll(kInvalidateLater);
}

void VFrame::InvalidateInWindow(void* nativeWindow, const VShape& rect, bool validate)
{
    if (fParent != nullptr) {
        // The rectangle is already in window coordinates, so it goes up unchanged at every level.
        fParent->InvalidateInWindow(nativeWindow, rect, validate);
        return;
    }
    if (nativeWindow != nullptr)
        CurrentFrameNativeWindow().InvalidateRect(nativeWindow, rect.X(), rect.Y(), rect.Width(), rect.Height(),
            validate);
}

// --- the visible region ---

void VFrame::GetVisibleRegion(VRegion& region) const
{
    if (fParent == nullptr) {
        region.CopyFromRect(fWindowX, fWindowY, fWidth, fHeight);
        return;
    }
    // The recursion reaches the root first and narrows the region on the way back down, so
    // covering siblings of the ancestors are already cut out here. For example, a parent region of
    // (0, 0, 100, 100) and a frame at (80, 10) sized 50 x 20 leave (80, 10, 20, 20), less the
    // siblings above the frame.
    fParent->GetVisibleRegion(region);
    if (region.IsEmpty())
        return;
    region.IntersectWithRect(fWindowX, fWindowY, fWidth, fHeight);
    fParent->ExcludeChildrenAbove(*this, region);
}

// --- scrolling pixels ---

void VFrame::ScrollContent(int32_t dx, int32_t dy, VRegion& region)
{
    // Widened before the sign change, since the negated smallest 32-bit value does not fit in 32
    // bits.
    const int64_t distanceX = dx < 0 ? -int64_t(dx) : int64_t(dx);
    const int64_t distanceY = dy < 0 ? -int64_t(dy) : int64_t(dy);
    void* native = GetNativeWindow();
    // A shift of the full width or height leaves no old pixel to reuse: width 100 with dx -100
    // redraws everything, dx -99 still scrolls.
    if (distanceX >= fWidth || distanceY >= fHeight || native == nullptr) {
        region.CopyFromRect(0, 0, fWidth, fHeight);
        return;
    }
    VRegion visible;
    GetVisibleRegion(visible);
    VRegion uncovered;
    if (!CurrentFrameNativeWindow().ScrollPixels(native, fWindowX, fWindowY, fWidth, fHeight, dx, dy, visible,
            uncovered)) {
        region.CopyFromRect(0, 0, fWidth, fHeight);
        return;
    }
    region.CopyFrom(uncovered);
    // Back from window to local coordinates: an uncovered strip at (110, 50) in a frame with
    // window origin (100, 50) moves to (10, 0).
    if (!region.IsEmpty())
        region.SetPosition(Wrap32(int64_t(region.X()) - fWindowX), Wrap32(int64_t(region.Y()) - fWindowY));
}

// --- painters ---

VPainter* VFrame::GetPainter()
{
    if (fParent == nullptr)
        return nullptr;
    VPainter* painter = fParent->GetPainter();
    if (painter == nullptr)
        return nullptr;
    painter->SelectLook(fLookKind);
    // Each level pushes its own position after its parent has done so, and the origins add up.
    // When the parent has no painter, nothing was pushed and nothing needs undoing.
    painter->PushOrigin(fX, fY);
    return painter;
}

void VFrame::ReleasePainter()
{
    if (fParent != nullptr)
        fParent->ReleasePainter();
}

// --- look ---

int16_t VFrame::GetEffectiveLookKind() const
{
    const VFrame* frame = this;
    // Kinds below -1 pass the question to the parent; -1 and above are final. A root that itself
    // inherits answers its own negative kind.
    while (frame->fLookKind < -1 && frame->fParent != nullptr)
        frame = frame->fParent;
    return frame->fLookKind;
}

VLookHandler* VFrame::GetEffectiveLookHandler() const
{
    return GetLookHandler(GetEffectiveLookKind());
}

void VFrame::DrawLookElement(VPainter& painter, int32_t element, int32_t state, const VString* label,
    const VShape* rect, const void* extra)
{
    const VRect whole = Bounds();
    const VShape& area = rect != nullptr ? *rect : whole;
    DrawLookElementWith(painter.GetLookHandler(), painter, element, state, area.X(), area.Y(), area.Width(),
        area.Height(), label, extra);
}

void VFrame::DrawLookElement(VPainter& painter, int32_t element, int32_t state, const VShape* rect, const void* extra)
{
    DrawLookElement(painter, element, state, nullptr, rect, extra);
}

// --- pop-up menus ---

int32_t VFrame::PopUpTextMenu(void* menuData, int32_t extra, int32_t offsetX, int32_t offsetY, int32_t itemValue)
{
    ControlsLayer& menus = CurrentControlsLayer();
    void* menu = nullptr;
    {
        // The inner block releases the painter before the menu is tracked; only building the menu
        // needs it.
        VFramePainterGuard painter(*this);
        if (!painter)
            return 0;
        menu = menus.NewTextMenu(*this, *painter, menuData, extra, painter->GetLookKind());
    }
    if (menu == nullptr)
        return 0;
    int32_t x = 0, y = 0;
    GetGlobalOrigin(&x, &y);
    const int32_t chosen =
        menus.TrackTextMenu(menu, itemValue, Wrap32(int64_t(x) + offsetX), Wrap32(int64_t(y) + offsetY));
    // The menu is deleted after tracking whether or not an item was chosen.
    menus.DeleteTextMenu(menu);
    return chosen;
}
