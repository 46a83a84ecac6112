// Rectangles and the other plain shapes: their constructors.
#include "framework/graphics/VRect.h"

#include "framework/graphics/GraphicsWindowLayer.h"
#include "framework/graphics/GeometryRecords.h"
#include "framework/graphics/VOval.h"
#include "framework/graphics/VPolyLine.h"
#include "framework/graphics/VRoundRect.h"

#include <gtest/gtest.h>

namespace VRectTest_local {

namespace {

// Builds each plain shape in several ways and compares its position and size with expected
// numbers, where the label tells which construction failed. The cases settle which constructors
// make sizes absolute and which keep their signs. The frame test also depends on the global window
// layer, so it resets that layer before and after use.
void ExpectBox(const VShape& s, int32_t x, int32_t y, int32_t width, int32_t height, const char* where)
{
    EXPECT_EQ(s.X(), x) << where;
    EXPECT_EQ(s.Y(), y) << where;
    EXPECT_EQ(s.Width(), width) << where;
    EXPECT_EQ(s.Height(), height) << where;
}

TEST(VRect, Constructors)
{
    ExpectBox(VRect(), 0, 0, 0, 0, "default");
    ExpectBox(VRect(1, 2, -3, -4), 1, 2, 3, 4, "absolute sizes");
    VShape odd(5, 6, 7, 8);
    // SetSize keeps the signs, so the box handed to VRect really has negative sizes.
    odd.SetSize(-1, -2);
    ExpectBox(VRect(odd), 5, 6, -1, -2, "another shape's box as it stands");
    // A toolbox rectangle lists top, left, bottom, right: the width is 18 - 20 = -2 and the height
    // 15 - 10 = 5.
    ExpectBox(VRect(Rect{10, 20, 15, 18}), 20, 10, -2, 5, "toolbox rectangle, sizes as they come");
    ExpectBox(VRect::FromEdges(10, 0, 4, 6), 10, 0, 6, 6, "edges: x stays, width absolute");
    ExpectBox(VRect::FromEdges(-5, -5, 5, 10), -5, -5, 10, 15, "ordered edges");
}

TEST(VRect, CopiesAndAssigns)
{
    VRect a(1, 2, 3, 4);
    VRect b(a);
    ExpectBox(b, 1, 2, 3, 4, "copy");
    b = VRect(9, 9, 9, 9);
    ExpectBox(b, 9, 9, 9, 9, "assignment");
}

TEST(VRect, FromAFrameNeedsTheReader)
{
    alignas(8) const char storage[8] = {};
    const auto& frame = reinterpret_cast<const VFrame&>(storage);   // only passed on
    ResetGraphicsWindowLayer();
    ExpectBox(VRect(frame), 0, 0, 0, 0, "without a reader");
    struct Reader final : NullGraphicsWindowLayer {
        bool FrameBounds(const VFrame&, int32_t* x, int32_t* y, int32_t* w, int32_t* h) override
        {
            *x = 3;
            *y = 4;
            *w = 50;
            *h = 60;
            return true;
        }
    } reader;
    SetGraphicsWindowLayer(reader);
    ExpectBox(VRect(frame), 3, 4, 50, 60, "with a reader");
    // The reader is a local of this test, so it must be uninstalled before it goes out of scope.
    ResetGraphicsWindowLayer();
}

TEST(VRect, OtherPlainShapes)
{
    ExpectBox(VOval(1, 2, -3, 4), 1, 2, 3, 4, "oval");
    ExpectBox(VPolyLine(1, 2, 3, -4), 1, 2, 3, 4, "poly-line");
    VRoundRect round(1, 2, -30, 40, 8, -6);
    ExpectBox(round, 1, 2, 30, 40, "round rectangle");
    EXPECT_EQ(round.CornerWidth(), 8);
    // Unlike the box's width, a corner size keeps its sign.
    EXPECT_EQ(round.CornerHeight(), -6);
}

} // namespace

} // namespace VRectTest_local
