// Document geometry: the rounding of units to pixels, the viewport's y flip
// and zoom, the rotation and its inverse, and point lists.
#include "chart/objects/ChartGeometry.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartFixed.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

using namespace plotwell;

namespace {

// Checks the unit, viewport, transform, point-list and rectangle functions against values worked
// out by hand. The tests share one area, which the fixture clears and whose viewport it resets
// before each test, so a zoom, origin, rotation or pen width set in one test does not reach the
// next. Points are written { y, x } and rectangles { top, left, bottom, right }, with 1024 units
// to a pixel at zoom 1 and y growing upward.
class ChartGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fArea = ChartArea{};
        ResetViewport(fArea);
    }
    ChartArea fArea;
};

TEST_F(ChartGeometryTest, DocumentUnitsBecomePixelsAddingAQuarter)
{
    // The quarter is 256 units and the remainder is cut: 768 + 256 = 1024 gives 1, 767 + 256 =
    // 1023 gives 0. Negative lengths mirror positive ones.
    const struct {
        int32_t units, pixels;
    } cases[] = { { 768, 1 }, { 767, 0 }, { -768, -1 }, { 1024, 1 }, { 1792, 2 }, { 1791, 1 }, { 0, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(DocToPixels(c.units), c.pixels) << c.units;
    // 1.5 in 16.16 fixed point; halves round away from zero on both sides.
    EXPECT_EQ(RoundFixedToInt(0x18000), 2);
    EXPECT_EQ(RoundFixedToInt(-0x18000), -2);
    EXPECT_EQ(PixelsToDoc(-3), -3072);
}

TEST_F(ChartGeometryTest, TheViewportFlipsYAndFollowsTheZoom)
{
    SetPixelOrigin(fArea, 10, 200);
    SetDocOrigin(fArea, 0, 0);
    const Point p = DocPointToPort(fArea, { 50 * 1024, 20 * 1024 });   // y 50 pt, x 20 pt
    EXPECT_EQ(p.h, 30);
    // Higher on the page is a smaller v: 200 - 50 = 150.
    EXPECT_EQ(p.v, 150);
    const DocPoint back = PortPointToDoc(fArea, p);
    EXPECT_EQ(back.x, 20 * 1024);
    EXPECT_EQ(back.y, 50 * 1024);

    SetZoom(fArea, 2 * kFixedOne);
    EXPECT_EQ(DocLengthToPixels(fArea, 10 * 1024), 20);
    EXPECT_EQ(PixelLengthToDoc(fArea, 20), 10 * 1024);
    // The zoom scales the distance, not the pixel origin: 10 + 2 * 20 = 50.
    EXPECT_EQ(DocXToPixelH(fArea, 20 * 1024), 50);
    const DocRect rect{ 40 * 1024, 0, 0, 30 * 1024 };
    const Rect atOne = DocRectToPortAtZoom1(fArea, rect);
    EXPECT_EQ(atOne.bottom - atOne.top, 40);
    EXPECT_EQ(atOne.right - atOne.left, 30);
    EXPECT_EQ(fArea.viewport.zoom, 2 * kFixedOne);   // restored
    MultiplyZoom(fArea, kFixedOne / 2);
    EXPECT_EQ(fArea.viewport.zoom, kFixedOne);
    EXPECT_EQ(fArea.viewport.scaleX, 0x400000);
}

TEST_F(ChartGeometryTest, AQuarterTurnIsExactAndItsInverseUndoesIt)
{
    RotateTransform(fArea, 90);
    const ChartTransform& t = fArea.viewport.transform;
    EXPECT_EQ(t.m[0], 0);
    EXPECT_EQ(t.m[1], kFixedOne);
    EXPECT_EQ(t.m[2], -kFixedOne);
    EXPECT_EQ(t.m[3], 0);
    EXPECT_EQ(t.identity, 0);
    // x feeds the new y through m[1], so a positive angle turns counter-clockwise on the y-up
    // page.
    const DocPoint turned = TransformPoint(fArea, { 0, 1024 });   // (x 1024, y 0) turns to (0, 1024)
    EXPECT_EQ(turned.x, 0);
    EXPECT_EQ(turned.y, 1024);

    TranslateTransform(fArea, 5000, -3000);
    ChartTransform inverse{};
    InvertTransform(fArea.viewport.transform, &inverse);
    // TransformPoint uses the area's current transform, so the forward one is saved before the
    // inverse takes its place.
    const ChartTransform forward = SaveTransform(fArea);
    const DocPoint start{ 7 * 1024, 3 * 1024 };
    const DocPoint moved = TransformPoint(fArea, start);
    RestoreTransform(fArea, inverse);
    const DocPoint again = TransformPoint(fArea, moved);
    // Both passes round in fixed point, hence the tolerance of 2 units.
    EXPECT_NEAR(again.x, start.x, 2);
    EXPECT_NEAR(again.y, start.y, 2);
    RestoreTransform(fArea, forward);

    SetIdentityTransform(&fArea.viewport.transform);
    RotateTransform(fArea, 360);
    EXPECT_EQ(fArea.viewport.transform.identity, 1);
}

TEST_F(ChartGeometryTest, PointListsFindTheFirstEqualPointAndBoundThemselves)
{
    Handle list = nullptr;
    ASSERT_EQ(NewPointList(0, &list), 0);
    DocRect bounds{ 1, 2, 3, 4 };
    EXPECT_FALSE(PointListBounds(&bounds, list));
    EXPECT_EQ(bounds.top, 1);   // nothing written for an empty list
    ASSERT_EQ(AppendPoint({ 10, 20 }, list), 0);
    ASSERT_TRUE(PointListBounds(&bounds, list));
    EXPECT_TRUE(EqualDocRects(bounds, { 10, 20, 10, 20 }));
    ASSERT_EQ(AppendPoint({ 5, 7 }, list), 0);
    ASSERT_EQ(AppendPoint({ 10, 20 }, list), 0);
    EXPECT_EQ(PointCount(list), 3);
    // Positions count from 1, which leaves 0 to mean not found.
    EXPECT_EQ(FindPoint({ 10, 20 }, list), 1);
    EXPECT_EQ(FindPoint({ 1, 1 }, list), 0);
    ASSERT_TRUE(PointListBounds(&bounds, list));
    EXPECT_TRUE(EqualDocRects(bounds, { 10, 7, 5, 20 }));
    // The x distance comes first although points store y first: { 5, 7 } becomes { 4, 8 }.
    OffsetPoints(1, -1, list);
    EXPECT_TRUE(EqualDocPoints(GetPoint(list, 2), { 4, 8 }));
    ScalePoints(0, 0, 2 * kFixedOne, kFixedOne, list);
    EXPECT_TRUE(EqualDocPoints(GetPoint(list, 2), { 4, 16 }));
    Handle copy = nullptr;
    ASSERT_EQ(DuplicatePointList(list, &copy), 0);
    EXPECT_EQ(PointCount(copy), 3);
    TbDisposeHandle(copy);
    TbDisposeHandle(list);
    // The variable still holds the disposed handle, so the null below must have been written by
    // this call.
    ASSERT_EQ(DuplicatePointList(nullptr, &copy), 0);
    EXPECT_EQ(copy, nullptr);
}

TEST_F(ChartGeometryTest, RectanglesInsetAndExtendOnTheYUpPage)
{
    DocRect rect{ 100, 0, 0, 100 };
    // 10 applies to left and right, 20 to top and bottom; the top moves down to 80 and the bottom
    // up to 20.
    InsetDocRect(&rect, 10, 20);
    EXPECT_TRUE(EqualDocRects(rect, { 80, 10, 20, 90 }));
    ExtendDocRect(&rect, { 150, -5 });
    EXPECT_TRUE(EqualDocRects(rect, { 150, -5, 20, 90 }));
    SetPenWidth(fArea, 3 * 1024);
    EXPECT_EQ(fArea.viewport.halfPenOffset, 1);
    ForceOnePixelPen(fArea);
    EXPECT_EQ(fArea.viewport.halfPenOffset, 0);
    ReleaseOnePixelPen(fArea);
    EXPECT_EQ(fArea.viewport.halfPenOffset, 1);
}

} // namespace
