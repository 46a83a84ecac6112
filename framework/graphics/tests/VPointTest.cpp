// Points: construction, moves through the virtual setters, comparison.
#include "framework/graphics/VPoint.h"

#include <gtest/gtest.h>

namespace {

// Records the SetPosition calls that SetX and SetY must go through.
class CountingPoint : public VPoint {
public:
    using VPoint::VPoint;
    // Counts first, then hands on to the base class, so the point really moves and its coordinates
    // can be checked as well.
    void SetPosition(int32_t x, int32_t y) override
    {
        ++fCalls;
        VPoint::SetPosition(x, y);
    }
    int fCalls = 0;
};

TEST(VPoint, SettersAndOffset)
{
    CountingPoint p(3, 4);
    p.SetX(10);
    EXPECT_EQ(p.X(), 10);
    EXPECT_EQ(p.Y(), 4);
    p.SetY(-2);
    EXPECT_EQ(p.Y(), -2);
    EXPECT_EQ(p.fCalls, 2) << "SetX and SetY go through SetPosition";
    p.Offset(-15, 7);
    int32_t x = 0, y = 0;
    // The offset adds to the current place: 10 - 15 = -5 and -2 + 7 = 5.
    p.GetPosition(&x, &y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 5);
}

TEST(VPoint, OffsetWrapsLikeA32BitInteger)
{
    VPoint p(INT32_MAX, INT32_MIN);
    // Overflow of a signed addition is undefined in C++, so Offset must reach this wrapped result
    // some other way than by a plain signed sum.
    p.Offset(1, -1);
    EXPECT_EQ(p.X(), INT32_MIN);
    EXPECT_EQ(p.Y(), INT32_MAX);
}

TEST(VPoint, CopiesAndComparisons)
{
    VPoint a(1, 2);
    VPoint b(a);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Differs(b));
    b.SetPosition(1, 3);
    EXPECT_TRUE(a.Differs(b));
    a.Assign(b);
    EXPECT_TRUE(a.Equals(b));
    VPoint c;
    c = VPoint(9, 8);
    EXPECT_EQ(c.X(), 9);
    EXPECT_EQ(c.Y(), 8);
}

TEST(VPoint, DoesNotStream)
{
    VPoint p(1, 2);
    Handle h = nullptr;
    EXPECT_EQ(p.WriteToHandle(&h, 0), kErrNotStreamable);
}

} // namespace
