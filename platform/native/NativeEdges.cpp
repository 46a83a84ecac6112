// Edges and frame controls in the classic scheme's colours.
#include "platform/native/NativeEdges.h"

#include "platform/native/NativeSystemColors.h"

#include <algorithm>

namespace {

void FillBox(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom, NativeColor colour)
{
    // Makes empty boxes harmless, so callers need not test for them: in a ring one pixel wide the
    // top strip, from left to right - 1, is empty and simply skipped.
    if (right <= left || bottom <= top)
        return;
    // The brush lives for this one fill and is deleted below. If it cannot be created the box is
    // left undrawn, and the callers are not told.
    NativeBrushRef brush = NativeBrushCreateSolid(colour);
    if (brush == nullptr)
        return;
    // A fill without a pen stops one pixel short of right and bottom.
    NativeDCFillRectangle(dc, left, top, right + 1, bottom + 1, brush);
    NativeBrushDelete(brush);
}

// One ring: top and left in one colour, bottom and right in the other
// (which take the corners they share).
void Ring(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom, NativeColor topLeft,
    NativeColor bottomRight, uint32_t sides)
{
    // The top strip stops at right - 1 and the left strip at bottom - 1. In a box from 0 to 10 the
    // top covers columns 0 to 8, and column 9 belongs to the right side.
    if ((sides & kNativeSideTop) != 0)
        FillBox(dc, left, top, right - 1, top + 1, topLeft);
    if ((sides & kNativeSideLeft) != 0)
        FillBox(dc, left, top, left + 1, bottom - 1, topLeft);
    if ((sides & kNativeSideBottom) != 0)
        FillBox(dc, left, bottom - 1, right, bottom, bottomRight);
    if ((sides & kNativeSideRight) != 0)
        FillBox(dc, right - 1, top, right, bottom, bottomRight);
}

} // namespace

bool NativeDrawEdge(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t edge,
    uint32_t sides)
{
    if (dc == nullptr || right <= left || bottom <= top)
        return false;
    const NativeColor light = NativeSystemColor(kSysColor3DLight);
    const NativeColor highlight = NativeSystemColor(kSysColorButtonHighlight);
    const NativeColor shadow = NativeSystemColor(kSysColorButtonShadow);
    const NativeColor dark = NativeSystemColor(kSysColor3DDarkShadow);
    // The fill covers the whole rectangle, so it has to come before the rings, which are drawn
    // over its border.
    if ((edge & kNativeEdgeFillMiddle) != 0)
        FillBox(dc, left, top, right, bottom, NativeSystemColor(kSysColorButtonFace));
    // Raised wins if both outer bits are set; the inner pair below follows the same rule.
    if ((edge & kNativeBorderRaisedOuter) != 0)
        Ring(dc, left, top, right, bottom, light, dark, sides);
    else if ((edge & kNativeBorderSunkenOuter) != 0)
        Ring(dc, left, top, right, bottom, shadow, highlight, sides);
    // The inner ring moves in by one pixel only on the sides being drawn. For a box from 0 to 20
    // with just left and top chosen, l and t become 1 while r and b stay 20, so the inner lines
    // run on to the open edges.
    const int32_t l = left + ((sides & kNativeSideLeft) != 0 ? 1 : 0);
    const int32_t t = top + ((sides & kNativeSideTop) != 0 ? 1 : 0);
    const int32_t r = right - ((sides & kNativeSideRight) != 0 ? 1 : 0);
    const int32_t b = bottom - ((sides & kNativeSideBottom) != 0 ? 1 : 0);
    if ((edge & kNativeBorderRaisedInner) != 0)
        Ring(dc, l, t, r, b, highlight, shadow, sides);
    else if ((edge & kNativeBorderSunkenInner) != 0)
        Ring(dc, l, t, r, b, dark, light, sides);
    return true;
}

bool NativeDrawFrameControl(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
    NativeFrameControl kind, bool pushed, bool inactive)
{
    if (dc == nullptr || right <= left || bottom <= top)
        return false;
    FillBox(dc, left, top, right, bottom, NativeSystemColor(kSysColorButtonFace));
    // A pressed control gets a single flat ring in the shadow colour instead of the two raised
    // ones.
    if (pushed) {
        Ring(dc, left, top, right, bottom, NativeSystemColor(kSysColorButtonShadow),
            NativeSystemColor(kSysColorButtonShadow), kNativeSidesAll);
    } else {
        NativeDrawEdge(dc, left, top, right, bottom, kNativeEdgeRaised, kNativeSidesAll);
    }
    if (kind == NativeFrameControl::kPushButton)
        return true;
    // The arrow: a triangle of 4 rows (7, 5, 3, 1 pixels) centred.
    const int32_t shift = pushed ? 1 : 0;
    const bool vertical = kind == NativeFrameControl::kScrollUp || kind == NativeFrameControl::kScrollDown;
    // The triangle's bounding box is 7 x 4 for up and down and 4 x 7 for left and right. In a 17 x
    // 17 control at 0, 0 a vertical arrow starts at x = (17 - 7) / 2 = 5 and y = (17 - 4) / 2 = 6,
    // and being pushed moves it by one pixel both ways.
    const int32_t boxW = vertical ? 7 : 4;
    const int32_t boxH = vertical ? 4 : 7;
    const int32_t x0 = left + (right - left - boxW) / 2 + shift;
    const int32_t y0 = top + (bottom - top - boxH) / 2 + shift;
    auto arrow = [&](int32_t dx, int32_t dy, NativeColor colour) {
        for (int32_t i = 0; i < 4; ++i) {
            // Strip 0 is the 7-pixel base and strip 3 the tip. Each strip starts i pixels further
            // in, which keeps it centred; up and left count from 3 downwards so that the tip
            // points the other way.
            const int32_t length = 7 - 2 * i;
            switch (kind) {
            case NativeFrameControl::kScrollDown:
                FillBox(dc, x0 + dx + i, y0 + dy + i, x0 + dx + i + length, y0 + dy + i + 1, colour);
                break;
            case NativeFrameControl::kScrollUp:
                FillBox(dc, x0 + dx + i, y0 + dy + 3 - i, x0 + dx + i + length, y0 + dy + 4 - i, colour);
                break;
            case NativeFrameControl::kScrollRight:
                FillBox(dc, x0 + dx + i, y0 + dy + i, x0 + dx + i + 1, y0 + dy + i + length, colour);
                break;
            // Only kScrollLeft gets here, since kPushButton has returned before the arrow is
            // drawn.
            default:
                FillBox(dc, x0 + dx + 3 - i, y0 + dy + i, x0 + dx + 4 - i, y0 + dy + i + length, colour);
                break;
            }
        }
    };
    // The highlight copy, one pixel down and right, goes first so that the grey arrow covers all
    // but its lower right rim, giving an engraved look.
    if (inactive) {
        arrow(1, 1, NativeSystemColor(kSysColorButtonHighlight));
        arrow(0, 0, NativeSystemColor(kSysColorGrayText));
    } else {
        arrow(0, 0, NativeSystemColor(kSysColorButtonText));
    }
    return true;
}
