// Shape drawing: frame, fill, erase, fill-and-frame and invert for
// rectangles, rounded rectangles, ovals, polygons and regions, lines and
// polylines, and flood fill. Each operation maps its coordinates with the
// transform and brackets one device-context call with the Begin/End calls
// that select the cached pen, brush or back brush, leaving the device
// context's selections as they were.
//
// Lines (DrawRawLine, device pixels): the device context leaves out a
// line's last point. When the pen size is above 1.0, or on the Windows 3.x
// and 95 families, the end is moved one pixel further from the start so
// that it is drawn: a vertical line (or a point) by 1 in y, a horizontal
// one by 1 in x, others by 1 in y when |dy| >= |dx| / 2 and by 1 in x when
// |dx| >= |dy| / 2 (integer halves). A dotted pen (the Windows 3.x and 95
// families with a patterned line) plots the line's points one by one.
#include "framework/graphics/VPainter.h"

#include "framework/core/VSystem.h"
#include "framework/graphics/GeometryArithmetic.h"
#include "framework/graphics/VLine.h"
#include "framework/graphics/VPolygon.h"
#include "framework/graphics/VRegion.h"
#include "framework/graphics/VRoundRect.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

enum ShapeKind : int32_t {
    kShapeFrame,
    kShapeFill,
    kShapeErase,
    kShapeFillFrame,
    kShapeInvert,
    // Open lines: the pen only, the brush left as it is.
    kShapeStroke,
};

enum BoxFigure : int32_t {
    kFigureRect,
    kFigureOval,
    kFigureRoundRect,
};

int32_t PlusOne(int32_t value)
{
    return Wrap32(int64_t(value) + 1);
}

int32_t Step(int64_t delta)
{
    return delta < 0 ? -1 : 1;
}

void PlotDotted(int32_t x, int32_t y, void* context)
{
    static_cast<VPainter*>(context)->PlotDottedPoint(x, y);
}

uint32_t PatternWord(const uint8_t* rows)
{
    return uint32_t(rows[0]) | (uint32_t(rows[1]) << 8) | (uint32_t(rows[2]) << 16) | (uint32_t(rows[3]) << 24);
}

} // namespace

// --- the selections of each kind ---

// Runs draw(filled) between the Begin and End calls of the shape kind
// (not the invert kind, which selects nothing); filled is true for the
// kinds drawn without outline, fill and erase.
template <typename Draw>
void VPainter::DrawAsKind(int32_t kind, Draw&& draw)
{
    switch (kind) {
    case kShapeFrame:
        BeginLine(true);
        draw(false);
        EndLine(true);
        break;
    case kShapeFill:
        BeginFill(true);
        draw(true);
        EndFill(true);
        break;
    case kShapeErase:
        BeginErase();
        draw(true);
        EndErase();
        break;
    case kShapeFillFrame:
        BeginFill(false);
        BeginLine(false);
        draw(false);
        EndLine(false);
        EndFill(false);
        break;
    case kShapeStroke:
        BeginLine(false);
        draw(false);
        EndLine(false);
        break;
    }
}

// --- rectangles, rounded rectangles and ovals ---

// Filled rectangles, plain and rounded, grow by one pixel to the right and
// bottom (the device context takes that pixel back for figures without
// outline); filled ovals keep their box.
void VPainter::DrawBoxShape(int32_t x, int32_t y, int32_t width, int32_t height, int32_t kind, int32_t figure,
    int32_t cornerWidth, int32_t cornerHeight)
{
    NativeDCRef dc = fCurrentDC;
    if (dc == nullptr)
        return;
    const int32_t deviceCornerWidth = ScaleWidth(cornerWidth);
    const int32_t deviceCornerHeight = ScaleHeight(cornerHeight);
    int32_t left, top, right, bottom;
    MapRect(x, y, width, height, &left, &top, &right, &bottom);
    DrawAsKind(kind, [&](bool filled) {
        const bool grow = filled && figure != kFigureOval;
        const int32_t edgeRight = grow ? PlusOne(right) : right;
        const int32_t edgeBottom = grow ? PlusOne(bottom) : bottom;
        switch (figure) {
        case kFigureRect:
            NativeDCRectangle(dc, left, top, edgeRight, edgeBottom);
            break;
        case kFigureOval:
            NativeDCEllipse(dc, left, top, edgeRight, edgeBottom);
            break;
        default:
            NativeDCRoundRect(dc, left, top, edgeRight, edgeBottom, deviceCornerWidth, deviceCornerHeight);
            break;
        }
    });
}

void VPainter::FrameRect(const VShape& rect) { FrameRectXYWH(rect.X(), rect.Y(), rect.Width(), rect.Height()); }
void VPainter::FrameRectXYWH(int32_t x, int32_t y, int32_t width, int32_t height) { DrawBoxShape(x, y, width, height, kShapeFrame, kFigureRect); }
void VPainter::FillRect(const VShape& rect) { FillRectXYWH(rect.X(), rect.Y(), rect.Width(), rect.Height()); }
// The fill of a plain rectangle is the most frequent figure: it hands the
// fill brush to the device context with the call instead of selecting it
// and the null pen around it (BeginFill/EndFill), drawing the same pixels.
void VPainter::FillRectXYWH(int32_t x, int32_t y, int32_t width, int32_t height)
{
    NativeDCRef dc = fCurrentDC;
    if (dc == nullptr)
        return;
    int32_t left, top, right, bottom;
    MapRect(x, y, width, height, &left, &top, &right, &bottom);
    RefreshFillBrush();
    ApplyMode(kGdiModeFill);
    // A brush that could not be made selects nothing: the DC's own is used.
    NativeBrushRef brush = fFillBrush != nullptr ? fFillBrush : NativeDCGetBrush(dc);
    NativeDCFillRectangle(dc, left, top, PlusOne(right), PlusOne(bottom), brush);
    FreeRetiredObjects(false);
}
void VPainter::EraseRect(const VShape& rect) { EraseRectXYWH(rect.X(), rect.Y(), rect.Width(), rect.Height()); }
void VPainter::EraseRectXYWH(int32_t x, int32_t y, int32_t width, int32_t height) { DrawBoxShape(x, y, width, height, kShapeErase, kFigureRect); }
void VPainter::FillFrameRect(const VShape& rect) { FillFrameRectXYWH(rect.X(), rect.Y(), rect.Width(), rect.Height()); }
void VPainter::FillFrameRectXYWH(int32_t x, int32_t y, int32_t width, int32_t height) { DrawBoxShape(x, y, width, height, kShapeFillFrame, kFigureRect); }

void VPainter::InvertRect(const VShape& rect)
{
    InvertRectXYWH(rect.X(), rect.Y(), rect.Width(), rect.Height());
}

void VPainter::InvertRectXYWH(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const int32_t left = Wrap32(int64_t(x) + fOriginX);
    const int32_t top = Wrap32(int64_t(y) + fOriginY);
    NativeDCInvertRect(fCurrentDC, left, top, Wrap32(int64_t(left) + width), Wrap32(int64_t(top) + height));
}

void VPainter::DrawRoundRectShape(const VRoundRect& rect, int32_t kind)
{
    DrawBoxShape(rect.X(), rect.Y(), rect.Width(), rect.Height(), kind, kFigureRoundRect, rect.CornerWidth(),
        rect.CornerHeight());
}

void VPainter::FrameRoundRect(const VRoundRect& rect) { DrawRoundRectShape(rect, kShapeFrame); }
void VPainter::FillRoundRect(const VRoundRect& rect) { DrawRoundRectShape(rect, kShapeFill); }
void VPainter::EraseRoundRect(const VRoundRect& rect) { DrawRoundRectShape(rect, kShapeErase); }
void VPainter::FillFrameRoundRect(const VRoundRect& rect) { DrawRoundRectShape(rect, kShapeFillFrame); }

void VPainter::FrameOval(const VShape& oval) { FrameOvalXYWH(oval.X(), oval.Y(), oval.Width(), oval.Height()); }
void VPainter::FrameOvalXYWH(int32_t x, int32_t y, int32_t width, int32_t height) { DrawBoxShape(x, y, width, height, kShapeFrame, kFigureOval); }
void VPainter::FillOval(const VShape& oval) { FillOvalXYWH(oval.X(), oval.Y(), oval.Width(), oval.Height()); }
void VPainter::FillOvalXYWH(int32_t x, int32_t y, int32_t width, int32_t height) { DrawBoxShape(x, y, width, height, kShapeFill, kFigureOval); }
void VPainter::EraseOval(const VShape& oval) { DrawBoxShape(oval.X(), oval.Y(), oval.Width(), oval.Height(), kShapeErase, kFigureOval); }
void VPainter::FillFrameOval(const VShape& oval) { DrawBoxShape(oval.X(), oval.Y(), oval.Width(), oval.Height(), kShapeFillFrame, kFigureOval); }

// --- polygons: the vertices are read, mapped and drawn; the polygon itself
// is not changed ---

void VPainter::DrawPolygonShape(const VPolygon& polygon, int32_t kind)
{
    NativeDCRef dc = fCurrentDC;
    const int32_t count = polygon.CountVertices();
    Handle block = polygon.VertexBlock();
    if (dc == nullptr || count < 3 || block == nullptr)
        return;
    std::vector<NativeRegionPoint> points(static_cast<size_t>(count));
    {
        HandleLockGuard lock(block);
        const auto* vertices = reinterpret_cast<const int32_t*>(lock.Data());
        for (int32_t i = 0; i < count; ++i) {
            const int32_t x = vertices[2 * i];
            const int32_t y = vertices[2 * i + 1];
            points[size_t(i)] = {MapX(x), MapY(y)};
        }
    }
    if (kind == kShapeInvert) {
        NativeRegionPtr region(NativeRegionCreatePolygon(points.data(), count, NativeRegionFill::kAlternate));
        NativeDCInvertRegion(dc, region.get());
        return;
    }
    DrawAsKind(kind, [&](bool) { NativeDCPolygon(dc, points.data(), count); });
}

void VPainter::FramePolygon(const VPolygon& polygon) { DrawPolygonShape(polygon, kShapeFrame); }
void VPainter::FillPolygon(const VPolygon& polygon) { DrawPolygonShape(polygon, kShapeFill); }
void VPainter::ErasePolygon(const VPolygon& polygon) { DrawPolygonShape(polygon, kShapeErase); }
void VPainter::FillFramePolygon(const VPolygon& polygon) { DrawPolygonShape(polygon, kShapeFillFrame); }
void VPainter::InvertPolygon(const VPolygon& polygon) { DrawPolygonShape(polygon, kShapeInvert); }

// --- regions ---

// Filled regions follow the scale; erased and inverted ones take the
// origin only.
void VPainter::DrawRegionShape(const VRegion& region, int32_t kind)
{
    NativeDCRef dc = fCurrentDC;
    if (dc == nullptr)
        return;
    NativeRegionPtr mapped(MapRegion(region, kind == kShapeFill));
    if (mapped == nullptr)
        return;
    if (kind == kShapeInvert)
        NativeDCInvertRegion(dc, mapped.get());
    else
        DrawAsKind(kind, [&](bool) { NativeDCPaintRegion(dc, mapped.get()); });
}

void VPainter::FillRegion(const VRegion& region) { DrawRegionShape(region, kShapeFill); }
void VPainter::EraseRegion(const VRegion& region) { DrawRegionShape(region, kShapeErase); }
void VPainter::InvertRegion(const VRegion& region) { DrawRegionShape(region, kShapeInvert); }

void VPainter::FrameRegion(const VRegion& region)
{
    if (fCurrentDC == nullptr || IsScaling())
        return;
    const uint32_t key[3] = {PatternWord(fLinePattern), PatternWord(fLinePattern + 4), fPenColor};
    if (fFrameBrush == nullptr || !std::equal(key, key + 3, fFrameBrushKey)) {
        DisposeBrush(std::exchange(fFrameBrush, MakeBrush(fLinePattern, fPenColor)));
        std::copy(key, key + 3, fFrameBrushKey);
    }
    NativeRegionPtr mapped(MapRegion(region, false));
    if (mapped == nullptr)
        return;
    ApplyMode(kGdiModeLine);
    const int32_t size = TruncTo32(fPenSize);
    NativeDCFrameRegion(fCurrentDC, mapped.get(), fFrameBrush, size, size);
}

void VPainter::XorFrameRectXYWH(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const int16_t previous = SetTransferMode(kTransferXor);
    FrameRectXYWH(x, y, width, height);
    SetTransferMode(previous);
}

void VPainter::XorFrameRegion(const VRegion& region)
{
    const int16_t previous = SetTransferMode(kTransferXor);
    FrameRegion(region);
    SetTransferMode(previous);
}

// --- lines ---

void VPainter::DrawRawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    NativeDCRef dc = fCurrentDC;
    if (dc == nullptr)
        return;
    const int32_t os = VSystem::GetOSVersionCode();
    if (fPenSize > 1.0 || os == kOSVersionWindows3 || os == kOSVersionWindows9x) {
        const int64_t dx = int64_t(x2) - x1;
        const int64_t dy = int64_t(y2) - y1;
        if (dx == 0) {
            y2 = Wrap32(int64_t(y2) + Step(dy));
        } else if (dy == 0) {
            x2 = Wrap32(int64_t(x2) + Step(dx));
        } else {
            const int64_t adx = dx < 0 ? -dx : dx;
            const int64_t ady = dy < 0 ? -dy : dy;
            const bool growY = ady >= adx / 2;
            const bool growX = adx >= ady / 2;
            if (growY)
                y2 = Wrap32(int64_t(y2) + Step(dy));
            if (growX)
                x2 = Wrap32(int64_t(x2) + Step(dx));
        }
    }
    if (fPenDotted != 0) {
        NativeDCLinePoints(dc, x1, y1, x2, y2, PlotDotted, this);
        return;
    }
    NativeDCMoveTo(dc, x1, y1, nullptr, nullptr);
    NativeDCLineTo(dc, x2, y2);
}

void VPainter::PlotDottedPoint(int32_t x, int32_t y)
{
    const bool set = ((fLinePattern[y & 7] >> (x & 7)) & 1) != 0;
    switch (fTransferMode) {
    case kTransferCopy:
        NativeDCSetPixel(fCurrentDC, x, y, set ? fPenColor : fBackColor);
        break;
    case kTransferOr:
    case kTransferXor:
    case kTransferOr2:
        if (set)
            NativeDCSetPixel(fCurrentDC, x, y, fPenColor);
        break;
    default:
        break;
    }
}

void VPainter::DrawMappedRawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    DrawRawLine(MapX(x1), MapY(y1), MapX(x2), MapY(y2));
}

void VPainter::DrawMappedLines(std::initializer_list<int32_t> points)
{
    const int32_t* xy = points.begin();
    DrawAsKind(kShapeStroke, [&](bool) {
        for (size_t i = 2; i + 1 < points.size(); i += 2)
            DrawMappedRawLine(xy[i - 2], xy[i - 1], xy[i], xy[i + 1]);
    });
}

void VPainter::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    DrawMappedLines({x1, y1, x2, y2});
}

void VPainter::DrawLineRelative(int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    DrawMappedLines({x, y, Wrap32(int64_t(x) + dx), Wrap32(int64_t(y) + dy)});
}

void VPainter::DrawLineShape(const VLine& line)
{
    // The line's box is its left end with the distances to the right end.
    const int32_t x2 = Wrap32(int64_t(line.X()) + line.Width());
    const int32_t y2 = line.Rises() ? Wrap32(int64_t(line.Y()) - line.Height())
                                    : Wrap32(int64_t(line.Y()) + line.Height());
    DrawMappedLines({line.X(), line.Y(), x2, y2});
}

void VPainter::DrawTwoSegments(int32_t x, int32_t y, int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2)
{
    const int32_t x2 = Wrap32(int64_t(x) + dx1);
    const int32_t y2 = Wrap32(int64_t(y) + dy1);
    DrawMappedLines({x, y, x2, y2, Wrap32(int64_t(x2) + dx2), Wrap32(int64_t(y2) + dy2)});
}

void VPainter::DrawTwoLines(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3)
{
    DrawMappedLines({x1, y1, x2, y2, x3, y3});
}

void VPainter::DrawRelativeLineList(int32_t x, int32_t y, const int32_t* steps, int32_t count)
{
    if (steps == nullptr)
        return;
    DrawAsKind(kShapeStroke, [&](bool) {
        for (int32_t i = 0; i + 1 < count; i += 2) {
            const int32_t dx = steps[i];
            const int32_t dy = steps[i + 1];
            if (dx == 0 && dy == 0)
                break;
            const int32_t nx = Wrap32(int64_t(x) + dx);
            const int32_t ny = Wrap32(int64_t(y) + dy);
            DrawMappedRawLine(x, y, nx, ny);
            x = nx;
            y = ny;
        }
    });
}

// --- flood fill ---

void VPainter::FloodFill(int32_t x, int32_t y, uint32_t colour)
{
    NativeDCRef dc = fCurrentDC;
    if (dc == nullptr)
        return;
    const int32_t deviceX = MapX(x);
    const int32_t deviceY = MapY(y);
    const NativeColor found = NativeDCGetPixel(dc, deviceX, deviceY);
    const uint32_t savedFill = fFillColor;
    SetFillColor(colour);
    DrawAsKind(kShapeFill, [&](bool) {
        NativeDCFloodFill(dc, deviceX, deviceY, (found & 0xFFFFFF) | kPaletteRelativeFlag, NativeFloodFill::kSurface);
    });
    fFillColor = savedFill;
    fBrushDirty = 1;
}
