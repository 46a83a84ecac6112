// Device contexts over small bitmaps: every figure, line and region
// operation checked as a text picture of its pixels, the mix modes on known
// pixels, brush and pen patterns at their device phase, clipping and the
// viewport origin, flood fill, copies and the lifetime of selected objects.
#include "platform/native/NativeDC.h"

#include "platform/native/tests/NativeDCTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace nativedctest;

// The bitmap test with pens and brushes made for the test, deleted after it.
class NativeDCTest : public BitmapDCTest {
protected:
    // The fixture owns whatever is in its two lists, and the base class is torn down before they
    // are emptied. A test that deletes a pen or brush itself must keep it out of the lists, or it
    // would be deleted twice.
    void TearDown() override
    {
        BitmapDCTest::TearDown();
        for (NativePenRef pen : fPens)
            NativePenDelete(pen);
        for (NativeBrushRef brush : fBrushes)
            NativeBrushDelete(brush);
    }

    // The list keeps the handle, so a call can stand directly inside another call's arguments
    // without leaking. These pens have no pattern and use mitre joins; tests that need a pattern
    // create the pen themselves and push it to fPens.
    NativePenRef Pen(int32_t width, NativeColor colour, NativeLineCap cap = NativeLineCap::kFlat)
    {
        fPens.push_back(NativePenCreate(width, colour, nullptr, cap, NativeLineJoin::kMiter));
        return fPens.back();
    }

    NativeBrushRef Solid(NativeColor colour)
    {
        fBrushes.push_back(NativeBrushCreateSolid(colour));
        return fBrushes.back();
    }

    void UsePen(NativePenRef pen) { NativeDCSelectPen(fDC, pen); }
    void UseBrush(NativeBrushRef brush) { NativeDCSelectBrush(fDC, brush); }
    void NullPen() { UsePen(NativeStockPen(NativeStockPenKind::kNull)); }
    void NullBrush() { UseBrush(NativeStockBrush(NativeStockBrushKind::kNull)); }

    std::vector<NativePenRef> fPens;
    std::vector<NativeBrushRef> fBrushes;
};

// --- bitmaps and colours ---

TEST(NativeBitmap, SizesOutsideTheLimitsMakeNoBitmap)
{
    // Each pair breaks one rule: zero width, zero height, a negative side, and a side one above
    // the maximum. The last has height 1, so the side length alone decides, not the area.
    const std::pair<int32_t, int32_t> bad[] = {{0, 5}, {5, 0}, {-1, 5}, {kNativeBitmapMaxSide + 1, 1}};
    for (auto [w, h] : bad)
        EXPECT_EQ(NativeBitmapCreate(w, h), nullptr) << w << " x " << h;
    NativeBitmapRef bitmap = NativeBitmapCreate(3, 2);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(NativeBitmapWidth(bitmap), 3);
    EXPECT_EQ(NativeBitmapHeight(bitmap), 2);
    EXPECT_EQ(NativeBitmapGetPixel(bitmap, 2, 1), 0xFF000000u) << "new bitmaps are opaque black";
    NativeBitmapSetPixel(bitmap, 3, 0, 0xFFFFFFFFu);   // outside: ignored
    // Reading outside answers 0, which differs from the 0xFF000000 of a black pixel inside.
    EXPECT_EQ(NativeBitmapGetPixel(bitmap, 3, 0), 0u);
    NativeBitmapDelete(bitmap);
}

TEST(NativeBitmap, ColoursAreWindowsValuesAndPixelsARGB)
{
    // A colour holds blue, green and red from high to low, a pixel holds alpha, red, green and
    // blue. Here red is 0x11, green 0x22 and blue 0x33, so the outer bytes change places and alpha
    // becomes 0xFF.
    EXPECT_EQ(NativeColorToPixel(0x00332211), 0xFF112233u);
    EXPECT_EQ(NativeColorToPixel(0x02332211), 0xFF112233u) << "the palette flag is ignored";
    EXPECT_EQ(NativePixelToColor(0xFF112233u), 0x00332211u);
}

// --- figures ---

TEST_F(NativeDCTest, RectangleWithPenOutlinesItsBoxInside)
{
    NullBrush();
    // No pen is selected here, so the DC's initial stock black pen draws. Right and bottom are
    // exclusive: the box 1, 1, 6, 5 covers columns 1 to 5 and rows 1 to 4.
    EXPECT_TRUE(NativeDCRectangle(fDC, 1, 1, 6, 5));
    EXPECT_EQ(Picture(8, 6), Lines({
        "........",
        ".#####..",
        ".#...#..",
        ".#...#..",
        ".#####..",
        "........",
    }));
}

TEST_F(NativeDCTest, RectangleWithoutPenFillsOnePixelLess)
{
    NullPen();
    UseBrush(Solid(kBlack));
    // The corners are first put in order as 1, 1, 5, 4. Without a pen, one more column and row
    // fall away at the right and bottom, which leaves columns 1 to 3 and rows 1 to 2.
    EXPECT_TRUE(NativeDCRectangle(fDC, 5, 4, 1, 1)) << "corners in any order";
    EXPECT_EQ(Picture(8, 6), Lines({
        "........",
        ".###....",
        ".###....",
        "........",
        "........",
        "........",
    }));
}

TEST_F(NativeDCTest, OutlinedAndFilledFigureCoversItsWholeBox)
{
    UsePen(Pen(2, kRed));
    UseBrush(Solid(kBlue));
    // The two-pixel outline lies wholly inside the 7 x 6 box. It takes columns 0, 1, 5 and 6 and
    // rows 0, 1, 4 and 5, so 3 x 2 pixels remain for the brush.
    EXPECT_TRUE(NativeDCRectangle(fDC, 0, 0, 7, 6));
    EXPECT_EQ(Picture(8, 7), Lines({
        "rrrrrrr.",
        "rrrrrrr.",
        "rrbbbrr.",
        "rrbbbrr.",
        "rrrrrrr.",
        "rrrrrrr.",
        "........",
    }));
}

TEST_F(NativeDCTest, EllipsesFollowTheRegionPixels)
{
    // Without a pen: the region of the box one pixel smaller.
    NullPen();
    UseBrush(Solid(kBlack));
    EXPECT_TRUE(NativeDCEllipse(fDC, 0, 0, 11, 9));
    // The 11 x 9 box loses a column and a row without a pen, so it must match the 10 x 8 region
    // pixel for pixel.
    NativeRegionPtr smaller(NativeRegionCreateEllipse(0, 0, 10, 8));
    std::string expected = RegionPicture(smaller.get(), 16, 12);
    EXPECT_EQ(Picture(), expected);

    // With a pen: the outline is the region's edge, inside the region.
    Clear(kWhite);
    UsePen(Pen(1, kBlack));
    NullBrush();
    // The box is 10 x 8 this time because a pen uses the full box. Both halves of the test thus
    // describe the same ellipse, once filled and once as an outline.
    EXPECT_TRUE(NativeDCEllipse(fDC, 0, 0, 10, 8));
    EXPECT_EQ(Picture(11, 9), Lines({
        "...####....",
        ".##....##..",
        "#........#.",
        "#........#.",
        "#........#.",
        "#........#.",
        ".##....##..",
        "...####....",
        "...........",
    }));
}

TEST_F(NativeDCTest, RoundRectangleOutlinesTheRoundedRegion)
{
    UsePen(Pen(1, kBlack));
    NullBrush();
    // The last two arguments are the width and height of the corner ellipse. At 4 x 4 the rounding
    // removes just the one pixel at each corner of the 8 x 6 box.
    EXPECT_TRUE(NativeDCRoundRect(fDC, 0, 0, 8, 6, 4, 4));
    EXPECT_EQ(Picture(9, 7), Lines({
        ".######..",
        "#......#.",
        "#......#.",
        "#......#.",
        "#......#.",
        ".######..",
        ".........",
    }));
}

TEST_F(NativeDCTest, FiguresBeyondTheSizeLimitAreNotDrawn)
{
    // One pixel over the limit in width is enough to refuse the figure, even at a height of 4. The
    // polygon below is measured by the extent of its vertices in the same way.
    EXPECT_FALSE(NativeDCEllipse(fDC, 0, 0, kNativeDCMaxFigureSize + 1, 4));
    const NativeRegionPoint far[] = {{0, 0}, {kNativeDCMaxFigureSize + 1, 0}, {0, 5}};
    EXPECT_FALSE(NativeDCPolygon(fDC, far, 3));
    // The default pen is black, so anything drawn would show as '#'.
    EXPECT_EQ(Picture().find('#'), std::string::npos);
}

TEST_F(NativeDCTest, PolygonFillsItsRegionAndOutlinesThroughTheVertices)
{
    const NativeRegionPoint triangle[] = {{1, 1}, {7, 1}, {1, 7}};
    NullPen();
    UseBrush(Solid(kBlue));
    EXPECT_TRUE(NativeDCPolygon(fDC, triangle, 3));
    NativeRegionPtr region(NativeRegionCreatePolygon(triangle, 3, NativeRegionFill::kAlternate));
    std::string fill = Picture(9, 9);
    // RegionPicture marks its pixels with '#', so the blue fill is rewritten to the same letter
    // before the comparison.
    for (char& c : fill)
        c = c == 'b' ? '#' : c;
    EXPECT_EQ(fill, RegionPicture(region.get(), 9, 9));

    Clear(kWhite);
    UsePen(Pen(1, kBlack));
    NullBrush();
    // The outline passes through the vertices themselves, so column 7 and row 7 are painted,
    // unlike the exclusive right and bottom of a rectangle. The last vertex is joined back to the
    // first without being listed again.
    EXPECT_TRUE(NativeDCPolygon(fDC, triangle, 3));
    EXPECT_EQ(Picture(9, 9), Lines({
        ".........",
        ".#######.",
        ".#....#..",
        ".#...#...",
        ".#..#....",
        ".#.#.....",
        ".##......",
        ".#.......",
        ".........",
    }));
}

TEST_F(NativeDCTest, PolygonFillModeDecidesOverlaps)
{
    // A pentagram: its centre is out with alternate, in with winding.
    const NativeRegionPoint star[] = {{5, 0}, {8, 10}, {0, 3}, {10, 3}, {2, 10}};
    NullPen();
    UseBrush(Solid(kBlack));
    NativeDCPolygon(fDC, star, 5);
    EXPECT_EQ(At(5, 5), kWhite);
    // The setter answers the mode it replaces, which also shows that a new DC starts with
    // alternate. The second polygon needs no clearing, as it can only add black pixels.
    EXPECT_EQ(NativeDCSetPolyFillMode(fDC, NativeRegionFill::kWinding), NativeRegionFill::kAlternate);
    NativeDCPolygon(fDC, star, 5);
    EXPECT_EQ(At(5, 5), kBlack);
}

TEST_F(NativeDCTest, ArcsPiesAndChordsTakeTheirSector)
{
    // A 10 x 10 circle; radials to the right (start) and to the top (end):
    // the upper right quarter, counter-clockwise on the screen.
    NullPen();
    UseBrush(Solid(kBlack));
    // After the box come the start radial's point (10, 5) and the end radial's point (5, 0), both
    // seen from the centre (5, 5). The box is 11 wide because a figure without a pen loses one
    // pixel, which leaves the 10 x 10 circle used for comparison.
    EXPECT_TRUE(NativeDCPie(fDC, 0, 0, 11, 11, 10, 5, 5, 0));
    NativeRegionPtr circle(NativeRegionCreateEllipse(0, 0, 10, 10));
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            // The expected pixels are the circle's own within the quarter, so both the curve and
            // the two straight edges are checked, including which side owns column 5 and row 5.
            const bool quarter = NativeRegionContainsPoint(circle.get(), x, y) && x >= 5 && y < 5;
            EXPECT_EQ(At(x, y) == kBlack, quarter) << "pie pixel " << x << ", " << y;
        }
    }

    // The chord between the same ends keeps the corner side of the line.
    Clear(kWhite);
    EXPECT_TRUE(NativeDCChord(fDC, 0, 0, 11, 11, 10, 5, 5, 0));
    // The chord runs from (10, 5) to (5, 0), along y = x - 5. At x = 8 the line is at 3, so (8, 2)
    // lies on the corner side. At x = 6 it is at 1, so (6, 4) lies on the centre's side and stays
    // white.
    EXPECT_EQ(At(8, 2), kBlack);
    EXPECT_EQ(At(6, 4), kWhite) << "inside the pie but across the chord";

    // Equal radials give the whole ellipse.
    Clear(kWhite);
    EXPECT_TRUE(NativeDCPie(fDC, 0, 0, 11, 11, 10, 5, 10, 5));
    EXPECT_EQ(Picture(10, 10), RegionPicture(circle.get(), 10, 10));

    // An arc is the part of the outline in the sector, and needs a pen.
    Clear(kWhite);
    // A null pen makes the arc succeed and paint nothing. The box is 10 wide here, as an arc is
    // outline only and does not lose the extra pixel.
    EXPECT_TRUE(NativeDCArc(fDC, 0, 0, 10, 10, 10, 5, 5, 0));
    EXPECT_EQ(Picture().find('#'), std::string::npos);
    UsePen(Pen(1, kBlack));
    EXPECT_TRUE(NativeDCArc(fDC, 0, 0, 10, 10, 10, 5, 5, 0));
    EXPECT_EQ(At(9, 4), kBlack);
    EXPECT_EQ(At(5, 0), kBlack) << "the top of the circle's outline";
    EXPECT_EQ(At(4, 0), kWhite) << "just past the end radial";
    EXPECT_EQ(At(0, 5), kWhite);
    EXPECT_EQ(At(5, 9), kWhite);
}

// --- lines ---

TEST_F(NativeDCTest, OnePixelLinesLeaveOutTheirEndPoint)
{
    struct Case {
        NativeRegionPoint from;
        NativeRegionPoint to;
        std::vector<NativeRegionPoint> points;
    };
    // On the steep line to (1, 5) x advances by 0.2 for each row: 0.4 at row 2 rounds to 0 and 0.6
    // at row 3 rounds to 1. The two lines between (0, 0) and (4, 2) share their inner pixels,
    // since halves round the same way in both directions. A line of no length has no points.
    const Case cases[] = {
        {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {{5, 1}, {1, 1}, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        {{2, 2}, {2, 5}, {{2, 2}, {2, 3}, {2, 4}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        // Halves round toward larger coordinates: 0.5 and 1.5 round up.
        {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {{4, 2}, {0, 0}, {{4, 2}, {3, 2}, {2, 1}, {1, 1}}},
        {{0, 0}, {1, 5}, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
        {{3, 3}, {3, 3}, {}},
    };
    for (const Case& c : cases) {
        std::vector<NativeRegionPoint> got;
        // The lambda captures nothing, so the vector reaches it through the context pointer. The
        // points arrive in drawing order from the start, which the comparison below relies on.
        NativeDCLinePoints(fDC, c.from.x, c.from.y, c.to.x, c.to.y,
            [](int32_t x, int32_t y, void* context) {
                static_cast<std::vector<NativeRegionPoint>*>(context)->push_back({x, y});
            },
            &got);
        // This must stop the test on a mismatch, because the loop below indexes the expected
        // points by the size of the result.
        ASSERT_EQ(got.size(), c.points.size()) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.points[i].x) << "point " << i << " of " << c.from.x << "," << c.from.y;
            EXPECT_EQ(got[i].y, c.points[i].y) << "point " << i << " of " << c.from.x << "," << c.from.y;
        }
    }
}

TEST_F(NativeDCTest, LinePointsStayOnTheBitmapWhateverTheCoordinates)
{
    int32_t count = 0;
    // The ends are 4,000,000,000 apart, more than an int32_t can hold, so the difference needs a
    // wider type. The callback must run just for the 16 columns of the bitmap, not for each step
    // of the line.
    NativeDCLinePoints(fDC, -2000000000, 3, 2000000000, 3,
        [](int32_t, int32_t, void* context) { ++*static_cast<int32_t*>(context); }, &count);
    EXPECT_EQ(count, 16);
    UsePen(Pen(1, kBlack));
    NativeDCMoveTo(fDC, -2000000000, 0, nullptr, nullptr);
    EXPECT_TRUE(NativeDCLineTo(fDC, 2000000000, 0));
    EXPECT_EQ(At(0, 0), kBlack);
    EXPECT_EQ(At(15, 0), kBlack);
}

TEST_F(NativeDCTest, LineToMovesTheCurrentPositionAndPolylinesJoinOnce)
{
    UsePen(Pen(1, kBlack));
    NativeDCMoveTo(fDC, 1, 1, nullptr, nullptr);
    NativeDCLineTo(fDC, 5, 1);
    // The first line leaves out (5, 1) and this one starts there, so the corner is painted once.
    // Its own end (5, 4) stays white but becomes the current position.
    NativeDCLineTo(fDC, 5, 4);
    int32_t x = 0, y = 0;
    NativeDCGetCurrentPosition(fDC, &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 4);
    // Not-xor draws each pixel once: a doubled corner would come out white.
    NativeDCSetRop2(fDC, NativeRop2::kNotXorPen);
    const NativeRegionPoint path[] = {{8, 1}, {12, 1}, {12, 4}};
    // A black pen with not-xor inverts what is below: white turns black on the first pass and
    // white again on a second. The path leaves out its last point (12, 4), just as single lines
    // do.
    EXPECT_TRUE(NativeDCPolyline(fDC, path, 3));
    EXPECT_EQ(Picture(14, 5), Lines({
        "..............",
        ".#####..#####.",
        ".....#......#.",
        ".....#......#.",
        "..............",
    }));
}

TEST_F(NativeDCTest, WideLinesCoverTheirRectangleFromStartToEnd)
{
    UsePen(Pen(2, kBlack));
    NativeDCMoveTo(fDC, 2, 2, nullptr, nullptr);
    // A width of 2 puts the line on rows 1 and 2, the row of its coordinate and the one above. It
    // covers columns 2 to 6, as the end at 7 is left out.
    NativeDCLineTo(fDC, 7, 2);
    NativeDCMoveTo(fDC, 7, 5, nullptr, nullptr);   // the other way: the start is in
    // Drawn from 7 to 2, the line covers columns 3 to 7. Which end is left out depends on the
    // direction and not on the smaller coordinate.
    NativeDCLineTo(fDC, 2, 5);
    UsePen(Pen(3, kRed));
    NativeDCMoveTo(fDC, 11, 1, nullptr, nullptr);
    // An odd width centres on the coordinate: 3 pixels at x = 11 are columns 10 to 12.
    NativeDCLineTo(fDC, 11, 6);
    EXPECT_EQ(Picture(14, 8), Lines({
        "..............",
        "..#####...rrr.",
        "..#####...rrr.",
        "..........rrr.",
        "...#####..rrr.",
        "...#####..rrr.",
        "..............",
        "..............",
    }));
}

TEST_F(NativeDCTest, RoundCapsAddADiscAtEachEnd)
{
    UsePen(Pen(4, kBlack, NativeLineCap::kRound));
    NativeDCMoveTo(fDC, 4, 5, nullptr, nullptr);
    NativeDCLineTo(fDC, 10, 5);
    // Each cap reaches two pixels past its end: 2, 3 before the start (4),
    // 10, 11 from the end (10, left out by the line itself).
    EXPECT_EQ(At(2, 5), kBlack) << "the start's disc";
    EXPECT_EQ(At(1, 5), kWhite);
    EXPECT_EQ(At(11, 5), kBlack) << "the end's disc";
    EXPECT_EQ(At(12, 5), kWhite);
    EXPECT_EQ(At(1, 3), kWhite);
    // A point with round caps is a disc, with flat caps nothing.
    Clear(kWhite);
    NativeDCMoveTo(fDC, 5, 5, nullptr, nullptr);
    // Start and end are the same point, so the line's body is empty and the caps alone paint.
    NativeDCLineTo(fDC, 5, 5);
    EXPECT_EQ(At(5, 5), kBlack);
    UsePen(Pen(4, kBlack, NativeLineCap::kFlat));
    Clear(kWhite);
    // No move is needed before this line, since the previous LineTo left the current position at
    // (5, 5).
    NativeDCLineTo(fDC, 5, 5);
    EXPECT_EQ(At(5, 5), kWhite);
}

TEST_F(NativeDCTest, WidePolygonOutlinesAreMitred)
{
    UsePen(Pen(2, kBlack));
    NullBrush();
    const NativeRegionPoint square[] = {{3, 3}, {9, 3}, {9, 8}, {3, 8}};
    NativeDCSetRop2(fDC, NativeRop2::kNotXorPen);   // painted once: no white holes
    // Each edge covers the pixel at its coordinate and the one before it, so columns 2, 3, 8 and 9
    // and rows 2, 3, 7 and 8 are black. The mitre joins fill the outer corner pixels, such as (2,
    // 2).
    EXPECT_TRUE(NativeDCPolygon(fDC, square, 4));
    EXPECT_EQ(Picture(12, 11), Lines({
        "............",
        "............",
        "..########..",
        "..########..",
        "..##....##..",
        "..##....##..",
        "..##....##..",
        "..########..",
        "..########..",
        "............",
        "............",
    }));
}

// --- paints and mixes ---

TEST_F(NativeDCTest, MixModesCombinePenAndPixel)
{
    struct Case {
        NativeRop2 rop;
        NativeColor pen;
        NativeColor below;
        NativeColor result;
    };
    // Each result works bit by bit on the whole colour. Mask is an and: 0x00FF0F with 0x3355AA
    // gives 0x00550A. Merge is an or: 0x0F0000 with 0x3355AA gives 0x3F55AA. Not-xor with black
    // inverts the pixel, and with white leaves it as it was; xor does the reverse.
    const Case cases[] = {
        {NativeRop2::kCopyPen, 0x123456, 0xABCDEF, 0x123456},
        {NativeRop2::kMaskPen, 0x00FF0F, 0x3355AA, 0x00550A},
        {NativeRop2::kNotXorPen, 0x000000, 0x3355AA, 0xCCAA55},
        {NativeRop2::kNotXorPen, 0xFFFFFF, 0x3355AA, 0x3355AA},
        {NativeRop2::kXorPen, 0xFFFFFF, 0x3355AA, 0xCCAA55},
        {NativeRop2::kNot, 0x000000, 0x3355AA, 0xCCAA55},
        {NativeRop2::kMergePen, 0x0F0000, 0x3355AA, 0x3F55AA},
        {NativeRop2::kNop, 0x000000, 0x3355AA, 0x3355AA},
        {NativeRop2::kWhite, 0x000000, 0x3355AA, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        Clear(c.below);
        NativeDCSetRop2(fDC, c.rop);
        NativeDCSetPixel(fDC, 0, 0, 0);   // setting a pixel does not mix
        EXPECT_EQ(At(0, 0), 0u) << "rop " << int32_t(c.rop);
        NullPen();
        UseBrush(Solid(c.pen));
        // Without a pen the 2 x 2 box shrinks to the single pixel (1, 1), away from the pixel set
        // at (0, 0).
        NativeDCRectangle(fDC, 1, 1, 3, 3);
        EXPECT_EQ(At(1, 1), c.result) << "rop " << int32_t(c.rop);
        // The mixes must leave the alpha byte alone. Inverting a whole pixel under kNot, for
        // example, would turn 0xFF into 0.
        EXPECT_EQ(NativeBitmapGetPixel(fBitmap, 1, 1) >> 24, 0xFFu) << "pixels stay opaque";
    }
}

TEST_F(NativeDCTest, PatternBrushesTakeTextAndBackColoursAtTheDevicePhase)
{
    // The highest bit is the leftmost pixel. A set bit takes the back colour and a clear bit the
    // text colour, so 0x80 gives one blue pixel followed by seven red ones, and column 8 starts
    // the next repeat.
    const uint8_t rows[8] = {0x80, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    fBrushes.push_back(NativeBrushCreatePattern(rows));
    UseBrush(fBrushes.back());
    NullPen();
    NativeDCSetTextColor(fDC, kRed);
    NativeDCSetBackColor(fDC, kBlue);
    NativeDCSetBackMode(fDC, NativeBackMode::kTransparent);   // patterns stay opaque
    NativeDCRectangle(fDC, 0, 0, 12, 3);
    EXPECT_EQ(Picture(11, 2), Lines({
        "brrrrrrrbrr",
        "rbrrrrrrrbr",
    }));
    // The phase follows the device, not the figure nor the viewport origin.
    Clear(kWhite);
    NativeDCSetViewportOrigin(fDC, 1, 0, nullptr, nullptr);
    // The origin moves the figure to device columns 1 to 4. Column 1 shows red, the pattern's
    // second pixel; had the pattern moved along, blue would be there.
    NativeDCRectangle(fDC, 0, 0, 5, 2);
    EXPECT_EQ(Picture(5, 1), Lines({".rrrr"}));
}

TEST_F(NativeDCTest, HatchGapsFollowTheBackgroundMode)
{
    fBrushes.push_back(NativeBrushCreateHatch(NativeHatch::kVertical, kBlack));
    UseBrush(fBrushes.back());
    NullPen();
    NativeDCSetBackColor(fDC, kRed);
    NativeDCRectangle(fDC, 0, 0, 10, 2);
    // The hatch line falls on device column 4. The gaps are painted in the back colour while the
    // background is opaque.
    EXPECT_EQ(Picture(9, 1), Lines({"rrrr#rrrr"}));
    // The red gaps must be wiped first, because the transparent fill leaves the pixels between the
    // hatch lines as they are.
    Clear(kWhite);
    NativeDCSetBackMode(fDC, NativeBackMode::kTransparent);
    NativeDCRectangle(fDC, 0, 0, 10, 2);
    EXPECT_EQ(Picture(9, 1), Lines({"....#...."}));
    // A value outside the known hatches makes no brush, so nothing is added to fBrushes for it.
    EXPECT_EQ(NativeBrushCreateHatch(NativeHatch(6), kBlack), nullptr);
}

TEST_F(NativeDCTest, PatternPensPaintTheirLinesWithThePattern)
{
    const uint8_t rows[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    // With a pattern the pen's own black is not used: bits select the DC's back and text colours,
    // as for brushes. 0xAA alternates from a set bit, which gives blue on the even columns.
    fPens.push_back(NativePenCreate(1, kBlack, rows, NativeLineCap::kFlat, NativeLineJoin::kMiter));
    UsePen(fPens.back());
    NativeDCSetTextColor(fDC, kRed);
    NativeDCSetBackColor(fDC, kBlue);
    NativeDCMoveTo(fDC, 0, 0, nullptr, nullptr);
    NativeDCLineTo(fDC, 6, 0);
    EXPECT_EQ(Picture(7, 1), Lines({"brbrbr."}));
}

// --- clip and origin ---

TEST_F(NativeDCTest, ClipRegionsLimitEveryDrawing)
{
    NativeRegionPtr none(NativeRegionCreateEmpty());
    // The answer 0 means that no clip is set, which differs from an empty clip that hides
    // everything. With a clip the answer is 1 and the region is copied into the one handed over.
    EXPECT_EQ(NativeDCGetClipRegion(fDC, none.get()), 0);
    NativeRegionPtr clip(NativeRegionCreateRect(2, 1, 6, 4));
    EXPECT_TRUE(NativeDCSelectClipRegion(fDC, clip.get()));
    // This takes the single pixel (3, 2) out of the clip, so the clip is no longer one rectangle
    // and the copy below must keep the hole.
    EXPECT_TRUE(NativeDCExcludeClipRect(fDC, 3, 2, 4, 3));
    NullPen();
    UseBrush(Solid(kBlack));
    NativeDCRectangle(fDC, 0, 0, 9, 6);
    // Outside the clip, setting and reading a pixel both answer kNativeInvalidColor, although (0,
    // 0) is on the bitmap.
    EXPECT_EQ(NativeDCSetPixel(fDC, 0, 0, kRed), kNativeInvalidColor);
    EXPECT_EQ(NativeDCGetPixel(fDC, 0, 0), kNativeInvalidColor);
    EXPECT_EQ(NativeDCGetPixel(fDC, 2, 1), kBlack);
    EXPECT_EQ(Picture(8, 5), Lines({
        "........",
        "..####..",
        "..#.##..",
        "..####..",
        "........",
    }));
    NativeRegionPtr copy(NativeRegionCreateEmpty());
    EXPECT_EQ(NativeDCGetClipRegion(fDC, copy.get()), 1);
    EXPECT_EQ(RegionPicture(copy.get(), 8, 5), Lines({
        "........",
        "..####..",
        "..#.##..",
        "..####..",
        "........",
    }));
    // One visible pixel is enough for true. The next box is exactly the excluded pixel, so nothing
    // of it can show.
    EXPECT_TRUE(NativeDCRectVisible(fDC, 0, 0, 3, 2));
    EXPECT_FALSE(NativeDCRectVisible(fDC, 3, 2, 4, 3));
    // A null region removes the clip, and the query answers 0 again.
    EXPECT_TRUE(NativeDCSelectClipRegion(fDC, nullptr));
    EXPECT_EQ(NativeDCGetClipRegion(fDC, copy.get()), 0);
}

// Rectangles without outline whose visible area is one rectangle are
// filled row by row; any other visible area goes through regions. A second
// DC whose clip adds two pixels far off the bitmap has the same visible
// pixels but takes the region path: both must paint alike, for boxes inside,
// across each edge, reversed, empty, at the coordinate limit, under every
// kind of clip, origin, paint and mix. The fill with a brush handed over
// (NativeDCFillRectangle) paints the same on either path and leaves the
// selected pen and brush in place.
TEST(NativeDCPlainFill, RowFillsMatchTheRegionPath)
{
    constexpr int32_t kLimit = kNativeRegionCoordinateLimit;
    struct Box {
        int32_t left, top, right, bottom;
        int32_t originX, originY;
        const char* what;
    };
    // The two boxes at the coordinate limit have origins that bring them back to the bitmap: box
    // plus origin gives columns -3 to 6 for the first and 4 to 18 for the second. Both paths must
    // therefore cut them at the same place. The 5, 5, 6, 6 box comes out empty once the missing
    // pen takes its column and row.
    const Box boxes[] = {
        {2, 3, 9, 8, 0, 0, "inside"},
        {-4, -2, 5, 6, 0, 0, "across the top left"},
        {10, 6, 30, 20, 0, 0, "across the bottom right"},
        {9, 8, 2, 3, 0, 0, "corners reversed"},
        {5, 5, 5, 9, 0, 0, "no width"},
        {5, 5, 6, 6, 0, 0, "one pixel less than one pixel"},
        {-(1 << 19), -(1 << 19), 1 << 19, 1 << 19, 0, 0, "the whole bitmap and far beyond"},
        {2, 3, 9, 8, 3, -2, "moved by the origin"},
        {-6, -6, 2, 2, 5, 5, "moved onto the bitmap"},
        {-kLimit - 3, 0, -kLimit + 6, 5, kLimit, 0, "cut at the coordinate limit"},
        {kLimit - 4, 0, kLimit + 10, 5, -kLimit + 8, 0, "beyond the coordinate limit"},
        {0, 0, 8, 8, INT32_MIN, 0, "origin far off"},
    };
    struct Clip {
        bool set;
        // The rectangle is read only when set is true. This keeps "no clip" apart from the empty
        // clip, under which nothing may be painted.
        NativeRegionRect rect;   // empty: the empty clip
        const char* what;
    };
    const Clip clips[] = {
        {false, {}, "no clip"},
        {true, {1, 1, 12, 9}, "clip inside"},
        {true, {-3, 4, 7, 40}, "clip across the edges"},
        {true, {20, 20, 30, 30}, "clip off the bitmap"},
        {true, {0, 0, 0, 0}, "empty clip"},
    };
    const uint8_t rows[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    using BrushPtr = std::unique_ptr<NativeBrush, void (*)(NativeBrushRef)>;
    struct Paint {
        BrushPtr brush;
        NativeRop2 rop;
        const char* what;
    };
    // The brushes are made once and outlive each Surface that selects them below. The stock null
    // brush shares the deleter with the others, since deleting a stock brush has no effect.
    const Paint paints[] = {
        {BrushPtr(NativeBrushCreateSolid(kRed), NativeBrushDelete), NativeRop2::kCopyPen, "solid, copy"},
        {BrushPtr(NativeBrushCreateSolid(kBlue), NativeBrushDelete), NativeRop2::kXorPen, "solid, xor"},
        {BrushPtr(NativeBrushCreateHatch(NativeHatch::kCross, kBlack), NativeBrushDelete), NativeRop2::kCopyPen,
            "hatch"},
        {BrushPtr(NativeBrushCreatePattern(rows), NativeBrushDelete), NativeRop2::kNotXorPen, "pattern, not xor"},
        {BrushPtr(NativeStockBrush(NativeStockBrushKind::kNull), NativeBrushDelete), NativeRop2::kCopyPen,
            "null brush"},
    };

    // A 16 x 12 bitmap with a grey gradient (so that the mixes show) and a DC.
    struct Surface {
        // Members are initialised in this order before the constructor body runs, so the bitmap
        // exists when the gradient is written and the DC is made for it afterwards.
        NativeBitmapRef bitmap = NativeBitmapCreate(16, 12);
        NativeDCRef dc = nullptr;
        Surface()
        {
            // Each diagonal has its own grey, in steps of 0x0F from 0 to 0xE1. At (1, 2), for
            // example, all three channels are 0x2D.
            for (int32_t y = 0; y < 12; ++y) {
                for (int32_t x = 0; x < 16; ++x)
                    NativeBitmapSetPixel(bitmap, x, y, NativeColorToPixel(NativeColor(0x0F0F0F * ((x + y) % 16))));
            }
            dc = NativeDCCreateForBitmap(bitmap);
            NativeDCSelectPen(dc, NativeStockPen(NativeStockPenKind::kNull));
            NativeDCSetTextColor(dc, kRed);
            NativeDCSetBackColor(dc, kBlue);
        }
        ~Surface()
        {
            // The DC goes before the bitmap it was made for.
            NativeDCDelete(dc);
            NativeBitmapDelete(bitmap);
        }
        std::vector<uint32_t> Pixels() const
        {
            std::vector<uint32_t> out;
            for (int32_t y = 0; y < 12; ++y) {
                for (int32_t x = 0; x < 16; ++x)
                    out.push_back(NativeBitmapGetPixel(bitmap, x, y));
            }
            return out;
        }
    };

    for (const Box& box : boxes) {
        for (const Clip& clip : clips) {
            for (const Paint& paint : paints) {
                SCOPED_TRACE(testing::Message() << box.what << ", " << clip.what << ", " << paint.what);
                // Fresh surfaces for each combination keep one fill from showing in the next. The
                // first two compare NativeDCRectangle with and without the region path, the handed
                // pair repeats this with NativeDCFillRectangle. Inside this loop the name rows
                // means the surface, not the pattern bytes above.
                Surface rows, regions, handedRows, handedRegions;
                for (Surface* surface : {&rows, &regions, &handedRows, &handedRegions}) {
                    NativeDCSelectBrush(surface->dc, paint.brush.get());
                    NativeDCSetRop2(surface->dc, paint.rop);
                    NativeDCSetViewportOrigin(surface->dc, box.originX, box.originY, nullptr, nullptr);
                }
                NativeRegionPtr visible(clip.set ? NativeRegionCreateRect(clip.rect.left, clip.rect.top,
                                                       clip.rect.right, clip.rect.bottom)
                                                 : NativeRegionCreateRect(0, 0, 16, 12));
                // Without a clip the row surfaces keep none at all, so the unclipped DC is tested
                // too. The region surfaces get an equivalent clip that covers the whole 16 x 12
                // bitmap.
                if (clip.set) {
                    ASSERT_TRUE(NativeDCSelectClipRegion(rows.dc, visible.get()));
                    ASSERT_TRUE(NativeDCSelectClipRegion(handedRows.dc, visible.get()));
                }
                // The temporary vector lives until the end of this full expression, long enough
                // for the call that reads its data. The two pixels do not touch, so they cannot
                // merge into one rectangle.
                NativeRegionPtr far(NativeRegionCreateFromRects(
                    std::vector<NativeRegionRect>{{-100, -100, -99, -99}, {-90, -90, -89, -89}}.data(), 2));
                ASSERT_TRUE(NativeRegionCombine(far.get(), far.get(), visible.get(), NativeRegionMode::kOr));
                // Called without a buffer, NativeRegionGetRects answers the number of rectangles.
                // More than one is what forces the region path, and the two far pixels ensure it
                // even when the visible part is empty.
                ASSERT_GT(NativeRegionGetRects(far.get(), nullptr, 0), 1);
                ASSERT_TRUE(NativeDCSelectClipRegion(regions.dc, far.get()));
                ASSERT_TRUE(NativeDCSelectClipRegion(handedRegions.dc, far.get()));

                const bool drawnInRows = NativeDCRectangle(rows.dc, box.left, box.top, box.right, box.bottom);
                const bool drawnByRegions = NativeDCRectangle(regions.dc, box.left, box.top, box.right, box.bottom);
                // The answers must agree as well as the pixels, including for empty, clipped and
                // far-off boxes.
                EXPECT_EQ(drawnInRows, drawnByRegions);
                EXPECT_EQ(rows.Pixels(), regions.Pixels());

                for (Surface* handed : {&handedRows, &handedRegions}) {
                    // The brush under test is replaced by white and a black pen is selected. If
                    // the fill used either of them, an outline or white pixels would show in the
                    // comparison.
                    NativeDCSelectPen(handed->dc, NativeStockPen(NativeStockPenKind::kBlack));
                    NativeDCSelectBrush(handed->dc, NativeStockBrush(NativeStockBrushKind::kWhite));
                    EXPECT_EQ(NativeDCFillRectangle(handed->dc, box.left, box.top, box.right, box.bottom, paint.brush.get()),
                        drawnInRows);
                    // The first surface serves as reference for both handed ones, so all four
                    // pictures end up equal.
                    EXPECT_EQ(handed->Pixels(), rows.Pixels());
                    EXPECT_EQ(NativeDCGetPen(handed->dc), NativeStockPen(NativeStockPenKind::kBlack));
                    EXPECT_EQ(NativeDCGetBrush(handed->dc), NativeStockBrush(NativeStockBrushKind::kWhite));
                }
            }
        }
    }
}

TEST_F(NativeDCTest, CombiningWithoutClipStartsFromTheBitmap)
{
    NativeRegionPtr rect(NativeRegionCreateRect(-5, -5, 3, 2));
    // With no clip set, the rectangle is intersected with the bitmap's own area. That cuts the
    // part left of and above zero, so -5, -5, 3, 2 becomes 0, 0, 3, 2 and is then an ordinary
    // clip.
    EXPECT_TRUE(NativeDCCombineClipRegion(fDC, rect.get(), NativeRegionMode::kAnd));
    NativeRegionPtr clip(NativeRegionCreateEmpty());
    ASSERT_EQ(NativeDCGetClipRegion(fDC, clip.get()), 1);
    const NativeRegionRect bounds = NativeRegionBounds(clip.get());
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.right, 3);
    EXPECT_EQ(bounds.bottom, 2);
}

TEST_F(NativeDCTest, TheViewportOriginMovesDrawingButNotTheClip)
{
    int32_t oldX = -1, oldY = -1;
    NativeDCSetViewportOrigin(fDC, 3, 2, &oldX, &oldY);
    EXPECT_EQ(oldX, 0);
    EXPECT_EQ(oldY, 0);
    NativeRegionPtr clip(NativeRegionCreateRect(0, 0, 5, 4));
    // The clip is taken in device coordinates, although the origin is already moved. Moved along
    // with it, the clip would cover columns 3 to 7 and hide nothing of the figure.
    NativeDCSelectClipRegion(fDC, clip.get());
    NullPen();
    UseBrush(Solid(kBlack));
    NativeDCRectangle(fDC, 0, 0, 4, 4);   // device (3, 2) to (6, 5), less the clip
    EXPECT_EQ(Picture(7, 6), Lines({
        ".......",
        ".......",
        "...##..",
        "...##..",
        ".......",
        ".......",
    }));
    // Reading a pixel goes through the origin too: (0, 0) is device pixel (3, 2), the first one
    // painted.
    EXPECT_EQ(NativeDCGetPixel(fDC, 0, 0), kBlack);
}

// --- regions ---

TEST_F(NativeDCTest, RegionsArePaintedFilledFramedAndInverted)
{
    NativeRegionPtr region(NativeRegionCreateRect(1, 1, 6, 5));
    NativeRegionPtr other(NativeRegionCreateRect(4, 3, 9, 7));
    // The result may be the same region as an operand. The two rectangles overlap at columns 4 and
    // 5 and rows 3 and 4, and the union has inner corners that the frame must follow.
    NativeRegionCombine(region.get(), region.get(), other.get(), NativeRegionMode::kOr);

    UseBrush(Solid(kBlue));
    EXPECT_TRUE(NativeDCPaintRegion(fDC, region.get()));
    // The frame lies inside the region and paints over the blue. A region is used in full, without
    // the column and row that a rectangle without a pen loses.
    EXPECT_TRUE(NativeDCFrameRegion(fDC, region.get(), Solid(kBlack), 1, 1));
    EXPECT_EQ(Picture(10, 8), Lines({
        "..........",
        ".#####....",
        ".#bbb#....",
        ".#bbbb###.",
        ".###bbbb#.",
        "....#bbb#.",
        "....#####.",
        "..........",
    }));
    EXPECT_TRUE(NativeDCInvertRegion(fDC, other.get()));
    EXPECT_EQ(At(8, 3), kWhite) << "black inverted";
    // Blue is 0xFF0000 as a colour, so its inverse is 0x00FFFF.
    EXPECT_EQ(At(4, 3), 0x00FFFFu) << "blue inverted";
    EXPECT_EQ(At(1, 1), kBlack) << "outside the inverted region";
    // The corners are given in reverse but name the same box as the region inverted above, so the
    // second inversion cancels the first.
    EXPECT_TRUE(NativeDCInvertRect(fDC, 9, 7, 4, 3));
    EXPECT_EQ(At(8, 3), kBlack) << "inverting twice restores";

    Clear(kWhite);
    EXPECT_TRUE(NativeDCFillRegion(fDC, other.get(), Solid(kRed)));
    // The frame is 2 pixels wide at the sides and 1 high at the top and bottom. In the 5 x 4
    // region that leaves column 6 on rows 4 and 5 in red.
    EXPECT_TRUE(NativeDCFrameRegion(fDC, other.get(), Solid(kBlack), 2, 1));
    EXPECT_EQ(Picture(10, 8), Lines({
        "..........",
        "..........",
        "..........",
        "....#####.",
        "....##r##.",
        "....##r##.",
        "....#####.",
        "..........",
    }));
}

TEST_F(NativeDCTest, FloodFillTakesTheConnectedArea)
{
    NullBrush();
    UsePen(Pen(1, kBlack));
    NativeDCRectangle(fDC, 1, 1, 7, 6);
    UseBrush(Solid(kRed));
    // A surface fill spreads over connected pixels that have the given colour and needs its start
    // pixel to have it. After the first fill (3, 3) is red, so the same call then fails.
    EXPECT_TRUE(NativeDCFloodFill(fDC, 3, 3, kWhite, NativeFloodFill::kSurface));
    EXPECT_EQ(Picture(9, 7), Lines({
        ".........",
        ".######..",
        ".#rrrr#..",
        ".#rrrr#..",
        ".#rrrr#..",
        ".######..",
        ".........",
    }));
    EXPECT_FALSE(NativeDCFloodFill(fDC, 3, 3, kWhite, NativeFloodFill::kSurface)) << "no longer white";
    UseBrush(Solid(kBlue));
    // A border fill spreads over any colour until it meets the given one. From (0, 0) it runs
    // round the outside to the far corner (15, 11), and the black outline stops it before the red
    // area.
    EXPECT_TRUE(NativeDCFloodFill(fDC, 0, 0, kBlack, NativeFloodFill::kBorder));
    EXPECT_EQ(At(0, 0), kBlue);
    EXPECT_EQ(At(15, 11), kBlue);
    EXPECT_EQ(At(3, 3), kRed) << "the border keeps the inside out";
    EXPECT_EQ(At(1, 1), kBlack);
}

// --- copies and objects ---

TEST_F(NativeDCTest, CopiesWithinOneBitmapReadBeforeWriting)
{
    for (int32_t x = 0; x < 4; ++x)
        NativeDCSetPixel(fDC, x, 0, x % 2 == 0 ? kBlack : kRed);
    // Source columns 0 to 3 land on columns 2 to 5, so columns 2 and 3 are both read and written.
    EXPECT_TRUE(NativeDCCopyBits(fDC, 2, 0, 4, 1, fDC, 0, 0));
    EXPECT_EQ(Picture(7, 1), Lines({"#r#r#r."}));
    // Source column -4 belongs to target column 0, so targets 0 to 3 have no source and stay
    // white. Target 4 takes source column 0. The width of 20 also runs past the bitmap, and the
    // call still succeeds.
    EXPECT_TRUE(NativeDCCopyBits(fDC, 0, 1, 20, 1, fDC, -4, 0)) << "outside the source: not copied";
    EXPECT_EQ(Picture(7, 2), Lines({"#r#r#r.", "....#r#"}));
}

TEST_F(NativeDCTest, SelectedObjectsOutliveTheirDeletion)
{
    // This pen is made without the fixture's helper because the test deletes it itself.
    NativePenRef pen = NativePenCreate(1, kRed, nullptr, NativeLineCap::kFlat, NativeLineJoin::kMiter);
    NativePenRef previous = NativeDCSelectPen(fDC, pen);
    EXPECT_EQ(previous, NativeStockPen(NativeStockPenKind::kBlack));
    NativePenDelete(pen);   // still selected: still drawing
    NativeDCMoveTo(fDC, 0, 0, nullptr, nullptr);
    NativeDCLineTo(fDC, 3, 0);
    EXPECT_EQ(At(1, 0), kRed);
    // Deselected, the deleted pen is freed and answered as null.
    EXPECT_EQ(NativeDCSelectPen(fDC, previous), nullptr);
    // Selecting null answers null and changes nothing, so the stock pen is still selected on the
    // next line.
    EXPECT_EQ(NativeDCSelectPen(fDC, nullptr), nullptr);
    EXPECT_EQ(NativeDCGetPen(fDC), previous);

    NativeBrushRef brush = NativeBrushCreateSolid(kBlue);
    EXPECT_EQ(NativeDCSelectBrush(fDC, brush), NativeStockBrush(NativeStockBrushKind::kWhite));
    EXPECT_EQ(NativeDCSelectBrush(fDC, NativeStockBrush(NativeStockBrushKind::kNull)), brush)
        << "a live brush is answered";
    // The brush was deselected just before, so nothing holds it any more. While it was alive, the
    // select call could still answer its handle, unlike the deleted pen above.
    NativeBrushDelete(brush);
    NativeBrushDelete(NativeStockBrush(NativeStockBrushKind::kGray));   // stock: nothing happens
    EXPECT_NE(NativeStockBrush(NativeStockBrushKind::kGray), nullptr);
}

TEST_F(NativeDCTest, DCsWithoutBitmapDrawNothing)
{
    NativeDCRef memory = NativeDCCreateMemory();
    ASSERT_NE(memory, nullptr);
    EXPECT_FALSE(NativeDCRectangle(memory, 0, 0, 4, 4));
    EXPECT_EQ(NativeDCGetPixel(memory, 0, 0), kNativeInvalidColor);
    // The null answer means that no bitmap was selected before. From here the memory DC draws on
    // the same bitmap as fDC, which is why At can see its pixels.
    EXPECT_EQ(NativeDCSelectBitmap(memory, fBitmap), nullptr);
    NativeDCSelectBrush(memory, NativeStockBrush(NativeStockBrushKind::kBlack));
    EXPECT_TRUE(NativeDCRectangle(memory, 0, 0, 2, 2));
    EXPECT_EQ(At(0, 0), kBlack);
    // The test made this DC, so the test deletes it; the fixture looks after its own DC and
    // bitmap.
    NativeDCDelete(memory);
    EXPECT_EQ(NativeDCCreateForBitmap(nullptr), nullptr);
}

TEST_F(NativeDCTest, StateSettersAnswerThePreviousValue)
{
    EXPECT_EQ(NativeDCSetRop2(fDC, NativeRop2::kMaskPen), NativeRop2::kCopyPen);
    // An unknown mode answers the current one, just as a valid call would, but leaves it in place.
    // The getter on the next line tells the two apart.
    EXPECT_EQ(NativeDCSetRop2(fDC, NativeRop2(0)), NativeRop2::kMaskPen) << "unknown mode ignored";
    EXPECT_EQ(NativeDCGetRop2(fDC), NativeRop2::kMaskPen);
    EXPECT_EQ(NativeDCSetBackMode(fDC, NativeBackMode::kTransparent), NativeBackMode::kOpaque);
    // The top byte is dropped when the colour is stored: 0x02123456 reads back as 0x123456.
    EXPECT_EQ(NativeDCSetBackColor(fDC, 0x02123456), kWhite);
    EXPECT_EQ(NativeDCGetBackColor(fDC), 0x123456u);
    EXPECT_EQ(NativeDCSetTextColor(fDC, kRed), kBlack);
    EXPECT_EQ(NativeDCSetTextAlign(fDC, kNativeTextAlignBaseline | kNativeTextAlignUpdateCP), 0u);
    // The two flags are kept together in one value, which makes 25.
    EXPECT_EQ(NativeDCGetTextAlign(fDC), 25u);
}

} // namespace
