// The drawing context: QuickDraw's port terms over a painter's device
// context. Fills and lines go to the device context directly in device
// pixels (the painter's origin applied), so that every rule of the looks
// lands on exactly the pixels it names; patterns are plotted pixel by
// pixel, aligned to the device as the painter aligns them.
#include "forms/appearance/VIObjDrawingContext.h"

#include "framework/core/VStr.h"
#include "framework/graphics/VPainter.h"
#include "platform/native/NativeDC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr uint8_t kGrayRows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
constexpr uint8_t kLightGrayRows[8] = {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};
constexpr double kPi = 3.14159265358979323846;

// Text from the port passes through here on its way to the painter, for measuring as well as
// drawing, so both see the same cut: bytes after the first 255 are dropped.
VStr<255> TextOf(const unsigned char* text, int32_t length)
{
    unsigned char pascal[256];
    // The length has to fit the one length byte in front of a Pascal string; a negative length
    // becomes an empty string.
    const int32_t n = std::clamp<int32_t>(length, 0, 255);
    pascal[0] = uint8_t(n);
    for (int32_t i = 0; i < n; ++i)
        pascal[i + 1] = text[i];
    VStr<255> out;
    out.FromPString(pascal, kSourceAnsi);
    return out;
}

// The point of a QuickDraw angle on the ellipse of the box (device pixels).
void RadialPoint(int32_t left, int32_t top, int32_t right, int32_t bottom, double angle, int32_t* x, int32_t* y)
{
    // The point lies beyond the ellipse, so rounding to whole pixels barely changes its direction
    // from the centre. Sine goes to x and minus cosine to y because 0 degrees points up and y
    // grows downward. In a box from 0 to 10 both ways, 90 degrees gives a centre of 5, 5 and a
    // reach of 26, so the point is 31, 5.
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    const double radians = angle * kPi / 180.0;
    const double reach = double(std::max(right - left, bottom - top)) + 16.0;
    *x = int32_t(std::lround(cx + std::sin(radians) * reach));
    *y = int32_t(std::lround(cy - std::cos(radians) * reach));
}

} // namespace

VIObj_DrawingContext::~VIObj_DrawingContext()
{
    // End still uses the painter here, so a painter handed to Begin must outlive a context that is
    // left open.
    if (active != 0 && fPainter != nullptr)
        End(true);
}

void VIObj_DrawingContext::Begin(VPainter& painter)
{
    // An inner Begin only raises the count: its painter argument is ignored and drawing goes on in
    // the outermost one.
    if (active++ != 0)
        return;
    fPainter = &painter;
    printing = painter.IsPrinter() != 0 ? 1 : 0;
    fSavedLine = painter.GetLineColor();
    fSavedFill = painter.GetFillColor();
    fSavedBack = painter.GetBackColor();
    fSavedText = painter.GetTextColor();
    fSavedTextMode = painter.GetTextMode();
    fSavedFontSize = painter.GetFontSize();
    fSavedStyle = painter.GetFontStyle();
    // The port starts with the painter's text colour as its foreground; the painter's line and
    // fill colours are saved but not taken over.
    fore = FromColorRef(painter.GetTextColor());
    back = FromColorRef(painter.GetBackColor());
    PenNormal();
    // Counting from zero lets End undo just the clips pushed through this context and leave the
    // caller's own clip alone.
    fClipDepth = 0;
}

void VIObj_DrawingContext::End(bool restoreColors)
{
    if (active == 0)
        return;
    // The restoreColors of an inner End has no effect; the value given to the outermost End
    // decides.
    if (--active != 0)
        return;
    VPainter& painter = *fPainter;
    // This must run while fPainter is still set: PopClip returns without counting down when there
    // is no painter, and the loop would not end.
    while (fClipDepth > 0)
        PopClip();
    painter.SetTextMode(fSavedTextMode);
    if (painter.GetFontSize() != fSavedFontSize)
        painter.SetFontSize(fSavedFontSize, false);
    if (painter.GetFontStyle() != fSavedStyle)
        painter.SetFontStyle(fSavedStyle);
    if (restoreColors) {
        painter.SetLineColor(fSavedLine);
        painter.SetFillColor(fSavedFill);
        painter.SetBackColor(fSavedBack);
        painter.SetTextColor(fSavedText);
    } else {
        // The caller asked to keep the port's colours, so the painter goes on with them as text
        // and background colour. Font size, style and text mode have been put back in either case.
        painter.SetTextColor(ToColorRef(fore));
        painter.SetBackColor(ToColorRef(back));
    }
    fPainter = nullptr;
}

// --- port state ---

void VIObj_DrawingContext::SetForeRGB(uint32_t rgb)
{
    // The value has red in the high byte, the reverse of the painter's colour values. 0x00FF8000
    // gives red 0xFFFF, green 0x8080 and blue 0.
    fore = FromRGB(rgb);
}

void VIObj_DrawingContext::SetBackRGB(uint32_t rgb)
{
    back = FromRGB(rgb);
}

void VIObj_DrawingContext::BlackOnWhite()
{
    // This changes the port only; the painter gets these colours when text is drawn or when End
    // keeps the colours.
    fore = RGBColor{0, 0, 0};
    back = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

void VIObj_DrawingContext::PenNormal()
{
    fPenH = 1;
    fPenV = 1;
    SetSolidPattern();
}

void VIObj_DrawingContext::SetPenSize(int16_t h, int16_t v)
{
    // A negative size counts as 0. With a zero pen, Line draws nothing and the strips of FrameRect
    // are empty, but FrameRoundRect still draws one outline.
    fPenH = std::max<int16_t>(h, 0);
    fPenV = std::max<int16_t>(v, 0);
}

void VIObj_DrawingContext::SetPattern(const uint8_t rows[8])
{
    // fSolid must agree with fPattern, because Fill takes the brush instead of single pixels when
    // it is true. One row other than 0xFF is enough to clear it.
    fSolid = true;
    for (int32_t i = 0; i < 8; ++i) {
        fPattern[i] = rows[i];
        if (rows[i] != 0xFF)
            fSolid = false;
    }
}

void VIObj_DrawingContext::SetSolidPattern()
{
    // The rows are filled as well as the flag, since PaintPatternOver reads the rows and does not
    // look at fSolid.
    std::fill(fPattern, fPattern + 8, uint8_t(0xFF));
    fSolid = true;
}

void VIObj_DrawingContext::SetGrayPattern()
{
    SetPattern(kGrayRows);
}

void VIObj_DrawingContext::SetLightGrayPattern()
{
    SetPattern(kLightGrayRows);
}

// --- drawing ---

void VIObj_DrawingContext::Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, bool patterned)
{
    // Most shapes made of straight edges end up here, and they rely on an empty or reversed
    // rectangle drawing nothing.
    if (fPainter == nullptr || right <= left || bottom <= top)
        return;
    NativeDCRef dc = fPainter->GetDC();
    if (dc == nullptr)
        return;
    // Each edge is mapped by itself, not as a start plus a width, so rectangles that share an edge
    // in the port also meet in device pixels.
    const int32_t x0 = fPainter->MapX(left);
    const int32_t y0 = fPainter->MapY(top);
    const int32_t x1 = fPainter->MapX(right);
    const int32_t y1 = fPainter->MapY(bottom);
    if (!patterned || fSolid) {
        // Only the foreground is used for a solid fill. A mapped span from 10 to 20 is handed over
        // as 10 to 21 and so fills pixels 10 to 19.
        NativeBrushRef brush = NativeBrushCreateSolid(ToColorRef(fore));
        if (brush == nullptr)
            return;
        // The device fills as a rectangle without a pen: one pixel short
        // of its right and bottom edges.
        NativeDCFillRectangle(dc, x0, y0, x1 + 1, y1 + 1, brush);
        NativeBrushDelete(brush);
        return;
    }
    const NativeColor foreRef = ToColorRef(fore);
    const NativeColor backRef = ToColorRef(back);
    // Cutting the loops to the surface bounds the work for a very large rectangle. It does not
    // move the pattern, which depends on the device position and not on where the loop starts.
    const NativeRegionRect surface = NativeDCSurfaceRect(dc);
    const int32_t yStart = std::max(y0, surface.top);
    const int32_t yEnd = std::min(y1, surface.bottom);
    const int32_t xStart = std::max(x0, surface.left);
    const int32_t xEnd = std::min(x1, surface.right);
    for (int32_t y = yStart; y < yEnd; ++y) {
        // Row and bit come from the device coordinates modulo 8, so neighbouring patterned
        // rectangles join without a seam. At x = 10 the bit index is 2 and the mask 0x20.
        const uint8_t row = fPattern[y & 7];
        for (int32_t x = xStart; x < xEnd; ++x) {
            const bool set = (row & (0x80 >> (x & 7))) != 0;
            if (NativeDCRectVisible(dc, x, y, x + 1, y + 1))
                NativeDCSetPixel(dc, x, y, set ? foreRef : backRef);
        }
    }
}

void VIObj_DrawingContext::PaintPatternOver(const Rect& r)
{
    if (fPainter == nullptr || r.right <= r.left || r.bottom <= r.top)
        return;
    NativeDCRef dc = fPainter->GetDC();
    if (dc == nullptr)
        return;
    // No background colour is needed, because pixels under clear bits are skipped. Otherwise the
    // alignment, the surface limits and the visibility test are those of the patterned Fill.
    const NativeColor foreRef = ToColorRef(fore);
    const NativeRegionRect surface = NativeDCSurfaceRect(dc);
    const int32_t y0 = std::max(fPainter->MapY(r.top), surface.top);
    const int32_t y1 = std::min(fPainter->MapY(r.bottom), surface.bottom);
    const int32_t x0 = std::max(fPainter->MapX(r.left), surface.left);
    const int32_t x1 = std::min(fPainter->MapX(r.right), surface.right);
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t row = fPattern[y & 7];
        for (int32_t x = x0; x < x1; ++x)
            if ((row & (0x80 >> (x & 7))) != 0 && NativeDCRectVisible(dc, x, y, x + 1, y + 1))
                NativeDCSetPixel(dc, x, y, foreRef);
    }
}

void VIObj_DrawingContext::PaintRect(const Rect& r)
{
    Fill(r.left, r.top, r.right, r.bottom, /*patterned=*/true);
}

void VIObj_DrawingContext::EraseRect(const Rect& r)
{
    // Fill paints with fore alone, so the background is put there for the one call and the
    // foreground must be put back after it. The pen pattern is ignored.
    const RGBColor keep = fore;
    fore = back;
    Fill(r.left, r.top, r.right, r.bottom, /*patterned=*/false);
    fore = keep;
}

void VIObj_DrawingContext::FrameRect(const Rect& r)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // The four strips are limited to the rectangle, so a pen thicker than the frame fills it and
    // does not spill out. With a height of 3 and a pen height of 5, the top strip ends at row 3.
    // Corners are painted twice with the same pixels.
    Fill(r.left, r.top, r.right, std::min<int32_t>(r.top + fPenV, r.bottom), true);
    Fill(r.left, std::max<int32_t>(r.bottom - fPenV, r.top), r.right, r.bottom, true);
    Fill(r.left, r.top, std::min<int32_t>(r.left + fPenH, r.right), r.bottom, true);
    Fill(std::max<int32_t>(r.right - fPenH, r.left), r.top, r.right, r.bottom, true);
}

void VIObj_DrawingContext::InvertRect(const Rect& r)
{
    if (fPainter == nullptr || fPainter->GetDC() == nullptr)
        return;
    NativeDCInvertRect(fPainter->GetDC(), fPainter->MapX(r.left), fPainter->MapY(r.top), fPainter->MapX(r.right),
        fPainter->MapY(r.bottom));
}

void VIObj_DrawingContext::Line(int32_t h1, int32_t v1, int32_t h2, int32_t v2)
{
    if (fPenH == 0 || fPenV == 0)
        return;
    if (h1 == h2 || v1 == v2) {
        // One rectangle covers what the pen would touch point by point. From (2, 5) to (8, 5) with
        // a 1 x 1 pen it spans 2 to 9, so pixels 2 to 8 are set, whichever end comes first.
        Fill(std::min(h1, h2), std::min(v1, v2), std::max(h1, h2) + fPenH, std::max(v1, v2) + fPenV, true);
        return;
    }
    // Bresenham: every point of the line gets the pen's block.
    const int32_t dx = std::abs(h2 - h1);
    // The vertical distance is kept negative so that a single error term, dx + dy, serves both
    // directions.
    const int32_t dy = -std::abs(v2 - v1);
    const int32_t sx = h1 < h2 ? 1 : -1;
    const int32_t sy = v1 < v2 ? 1 : -1;
    int32_t err = dx + dy;
    int32_t h = h1;
    int32_t v = v1;
    // The end is tested after drawing, so both end points get the pen. From (0, 0) to (4, 2) the
    // points are (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
    for (;;) {
        Fill(h, v, h + fPenH, v + fPenV, true);
        if (h == h2 && v == v2)
            break;
        // Both tests below use this one value. Reading err again after the first step would change
        // the second decision and lose diagonal steps.
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            h += sx;
        }
        if (e2 <= dx) {
            err += dx;
            v += sy;
        }
    }
}

void VIObj_DrawingContext::Pixel(int32_t h, int32_t v)
{
    // The pen size plays no part but the pattern does: under a clear bit the pixel gets the
    // background colour.
    Fill(h, v, h + 1, v + 1, true);
}

void VIObj_DrawingContext::FrameOval(const Rect& r)
{
    FrameArc(r, 0, 360);
}

void VIObj_DrawingContext::PaintOval(const Rect& r)
{
    PaintArc(r, 0, 360);
}

void VIObj_DrawingContext::FrameRoundRect(const Rect& r, int16_t cornerWidth, int16_t cornerHeight)
{
    if (fPainter == nullptr || fPainter->GetDC() == nullptr || r.right <= r.left || r.bottom <= r.top)
        return;
    NativeDCRef dc = fPainter->GetDC();
    // The pen's width alone sets the number of outlines, each one unit further in, with the same
    // corner size. The null brush leaves the inside untouched.
    for (int32_t i = 0; i < std::max<int32_t>(fPenH, 1); ++i) {
        NativePenRef pen = NativePenCreate(1, ToColorRef(fore), nullptr, NativeLineCap::kFlat, NativeLineJoin::kMiter);
        NativePenRef oldPen = NativeDCSelectPen(dc, pen);
        NativeBrushRef oldBrush = NativeDCSelectBrush(dc, NativeStockBrush(NativeStockBrushKind::kNull));
        NativeDCRoundRect(dc, fPainter->MapX(r.left + i), fPainter->MapY(r.top + i), fPainter->MapX(r.right - i),
            fPainter->MapY(r.bottom - i), cornerWidth, cornerHeight);
        // The old brush and pen go back before the delete, since a pen must not be deleted while
        // it is selected into the device context.
        NativeDCSelectBrush(dc, oldBrush);
        NativeDCSelectPen(dc, oldPen);
        NativePenDelete(pen);
    }
}

void VIObj_DrawingContext::FrameArc(const Rect& r, int32_t startAngle, int32_t arcAngle)
{
    if (fPainter == nullptr || fPainter->GetDC() == nullptr || r.right <= r.left || r.bottom <= r.top)
        return;
    NativeDCRef dc = fPainter->GetDC();
    const int32_t left = fPainter->MapX(r.left);
    const int32_t top = fPainter->MapY(r.top);
    const int32_t right = fPainter->MapX(r.right);
    const int32_t bottom = fPainter->MapY(r.bottom);
    // The pen's width grows the ring inward, as QuickDraw's pen stays
    // inside the oval.
    const int32_t rings = std::max<int32_t>(std::max(fPenH, fPenV), 1);
    NativePenRef pen = NativePenCreate(1, ToColorRef(fore), nullptr, NativeLineCap::kFlat, NativeLineJoin::kMiter);
    NativePenRef oldPen = NativeDCSelectPen(dc, pen);
    for (int32_t i = 0; i < rings; ++i) {
        // Each axis moves inward until its own pen size is used up, then stays. A pen 3 wide and 1
        // high gives side insets of 0, 1 and 2, while top and bottom stay at 0.
        const int32_t l = left + (i < fPenH ? i : fPenH - 1);
        const int32_t t = top + (i < fPenV ? i : fPenV - 1);
        const int32_t rr = right - (i < fPenH ? i : fPenH - 1);
        const int32_t b = bottom - (i < fPenV ? i : fPenV - 1);
        if (rr <= l || b <= t)
            break;
        // After a full turn the start and end points coincide and no longer describe an arc, so
        // the whole ellipse is drawn. The null brush keeps its inside as it was.
        if (arcAngle >= 360 || arcAngle <= -360) {
            NativeBrushRef oldBrush = NativeDCSelectBrush(dc, NativeStockBrush(NativeStockBrushKind::kNull));
            NativeDCEllipse(dc, l, t, rr, b);
            NativeDCSelectBrush(dc, oldBrush);
            continue;
        }
        // The device's arcs run counter-clockwise: from the clockwise end
        // back to the start.
        const double from = arcAngle >= 0 ? startAngle + arcAngle : startAngle;
        // Start 0 with a sweep of 90 runs from 90 back to 0; a sweep of -90 already goes
        // counter-clockwise and runs from 0 to -90.
        const double to = arcAngle >= 0 ? startAngle : startAngle + arcAngle;
        int32_t sx, sy, ex, ey;
        RadialPoint(l, t, rr, b, from, &sx, &sy);
        RadialPoint(l, t, rr, b, to, &ex, &ey);
        NativeDCArc(dc, l, t, rr, b, sx, sy, ex, ey);
    }
    NativeDCSelectPen(dc, oldPen);
    NativePenDelete(pen);
}

void VIObj_DrawingContext::PaintArc(const Rect& r, int32_t startAngle, int32_t arcAngle)
{
    // A zero sweep ends here, because its two end points would be the same and describe no wedge.
    if (fPainter == nullptr || fPainter->GetDC() == nullptr || r.right <= r.left || r.bottom <= r.top
        || arcAngle == 0)
        return;
    NativeDCRef dc = fPainter->GetDC();
    const int32_t left = fPainter->MapX(r.left);
    const int32_t top = fPainter->MapY(r.top);
    const int32_t right = fPainter->MapX(r.right);
    const int32_t bottom = fPainter->MapY(r.bottom);
    NativeBrushRef brush = NativeBrushCreateSolid(ToColorRef(fore));
    // The pen has the brush's colour, so the outline merges with the fill. Pen size and pattern
    // are not used.
    NativePenRef pen = NativePenCreate(1, ToColorRef(fore), nullptr, NativeLineCap::kFlat, NativeLineJoin::kMiter);
    NativeBrushRef oldBrush = NativeDCSelectBrush(dc, brush);
    NativePenRef oldPen = NativeDCSelectPen(dc, pen);
    if (arcAngle >= 360 || arcAngle <= -360) {
        NativeDCEllipse(dc, left, top, right, bottom);
    } else {
        const double from = arcAngle >= 0 ? startAngle + arcAngle : startAngle;
        const double to = arcAngle >= 0 ? startAngle : startAngle + arcAngle;
        int32_t sx, sy, ex, ey;
        RadialPoint(left, top, right, bottom, from, &sx, &sy);
        RadialPoint(left, top, right, bottom, to, &ex, &ey);
        NativeDCPie(dc, left, top, right, bottom, sx, sy, ex, ey);
    }
    NativeDCSelectPen(dc, oldPen);
    NativeDCSelectBrush(dc, oldBrush);
    NativePenDelete(pen);
    NativeBrushDelete(brush);
}

void VIObj_DrawingContext::ShiftPixels(const Rect& r, int32_t dh, int32_t dv)
{
    if (fPainter == nullptr || fPainter->GetDC() == nullptr || r.right <= r.left || r.bottom <= r.top)
        return;
    NativeDCRef dc = fPainter->GetDC();
    const int32_t left = fPainter->MapX(r.left);
    const int32_t top = fPainter->MapY(r.top);
    const int32_t width = fPainter->MapX(r.right) - left;
    const int32_t height = fPainter->MapY(r.bottom) - top;
    // All pixels are read before the first is written, because source and target overlap and would
    // otherwise feed moved pixels back in. The product is taken in size_t so that a large area
    // does not overflow 32 bits.
    std::vector<NativeColor> pixels(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = NativeDCGetPixel(dc, left + x, top + y);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const NativeColor c = pixels[size_t(y) * size_t(width) + size_t(x)];
            // The shift is added after mapping, so dh and dv count device pixels. With a width of
            // 10 and dh = 2, columns 0 to 7 land on 2 to 9, columns 8 and 9 are dropped, and 0 and
            // 1 stay.
            const int32_t tx = x + dh;
            const int32_t ty = y + dv;
            if (c == kNativeInvalidColor || tx < 0 || ty < 0 || tx >= width || ty >= height)
                continue;
            NativeDCSetPixel(dc, left + tx, top + ty, c);
        }
    }
}

void VIObj_DrawingContext::EraseRectToFormBackground(const Rect& r, const RGBColor& dark, const RGBColor& light)
{
    if (fPainter == nullptr || fPainter->GetDC() == nullptr || printing != 0 || r.right <= r.left
        || r.bottom <= r.top)
        return;
    NativeDCRef dc = fPainter->GetDC();
    const int32_t left = fPainter->MapX(r.left);
    const int32_t top = fPainter->MapY(r.top);
    const int32_t right = fPainter->MapX(r.right);
    const int32_t bottom = fPainter->MapY(r.bottom);
    const NativeColor darkRef = ToColorRef(dark);
    const NativeColor lightRef = ToColorRef(light);
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            // No copy is needed here, since each new pixel depends only on the old one at the same
            // place.
            const NativeColor c = NativeDCGetPixel(dc, x, y);
            if (c == kNativeInvalidColor)
                continue;
            // 30 % red, 59 % green, 11 % blue.
            const uint32_t luminance = (c & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + ((c >> 16) & 0xFF) * 11;
            // The weights add up to 100, so the threshold is scaled by 100 too. A grey of 128
            // gives 12800 and turns dark, 129 gives 12900 and turns light; full red, at 7650,
            // turns dark.
            NativeDCSetPixel(dc, x, y, luminance > 128 * 100 ? lightRef : darkRef);
        }
    }
}

// --- text ---

int32_t VIObj_DrawingContext::TextWidth(const unsigned char* text, int32_t length)
{
    if (fPainter == nullptr || text == nullptr || length <= 0)
        return 0;
    return int32_t(std::lround(fPainter->GetTextWidth(TextOf(text, length))));
}

int16_t VIObj_DrawingContext::LineHeight()
{
    if (fPainter == nullptr)
        return 0;
    return int16_t(fPainter->GetFontAscent() + fPainter->GetFontDescent() + fPainter->GetFontLeading());
}

int16_t VIObj_DrawingContext::Ascent()
{
    return fPainter != nullptr ? fPainter->GetFontAscent() : int16_t(0);
}

void VIObj_DrawingContext::DrawWrapped(const unsigned char* text, int32_t length, const Rect& r)
{
    if (fPainter == nullptr || text == nullptr || length <= 0 || r.right <= r.left || r.bottom <= r.top)
        return;
    // Setting the port's colours does not reach the painter by itself, so they are handed over
    // just before the text is drawn.
    fPainter->SetTextColor(ToColorRef(fore));
    fPainter->SetBackColor(ToColorRef(back));
    fPainter->SetTextMode(fTextTransparent ? kTextTransparent : kTextOpaque);
    PushClip(r);
    fPainter->DrawTextInBox(TextOf(text, length), 0, 1, r.left, r.top, r.right - r.left, r.bottom - r.top, false);
    PopClip();
}

void VIObj_DrawingContext::DrawString(const unsigned char* text, int32_t length, int32_t h, int32_t v)
{
    if (fPainter == nullptr || text == nullptr || length <= 0)
        return;
    // The painter places text by its box and the caller by its baseline: with v = 20 and an ascent
    // of 12 the box starts at 8.
    const int32_t top = v - fPainter->GetFontAscent();
    // TextWidth rounds to the nearest pixel and can fall below the true width; the extra 4 pixels
    // leave room for that.
    const int32_t width = TextWidth(text, length) + 4;
    fPainter->SetTextColor(ToColorRef(fore));
    fPainter->SetBackColor(ToColorRef(back));
    fPainter->SetTextMode(fTextTransparent ? kTextTransparent : kTextOpaque);
    fPainter->DrawTextInBox(TextOf(text, length), 0, 0, h, top, width, LineHeight() + 2, false);
}

// --- clip ---

void VIObj_DrawingContext::PushClip(const Rect& r)
{
    if (fPainter == nullptr || fPainter->GetDC() == nullptr)
        return;
    // The clip is saved before it is narrowed, so that PopClip brings back the wider one. Nested
    // clips can only shrink the area.
    fPainter->SaveClip(false);
    NativeDCIntersectClipRect(fPainter->GetDC(), fPainter->MapX(r.left), fPainter->MapY(r.top),
        fPainter->MapX(r.right), fPainter->MapY(r.bottom));
    ++fClipDepth;
}

void VIObj_DrawingContext::PopClip()
{
    // A surplus call does nothing, so a clip saved outside this context is not restored by
    // mistake.
    if (fPainter == nullptr || fClipDepth == 0)
        return;
    fPainter->RestoreClip();
    --fClipDepth;
}

// --- colours ---

uint32_t VIObj_DrawingContext::ToColorRef(const RGBColor& colour)
{
    // Only the high byte of each 16-bit part is kept, with red lowest. Colours made by the two
    // functions below come through unchanged: 0x8080 gives 0x80 again.
    return uint32_t(colour.red >> 8) | (uint32_t(colour.green >> 8) << 8) | (uint32_t(colour.blue >> 8) << 16);
}

RGBColor VIObj_DrawingContext::FromColorRef(uint32_t colorRef)
{
    // Multiplying by 257 repeats the byte in both halves, so 0xFF becomes the full 0xFFFF; a shift
    // by 8 would stop at 0xFF00.
    return RGBColor{uint16_t((colorRef & 0xFF) * 257), uint16_t(((colorRef >> 8) & 0xFF) * 257),
        uint16_t(((colorRef >> 16) & 0xFF) * 257)};
}

RGBColor VIObj_DrawingContext::FromRGB(uint32_t rgb)
{
    // Red is the high byte here and the low byte in FromColorRef; using one for the other swaps
    // red and blue.
    return RGBColor{uint16_t(((rgb >> 16) & 0xFF) * 257), uint16_t(((rgb >> 8) & 0xFF) * 257),
        uint16_t((rgb & 0xFF) * 257)};
}
