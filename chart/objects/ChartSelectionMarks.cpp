/*
 * Inverts port pixels to show selection handles, frames and drag outlines, so that the same
 * drawing done again removes them. MarkSelectedObjects passes each selected object of the area's
 * list to MarkObject, which inverts a handle at every point from ObjectHandlePoints or lets a
 * chart mark its own selected part. DrawObjectGhost reduces an object to lines or a frame and
 * recurses into groups. A pixel inverted twice within one drawing would vanish, so the helpers
 * divide corners, line ends and thin edges among themselves and touch each once.
 */
#include "chart/objects/ChartSelectionMarks.h"

#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartShapeObjects.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace plotwell {

namespace {

constexpr int16_t kHandleBefore = 2;
constexpr int16_t kHandleAfter = 3;
// Text objects with this flag show no handles.
constexpr uint16_t kObjectNoMarks = 1 << 4;
constexpr int16_t kCornerCount = 4;

// The object's four corners in document units, turned with it about the
// centre of its bounds: top-left, top-right, bottom-right, bottom-left.
void TurnedCorners(const ChartObjectHeader& header, DocPoint* corners)
{
    const DocRect& b = header.bounds;
    corners[0] = { b.top, b.left };
    corners[1] = { b.top, b.right };
    corners[2] = { b.bottom, b.right };
    corners[3] = { b.bottom, b.left };
    // An unturned object leaves here with the exact corners of its bounds, without passing through
    // the rotation.
    if (header.angle == 0)
        return;
    // The sum is made in 64 bits, because two large coordinates of the same sign can pass 32 bits
    // before they are halved.
    const int32_t x = int32_t((int64_t(b.left) + b.right) >> 1);
    const int32_t y = int32_t((int64_t(b.top) + b.bottom) >> 1);
    for (int16_t i = 0; i < kCornerCount; ++i)
        corners[i] = RotatePointAbout(corners[i], x, y, header.angle);
}

Point Middle(Point a, Point b)
{
    // The sums are made in int, so two 16-bit coordinates cannot overflow, and the shift rounds
    // down: 10 and 13 give 11.
    return { int16_t((a.v + b.v) >> 1), int16_t((a.h + b.h) >> 1) };
}

bool ChartHasSelectedPart(Handle object)
{
    // A chart object without a chart handle, or with a handle to no block, counts as having no
    // selected part.
    Handle chart = reinterpret_cast<ChartChartObject*>(*object)->chart;
    return chart != nullptr && *chart != nullptr && ChartOf(chart)->selectedKind != 0;
}

} // namespace

void InvertHandle(Point at)
{
    // The right and bottom edges are exclusive, so a point at h 10 covers the columns 8 to 12,
    // with the point in the middle.
    InvertChartRect({ int16_t(at.v - kHandleBefore), int16_t(at.h - kHandleBefore), int16_t(at.v + kHandleAfter),
        int16_t(at.h + kHandleAfter) });
}

void InvertFrame(const Rect& r)
{
    // An empty or reversed rectangle has no frame, and the steps below rely on at least one row
    // and one column.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // Each pixel of the frame once: the top and bottom rows whole, the
    // sides between them.
    InvertChartRect({ r.top, r.left, int16_t(r.top + 1), r.right });
    // In a frame one row high the bottom row is the top row, and inverting it again would wipe it
    // out.
    if (r.bottom - r.top < 2)
        return;
    InvertChartRect({ int16_t(r.bottom - 1), r.left, r.bottom, r.right });
    // With two rows the frame is complete: no row is left between them for the sides.
    if (r.bottom - r.top < 3)
        return;
    InvertChartRect({ int16_t(r.top + 1), r.left, int16_t(r.bottom - 1), int16_t(r.left + 1) });
    // In a frame one column wide the right side is the left side, so it is inverted only from two
    // columns on.
    if (r.right - r.left >= 2)
        InvertChartRect({ int16_t(r.top + 1), int16_t(r.right - 1), int16_t(r.bottom - 1), r.right });
}

void InvertPatternFrame(const Rect& r, const uint8_t* pattern)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const auto dot = [&](int32_t h, int32_t v) {
        // The masks keep the low three bits, so the pattern repeats every 8 pixels, also at
        // negative coordinates, where -1 takes row or column 7. At h 10 the bit tested is 0x80 >>
        // 2, which is 0x20.
        if ((pattern[v & 7] & (0x80 >> (h & 7))) != 0)
            InvertChartRect({ int16_t(v), int16_t(h), int16_t(v + 1), int16_t(h + 1) });
    };
    for (int32_t h = r.left; h < r.right; ++h) {
        dot(h, r.top);
        // A frame one row high gets its dots once, since a second pass over the same row would
        // undo the first.
        if (r.bottom - 1 > r.top)
            dot(h, r.bottom - 1);
    }
    // The corners were done with the rows, so the sides begin below the top row and stop above the
    // bottom one.
    for (int32_t v = r.top + 1; v < r.bottom - 1; ++v) {
        dot(r.left, v);
        if (r.right - 1 > r.left)
            dot(r.right - 1, v);
    }
}

const uint8_t* MarqueePattern(int32_t index)
{
    // Each row is the row above it turned right by one bit, which gives slanting stripes of five
    // pixels on and three off.
    static constexpr uint8_t kPatterns[8][8] = {
        { 0xF8, 0x7C, 0x3E, 0x1F, 0x8F, 0xC7, 0xE3, 0xF1 },
        { 0x7C, 0x3E, 0x1F, 0x8F, 0xC7, 0xE3, 0xF1, 0xF8 },
        { 0x3E, 0x1F, 0x8F, 0xC7, 0xE3, 0xF1, 0xF8, 0x7C },
        { 0x1F, 0x8F, 0xC7, 0xE3, 0xF1, 0xF8, 0x7C, 0x3E },
        { 0x8F, 0xC7, 0xE3, 0xF1, 0xF8, 0x7C, 0x3E, 0x1F },
        { 0xC7, 0xE3, 0xF1, 0xF8, 0x7C, 0x3E, 0x1F, 0x8F },
        { 0xE3, 0xF1, 0xF8, 0x7C, 0x3E, 0x1F, 0x8F, 0xC7 },
        { 0xF1, 0xF8, 0x7C, 0x3E, 0x1F, 0x8F, 0xC7, 0xE3 },
    };
    // The mask wraps the index, so a caller may count on without starting over: 8 gives pattern 0
    // and -1 gives pattern 7.
    return kPatterns[index & 7];
}

void InvertLine(Point from, Point to, bool lastPixel)
{
    // Bresenham's steps, one pixel each, so that no pixel is inverted twice.
    int32_t h = from.h;
    int32_t v = from.v;
    const int32_t dh = std::abs(to.h - from.h);
    // The vertical distance is kept negative so that one error value can be compared with both
    // distances in every direction of the line.
    const int32_t dv = -std::abs(to.v - from.v);
    const int32_t sh = from.h < to.h ? 1 : -1;
    const int32_t sv = from.v < to.v ? 1 : -1;
    int32_t error = dh + dv;
    for (;;) {
        // The end is tested before the step, so a line whose ends are equal inverts one pixel, or
        // none without lastPixel.
        const bool last = h == to.h && v == to.v;
        if (!last || lastPixel)
            InvertChartRect({ int16_t(v), int16_t(h), int16_t(v + 1), int16_t(h + 1) });
        if (last)
            return;
        // Both tests use the error from before this step, so h and v may advance together. From (h
        // 0, v 0) to (2, 1) the error starts at 1: the first step moves both to (1, 1), the second
        // only h to (2, 1).
        const int32_t twice = 2 * error;
        if (twice >= dv) {
            error += dv;
            h += sh;
        }
        if (twice <= dh) {
            error += dh;
            v += sv;
        }
    }
}

// The array must have room for eight points. Only the number of points returned is filled in, and
// a result of 0 leaves the array untouched.
int16_t ObjectHandlePoints(ChartArea& area, Handle object, Point* points)
{
    const ChartObjectHeader& header = *ObjectOf(object);
    if ((header.flags & kObjectHidden) != 0)
        return 0;
    switch (header.kind) {
    case kObjectLine: {
        const auto& line = *reinterpret_cast<const ChartLineObject*>(*object);
        points[0] = DocPointToPort(area, line.start);
        points[1] = DocPointToPort(area, line.end);
        return 2;
    }
    case kObjectChart:
        // No handles here means that MarkObject has to let the chart draw its marks itself.
        if (ChartHasSelectedPart(object))
            return 0;
        break;
    case kObjectText:
        if ((header.flags & kObjectNoMarks) != 0)
            return 0;
        break;
    default: break;
    }
    // The corners are turned in document units first and become pixels afterwards. The middles are
    // then taken between the pixel corners, so they lie on the sides as they appear in the port.
    DocPoint corners[kCornerCount];
    TurnedCorners(header, corners);
    Point c[kCornerCount];
    for (int16_t i = 0; i < kCornerCount; ++i)
        c[i] = DocPointToPort(area, corners[i]);
    // Top-left, top middle, top-right, right middle, bottom-right, bottom
    // middle, bottom-left, left middle.
    points[0] = c[0];
    points[1] = Middle(c[0], c[1]);
    points[2] = c[1];
    points[3] = Middle(c[1], c[2]);
    points[4] = c[2];
    points[5] = Middle(c[2], c[3]);
    points[6] = c[3];
    points[7] = Middle(c[3], c[0]);
    return 8;
}

void MarkObject(ChartArea& area, Handle object)
{
    // The hidden test is repeated here because this branch never reaches ObjectHandlePoints, which
    // makes that test for the other objects.
    if (ObjectOf(object)->kind == kObjectChart && (ObjectOf(object)->flags & kObjectHidden) == 0
        && ChartHasSelectedPart(object)) {
        // The chart marks its selected part itself, at the object's place.
        int16_t dh = 0;
        int16_t dv = 0;
        ChartObjectOffset(area, object, &dh, &dv);
        (void)MarkChartSelectionAt(&area, dh, dv, reinterpret_cast<ChartChartObject*>(*object)->chart);   // a type without marks shows none
        return;
    }
    Point points[8];
    const int16_t count = ObjectHandlePoints(area, object, points);
    for (int16_t i = 0; i < count; ++i)
        InvertHandle(points[i]);
}

bool AreaShowsSelectionMarks(const ChartArea& area)
{
    return area.active != 0 && (area.kind == kAreaEditable || area.kind == kAreaOwnWindow)
        && AreaDisplayFlag(area, kDisplayAcceptsInput);
}

void MarkSelectedObjects(ChartArea& area)
{
    // The same test must give the same answer when marks are drawn and when they are taken away,
    // or they would stay behind on the port.
    if (!AreaShowsSelectionMarks(area))
        return;
    // List places count from 1 and may be empty. Only the page's own entries are looked at, so a
    // selected group is marked by its own bounds and not by its members.
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
        Handle object = HandleListAt(area.objects, i);
        if (object != nullptr && (ObjectOf(object)->flags & kObjectSelected) != 0)
            MarkObject(area, object);
    }
}

void DrawObjectGhost(ChartArea& area, Handle object, int16_t dh, int16_t dv, bool ownOutlines)
{
    const ChartObjectHeader& header = *ObjectOf(object);
    const auto moved = [&](const DocPoint& p) {
        const Point q = DocPointToPort(area, p);
        // The shift is added after the conversion to pixels, so the outline keeps the same pixel
        // shape wherever it is dragged.
        return Point{ int16_t(q.v + dv), int16_t(q.h + dh) };
    };
    // The path through the points (closing it joins the last to the first).
    const auto path = [&](const std::vector<DocPoint>& points, bool closed) {
        if (points.size() < 2)
            return;
        // Each side leaves out its last pixel, which the next side inverts as its first.
        for (size_t i = 1; i < points.size(); ++i)
            InvertLine(moved(points[i - 1]), moved(points[i]), /*lastPixel=*/false);
        // The closing side ends on the first point, already inverted. An open path still lacks its
        // final pixel and gets it as a line of one point. Two points never close, as the way back
        // would erase the only side.
        if (closed && points.size() > 2)
            InvertLine(moved(points.back()), moved(points.front()), /*lastPixel=*/false);
        else
            InvertLine(moved(points.back()), moved(points.back()));
    };
    if (header.kind == kObjectLine) {
        const auto& line = *reinterpret_cast<const ChartLineObject*>(*object);
        InvertLine(moved(line.start), moved(line.end));
        return;
    }
    if (header.kind == kObjectGroup) {
        Handle members = reinterpret_cast<const ChartGroupObject*>(*object)->members;
        // The members move by the same pixels as the group, and groups inside it are followed in
        // turn.
        for (int16_t i = 1; i <= HandleListCount(members); ++i)
            DrawObjectGhost(area, HandleListAt(members, i), dh, dv, ownOutlines);
        return;
    }
    // A turned polygon or arc does not take this way, as its stored points are not turned; it gets
    // the rectangle below.
    if (ownOutlines && header.angle == 0 && header.kind == kObjectPolygon) {
        Handle points = reinterpret_cast<const ChartPolygonObject*>(*object)->points;
        std::vector<DocPoint> list;
        for (int16_t i = 1; i <= PointCount(points); ++i)
            list.push_back(GetPoint(points, i));
        path(list, (header.flags & kObjectClosedPolygon) != 0);
        return;
    }
    if (ownOutlines && header.angle == 0 && header.kind == kObjectArc) {
        const auto& arc = *reinterpret_cast<const ChartArcObject*>(*object);
        std::vector<DocPoint> points = ArcPath(object, /*wedge=*/false, /*drawnOnly=*/false);
        // Neighbouring path points may meet in one pixel: the line between
        // them inverts it once more, so such repeats are left out.
        std::vector<DocPoint> distinct;
        for (const DocPoint& p : points) {
            if (!distinct.empty()) {
                const Point a = moved(distinct.back());
                const Point b = moved(p);
                if (a.h == b.h && a.v == b.v)
                    continue;
            }
            distinct.push_back(p);
        }
        // A full turn ends on the pixel where it began, so the repeated point is dropped and the
        // path is closed instead.
        const bool oval = arc.arcAngle >= 360 || arc.arcAngle <= -360;
        if (oval && distinct.size() > 1) {
            const Point a = moved(distinct.front());
            const Point b = moved(distinct.back());
            if (a.h == b.h && a.v == b.v)
                distinct.pop_back();
        }
        path(distinct, oval);
        return;
    }
    DocPoint corners[kCornerCount];
    TurnedCorners(header, corners);
    // The rectangle starts reversed, at the limits of 16 bits, so that the first corner sets all
    // four edges.
    Rect r = { 32767, 32767, -32768, -32768 };
    for (const DocPoint& corner : corners) {
        const Point p = DocPointToPort(area, corner);
        r = { std::min(r.top, p.v), std::min(r.left, p.h), std::max(r.bottom, p.v), std::max(r.right, p.h) };
    }
    // The corner pixels belong to the frame while its right and bottom edges are exclusive, hence
    // the 1: corners at h 10 and 20 give 10 to 21, and the columns 10 and 20 are inverted.
    InvertFrame({ int16_t(r.top + dv), int16_t(r.left + dh), int16_t(r.bottom + dv + 1), int16_t(r.right + dh + 1) });
}

} // namespace plotwell
