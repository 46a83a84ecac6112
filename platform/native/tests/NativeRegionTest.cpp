// Regions: the pixel rules of every shape checked pixel by pixel on small
// shapes, the five combinations, moves, hit tests and the rectangle list.
#include "platform/native/NativeRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lets unique_ptr release a region through NativeRegionDelete, so a test that leaves early on a
// failed ASSERT still frees what it created.
struct RegionDeleter {
    void operator()(NativeRegion* region) const { NativeRegionDelete(region); }
};
using RegionPtr = std::unique_ptr<NativeRegion, RegionDeleter>;

// The pixels of the region in the window [left, left + width) x [top, top
// + height), one text line per row, '#' inside and '.' outside.
std::string Picture(NativeRegionRef region, int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Asks for one pixel at a time through the hit test, so the picture does not depend on how the
    // region stores or splits its rectangles.
    std::string out;
    for (int32_t y = top; y < top + height; ++y) {
        for (int32_t x = left; x < left + width; ++x)
            out += NativeRegionContainsPoint(region, x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Ends each row with a newline, the last one too, exactly as Picture does; otherwise equal shapes
// would compare as different strings.
std::string Lines(std::initializer_list<const char*> rows)
{
    std::string out;
    for (const char* row : rows)
        out += std::string(row) + "\n";
    return out;
}

bool SameRect(const NativeRegionRect& a, const NativeRegionRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(NativeRegion, RectangleExcludesRightAndBottomEdges)
{
    // Covers columns 1 to 3 and rows 1 and 2. The window is one pixel larger on each side, so a
    // wrongly included right or bottom edge would show as an extra '#'.
    RegionPtr r(NativeRegionCreateRect(1, 1, 4, 3));
    EXPECT_EQ(Picture(r.get(), 0, 0, 5, 4), Lines({
        ".....",
        ".###.",
        ".###.",
        ".....",
    }));
    EXPECT_TRUE(SameRect(NativeRegionBounds(r.get()), {1, 1, 4, 3}));
}

TEST(NativeRegion, ReversedRectangleCoversTheOrderedOne)
{
    // The second call gives the same two corners in the opposite order, right and bottom first;
    // the creator has to sort them rather than return an empty region.
    RegionPtr ordered(NativeRegionCreateRect(1, 2, 5, 7));
    RegionPtr reversed(NativeRegionCreateRect(5, 7, 1, 2));
    EXPECT_TRUE(NativeRegionEqual(ordered.get(), reversed.get()));
}

TEST(NativeRegion, FlatRectanglesAreEmptyWithZeroBounds)
{
    // No width, no height, and neither. Each must still give a region object, with its bounds
    // reset to zeros instead of keeping the 3s and 9s passed in, and a rectangle count of 0.
    const NativeRegionRect cases[] = {{3, 3, 3, 9}, {3, 3, 9, 3}, {0, 0, 0, 0}};
    for (const NativeRegionRect& c : cases) {
        RegionPtr r(NativeRegionCreateRect(c.left, c.top, c.right, c.bottom));
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(NativeRegionIsEmpty(r.get())) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
        EXPECT_TRUE(SameRect(NativeRegionBounds(r.get()), {0, 0, 0, 0}));
        EXPECT_EQ(NativeRegionGetRects(r.get(), nullptr, 0), 0);
    }
}

TEST(NativeRegion, SmallEllipsesFollowThePixelCentreRule)
{
    // A pixel is inside when its centre is inside the ellipse or on it. In the 2 x 10 box the top
    // row is empty: measured in half pixels its centres lie 1 across and 9 down from the middle,
    // and 1/4 + 81/100 is more than 1. One row lower, 1/4 + 49/100 is inside.
    const struct {
        int32_t width, height;
        std::string picture;
    } cases[] = {
        {1, 1, Lines({"#"})},
        {2, 2, Lines({"##", "##"})},
        {3, 3, Lines({"###", "###", "###"})},
        {4, 4, Lines({".##.", "####", "####", ".##."})},
        {5, 5, Lines({".###.", "#####", "#####", "#####", ".###."})},
        {6, 3, Lines({".####.", "######", ".####."})},
        {2, 10, Lines({"..", "##", "##", "##", "##", "##", "##", "##", "##", ".."})},
        {8, 8, Lines({
            "..####..",
            ".######.",
            "########",
            "########",
            "########",
            "########",
            ".######.",
            "..####..",
        })},
    };
    for (const auto& c : cases) {
        RegionPtr r(NativeRegionCreateEllipse(10, 20, 10 + c.width, 20 + c.height));
        EXPECT_EQ(Picture(r.get(), 10, 20, c.width, c.height), c.picture) << c.width << "x" << c.height;
        // Nothing outside the box.
        EXPECT_EQ(Picture(r.get(), 9, 19, c.width + 2, 1), std::string(size_t(c.width + 2), '.') + "\n");
        // The same box with its corners swapped must give the same pixels, as for rectangles.
        RegionPtr reversed(NativeRegionCreateEllipse(10 + c.width, 20 + c.height, 10, 20));
        EXPECT_TRUE(NativeRegionEqual(r.get(), reversed.get())) << c.width << "x" << c.height;
    }
}

// The rule stated in the header, tested pixel by pixel on every box up to
// 12 x 12 at a position with negative coordinates.
TEST(NativeRegion, EllipsesMatchTheRuleOnEveryPixel)
{
    for (int64_t w = 1; w <= 12; ++w) {
        for (int64_t h = 1; h <= 12; ++h) {
            // Negative corners would expose a rounding that goes towards zero instead of down when
            // the middle of the box is halved.
            const int64_t left = -7, top = -3;
            RegionPtr r(NativeRegionCreateEllipse(int32_t(left), int32_t(top), int32_t(left + w), int32_t(top + h)));
            for (int64_t y = top; y < top + h; ++y) {
                for (int64_t x = left; x < left + w; ++x) {
                    // Twice the distance from the pixel's centre to the box's centre, which keeps
                    // the half pixels in whole numbers. With w = 4 and left = -7, the pixel x = -7
                    // gives -14 + 1 - (-14 + 4) = -3.
                    int64_t dx = 2 * x + 1 - (2 * left + w);
                    int64_t dy = 2 * y + 1 - (2 * top + h);
                    // The ellipse equation multiplied by the squares of both sizes, so nothing is
                    // divided or rounded. In a 4 x 4 box the corner pixel has dx = dy = -3, and
                    // 144 + 144 = 288 exceeds 256: outside. Its neighbour with dx = -1 gives 16 +
                    // 144 = 160: inside.
                    bool inside = dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
                    ASSERT_EQ(NativeRegionContainsPoint(r.get(), int32_t(x), int32_t(y)), inside)
                        << w << "x" << h << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(NativeRegion, RoundRectangleCutsItsCorners)
{
    // The last two arguments are the full width and height of the corner ellipse, not its radii.
    // Each corner takes a quarter of a 4 x 4 ellipse, which lacks just its outermost pixel.
    RegionPtr r(NativeRegionCreateRoundRect(0, 0, 8, 6, 4, 4));
    EXPECT_EQ(Picture(r.get(), 0, 0, 8, 6), Lines({
        ".######.",
        "########",
        "########",
        "########",
        "########",
        ".######.",
    }));
    // Here the corner ellipse is as high as the box, so the upper and lower corners meet with no
    // straight side between them.
    RegionPtr wide(NativeRegionCreateRoundRect(0, 0, 10, 4, 8, 4));
    EXPECT_EQ(Picture(wide.get(), 0, 0, 10, 4), Lines({
        ".########.",
        "##########",
        "##########",
        ".########.",
    }));
}

TEST(NativeRegion, RoundRectangleLimits)
{
    // The two extremes a rounded rectangle can reach in this 9 x 6 box. The table below borrows
    // their raw pointers, so both owners have to outlive the loop.
    RegionPtr rect(NativeRegionCreateRect(2, 3, 11, 9));
    RegionPtr oval(NativeRegionCreateEllipse(2, 3, 11, 9));
    // One corner size of zero is enough for square corners. Sizes beyond the box are cut to it, so
    // 40 x 70 acts as 9 x 6, and the sign of a size does not matter.
    const struct {
        int32_t cornerWidth, cornerHeight;
        NativeRegionRef expected;
        const char* what;
    } cases[] = {
        {0, 0, rect.get(), "no corners"},
        {0, 5, rect.get(), "no corner width"},
        {9, 6, oval.get(), "corners of the box's size"},
        {40, 70, oval.get(), "corners limited to the box"},
        {-9, -6, oval.get(), "corner sizes by their absolute values"},
    };
    for (const auto& c : cases) {
        RegionPtr r(NativeRegionCreateRoundRect(2, 3, 11, 9, c.cornerWidth, c.cornerHeight));
        EXPECT_TRUE(NativeRegionEqual(r.get(), c.expected)) << c.what << "\n" << Picture(r.get(), 2, 3, 9, 6);
    }
}

TEST(NativeRegion, PolygonSquareCoversItsInnerPixels)
{
    // The vertices are pixel corners, not pixels, so going from 1 to 5 covers columns 1 to 4, as
    // the rectangle does.
    const NativeRegionPoint square[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    RegionPtr r(NativeRegionCreatePolygon(square, 4, NativeRegionFill::kWinding));
    RegionPtr expected(NativeRegionCreateRect(1, 1, 5, 4));
    EXPECT_TRUE(NativeRegionEqual(r.get(), expected.get())) << Picture(r.get(), 0, 0, 6, 5);
    // The other orientation covers the same pixels.
    const NativeRegionPoint backwards[] = {{1, 4}, {5, 4}, {5, 1}, {1, 1}};
    // This outline does not cross itself, so both fill rules must agree; the case changes the rule
    // along with the direction.
    RegionPtr b(NativeRegionCreatePolygon(backwards, 4, NativeRegionFill::kAlternate));
    EXPECT_TRUE(NativeRegionEqual(b.get(), expected.get()));
}

TEST(NativeRegion, PolygonTriangleTakesPixelsWhoseCentresAreInside)
{
    // Pixel (4, 0) has its centre at 4.5 + 0.5 = 5 and is inside. Pixel (5, 0) has it at 5.5 + 0.5
    // = 6, exactly on the diagonal, and is left out, so the first row holds five pixels.
    const NativeRegionPoint triangle[] = {{0, 0}, {6, 0}, {0, 6}};
    RegionPtr r(NativeRegionCreatePolygon(triangle, 3, NativeRegionFill::kWinding));
    // Centres on the diagonal x + y = 6 lie on the edge's outer side.
    EXPECT_EQ(Picture(r.get(), 0, 0, 7, 7), Lines({
        "#####..",
        "####...",
        "###....",
        "##.....",
        "#......",
        ".......",
        ".......",
    }));
}

TEST(NativeRegion, SelfCrossingStarDependsOnTheFillRule)
{
    // Five points on a circle joined to the next but one.
    const NativeRegionPoint star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    RegionPtr winding(NativeRegionCreatePolygon(star, 5, NativeRegionFill::kWinding));
    RegionPtr alternate(NativeRegionCreatePolygon(star, 5, NativeRegionFill::kAlternate));
    // A line going right from this pixel's centre, at height 11.5, meets two edges, near x = 13.6
    // and x = 14, both running downwards. The winding count is therefore 2, not zero and so
    // inside; the number of crossings is even, so the alternate rule leaves a hole.
    EXPECT_TRUE(NativeRegionContainsPoint(winding.get(), 10, 11));
    EXPECT_FALSE(NativeRegionContainsPoint(alternate.get(), 10, 11));
    // A point of the star is in both.
    EXPECT_TRUE(NativeRegionContainsPoint(winding.get(), 10, 3));
    EXPECT_TRUE(NativeRegionContainsPoint(alternate.get(), 10, 3));
    // Within the star's bounding box but beside its top point, so outside the outline itself.
    EXPECT_FALSE(NativeRegionContainsPoint(winding.get(), 1, 1));
}

// The rows asked of a polygon hold the same pixels as the whole region's
// rows there, for either fill rule; rows the polygon does not reach are
// empty. A polygon millions of rows tall answers its few rows at once.
TEST(NativeRegion, APolygonsRowsAreTheWholeRegionsRows)
{
    // The star reaches from y = 0 to y = 19, so its last possible row is 18; that is why the case
    // starting at 19 counts as below it.
    const NativeRegionPoint star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    struct Case {
        const char* name;
        int32_t top, bottom;
    };
    const Case cases[] = {
        {"all of it and more", -50, 50}, {"the middle rows", 5, 12}, {"one row", 7, 8},
        {"from the top", -3, 4},         {"to the bottom", 15, 30},  {"above it", -20, -1},
        {"below it", 19, 40},            {"no rows", 9, 9},          {"upside down", 12, 5},
    };
    for (const Case& c : cases) {
        for (NativeRegionFill fill : {NativeRegionFill::kWinding, NativeRegionFill::kAlternate}) {
            SCOPED_TRACE(std::string(c.name) + (fill == NativeRegionFill::kWinding ? ", winding" : ", alternate"));
            RegionPtr rows(NativeRegionCreatePolygonInRows(star, 5, fill, c.top, c.bottom));
            RegionPtr expected(NativeRegionCreatePolygon(star, 5, fill));
            // The expected rows are cut from the whole polygon with a band wider than the star.
            // For the upside-down case the maximum makes the band flat, 12 to 12, and so empty;
            // passing 12 and 5 straight on would have the rectangle's corners sorted and select
            // rows 5 to 11.
            RegionPtr band(NativeRegionCreateRect(-100, c.top, 100, std::max(c.top, c.bottom)));
            ASSERT_NE(rows, nullptr);
            ASSERT_TRUE(NativeRegionCombine(expected.get(), expected.get(), band.get(), NativeRegionMode::kAnd));
            EXPECT_TRUE(NativeRegionEqual(rows.get(), expected.get()));
        }
    }
    // A rectangle 200 million rows tall, of which five rows, -2 to 2, are asked for. Work that
    // grew with the polygon's height instead of the rows asked for would show here as a very slow
    // test.
    const NativeRegionPoint tall[] = {{0, -100000000}, {40, -100000000}, {40, 100000000}, {0, 100000000}};
    RegionPtr few(NativeRegionCreatePolygonInRows(tall, 4, NativeRegionFill::kWinding, -2, 3));
    RegionPtr square(NativeRegionCreateRect(0, -2, 40, 3));
    EXPECT_TRUE(NativeRegionEqual(few.get(), square.get()));
}

TEST(NativeRegion, DegeneratePolygonsAreEmpty)
{
    // Too few points, no points at all, and three points on one horizontal line that enclose no
    // area. None of these is an error: the creator returns an empty region, not null.
    const NativeRegionPoint line[] = {{0, 0}, {5, 5}};
    const NativeRegionPoint flat[] = {{0, 3}, {5, 3}, {9, 3}};
    RegionPtr two(NativeRegionCreatePolygon(line, 2, NativeRegionFill::kWinding));
    RegionPtr none(NativeRegionCreatePolygon(nullptr, 0, NativeRegionFill::kWinding));
    RegionPtr horizontal(NativeRegionCreatePolygon(flat, 3, NativeRegionFill::kWinding));
    for (NativeRegionRef r : {two.get(), none.get(), horizontal.get()}) {
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(NativeRegionIsEmpty(r));
    }
}

TEST(NativeRegion, FiveCombinationsOfOverlappingSquares)
{
    // The squares share the pixels 2 and 3 in both directions. kDiff takes the second operand out
    // of the first, and kCopy takes the first operand and ignores the second.
    const struct {
        NativeRegionMode mode;
        std::string picture;
    } cases[] = {
        {NativeRegionMode::kAnd, Lines({"......", "......", "..##..", "..##..", "......", "......"})},
        {NativeRegionMode::kOr, Lines({"####..", "####..", "######", "######", "..####", "..####"})},
        {NativeRegionMode::kXor, Lines({"####..", "####..", "##..##", "##..##", "..####", "..####"})},
        {NativeRegionMode::kDiff, Lines({"####..", "####..", "##....", "##....", "......", "......"})},
        {NativeRegionMode::kCopy, Lines({"####..", "####..", "####..", "####..", "......", "......"})},
    };
    for (const auto& c : cases) {
        // Made anew for each mode, because the second combination below writes its result over a.
        RegionPtr a(NativeRegionCreateRect(0, 0, 4, 4));
        RegionPtr b(NativeRegionCreateRect(2, 2, 6, 6));
        RegionPtr into(NativeRegionCreateEmpty());
        ASSERT_TRUE(NativeRegionCombine(into.get(), a.get(), b.get(), c.mode)) << int(c.mode);
        EXPECT_EQ(Picture(into.get(), 0, 0, 6, 6), c.picture) << "mode " << int(c.mode);
        // The destination may be the first operand.
        ASSERT_TRUE(NativeRegionCombine(a.get(), a.get(), b.get(), c.mode));
        // The separate destination has already been checked against the picture, so it serves as
        // the reference for the result written in place.
        EXPECT_TRUE(NativeRegionEqual(a.get(), into.get())) << "mode " << int(c.mode);
    }
}

TEST(NativeRegion, CombineRefusesMissingOperands)
{
    RegionPtr a(NativeRegionCreateRect(0, 0, 4, 4));
    // Kept to show that a refused combination leaves its destination as it was.
    RegionPtr copy(NativeRegionCreateCopy(a.get()));
    EXPECT_FALSE(NativeRegionCombine(a.get(), a.get(), nullptr, NativeRegionMode::kOr));
    EXPECT_FALSE(NativeRegionCombine(nullptr, a.get(), a.get(), NativeRegionMode::kOr));
    EXPECT_TRUE(NativeRegionEqual(a.get(), copy.get()));
    RegionPtr target(NativeRegionCreateEmpty());
    // kCopy does not use the second operand, so it is the one mode tried here in which null is
    // accepted there.
    EXPECT_TRUE(NativeRegionCombine(target.get(), a.get(), nullptr, NativeRegionMode::kCopy));
    EXPECT_TRUE(NativeRegionEqual(target.get(), a.get()));
}

TEST(NativeRegion, OffsetMovesEveryPixel)
{
    // An 8 x 8 ellipse away from the origin. Moved by -5 and -7 it must equal the same ellipse
    // created at the origin, so a shape does not depend on where it was made.
    RegionPtr r(NativeRegionCreateEllipse(5, 7, 13, 15));
    RegionPtr moved(NativeRegionCreateEllipse(0, 0, 8, 8));
    ASSERT_TRUE(NativeRegionOffset(r.get(), -5, -7));
    EXPECT_TRUE(NativeRegionEqual(r.get(), moved.get()));
    RegionPtr empty(NativeRegionCreateEmpty());
    // Moving an empty region succeeds and changes nothing; only a null region makes the call fail.
    EXPECT_TRUE(NativeRegionOffset(empty.get(), 100, 100));
    EXPECT_TRUE(NativeRegionIsEmpty(empty.get()));
}

TEST(NativeRegion, OffsetDropsPixelsPastTheLimit)
{
    RegionPtr r(NativeRegionCreateRect(0, 0, 10, 10));
    // The right edge would land at the limit + 6, so six of the ten columns are dropped and the
    // region ends exactly at the limit. The lost columns are no failure: the call still returns
    // true.
    ASSERT_TRUE(NativeRegionOffset(r.get(), kNativeRegionCoordinateLimit - 4, 0));
    EXPECT_TRUE(SameRect(NativeRegionBounds(r.get()),
        {kNativeRegionCoordinateLimit - 4, 0, kNativeRegionCoordinateLimit, 10}));
    // With the left edge already near the limit, adding INT32_MAX to it goes beyond 32 bits. The
    // result has to be an empty region, not one wrapped round to negative coordinates.
    ASSERT_TRUE(NativeRegionOffset(r.get(), INT32_MAX, INT32_MAX));
    EXPECT_TRUE(NativeRegionIsEmpty(r.get()));
}

TEST(NativeRegion, CoordinatesAreClampedToTheLimit)
{
    // Only the coordinates out of range are changed, to the same limit on either side; -5 and 5
    // stay as given.
    RegionPtr r(NativeRegionCreateRect(INT32_MIN, -5, INT32_MAX, 5));
    EXPECT_TRUE(SameRect(NativeRegionBounds(r.get()),
        {-kNativeRegionCoordinateLimit, -5, kNativeRegionCoordinateLimit, 5}));
    // The widest possible ellipse, two rows high. Pixel (0, 0) is next to its middle, so it is
    // missed only if the arithmetic with such a large width goes wrong.
    RegionPtr oval(NativeRegionCreateEllipse(INT32_MIN, 0, INT32_MAX, 2));
    EXPECT_TRUE(NativeRegionContainsPoint(oval.get(), 0, 0));
}

TEST(NativeRegion, IntersectsRectNeedsASharedPixel)
{
    // The region's last pixel is (29, 29). A rectangle starting at 30 therefore shares nothing
    // with it, while one starting at 29 shares exactly one pixel. The flat rectangle lies within
    // the region but holds no pixel of its own.
    RegionPtr r(NativeRegionCreateRect(10, 10, 30, 30));
    const struct {
        NativeRegionRect rect;
        bool expected;
        const char* what;
    } cases[] = {
        {{30, 30, 40, 40}, false, "touches the corner from outside"},
        {{0, 10, 10, 20}, false, "touches the left edge"},
        {{29, 29, 40, 40}, true, "overlaps one pixel"},
        {{40, 40, 29, 29}, true, "reversed corners"},
        {{15, 15, 15, 25}, false, "flat"},
        {{0, 0, 100, 100}, true, "encloses"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativeRegionIntersectsRect(r.get(), c.rect), c.expected) << c.what;
}

TEST(NativeRegion, RectsComeBandedAndCapacityIsRespected)
{
    // The united shape changes at row 2, where the left square ends. The taller rectangle is cut
    // there, giving two rectangles for rows 0 and 1 and one for rows 2 and 3, listed from the top
    // down and from left to right within a band.
    RegionPtr r(NativeRegionCreateRect(0, 0, 2, 2));
    RegionPtr b(NativeRegionCreateRect(4, 0, 6, 4));
    ASSERT_TRUE(NativeRegionCombine(r.get(), r.get(), b.get(), NativeRegionMode::kOr));
    NativeRegionRect rects[4] = {};
    ASSERT_EQ(NativeRegionGetRects(r.get(), rects, 4), 3);
    EXPECT_TRUE(SameRect(rects[0], {0, 0, 2, 2}));
    EXPECT_TRUE(SameRect(rects[1], {4, 0, 6, 2}));
    EXPECT_TRUE(SameRect(rects[2], {4, 2, 6, 4}));
    // The result is the full count even when the array is shorter, and the array gets the first
    // rectangles. A caller can thus ask for the count first, with null and 0, and then allocate.
    NativeRegionRect one[1] = {};
    EXPECT_EQ(NativeRegionGetRects(r.get(), one, 1), 3);
    EXPECT_TRUE(SameRect(one[0], {0, 0, 2, 2}));
}

TEST(NativeRegion, FromRectsUnitesAndSkipsEmptyOnes)
{
    // The third rectangle has no width, and the fourth has its left edge to the right of its right
    // edge. In a list such a reversed one is skipped, whereas NativeRegionCreateRect would sort
    // its corners and cover a pixel column.
    const NativeRegionRect rects[] = {{0, 0, 4, 4}, {2, 2, 6, 6}, {9, 9, 9, 12}, {8, 1, 7, 3}};
    RegionPtr r(NativeRegionCreateFromRects(rects, 4));
    RegionPtr a(NativeRegionCreateRect(0, 0, 4, 4));
    RegionPtr b(NativeRegionCreateRect(2, 2, 6, 6));
    ASSERT_TRUE(NativeRegionCombine(a.get(), a.get(), b.get(), NativeRegionMode::kOr));
    EXPECT_TRUE(NativeRegionEqual(r.get(), a.get()));
    // A negative count, or a null list with a count above zero, gives null and no region. A null
    // list with a count of 0 is valid and gives an empty one.
    EXPECT_EQ(NativeRegionCreateFromRects(rects, -1), nullptr);
    EXPECT_EQ(NativeRegionCreateFromRects(nullptr, 2), nullptr);
    RegionPtr empty(NativeRegionCreateFromRects(nullptr, 0));
    EXPECT_TRUE(NativeRegionIsEmpty(empty.get()));
}

TEST(NativeRegion, NullRegionsAreEmptyAndIgnored)
{
    // Queries treat null as an empty region, calls that would change it return false, a copy of
    // null is null rather than an empty region, and deleting null does nothing.
    EXPECT_TRUE(NativeRegionIsEmpty(nullptr));
    EXPECT_FALSE(NativeRegionContainsPoint(nullptr, 0, 0));
    EXPECT_FALSE(NativeRegionIntersectsRect(nullptr, {0, 0, 5, 5}));
    EXPECT_FALSE(NativeRegionOffset(nullptr, 1, 1));
    EXPECT_FALSE(NativeRegionSetEmpty(nullptr));
    EXPECT_EQ(NativeRegionCreateCopy(nullptr), nullptr);
    EXPECT_EQ(NativeRegionGetRects(nullptr, nullptr, 0), 0);
    NativeRegionDelete(nullptr);
}

TEST(NativeRegion, SetEmptyKeepsTheObject)
{
    RegionPtr r(NativeRegionCreateRect(0, 0, 3, 3));
    ASSERT_TRUE(NativeRegionSetEmpty(r.get()));
    EXPECT_TRUE(NativeRegionIsEmpty(r.get()));
    // A single pixel inside the old 3 x 3 square: if any of the former pixels had survived the
    // emptying, the union would be larger than b. It also shows that the emptied object still
    // works as operand and destination.
    RegionPtr b(NativeRegionCreateRect(1, 1, 2, 2));
    ASSERT_TRUE(NativeRegionCombine(r.get(), r.get(), b.get(), NativeRegionMode::kOr));
    EXPECT_TRUE(NativeRegionEqual(r.get(), b.get()));
}

} // namespace
