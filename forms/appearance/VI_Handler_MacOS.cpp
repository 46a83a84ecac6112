// The Mac OS and Windows 3.1 looks. Both draw in QuickDraw pen terms with
// the drawing context's pens and patterns; the Windows 3.1 look takes its
// button colours from the program's colour table (the system colours).
#include "forms/appearance/VI_Handler_MacOS.h"

#include "forms/appearance/AIconList.h"
#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_TabInfoBlock.h"
#include "forms/appearance/VI_ThermoRulerInfo.h"

#include "framework/graphics/VPainter.h"
#include "platform/native/NativeSystemColors.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Colours have 16 bits per channel, and these repeat an 8-bit level in both bytes, so level 0x88
// becomes 0x8888 and full white is 0xFFFF. They are fixed colours that do not follow the system;
// parts that should follow it take their colours from TableColor instead.
constexpr RGBColor kBlack = {0, 0, 0};
constexpr RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kGrey88 = {0x8888, 0x8888, 0x8888};
constexpr RGBColor kGreyAA = {0xAAAA, 0xAAAA, 0xAAAA};
constexpr RGBColor kGreyDD = {0xDDDD, 0xDDDD, 0xDDDD};
constexpr RGBColor kDarkBlue = {0, 0, 0x8080};
// The dark and light colours a flat gauge's filled part is woven from when the object has no
// colour of its own. The light one also colours the empty part, there against white.
constexpr RGBColor kThermoDark = {0, 0x1B1B, 0xB0B0};
constexpr RGBColor kThermoLight = {0xC0C0, 0xCACA, 0xFFFF};

// Fill patterns of eight rows, one byte for each row, in the form SetPattern takes. DrawFlatGauge
// sets the second for a filled part in the object's own colour and puts the first back afterwards.
constexpr uint8_t kBlackRows[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint8_t kDarkGrayRows[8] = {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77};



// Rectangles are half open, so two that merely share an edge do not intersect, and an empty one
// intersects nothing. With a = 0..10 and b = 10..20 across, the larger left is 10 and the smaller
// right is 10, which fails the strict comparison.
bool Intersects(const Rect& a, const Rect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right)
        && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

} // namespace

// --- the shared drawing ---

VI_Handler_Classic::VI_Handler_Classic(int16_t id)
    : VI_Handler(id)
{
}

// Maps a small entry number to a system colour and asks for it at each call, so no colour is
// cached here. In this table entries 3 and 6 both give the button highlight.
RGBColor VI_Handler_Classic::TableColor(int32_t entry)
{
    static const int32_t kTable[7] = {kSysColorWindowFrame, kSysColorButtonShadow, kSysColorButtonFace,
        kSysColorButtonHighlight, kSysColorButtonText, kSysColorGrayText, kSysColorButtonHighlight};
    // The clamp keeps a wrong entry number from reading outside the table: -1 gives the window
    // frame colour and 9 gives entry 6.
    return VIObj_DrawingContext::FromColorRef(NativeSystemColor(kTable[std::clamp(entry, 0, 6)]));
}

// Greys out what is already drawn in the rectangle, so it has to be called after the drawing it
// dims. DrawDial and the Windows 3.1 ruler use it as their last painting step when the control is
// disabled.
void VI_Handler_Classic::GreyToFormBackground(VIObj& ctl, const Rect& rect) const
{
    // Starting values, which stay in force if a colour code below is not resolved.
    RGBColor dark = kGrey88;
    RGBColor light = kWhite;
    ResolveColorCode(-3, &dark, false);
    ResolveColorCode(-2, &light, false);
    ctl.drawing.EraseRectToFormBackground(rect, dark, light);
}

bool VI_Handler_Classic::IsButtonPart(const VIObj& ctl) const
{
    // A range test, so it depends on the part codes from push button to boolean pair being
    // consecutive. A new part code placed between them would count as a button too.
    return ctl.desc.partCode >= kPartPushButton && ctl.desc.partCode <= kPartBooleanPair;
}

// Variant 6 leaves the choice to the look: framed kinds get the look's own FramedVariant and other
// kinds get -1. No drawing switch here has a case for -1, so it ends in their default branch.
// Other variants pass through unchanged.
int16_t VI_Handler_Classic::GetVariant(const VIObj& ctl) const
{
    if (ctl.desc.variant != 6)
        return ctl.desc.variant;
    switch (ctl.desc.kind) {
    case kKindField:
    case kKindArea:
    case 6:
    case kKindBevelButton:
    case kKindButtonGrid:
    case kKindHierarchicalList:
    case kKindNone: return FramedVariant();
    default: return -1;
    }
}

// Paints the bounds white whatever background colour the object has, and leaves the foreground
// black for what is drawn next.
void VI_Handler_Classic::DrawBackgroundPart(VIObj& ctl)
{
    ctl.drawing.PenNormal();
    ctl.drawing.SetFore(kWhite);
    ctl.drawing.PaintRect(ctl.desc.bounds);
    ctl.drawing.SetFore(kBlack);
}

void VI_Handler_Classic::DrawCenteredTitle(VIObj& ctl, const Rect& rect)
{
    // Titles are Pascal strings: the first byte holds the length and the text starts at the
    // second. An empty title is skipped here.
    const unsigned char* title = ctl.Title();
    if (title[0] != 0)
        DrawTitle(ctl, title + 1, title[0], rect, kTitleJustifyCentre, false);
}

// Draws in layers: background, glyph, title, focus frame and finally the dimming, which therefore
// covers all of them. The two virtual questions ErasesCheckOrRadio and TitleAlwaysDrawn let a look
// change the background and the title clipping without a copy of this method.
void VI_Handler_Classic::DrawCheckOrRadio(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const bool radio = ctl.desc.partCode == kPartRadioButton;
    d.PenNormal();
    // Saved before the glyph is drawn, because the glyph sets the pen to black and the title needs
    // the object's own colour again.
    const RGBColor fore = d.fore;
    if (ErasesCheckOrRadio()) {
        // These looks' forms are white paper: the default background is white.
        if (ctl.desc.backColorCode == -2)
            d.SetBack(kWhite);
        d.EraseRect(b);
    }
    // The glyph is a 12 x 12 box centred on the height and 4 pixels in from the left. With a top
    // of 0 and a bottom of 18 the centre is 9 and the box runs from 3 to 15. The title starts at
    // left + 20, which leaves a gap of 4 pixels.
    const int32_t centre = b.top + (b.bottom - b.top) / 2;
    // The glyph.
    const Rect box = MakeRect(b.left + 4, centre - 6, b.left + 16, centre + 6);
    d.SetFore(kBlack);
    d.SetBack(kWhite);
    d.EraseRect(box);
    // The mixed state needs the three-state flag as well as value 2. A check box without the flag
    // shows value 2 as a plain cross, and a radio button shows it as selected.
    const bool mixed = !radio && (ctl.desc.flags & kFlagThreeState) != 0 && ctl.desc.value == 2;
    if (mixed) {
        d.SetGrayPattern();
        d.PaintRect(box);
        d.SetSolidPattern();
    } else if (ctl.desc.value != 0) {
        if (radio) {
            d.PaintOval(InsetRect(box, 3, 3));
        } else {
            d.Line(box.left, box.top, box.right - 2, box.bottom - 2);
            d.Line(box.right - 2, box.top, box.left, box.bottom - 2);
        }
    }
    // The outline comes after the mark, so that it stays solid black over the grey fill or the
    // ends of the cross.
    if (radio)
        d.FrameOval(box);
    else
        d.FrameRect(box);
    // The title.
    const unsigned char* title = ctl.Title();
    // The text is centred by its line height. In bounds 20 pixels high, a line of 14 starts 3
    // pixels below the top; a line taller than the bounds starts above them.
    const int32_t lineHeight = d.LineHeight();
    const Rect text = MakeRect(b.left + 20, b.top + (b.bottom - b.top - lineHeight) / 2,
        b.left + 20 + (title[0] != 0 ? d.TextWidth(title + 1, title[0]) : 0),
        b.top + (b.bottom - b.top - lineHeight) / 2 + lineHeight);
    // A title that lies wholly outside the bounds is skipped unless the look wants it drawn
    // regardless. The focus frame is inside this branch, so a control without a title shows no
    // focus.
    if (title[0] != 0 && (TitleAlwaysDrawn() || Intersects(text, b))) {
        d.SetFore(fore);
        d.SetTextTransparent(true);
        // The leading comes from the painter, and without one it counts as 0. The baseline is the
        // top of the line plus ascent plus leading, since DrawString takes a baseline and not a
        // top edge.
        const int32_t leading = d.Painter() != nullptr ? d.Painter()->GetFontLeading() : 0;
        const int32_t baseline = b.top + (b.bottom - b.top - lineHeight) / 2 + d.Ascent() + leading;
        // A look that draws the title regardless clips to the text itself, so the title may run
        // past the control; the others cut it off at the bounds.
        d.PushClip(TitleAlwaysDrawn() ? MakeRect(text.left, text.top, text.right, text.bottom) : b);
        d.DrawString(title + 1, title[0], text.left, baseline);
        d.PopClip();
        // Drawn after the clip is popped, because the frame lies one pixel outside the text and
        // the clip would cut it off.
        if ((ctl.desc.flags & kFlagFocused) != 0) {
            d.SetFore(kBlack);
            d.SetGrayPattern();
            d.FrameRect(InsetRect(text, -1, -1));
            d.SetSolidPattern();
        }
    }
    if (!ControlEnabled(ctl)) {
        // Every other pixel of the control goes back to the background.
        d.SetFore(d.back);
        d.SetGrayPattern();
        d.PaintPatternOver(b);
        d.SetSolidPattern();
    }
    d.SetFore(fore);
}

// The frame lies outside the bounds, so the field's content keeps its full area. Variants 1 and 2
// are a solid and a grey frame, 3 and 4 add strokes on two sides, and 5 is a double frame. Other
// variants draw no frame, but a focused list still gets its ring.
void VI_Handler_Classic::DrawAreaFrame(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect r = InsetRect(ctl.desc.bounds, -1, -1);
    d.PenNormal();
    switch (GetVariant(ctl)) {
    case 3:
        d.FrameRect(r);
        // This has to stand between the two drawing steps: the frame takes the plain foreground
        // and the strokes after it take the blended one. The same order holds in case 4.
        BlendForeWithBack(ctl);
        // Outside the frame: (L, B+1)-(R+1, B+1)-(R+1, T) of the bounds.
        d.Line(r.left + 1, r.bottom, r.right, r.bottom);
        d.Line(r.right, r.bottom, r.right, r.top + 1);
        break;
    case 4:
        d.FrameRect(r);
        BlendForeWithBack(ctl);
        // (L-2, B+2)-(L-2, T-2)-(R, T-2) of the bounds.
        d.Line(r.left - 1, r.bottom + 1, r.left - 1, r.top - 1);
        d.Line(r.left - 1, r.top - 1, r.right - 1, r.top - 1);
        break;
    case 5: {
        // Two one-pixel frames with one pixel between them. For bounds from 10 to 50 the outer
        // frame is 7 to 53 and the inner one 9 to 51, which is the single frame of the other
        // variants.
        const Rect outer = InsetRect(ctl.desc.bounds, -3, -3);
        d.FrameRect(outer);
        d.FrameRect(InsetRect(outer, 2, 2));
        break;
    }
    case 2:
        d.SetGrayPattern();
        d.FrameRect(r);
        d.SetSolidPattern();
        break;
    case 1:
        d.FrameRect(r);
        break;
    default: break;
    }
    // The focus ring of a list lies 3 pixels outside the bounds, clear of a single frame at 1
    // pixel. With variant 5 it falls on the outer frame and repaints it black.
    if ((ctl.desc.flags & kFlagFocused) != 0 && ctl.desc.kind == kKindHierarchicalList) {
        d.SetFore(kBlack);
        d.FrameRect(InsetRect(ctl.desc.bounds, -3, -3));
    }
}

// Draws the variants that this look shapes itself: 3 and 4 as two shifted outlines and 5 as a
// double frame, all within the bounds. For the rest it sets notDrawn instead of drawing.
void VI_Handler_Classic::DrawRectangle(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const int32_t L = b.left, T = b.top, R = b.right, B = b.bottom;
    d.PenNormal();
    switch (GetVariant(ctl)) {
    case 3:
        // The second frame is moved right and down within the bounds (one
        // pixel smaller): moved whole it would lie partly outside the
        // object's rectangle, where its drawing is cut off.
        d.SetFore(kBlack);
        // The ends of a line are included while the right and bottom of a rectangle are not, so
        // the last column is R - 1. The upper left strokes stop at B - 2 because the second frame
        // covers the rows and columns that follow.
        d.Line(R - 1, T, L, T);
        d.Line(L, T, L, B - 2);
        d.FrameRect(MakeRect(L + 1, T + 1, R, B));
        break;
    case 4:
        d.SetFore(kBlack);
        // The mirror image of case 3: the whole frame sits at the upper left and the two single
        // strokes show at the right and bottom.
        d.Line(R - 1, T + 1, R - 1, B - 1);
        d.Line(R - 1, B - 1, L + 1, B - 1);
        d.FrameRect(MakeRect(L, T, R - 1, B - 1));
        break;
    case 5:
        d.FrameRect(b);
        d.FrameRect(InsetRect(b, 2, 2));
        break;
    default: ctl.desc.notDrawn = 1; break;
    }
}

// The double frame of variant 5 is the one form drawn here; other variants set notDrawn and leave
// the pen untouched. Both outlines use the same corner size, with one pixel left between their
// edges.
void VI_Handler_Classic::DrawRoundRect(VIObj& ctl)
{
    if (GetVariant(ctl) != 5) {
        ctl.desc.notDrawn = 1;
        return;
    }
    ctl.drawing.PenNormal();
    ctl.drawing.FrameRoundRect(ctl.desc.bounds, 10, 10);
    ctl.drawing.FrameRoundRect(InsetRect(ctl.desc.bounds, 2, 2), 10, 10);
}

// Shades the outline by drawing it as two half arcs in different colours for variants 3 and 4, and
// as two ovals for variant 5. Other variants set notDrawn.
void VI_Handler_Classic::DrawOval(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    d.PenNormal();
    const int16_t variant = GetVariant(ctl);
    if (variant == 3 || variant == 4) {
        const bool explicitFore = ctl.desc.foreColorCode >= 0;
        // Angles run clockwise from the top. The arc from -135 over 180 degrees is the upper left
        // half and the one from 45 is the lower right half. Variant 3 has its light colour at the
        // upper left and so looks raised; variant 4 swaps the colours and looks sunken.
        const RGBColor first = variant == 3 ? kWhite : kGrey88;
        const RGBColor second = variant == 3 ? kGrey88 : kWhite;
        if (explicitFore) {
            // Patterns of the object's own colour: white then black, or the
            // other way round.
            const RGBColor fore = d.fore;
            // With a colour of its own the object uses its background and foreground in place of
            // white and grey, so the shading keeps to the object's colours.
            d.SetFore(variant == 3 ? d.back : fore);
            d.FrameArc(b, -135, 180);
            d.SetFore(variant == 3 ? fore : d.back);
            d.FrameArc(b, 45, 180);
            d.SetFore(fore);
            return;
        }
        d.SetFore(first);
        d.FrameArc(b, -135, 180);
        d.SetFore(second);
        d.FrameArc(b, 45, 180);
        return;
    }
    if (variant == 5) {
        d.FrameOval(b);
        d.FrameOval(InsetRect(b, 2, 2));
        return;
    }
    ctl.desc.notDrawn = 1;
}

// Treats the bounds as the two end points of a line: equal top and bottom mean horizontal, equal
// left and right mean vertical. DrawSplitter relies on this and passes bounds with no thickness.
void VI_Handler_Classic::DrawLine(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const bool horizontal = b.top == b.bottom;
    const bool vertical = b.left == b.right;
    d.PenNormal();
    switch (GetVariant(ctl)) {
    case 1: d.Line(b.left, b.top, b.right, b.bottom); break;
    case 2:
        d.SetGrayPattern();
        d.Line(b.left, b.top, b.right, b.bottom);
        d.SetSolidPattern();
        break;
    case 3:
    case 4:
        // The first stroke lies one pixel below or to the right in the plain foreground, then the
        // blended line goes on the bounds themselves. A slanted line gets no first stroke and
        // shows the blended line alone.
        if (horizontal)
            d.Line(b.left, b.top + 1, b.right, b.bottom + 1);
        else if (vertical)
            d.Line(b.left + 1, b.top, b.right + 1, b.bottom);
        BlendForeWithBack(ctl);
        d.Line(b.left, b.top, b.right, b.bottom);
        break;
    case 5:
        d.Line(b.left, b.top, b.right, b.bottom);
        // The second stroke lies directly beside the first, which makes a line two pixels thick. A
        // vertical line grows to the right and any other line downwards.
        if (vertical)
            d.Line(b.left + 1, b.top, b.right + 1, b.bottom);
        else
            d.Line(b.left, b.top + 1, b.right, b.bottom + 1);
        break;
    default: break;
    }
}

void VI_Handler_Classic::DrawSplitter(VIObj& ctl)
{
    // These looks keep a splitter of their own, shaped into a line as the
    // other looks do: the common drawing inverts the whole rectangle, which
    // would put a black bar across the form.
    if (ctl.desc.variant == 0)
        return;
    const Rect b = ctl.desc.bounds;
    // The longer side gives the direction, and a square counts as horizontal.
    const bool horizontal = b.right - b.left >= b.bottom - b.top;
    const int32_t mid = horizontal ? b.top + (b.bottom - b.top) / 2 : b.left + (b.right - b.left) / 2;
    // The bounds are replaced for the length of the DrawLine call and must be put back below, or
    // the object would keep a rectangle without thickness. Bounds of 0..200 by 0..7 become the
    // line from (0, 3) to (199, 3); the 1 is taken off because the end point of a line is drawn.
    ctl.desc.bounds = horizontal ? MakeRect(b.left, mid, b.right - 1, mid) : MakeRect(mid, b.top, mid, b.bottom - 1);
    ctl.desc.lineOption = 0;
    DrawLine(ctl);
    ctl.desc.bounds = b;
}

// Draws the lines of the whole grid first and then turns the chosen cell into a pressed one. Cell
// interiors are not erased, so what lies beneath the grid stays visible.
void VI_Handler_Classic::DrawButtonGrid(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    double columnsReal = 0;
    double rowsReal = 0;
    ctl.ParseGridSize(&columnsReal, &rowsReal);
    const int32_t n = VIObj::GridCount(columnsReal);
    const int32_t m = VIObj::GridCount(rowsReal);
    // Splits a length into whole pixels without a remainder at the end, by dividing what is left
    // among the cells that are left. From 0 to 10 in 3 cells gives 0, 3, 6, 10, so the last
    // boundary falls exactly on the edge. The divisor cannot reach 0 since k stays below count; a
    // count of 0 gives just the starting point.
    auto boundaries = [](int32_t from, int32_t to, int32_t count) {
        std::vector<int32_t> x(size_t(count) + 1, from);
        for (int32_t k = 0; k < count; ++k)
            x[size_t(k) + 1] = x[size_t(k)] + (to - x[size_t(k)]) / (count - k);
        return x;
    };
    const std::vector<int32_t> xs = boundaries(b.left, b.right, n);
    const std::vector<int32_t> ys = boundaries(b.top, b.bottom, m);
    d.PenNormal();
    const RGBColor passes[2] = {kGrey88, kBlack};
    for (int32_t pass = 0; pass < 2; ++pass) {
        d.SetFore(passes[pass]);
        // The first pass draws grey 2 pixels before each boundary and the second black 1 pixel
        // before it. Together they form the shaded right and bottom edges of the cells.
        const int32_t o = 2 - pass;
        for (int32_t k = 1; k <= n; ++k)
            d.Line(xs[size_t(k)] - o, b.top, xs[size_t(k)] - o, b.bottom - 1);
        for (int32_t k = 1; k <= m; ++k)
            d.Line(b.left, ys[size_t(k)] - o, b.right - o, ys[size_t(k)] - o);
    }
    // The light left and top edges lie on the boundaries themselves. They come last, so that they
    // run unbroken across the dark lines.
    d.SetFore(kWhite);
    for (int32_t k = 0; k < n; ++k)
        d.Line(xs[size_t(k)], b.top, xs[size_t(k)], b.bottom - 1);
    for (int32_t k = 0; k < m; ++k)
        d.Line(b.left, ys[size_t(k)], b.right - 1, ys[size_t(k)]);
    Rect cell;
    // Without rows, columns or a cell that matches the value, no cell is shown pressed.
    if (n > 0 && m > 0 && GetGridCellRect(b, ctl.desc.value, n, m, &cell)) {
        const Rect inner = InsetRect(cell, 1, 1);
        // Moves the pixels already on the surface, so the picture in the cell seems to sink with
        // it. The edges must be redrawn afterwards, because the moved pixels run over the old
        // ones.
        d.ShiftPixels(inner, 1, 1);
        const int32_t L = cell.left, T = cell.top, R = cell.right, B = cell.bottom;
        d.SetFore(kGrey88);
        d.Line(L + 1, B - 2, L + 1, T + 1);
        d.Line(L + 1, T + 1, R - 2, T + 1);
        d.SetFore(kBlack);
        d.Line(L, B - 1, L, T);
        d.Line(L, T, R - 1, T);
        // White goes over the dark right and bottom edges of the raised cell, which completes the
        // reversal of light and shadow.
        d.SetFore(kWhite);
        d.Line(R - 1, T, R - 1, B - 1);
        d.Line(R - 1, B - 1, L, B - 1);
    }
    d.SetFore(kBlack);
}

// Builds a button face with a separate arrow part at the right, using later strokes to cover parts
// of earlier ones; the order of the frames therefore matters. A hidden combo draws nothing.
void VI_Handler_Classic::DrawPopupMenu(VIObj& ctl)
{
    if (IsHiddenCombo(ctl))
        return;
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const int32_t L = b.left, T = b.top, R = b.right, B = b.bottom;
    const RGBColor fore = d.fore;
    d.PenNormal();
    d.SetBack(TableColor(2));
    d.EraseRect(b);
    d.SetFore(TableColor(0));
    d.FrameRect(b);
    // This frame is one pixel smaller and covers the top and left of the one before, so the window
    // frame colour remains at the right and bottom edges. The shadow strokes below then cover this
    // frame's own right and bottom sides.
    d.SetFore(TableColor(6));
    d.FrameRect(MakeRect(L, T, R - 1, B - 1));
    d.SetFore(TableColor(1));
    d.Line(R - 2, T + 1, R - 2, B - 2);
    d.Line(R - 2, B - 2, L + 1, B - 2);
    // The divider is a shadow column at R - 16 with a highlight column beside it at R - 15, which
    // looks like a groove. The title area ends to the left of it.
    d.Line(R - 16, T + 1, R - 16, B - 3);
    d.SetFore(TableColor(6));
    d.Line(R - 15, T + 1, R - 15, B - 3);
    // The arrow: rows of 8, 6, 4 and 2 pixels.
    const Rect box = MakeRect(R - 13, T + 1, R - 2, B - 2);
    // Centres the 8 x 4 arrow in the box. With R = 100 the box runs from 87 to 98, so cx is 87 + 5
    // - 3 = 89 and the top row covers columns 89 to 96.
    const int32_t cx = box.left + (box.right - box.left) / 2 - 3;
    const int32_t cy = box.top + (box.bottom - box.top) / 2 - 2;
    auto arrow = [&](int32_t dx, int32_t dy) {
        for (int32_t row = 0; row < 4; ++row)
            d.Line(cx + row + dx, cy + row + dy, cx + 7 - row + dx, cy + row + dy);
    };
    if (ControlEnabled(ctl)) {
        d.SetFore(kBlack);
        arrow(0, 0);
    } else {
        // The white copy, moved by one pixel, must come first: the grey arrow covers most of it
        // and leaves a light rim that looks engraved. The disabled title below is built the same
        // way.
        d.SetFore(kWhite);
        arrow(1, 1);
        d.SetFore(kGrey88);
        arrow(0, 0);
    }
    const Rect title = MakeRect(L + 2, T + 1, R - 17, B - 1);
    const unsigned char* text = ctl.Title();
    d.SetTextTransparent(true);
    if (text[0] != 0) {
        if (ControlEnabled(ctl)) {
            d.SetFore(fore);
            // A value other than 0 moves the title one pixel right and down, as a pressed button
            // does.
            const int32_t shift = ctl.desc.value != 0 ? 1 : 0;
            DrawTitle(ctl, text + 1, text[0], MakeRect(title.left + shift, title.top + shift, title.right + shift,
                title.bottom + shift), kTitleJustifyCentre, true);
        } else {
            d.SetFore(TableColor(6));
            DrawTitle(ctl, text + 1, text[0], MakeRect(title.left + 1, title.top + 1, title.right + 1,
                title.bottom + 1), kTitleJustifyCentre, true);
            d.SetFore(TableColor(5));
            DrawTitle(ctl, text + 1, text[0], title, kTitleJustifyCentre, true);
        }
    }
    d.SetFore(fore);
}

void VI_Handler_Classic::DrawGroupBox(VIObj& ctl)
{
    // The etched frame of the Platinum look.
    DrawEtchedGroupBox(ctl);
}

// Draws just the two-pixel edge and leaves the inside alone. The pressed state comes from the
// value here, not from hiliteState as with push buttons.
void VI_Handler_Classic::Draw3DButton(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    d.PenNormal();
    Rect b = ctl.desc.bounds;
    const bool pressed = ctl.desc.value != 0;
    const int32_t L = b.left, T = b.top, R = b.right, B = b.bottom;
    d.SetFore(pressed ? kBlack : kWhite);
    d.Line(L, T, R - 1, T);
    d.Line(L, T, L, B - 1);
    // The second pair of strokes passes over the corners at the lower left and upper right, so
    // those two pixels take this colour.
    d.SetFore(pressed ? kWhite : kBlack);
    d.Line(L, B - 1, R - 1, B - 1);
    d.Line(R - 1, T, R - 1, B - 1);
    d.SetFore(kGrey88);
    if (pressed) {
        d.Line(L + 1, B - 2, L + 1, T + 1);
        d.Line(L + 1, T + 1, R - 2, T + 1);
    } else {
        d.Line(L + 1, B - 2, R - 2, B - 2);
        d.Line(R - 2, B - 2, R - 2, T + 1);
    }
}

// Shows the value as a filled sector of a half circle that opens from the left end to the right.
// Foreground and background are saved at the start and put back at the end, so the caller's
// colours survive.
void VI_Handler_Classic::DrawDial(VIObj& ctl)
{
    VI_ThermoRulerInfo info(ctl);
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const RGBColor fore = d.fore;
    const RGBColor back = d.back;
    d.PushClip(b);
    d.PenNormal();
    // The oval is twice as tall as the bounds, so its upper half fills them exactly. The clip set
    // above cuts off the lower half.
    const Rect oval = MakeRect(b.left, b.top, b.right, b.bottom + (b.bottom - b.top));
    int32_t angle = 0;
    // Scales the value to 180 degrees: in a range of 0 to 360 a value of 90 gives 90 / 2 = 45. An
    // empty or reversed range leaves the angle at 0 and avoids a division by zero; values outside
    // the range are clamped below.
    if (info.max > info.min)
        angle = int32_t(std::trunc((info.value - info.min) / ((info.max - info.min) / 180)));
    angle = std::clamp(angle, 0, 180);
    d.SetFore(ctl.desc.foreColorCode < 0 ? kDarkBlue : fore);
    d.SetBack(kWhite);
    // The sector starts at -90, the left end of the base line, and grows clockwise. The rest of
    // the half circle is painted white from angle - 90, so the two parts meet without overlapping.
    d.PaintArc(oval, -90, angle);
    if (angle != 180) {
        d.SetFore(kWhite);
        d.PaintArc(oval, angle - 90, 180 - angle);
    }
    d.SetFore(kBlack);
    d.FrameArc(oval, -90, 180);
    d.Line(b.left, b.bottom - 1, b.right - 1, b.bottom - 1);
    d.PopClip();
    if (!ControlEnabled(ctl))
        GreyToFormBackground(ctl, b);
    d.SetFore(fore);
    d.SetBack(back);
}

// The shared drawing behind the Mac OS thermometer and ruler; the flag chooses the ground and
// which scales are drawn. The bar is split into a filled and an empty rectangle that together
// cover the inside of the frame.
void VI_Handler_Classic::DrawFlatGauge(VIObj& ctl, bool ruler)
{
    VI_ThermoRulerInfo info(ctl);
    if (info.format == kGaugeHidden)
        return;
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor fore = d.fore;
    const RGBColor back = d.back;
    info.SetThumbSize(1, 1);
    Rect g = info.gaugeRect;
    d.PenNormal();
    const bool explicitColour = ctl.desc.foreColorCode >= 0;
    if (ruler) {
        d.SetBack(kWhite);
        d.EraseRect(g);
    } else if (explicitColour) {
        d.SetGrayPattern();
        d.PaintRect(g);
        d.SetSolidPattern();
    }
    d.SetFore(kBlack);
    d.FrameRect(g);
    // From here on the rectangle is the inside of the frame, so the fills below do not paint over
    // the black outline.
    g = InsetRect(g, 1, 1);
    const bool vertical = info.vertical != 0;
    const int32_t length = vertical ? g.bottom - g.top : g.right - g.left;
    // The inner max keeps the upper limit from going below 0 when the gauge is too small to have
    // an inside, as std::clamp needs its limits in order.
    const int32_t filled = std::clamp<int32_t>(info.valuePos, 0, std::max(0, length));
    Rect full = g;
    Rect empty = g;
    // A vertical gauge fills from the bottom and a horizontal one from the left. With an inside
    // from 0 to 100 and a position of 30, the vertical filled part is 70 to 100 and the empty part
    // 0 to 70. The casts fit the 16-bit fields of Rect.
    if (vertical) {
        full.top = int16_t(g.bottom - filled);
        empty.bottom = full.top;
    } else {
        full.right = int16_t(g.left + filled);
        empty.left = full.right;
    }
    // The filled part mixes two colours through a pattern: the object's own colour with white, or
    // the light and dark gauge colours when it has none.
    if (explicitColour) {
        d.SetFore(fore);
        d.SetBack(kWhite);
        d.SetPattern(kDarkGrayRows);
    } else {
        d.SetFore(kThermoLight);
        d.SetBack(kThermoDark);
        d.SetGrayPattern();
    }
    d.PaintRect(full);
    d.SetFore(explicitColour ? fore : kThermoLight);
    d.SetBack(kWhite);
    d.SetGrayPattern();
    d.PaintRect(empty);
    // Both the pattern rows and the grey setting are put back before the scales, so that their
    // lines come out solid.
    d.SetPattern(kBlackRows);
    d.SetSolidPattern();
    d.SetFore(kBlack);
    d.SetBack(kWhite);
    if (ruler) {
        DrawScale(ctl, info, 0, false, false);
        DrawScale(ctl, info, 1, true, false);
    } else {
        DrawScale(ctl, info, -1, false, false);
    }
    d.SetFore(fore);
    d.SetBack(back);
}

// --- the Mac OS look ---

VI_Handler_MacOS::VI_Handler_MacOS(int16_t id)
    : VI_Handler_Classic(id)
{
}

// Gives this look's fixed colour for a negative standard code. For other codes it returns false
// and leaves the output untouched, so a caller must check the result or set a value first.
bool VI_Handler_MacOS::GetStandardColor(int32_t code, RGBColor* out) const
{
    switch (code) {
    case -1: *out = kBlack; return true;
    case -2:
    case -4:
    case -6: *out = kWhite; return true;
    case -3: *out = RGBColor{0x7FFF, 0x7FFF, 0x7FFF}; return true;
    case -5: *out = kGreyAA; return true;
    default: return false;
    }
}

// Works from the outside in: default ring, face, outline, title, and then the dimming of a
// disabled button. Colours are saved first and put back last.
void VI_Handler_MacOS::DrawPushButton(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const RGBColor fore = d.fore;
    const RGBColor back = d.back;
    d.PenNormal();
    if ((ctl.desc.flags & kFlagDefault) != 0) {
        d.SetFore(kBlack);
        d.SetPenSize(3, 3);
        if (!ControlEnabled(ctl))
            d.SetGrayPattern();
        // The ring lies outside the bounds. A 3-pixel pen in a rectangle 4 pixels larger on each
        // side covers the pixels at distances 4, 3 and 2, which leaves one free pixel around the
        // button. PenNormal must follow, or the button's own outline would be drawn with the thick
        // pen.
        d.FrameRoundRect(InsetRect(b, -4, -4), 14, 14);
        d.PenNormal();
    }
    d.SetBack(kWhite);
    d.SetFore(kWhite);
    d.PaintRect(InsetRect(b, 2, 2));
    d.SetFore(kBlack);
    const bool pressed = ctl.hiliteState == kHilitePressed;
    // The rounded face: white, or black with white text when pressed.
    d.SetFore(pressed ? kBlack : kWhite);
    d.FrameRoundRect(b, 10, 10);
    {
        // Fill the rounded face row by row through the round-rectangle frame.
        const Rect inner = InsetRect(b, 1, 1);
        // Three overlapping rectangles stand in for a rounded fill. The top row of the face starts
        // 3 pixels in, the next two rows 1 pixel in, and from the fourth row the full width is
        // filled, so the corners outside the curve stay free.
        d.PaintRect(MakeRect(inner.left + 3, inner.top, inner.right - 3, inner.bottom));
        d.PaintRect(MakeRect(inner.left, inner.top + 3, inner.right, inner.bottom - 3));
        d.PaintRect(MakeRect(inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1));
    }
    // The outline is drawn again in black, because the first one took the colour of the face.
    d.SetFore(kBlack);
    d.FrameRoundRect(b, 10, 10);
    d.SetTextTransparent(true);
    // A pressed button has a black face, so its text must be white even when the object has a
    // colour of its own.
    d.SetFore(pressed ? kWhite : (ctl.desc.foreColorCode >= 0 ? fore : kBlack));
    DrawCenteredTitle(ctl, InsetRect(b, 3, 1));
    if (!ControlEnabled(ctl)) {
        // Dimmed, so that a disabled button does not look like one that
        // can be pressed.
        d.SetFore(kWhite);
        d.SetGrayPattern();
        // Inset by one pixel, so the dimming leaves the black outline whole.
        d.PaintPatternOver(InsetRect(b, 1, 1));
        d.SetSolidPattern();
    }
    d.SetFore(fore);
    d.SetBack(back);
}

void VI_Handler_MacOS::DrawThermometer(VIObj& ctl)
{
    DrawFlatGauge(ctl, false);
}

void VI_Handler_MacOS::DrawRuler(VIObj& ctl)
{
    DrawFlatGauge(ctl, true);
}

// --- the Windows 3.1 look ---

VI_Handler_311::VI_Handler_311(int16_t id)
    : VI_Handler_Classic(id)
{
}

// The same codes as in the Mac OS look; the one difference is a slightly lighter grey for -3. For
// other codes it returns false and writes nothing.
bool VI_Handler_311::GetStandardColor(int32_t code, RGBColor* out) const
{
    switch (code) {
    case -1: *out = kBlack; return true;
    case -2:
    case -4:
    case -6: *out = kWhite; return true;
    case -3: *out = kGrey88; return true;
    case -5: *out = kGreyAA; return true;
    default: return false;
    }
}

// Draws the face and edges in system colours, with the two states built separately, then adds
// focus frame and title for both. Foreground and background are put back at the end.
void VI_Handler_311::DrawPushButton(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const int32_t L = b.left, T = b.top, R = b.right, B = b.bottom;
    const RGBColor fore = d.fore;
    const RGBColor back = d.back;
    d.PenNormal();
    if ((ctl.desc.flags & kFlagDefault) != 0) {
        d.SetFore(TableColor(0));
        // The default mark is a single line one pixel outside the bounds, so it does not take room
        // from the face.
        d.FrameRoundRect(InsetRect(b, -1, -1), 4, 4);
    }
    const bool pressed = ctl.hiliteState == kHilitePressed;
    const RGBColor face = TableColor(2);
    d.SetBack(face);
    if (pressed) {
        // The face inset by 1, framed square (its 4 x 4 round corners lie
        // under that frame).
        d.SetFore(face);
        d.PaintRect(InsetRect(b, 1, 1));
        d.SetFore(TableColor(0));
        d.FrameRect(InsetRect(b, 1, 1));
        // A pressed button has one shadow line at the top and left inside its frame, and no
        // highlight.
        d.SetFore(TableColor(1));
        d.Line(L + 2, T + 2, R - 3, T + 2);
        d.Line(L + 2, T + 2, L + 2, B - 3);
    } else {
        d.SetFore(face);
        d.PaintRect(InsetRect(b, 1, 1));
        d.SetFore(TableColor(0));
        d.FrameRoundRect(b, 4, 4);
        // Two shadow lines at the bottom and right, then two highlight lines at the top and left.
        // The highlights end one pixel short of the shadows, at R - 3 and R - 4, so the two
        // colours never claim the same pixel.
        d.SetFore(TableColor(1));
        d.Line(L + 1, B - 2, R - 2, B - 2);
        d.Line(R - 2, B - 2, R - 2, T + 1);
        d.Line(L + 2, B - 3, R - 3, B - 3);
        d.Line(R - 3, B - 3, R - 3, T + 2);
        d.SetFore(TableColor(3));
        d.Line(L + 1, T + 1, R - 3, T + 1);
        d.Line(L + 1, T + 1, L + 1, B - 3);
        d.Line(L + 2, T + 2, R - 4, T + 2);
        d.Line(L + 2, T + 2, L + 2, B - 4);
    }
    if ((ctl.desc.flags & kFlagFocused) != 0) {
        d.SetFore(TableColor(0));
        d.SetGrayPattern();
        d.FrameRect(InsetRect(b, 3, 3));
        d.SetSolidPattern();
    }
    d.SetTextTransparent(true);
    if (!ControlEnabled(ctl)) {
        // Grey text, unless it would vanish into the face.
        const RGBColor dimmed = TableColor(5);
        // In colour schemes where the grey text equals the button face, the shadow colour is used
        // so that the title stays readable.
        const bool vanishes = dimmed.red == face.red && dimmed.green == face.green && dimmed.blue == face.blue;
        d.SetFore(vanishes ? TableColor(1) : dimmed);
    } else {
        d.SetFore(ctl.desc.foreColorCode >= 0 ? fore : TableColor(4));
    }
    // The pressed rectangle moves the centred title right and down. For a button from 0 to 60 the
    // normal area is 3 to 57 with its centre at 30, the pressed one 4 to 59 with its centre at
    // 31.5.
    const Rect inner = pressed ? MakeRect(L + 4, T + 4, R - 1, B - 1) : MakeRect(L + 3, T + 3, R - 3, B - 3);
    DrawCenteredTitle(ctl, inner);
    d.SetFore(fore);
    d.SetBack(back);
}

// Shows the value as a row of separate blocks on a white, black-framed ground, with no scale. A
// hidden gauge draws nothing.
void VI_Handler_311::DrawThermometer(VIObj& ctl)
{
    VI_ThermoRulerInfo info(ctl);
    if (info.format == kGaugeHidden)
        return;
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor fore = d.fore;
    const Rect g = info.gaugeRect;
    d.PenNormal();
    d.SetBack(kWhite);
    d.EraseRect(g);
    d.SetFore(kBlack);
    d.FrameRect(g);
    const bool vertical = info.vertical != 0;
    const int32_t length = vertical ? g.bottom - g.top : g.right - g.left;
    // Each block takes 9 pixels, 6 of colour and 3 of gap. With a length of 92 and a range of 0 to
    // 100, a value of 50 gives 50 * 94 / 9 / 100 = 5.2, so 5 blocks. An empty range gives none,
    // which also avoids dividing by zero.
    int32_t blocks = 0;
    if (info.max > info.min)
        blocks = int32_t(std::trunc((info.value - info.min) * (length + 2) / 9 / (info.max - info.min)));
    // A value below the minimum gives no blocks, and the upper limit bounds the loop for values
    // far beyond the maximum.
    blocks = std::clamp(blocks, 0, 1000);
    d.SetFore(ctl.desc.foreColorCode == -1 ? kDarkBlue : fore);
    for (int32_t i = 0; i < blocks; ++i) {
        Rect block;
        if (!vertical) {
            const int32_t left = g.left + 3 + i * 9;
            // The last block is cut at 2 pixels from the frame's edge. For a gauge starting at 0
            // the fifth block has i = 4 and covers 39 to 45.
            block = MakeRect(left, g.top + 2, std::min<int32_t>(left + 6, g.right - 2), g.bottom - 2);
        } else {
            // Vertical gauges stack their blocks upwards from the bottom, and the top one is cut
            // instead.
            const int32_t bottom = g.bottom - 3 - i * 9;
            block = MakeRect(g.left + 2, std::max<int32_t>(bottom - 6, g.top + 2), g.right - 2, bottom);
        }
        // Once a block has no area left, the following ones would lie beyond the gauge too, so the
        // loop can end.
        if (TbEmptyRect(block))
            break;
        d.PaintRect(block);
    }
    d.SetFore(fore);
}

// Draws the groove first, then the scale and then the thumb, so that the thumb lies on top. The
// thumb is either the icon or a raised face of the same role, and its size must be known before
// the scale is drawn.
void VI_Handler_311::DrawRuler(VIObj& ctl)
{
    VI_ThermoRulerInfo info(ctl);
    if (info.format == kGaugeHidden)
        return;
    VIObj_DrawingContext& d = ctl.drawing;
    const RGBColor fore = d.fore;
    const bool vertical = info.vertical != 0;
    AIcon icon(vertical ? kClassicVerticalThumbIcon : kClassicHorizontalThumbIcon, false);
    int16_t w = 0;
    int16_t h = 0;
    icon.GetSize(&w, &h);
    // An icon that loads but reports no width or height is treated as absent, since the thumb's
    // place is worked out from that size.
    const bool hasIcon = icon.IsLoaded() && w != 0 && h != 0;
    if (!hasIcon) {
        // Without the thumb's image the ruler would draw nothing at all, but
        // the program's run-time resources carry no icons 818 and 820: the
        // look draws a thumb of its own instead, so that rulers stay usable.
        w = vertical ? 20 : 11;
        h = vertical ? 11 : 20;
    }
    const Rect g = info.gaugeRect;
    const int32_t L = g.left, T = g.top, R = g.right, B = g.bottom;
    d.PenNormal();
    // The groove is 10 pixels thick, from T to T + 9, whatever the thumb's size. Its black strokes
    // leave out the corner pixels, which makes the ends look rounded; grey, white and the light
    // fill then shade the inside. The vertical branch is the same figure turned on its side.
    if (!vertical) {
        d.SetFore(kBlack);
        d.Line(L + 1, T + 4, R - 2, T + 4);
        d.Line(R - 1, T + 5, R - 1, T + 8);
        d.Line(R - 2, T + 9, L + 1, T + 9);
        d.Line(L, T + 8, L, T + 5);
        d.SetFore(kGrey88);
        d.Line(R - 2, T + 5, R - 2, T + 8);
        d.Line(R - 2, T + 8, L + 1, T + 8);
        d.SetFore(kWhite);
        d.Line(L + 1, T + 7, L + 1, T + 5);
        d.Line(L + 1, T + 5, R - 3, T + 5);
        d.SetFore(kGreyDD);
        d.PaintRect(MakeRect(L + 2, T + 6, R - 2, T + 8));
    } else {
        d.SetFore(kBlack);
        d.Line(L + 4, T + 1, L + 4, B - 2);
        d.Line(L + 5, B - 1, L + 8, B - 1);
        d.Line(L + 9, B - 2, L + 9, T + 1);
        d.Line(L + 8, T, L + 5, T);
        d.SetFore(kGrey88);
        d.Line(L + 5, B - 2, L + 8, B - 2);
        d.Line(L + 8, B - 2, L + 8, T + 1);
        d.SetFore(kWhite);
        d.Line(L + 7, T + 1, L + 5, T + 1);
        d.Line(L + 5, T + 1, L + 5, B - 3);
        d.SetFore(kGreyDD);
        d.PaintRect(MakeRect(L + 6, T + 2, L + 8, B - 2));
    }
    const double span = info.max - info.min;
    // The position as a fraction from 0 to 1. A range without extent gives 0, and values outside
    // the range stop at its ends, so the thumb stays on the groove.
    const double f = span != 0 ? std::clamp((info.value - info.min) / span, 0.0, 1.0) : 0;
    Rect thumb;
    if (!vertical) {
        // The travel is the length less the thumb, so that the thumb ends flush at the maximum.
        // With a length of 111, a width of 11 and a fraction of 0.25 it starts 25 pixels in.
        const int32_t left = L + int32_t(std::trunc((R - L - w) * f));
        thumb = MakeRect(left, T, left + w, T + h);
    } else {
        // Vertical rulers count from the bottom: a fraction of 0 puts the thumb at B - h and 1
        // puts it at the top.
        const int32_t top = B - h - int32_t(std::trunc((B - T - h) * f));
        thumb = MakeRect(L, top, L + w, top + h);
    }
    // Has to come before DrawScale, which receives this info and with it the thumb's real size.
    info.SetThumbSize(w, h);
    d.SetFore(kBlack);
    DrawScale(ctl, info, info.otherSide != 0 ? 4 : 10, false, true);
    d.BlackOnWhite();
    if (hasIcon && d.Painter() != nullptr) {
        icon.Draw(*d.Painter(), thumb, false, false);
    } else if (!hasIcon) {
        // A raised face in the button colours.
        d.SetFore(TableColor(2));
        d.PaintRect(thumb);
        d.SetFore(kBlack);
        d.FrameRect(thumb);
        const Rect in = InsetRect(thumb, 1, 1);
        d.SetFore(kWhite);
        d.Line(in.left, in.top, in.right - 2, in.top);
        d.Line(in.left, in.top, in.left, in.bottom - 2);
        d.SetFore(kGrey88);
        d.Line(in.left, in.bottom - 1, in.right - 1, in.bottom - 1);
        d.Line(in.right - 1, in.top, in.right - 1, in.bottom - 1);
    }
    // Covers the whole control, so groove, scale and thumb are dimmed together; it must therefore
    // follow all of them.
    if (!ControlEnabled(ctl))
        GreyToFormBackground(ctl, ctl.desc.bounds);
    d.SetFore(fore);
}
