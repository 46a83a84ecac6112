/*
 * Works out the points, bounds, scaling and drawing of polygons, lines and arcs. Drawing collects
 * an object's points in document units, installs its rotation in the area just long enough to turn
 * them into port pixels, restores the transform, and then sets pen and fill and draws. ArcPath is
 * the common source for an arc's bounds, its turned bounds and its drawing, except that an
 * unturned oval is drawn from its rectangle. The area's transform and the pen state are shared, so
 * each routine that changes one saves it first and puts it back.
 */
#include "chart/objects/ChartShapeObjects.h"

#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartPens.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartFixed.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace plotwell {

namespace {

// An oval's segments span 360 / 48 = 7.5 degrees each.
constexpr int32_t kArcSegments = 48;
constexpr int32_t kFullTurn = 360;
// The arrowhead's slanted side: 10 points and twice the pen's width.
constexpr int32_t kArrowSide = 10240;
constexpr double kArrowAngle = 22.5 * 3.14159265358979323846 / 180.0;

// The kind is not checked, so the caller must know it. The reference points into the handle's
// block and holds only while that block stays in place.
template <typename T>
T& As(Handle object)
{
    return *reinterpret_cast<T*>(*object);
}

ChartFill FillOf(const uint8_t* bytes)
{
    ChartFill fill;
    fill.kind = bytes[0];
    std::memcpy(&fill.color, bytes + 2, sizeof fill.color);
    std::memcpy(&fill.shade, bytes + 6, sizeof fill.shade);
    // Shade and pattern are both read from byte 6 on, whatever the kind, so the two fields hold
    // overlapping bytes.
    std::memcpy(fill.pattern, bytes + 6, sizeof fill.pattern);
    return fill;
}

ChartPen PenOf(const ChartPenSpec& spec)
{
    ChartPen pen;
    pen.fill = FillOf(spec.fill);
    pen.width = spec.width;
    return pen;
}

bool OutlineMode(const ChartArea& area)
{
    return area.outlineCounter < 0;
}

// The object's pen, or black while the area draws outlines only.
ChartPen ShapePen(const ChartArea& area, const ChartPenSpec& spec)
{
    // Outline mode replaces only the fill; the width stays the object's own. The drawing routines
    // come here in that mode even for an object whose pen has no fill.
    ChartPen pen = PenOf(spec);
    if (OutlineMode(area)) {
        pen.fill = ChartFill{};
        pen.fill.kind = kFillColor;
        pen.fill.color = 0;
        pen.fill.shade = 10000;
    }
    return pen;
}

// A point of the ellipse at an angle in Fixed degrees.
DocPoint ArcPoint(const ChartArcObject& arc, int32_t fixedDegrees)
{
    const int32_t radians = FixDiv(fixedDegrees, 0x00394668);
    // With y pointing up, angles run counter-clockwise from the right: 0 degrees is the right end
    // of the ellipse and 90 its top.
    return { arc.centreY + FracMul(arc.verticalRadius, FracSin(radians)),
        arc.centreX + FracMul(arc.horizontalRadius, FracCos(radians)) };
}

std::vector<Point> ToPort(ChartArea& area, const std::vector<DocPoint>& points)
{
    std::vector<Point> out;
    out.reserve(points.size());
    for (const DocPoint& p : points)
        out.push_back(DocToPort(area, p));
    return out;
}

DocRect BoundsOf(const std::vector<DocPoint>& points)
{
    // The list must not be empty, because the first point starts the rectangle.
    DocRect r{ points[0].y, points[0].x, points[0].y, points[0].x };
    for (const DocPoint& p : points)
        ExtendDocRect(&r, p);
    return r;
}

// The points through the area's transform (the rotation installed),
// without rounding to pixels.
std::vector<DocPoint> Transformed(ChartArea& area, Handle object, const std::vector<DocPoint>& points)
{
    // The rotation goes into the area that all drawing shares, so the old transform must come back
    // before anyone else converts a point.
    const ChartTransform saved = SaveTransform(area);
    ApplyObjectRotation(area, object);
    std::vector<DocPoint> out;
    out.reserve(points.size());
    for (const DocPoint& p : points)
        out.push_back(TransformPoint(area, p));
    RestoreTransform(area, saved);
    return out;
}

std::vector<DocPoint> PolygonPoints(Handle polygon)
{
    std::vector<DocPoint> points;
    Handle list = As<ChartPolygonObject>(polygon).points;
    for (int16_t i = 1; i <= PointCount(list); ++i)
        points.push_back(GetPoint(list, i));
    return points;
}

int32_t Mod360(int32_t a)
{
    // The remainder keeps the sign of the number divided, so a negative one is lifted by a turn:
    // -90 becomes 270.
    a %= kFullTurn;
    return a < 0 ? a + kFullTurn : a;
}

} // namespace

bool ArcIsOval(Handle arc)
{
    // A full turn in either direction counts, whatever the start angle.
    return std::abs(As<ChartArcObject>(arc).arcAngle) == kFullTurn;
}

void ArcEndPoints(Handle arc, DocPoint* start, DocPoint* end)
{
    const ChartArcObject& a = As<ChartArcObject>(arc);
    *start = ArcPoint(a, IntToFixed(a.startAngle));
    *end = ArcPoint(a, IntToFixed(int32_t(a.startAngle) + a.arcAngle));
}

std::vector<DocPoint> ArcPath(Handle arc, bool wedge, bool drawnOnly)
{
    const ChartArcObject& a = As<ChartArcObject>(arc);
    int32_t segments = kArcSegments;
    // The count follows the size of the arc: 90 degrees give 90 x 48 / 360 = 12 segments. An arc
    // of 5 degrees would give 0, and the minimum of 1 keeps the division below possible.
    if (drawnOnly)
        segments = std::max(1, std::abs(int32_t(a.arcAngle)) * kArcSegments / kFullTurn);
    const int32_t from = IntToFixed(int32_t(a.startAngle) + a.arcAngle);
    // The span is held in 64 bits because it is multiplied by up to 48 before the division.
    const int64_t span = int64_t(IntToFixed(a.arcAngle));
    std::vector<DocPoint> points;
    points.reserve(size_t(segments) + 3);
    // Both ends are included, and multiplying before dividing makes the last point fall exactly on
    // the start angle. For start 0 and arc 90 with 48 segments, k = 0 gives 90 degrees, k = 24
    // gives 45 and k = 48 gives 0.
    for (int32_t k = 0; k <= segments; ++k)
        points.push_back(ArcPoint(a, from - int32_t(span * k / segments)));
    // These two points and the one extra end point are the 3 in the reserve above. A full oval
    // gets no centre, which would cut a line into it.
    if (wedge && !ArcIsOval(arc)) {
        points.push_back({ a.centreY, a.centreX });
        points.push_back(points.front());
    }
    return points;
}

void SetArcBounds(ChartArea&, Handle arc)
{
    // The bounds of a partial arc take in its centre, because its fill is a wedge that reaches
    // there.
    ObjectOf(arc)->bounds = BoundsOf(ArcPath(arc, /*wedge=*/!ArcIsOval(arc), /*drawnOnly=*/false));
}

void ScaleArc(ChartArea& area, int32_t ox, int32_t oy, int32_t sx, int32_t sy, Handle arc)
{
    ChartArcObject& a = As<ChartArcObject>(arc);
    // Radii stay positive under a mirroring factor; the mirroring shows in the start angle
    // instead.
    a.verticalRadius = std::abs(FixMul(a.verticalRadius, sy));
    a.horizontalRadius = std::abs(FixMul(a.horizontalRadius, sx));
    a.centreX = ox + FixMul(a.centreX - ox, sx);
    a.centreY = oy + FixMul(a.centreY - oy, sy);
    // Mirrored left to right, an angle a becomes 180 - a, and the old end becomes the new start,
    // so that arcAngle keeps its sign. Start 0 and arc 90 give 540 - 90 = 450, which is 90: the
    // arc now runs from 90 to 180.
    if (sx < 0)
        a.startAngle = int16_t(Mod360(540 - a.startAngle - a.arcAngle));
    // Mirrored top to bottom, an angle a becomes -a, again with the ends exchanged: start 0 and
    // arc 90 give 270. With both factors negative this works on the start already changed above,
    // which makes a half turn.
    if (sy < 0)
        a.startAngle = int16_t(Mod360(-(a.startAngle + a.arcAngle)));
    SetArcBounds(area, arc);
}

bool ShapeRotatedBounds(ChartArea& area, Handle object, DocRect* out)
{
    std::vector<DocPoint> points;
    switch (ObjectOf(object)->kind) {
    case kObjectPolygon: points = PolygonPoints(object); break;
    case kObjectLine: points = { As<ChartLineObject>(object).start, As<ChartLineObject>(object).end }; break;
    case kObjectArc: points = ArcPath(object, !ArcIsOval(object), false); break;
    default: return false;
    }
    // A polygon without points has no bounds, and the caller's rectangle is left as it was.
    if (points.empty())
        return false;
    *out = BoundsOf(Transformed(area, object, points));
    return true;
}

Arrowhead ArrowheadAt(const DocPoint& tip, const DocPoint& other, int32_t penWidth)
{
    const double side = double(kArrowSide) + 2.0 * penWidth;
    const double along = side * std::cos(kArrowAngle);
    const double across = side * std::sin(kArrowAngle);
    // The differences are taken in double, so points far apart cannot overflow.
    const double dx = double(other.x) - tip.x;
    const double dy = double(other.y) - tip.y;
    const double length = std::hypot(dx, dy);
    Arrowhead head{ tip, tip, { tip, tip } };
    // Without a length there is no direction: base and wings all stay on the tip, and the division
    // by zero is avoided.
    if (length == 0)
        return head;
    const double ux = dx / length;
    const double uy = dy / length;
    const auto at = [](double y, double x) { return DocPoint{ int32_t(std::lround(y)), int32_t(std::lround(x)) }; };
    const double bx = tip.x + along * ux;
    const double by = tip.y + along * uy;
    // The wings lie at right angles to the line, on either side of the base. For a tip at 0, 0,
    // the other end to the right and a pen of width 0, the base is at x 9461 and the wings at y
    // 3919 and -3919.
    head.base = at(by, bx);
    head.wings[0] = at(by + across * ux, bx - across * uy);
    head.wings[1] = at(by - across * ux, bx + across * uy);
    return head;
}

void DrawPolygon(ChartArea& area, Handle polygon)
{
    const ChartPolygonObject& p = As<ChartPolygonObject>(polygon);
    const std::vector<DocPoint> points = PolygonPoints(polygon);
    if (points.size() < 2)
        return;
    const bool closed = (p.header.flags & kObjectClosedPolygon) != 0;
    const ChartTransform saved = SaveTransform(area);
    ApplyObjectRotation(area, polygon);
    const std::vector<Point> pixels = ToPort(area, points);
    RestoreTransform(area, saved);
    const ChartPenState pen = SavePenState();
    // The fill comes first so that the frame lies on top of it. An open polygon is filled as well;
    // only its frame stays open.
    if (FillOf(p.fill).kind != 0 && !OutlineMode(area) && SetFillFromSpec(FillOf(p.fill)))
        FillPolygonPoints(pixels.data(), int32_t(pixels.size()));
    if (p.pen.fill[0] != 0 || OutlineMode(area)) {
        (void)SetPenFromSpec(ShapePen(area, p.pen));   // the width comes with the pen
        FramePolygonPoints(pixels.data(), int32_t(pixels.size()), closed);
    }
    RestorePenState(pen);
}

void DrawLine(ChartArea& area, Handle line)
{
    const ChartLineObject& l = As<ChartLineObject>(line);
    if (l.pen.fill[0] == 0 && !OutlineMode(area))
        return;
    const bool heads = l.created == 1;
    const bool atStart = heads && (l.arrowheads == kArrowAtStart || l.arrowheads == kArrowBoth);
    const bool atEnd = heads && (l.arrowheads == kArrowAtEnd || l.arrowheads == kArrowBoth);
    const Arrowhead first = ArrowheadAt(l.start, l.end, l.pen.width);
    const Arrowhead second = ArrowheadAt(l.end, l.start, l.pen.width);
    // At an end with a head the line stops at the base, so that a wide pen does not stick out
    // beside the tip.
    std::vector<DocPoint> points = { atStart ? first.base : l.start, atEnd ? second.base : l.end };
    std::vector<DocPoint> triangles;
    for (const Arrowhead* head : { atStart ? &first : nullptr, atEnd ? &second : nullptr })
        if (head != nullptr)
            triangles.insert(triangles.end(), { head->tip, head->wings[0], head->wings[1] });
    // Line ends and head triangles go through the rotation in one list: places 0 and 1 are the
    // line, and each head takes three more from place 2 on.
    points.insert(points.end(), triangles.begin(), triangles.end());
    const ChartTransform saved = SaveTransform(area);
    ApplyObjectRotation(area, line);
    const std::vector<Point> pixels = ToPort(area, points);
    RestoreTransform(area, saved);
    const ChartPenState state = SavePenState();
    const ChartPen spec = ShapePen(area, l.pen);
    (void)SetPenFromSpec(spec);   // the width comes with the pen
    MoveToCentred(pixels[0].h, pixels[0].v);
    LineToCentred(pixels[1].h, pixels[1].v);
    // With two heads there are 8 points and t takes 2 and 5; without heads there are 2 points and
    // the loop does not run. The heads are filled with the pen's fill, so they match the line.
    for (size_t t = 2; t + 3 <= pixels.size(); t += 3) {
        if (SetFillFromSpec(spec.fill))
            FillPolygonPoints(&pixels[t], 3);
    }
    RestorePenState(state);
}

void DrawArc(ChartArea& area, Handle arc)
{
    const ChartArcObject& a = As<ChartArcObject>(arc);
    const bool oval = ArcIsOval(arc);
    const bool fill = FillOf(a.fill).kind != 0 && !OutlineMode(area);
    const bool frame = a.pen.fill[0] != 0 || OutlineMode(area);
    const ChartPenState state = SavePenState();
    // An oval that is not turned can be drawn from its rectangle; a turned one must follow the
    // path below.
    if (oval && a.header.angle == 0) {
        // The top is the centre plus the radius, as y points up in document units.
        const Rect r = DocRectToPort(area, { a.centreY + a.verticalRadius, a.centreX - a.horizontalRadius,
                                               a.centreY - a.verticalRadius, a.centreX + a.horizontalRadius });
        if (fill && SetFillFromSpec(FillOf(a.fill)))
            FillCurrentOval(r);
        if (frame) {
            (void)SetPenFromSpec(ShapePen(area, a.pen));   // the width comes with the pen
            FrameCurrentOval(r);
        }
        RestorePenState(state);
        return;
    }
    const ChartTransform saved = SaveTransform(area);
    ApplyObjectRotation(area, arc);
    // The fill uses the path closed through the centre, the frame only the curve, so a partial arc
    // shows no lines along its radii.
    const std::vector<Point> wedge = ToPort(area, ArcPath(arc, /*wedge=*/true, /*drawnOnly=*/false));
    const std::vector<Point> path = ToPort(area, ArcPath(arc, /*wedge=*/false, /*drawnOnly=*/false));
    RestoreTransform(area, saved);
    if (fill && SetFillFromSpec(FillOf(a.fill)))
        FillPolygonPoints(wedge.data(), int32_t(wedge.size()));
    if (frame) {
        (void)SetPenFromSpec(ShapePen(area, a.pen));   // the width comes with the pen
        FramePolygonPoints(path.data(), int32_t(path.size()), oval);
    }
    RestorePenState(state);
}

} // namespace plotwell
