// Attribute lists and the area's undo of attribute changes: the values
// saved before a change are swapped back by the undo, and the same step run
// again redoes the change; positions move the objects back and forth.
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartAttributeLists.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace plotwell {

class ChartEditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fArea = ChartArea{};
        ResetViewport(fArea);
        ASSERT_EQ(NewObjectList(0, &fArea.objects), 0);
    }
    void TearDown() override
    {
        CloseAreaObjects(fArea);
        EXPECT_EQ(fArea.undoObjects, nullptr);
    }
    Handle Rectangle(int32_t id, int32_t top, int32_t left)
    {
        Handle object = nullptr;
        EXPECT_EQ(NewObject(fArea, kObjectRectangle, &object), 0);
        auto& shape = *reinterpret_cast<ChartRectangleObject*>(*object);
        shape.header.id = id;
        shape.header.bounds = { top, left, top - 10240, left + 20480 };
        shape.pen.width = 1024;
        shape.pen.fill[0] = 1;
        shape.fill[0] = 1;
        EXPECT_EQ(AppendObject(fArea, object, fArea.objects), 0);
        return object;
    }
    static ChartRectangleObject& Shape(Handle object) { return *reinterpret_cast<ChartRectangleObject*>(*object); }
    ChartArea fArea;
};

TEST_F(ChartEditsTest, EntrySizesFollowTheAttributeKinds)
{
    const struct {
        int16_t kind;
        int16_t size;
    } cases[] = { { 1, 18 }, { 3, 18 }, { 2, 8 }, { 4, 8 }, { 7, 8 }, { 5, 6 }, { 8, 6 }, { 10, 6 }, { 6, 10 },
        { 9, 12 }, { 11, 20 }, { 12, 4 }, { 0, 4 } };
    for (const auto& c : cases) {
        EXPECT_EQ(AttributeEntrySize(c.kind), c.size) << c.kind;
        Handle list = nullptr;
        ASSERT_EQ(NewAttributeList(c.kind, 3, &list), 0);
        EXPECT_EQ(TbGetHandleSize(list), kAttributeListHeader + 3 * c.size);
        EXPECT_EQ(AttributeListCount(list), 3);
        EXPECT_EQ(AttributeListKind(list), c.kind);
        EXPECT_EQ(AttributeEntry(list, 4), nullptr);
        DisposeAttributeList(&list);
        EXPECT_EQ(list, nullptr);
    }
}

TEST_F(ChartEditsTest, UndoingAPenChangeRestoresItAndTheSecondUndoRedoesIt)
{
    Handle first = Rectangle(1, 100000, 0);
    Handle second = Rectangle(2, 50000, 30000);
    Handle objects[] = { first, second };
    ASSERT_EQ(SaveAttributesOfObjects(fArea, kAttributeWholePen, &GetObjectPen, objects, 2), 0);
    ASSERT_EQ(fArea.undoKind, kUndoAttributes);
    EXPECT_EQ(fArea.undoState, 1);
    Shape(first).pen.width = 3072;
    Shape(second).pen.fill[0] = 0;
    ASSERT_TRUE(UndoLastAction(fArea));
    EXPECT_EQ(Shape(first).pen.width, 1024);
    EXPECT_EQ(Shape(second).pen.fill[0], 1);
    EXPECT_EQ(fArea.undoState, 0);
    EXPECT_NE(fArea.changedParts & 0x8000u, 0u);
    ASSERT_TRUE(UndoLastAction(fArea));
    EXPECT_EQ(Shape(first).pen.width, 3072);
    EXPECT_EQ(fArea.undoState, 1);
}

TEST_F(ChartEditsTest, AFillStepLeavesLinesOutAndAMoveGoesBackAndForth)
{
    Handle box = Rectangle(1, 100000, 0);
    Handle line = nullptr;
    ASSERT_EQ(NewObject(fArea, kObjectLine, &line), 0);
    ObjectOf(line)->id = 2;
    ASSERT_EQ(AppendObject(fArea, line, fArea.objects), 0);
    Handle both[] = { box, line };
    ASSERT_EQ(SaveAttributesOfObjects(fArea, kAttributeFill, &GetObjectFill, both, 2), 0);
    EXPECT_EQ(AttributeListCount(fArea.undoObjects), 1);   // a line has no fill
    Shape(box).fill[0] = 2;
    ASSERT_TRUE(UndoLastAction(fArea));
    EXPECT_EQ(Shape(box).fill[0], 1);

    Handle moved[] = { box };
    ASSERT_EQ(SaveAttributesOfObjects(fArea, kAttributePosition, &GetObjectPosition, moved, 1), 0);
    OffsetObject(fArea, 10240, -4096, box);
    ASSERT_TRUE(UndoLastAction(fArea));
    EXPECT_EQ(Shape(box).header.bounds.left, 0);
    EXPECT_EQ(Shape(box).header.bounds.top, 100000);
    ASSERT_TRUE(UndoLastAction(fArea));
    EXPECT_EQ(Shape(box).header.bounds.left, 10240);
    EXPECT_EQ(Shape(box).header.bounds.top, 100000 - 4096);
}

TEST_F(ChartEditsTest, NothingIsRecordedWhenNoObjectHasTheAttribute)
{
    Handle line = nullptr;
    ASSERT_EQ(NewObject(fArea, kObjectLine, &line), 0);
    ASSERT_EQ(AppendObject(fArea, line, fArea.objects), 0);
    Handle objects[] = { line };
    ASSERT_EQ(SaveAttributesOfObjects(fArea, kAttributeFill, &GetObjectFill, objects, 1), 0);
    EXPECT_EQ(fArea.undoKind, kUndoNone);
    EXPECT_FALSE(UndoLastAction(fArea));
}

} // namespace plotwell
