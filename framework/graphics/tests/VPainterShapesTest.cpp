// Shape drawing on a small bitmap: every shape framed, filled, erased,
// filled-and-framed and inverted, compared with the pixels of the matching
// region; the rectangle edges, the line end rule with device factors, the
// dotted pen, relative lines, regions with the frame brush cache, exclusive
// framing and flood fill.
#include "framework/graphics/VPainter.h"

#include "framework/graphics/VLine.h"
#include "framework/graphics/VOval.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VPolygon.h"
#include "framework/graphics/VRect.h"
#include "framework/graphics/VRegion.h"
#include "framework/graphics/VRoundRect.h"
#include "framework/graphics/tests/PainterTestSupport.h"

namespace {

using namespace paintertest;

// Builds a polygon from its vertices in the order listed. The first vertex is not repeated at the
// end, because the shapes close themselves: FramePolygon also draws the edge from the last point
// back to the first.
VPolygon Polygon(std::initializer_list<std::pair<int32_t, int32_t>> points)
{
    VPolygon polygon;
    for (auto [x, y] : points)
        polygon.AddPoint(x, y);
    return polygon;
}

// --- rectangles ---

TEST_F(PainterTest, FillAndFrameRectanglesCoverTheirBox)
{
    // The guard adds (3, 0) to the box's own corner, so a box given at (1, 1) covers columns 4 to
    // 8 and rows 1 to 4. It lives until the test ends, which is why the frame drawn further down
    // is expected at the same columns.
    VPainterOriginGuard origin(*fPainter, 3, 0);
    fPainter->FillRectXYWH(1, 1, 5, 4);
    VRegion expected(4, 1, 5, 4);
    EXPECT_EQ(Coverage(), RegionPicture(expected.RegionHandle(), 16, 12));
    ExpectPreparedSelections();

    Clear(kWhite);
    fPainter->FrameRectXYWH(1, 1, 5, 4);
    EXPECT_EQ(Picture(10, 6), Lines({
        "..........",
        "....#####.",
        "....#...#.",
        "....#...#.",
        "....#####.",
        "..........",
    }));
    ExpectPreparedSelections();
}

// A plain rectangle's fill hands the brush to the device context with the
// call; a rounded rectangle with no corners selects it and takes the region
// path. Both fill the same pixels, with every pattern and transfer mode,
// moved by the origin and cut by the bitmap's edges and a clip, and leave
// the prepared selections in place.
TEST_F(PainterTest, PlainRectangleFillsMatchCornerlessRoundedOnes)
{
    struct Box {
        int32_t x, y, width, height;
        const char* what;
    };
    // The empty box and the one off the bitmap are here because two drawing paths can easily
    // differ when there is nothing to paint. The loop states no expected picture for a row; it
    // only demands that both paths agree.
    const Box boxes[] = {
        {2, 3, 7, 5, "inside"},
        {-3, -2, 6, 5, "across the top left"},
        {12, 8, 9, 9, "across the bottom right"},
        {0, 0, 16, 12, "the whole bitmap"},
        {4, 4, 0, 3, "no width"},
        {30, 2, 4, 4, "off the bitmap"},
    };
    struct Look {
        int16_t pattern;
        int16_t transfer;
        const char* what;
    };
    const Look looks[] = {
        {kPatternSolid, kTransferCopy, "solid, copy"},
        {kPatternSolid, kTransferXor, "solid, xor"},
        {kPatternGray, kTransferCopy, "gray pattern"},
        {kPatternLightGray, kTransferOr, "light gray pattern, or"},
        {kPatternNone, kTransferCopy, "no pattern"},
    };
    const struct {
        int32_t originX, originY;
        bool clip;
    } settings[] = {{0, 0, false}, {3, -2, false}, {0, 0, true}, {-4, 1, true}};

    // Declaration order matters: the device context comes after the bitmap it draws on and so is
    // destroyed first. The second painter lives in the inner block below, so it detaches while its
    // device context still exists.
    std::unique_ptr<NativeBitmap, void (*)(NativeBitmapRef)> bitmap(NativeBitmapCreate(16, 12), NativeBitmapDelete);
    ASSERT_NE(bitmap, nullptr);
    std::unique_ptr<NativeDeviceContext, void (*)(NativeDCRef)> dc(NativeDCCreateForBitmap(bitmap.get()), NativeDCDelete);
    ASSERT_NE(dc, nullptr);
    NativeBitmapRef otherBitmap = bitmap.get();
    NativeDCRef otherDC = dc.get();
    {
        VPainter rounded(otherDC, /*prepare=*/true);
        NativeRegionPtr clip(NativeRegionCreateRect(1, 2, 13, 10));
        for (const Box& box : boxes) {
            for (const Look& look : looks) {
                for (const auto& setting : settings) {
                    SCOPED_TRACE(testing::Message() << box.what << ", " << look.what << ", origin "
                                                    << setting.originX << ", " << setting.originY
                                                    << (setting.clip ? ", clipped" : ""));
                    // Both bitmaps start white for every combination. The xor and or modes mix
                    // with the pixels already there, so leftovers of the previous round would
                    // change the result.
                    Clear(kWhite);
                    NativeBitmapFill(otherBitmap, NativeColorToPixel(kWhite));
                    // The clip is selected into the device contexts directly, the same region for
                    // both. Passing null takes away the clip a previous setting left, which is
                    // needed because the settings alternate within one pair of painters.
                    for (NativeDCRef dc : {fDC, otherDC})
                        ASSERT_TRUE(NativeDCSelectClipRegion(dc, setting.clip ? clip.get() : nullptr));
                    for (VPainter* painter : {fPainter.get(), &rounded}) {
                        painter->SetFillColor(kRed);
                        painter->SetFillPattern(look.pattern);
                        painter->SetTransferMode(look.transfer);
                    }
                    {
                        // The guards sit in a block of their own so that both origins are back
                        // before the next setting. Otherwise (3, -2) would add up with the origins
                        // that follow.
                        VPainterOriginGuard plainOrigin(*fPainter, setting.originX, setting.originY);
                        VPainterOriginGuard roundedOrigin(rounded, setting.originX, setting.originY);
                        fPainter->FillRectXYWH(box.x, box.y, box.width, box.height);
                        rounded.FillRoundRect(VRoundRect(box.x, box.y, box.width, box.height, 0, 0));
                    }
                    for (int32_t y = 0; y < 12; ++y) {
                        for (int32_t x = 0; x < 16; ++x) {
                            // An ASSERT stops the whole test at the first differing pixel. With
                            // EXPECT a single wrong fill could report up to 16 x 12 = 192
                            // failures, for each of the 120 combinations.
                            ASSERT_EQ(NativeBitmapGetPixel(fBitmap, x, y), NativeBitmapGetPixel(otherBitmap, x, y))
                                << "pixel " << x << ", " << y;
                        }
                    }
                    ExpectPreparedSelections();
                    // The second device context is held to the same standard by comparison: the
                    // brush left selected in it must be the very object left selected in the
                    // fixture's.
                    EXPECT_EQ(NativeDCGetBrush(otherDC), NativeDCGetBrush(fDC));
                }
            }
        }
    }
}

TEST_F(PainterTest, EraseAndFillFrameUseBackFillAndLineColours)
{
    // Three colours in three roles: erasing takes the back colour, the inside of a filled frame
    // the fill colour and its outline the line colour. The last box changes only the line colour,
    // so its blue inside shows that the fill colour is kept.
    fPainter->SetBackColor(kRed);
    fPainter->EraseRect(VRect(1, 1, 3, 2));
    fPainter->SetFillColor(kBlue);
    fPainter->FillFrameRect(VRect(5, 0, 5, 4));
    fPainter->SetLineColor(kRed);
    fPainter->FillFrameRectXYWH(11, 0, 4, 4);
    EXPECT_EQ(Picture(16, 5), Lines({
        ".....#####.rrrr.",
        ".rrr.#bbb#.rbbr.",
        ".rrr.#bbb#.rbbr.",
        ".....#####.rrrr.",
        "................",
    }));
    ExpectPreparedSelections();
}

TEST_F(PainterTest, InvertRectAddsTheOriginButDoesNotScale)
{
    VPainterOriginGuard origin(*fPainter, 1, 1);
    VPainterScaleGuard scale(*fPainter, 2.0, 2.0);
    // The size stays 3 by 2 although the scale is 2, so columns 2 to 4 and rows 2 to 3 change.
    // Scaled, the box would be 6 by 4.
    fPainter->InvertRectXYWH(0, 0, 3, 2);   // origin (2, 2) after the scale
    EXPECT_EQ(Picture(6, 5), Lines({
        "......",
        "......",
        "..###.",
        "..###.",
        "......",
    }));
    // Inverting the same pixels a second time brings white back. A black pixel left over would
    // mean that the two overloads cover different boxes.
    fPainter->InvertRect(VRect(0, 0, 3, 2));
    EXPECT_EQ(Picture().find('#'), std::string::npos);
}

TEST_F(PainterTest, ExclusiveFramesComeAndGo)
{
    // A mode other than the default is set first. If XorFrameRectXYWH put back kTransferCopy
    // instead of the caller's mode, the check below would notice.
    fPainter->SetTransferMode(kTransferOr);
    fPainter->XorFrameRectXYWH(1, 1, 6, 5);
    EXPECT_EQ(fPainter->GetTransferMode(), kTransferOr) << "the mode comes back";
    EXPECT_EQ(At(1, 1), kBlack);
    EXPECT_EQ(At(2, 2), kWhite);
    // Black drawn exclusively turns white into black and black into white, so drawing the same
    // frame twice removes it. Callers rely on this pairing: the second call needs the same box as
    // the first.
    fPainter->XorFrameRectXYWH(1, 1, 6, 5);
    EXPECT_EQ(Picture().find('#'), std::string::npos);

    VRegion region(2, 2, 4, 4);
    fPainter->XorFrameRegion(region);
    EXPECT_EQ(At(2, 2), kBlack);
    fPainter->XorFrameRegion(region);
    EXPECT_EQ(At(2, 2), kWhite);
}

// --- rounded rectangles and ovals ---

TEST_F(PainterTest, RoundRectanglesMatchTheirRegion)
{
    const VRoundRect shape(1, 1, 10, 8, 6, 4);
    // The region built from the shape is the reference for which pixels belong to it, so the test
    // needs no hand-drawn corners.
    VRegion region(shape);
    fPainter->FillRoundRect(shape);
    EXPECT_EQ(Coverage(), RegionPicture(region.RegionHandle(), 16, 12));

    Clear(kWhite);
    fPainter->SetFillColor(kBlue);
    fPainter->FillFrameRoundRect(shape);
    // Coverage shows blue and black alike, so outline and fill together are compared with one
    // region. The two single pixels that follow tell them apart: (5, 4) is inside, (5, 1) is on
    // the top edge.
    EXPECT_EQ(Coverage(), RegionPicture(region.RegionHandle(), 16, 12)) << "outline and fill cover the region";
    EXPECT_EQ(At(5, 4), kBlue);
    EXPECT_EQ(At(5, 1), kBlack);

    // Erasing paints the white back colour, which would not show on a white bitmap. On black, (1,
    // 1) staying black proves that only the rounded shape is erased and not its whole box.
    Clear(kBlack);
    fPainter->EraseRoundRect(shape);
    EXPECT_EQ(At(5, 4), kWhite);
    EXPECT_EQ(At(1, 1), kBlack) << "the cut corner";

    Clear(kWhite);
    fPainter->FrameRoundRect(shape);
    EXPECT_EQ(At(5, 4), kWhite);
    EXPECT_EQ(At(5, 1), kBlack);
    ExpectPreparedSelections();
}

TEST_F(PainterTest, OvalsMatchTheRegionOfTheirBox)
{
    const VOval oval(1, 1, 10, 8);
    // Framed and filled-and-framed: the region of the box.
    VRegion whole(oval);
    fPainter->SetFillColor(kBlue);
    // With an outline the oval reaches the full 10 by 8 box, so it matches the region of that box.
    // The fill without an outline further down does not.
    fPainter->FillFrameOval(oval);
    EXPECT_EQ(Coverage(), RegionPicture(whole.RegionHandle(), 16, 12));
    EXPECT_EQ(At(5, 4), kBlue);

    Clear(kWhite);
    fPainter->FrameOvalXYWH(1, 1, 10, 8);
    EXPECT_EQ(Picture(12, 10), Lines({
        "............",
        "....####....",
        "..##....##..",
        ".#........#.",
        ".#........#.",
        ".#........#.",
        ".#........#.",
        "..##....##..",
        "....####....",
        "............",
    }));

    // Filled alone: without the outline the box is one pixel smaller.
    Clear(kWhite);
    fPainter->FillOvalXYWH(1, 1, 10, 8);
    // The box 10 by 8 at (1, 1) becomes 9 by 7 at the same corner. Anyone placing a plain filled
    // oval next to a framed one has to expect this missing right column and bottom row.
    VRegion smaller(VOval(1, 1, 9, 7));
    EXPECT_EQ(Coverage(), RegionPicture(smaller.RegionHandle(), 16, 12));
    Clear(kBlack);
    fPainter->EraseOval(oval);
    EXPECT_EQ(At(5, 4), kWhite);
    Clear(kWhite);
    fPainter->FillOval(oval);
    EXPECT_EQ(Coverage(), RegionPicture(smaller.RegionHandle(), 16, 12));
    ExpectPreparedSelections();
}

// --- polygons ---

TEST_F(PainterTest, PolygonsMatchTheirRegionAndOutline)
{
    VPolygon triangle = Polygon({{1, 1}, {9, 1}, {1, 9}});
    VRegion region(triangle);
    fPainter->FillPolygon(triangle);
    EXPECT_EQ(Coverage(), RegionPicture(region.RegionHandle(), 16, 12));

    Clear(kWhite);
    fPainter->FramePolygon(triangle);
    // The outline includes the vertices (9, 1) and (1, 9), and the slanted edge takes one pixel a
    // row, from (8, 2) down to (2, 8).
    EXPECT_EQ(Picture(11, 11), Lines({
        "...........",
        ".#########.",
        ".#......#..",
        ".#.....#...",
        ".#....#....",
        ".#...#.....",
        ".#..#......",
        ".#.#.......",
        ".##........",
        ".#.........",
        "...........",
    }));

    Clear(kWhite);
    fPainter->SetFillColor(kBlue);
    fPainter->FillFramePolygon(triangle);
    EXPECT_EQ(At(2, 2), kBlue);
    EXPECT_EQ(At(1, 1), kBlack);

    Clear(kBlack);
    fPainter->ErasePolygon(triangle);
    EXPECT_EQ(At(2, 2), kWhite);

    // On a white bitmap inverting gives black, so the same region picture serves for the inverted
    // polygon as for the filled one.
    Clear(kWhite);
    fPainter->InvertPolygon(triangle);
    EXPECT_EQ(Coverage(), RegionPicture(region.RegionHandle(), 16, 12));
    ExpectPreparedSelections();
}

TEST_F(PainterTest, PolygonsAreMappedVertexByVertexAndLeftUnchanged)
{
    VPolygon square = Polygon({{0, 0}, {3, 0}, {3, 2}, {0, 2}});
    VPainterOriginGuard origin(*fPainter, 1, 1);
    VPainterScaleGuard scale(*fPainter, 2.0, 2.0);   // origin (2, 2), vertices doubled
    // The vertex (3, 2) maps to (3 x 2 + 2, 2 x 2 + 2) = (8, 6). The fill leaves out that right
    // column and bottom row, which gives columns 2 to 7 and rows 2 to 5, the region 6 by 4 below.
    fPainter->FillPolygon(square);
    VRegion expected(2, 2, 6, 4);
    EXPECT_EQ(Coverage(), RegionPicture(expected.RegionHandle(), 16, 12));
    int32_t x = -1, y = -1;
    // Vertices count from 0, so number 1 is (3, 0). Had the painter mapped the caller's polygon in
    // place, x would read 8 here.
    ASSERT_TRUE(square.GetVertex(1, &x, &y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(square.X(), 0);
}

TEST_F(PainterTest, PolygonsOfFewerThanThreeVerticesDrawNothing)
{
    // Two vertices would be enough for a line, yet even framing draws nothing. The selections are
    // checked too, since leaving early must not skip putting them back.
    VPolygon two = Polygon({{1, 1}, {8, 8}});
    fPainter->FramePolygon(two);
    fPainter->FillPolygon(two);
    fPainter->InvertPolygon(two);
    EXPECT_EQ(Picture().find('#'), std::string::npos);
    ExpectPreparedSelections();
}

// --- regions ---

VRegion LShape()
{
    // A column of columns 1 to 4 and rows 1 to 6, joined by a foot that widens rows 4 to 6 to
    // column 8. Each call returns a new region, so a test can move its own copy.
    VRegion region(1, 1, 4, 6);
    region.UnionWithRect(1, 4, 8, 3);
    return region;
}

TEST_F(PainterTest, RegionsAreFilledErasedAndInvertedAtTheOrigin)
{
    VRegion region = LShape();
    VPainterOriginGuard origin(*fPainter, 2, 1);
    fPainter->FillRegion(region);
    VRegion moved = LShape();
    // The origin (2, 1) takes the region's corner (1, 1) to (3, 2). The expected region is moved
    // there by hand, and the one passed to the painter must still answer 1 for X.
    moved.SetPosition(3, 2);
    EXPECT_EQ(Coverage(), RegionPicture(moved.RegionHandle(), 16, 12));
    EXPECT_EQ(region.X(), 1) << "the region itself is not moved";

    fPainter->SetBackColor(kRed);
    fPainter->EraseRegion(region);
    EXPECT_EQ(At(3, 2), kRed);
    Clear(kWhite);
    fPainter->InvertRegion(region);
    EXPECT_EQ(Coverage(), RegionPicture(moved.RegionHandle(), 16, 12));
    ExpectPreparedSelections();
}

TEST_F(PainterTest, ScaledRegionsGrowFromTheirMappedCorner)
{
    VPainterScaleGuard scale(*fPainter, 2.0, 1.0);
    // The corner (1, 1) maps to (2, 1) and the width 2 doubles to 4, while the vertical scale of 1
    // keeps two rows. This gives columns 2 to 5.
    fPainter->FillRegion(VRegion(1, 1, 2, 2));
    EXPECT_EQ(Coverage(8, 4), Lines({
        "........",
        "..####..",
        "..####..",
        "........",
    }));
    // Erasing and inverting do not scale.
    fPainter->SetBackColor(kRed);
    // Unscaled, the erased box is columns 1 and 2, so it overlaps the scaled fill in column 2
    // only. Column 1 turns red although the fill never reached it.
    fPainter->EraseRegion(VRegion(1, 1, 2, 2));
    EXPECT_EQ(Picture(8, 4), Lines({
        "........",
        ".rr###..",
        ".rr###..",
        "........",
    }));
}

TEST_F(PainterTest, FrameRegionUsesTheCachedFrameBrush)
{
    VRegion region = LShape();
    fPainter->FrameRegion(region);
    // The frame lies inside the region and follows its inner corner at row 4, where the column
    // meets the foot.
    EXPECT_EQ(Picture(10, 8), Lines({
        "..........",
        ".####.....",
        ".#..#.....",
        ".#..#.....",
        ".#...####.",
        ".#......#.",
        ".########.",
        "..........",
    }));
    // A new pen colour rebuilds the brush; so does a new pattern.
    fPainter->SetLineColor(kRed);
    // The line colour changed after a frame had already been drawn, so a brush kept from the first
    // call would still paint black here.
    fPainter->FrameRegion(region);
    EXPECT_EQ(At(1, 1), kRed);
    fPainter->SetBackColor(kBlue);
    fPainter->SetLinePattern(kPatternGray);
    fPainter->FrameRegion(region);
    EXPECT_EQ(At(2, 1), kRed) << "row 1 is 0xAA: set bits (columns 0, 2, ...) in the pen colour";
    EXPECT_EQ(At(1, 1), kBlue) << "clear bits in the back colour";
    // A wider pen frames wider.
    Clear(kWhite);
    fPainter->SetLinePattern(kPatternSolid);
    // Confirms that the bitmap is white at (2, 2) before the wider frame is drawn, so the red
    // found there afterwards can only come from the second pixel of width.
    EXPECT_EQ(At(2, 2), kWhite);
    fPainter->SetLineSize(2.0);
    fPainter->FrameRegion(region);
    EXPECT_EQ(At(2, 2), kRed) << "two pixels from the left edge";
    EXPECT_EQ(At(0, 0), kWhite);
}

TEST_F(PainterTest, RegionsFramedWhileScalingDrawNothing)
{
    // The device factors and the scale stack are tried one at a time. The factors go back to 1
    // before the scale is pushed, so each is shown to stop the frame by itself.
    fPainter->SetDeviceScale(2.0, 2.0);
    fPainter->FrameRegion(LShape());
    EXPECT_EQ(Picture().find('#'), std::string::npos);
    fPainter->SetDeviceScale(1.0, 1.0);
    VPainterScaleGuard scale(*fPainter, 1.5, 1.5);
    fPainter->FrameRegion(LShape());
    EXPECT_EQ(Picture().find('#'), std::string::npos);
}

// --- lines ---

TEST_F(PainterTest, LinesEndByTheSystemAndThePenSize)
{
    // Device factors 2, pen size 2: (1, 1)-(3, 1) maps to (2, 2)-(6, 2)
    // and is drawn to (7, 2), the end pixel 6 included.
    fPainter->SetDeviceScale(2.0, 2.0);
    fPainter->SetLineSize(2.0);   // width trunc(2 x 2) = 4
    // The pen of width 4 lies around row 2 and covers rows 0 to 3. Columns run from 2 to 6:
    // without the extension to 7 the last column would be 5.
    fPainter->DrawLine(1, 1, 3, 1);
    EXPECT_EQ(Coverage(9, 5), Lines({
        "..#####..",
        "..#####..",
        "..#####..",
        "..#####..",
        ".........",
    }));
    // Pen size 1 on this system: the end point is left out.
    Clear(kWhite);
    fPainter->SetDeviceScale(1.0, 1.0);
    fPainter->SetLineSize(1.0);
    fPainter->DrawLine(1, 1, 5, 1);
    EXPECT_EQ(Picture(7, 2), Lines({".......", ".####.."}));
    // The Windows 95 family draws the end point as well.
    Clear(kWhite);
    // The line end rule is read when a line is drawn: changing the version code is enough, with no
    // new pen or line setting in between.
    gOSVersionCode = kOSVersionWindows9x;
    fPainter->DrawLine(1, 1, 5, 1);
    // Start and end are the same pixel, so this line shows only because the end point is drawn.
    fPainter->DrawLine(1, 3, 1, 3);   // a point
    // Here dx is 2 and dy is 4, so 2 >= 4 / 2 holds and both ends grow by one, to (10, 6). The
    // line then runs through (7, 1), (8, 2), (8, 3), (9, 4) and (9, 5), with the requested end
    // included.
    fPainter->DrawLine(7, 1, 9, 5);   // steep: y grows, and x as |dx| >= |dy| / 2
    EXPECT_EQ(Picture(11, 7), Lines({
        "...........",
        ".#####.#...",
        "........#..",
        ".#......#..",
        ".........#.",
        ".........#.",
        "...........",
    }));
}

TEST_F(PainterTest, DottedPensPlotEveryPointByTheirPattern)
{
    gOSVersionCode = kOSVersionWindows9x;
    fPainter->SetLinePattern(kPatternGray);
    fPainter->SetBackColor(kRed);
    // Column 8 wraps round to bit 0 and is black again. The dotted pen counts bits from the low
    // end, while pattern brushes take column 0 from the high bit, so the same row byte starts with
    // the other colour there.
    fPainter->DrawLine(0, 0, 8, 0);   // row 0 is 0x55: bit x mod 8 from the low bit
    fPainter->DrawLine(0, 1, 8, 1);   // row 1 is 0xAA
    EXPECT_EQ(Picture(10, 2), Lines({
        "#r#r#r#r#.",
        "r#r#r#r#r.",
    }));
    Clear(kWhite);
    fPainter->SetTransferMode(kTransferOr);
    // In this mode only the set bits are plotted, in the line colour. The gaps keep what was
    // there, so no red appears although the back colour is still red.
    fPainter->DrawLine(0, 0, 8, 0);
    EXPECT_EQ(Picture(10, 1), Lines({"#.#.#.#.#."}));
    Clear(kWhite);
    fPainter->SetTransferMode(5);   // other modes plot nothing
    fPainter->DrawLine(0, 0, 8, 0);
    EXPECT_EQ(Picture(10, 1), Lines({".........."}));
    ExpectPreparedSelections();
}

TEST_F(PainterTest, RelativeLinesStopAtAZeroStep)
{
    // After the start point come pairs of steps: to (10, 0), then to (10, 10). The pair (0, 0)
    // ends the list, so the last step (3, 3) is never drawn; it would have passed through (11,
    // 11).
    fPainter->DrawRelativeLines(0, 0, 10, 0, 0, 10, 0, 0, 3, 3);
    EXPECT_EQ(At(0, 0), kBlack);
    EXPECT_EQ(At(9, 0), kBlack);
    EXPECT_EQ(At(10, 0), kBlack) << "the second segment starts there";
    EXPECT_EQ(At(10, 9), kBlack);
    EXPECT_EQ(At(10, 10), kWhite) << "the last end is left out";
    EXPECT_EQ(At(11, 11), kWhite) << "nothing after the zero step";
    Clear(kWhite);
    fPainter->DrawRelativeLines(1, 1, 3, 0);
    EXPECT_EQ(Picture(5, 2), Lines({".....", ".###."}));
}

TEST_F(PainterTest, LineShapesSegmentsAndTwoLines)
{
    // The points are given from right to left, but the pixel left out is (5, 1), the first one
    // given. The shape is thus drawn from its left end, and the order of its points does not
    // decide which end is missing.
    fPainter->DrawLineShape(VLine(5, 1, 1, 5));   // rises from (1, 5) to (5, 1)
    EXPECT_EQ(Picture(7, 7), Lines({
        ".......",
        ".......",
        "....#..",
        "...#...",
        "..#....",
        ".#.....",
        ".......",
    }));
    Clear(kWhite);
    fPainter->DrawLineShape(VLine(1, 1, 4, 4));
    EXPECT_EQ(At(1, 1), kBlack);
    EXPECT_EQ(At(3, 3), kBlack);
    Clear(kWhite);
    // The steps are relative: from (1, 1) by (4, 0) to (5, 1), then by (0, 3) towards (5, 4),
    // which is left out. DrawTwoLines takes absolute points instead, and draws the same corner
    // further right.
    fPainter->DrawTwoSegments(1, 1, 4, 0, 0, 3);
    fPainter->DrawTwoLines(8, 1, 12, 1, 12, 4);
    EXPECT_EQ(Picture(14, 5), Lines({
        "..............",
        ".#####..#####.",
        ".....#......#.",
        ".....#......#.",
        "..............",
    }));
    fPainter->DrawLineRelative(1, 4, 3, 0);
    EXPECT_EQ(At(3, 4), kBlack);
    EXPECT_EQ(At(4, 4), kWhite);
    ExpectPreparedSelections();
}

// --- flood fill ---

TEST_F(PainterTest, FloodFillFillsTheSurfaceAndRestoresTheFillColour)
{
    fPainter->FrameRectXYWH(1, 1, 6, 5);
    // The black frame holds the fill in: it starts at (3, 3) and spreads over the white pixels
    // joined to it, columns 2 to 5 and rows 2 to 4.
    fPainter->FloodFill(3, 3, kRed);
    EXPECT_EQ(Picture(8, 7), Lines({
        "........",
        ".######.",
        ".#rrrr#.",
        ".#rrrr#.",
        ".#rrrr#.",
        ".######.",
        "........",
    }));
    EXPECT_EQ(fPainter->GetFillColor(), kBlack);
    // The getter alone could be right while the red brush stayed in use, so a pixel outside the
    // frame is filled to show that drawing is back to black as well.
    fPainter->FillRectXYWH(0, 0, 1, 1);
    EXPECT_EQ(At(0, 0), kBlack);
    ExpectPreparedSelections();
}

} // namespace
