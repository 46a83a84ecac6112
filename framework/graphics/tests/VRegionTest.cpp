// Regions: construction from every shape, the five combinations with every
// kind of operand checked pixel by pixel, the bounding box kept in step,
// borrowed handles, and the stored form with damaged blocks.
#include "framework/graphics/VRegion.h"

#include "framework/graphics/VOval.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VPolygon.h"
#include "framework/graphics/VRect.h"
#include "framework/graphics/VRoundRect.h"

#include "framework/core/VMemoryMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace VRegionTest_local {

namespace {

// Checks regions by drawing them as text: Picture asks the region about each pixel of a window and
// writes '#' or '.', and Lines builds the expected drawing in the same format. ExpectBox checks
// the bounding box separately, because a region's box and its area could drift apart. The tests go
// from construction through combining, moving and handle ownership to the stored form, whose
// blocks are put together from Long and BlockOf. Tests that create native regions or memory
// handles themselves must also dispose of them, unless a region has taken them over.
std::string Picture(const VShape& region, int32_t left, int32_t top, int32_t width, int32_t height)
{
    std::string out;
    for (int32_t y = top; y < top + height; ++y) {
        for (int32_t x = left; x < left + width; ++x)
            out += region.ContainsPoint(VPoint(x, y)) ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Ends each row with a newline, the last one too, so that the result can be compared directly with
// Picture's.
std::string Lines(std::initializer_list<const char*> rows)
{
    std::string out;
    for (const char* row : rows)
        out += std::string(row) + "\n";
    return out;
}

void ExpectBox(const VShape& s, int32_t x, int32_t y, int32_t width, int32_t height, const std::string& where = "")
{
    EXPECT_EQ(s.X(), x) << where;
    EXPECT_EQ(s.Y(), y) << where;
    EXPECT_EQ(s.Width(), width) << where;
    EXPECT_EQ(s.Height(), height) << where;
}

// The vertices are joined in the order given, and the first is not repeated at the end to close
// the outline.
VPolygon Polygon(std::initializer_list<std::pair<int32_t, int32_t>> points)
{
    VPolygon p;
    for (const auto& [x, y] : points)
        p.AddPoint(x, y);
    return p;
}

// The new handle belongs to the caller, who disposes of it after use.
Handle BlockOf(const std::string& bytes)
{
    return gMemoryMgr->NewHandleFromData(bytes.data(), uint32_t(bytes.size()));
}

// Gives the four bytes as they lie in memory, so the stored blocks below are in the machine's own
// byte order.
std::string Long(int32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

TEST(VRegion, RectangleExcludesItsRightAndBottomEdges)
{
    // The region covers 10 to 29 in both directions, as 10 + 20 = 30 is the first coordinate
    // outside.
    VRegion r(10, 10, 20, 20);
    EXPECT_TRUE(r.ContainsPoint(VPoint(10, 10)));
    EXPECT_TRUE(r.ContainsPoint(VPoint(29, 29)));
    EXPECT_FALSE(r.ContainsPoint(VPoint(30, 30)));
    EXPECT_FALSE(r.ContainsPoint(VPoint(29, 30)));
    ExpectBox(r, 10, 10, 20, 20);
    // Local points count from the box's corner: local (19, 19) is the pixel (29, 29), and local
    // (20, 0) is already past the right edge.
    EXPECT_TRUE(r.ContainsLocalPoint(VPoint(0, 0)));
    EXPECT_TRUE(r.ContainsLocalPoint(VPoint(19, 19)));
    EXPECT_FALSE(r.ContainsLocalPoint(VPoint(20, 0)));
    EXPECT_TRUE(r.IsOwned());
}

TEST(VRegion, ConstructionFromShapes)
{
    VRegion empty;
    ExpectBox(empty, 0, 0, 0, 0, "default");
    EXPECT_TRUE(empty.IsEmpty());

    VShape reversed(8, 9, 1, 1);
    // The negative sizes reach back from (8, 9): 8 - 3 = 5 and 9 - 2 = 7, so the box becomes (5,
    // 7, 3, 2).
    reversed.SetSize(-3, -2);
    VRegion fromShape(reversed);
    ExpectBox(fromShape, 5, 7, 3, 2, "a shape's box with negative sizes covers the same pixels");

    VRegion oval(VOval(0, 0, 4, 4));
    EXPECT_EQ(Picture(oval, 0, 0, 4, 4), Lines({".##.", "####", "####", ".##."}));
    ExpectBox(oval, 0, 0, 4, 4, "oval");

    VRegion round(VRoundRect(0, 0, 8, 6, 4, 4));
    EXPECT_EQ(Picture(round, 0, 0, 8, 6), Lines({".######.", "########", "########", "########",
                                                 "########", ".######."}));

    // The slanted side runs along x = y, and the triangle lies where x is greater than y; hence
    // (9, 1) is inside and (1, 9) outside.
    VPolygon triangle = Polygon({{0, 0}, {10, 0}, {10, 10}});
    VRegion fromPolygon(triangle);
    EXPECT_TRUE(fromPolygon.ContainsPoint(VPoint(9, 1)));
    EXPECT_FALSE(fromPolygon.ContainsPoint(VPoint(1, 9)));
    ExpectBox(fromPolygon, 0, 0, 10, 10, "triangle");
    // The braces matter: with parentheses this line would declare a function instead of a region.
    VRegion noVertices{VPolygon()};
    EXPECT_TRUE(noVertices.IsEmpty());
}

TEST(VRegion, CopiesAreIndependent)
{
    VRegion a(0, 0, 4, 4);
    VRegion b(a);
    b.UnionWithRect(10, 10, 1, 1);
    ExpectBox(a, 0, 0, 4, 4, "original");
    ExpectBox(b, 0, 0, 11, 11, "copy");
    // Taken before the assignment, to show that the assignment changes the contents of the handle
    // and not the handle itself.
    NativeRegionRef handle = a.RegionHandle();
    a = b;
    EXPECT_EQ(a.RegionHandle(), handle) << "assignment copies into the same handle";
    EXPECT_TRUE(a.ContainsPoint(VPoint(10, 10)));
}

TEST(VRegion, FiveCombinationsWithEveryKindOfOperand)
{
    // This region is the square (0, 0, 4, 4); the operand is either the
    // square (2, 2, 4, 4) or the circle inscribed in it.
    const std::string square[] = {
        Lines({"......", "......", "..##..", "..##..", "......", "......"}),   // and
        Lines({"####..", "####..", "######", "######", "..####", "..####"}),   // or
        Lines({"####..", "####..", "##..##", "##..##", "..####", "..####"}),   // xor
        Lines({"####..", "####..", "##....", "##....", "......", "......"}),   // minus
        Lines({"......", "......", "..####", "..####", "..####", "..####"}),   // copy
    };
    // Same order as the squares: and, or, xor, minus, copy. The circle lacks its corner pixel (2,
    // 2), so in the row y = 2 the intersection keeps only x = 3, while the subtraction leaves x =
    // 0 to 2.
    const std::string circle[] = {
        Lines({"......", "......", "...#..", "..##..", "......", "......"}),
        Lines({"####..", "####..", "#####.", "######", "..####", "...##."}),
        Lines({"####..", "####..", "###.#.", "##..##", "..####", "...##."}),
        Lines({"####..", "####..", "###...", "##....", "......", "......"}),
        Lines({"......", "......", "...##.", "..####", "..####", "...##."}),
    };
    const VRegion otherSquare(2, 2, 4, 4);
    const VRect shape(2, 2, 4, 4);
    // Vertices lie on pixel edges, so corners at 2 and 6 cover the pixels 2 to 5, the same as the
    // rectangle of width 4.
    const VPolygon polygon = Polygon({{2, 2}, {6, 2}, {6, 6}, {2, 6}});
    const VOval oval(2, 2, 4, 4);
    // Corners as wide and high as the whole box leave no straight sides, so this shape shares the
    // circle's expected pictures.
    const VRoundRect round(2, 2, 4, 4, 4, 4);
    using Op = std::function<void(VRegion&)>;
    // Each operation is paired with one entry of the picture arrays. The lambdas capture the
    // operands by reference, so the operands must outlive the loop.
    const struct {
        const char* name;
        Op op;
        const std::string* expected;
    } cases[] = {
        {"IntersectWith", [&](VRegion& r) { r.IntersectWith(otherSquare); }, &square[0]},
        {"IntersectWithShape", [&](VRegion& r) { r.IntersectWithShape(shape); }, &square[0]},
        {"IntersectWithRect", [&](VRegion& r) { r.IntersectWithRect(2, 2, 4, 4); }, &square[0]},
        {"IntersectWithPolygon", [&](VRegion& r) { r.IntersectWithPolygon(polygon); }, &square[0]},
        {"IntersectWithOval", [&](VRegion& r) { r.IntersectWithOval(oval); }, &circle[0]},
        {"IntersectWithRoundRect", [&](VRegion& r) { r.IntersectWithRoundRect(round); }, &circle[0]},
        {"UnionWith", [&](VRegion& r) { r.UnionWith(otherSquare); }, &square[1]},
        {"UnionWithShape", [&](VRegion& r) { r.UnionWithShape(shape); }, &square[1]},
        {"UnionWithRect", [&](VRegion& r) { r.UnionWithRect(2, 2, 4, 4); }, &square[1]},
        {"UnionWithPolygon", [&](VRegion& r) { r.UnionWithPolygon(polygon); }, &square[1]},
        {"UnionWithOval", [&](VRegion& r) { r.UnionWithOval(oval); }, &circle[1]},
        {"UnionWithRoundRect", [&](VRegion& r) { r.UnionWithRoundRect(round); }, &circle[1]},
        {"XorWith", [&](VRegion& r) { r.XorWith(otherSquare); }, &square[2]},
        {"XorWithShape", [&](VRegion& r) { r.XorWithShape(shape); }, &square[2]},
        {"XorWithRect", [&](VRegion& r) { r.XorWithRect(2, 2, 4, 4); }, &square[2]},
        {"XorWithPolygon", [&](VRegion& r) { r.XorWithPolygon(polygon); }, &square[2]},
        {"XorWithOval", [&](VRegion& r) { r.XorWithOval(oval); }, &circle[2]},
        {"XorWithRoundRect", [&](VRegion& r) { r.XorWithRoundRect(round); }, &circle[2]},
        {"Subtract", [&](VRegion& r) { r.Subtract(otherSquare); }, &square[3]},
        {"SubtractShape", [&](VRegion& r) { r.SubtractShape(shape); }, &square[3]},
        {"SubtractRect", [&](VRegion& r) { r.SubtractRect(2, 2, 4, 4); }, &square[3]},
        {"SubtractPolygon", [&](VRegion& r) { r.SubtractPolygon(polygon); }, &square[3]},
        {"SubtractOval", [&](VRegion& r) { r.SubtractOval(oval); }, &circle[3]},
        {"SubtractRoundRect", [&](VRegion& r) { r.SubtractRoundRect(round); }, &circle[3]},
        {"CopyFrom", [&](VRegion& r) { r.CopyFrom(otherSquare); }, &square[4]},
        {"CopyFromShape", [&](VRegion& r) { r.CopyFromShape(shape); }, &square[4]},
        {"CopyFromRect", [&](VRegion& r) { r.CopyFromRect(2, 2, 4, 4); }, &square[4]},
        {"CopyFromPolygon", [&](VRegion& r) { r.CopyFromPolygon(polygon); }, &square[4]},
        {"CopyFromOval", [&](VRegion& r) { r.CopyFromOval(oval); }, &circle[4]},
        {"CopyFromRoundRect", [&](VRegion& r) { r.CopyFromRoundRect(round); }, &circle[4]},
    };
    for (const auto& c : cases) {
        // Each operation changes its region, so every case starts again from the same square.
        VRegion r(0, 0, 4, 4);
        c.op(r);
        // The window of 6 by 6 pixels just holds both squares, which together reach from 0 to 5.
        EXPECT_EQ(Picture(r, 0, 0, 6, 6), *c.expected) << c.name;
        // The box follows the area.
        VRegion probe(r);
        // Removing the region's own box must leave nothing; a leftover pixel would mean the box is
        // too small. The check that r itself is not empty keeps this from passing trivially.
        probe.SubtractRect(r.X(), r.Y(), r.Width(), r.Height());
        EXPECT_TRUE(probe.IsEmpty()) << c.name << ": the box holds the whole area";
        EXPECT_FALSE(r.IsEmpty()) << c.name;
    }
}

TEST(VRegion, NegativeRectangleSizes)
{
    // Built as a rectangle shape: the sizes count by their absolute values.
    VRegion r;
    r.CopyFromRect(6, 6, -4, -4);
    ExpectBox(r, 6, 6, 4, 4, "copy");
    // Counts as the single pixel (0, 0). With the pixels 6 to 9 from the copy, the box runs from 0
    // to 10.
    r.UnionWithRect(0, 0, -1, -1);
    ExpectBox(r, 0, 0, 10, 10, "union");
    // The exclusive or builds the rectangle from its two corners.
    VRegion x(0, 0, 1, 1);
    // The corners are (6, 6) and (6 - 4, 6 - 4) = (2, 2), so the pixels 2 to 5 are toggled.
    // Absolute sizes would have given 6 to 9 instead.
    x.XorWithRect(6, 6, -4, -4);
    EXPECT_EQ(Picture(x, 0, 0, 7, 7), Lines({"#......", ".......", "..####.", "..####.", "..####.",
                                             "..####.", "......."}));
}

TEST(VRegion, UnionAndSubtractKeepTheBoxInStep)
{
    VRegion r(0, 0, 10, 10);
    r.UnionWithRect(50, 60, 10, 10);
    // The box spans the gap between the squares: 50 + 10 = 60 wide and 60 + 10 = 70 high.
    ExpectBox(r, 0, 0, 60, 70, "both squares");
    r.SubtractRect(50, 60, 10, 10);
    // The box must shrink again, so it has to follow the remaining area and cannot merely be
    // extended by each operation.
    ExpectBox(r, 0, 0, 10, 10, "the first square again");
}

TEST(VRegion, DisjointIntersectionIsEmpty)
{
    VRegion r(0, 0, 10, 10);
    r.IntersectWith(VRegion(20, 20, 5, 5));
    // An empty result puts the whole box at zero, its position included.
    ExpectBox(r, 0, 0, 0, 0);
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_FALSE(r.ContainsPoint(VPoint(0, 0)));
}

TEST(VRegion, SetPositionMovesEveryPixel)
{
    VRegion r(VOval(5, 7, 6, 4));
    // Drawn relative to the box's corner, so the same picture can be expected again wherever the
    // region is moved.
    const std::string before = Picture(r, 5, 7, 6, 4);
    r.SetPosition(0, 0);
    ExpectBox(r, 0, 0, 6, 4);
    EXPECT_EQ(Picture(r, 0, 0, 6, 4), before);
    // This pixel was in the middle of the oval before the move and lies outside the new box of 6
    // by 4 at the origin.
    EXPECT_FALSE(r.ContainsPoint(VPoint(7, 9)));
    // Through the shape's bounds setter as well.
    r.SetBounds(100, 200, 1, 1);
    ExpectBox(r, 100, 200, 6, 4, "SetBounds moves, its size part does nothing");
    EXPECT_EQ(Picture(r, 100, 200, 6, 4), before);
}

TEST(VRegion, SetSizeAndInsetChangeNothing)
{
    VRegion r(VOval(0, 0, 8, 8));
    // The window reaches two pixels beyond the box on every side, so growth would show as well as
    // shrinking.
    const std::string before = Picture(r, -2, -2, 12, 12);
    r.SetSize(100, 100);
    r.Inset(2, 2);
    r.Inset(-5, -5);
    ExpectBox(r, 0, 0, 8, 8);
    EXPECT_EQ(Picture(r, -2, -2, 12, 12), before);
}

TEST(VRegion, IntersectsNeedsAPixelOfTheShapesBox)
{
    // Covers the pixels 10 to 29. A box starting at 30 therefore only touches it, while one
    // starting at 29 shares the pixel (29, 29).
    const VRegion r(10, 10, 20, 20);
    const struct {
        VShape shape;
        bool expected;
        const char* what;
    } cases[] = {
        {VShape(30, 30, 10, 10), false, "touches a corner from outside"},
        {VShape(29, 29, 10, 10), true, "overlaps one pixel"},
        {VShape(0, 0, 10, 40), false, "touches the left edge"},
        {VShape(15, 15, 0, 0), false, "empty box inside"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.Intersects(c.shape), c.expected) << c.what;
    VShape reversed(40, 40, 1, 1);
    // 40 - 11 = 29, so this box reaches back just far enough to share the pixel (29, 29).
    reversed.SetSize(-11, -11);
    EXPECT_TRUE(r.Intersects(reversed)) << "a box given by negative sizes";
    // A circle's box corner is outside the circle.
    EXPECT_FALSE(VRegion(VOval(0, 0, 8, 8)).Intersects(VShape(0, 0, 1, 1)));
}

TEST(VRegion, BorrowedHandleOutlivesItsWrapper)
{
    // Created by the test and only lent to the two wrappers, so it is deleted here at the end.
    NativeRegionRef handle = NativeRegionCreateRect(0, 0, 5, 5);
    {
        VRegion wrapper(handle, /*owned=*/false);
        EXPECT_FALSE(wrapper.IsOwned());
        ExpectBox(wrapper, 0, 0, 5, 5, "computed from the handle");
        wrapper.UnionWithRect(10, 0, 1, 1);
    }
    EXPECT_TRUE(NativeRegionContainsPoint(handle, 10, 0)) << "combined into the borrowed handle";
    {
        VRegion wrapper(handle, /*owned=*/false);
        // A borrowed handle cannot be exchanged for another, since its owner would not see the
        // change; it has to be emptied in place.
        wrapper.SetEmpty();
        EXPECT_EQ(wrapper.RegionHandle(), handle) << "the borrowed handle stays";
        ExpectBox(wrapper, 0, 0, 0, 0);
    }
    EXPECT_TRUE(NativeRegionIsEmpty(handle));
    NativeRegionDelete(handle);
}

TEST(VRegion, OwnedSetEmptyReplacesTheHandle)
{
    VRegion r(0, 0, 5, 5);
    r.SetEmpty();
    ExpectBox(r, 0, 0, 0, 0);
    EXPECT_TRUE(NativeRegionIsEmpty(r.RegionHandle()));
    // The region must still be usable after being emptied, so a union has to find a valid handle.
    r.UnionWithRect(1, 1, 1, 1);
    EXPECT_TRUE(r.ContainsPoint(VPoint(1, 1)));
}

TEST(VRegion, HandleTakingAndDetaching)
{
    VRegion r(0, 0, 2, 2);
    // The native call takes edges, not sizes: from 5 to 7 is a width and height of 2.
    NativeRegionRef given = NativeRegionCreateRect(5, 5, 7, 7);
    // Without taking, only the contents are copied, and the given handle remains the test's. That
    // is why it can be passed again below.
    r.SetRegionHandle(given, /*take=*/false);
    EXPECT_NE(r.RegionHandle(), given);
    ExpectBox(r, 5, 5, 2, 2, "contents copied");
    // From here on the region owns the given handle, so the test must not delete it until it has
    // been detached.
    r.SetRegionHandle(given, /*take=*/true);
    EXPECT_EQ(r.RegionHandle(), given);
    EXPECT_TRUE(r.IsOwned());

    // Ownership goes back to the test, which deletes the handle below, and the region carries on
    // with a new empty one.
    NativeRegionRef detached = r.DetachRegionHandle(/*replace=*/true);
    EXPECT_EQ(detached, given);
    EXPECT_NE(r.RegionHandle(), given);
    ExpectBox(r, 0, 0, 0, 0, "a new empty handle");
    EXPECT_EQ(r.DetachRegionHandle(/*replace=*/false), r.RegionHandle());
    NativeRegionDelete(detached);

    VRegion borrowed(NativeRegionCreateEmpty(), /*owned=*/false);
    // Kept because the wrapper is about to drop this handle without deleting it; otherwise nothing
    // could free it later.
    NativeRegionRef borrowedHandle = borrowed.RegionHandle();
    // Taking a handle turns a borrowing region into an owning one.
    borrowed.SetRegionHandle(NativeRegionCreateRect(0, 0, 1, 1), /*take=*/true);
    EXPECT_TRUE(borrowed.IsOwned());
    NativeRegionDelete(borrowedHandle);   // the caller's still
}

TEST(VRegion, WithoutANativeRegionNothingHappens)
{
    // Ownership is claimed over a null handle, so the destructor has to cope with null as well as
    // the calls below.
    VRegion none(nullptr, /*owned=*/true);
    ExpectBox(none, 0, 0, 0, 0);
    none.UnionWithRect(0, 0, 5, 5);
    none.SetPosition(3, 3);
    ExpectBox(none, 0, 0, 0, 0);
    EXPECT_FALSE(none.ContainsPoint(VPoint(1, 1)));
    EXPECT_FALSE(none.Intersects(VShape(0, 0, 10, 10)));
    EXPECT_EQ(none.ToHandle(), nullptr);
}

TEST(VRegion, StoredFormRoundTrip)
{
    VRegion r(0, 0, 2, 2);
    // The result is no rectangle, so it is stored in bands: two rectangles for the rows 0 and 1,
    // and one for the rows 2 and 3.
    r.UnionWithRect(4, 0, 2, 4);
    Handle block = r.ToHandle();
    ASSERT_NE(block, nullptr);
    const std::string bytes(*block, gMemoryMgr->GetHandleSize(block));
    // After the four-byte tag comes a header of 32 bytes: its own size, the type 1, the count 3,
    // the rectangles' size 3 * 16 = 48, and the bounds. Bounds and rectangles are given as left,
    // top, right, bottom.
    const std::string expected = std::string("\x6E\x67\x72\x57", 4) + Long(32) + Long(1) + Long(3)
        + Long(48) + Long(0) + Long(0) + Long(6) + Long(4)
        + Long(0) + Long(0) + Long(2) + Long(2)
        + Long(4) + Long(0) + Long(6) + Long(2)
        + Long(4) + Long(2) + Long(6) + Long(4);
    EXPECT_EQ(bytes, expected);

    // Starts with a large circle, so that any old contents left by FromHandle would make the
    // comparison fail.
    VRegion back(VOval(0, 0, 30, 30));
    EXPECT_EQ(back.FromHandle(block), kRegionNoErr);
    EXPECT_EQ(Picture(back, -1, -1, 8, 6), Picture(r, -1, -1, 8, 6));
    EXPECT_TRUE(back.Equals(r));
    EXPECT_NE(*block, nullptr) << "the block stays the caller's";
    gMemoryMgr->DisposeHandle(block);

    VRegion empty;
    Handle emptyBlock = empty.ToHandle();
    ASSERT_NE(emptyBlock, nullptr);
    // Just the tag and the header, 4 + 32 bytes, with no rectangles after them.
    EXPECT_EQ(gMemoryMgr->GetHandleSize(emptyBlock), 36u);
    VRegion filled(0, 0, 3, 3);
    EXPECT_EQ(filled.FromHandle(emptyBlock), kRegionNoErr);
    EXPECT_TRUE(filled.IsEmpty());
    gMemoryMgr->DisposeHandle(emptyBlock);
}

TEST(VRegion, DamagedStoredRegionsLeaveTheRegionAlone)
{
    const std::string tag("\x6E\x67\x72\x57", 4);
    // Bounds and rectangle are valid in themselves, so each damaged block below fails only for the
    // reason its label names.
    const std::string bounds = Long(0) + Long(0) + Long(1) + Long(1);
    const std::string rect = Long(0) + Long(0) + Long(1) + Long(1);
    // Blocks without the right tag count as no region data; those with it but wrong further on
    // count as damaged. In the wrapping case 0x10000001 * 16 is 0x100000010, which in 32 bits
    // becomes 16 and agrees with the stored size, so the count cannot be checked by a 32-bit
    // product alone.
    const struct {
        std::string bytes;
        int16_t error;
        const char* what;
    } cases[] = {
        {"", kRegionErrNotRegionData, "empty block"},
        {"Wrg", kRegionErrNotRegionData, "short tag"},
        {std::string("Wrgn") + Long(32), kRegionErrNotRegionData, "tag in the other byte order"},
        {tag + Long(32) + Long(1), kRegionErrDamaged, "cut header"},
        {tag + Long(40) + Long(1) + Long(1) + Long(16) + bounds + rect, kRegionErrDamaged, "header size"},
        {tag + Long(32) + Long(2) + Long(1) + Long(16) + bounds + rect, kRegionErrDamaged, "type"},
        {tag + Long(32) + Long(1) + Long(2) + Long(32) + bounds + rect, kRegionErrDamaged, "count past the end"},
        {tag + Long(32) + Long(1) + Long(-1) + Long(16) + bounds + rect, kRegionErrDamaged, "negative count"},
        {tag + Long(32) + Long(1) + Long(0x10000001) + Long(16) + bounds + rect, kRegionErrDamaged,
            "count whose size wraps"},
        {tag + Long(32) + Long(1) + Long(1) + Long(16) + bounds + rect.substr(0, 12), kRegionErrDamaged,
            "cut rectangle"},
    };
    for (const auto& c : cases) {
        // Neither empty nor at the origin, so a region cleared or half loaded by a failed read
        // would be noticed.
        VRegion r(3, 4, 5, 6);
        Handle block = BlockOf(c.bytes);
        EXPECT_EQ(r.FromHandle(block), c.error) << c.what;
        ExpectBox(r, 3, 4, 5, 6, c.what);
        EXPECT_TRUE(r.ContainsPoint(VPoint(3, 4))) << c.what;
        gMemoryMgr->DisposeHandle(block);
    }
    VRegion r(3, 4, 5, 6);
    EXPECT_EQ(r.FromHandle(nullptr), kRegionErrNotRegionData);
}

TEST(VRegion, StoredRectanglesMayOverlapOrBeEmpty)
{
    // The stored bounds are all zero, the first two rectangles overlap in the pixels 2 to 3, and
    // the last has its right and bottom edges before its left and top ones. Such a rectangle adds
    // no pixels and is no error.
    const std::string block = std::string("\x6E\x67\x72\x57", 4) + Long(32) + Long(1) + Long(3) + Long(48)
        + Long(0) + Long(0) + Long(0) + Long(0)
        + Long(0) + Long(0) + Long(4) + Long(4)
        + Long(2) + Long(2) + Long(6) + Long(6)
        + Long(9) + Long(9) + Long(5) + Long(5);
    Handle h = BlockOf(block);
    VRegion r;
    EXPECT_EQ(r.FromHandle(h), kRegionNoErr);
    gMemoryMgr->DisposeHandle(h);
    VRegion expected(0, 0, 4, 4);
    expected.UnionWithRect(2, 2, 4, 4);
    // The window reaches to 9, so the pixels 5 to 8 would show up if the reversed rectangle had
    // been turned round and added.
    EXPECT_EQ(Picture(r, 0, 0, 10, 10), Picture(expected, 0, 0, 10, 10));
    ExpectBox(r, 0, 0, 6, 6, "the stored bounds are not trusted");
}

TEST(VRegion, SelfCrossingStarHoldsItsCentre)
{
    // The outline winds twice round the centre. An even-odd rule would leave a hole there, so the
    // first check holds only if every area with a winding other than zero is filled.
    const VPolygon star = Polygon({{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}});
    const VRegion r(star);
    EXPECT_TRUE(r.ContainsPoint(VPoint(50, 50)));
    EXPECT_TRUE(r.ContainsPoint(VPoint(50, 10)));
    // Lies between two points of the star, inside its box but outside its outline.
    EXPECT_FALSE(r.ContainsPoint(VPoint(5, 80)));
}

} // namespace

} // namespace VRegionTest_local
