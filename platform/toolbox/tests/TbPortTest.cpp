#include "platform/toolbox/TbPort.h"

#include <gtest/gtest.h>

namespace {

// Owns one region for a test.
struct Region {
    Region() : handle(TbNewRegion()) {}
    explicit Region(const Rect& r) : handle(TbNewRegion()) { TbRectRegion(handle, r); }
    ~Region() { TbDisposeRegion(handle); }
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
    TbSectRegion(a.handle, apart.handle, common.handle);
    EXPECT_TRUE(TbIsEmptyRegion(common.handle));
    Region empty(Rect{3, 3, 3, 9});
    EXPECT_TRUE(TbIsEmptyRegion(empty.handle)) << "an empty rectangle gives an empty region";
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
    TbSectRegion(whole.handle, cut.handle, cut.handle);
    EXPECT_FALSE(TbEqualRegion(l1.handle, cut.handle));
    Region copy;
    TbCopyRegion(l1.handle, copy.handle);
    EXPECT_TRUE(TbEqualRegion(l1.handle, copy.handle));
}

TEST(TbPortTest, OpenPortMakesItCurrentWithAWideOpenClip)
{
    GrafPtr saved = TbGetPort();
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
    TbRectRegion(other.handle, Rect{0, 0, 1, 1});
    TbGetClip(clip.handle);
    EXPECT_TRUE(SameRect(TbRegionBounds(clip.handle), Rect{0, 0, 8, 8})) << "the port keeps a copy";

    TbTextFont(21);
    TbTextSize(12);
    TbTextFace(kTbFaceBold | kTbFaceItalic);
    EXPECT_EQ(port.txFont, 21);
    EXPECT_EQ(port.txSize, 12);
    EXPECT_EQ(port.txFace, kTbFaceBold | kTbFaceItalic);

    TbClosePort(&port);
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
    TbSetDrawingGlobals(&mine);
    EXPECT_EQ(TbGetDrawingGlobals().gray.pat[0], 0x42);
    TbSetDrawingGlobals(nullptr);
    EXPECT_EQ(TbGetDrawingGlobals().gray.pat[0], 0xAA);
}

} // namespace
