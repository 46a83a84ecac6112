/*
 * Draws the chart's lines, fills, images and text on a native device context, using one shared
 * drawing state for surface, pen, fill, location and text style. A ChartCanvas or
 * ChartSurfaceScope must be open for anything to appear: it sets the surface and clip, and without
 * a surface the drawing calls return quietly while measuring still works. Callers first turn a
 * chart record into state, through SetPenFromSpec, SetFillFromSpec or ApplyTextStyle, and then
 * call the functions that draw with it. Native pens, brushes and fonts are selected for one
 * operation and the former ones put back before a temporary object is deleted.
 */
#include "chart/charts/ChartPens.h"

#include "chart/module/ChartArea.h"
#include "chart/objects/ChartGeometry.h"

#include "framework/graphics/MemoryBitmapDC.h"
#include "framework/graphics/PictPlayer.h"

#include "platform/native/NativeBlt.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativeRegion.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int16_t kHandleBefore = 3;
constexpr int16_t kHandleAfter = 4;
constexpr int32_t kQuarterTurn = 900;   // tenths of a degree

// Shared by every canvas, so what one drawing function sets stays in force for the next until it
// is replaced.
struct CanvasState {
    NativeDeviceContext* dc = nullptr;
    ChartArea* area = nullptr;
    // The number of canvases open at the moment; the step back to 0 releases the surface.
    int depth = 0;
    ChartPenState pen = { 0, 1, 1 };
    uint32_t fillColor = 0;
    // A pattern fill: its ink where the rows' bits are set, white elsewhere.
    bool fillPatterned = false;
    uint8_t fillRows[8] = {};
    // Already shifted by PenOffset, so it is the corner of the pen's square and not the point the
    // caller named.
    Point location = {};
    ChartTextStyle text;
    // Fonts are made on first use from the text style above and dropped together when that style
    // changes; null means not made yet. The turned pair holds a quarter turn and three quarter
    // turns.
    NativeFontRef font = nullptr;
    NativeFontRef turnedFont[2] = { nullptr, nullptr };
    NativeDeviceContext* scratch = nullptr;   // measures without a surface
    NativeBitmapRef scratchBitmap = nullptr;
};

CanvasState& State()
{
    static CanvasState state;
    return state;
}

// Swaps red and blue, since the native colour has red in the low byte: 0xFF8000 becomes 0x0080FF.
NativeColor ToNative(uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// The brush of the current fill; a pattern's colours are the surface's
// (set bits in its back colour, clear ones in its text colour), which
// FillColours gives them for the time of one fill.
NativeBrushRef CurrentFillBrush()
{
    const CanvasState& s = State();
    return s.fillPatterned ? NativeBrushCreatePattern(s.fillRows) : NativeBrushCreateSolid(ToNative(s.fillColor));
}

// Must be alive during the fill, because a pattern brush takes its colours from the surface when
// it paints. For a solid fill fDC is null and both constructor and destructor do nothing.
class FillColours {
public:
    explicit FillColours(NativeDeviceContext* dc)
        : fDC(State().fillPatterned ? dc : nullptr)
    {
        if (fDC == nullptr)
            return;
        fBack = NativeDCSetBackColor(fDC, ToNative(State().fillColor));
        fText = NativeDCSetTextColor(fDC, ToNative(kWhite));
    }
    ~FillColours()
    {
        if (fDC == nullptr)
            return;
        (void)NativeDCSetBackColor(fDC, fBack);   // the colours it had
        (void)NativeDCSetTextColor(fDC, fText);
    }
    // A copy would put the old colours back a second time, possibly over newer ones.
    FillColours(const FillColours&) = delete;
    FillColours& operator=(const FillColours&) = delete;

private:
    NativeDeviceContext* fDC;
    NativeColor fBack = 0;
    NativeColor fText = 0;
};

NativeDeviceContext* MeasuringDC()
{
    // With a canvas open its own surface measures. Otherwise a one-pixel bitmap is made on the
    // first call and kept; if that fails the result is null and the next call tries again.
    CanvasState& s = State();
    if (s.dc != nullptr)
        return s.dc;
    if (s.scratch == nullptr) {
        s.scratchBitmap = NativeBitmapCreate(1, 1);
        s.scratch = s.scratchBitmap != nullptr ? NativeDCCreateForBitmap(s.scratchBitmap) : nullptr;
    }
    return s.scratch;
}

NativeFontRef MakeFont(const ChartTextStyle& style, int32_t escapement)
{
    NativeFontDescription description;
    // At least 1, so that a style of size 0 still gives a usable font.
    description.height = -std::max<int32_t>(1, style.size);
    description.escapement = escapement;
    description.orientation = escapement;
    description.weight = (style.face & kTbFaceBold) != 0 ? kNativeFontWeightBold : kNativeFontWeightNormal;
    description.italic = (style.face & kTbFaceItalic) != 0 ? 1 : 0;
    description.underline = (style.face & kTbFaceUnderline) != 0 ? 1 : 0;
    unsigned char name[256] = {};
    TbGetFontName(style.font, name);
    const char* fallback = "Liberation Sans";
    // The name comes with a length byte in front, hence name + 1 below. The fallback face serves a
    // font number without a name, and further down a named font that could not be created.
    if (name[0] == 0)
        std::strncpy(description.faceName, fallback, kNativeFontFaceNameMax);
    else
        std::memcpy(description.faceName, name + 1, std::min<size_t>(name[0], kNativeFontFaceNameMax));
    NativeFontRef font = NativeFontCreate(description);
    if (font == nullptr && name[0] != 0) {
        std::memset(description.faceName, 0, sizeof description.faceName);
        std::strncpy(description.faceName, fallback, kNativeFontFaceNameMax);
        font = NativeFontCreate(description);
    }
    return font;
}

// The upright and turned fonts all come from the same text style, so they must go together; one
// left behind would draw in the old style.
void ForgetFonts()
{
    CanvasState& s = State();
    NativeFontDelete(s.font);
    s.font = nullptr;
    for (NativeFontRef& turned : s.turnedFont) {
        NativeFontDelete(turned);
        turned = nullptr;
    }
}

NativeFontRef CurrentFont()
{
    CanvasState& s = State();
    if (s.font == nullptr)
        s.font = MakeFont(s.text, 0);
    return s.font;
}

// Mac Roman's ASCII half as it is; the upper half as Latin-1 (the labels
// come from the program's own texts).
int32_t Widen(const unsigned char* text, int32_t length, uint16_t* out)
{
    // At most 255 units, which fits the 256-unit buffers of the callers. A negative length counts
    // as empty.
    const int32_t count = std::clamp<int32_t>(length, 0, 255);
    for (int32_t i = 0; i < count; ++i)
        out[i] = text[i];
    return count;
}

void PaintRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t rgb)
{
    NativeDeviceContext* dc = State().dc;
    if (dc == nullptr || right <= left || bottom <= top)
        return;
    NativeBrushRef brush = NativeBrushCreateSolid(ToNative(rgb));
    // The brush fills without the pen: one pixel short of the right and bottom edges.
    (void)NativeDCFillRectangle(dc, left, top, right + 1, bottom + 1, brush);   // clipped away is no failure
    NativeBrushDelete(brush);
}

// Mixes each channel with white: shade 10000 keeps the colour and 0 gives white. A channel of 55
// at shade 5000 becomes 255 - 200 / 2 = 155.
uint32_t Blend(uint32_t rgb, int16_t shade)
{
    const int32_t s = std::clamp<int32_t>(shade, 0, 10000);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t channel = int32_t((rgb >> shift) & 0xFF);
        const int32_t mixed = 255 - (255 - channel) * s / 10000;
        out |= uint32_t(mixed) << shift;
    }
    return out;
}

} // namespace

uint32_t SpecColor(const ChartFill& fill)
{
    // The record keeps red, green and blue in its three high bytes; the shift brings them to the
    // 0xRRGGBB form used here.
    const uint32_t rgb = fill.color >> 8;
    if (fill.kind == kFillColor)
        return Blend(rgb, fill.shade);
    if (fill.kind == kFillPattern) {
        // The pattern's share of set bits gives its shade.
        int32_t bits = 0;
        for (uint8_t row : fill.pattern)
            bits += std::popcount(row);
        // 16 of the 64 bits set give 2500, a quarter of the ink. This is the plain colour used
        // where the pattern itself is not drawn, as in pens and legend swatches.
        return Blend(rgb, int16_t(bits * 10000 / 64));
    }
    return kWhite;
}

// Only the outermost canvas chooses surface and area and resets the pen; one opened inside it
// ignores those arguments and just narrows the clip. fOuter is read before the depth is raised,
// which is what makes the first canvas the outer one.
ChartCanvas::ChartCanvas(ChartArea* area, const Rect& clip, NativeDeviceContext* surface)
    : fOuter(State().depth == 0)
    , fSavedClip(nullptr)
{
    CanvasState& s = State();
    ++s.depth;
    if (fOuter) {
        s.area = area;
        GrafPtr port = TbGetPort();
        s.dc = surface != nullptr ? surface : (port != nullptr ? TbGetPortDC(port) : nullptr);
        PenNormal();
    }
    // Must come after the surface is chosen, since saving and narrowing the clip both act on the
    // shared surface.
    fSavedClip = SaveChartClip();
    ClipChartTo(clip);
}

ChartCanvas::~ChartCanvas()
{
    CanvasState& s = State();
    // The clip goes back while the surface is still set; once dc is null the call could no longer
    // reach it.
    RestoreChartClip(fSavedClip);
    if (--s.depth == 0) {
        // The window's pixels changed outside the host's drawing: shown again.
        if (s.dc != nullptr && TbGetPort() != nullptr)
            if (WindowPtr window = TbGetPortWindow(TbGetPort()))
                TbWindowDrawn(window);
        s.dc = nullptr;
        s.area = nullptr;
    }
}

// Redirects drawing to another surface even while a canvas is open, and puts back surface, area,
// depth and pen afterwards. Fill, text style and location are not saved, so set them again after
// the scope ends.
ChartSurfaceScope::ChartSurfaceScope(ChartArea* area, const Rect& clip, NativeDeviceContext* surface)
{
    CanvasState& s = State();
    fDC = s.dc;
    fArea = s.area;
    fDepth = s.depth;
    fPen[0] = s.pen.color;
    fPen[1] = uint32_t(s.pen.width);
    fPen[2] = s.pen.on;
    s.dc = surface;
    s.area = area;
    // With depth at 1 a canvas inside is not the outer one, so it does not switch to the current
    // port, and its end does not clear the surface.
    s.depth = 1;   // canvases opened inside share this surface
    PenNormal();
    fSavedClip = SaveChartClip();
    ClipChartTo(clip);
}

ChartSurfaceScope::~ChartSurfaceScope()
{
    CanvasState& s = State();
    // Done before the old surface returns, because the saved clip belongs to the one this scope
    // was drawing on.
    RestoreChartClip(fSavedClip);
    s.dc = fDC;
    s.area = fArea;
    s.depth = fDepth;
    s.pen = { fPen[0], int16_t(fPen[1]), uint8_t(fPen[2]) };
}

bool ChartCanvas::Drawing() const
{
    return State().dc != nullptr;
}

// The caller owns the result and must pass it to RestoreChartClip once, which deletes it. Null
// stands for a surface that had no clip.
void* SaveChartClip()
{
    NativeDeviceContext* dc = State().dc;
    if (dc == nullptr)
        return nullptr;
    NativeRegionRef saved = NativeRegionCreateEmpty();
    if (saved != nullptr && NativeDCGetClipRegion(dc, saved) != 1) {
        NativeRegionDelete(saved);
        return nullptr;   // no clip to put back
    }
    return saved;
}

// Intersects with the clip in force, so an inner canvas can never draw outside the outer one.
void ClipChartTo(const Rect& rect)
{
    if (NativeDeviceContext* dc = State().dc)
        (void)NativeDCIntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);   // an empty clip draws nothing
}

void RestoreChartClip(void* saved)
{
    auto* region = static_cast<NativeRegionRef>(saved);
    if (NativeDeviceContext* dc = State().dc)
        (void)NativeDCSelectClipRegion(dc, region);   // null removes the clip
    if (region != nullptr)
        NativeRegionDelete(region);
}

ChartPenState SavePenState()
{
    return State().pen;
}

void RestorePenState(const ChartPenState& state)
{
    State().pen = state;
}

void PenNormal()
{
    State().pen = { 0, 1, 1 };
}

int16_t SetPenFromSpec(const ChartPen& pen)
{
    CanvasState& s = State();
    // Kind 0 means no line: the drawing functions then skip their work, though the location still
    // moves.
    s.pen.on = pen.fill.kind != 0 ? 1 : 0;
    s.pen.color = SpecColor(pen.fill);
    // Without an area the width is in whole points, so the default of 256 gives 0 and is raised to
    // 1. With an area the conversion to pixels is left to DocLengthToPixels. Either way the result
    // is from 1 to 255.
    int32_t pixels = pen.width / 1024;
    if (s.area != nullptr)
        pixels = DocLengthToPixels(*s.area, pen.width);
    s.pen.width = int16_t(std::clamp<int32_t>(pixels, 1, 255));
    return s.pen.width;
}

void SetPenSize(int16_t pixels)
{
    State().pen.width = std::max<int16_t>(1, pixels);
}

int16_t PenOffset()
{
    // The pen's square hangs to the right of and below its location, so wide pens are moved back
    // to centre them. Widths 1 and 2 give 0, widths 3 and 4 give -1, width 5 gives -2.
    return int16_t((1 - State().pen.width) / 2);
}

// Set the pen first. The offset of the current width is built into the location, and changing the
// width before LineToCentred would shift the two ends differently.
void MoveToCentred(int16_t h, int16_t v)
{
    const int16_t offset = PenOffset();
    State().location = { int16_t(v + offset), int16_t(h + offset) };
}

void LineToCentred(int16_t h, int16_t v)
{
    CanvasState& s = State();
    const int16_t offset = PenOffset();
    const Point to = { int16_t(v + offset), int16_t(h + offset) };
    const Point from = s.location;
    // Moved even when nothing is drawn, so that a chain of lines continues from the right place.
    s.location = to;
    if (s.dc == nullptr || s.pen.on == 0)
        return;
    const int32_t w = s.pen.width;
    if (from.h == to.h || from.v == to.v) {
        // The pen's square dragged along the line, as the toolbox paints it.
        PaintRect(std::min(from.h, to.h), std::min(from.v, to.v), std::max(from.h, to.h) + w,
            std::max(from.v, to.v) + w, s.pen.color);
        return;
    }
    NativePenRef pen = NativePenCreate(w, ToNative(s.pen.color), nullptr, NativeLineCap::kFlat, NativeLineJoin::kMiter);
    NativePenRef old = NativeDCSelectPen(s.dc, pen);
    // A native pen is centred on its path, unlike the square above, so half the width is added
    // back: for width 3, -1 + 1 = 0 puts the line on the points given.
    const int32_t half = w / 2;
    NativeDCMoveTo(s.dc, from.h + half, from.v + half, nullptr, nullptr);
    (void)NativeDCLineTo(s.dc, to.h + half, to.v + half);   // clipped away is no failure
    // The former pen must be selected again before the new one is deleted, as a selected object
    // must not be freed.
    NativeDCSelectPen(s.dc, old);
    NativePenDelete(pen);
}

// The lines run on the right and bottom coordinates themselves, not one pixel inside them as a
// fill does. The location ends at the corner it started from.
void FrameRectCentred(const Rect& rect)
{
    MoveToCentred(rect.left, rect.top);
    LineToCentred(rect.right, rect.top);
    LineToCentred(rect.right, rect.bottom);
    LineToCentred(rect.left, rect.bottom);
    LineToCentred(rect.left, rect.top);
}

// Restores the caller's pen, but the location is left at the rectangle's top left corner.
void FrameRectWithSpec(const Rect& rect, const ChartPen& pen)
{
    if (pen.fill.kind == 0)
        return;
    const ChartPenState saved = SavePenState();
    (void)SetPenFromSpec(pen);   // the frame needs the pen, not its width
    FrameRectCentred(rect);
    RestorePenState(saved);
}

// On false the previous fill stays in force, so the caller must skip its fill. On true the pen
// width is reset to 1 as well; a wider pen for the outline has to be set afterwards.
bool SetFillFromSpec(const ChartFill& fill)
{
    if (fill.kind == 0)
        return false;
    SetPenSize(1);
    CanvasState& s = State();
    s.fillPatterned = fill.kind == kFillPattern;
    std::memcpy(s.fillRows, fill.pattern, sizeof s.fillRows);
    // A pattern draws its own ink; its share of bits is its look.
    s.fillColor = s.fillPatterned ? fill.color >> 8 : SpecColor(fill);
    return true;
}

void FillCurrentRect(const Rect& rect)
{
    CanvasState& s = State();
    // A solid fill needs no surface colours and takes the shorter way through PaintRect, which
    // does its own checks.
    if (!s.fillPatterned) {
        PaintRect(rect.left, rect.top, rect.right, rect.bottom, s.fillColor);
        return;
    }
    if (s.dc == nullptr || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const FillColours colours(s.dc);
    NativeBrushRef brush = CurrentFillBrush();
    (void)NativeDCFillRectangle(s.dc, rect.left, rect.top, rect.right + 1, rect.bottom + 1, brush);   // clipped away is no failure
    NativeBrushDelete(brush);
}

void FillRectWithSpec(const Rect& rect, const ChartFill& fill)
{
    if (SetFillFromSpec(fill))
        FillCurrentRect(rect);
}

// For small shapes: the corners sit in a fixed array, and those after the eighth are left out.
// FillPolygonPoints takes any number.
void FillCurrentPolygon(const Point* points, int32_t count)
{
    CanvasState& s = State();
    if (s.dc == nullptr || count < 3)
        return;
    NativeRegionPoint corners[8];
    const int32_t n = std::min<int32_t>(count, 8);
    for (int32_t i = 0; i < n; ++i)
        corners[i] = { points[i].h, points[i].v };
    const FillColours colours(s.dc);
    NativeBrushRef brush = CurrentFillBrush();
    NativeBrushRef oldBrush = NativeDCSelectBrush(s.dc, brush);
    // The null pen keeps the polygon from getting an outline in whatever pen the surface had.
    NativePenRef oldPen = NativeDCSelectPen(s.dc, NativeStockPen(NativeStockPenKind::kNull));
    (void)NativeDCPolygon(s.dc, corners, n);   // clipped away is no failure
    NativeDCSelectPen(s.dc, oldPen);
    NativeDCSelectBrush(s.dc, oldBrush);
    NativeBrushDelete(brush);
}

void FillPolygonPoints(const Point* points, int32_t count)
{
    CanvasState& s = State();
    if (s.dc == nullptr || count < 3)
        return;
    std::vector<NativeRegionPoint> corners(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        corners[size_t(i)] = { points[i].h, points[i].v };
    const FillColours colours(s.dc);
    NativeBrushRef brush = CurrentFillBrush();
    NativeBrushRef oldBrush = NativeDCSelectBrush(s.dc, brush);
    NativePenRef oldPen = NativeDCSelectPen(s.dc, NativeStockPen(NativeStockPenKind::kNull));
    (void)NativeDCPolygon(s.dc, corners.data(), count);   // clipped away is no failure
    NativeDCSelectPen(s.dc, oldPen);
    NativeDCSelectBrush(s.dc, oldBrush);
    NativeBrushDelete(brush);
}

void FramePolygonPoints(const Point* points, int32_t count, bool closed)
{
    CanvasState& s = State();
    if (s.dc == nullptr || s.pen.on == 0 || count < 2)
        return;
    // The same shift that LineToCentred ends up with on slanted lines: 0 for widths 1 and 3, 1 for
    // widths 2 and 4. The shared location is neither used nor moved.
    const int32_t shift = PenOffset() + s.pen.width / 2;
    // One pen for the whole path, each segment drawn as a line of its own
    // (the joins of a thin pen are the lines' own ends).
    NativePenRef pen = NativePenCreate(s.pen.width, ToNative(s.pen.color), nullptr, NativeLineCap::kFlat,
        NativeLineJoin::kMiter);
    NativePenRef old = NativeDCSelectPen(s.dc, pen);
    NativeDCMoveTo(s.dc, points[0].h + shift, points[0].v + shift, nullptr, nullptr);
    // The pass with i equal to count leads back to point 0 and happens only for a closed path;
    // three points thus give three lines closed and two open.
    for (int32_t i = 1; i <= count; ++i) {
        if (i == count && !closed)
            break;
        const Point& to = points[i == count ? 0 : i];
        (void)NativeDCLineTo(s.dc, to.h + shift, to.v + shift);   // clipped away is no failure
    }
    NativeDCSelectPen(s.dc, old);
    NativePenDelete(pen);
}

void FillCurrentOval(const Rect& rect)
{
    CanvasState& s = State();
    if (s.dc == nullptr)
        return;
    const FillColours colours(s.dc);
    NativeBrushRef brush = CurrentFillBrush();
    NativeBrushRef oldBrush = NativeDCSelectBrush(s.dc, brush);
    NativePenRef oldPen = NativeDCSelectPen(s.dc, NativeStockPen(NativeStockPenKind::kNull));
    (void)NativeDCEllipse(s.dc, rect.left, rect.top, rect.right + 1, rect.bottom + 1);   // clipped away is no failure
    NativeDCSelectPen(s.dc, oldPen);
    NativeDCSelectBrush(s.dc, oldBrush);
    NativeBrushDelete(brush);
}

void FrameCurrentOval(const Rect& rect)
{
    CanvasState& s = State();
    if (s.dc == nullptr || s.pen.on == 0)
        return;
    NativePenRef pen = NativePenCreate(s.pen.width, ToNative(s.pen.color), nullptr, NativeLineCap::kFlat,
        NativeLineJoin::kMiter);
    NativePenRef oldPen = NativeDCSelectPen(s.dc, pen);
    // The null brush leaves the inside of the oval as it is.
    NativeBrushRef oldBrush = NativeDCSelectBrush(s.dc, NativeStockBrush(NativeStockBrushKind::kNull));
    (void)NativeDCEllipse(s.dc, rect.left, rect.top, rect.right + 1, rect.bottom + 1);   // clipped away is no failure
    NativeDCSelectBrush(s.dc, oldBrush);
    NativeDCSelectPen(s.dc, oldPen);
    NativePenDelete(pen);
}

void DrawPictureInRect(Handle picture, const Rect& rect)
{
    CanvasState& s = State();
    if (s.dc == nullptr || picture == nullptr || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    (void)PlayPictHandle(picture, s.dc, { rect.left, rect.top, rect.right, rect.bottom });   // a damaged picture draws what it can
}

// pixels holds width * height values row by row without padding. White leaves the port unchanged
// in both modes; black paints black, or inverts the port when exclusiveOr is set.
void DrawPixelImage(const uint32_t* pixels, int32_t width, int32_t height, int16_t left, int16_t top,
    bool exclusiveOr)
{
    CanvasState& s = State();
    if (s.dc == nullptr || pixels == nullptr || width <= 0 || height <= 0)
        return;
    MemoryBitmapDC image;
    if (!image.Create(width, height, /*white=*/true))
        return;   // no memory: the image is not shown
    uint32_t* target = NativeBitmapPixels(image.Bitmap());
    if (target == nullptr)
        return;
    // Exclusive-or changes the port where source bits are set, so the pixels are inverted first:
    // white 0xFFFFFF becomes 0 and has no effect. The top byte is 0 for exclusive-or and 0xFF for
    // and, the values that change nothing. The 64-bit index keeps the product from overflowing.
    for (int64_t i = 0; i < int64_t(width) * height; ++i)
        target[i] = exclusiveOr ? ~pixels[i] & 0x00FFFFFFu : pixels[i] | 0xFF000000u;   // the port's alpha stays
    (void)NativeDCBitBlt(s.dc, left, top, width, height, image.DC(), 0, 0,
        exclusiveOr ? kNativeRopSrcInvert : kNativeRopSrcAnd);   // clipped away is no failure
}

void WhitenHalfOfRect(const Rect& rect)
{
    CanvasState& s = State();
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    if (s.dc == nullptr || width <= 0 || height <= 0)
        return;
    MemoryBitmapDC image;
    if (!image.Create(width, height, /*white=*/true))
        return;   // no memory: the button is not dimmed
    uint32_t* target = NativeBitmapPixels(image.Bitmap());
    if (target == nullptr)
        return;
    // The checkerboard follows port coordinates and not the rectangle's corner, so neighbouring or
    // overlapping rectangles continue one pattern, and dimming the same place twice changes
    // nothing more.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            target[size_t(y) * size_t(width) + size_t(x)]
                = ((rect.left + x + rect.top + y) & 1) == 0 ? 0xFFFFFFFFu : 0xFF000000u;
    // White over the port stays white; black leaves the port as it is.
    (void)NativeDCBitBlt(s.dc, rect.left, rect.top, width, height, image.DC(), 0, 0,
        kNativeRopSrcPaint);   // clipped away is no failure
}

void PaintHandle(int16_t h, int16_t v)
{
    // A square of 7 by 7 with (h, v) in the middle: three pixels before it and, with the right and
    // bottom edges left out, three after. It uses the pen's colour even when the pen is off.
    PaintRect(h - kHandleBefore, v - kHandleBefore, h + kHandleAfter, v + kHandleAfter, State().pen.color);
}

// Inverting the same rectangle again brings back the former pixels, so a highlight can be removed
// by a second call.
void InvertChartRect(const Rect& rect)
{
    CanvasState& s = State();
    if (s.dc == nullptr || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    (void)NativeDCPatBlt(s.dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
        kNativeRopDstInvert);   // clipped away is no failure
}

void ApplyTextStyle(const ChartTextStyle& style)
{
    CanvasState& s = State();
    // The colour is not part of a font, so a change of colour alone keeps the fonts already made.
    if (s.font != nullptr && s.text.font == style.font && s.text.size == style.size && s.text.face == style.face) {
        s.text.color = style.color;
        return;
    }
    ForgetFonts();
    s.text = style;
}

ChartFontMetrics CurrentFontMetrics()
{
    NativeTextMetrics metrics = {};
    NativeFontRef font = CurrentFont();
    if (font == nullptr || !NativeFontGetMetrics(font, &metrics))
        return { State().text.size, int16_t(State().text.size / 4) };
    return { int16_t(metrics.ascent), int16_t(metrics.descent) };
}

// Works without an open canvas through MeasuringDC. An empty text, a missing font or a failed
// measurement gives 0.
int16_t ChartTextWidth(const unsigned char* text, int32_t length)
{
    uint16_t units[256];
    const int32_t count = Widen(text, length, units);
    NativeDeviceContext* dc = MeasuringDC();
    NativeFontRef font = CurrentFont();
    if (count == 0 || dc == nullptr || font == nullptr)
        return 0;
    NativeFontRef old = NativeDCSelectFont(dc, font);
    int32_t width = 0;
    int32_t height = 0;
    if (!NativeDCGetTextExtent(dc, units, count, &width, &height))
        width = 0;
    NativeDCSelectFont(dc, old);
    return int16_t(std::min<int32_t>(width, 32767));
}

// h and v are the start of the baseline, not the top left corner. Each setting changed on the
// surface is put back in reverse order, since the surface belongs to the caller.
void DrawChartText(int16_t h, int16_t v, const unsigned char* text, int32_t length)
{
    CanvasState& s = State();
    uint16_t units[256];
    const int32_t count = Widen(text, length, units);
    NativeFontRef font = CurrentFont();
    if (s.dc == nullptr || count == 0 || font == nullptr)
        return;
    NativeFontRef old = NativeDCSelectFont(s.dc, font);
    const uint32_t align = NativeDCSetTextAlign(s.dc, kNativeTextAlignBaseline);
    const NativeBackMode mode = NativeDCSetBackMode(s.dc, NativeBackMode::kTransparent);
    const NativeColor colour = NativeDCSetTextColor(s.dc, ToNative(s.text.color >> 8));
    (void)NativeDCTextOut(s.dc, h, v, units, count);   // clipped away is no failure
    NativeDCSetTextColor(s.dc, colour);
    NativeDCSetBackMode(s.dc, mode);
    NativeDCSetTextAlign(s.dc, align);
    NativeDCSelectFont(s.dc, old);
}

// h and v are the middle of the text. Direction 0 turns it by 90 degrees, so it reads upwards; any
// other value turns it by 270, so it reads downwards.
void DrawRotatedText(int16_t direction, int16_t h, int16_t v, const unsigned char* text, int32_t length)
{
    CanvasState& s = State();
    uint16_t units[256];
    const int32_t count = Widen(text, length, units);
    if (s.dc == nullptr || count == 0)
        return;
    const int index = direction == 0 ? 0 : 1;
    if (s.turnedFont[index] == nullptr)
        s.turnedFont[index] = MakeFont(s.text, index == 0 ? kQuarterTurn : 3 * kQuarterTurn);
    if (s.turnedFont[index] == nullptr)
        return;
    // Measured unturned: the text's centre lies half its width along the
    // turned baseline and half its height across it.
    const int16_t width = ChartTextWidth(text, length);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    const int32_t half = width / 2;
    const int32_t across = (metrics.ascent - metrics.descent) / 2;
    // With width 40, ascent 10 and descent 2, half is 20 and across is 4. Around (100, 100) the
    // baseline then starts at (104, 120) for direction 0 and at (96, 80) for the other.
    const int32_t x = index == 0 ? h + across : h - across;
    const int32_t y = index == 0 ? v + half : v - half;
    NativeFontRef old = NativeDCSelectFont(s.dc, s.turnedFont[index]);
    const uint32_t align = NativeDCSetTextAlign(s.dc, kNativeTextAlignBaseline);
    const NativeBackMode mode = NativeDCSetBackMode(s.dc, NativeBackMode::kTransparent);
    const NativeColor colour = NativeDCSetTextColor(s.dc, ToNative(s.text.color >> 8));
    (void)NativeDCTextOut(s.dc, x, y, units, count);   // clipped away is no failure
    NativeDCSetTextColor(s.dc, colour);
    NativeDCSetBackMode(s.dc, mode);
    NativeDCSetTextAlign(s.dc, align);
    NativeDCSelectFont(s.dc, old);
}

void DrawLegendSwatch(const Rect& rect, const ChartFill& fill, const ChartPen& pen)
{
    CanvasState& s = State();
    if (s.dc == nullptr)
        return;
    // The shorter side is the diameter, so the swatch stays a circle in the middle of a longer
    // rectangle.
    const int32_t side = std::min(rect.right - rect.left, rect.bottom - rect.top);
    const int32_t h = (rect.left + rect.right) / 2;
    const int32_t v = (rect.top + rect.bottom) / 2;
    // A pattern appears as its blended plain colour, and the frame is one pixel wide whatever the
    // pen's width. Kind 0 leaves the object null, and a stock one that paints nothing is selected
    // instead.
    NativeBrushRef brush = fill.kind != 0 ? NativeBrushCreateSolid(ToNative(SpecColor(fill))) : nullptr;
    NativePenRef framePen = pen.fill.kind != 0 ? NativePenCreate(1, ToNative(SpecColor(pen.fill)), nullptr,
        NativeLineCap::kRound, NativeLineJoin::kMiter) : nullptr;
    NativeBrushRef oldBrush = NativeDCSelectBrush(s.dc, brush != nullptr ? brush : NativeStockBrush(NativeStockBrushKind::kNull));
    NativePenRef oldPen = NativeDCSelectPen(s.dc, framePen != nullptr ? framePen : NativeStockPen(NativeStockPenKind::kNull));
    (void)NativeDCEllipse(s.dc, h - side / 2, v - side / 2, h - side / 2 + side, v - side / 2 + side);   // clipped away is no failure
    NativeDCSelectPen(s.dc, oldPen);
    NativeDCSelectBrush(s.dc, oldBrush);
    // Only objects made here are deleted; the stock ones are not this function's to free.
    if (brush != nullptr)
        NativeBrushDelete(brush);
    if (framePen != nullptr)
        NativePenDelete(framePen);
}

} // namespace plotwell
