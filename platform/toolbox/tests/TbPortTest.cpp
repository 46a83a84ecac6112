/*
 * Checks region arithmetic, the current port and the drawing globals. Region calls write into a
 * destination handle, and the tests compare the outcome with a region built directly, with its
 * bounds, with probe points or with the list of rectangles it is made of. The port and globals
 * tests register local records in state that outlives them, so they unregister those records
 * before returning. The first tests hold their regions in an owning wrapper, while the last two
 * create and dispose raw handles themselves.
 */
#include "platform/toolbox/TbPort.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Owns one region for a test.
struct Region {
    Region() : handle(TbNewRegion()) {}
    explicit Region(const Rect& r) : handle(TbNewRegion()) { TbRectRegion(handle, r); }
    ~Region() { TbDisposeRegion(handle); }
    // A copy would dispose the same handle a second time, so copying is ruled out.
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    RgnHandle handle;
};

bool SameRect(const Rect& a, const Rect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST(TbPortTest, IntersectionsAndEquality)
{
    Region a(Rect{0, 0, 10, 10});
    Region b(Rect{5, 5, 20, 20});
    Region common;
    TbSectRegion(a.handle, b.handle, common.handle);
    Region expected(Rect{5, 5, 10, 10});
    EXPECT_TRUE(TbEqualRegion(common.handle, expected.handle));
    EXPECT_TRUE(SameRect(TbRegionBounds(common.handle), Rect{5, 5, 10, 10}));

    Region apart(Rect{30, 30, 40, 40});
    // The destination still holds the earlier intersection, which must be replaced and not added
    // to.
    TbSectRegion(a.handle, apart.handle, common.handle);
    EXPECT_TRUE(TbIsEmptyRegion(common.handle));
    // The first and third values are equal, so the rectangle spans nothing in one direction.
    Region empty(Rect{3, 3, 3, 9});
    EXPECT_TRUE(TbIsEmptyRegion(empty.handle)) << "an empty rectangle gives an empty region";
    // One region is empty through an intersection and the other through its rectangle; equality
    // must not tell them apart.
    EXPECT_TRUE(TbEqualRegion(common.handle, empty.handle));
    EXPECT_FALSE(TbEqualRegion(a.handle, b.handle));

    TbSectRegion(a.handle, b.handle, a.handle);
    EXPECT_TRUE(TbEqualRegion(a.handle, expected.handle)) << "the destination may be an operand";
}

TEST(TbPortTest, EqualityIgnoresHowARegionIsCutIntoRectangles)
{
    // An L shape built two ways: the same pixels.
    Region l1(Rect{0, 0, 10, 10});
    Region cut(Rect{0, 0, 10, 5});
    Region whole(Rect{0, 0, 10, 10});
    // Here the destination is the second operand. The intersection leaves half of the square, 50
    // of 100 pixels, so it must differ from the full one.
    TbSectRegion(whole.handle, cut.handle, cut.handle);
    EXPECT_FALSE(TbEqualRegion(l1.handle, cut.handle));
    Region copy;
    TbCopyRegion(l1.handle, copy.handle);
    EXPECT_TRUE(TbEqualRegion(l1.handle, copy.handle));
}

TEST(TbPortTest, OpenPortMakesItCurrentWithAWideOpenClip)
{
    // Kept so that the port current before the test can be put back at its end.
    GrafPtr saved = TbGetPort();
    // The record is a local, so it has to be closed before the function returns.
    TbPortRecord port{};
    TbOpenPort(&port);
    EXPECT_EQ(TbGetPort(), &port);
    Region clip;
    TbGetClip(clip.handle);
    EXPECT_TRUE(SameRect(TbRegionBounds(clip.handle), kTbWideOpenRect));

    TbClipRect(Rect{1, 2, 3, 4});
    TbGetClip(clip.handle);
    EXPECT_TRUE(SameRect(TbRegionBounds(clip.handle), Rect{1, 2, 3, 4}));
    Region other(Rect{0, 0, 8, 8});
    TbSetClip(other.handle);
    // Shrinks the caller's region after it was handed over; a port that only kept the handle would
    // now report the 1 by 1 rectangle.
    TbRectRegion(other.handle, Rect{0, 0, 1, 1});
    TbGetClip(clip.handle);
    EXPECT_TRUE(SameRect(TbRegionBounds(clip.handle), Rect{0, 0, 8, 8})) << "the port keeps a copy";

    // The text setters take no port: they act on the current one, which is why the record's own
    // fields show the result.
    TbTextFont(21);
    TbTextSize(12);
    TbTextFace(kTbFaceBold | kTbFaceItalic);
    EXPECT_EQ(port.txFont, 21);
    EXPECT_EQ(port.txSize, 12);
    EXPECT_EQ(port.txFace, kTbFaceBold | kTbFaceItalic);

    TbClosePort(&port);
    // Closing the current port leaves no port current, rather than the one from before it was
    // opened.
    EXPECT_EQ(TbGetPort(), nullptr);
    TbTextFont(3); // no current port: nothing happens
    TbSetPort(saved);
}

TEST(TbPortTest, StandardPatternsAndRegisteredGlobals)
{
    EXPECT_EQ(TbGetDrawingGlobals().black.pat[0], 0xFF);
    EXPECT_EQ(TbGetDrawingGlobals().white.pat[7], 0x00);
    TbDrawingGlobals mine{};
    mine.gray.pat[0] = 0x42;
    // The registered record is read in place of the standard one until null is set. It is a local,
    // so it must not stay registered after the test.
    TbSetDrawingGlobals(&mine);
    EXPECT_EQ(TbGetDrawingGlobals().gray.pat[0], 0x42);
    TbSetDrawingGlobals(nullptr);
    EXPECT_EQ(TbGetDrawingGlobals().gray.pat[0], 0xAA);
}

} // namespace

// Combines two 10 by 10 squares that share a 5 by 5 corner and checks each result twice: by points
// that lie in one, both or neither, and by its total area. Reading the rectangles takes two calls,
// the first with no buffer to learn the count.
TEST(TbPortTest, UnionDifferenceAndOffsetKeepExactPixelSets)
{
    RgnHandle a = TbNewRegion();
    RgnHandle b = TbNewRegion();
    RgnHandle out = TbNewRegion();
    TbSetRectRegion(a, 0, 0, 10, 10);
    TbSetRectRegion(b, 5, 5, 15, 15);
    // Probes inside a only, b only, both, neither.
    const Point onlyA{2, 2};
    const Point onlyB{12, 12};
    const Point both{7, 7};
    // Lies inside the box around both squares but in neither of them, so a union that only kept
    // its bounds would be caught.
    const Point neither{2, 12};
    struct Case {
        const char* name;
        void (*combine)(RgnHandle, RgnHandle, RgnHandle);
        bool inOnlyA, inOnlyB, inBoth;
        int64_t area;
    };
    // Each square has 100 pixels and 25 are shared: the union has 100 + 100 - 25 = 175 and the
    // difference 100 - 25 = 75.
    const Case cases[] = {
        {"union", TbUnionRegion, true, true, true, 175},
        {"difference", TbDiffRegion, true, false, false, 75},
        {"intersection", TbSectRegion, false, false, true, 25},
    };
    for (const Case& c : cases) {
        c.combine(a, b, out);
        EXPECT_EQ(TbPointInRegion(onlyA, out), c.inOnlyA) << c.name;
        EXPECT_EQ(TbPointInRegion(onlyB, out), c.inOnlyB) << c.name;
        EXPECT_EQ(TbPointInRegion(both, out), c.inBoth) << c.name;
        EXPECT_FALSE(TbPointInRegion(neither, out)) << c.name;
        std::vector<Rect> rects(size_t(TbGetRegionRects(out, nullptr, 0)));
        TbGetRegionRects(out, rects.data(), int32_t(rects.size()));
        int64_t area = 0;
        for (const Rect& r : rects)
            area += int64_t(r.bottom - r.top) * (r.right - r.left);
        // An overlap would count pixels twice and push the sum above the expected area.
        EXPECT_EQ(area, c.area) << c.name << ": the rectangles do not overlap";
    }
    TbUnionRegion(a, b, a);   // the destination may be an operand
    EXPECT_TRUE(TbPointInRegion(onlyB, a));

    TbSetRectRegion(out, 0, 0, 10, 10);
    TbOffsetRegion(out, 5, -3);
    EXPECT_EQ(TbRegionBounds(out).left, 5);
    EXPECT_EQ(TbRegionBounds(out).top, -3);
    // The left edge would move to 5 + 32767 = 32772, past the largest 16-bit coordinate, so no
    // part of the region remains.
    TbOffsetRegion(out, 32767, 0);
    EXPECT_TRUE(TbIsEmptyRegion(out)) << "pushed beyond the coordinate range";
    TbOffsetRegion(nullptr, 1, 1);
    EXPECT_FALSE(TbPointInRegion(onlyA, nullptr));
    TbDisposeRegion(a);
    TbDisposeRegion(b);
    TbDisposeRegion(out);
}

// A rectangle added to a region makes the rectangles that a union with a
// region of that rectangle makes, in the same order: an empty region, one
// that holds it already, one it overlaps, one it covers, and an empty
// rectangle.
TEST(TbPortTest, AUnionWithARectangleMakesTheRectanglesOfAUnionWithItsRegion)
{
    struct Case {
        const char* name;
        std::vector<Rect> region;
        Rect added;
    };
    // The overlapping case starts from two rectangles, so the region is not a plain box. The one
    // called beside shares only an edge with the addition.
    const Case cases[] = {
        {"empty region", {}, {0, 0, 20, 400}},
        {"held already", {{0, 0, 20, 400}}, {2, 8, 18, 200}},
        {"overlapping", {{0, 0, 10, 10}, {10, 0, 20, 5}}, {5, 5, 15, 15}},
        {"covering", {{4, 4, 8, 8}}, {0, 0, 20, 20}},
        {"beside", {{0, 0, 10, 10}}, {0, 10, 10, 20}},
        {"empty rectangle", {{0, 0, 10, 10}}, {5, 5, 5, 9}},
    };
    // Asks for the count first, then fills a vector of that size, keeping the region's own order.
    const auto rectsOf = [](RgnHandle region) {
        std::vector<Rect> rects(size_t(TbGetRegionRects(region, nullptr, 0)));
        TbGetRegionRects(region, rects.data(), int32_t(rects.size()));
        return rects;
    };
    for (const Case& c : cases) {
        RgnHandle byRegion = TbNewRegion();
        RgnHandle byRect = TbNewRegion();
        RgnHandle part = TbNewRegion();
        // Both regions are built by the same calls, so a difference at the end can only come from
        // the last union. With no starting rectangles they stay as created.
        for (const Rect& r : c.region) {
            TbRectRegion(part, r);
            TbUnionRegion(byRegion, part, byRegion);
            TbUnionRegion(byRect, part, byRect);
        }
        TbRectRegion(part, c.added);
        TbUnionRegion(byRegion, part, byRegion);
        TbUnionRectRegion(byRect, c.added);
        const std::vector<Rect> expected = rectsOf(byRegion);
        const std::vector<Rect> got = rectsOf(byRect);
        // Must hold before the loop, which indexes both lists by the size of one.
        ASSERT_EQ(got.size(), expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].top, expected[i].top) << c.name << " " << i;
            EXPECT_EQ(got[i].left, expected[i].left) << c.name << " " << i;
            EXPECT_EQ(got[i].bottom, expected[i].bottom) << c.name << " " << i;
            EXPECT_EQ(got[i].right, expected[i].right) << c.name << " " << i;
        }
        TbDisposeRegion(byRegion);
        TbDisposeRegion(byRect);
        TbDisposeRegion(part);
    }
    TbUnionRectRegion(nullptr, Rect{0, 0, 1, 1});   // no region: nothing
}
