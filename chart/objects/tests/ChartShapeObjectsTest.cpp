// Polygons, lines and arcs: arrowheads whose slanted sides are 10 points
// plus twice the pen, pointing outward at both ends whichever way the line
// runs; an arc mirrored by a negative factor; the arc's path and bounds;
// rotated bounds; and the shapes drawn on an area's page with their pens
// and fills.
#include "chart/objects/ChartShapeObjects.h"

#include "chart/charts/ChartPens.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartSelectionMarks.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/objects/tests/SampleChartPage.h"

#include "framework/graphics/MemoryBitmapDC.h"

#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace plotwell;

namespace {

// Builds lines, arcs, polygons and rectangles in a sample area and checks their geometry, then
// their pixels on a drawn page. Add makes an object and appends it to the area's list; Line and
// Arc fill in its fields and then call RecomputeBounds, which a test must do again after changing
// the geometry itself. Draw renders the page into fBitmap, and At and Pixels read that last
// drawing, so they are of use only after Draw. Points are written y first, with y growing upward,
// so places on the page have a negative y.
class ChartShapeObjectsTest : public testing::Test {
protected:
    void SetUp() override
    {
        PrepareSampleArea(fArea);
        ASSERT_EQ(NewObjectList(0, &fArea.objects), 0);
    }
    // The list holds the objects that Add appended, so the tests dispose none of them one by one.
    void TearDown() override { DisposeObjectList(fArea, &fArea.objects); }

    Handle Add(uint8_t kind)
    {
        Handle object = nullptr;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a handle.
        EXPECT_EQ(NewObject(fArea, kind, &object), 0);
        EXPECT_EQ(AppendObject(fArea, object, fArea.objects), 0);
        return object;
    }
    Handle Line(const DocPoint& a, const DocPoint& b, uint8_t heads)
    {
        Handle line = Add(kObjectLine);
        auto& l = *reinterpret_cast<ChartLineObject*>(*line);
        l.start = a;
        l.end = b;
        l.created = 1;
        l.arrowheads = heads;
        // One point. The arrowhead sides are 10 points plus twice this, which makes the 12 points
        // the tests expect.
        l.pen.width = 1024;
        SetSampleFill(l.pen.fill, 1, 0x00000000u, 10000);
        // Last, since the bounds are worked out from the ends, the arrowheads and the pen set
        // above.
        RecomputeBounds(fArea, line);
        return line;
    }
    Handle Arc(int16_t start, int16_t sweep)
    {
        Handle arc = Add(kObjectArc);
        auto& a = *reinterpret_cast<ChartArcObject*>(*arc);
        // The full ellipse spans 60 to 140 points across and -60 to -100 down; the tests' expected
        // bounds and pixels follow from these numbers.
        a.centreX = 100 * kDocUnitsPerPoint;
        a.centreY = -80 * kDocUnitsPerPoint;
        a.horizontalRadius = 40 * kDocUnitsPerPoint;
        a.verticalRadius = 20 * kDocUnitsPerPoint;
        // Degrees, counter-clockwise from the right-hand side: 0 with a sweep of 90 is the upper
        // right quarter.
        a.startAngle = start;
        a.arcAngle = sweep;
        SetSampleFill(a.fill, 1, 0xFF000000u, 10000);
        SetSampleFill(a.pen.fill, 1, 0x00000000u, 10000);
        a.pen.width = 1024;
        RecomputeBounds(fArea, arc);
        return arc;
    }
    void Draw()
    {
        // A new white bitmap for each drawing, so nothing of an earlier one remains. A failed
        // ASSERT here leaves only Draw; the calling test goes on.
        fBitmap.Release();
        ASSERT_TRUE(fBitmap.Create(400, 300, /*white=*/true));
        // Has to be a named local: it lives until the end of the function and so spans the
        // drawing.
        ChartCanvas canvas(&fArea, fArea.formRect, fBitmap.DC());
        DrawAreaPage(fArea);
    }
    uint32_t At(const DocPoint& p) const
    {
        const Point pixel = DocPointToPort(fArea, p);
        // The mask drops the top byte and leaves red, green, blue: 0xFF0000 is red.
        return NativeBitmapGetPixel(fBitmap.Bitmap(), pixel.h, pixel.v) & 0xFFFFFF;
    }

    ChartArea fArea;
    MemoryBitmapDC fBitmap;
};

double Distance(const DocPoint& a, const DocPoint& b)
{
    // Made double before the subtraction, so neither the difference nor its square can overflow an
    // integer.
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

TEST_F(ChartShapeObjectsTest, ArrowheadsAreTwelvePointsLongAndPointOutwardEitherWay)
{
    for (const bool leftward : { false, true }) {
        SCOPED_TRACE(leftward ? "right to left" : "left to right");
        // The points are y first, so these lines lie flat and differ only in which end is on the
        // left.
        const DocPoint a = { 0, leftward ? 200 * kDocUnitsPerPoint : 0 };
        const DocPoint b = { 0, leftward ? 0 : 200 * kDocUnitsPerPoint };
        // The head belongs to the point given first; the second only gives the direction the line
        // comes from.
        const Arrowhead first = ArrowheadAt(a, b, 1024);
        const Arrowhead second = ArrowheadAt(b, a, 1024);
        for (const Arrowhead& head : { first, second }) {
            EXPECT_NEAR(Distance(head.tip, head.wings[0]), 12 * 1024, 2);
            EXPECT_NEAR(Distance(head.tip, head.wings[1]), 12 * 1024, 2);
        }
        // Each base lies inside the line, so each head points out of it.
        const int32_t low = std::min(a.x, b.x);
        const int32_t high = std::max(a.x, b.x);
        for (const Arrowhead& head : { first, second }) {
            EXPECT_GT(head.base.x, low);
            EXPECT_LT(head.base.x, high);
        }
        // The base is where the wings meet the line's axis: each side leaves the tip at 22.5
        // degrees, so the base lies 12288 * cos 22.5, about 11353 units, from the tip.
        EXPECT_NEAR(Distance(first.base, a), 12 * 1024 * std::cos(22.5 * M_PI / 180), 2);
    }
}

TEST_F(ChartShapeObjectsTest, ArcsMirrorAndBoundTheirPath)
{
    Handle arc = Arc(0, 90);
    // The factors have 16 fraction bits, so -0x10000 is -1 across. The quarter from 0 to 90 turns
    // into the one from 90 to 180: the new start is 180 - (0 + 90) = 90, and the sweep stays
    // positive.
    ScaleArc(fArea, 0, 0, -0x10000, 0x10000, arc);
    EXPECT_EQ(reinterpret_cast<ChartArcObject*>(*arc)->startAngle, 90);
    EXPECT_EQ(reinterpret_cast<ChartArcObject*>(*arc)->arcAngle, 90);
    EXPECT_EQ(reinterpret_cast<ChartArcObject*>(*arc)->centreX, -100 * kDocUnitsPerPoint);
    ScaleArc(fArea, 0, 0, 0x10000, -0x10000, arc);
    EXPECT_EQ(reinterpret_cast<ChartArcObject*>(*arc)->startAngle, 180) << "-(90 + 90) mod 360";

    Handle quarter = Arc(0, 90);
    // 48 segments have 49 points; the wedge adds two more, for the way through the centre.
    EXPECT_EQ(ArcPath(quarter, false, false).size(), 49u);
    EXPECT_EQ(ArcPath(quarter, true, false).size(), 51u) << "the wedge closes through the centre";
    EXPECT_EQ(ArcPath(quarter, false, true).size(), 13u) << "12 segments when only drawn";
    const DocRect& b = ObjectOf(quarter)->bounds;
    // The upper right quarter reaches from the centre to one radius right (100 + 40) and one up
    // (-80 + 20), so its box is a quarter of the ellipse's.
    EXPECT_NEAR(b.left, 100 * kDocUnitsPerPoint, 64) << "the centre";
    EXPECT_NEAR(b.right, 140 * kDocUnitsPerPoint, 8);
    EXPECT_NEAR(b.top, -60 * kDocUnitsPerPoint, 8);
    EXPECT_EQ(b.bottom, -80 * kDocUnitsPerPoint);
    Handle oval = Arc(0, 360);
    EXPECT_TRUE(ArcIsOval(oval));
    EXPECT_EQ(ArcPath(oval, true, false).size(), 49u) << "a full oval has no wedge";

    // A line turned by 90 degrees about its centre stands upright.
    Handle line = Line({ 0, 0 }, { 0, 100 * kDocUnitsPerPoint }, kArrowNone);
    // Set without RecomputeBounds: GetObjectBounds has to apply the angle by itself. The height is
    // top minus bottom because y grows upward.
    ObjectOf(line)->angle = 90;
    DocRect turned{};
    ASSERT_TRUE(GetObjectBounds(fArea, line, &turned));
    EXPECT_NEAR(turned.right - turned.left, 0, 64);
    EXPECT_NEAR(turned.top - turned.bottom, 100 * kDocUnitsPerPoint, 128);
}

TEST_F(ChartShapeObjectsTest, ShapesDrawWithTheirPensAndFills)
{
    Handle oval = Arc(0, 360);
    Handle wedge = Arc(0, 90);
    // Arc has already worked out bounds for x = 100, so the move to 250 needs them recomputed.
    reinterpret_cast<ChartArcObject*>(*wedge)->centreX = 250 * kDocUnitsPerPoint;
    RecomputeBounds(fArea, wedge);
    Handle line = Line({ -200 * kDocUnitsPerPoint, 20 * kDocUnitsPerPoint }, { -200 * kDocUnitsPerPoint, 200 * kDocUnitsPerPoint },
        kArrowBoth);
    Handle polygon = Add(kObjectPolygon);
    auto& p = *reinterpret_cast<ChartPolygonObject*>(*polygon);
    ASSERT_EQ(NewPointList(0, &p.points), 0);
    for (const DocPoint point : { DocPoint{ -120 * kDocUnitsPerPoint, 250 * kDocUnitsPerPoint },
             DocPoint{ -120 * kDocUnitsPerPoint, 330 * kDocUnitsPerPoint },
             DocPoint{ -180 * kDocUnitsPerPoint, 290 * kDocUnitsPerPoint } })
        ASSERT_EQ(AppendPoint(point, p.points), 0);
    p.header.flags = kObjectClosedPolygon;
    SetSampleFill(p.fill, 1, 0x00FF0000u, 10000);   // green
    SetSampleFill(p.pen.fill, 1, 0x00000000u, 10000);
    p.pen.width = 1024;
    RecomputeBounds(fArea, polygon);
    Draw();
    const int32_t pt = kDocUnitsPerPoint;
    EXPECT_EQ(At({ -80 * pt, 100 * pt }), 0xFF0000u) << "the oval's fill";
    // The oval's rightmost point, 100 + 40, lies in the middle of its frame.
    EXPECT_EQ(At({ -80 * pt, 140 * pt }), 0x000000u) << "its frame";
    // 10 points right of and above the wedge's centre: (10/40)² + (10/20)² is about 0.31, below 1
    // and so inside. The next point lies as far below the centre, where the quarter has no part.
    EXPECT_EQ(At({ -70 * pt, 260 * pt }), 0xFF0000u) << "inside the quarter wedge";
    EXPECT_EQ(At({ -90 * pt, 260 * pt }), 0xFFFFFFu) << "below it, outside";
    EXPECT_EQ(At({ -200 * pt, 100 * pt }), 0x000000u) << "the line";
    // 8 points in from the tip at x = 20 the head is 8 * tan 22.5, about 3.3 points, to either
    // side: 2 points off the line is inside, 6 is outside.
    EXPECT_EQ(At({ -202 * pt, 28 * pt }), 0x000000u) << "inside its arrowhead";
    EXPECT_EQ(At({ -206 * pt, 28 * pt }), 0xFFFFFFu) << "beside it";
    EXPECT_EQ(At({ -140 * pt, 290 * pt }), 0x00FF00u) << "the polygon's fill";
    // Outlines only: no fill, black frames.
    fArea.outlineCounter = -1;
    // The bitmap is new and white, so white in the oval's middle means that no fill was drawn this
    // time.
    Draw();
    EXPECT_EQ(At({ -80 * pt, 100 * pt }), 0xFFFFFFu);
    EXPECT_EQ(At({ -80 * pt, 140 * pt }), 0x000000u);
    (void)oval;
    (void)line;
}

// Every pixel of the bitmap.
std::vector<uint32_t> Pixels(const MemoryBitmapDC& bitmap)
{
    std::vector<uint32_t> pixels;
    // Row by row, the pixel (h, v) at v * 400 + h; the sizes must stay those that Draw creates.
    for (int32_t v = 0; v < 300; ++v)
        for (int32_t h = 0; h < 400; ++h)
            pixels.push_back(NativeBitmapGetPixel(bitmap.Bitmap(), h, v) & 0xFFFFFF);
    return pixels;
}

TEST_F(ChartShapeObjectsTest, SelectedShapesShowHandlesWhereTheyLieAndGhostsTakeThemselvesAway)
{
    const int32_t pt = kDocUnitsPerPoint;
    Handle rectangle = Add(kObjectRectangle);
    ObjectOf(rectangle)->bounds = { -20 * pt, 20 * pt, -120 * pt, 180 * pt };
    Handle turned = Add(kObjectRectangle);
    ObjectOf(turned)->bounds = { -150 * pt, 220 * pt, -250 * pt, 340 * pt };
    ObjectOf(turned)->angle = 30;
    Handle line = Line({ -200 * pt, 20 * pt }, { -260 * pt, 160 * pt }, kArrowNone);
    Handle arc = Arc(0, 90);
    reinterpret_cast<ChartArcObject*>(*arc)->centreX = 280 * pt;
    RecomputeBounds(fArea, arc);
    Handle polygon = Add(kObjectPolygon);
    auto& p = *reinterpret_cast<ChartPolygonObject*>(*polygon);
    ASSERT_EQ(NewPointList(0, &p.points), 0);
    for (const DocPoint point : { DocPoint{ -160 * pt, 40 * pt }, DocPoint{ -150 * pt, 120 * pt },
             DocPoint{ -190 * pt, 90 * pt } })
        ASSERT_EQ(AppendPoint(point, p.points), 0);
    p.header.flags = kObjectClosedPolygon;
    RecomputeBounds(fArea, polygon);
    // The area must be active and accept input before the plain page is drawn, so that the
    // selection is the only difference in the comparisons below.
    fArea.active = 1;
    SetAreaDisplayFlag(fArea, kDisplayAcceptsInput, true);
    Draw();
    const std::vector<uint32_t> plain = Pixels(fBitmap);
    struct Case {
        const char* what;
        Handle object;
        // A line has a handle at each end, the other shapes eight around them.
        int16_t handles;
    };
    for (const Case& c : { Case{ "rectangle", rectangle, 8 }, Case{ "turned rectangle", turned, 8 },
             Case{ "line", line, 2 }, Case{ "arc", arc, 8 }, Case{ "polygon", polygon, 8 } }) {
        SCOPED_TRACE(c.what);
        ObjectOf(c.object)->flags = uint16_t(ObjectOf(c.object)->flags | kObjectSelected);
        Draw();
        const std::vector<uint32_t> marked = Pixels(fBitmap);
        Point points[8];
        ASSERT_EQ(ObjectHandlePoints(fArea, c.object, points), c.handles);
        // Each handle: its 5 by 5 pixels inverted, the pixel beside it not.
        for (int16_t i = 0; i < c.handles; ++i) {
            for (int32_t dv = -2; dv <= 2; ++dv)
                for (int32_t dh = -2; dh <= 2; ++dh) {
                    const size_t at = size_t(points[i].v + dv) * 400 + size_t(points[i].h + dh);
                    // Inverted against the page without a selection, so a handle on white is black
                    // and one on a black frame is white.
                    EXPECT_EQ(marked[at], ~plain[at] & 0xFFFFFF) << "handle " << i << " at " << dh << ", " << dv;
                }
            // The handle reaches 2 pixels to either side of its point, so 3 is the first column
            // outside.
            const size_t beside = size_t(points[i].v) * 400 + size_t(points[i].h + 3);
            EXPECT_EQ(marked[beside], plain[beside]) << "handle " << i;
        }
        if (c.object == line) {
            // The handles come in the line's own order, the start (x = 20) first and the end (y =
            // -260) second.
            EXPECT_EQ(points[0].h, DocXToPixelH(fArea, 20 * pt));
            EXPECT_EQ(points[1].v, DocYToPixelV(fArea, -260 * pt));
        }
        // The outline of a drag (the bounds, or with Option the shape's own
        // outline) drawn twice leaves the page as it was.
        for (const bool own : { false, true }) {
            {
                ChartCanvas canvas(&fArea, fArea.formRect, fBitmap.DC());
                DrawObjectGhost(fArea, c.object, 7, 5, own);
                EXPECT_NE(Pixels(fBitmap), marked) << "the outline shows " << own;
                // The same arguments as before: the second drawing can only undo the first if it
                // covers exactly the same pixels.
                DrawObjectGhost(fArea, c.object, 7, 5, own);
            }
            EXPECT_EQ(Pixels(fBitmap), marked) << "and goes " << own;
        }
        // One object is selected at a time; a mark left over would upset the next comparison with
        // the plain page.
        ObjectOf(c.object)->flags = uint16_t(ObjectOf(c.object)->flags & ~kObjectSelected);
    }
    // An area that is not active shows no handles.
    ObjectOf(rectangle)->flags = uint16_t(ObjectOf(rectangle)->flags | kObjectSelected);
    fArea.active = 0;
    Draw();
    // The rectangle is still selected, so its missing handles are due to the inactive area alone.
    EXPECT_EQ(Pixels(fBitmap), plain);
}

} // namespace
