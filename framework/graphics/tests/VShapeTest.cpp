// Shapes: the bounding-box rules (exclusive right and bottom edges, empty
// shapes, no normalising setters) and the box arithmetic, in tables.
#include "framework/graphics/VShape.h"

#include "framework/graphics/GraphicsWindowLayer.h"
#include "framework/graphics/GeometryRecords.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRegion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace {

// Plain numbers for the tables. They may hold negative sizes, which the four-argument VShape
// constructor would turn positive.
struct Box {
    int32_t x, y, width, height;
};

// Uses SetBounds and not the constructor, so that a size below zero reaches the shape as written.
VShape Make(const Box& b)
{
    VShape s;
    s.SetBounds(b.x, b.y, b.width, b.height);
    return s;
}

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << ")";
}

// The text names the table row, since a failure inside a loop would otherwise not show which case
// it was.
void ExpectBox(const VShape& s, const Box& expected, const std::string& where)
{
    EXPECT_EQ(s.X(), expected.x) << where;
    EXPECT_EQ(s.Y(), expected.y) << where;
    EXPECT_EQ(s.Width(), expected.width) << where;
    EXPECT_EQ(s.Height(), expected.height) << where;
}

std::string Where(const Box& a, const Box& b)
{
    std::ostringstream out;
    out << a << " with " << b;
    return out.str();
}

TEST(VShape, ConstructorStoresAbsoluteSizesSettersDoNot)
{
    // Only the signs of the sizes go, -5 to 5 and -7 to 7. The position stays, so the box is not
    // mirrored about its corner.
    VShape s(10, 20, -5, -7);
    ExpectBox(s, {10, 20, 5, 7}, "constructor");
    s.SetSize(-3, -4);
    ExpectBox(s, {10, 20, -3, -4}, "SetSize");
    EXPECT_TRUE(s.IsEmpty());
    // Negating INT32_MIN does not fit in 32 bits, so this one width stays negative even through
    // the constructor.
    VShape most(0, 0, INT32_MIN, 1);
    EXPECT_EQ(most.Width(), INT32_MIN) << "the most negative width has no absolute value";
}

TEST(VShape, ContainsPointExcludesRightAndBottomEdges)
{
    // Covers columns 10 to 14 and rows 20 to 26. The right edge 10 + 5 = 15 and the bottom edge 20
    // + 7 = 27 are already outside.
    const VShape s(10, 20, 5, 7);
    const struct {
        int32_t x, y;
        bool inside;
    } cases[] = {
        {10, 20, true}, {14, 26, true}, {15, 20, false}, {10, 27, false},
        {9, 20, false}, {10, 19, false}, {14, 27, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.ContainsPoint(VPoint(c.x, c.y)), c.inside) << c.x << "," << c.y;
        // Local points are measured from the shape's corner, so (14, 26) becomes (4, 6) and the
        // answer must be the same.
        EXPECT_EQ(s.ContainsLocalPoint(VPoint(c.x - 10, c.y - 20)), c.inside) << "local " << c.x << "," << c.y;
    }
    EXPECT_FALSE(VShape(0, 0, 0, 5).ContainsPoint(VPoint(0, 0))) << "an empty shape contains nothing";
    // In wrapping 32-bit arithmetic INT32_MIN - INT32_MAX is 1, which is below the width 5, so a
    // test on the difference alone would wrongly find the point inside.
    EXPECT_FALSE(VShape(INT32_MAX, 0, 5, 5).ContainsPoint(VPoint(INT32_MIN, 0))) << "no wrap past the edge";
}

TEST(VShape, InsetMovesEdgesWithoutClamping)
{
    // The position moves by the offset and the size loses twice the offset: 4 - 2 * 3 = -2 in the
    // first row, while an offset of -3 grows a width of 2 to 8. One side of zero is enough to make
    // the shape empty.
    const struct {
        Box box;
        int32_t dx, dy;
        Box expected;
        bool empty;
    } cases[] = {
        {{0, 0, 4, 4}, 3, 3, {3, 3, -2, -2}, true},
        {{0, 0, 10, 10}, 2, 1, {2, 1, 6, 8}, false},
        {{5, 5, 2, 2}, -3, -1, {2, 4, 8, 4}, false},
        {{0, 0, 4, 4}, 2, 0, {2, 0, 0, 4}, true},
    };
    for (const auto& c : cases) {
        VShape s = Make(c.box);
        s.Inset(c.dx, c.dy);
        std::ostringstream where;
        where << c.box << " inset " << c.dx << "," << c.dy;
        ExpectBox(s, c.expected, where.str());
        EXPECT_EQ(s.IsEmpty(), c.empty) << where.str();
    }
}

TEST(VShape, IntersectsCountsTouchingEdgesAndEmptyShapes)
{
    // Edges are compared inclusively here, unlike in ContainsPoint: a box starting at 10 meets one
    // that ends at 10, and one starting at 11 does not. Empty shapes are treated as points or
    // lines.
    const struct {
        Box a, b;
        bool expected;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, true},      // shares the right edge
        {{0, 0, 10, 10}, {10, 10, 5, 5}, true},     // shares a corner
        {{0, 0, 10, 10}, {11, 0, 5, 5}, false},
        {{0, 0, 10, 10}, {0, 11, 5, 5}, false},
        {{0, 0, 10, 10}, {3, 3, 0, 0}, true},       // empty inside
        {{0, 0, 0, 0}, {0, 0, 0, 0}, true},
        {{-20, -20, 5, 5}, {-15, -15, 1, 1}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Make(c.a).Intersects(Make(c.b)), c.expected) << Where(c.a, c.b);
        // The answer must not depend on which shape is asked.
        EXPECT_EQ(Make(c.b).Intersects(Make(c.a)), c.expected) << "reversed " << Where(c.a, c.b);
    }
}

TEST(VShape, UnionWithTakesTheSmallestBoxHoldingBoth)
{
    // In the third row the edges run from -5 to 6 and from 5 to 9, which gives 11 by 4. In the
    // first, the empty box still pulls the corner out to (100, 100).
    const struct {
        Box a, b, expected;
    } cases[] = {
        {{0, 0, 10, 10}, {100, 100, 0, 0}, {0, 0, 100, 100}},   // empty operands count
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{5, 5, 1, 1}, {-5, 7, 2, 2}, {-5, 5, 11, 4}},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        VShape s = Make(c.a);
        // The shape itself is changed and returned, so calls can be chained.
        EXPECT_EQ(&s.UnionWith(Make(c.b)), &s);
        ExpectBox(s, c.expected, Where(c.a, c.b));
    }
}

TEST(VShape, IntersectWithGivesTheCommonPartOrAllZero)
{
    // Boxes that only touch give all zeros here although Intersects answers true for them. In the
    // last row columns -10 to -8 and rows 5 to 10 are shared, hence 2 by 5.
    const struct {
        Box a, b, expected;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {0, 0, 0, 0}},     // touching only
        {{3, 3, 4, 4}, {20, 20, 4, 4}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {{-10, -10, 20, 20}, {-12, 5, 4, 30}, {-10, 5, 2, 5}},
    };
    for (const auto& c : cases) {
        VShape s = Make(c.a);
        EXPECT_EQ(&s.IntersectWith(Make(c.b)), &s);
        ExpectBox(s, c.expected, Where(c.a, c.b));
    }
}

// Box arithmetic goes through the virtual setters.
class RecordingShape : public VShape {
public:
    void SetPosition(int32_t x, int32_t y) override
    {
        fLog += "P" + std::to_string(x) + "," + std::to_string(y) + " ";
        // The base setter still has to store the values, since the next operation computes from
        // them.
        VShape::SetPosition(x, y);
    }
    void SetSize(int32_t width, int32_t height) override
    {
        fLog += "S" + std::to_string(width) + "," + std::to_string(height) + " ";
        VShape::SetSize(width, height);
    }
    std::string fLog;
};

TEST(VShape, ArithmeticGoesThroughTheVirtualSetters)
{
    // Construction logs nothing, as a base constructor never reaches the overrides of a derived
    // class. Each of the four operations then sets the position first and the size second. The
    // union of (5, 6, 7, 8) with (0, 0, 1, 1) ends at 5 + 7 = 12 and 6 + 8 = 14, and the boxes
    // without a common part give zeros.
    RecordingShape s;
    s.SetBounds(1, 2, 3, 4);
    s.AssignBounds(VShape(5, 6, 7, 8));
    s.UnionWith(VShape(0, 0, 1, 1));
    s.IntersectWith(VShape(100, 100, 1, 1));
    EXPECT_EQ(s.fLog, "P1,2 S3,4 P5,6 S7,8 P0,0 S12,14 P0,0 S0,0 ");
}

TEST(VShape, SetEmptyAndEquality)
{
    VShape s(1, 2, 3, 4);
    EXPECT_TRUE(s.Equals(VShape(1, 2, 3, 4)));
    // A difference in one field, here the height, is enough.
    EXPECT_TRUE(s.Differs(VShape(1, 2, 3, 5)));
    s.SetEmpty();
    ExpectBox(s, {0, 0, 0, 0}, "SetEmpty");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(VShape, RectangleRecords)
{
    const VShape s(10, -20, 30, 40);
    // The two records order their fields differently, so position and size are all distinct to
    // show up a swapped edge. Right is 10 + 30 = 40 and bottom is -20 + 40 = 20.
    Rect qd{};
    s.GetQDRect(&qd);
    EXPECT_EQ(qd.top, -20);
    EXPECT_EQ(qd.left, 10);
    EXPECT_EQ(qd.bottom, 20);
    EXPECT_EQ(qd.right, 40);
    WinRect win{};
    s.GetWinRect(&win);
    EXPECT_EQ(win.left, 10);
    EXPECT_EQ(win.top, -20);
    EXPECT_EQ(win.right, 40);
    EXPECT_EQ(win.bottom, 20);

    // Each toolbox edge keeps the low 16 bits.
    VShape(70000, 0, 10, 65536 + 5).GetQDRect(&qd);
    // 70000 - 65536 = 4464 for the left edge and 4474 for the right. The bottom edge 65541 becomes
    // 5.
    EXPECT_EQ(qd.left, int16_t(70000 & 0xFFFF));
    EXPECT_EQ(qd.right, int16_t(70010 & 0xFFFF));
    EXPECT_EQ(qd.bottom, 5);
}

TEST(VShape, SetFromFrameUsesTheRegisteredReader)
{
    VShape s(1, 1, 1, 1);
    const auto& frame = *reinterpret_cast<const VFrame*>(&s);   // never dereferenced
    // Takes away a layer that an earlier test may have left, so that nobody answers for the frame
    // and the shape must keep its bounds.
    ResetGraphicsWindowLayer();
    s.SetFromFrame(frame);
    ExpectBox(s, {1, 1, 1, 1}, "without a reader");

    struct Reader final : NullGraphicsWindowLayer {
        int calls = 0;
        bool FrameBounds(const VFrame&, int32_t* x, int32_t* y, int32_t* w, int32_t* h) override
        {
            ++calls;
            *x = 7;
            *y = 8;
            *w = -9;
            *h = 10;
            return true;
        }
    } reader;
    SetGraphicsWindowLayer(reader);
    s.SetFromFrame(frame);
    // The reader is a local object, so it is taken out of the global slot before the function
    // ends.
    ResetGraphicsWindowLayer();
    const int calls = reader.calls;
    EXPECT_EQ(calls, 1);
    // The width stays -9: bounds read from a frame are stored without the constructor's absolute
    // value.
    ExpectBox(s, {7, 8, -9, 10}, "from the frame, stored as given");
}

} // namespace

namespace {

// Notes each position it is given.
class NotedShape : public VShape {
public:
    void SetPosition(int32_t x, int32_t y) override
    {
        ++calls;
        VShape::SetPosition(x, y);
    }
    int calls = 0;
};

} // namespace

TEST(VShape, AMoveByAnOffsetGoesThroughTheShapesOwnPositionSetter)
{
    struct Case {
        Box start;
        int32_t dx, dy;
        Box moved;
    } const cases[] = {
        {{10, 20, 30, 40}, 5, -7, {15, 13, 30, 40}},
        {{10, 20, 30, 40}, 0, 0, {10, 20, 30, 40}},
        {{-3, 4, 0, 0}, -10, 10, {-13, 14, 0, 0}},
        // Plain 32-bit sums: past the largest position they wrap.
        {{INT32_MAX, INT32_MIN, 1, 1}, 1, -1, {INT32_MIN, INT32_MAX, 1, 1}},
    };
    for (const Case& c : cases) {
        NotedShape shape;
        shape.SetBounds(c.start.x, c.start.y, c.start.width, c.start.height);
        // SetBounds has already gone through the setter, so only calls from here on belong to the
        // move.
        const int before = shape.calls;
        shape.CallMoveWithOffset(c.dx, c.dy);
        // Exactly one call, even for the offset (0, 0).
        EXPECT_EQ(shape.calls, before + 1) << c.start;
        EXPECT_EQ(shape.X(), c.moved.x) << c.start;
        EXPECT_EQ(shape.Y(), c.moved.y) << c.start;
        EXPECT_EQ(shape.Width(), c.moved.width) << c.start;
        EXPECT_EQ(shape.Height(), c.moved.height) << c.start;
    }
    // A region's area moves with its position.
    VRegion region(10, 10, 20, 20);
    // (15, 15) lay inside before the move, and with the offset added it is (115, 65).
    region.CallMoveWithOffset(100, 50);
    EXPECT_TRUE(region.ContainsPoint(VPoint(115, 65)));
    EXPECT_FALSE(region.ContainsPoint(VPoint(15, 15)));
}
