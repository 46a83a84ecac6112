// Drawing through a device context: one-pixel and wide lines, figures
// outlined and filled, arcs, pies and chords, region painting and flood
// fill. The pixel rules are in NativeDC.h; every operation works on the
// visible part only, so its cost follows the bitmap's size and not the
// coordinates it is given.
#include "platform/native/NativeDCInternal.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

using namespace nativedc;

namespace {

constexpr double kMiterLimit = 10.0;
// Wide lines test a pixel's centre moved by this hair toward the lower
// right (along an irrational direction, so no line with integer ends is
// parallel to it): centres exactly on an edge are decided by which side the
// hair falls on.
constexpr double kNudgeX = 1.0 / 65536;
constexpr double kNudgeY = 0.6180339887 / 65536;

int64_t FloorDiv(__int128 num, __int128 den)   // den > 0
{
    __int128 q = num / den;
    if (num % den != 0 && num < 0)
        --q;
    return int64_t(q);
}

// --- one-pixel lines ---

// Calls visit(x, y) for the points of the line rule (end excluded) whose
// coordinates lie in limit; the walk covers only the steps that can.
template <typename Visit>
void WalkLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const NativeRegionRect& limit, Visit&& visit)
{
    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    if (dx == 0 && dy == 0)
        return;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t major0 = xMajor ? x0 : y0;
    const int64_t minor0 = xMajor ? y0 : x0;
    const int64_t dMajor = xMajor ? dx : dy;
    const int64_t dMinor = xMajor ? dy : dx;
    const int64_t n = std::llabs(dMajor);
    const int64_t lo = xMajor ? limit.left : limit.top;
    const int64_t hi = xMajor ? limit.right : limit.bottom;
    const int64_t minorLo = xMajor ? limit.top : limit.left;
    const int64_t minorHi = xMajor ? limit.bottom : limit.right;
    int64_t first = dMajor > 0 ? lo - major0 : major0 - hi + 1;
    int64_t last = dMajor > 0 ? hi - major0 : major0 - lo + 1;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, n);
    for (int64_t k = first; k < last; ++k) {
        const int64_t major = dMajor > 0 ? major0 + k : major0 - k;
        const int64_t minor = minor0 + FloorDiv(__int128(2) * k * dMinor + n, __int128(2) * n);
        if (minor < minorLo || minor >= minorHi)
            continue;
        if (xMajor)
            visit(major, minor);
        else
            visit(minor, major);
    }
}

struct PointD {
    double x;
    double y;
};

// Plots the one-pixel segments of a path with the pen, one pixel at a time
// (so the mix applies to each plotted pixel).
void PlotThinPath(NativeDCRef dc, const std::vector<PointD>& points, bool closed)
{
    const NativeRegionRect surface = NativeDCSurfaceRect(dc);
    const NativePaint& paint = dc->pen->paint;
    const size_t count = points.size();
    const size_t segments = closed ? count : count - 1;
    for (size_t i = 0; i < segments; ++i) {
        const PointD& a = points[i];
        const PointD& b = points[(i + 1) % count];
        WalkLine(int64_t(a.x), int64_t(a.y), int64_t(b.x), int64_t(b.y), surface, [&](int64_t x, int64_t y) {
            if (IsVisiblePixel(dc, int32_t(x), int32_t(y)))
                PaintPixel(dc, paint, int32_t(x), int32_t(y), dc->rop);
        });
    }
}

// --- wide lines: the areas are collected, then marked pixel by pixel ---

class StrokeArea {
public:
    explicit StrokeArea(double halfWidth)
        : fHalf(halfWidth)
    {
    }

    // With includeEnd the segment covers its end's cross-section too.
    void AddSegment(const PointD& a, const PointD& b, bool includeEnd)
    {
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len == 0.0)
            return;
        Segment s{a, b, (b.x - a.x) / len, (b.y - a.y) / len, 0.0, 0.0, len, includeEnd};
        s.nx = -s.uy;
        s.ny = s.ux;
        if (s.ny < 0.0 || (s.ny == 0.0 && s.nx < 0.0)) {
            s.nx = -s.nx;
            s.ny = -s.ny;
        }
        fSegments.push_back(s);
        for (double side : {-fHalf, fHalf}) {
            Extend(a.x + s.nx * side, a.y + s.ny * side);
            Extend(b.x + s.nx * side, b.y + s.ny * side);
        }
    }

    void AddDisc(const PointD& centre)
    {
        fDiscs.push_back(centre);
        Extend(centre.x - fHalf, centre.y - fHalf);
        Extend(centre.x + fHalf, centre.y + fHalf);
    }

    // The mitred (or bevelled) join at v between the directions in and out.
    void AddJoin(const PointD& v, double inX, double inY, double outX, double outY, NativeLineJoin join)
    {
        const double cross = inX * outY - inY * outX;
        if (std::fabs(cross) < 1e-12)
            return;
        const double side = cross > 0.0 ? -1.0 : 1.0;   // the outer side of the turn
        const double n1x = -inY * side;
        const double n1y = inX * side;
        const double n2x = -outY * side;
        const double n2y = outX * side;
        std::vector<PointD> polygon{v, {v.x + n1x * fHalf, v.y + n1y * fHalf}};
        const double dot = n1x * n2x + n1y * n2y;
        if (join == NativeLineJoin::kMiter && 1.0 + dot > 1e-12) {
            const double ratio = std::sqrt(2.0 / (1.0 + dot));   // mitre distance / half width
            if (ratio <= kMiterLimit) {
                const double scale = fHalf / (1.0 + dot);
                polygon.push_back({v.x + (n1x + n2x) * scale, v.y + (n1y + n2y) * scale});
            }
        }
        polygon.push_back({v.x + n2x * fHalf, v.y + n2y * fHalf});
        for (const PointD& p : polygon)
            Extend(p.x, p.y);
        fJoins.push_back(std::move(polygon));
    }

    // The marked pixels within limit as a region; null when memory is short.
    RegionPtr Build(const NativeRegionRect& limit) const
    {
        if (fSegments.empty() && fDiscs.empty() && fJoins.empty())
            return RegionPtr(NativeRegionCreateEmpty());
        const int64_t left = std::max<int64_t>(limit.left, int64_t(std::floor(fMinX)));
        const int64_t top = std::max<int64_t>(limit.top, int64_t(std::floor(fMinY)));
        const int64_t right = std::min<int64_t>(limit.right, int64_t(std::floor(fMaxX)) + 1);
        const int64_t bottom = std::min<int64_t>(limit.bottom, int64_t(std::floor(fMaxY)) + 1);
        if (left >= right || top >= bottom)
            return RegionPtr(NativeRegionCreateEmpty());
        const int64_t width = right - left;
        std::vector<uint8_t> mask;
        try {
            mask.assign(size_t(width * (bottom - top)), 0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        auto mark = [&](double minX, double minY, double maxX, double maxY, auto&& inside) {
            const int64_t x0 = std::max<int64_t>(left, int64_t(std::ceil(minX)));
            const int64_t y0 = std::max<int64_t>(top, int64_t(std::ceil(minY)));
            const int64_t x1 = std::min<int64_t>(right - 1, int64_t(std::floor(maxX)));
            const int64_t y1 = std::min<int64_t>(bottom - 1, int64_t(std::floor(maxY)));
            for (int64_t y = y0; y <= y1; ++y)
                for (int64_t x = x0; x <= x1; ++x)
                    if (inside(double(x), double(y)))
                        mask[size_t((y - top) * width + (x - left))] = 1;
        };
        for (const Segment& s : fSegments) {
            double minX = std::min(s.a.x, s.b.x) - fHalf;
            double maxX = std::max(s.a.x, s.b.x) + fHalf;
            double minY = std::min(s.a.y, s.b.y) - fHalf;
            double maxY = std::max(s.a.y, s.b.y) + fHalf;
            mark(minX, minY, maxX, maxY, [&](double x, double y) {
                const double cx = x - s.a.x;
                const double cy = y - s.a.y;
                const double t = cx * s.ux + cy * s.uy;
                const double d = (cx + kNudgeX) * s.nx + (cy + kNudgeY) * s.ny;
                return t >= 0.0 && (s.includeEnd ? t <= s.len : t < s.len) && d >= -fHalf && d <= fHalf;
            });
        }
        for (const PointD& c : fDiscs) {
            mark(c.x - fHalf, c.y - fHalf, c.x + fHalf, c.y + fHalf, [&](double x, double y) {
                return std::hypot(x + kNudgeX - c.x, y + kNudgeY - c.y) <= fHalf;
            });
        }
        for (const std::vector<PointD>& polygon : fJoins) {
            double minX = polygon[0].x, maxX = minX, minY = polygon[0].y, maxY = minY;
            double area = 0.0;
            for (size_t i = 0; i < polygon.size(); ++i) {
                const PointD& p = polygon[i];
                const PointD& q = polygon[(i + 1) % polygon.size()];
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
                area += p.x * q.y - q.x * p.y;
            }
            const double orientation = area >= 0.0 ? 1.0 : -1.0;
            mark(minX, minY, maxX, maxY, [&](double x, double y) {
                x += kNudgeX;
                y += kNudgeY;
                for (size_t i = 0; i < polygon.size(); ++i) {
                    const PointD& p = polygon[i];
                    const PointD& q = polygon[(i + 1) % polygon.size()];
                    if (((q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x)) * orientation < 0.0)
                        return false;
                }
                return true;
            });
        }
        std::vector<NativeRegionRect> rects;
        for (int64_t y = top; y < bottom; ++y) {
            const uint8_t* row = mask.data() + size_t((y - top) * width);
            int64_t x = 0;
            while (x < width) {
                if (row[x] == 0) {
                    ++x;
                    continue;
                }
                int64_t end = x;
                while (end < width && row[end] != 0)
                    ++end;
                rects.push_back({int32_t(left + x), int32_t(y), int32_t(left + end), int32_t(y + 1)});
                x = end;
            }
        }
        return RegionPtr(NativeRegionCreateFromRects(rects.data(), int32_t(rects.size())));
    }

private:
    struct Segment {
        PointD a;
        PointD b;
        double ux;
        double uy;
        double nx;
        double ny;
        double len;
        bool includeEnd;
    };

    void Extend(double x, double y)
    {
        fMinX = std::min(fMinX, x);
        fMaxX = std::max(fMaxX, x);
        fMinY = std::min(fMinY, y);
        fMaxY = std::max(fMaxY, y);
    }

    double fHalf;
    double fMinX = HUGE_VAL;
    double fMinY = HUGE_VAL;
    double fMaxX = -HUGE_VAL;
    double fMaxY = -HUGE_VAL;
    std::vector<Segment> fSegments;
    std::vector<PointD> fDiscs;
    std::vector<std::vector<PointD>> fJoins;
};

bool StrokeWidePath(NativeDCRef dc, std::vector<PointD> points, bool closed)
{
    const NativePen& pen = *dc->pen;
    // Repeated points make no segment and no join.
    points.erase(std::unique(points.begin(), points.end(),
                     [](const PointD& a, const PointD& b) { return a.x == b.x && a.y == b.y; }),
        points.end());
    if (closed && points.size() > 1 && points.front().x == points.back().x && points.front().y == points.back().y)
        points.pop_back();
    StrokeArea area(pen.width / 2.0);
    const size_t count = points.size();
    if (count == 1) {
        if (!closed && pen.cap == NativeLineCap::kRound)
            area.AddDisc(points[0]);
    } else if (count > 1) {
        const size_t segments = closed ? count : count - 1;
        // Joined segments cover their ends; only an open line's last end is left out.
        for (size_t i = 0; i < segments; ++i)
            area.AddSegment(points[i], points[(i + 1) % count], closed || i + 1 < segments);
        auto direction = [&](size_t from, size_t to, double* ux, double* uy) {
            const double len = std::hypot(points[to].x - points[from].x, points[to].y - points[from].y);
            *ux = (points[to].x - points[from].x) / len;
            *uy = (points[to].y - points[from].y) / len;
        };
        const size_t firstJoin = closed ? 0 : 1;
        const size_t lastJoin = closed ? count : count - 1;
        for (size_t i = firstJoin; i < lastJoin; ++i) {
            const size_t previous = (i + count - 1) % count;
            const size_t next = (i + 1) % count;
            double inX = 0, inY = 0, outX = 0, outY = 0;
            direction(previous, i, &inX, &inY);
            direction(i, next, &outX, &outY);
            area.AddJoin(points[i], inX, inY, outX, outY, pen.join);
        }
        if (!closed && pen.cap == NativeLineCap::kRound) {
            area.AddDisc(points.front());
            area.AddDisc(points.back());
        }
    }
    RegionPtr region = area.Build(NativeDCSurfaceRect(dc));
    return region != nullptr && PaintDeviceRegion(dc, region.get(), pen.paint, dc->rop);
}

// Draws the path (logical points) with the selected pen.
bool StrokePath(NativeDCRef dc, const NativeRegionPoint* points, int32_t count, bool closed)
{
    if (dc->bitmap == nullptr || dc->pen == nullptr || dc->pen->paint.kind == NativePaintKind::kNone)
        return dc->bitmap != nullptr;
    std::vector<PointD> device;
    device.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        device.push_back({double(int64_t(points[i].x) + dc->originX), double(int64_t(points[i].y) + dc->originY)});
    if (dc->pen->width <= 1) {
        if (device.size() >= 2)
            PlotThinPath(dc, device, closed);
        return true;
    }
    return StrokeWidePath(dc, std::move(device), closed);
}

// --- figures ---

struct Box {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

bool PenIsNull(NativeDCRef dc)
{
    return dc->pen == nullptr || dc->pen->paint.kind == NativePaintKind::kNone;
}

// The figure's box with its corners in order, one pixel smaller on the
// right and bottom under the null pen; false beyond the size limit.
bool FigureBox(bool nullPen, int32_t left, int32_t top, int32_t right, int32_t bottom, Box* box)
{
    int64_t l = std::min(left, right);
    int64_t r = std::max(left, right);
    int64_t t = std::min(top, bottom);
    int64_t b = std::max(top, bottom);
    if (r - l > kNativeDCMaxFigureSize || b - t > kNativeDCMaxFigureSize)
        return false;
    if (nullPen) {
        r = std::max(l, r - 1);
        b = std::max(t, b - 1);
    }
    *box = Box{int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
    return true;
}

// The part of the region (logical) that can matter for drawing: within the
// visible area's bounds grown by margin pixels. Null when nothing can be
// drawn or memory is short.
RegionPtr RelevantPart(NativeDCRef dc, NativeRegionRef region, int32_t margin)
{
    RegionPtr visible = VisibleRegion(dc);
    if (visible == nullptr)
        return nullptr;
    const NativeRegionRect b = NativeRegionBounds(visible.get());
    const int64_t left = int64_t(b.left) - dc->originX - margin;
    const int64_t top = int64_t(b.top) - dc->originY - margin;
    const int64_t right = int64_t(b.right) - dc->originX + margin;
    const int64_t bottom = int64_t(b.bottom) - dc->originY + margin;
    auto clamp = [](int64_t v) {
        return int32_t(std::clamp<int64_t>(v, -kNativeRegionCoordinateLimit, kNativeRegionCoordinateLimit));
    };
    RegionPtr part(NativeRegionCreateRect(clamp(left), clamp(top), clamp(right), clamp(bottom)));
    if (part == nullptr || !NativeRegionCombine(part.get(), part.get(), region, NativeRegionMode::kAnd))
        return nullptr;
    return part;
}

int32_t OutlineMargin(NativeDCRef dc)
{
    return PenIsNull(dc) ? 0 : dc->pen->width + 1;
}

// Outlines the figure (logical pixels) with the pen and fills the rest with
// the brush. Only the part near the visible area is worked on: the outline
// of a pixel depends on the pixels within the pen's width of it.
bool DrawFigureRegion(NativeDCRef dc, NativeRegionRef whole)
{
    if (whole == nullptr)
        return false;
    RegionPtr figure = RelevantPart(dc, whole, OutlineMargin(dc));
    if (figure == nullptr)
        return false;
    const NativePaint& brush = dc->brush != nullptr ? dc->brush->paint : NativePaint();
    if (PenIsNull(dc))
        return PaintLogicalRegion(dc, figure.get(), brush, dc->rop);
    RegionPtr inner;
    RegionPtr frame = FrameOfRegion(figure.get(), dc->pen->width, dc->pen->width, &inner);
    if (frame == nullptr)
        return false;
    bool done = true;
    if (brush.kind != NativePaintKind::kNone)
        done = PaintLogicalRegion(dc, inner.get(), brush, dc->rop);
    return PaintLogicalRegion(dc, frame.get(), dc->pen->paint, dc->rop) && done;
}

// A rectangle without outline whose visible area is one rectangle: its
// pixels are the box (clamped to the region coordinate limit, as a region
// of it would be), moved to the device and cut to that area, painted row by
// row with the paint without building a region. True when the figure is
// drawn so; false, having drawn nothing, when the case does not apply (a
// clip of several rectangles, or a visible area so far from the origin that
// the region path would clamp it): the region path then draws the figure.
bool FillPlainBox(NativeDCRef dc, const Box& box, const NativePaint& paint)
{
    NativeRegionRect visible;
    if (!VisibleRect(dc, &visible))
        return false;
    const int64_t limit = kNativeRegionCoordinateLimit;
    const int64_t ox = dc->originX;
    const int64_t oy = dc->originY;
    const auto outside = [&](int64_t v) { return v < -limit || v > limit; };
    if (outside(visible.left - ox) || outside(visible.right - ox) || outside(visible.top - oy)
        || outside(visible.bottom - oy))
        return false;
    const auto clamp = [&](int32_t v) { return std::clamp<int64_t>(v, -limit, limit); };
    NativeRegionRect rect;
    rect.left = int32_t(std::max<int64_t>(visible.left, clamp(box.left) + ox));
    rect.top = int32_t(std::max<int64_t>(visible.top, clamp(box.top) + oy));
    rect.right = int32_t(std::min<int64_t>(visible.right, clamp(box.right) + ox));
    rect.bottom = int32_t(std::min<int64_t>(visible.bottom, clamp(box.bottom) + oy));
    if (paint.kind != NativePaintKind::kNone)
        PaintDeviceRect(dc, rect, paint, dc->rop);
    return true;
}

// Draws the figure that figureOf builds (a region) for the box.
template <typename FigureOf>
bool DrawBoxFigure(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom, FigureOf&& figureOf)
{
    Box box;
    if (dc == nullptr || !FigureBox(PenIsNull(dc), left, top, right, bottom, &box))
        return false;
    RegionPtr figure(figureOf(box));
    return DrawFigureRegion(dc, figure.get());
}

// The pixels of the region whose centres pass the test (in doubled
// coordinates: the centre of pixel (x, y) is (2x + 1, 2y + 1)).
template <typename Test>
RegionPtr FilterRegion(NativeRegionRef region, Test&& test)
{
    std::vector<NativeRegionRect> kept;
    for (const NativeRegionRect& r : RectsOf(region)) {
        for (int32_t y = r.top; y < r.bottom; ++y) {
            int32_t runStart = INT32_MIN;
            for (int32_t x = r.left; x <= r.right; ++x) {
                const bool in = x < r.right && test(2.0 * x + 1.0, 2.0 * y + 1.0);
                if (in && runStart == INT32_MIN)
                    runStart = x;
                if (!in && runStart != INT32_MIN) {
                    kept.push_back({runStart, y, x, y + 1});
                    runStart = INT32_MIN;
                }
            }
        }
    }
    return RegionPtr(NativeRegionCreateFromRects(kept.data(), int32_t(kept.size())));
}

enum class ArcKind {
    kArc,
    kPie,
    kChord,
};

constexpr double kTwoPi = 6.283185307179586;

// Counter-clockwise angle on the screen (y downward) of a doubled vector.
double ScreenAngle(double dx, double dy)
{
    return (dx == 0.0 && dy == 0.0) ? 0.0 : std::atan2(-dy, dx);
}

double CounterClockwiseFrom(double start, double angle)
{
    double d = std::fmod(angle - start, kTwoPi);
    return d < 0.0 ? d + kTwoPi : d;
}

bool DrawArcFigure(NativeDCRef dc, ArcKind kind, int32_t left, int32_t top, int32_t right, int32_t bottom,
    int32_t startX, int32_t startY, int32_t endX, int32_t endY)
{
    if (dc == nullptr || dc->bitmap == nullptr)
        return false;
    if (kind == ArcKind::kArc && PenIsNull(dc))
        return true;
    Box box;
    if (!FigureBox(PenIsNull(dc), left, top, right, bottom, &box))
        return false;
    RegionPtr ellipse(NativeRegionCreateEllipse(box.left, box.top, box.right, box.bottom));
    if (ellipse == nullptr)
        return false;
    RegionPtr base;
    if (kind == ArcKind::kArc)
        base = FrameOfRegion(ellipse.get(), dc->pen->width, dc->pen->width);
    else
        base = std::move(ellipse);
    if (base == nullptr)
        return false;
    // Only the part near the visible area is tested pixel by pixel.
    RegionPtr part = RelevantPart(dc, base.get(), kind == ArcKind::kArc ? 0 : OutlineMargin(dc));
    if (part == nullptr)
        return false;
    // Doubled coordinates: the centre, the radials and the semi-axes.
    const double cx = double(box.left) + double(box.right);
    const double cy = double(box.top) + double(box.bottom);
    const double sx = 2.0 * startX - cx;
    const double sy = 2.0 * startY - cy;
    const double ex = 2.0 * endX - cx;
    const double ey = 2.0 * endY - cy;
    const double startAngle = ScreenAngle(sx, sy);
    const double span = CounterClockwiseFrom(startAngle, ScreenAngle(ex, ey));
    RegionPtr shape;
    if (span == 0.0) {
        shape = std::move(part);
    } else if (kind == ArcKind::kChord) {
        const double a = double(box.right) - double(box.left);
        const double b = double(box.bottom) - double(box.top);
        // Where a radial meets the ellipse (a null radial points at angle 0).
        auto onEllipse = [&](double vx, double vy) {
            if (vx == 0.0 && vy == 0.0)
                vx = 1.0;
            if (a == 0.0 || b == 0.0)
                return PointD{cx, cy};
            const double k = 1.0 / std::sqrt((vx / a) * (vx / a) + (vy / b) * (vy / b));
            return PointD{cx + vx * k, cy + vy * k};
        };
        const PointD from = onEllipse(sx, sy);
        const PointD to = onEllipse(ex, ey);
        shape = FilterRegion(part.get(), [&](double x, double y) {
            return (to.x - from.x) * (y - from.y) - (to.y - from.y) * (x - from.x) >= 0.0;
        });
    } else {
        shape = FilterRegion(part.get(), [&](double x, double y) {
            return CounterClockwiseFrom(startAngle, ScreenAngle(x - cx, y - cy)) <= span;
        });
    }
    if (shape == nullptr)
        return false;
    if (kind == ArcKind::kArc)
        return PaintLogicalRegion(dc, shape.get(), dc->pen->paint, dc->rop);
    return DrawFigureRegion(dc, shape.get());
}

} // namespace

// --- lines ---

void NativeDCMoveTo(NativeDCRef dc, int32_t x, int32_t y, int32_t* oldX, int32_t* oldY)
{
    SetPointPair(dc, &NativeDeviceContext::positionX, &NativeDeviceContext::positionY, x, y, oldX, oldY);
}

void NativeDCGetCurrentPosition(NativeDCRef dc, int32_t* x, int32_t* y)
{
    GetPointPair(dc, &NativeDeviceContext::positionX, &NativeDeviceContext::positionY, x, y);
}

bool NativeDCLineTo(NativeDCRef dc, int32_t x, int32_t y)
{
    if (dc == nullptr)
        return false;
    const NativeRegionPoint points[2] = {{dc->positionX, dc->positionY}, {x, y}};
    dc->positionX = x;
    dc->positionY = y;
    return StrokePath(dc, points, 2, false);
}

bool NativeDCPolyline(NativeDCRef dc, const NativeRegionPoint* points, int32_t count)
{
    if (dc == nullptr || points == nullptr || count < 2)
        return false;
    return StrokePath(dc, points, count, false);
}

void NativeDCLinePoints(NativeDCRef dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
    NativeLinePointVisitor visit, void* context)
{
    if (dc == nullptr || visit == nullptr)
        return;
    const NativeRegionRect surface = NativeDCSurfaceRect(dc);
    WalkLine(int64_t(x0) + dc->originX, int64_t(y0) + dc->originY, int64_t(x1) + dc->originX,
        int64_t(y1) + dc->originY, surface, [&](int64_t x, int64_t y) {
            visit(int32_t(x - dc->originX), int32_t(y - dc->originY), context);
        });
}

// --- figures ---

bool NativeDCRectangle(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Box box;
    if (dc != nullptr && PenIsNull(dc) && FigureBox(true, left, top, right, bottom, &box)
        && FillPlainBox(dc, box, dc->brush != nullptr ? dc->brush->paint : NativePaint()))
        return true;
    return DrawBoxFigure(dc, left, top, right, bottom,
        [](const Box& box) { return NativeRegionCreateRect(box.left, box.top, box.right, box.bottom); });
}

bool NativeDCFillRectangle(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
    NativeBrushRef brush)
{
    if (dc == nullptr)
        return false;
    Box box;
    if (FigureBox(true, left, top, right, bottom, &box)
        && FillPlainBox(dc, box, brush != nullptr ? brush->paint : NativePaint()))
        return true;
    // Anything else is drawn as NativeDCRectangle draws it, with the brush
    // and the null pen standing in the DC's slots for the call. They are put
    // there without counting references: the selected objects stay held
    // (even one whose owner deleted it) and return before anything else
    // can see the slots.
    NativeBrushRef selectedBrush = std::exchange(dc->brush, brush);
    NativePenRef selectedPen = std::exchange(dc->pen, NativeStockPen(NativeStockPenKind::kNull));
    const bool drawn = NativeDCRectangle(dc, left, top, right, bottom);
    dc->brush = selectedBrush;
    dc->pen = selectedPen;
    return drawn;
}

bool NativeDCEllipse(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return DrawBoxFigure(dc, left, top, right, bottom,
        [](const Box& box) { return NativeRegionCreateEllipse(box.left, box.top, box.right, box.bottom); });
}

bool NativeDCRoundRect(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
    int32_t cornerWidth, int32_t cornerHeight)
{
    return DrawBoxFigure(dc, left, top, right, bottom, [&](const Box& box) {
        return NativeRegionCreateRoundRect(box.left, box.top, box.right, box.bottom, cornerWidth, cornerHeight);
    });
}

bool NativeDCPolygon(NativeDCRef dc, const NativeRegionPoint* points, int32_t count)
{
    if (dc == nullptr || points == nullptr || count < 2)
        return false;
    int64_t minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (int32_t i = 1; i < count; ++i) {
        minX = std::min<int64_t>(minX, points[i].x);
        maxX = std::max<int64_t>(maxX, points[i].x);
        minY = std::min<int64_t>(minY, points[i].y);
        maxY = std::max<int64_t>(maxY, points[i].y);
    }
    if (maxX - minX > kNativeDCMaxFigureSize || maxY - minY > kNativeDCMaxFigureSize)
        return false;
    bool done = true;
    if (dc->brush != nullptr && dc->brush->paint.kind != NativePaintKind::kNone) {
        RegionPtr figure(NativeRegionCreatePolygon(points, count, dc->fillMode));
        done = figure != nullptr && PaintLogicalRegion(dc, figure.get(), dc->brush->paint, dc->rop);
    }
    return StrokePath(dc, points, count, true) && done;
}

bool NativeDCArc(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
    int32_t startX, int32_t startY, int32_t endX, int32_t endY)
{
    return DrawArcFigure(dc, ArcKind::kArc, left, top, right, bottom, startX, startY, endX, endY);
}

bool NativeDCPie(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
    int32_t startX, int32_t startY, int32_t endX, int32_t endY)
{
    return DrawArcFigure(dc, ArcKind::kPie, left, top, right, bottom, startX, startY, endX, endY);
}

bool NativeDCChord(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
    int32_t startX, int32_t startY, int32_t endX, int32_t endY)
{
    return DrawArcFigure(dc, ArcKind::kChord, left, top, right, bottom, startX, startY, endX, endY);
}

// --- regions ---

bool NativeDCPaintRegion(NativeDCRef dc, NativeRegionRef region)
{
    if (dc == nullptr || dc->brush == nullptr)
        return false;
    return PaintLogicalRegion(dc, region, dc->brush->paint, dc->rop);
}

bool NativeDCFillRegion(NativeDCRef dc, NativeRegionRef region, NativeBrushRef brush)
{
    if (dc == nullptr || brush == nullptr)
        return false;
    return PaintLogicalRegion(dc, region, brush->paint, dc->rop);
}

bool NativeDCFrameRegion(NativeDCRef dc, NativeRegionRef region, NativeBrushRef brush, int32_t width,
    int32_t height)
{
    if (dc == nullptr || region == nullptr || brush == nullptr)
        return false;
    RegionPtr frame = FrameOfRegion(region, width, height);
    return frame != nullptr && PaintLogicalRegion(dc, frame.get(), brush->paint, dc->rop);
}

bool NativeDCInvertRegion(NativeDCRef dc, NativeRegionRef region)
{
    NativePaint any;
    any.kind = NativePaintKind::kSolid;
    return dc != nullptr && PaintLogicalRegion(dc, region, any, NativeRop2::kNot);
}

bool NativeDCInvertRect(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    RegionPtr rect(NativeRegionCreateRect(left, top, right, bottom));
    return rect != nullptr && NativeDCInvertRegion(dc, rect.get());
}

bool NativeDCFloodFill(NativeDCRef dc, int32_t x, int32_t y, NativeColor colour, NativeFloodFill kind)
{
    if (dc == nullptr || dc->brush == nullptr || (kind != NativeFloodFill::kBorder && kind != NativeFloodFill::kSurface))
        return false;
    int32_t startX = 0, startY = 0;
    if (!VisibleDevicePixel(dc, x, y, &startX, &startY))
        return false;
    const NativeBitmap& bitmap = *dc->bitmap;
    const int32_t width = bitmap.width;
    const int32_t height = bitmap.height;
    // 1: visible and not reached yet.
    std::vector<uint8_t> open;
    try {
        open.assign(size_t(width) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    RegionPtr visible = VisibleRegion(dc);
    if (visible == nullptr)
        return false;
    for (const NativeRegionRect& r : RectsOf(visible.get()))
        for (int32_t row = r.top; row < r.bottom; ++row)
            std::fill(open.begin() + size_t(row) * width + r.left, open.begin() + size_t(row) * width + r.right, 1);
    const uint32_t target = NativeColorToPixel(colour) & 0xFFFFFF;
    auto qualifies = [&](int32_t px, int32_t py) {
        const size_t at = size_t(py) * size_t(width) + size_t(px);
        if (open[at] == 0)
            return false;
        const bool same = (bitmap.pixels[at] & 0xFFFFFF) == target;
        return kind == NativeFloodFill::kSurface ? same : !same;
    };
    if (!qualifies(startX, startY))
        return false;
    // Scan-line fill: each seed grows into its whole run, whose rows above
    // and below are searched for new seeds.
    std::vector<NativeRegionRect> runs;
    std::vector<std::pair<int32_t, int32_t>> seeds{{startX, startY}};
    while (!seeds.empty()) {
        auto [sx, sy] = seeds.back();
        seeds.pop_back();
        if (!qualifies(sx, sy))
            continue;
        int32_t l = sx;
        int32_t r = sx + 1;
        while (l > 0 && qualifies(l - 1, sy))
            --l;
        while (r < width && qualifies(r, sy))
            ++r;
        for (int32_t px = l; px < r; ++px)
            open[size_t(sy) * width + px] = 0;
        runs.push_back({l, sy, r, sy + 1});
        for (int32_t ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= height)
                continue;
            bool inRun = false;
            for (int32_t px = l; px < r; ++px) {
                const bool q = qualifies(px, ny);
                if (q && !inRun)
                    seeds.push_back({px, ny});
                inRun = q;
            }
        }
    }
    RegionPtr area(NativeRegionCreateFromRects(runs.data(), int32_t(runs.size())));
    return area != nullptr && PaintDeviceRegion(dc, area.get(), dc->brush->paint, dc->rop);
}
