// Drawing objects and object lists: deep copies and disposal of groups,
// group shells, the list limit, compaction, moving and bounds.
#include "chart/objects/ChartObjects.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartGeometry.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

using namespace plotwell;

namespace {

// Builds lines and groups in a fresh area and checks what copying, disposing, compacting, moving
// and measuring do to them. Line and Group are the building blocks: Line sets the end points and
// then has the bounds recomputed, and Group collects its members in a list that the new group
// takes over. Disposing a group therefore disposes its members at every depth, while disposing
// only its shell leaves them to the caller. The helpers use EXPECT because gtest's ASSERT macros
// cannot be used in functions that return a value.
class ChartObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fArea = ChartArea{};
        ResetViewport(fArea);
    }
    Handle Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        Handle line = nullptr;
        EXPECT_EQ(NewObject(fArea, kObjectLine, &line), 0);
        auto* record = reinterpret_cast<ChartLineObject*>(*line);
        // The parameters come as x, y but points store y first.
        record->start = { y1, x1 };
        record->end = { y2, x2 };
        // Setting the end points does not touch the stored bounds, and a group's bounds are built
        // from those of its members.
        RecomputeBounds(fArea, line);
        return line;
    }
    Handle Group(std::initializer_list<Handle> members)
    {
        Handle list = nullptr;
        EXPECT_EQ(NewObjectList(0, &list), 0);
        for (Handle member : members)
            EXPECT_EQ(AppendObject(fArea, member, list), 0);
        Handle group = nullptr;
        EXPECT_EQ(NewGroup(fArea, list, &group), 0);
        return group;
    }
    static Handle Members(Handle group) { return reinterpret_cast<ChartGroupObject*>(*group)->members; }
    ChartArea fArea;
};

TEST_F(ChartObjectsTest, AGroupOfGroupsIsCopiedAtEveryLevel)
{
    Handle inner = Group({ Line(0, 0, 1024, 2048), Line(4096, 1024, 8192, 0) });
    Handle outer = Group({ inner, Line(-1024, 0, 0, 512) });
    DocRect bounds = ObjectOf(outer)->bounds;
    // The union of all three lines: the top 2048 and right 8192 come from the inner group, the
    // left -1024 from the outer line.
    EXPECT_TRUE(EqualDocRects(bounds, { 2048, -1024, 0, 8192 }));
    ObjectOf(outer)->id = 77;

    Handle copy = nullptr;
    ASSERT_EQ(DuplicateObject(fArea, outer, &copy), 0);
    // A copy does not inherit the id 77; it starts at 0.
    EXPECT_EQ(ObjectOf(copy)->id, 0);
    Handle copiedInner = HandleListAt(Members(copy), 1);
    ASSERT_NE(copiedInner, nullptr);
    EXPECT_NE(copiedInner, inner);
    // Comparing the innermost lines shows that the copy shares no member even two levels down.
    EXPECT_NE(HandleListAt(Members(copiedInner), 1), HandleListAt(Members(inner), 1));
    DisposeObject(fArea, &copy);
    EXPECT_EQ(copy, nullptr);
    // The source is whole.
    EXPECT_EQ(HandleListCount(Members(inner)), 2);
    EXPECT_TRUE(GetObjectBounds(fArea, outer, &bounds));
    DisposeObject(fArea, &outer);
}

TEST_F(ChartObjectsTest, AGroupShellLeavesItsMembers)
{
    Handle line = Line(0, 0, 10, 10);
    Handle group = Group({ line });
    DisposeGroupShell(fArea, &group);
    EXPECT_EQ(group, nullptr);
    EXPECT_EQ(ObjectOf(line)->kind, kObjectLine);
    // The call clears the handle variable it is given even when it frees nothing, so a second
    // variable keeps line usable.
    Handle notGroup = line;
    DisposeGroupShell(fArea, &notGroup);   // nothing freed
    EXPECT_EQ(notGroup, nullptr);
    EXPECT_EQ(ObjectOf(line)->kind, kObjectLine);
    // The shell no longer owns the line, so the test has to dispose it.
    DisposeObject(fArea, &line);
}

TEST_F(ChartObjectsTest, ListsStopAt32700EntriesAndCompactTheirHoles)
{
    Handle big = nullptr;
    Handle more = nullptr;
    ASSERT_EQ(NewObjectList(32000, &big), 0);
    ASSERT_EQ(NewObjectList(800, &more), 0);
    // 32000 + 800 = 32800 exceeds 32700. The append is refused as a whole, and the target keeps
    // its 32000 entries.
    EXPECT_EQ(AppendObjectList(fArea, more, big), kChartErrTooManyObjects);
    EXPECT_EQ(HandleListCount(big), 32000);
    ASSERT_EQ(CompactObjectList(fArea, big), 0);   // only null entries
    EXPECT_EQ(HandleListCount(big), 0);
    ChartDisposeHandle(big);
    ChartDisposeHandle(more);

    Handle list = nullptr;
    ASSERT_EQ(NewObjectList(3, &list), 0);
    Handle line = Line(0, 0, 5, 5);
    // Entries 1 and 2 stay null, so compaction has to move the line from position 3 to 1.
    SetHandleListAt(list, 3, line);
    ASSERT_EQ(CompactObjectList(fArea, list), 0);
    EXPECT_EQ(HandleListCount(list), 1);
    EXPECT_EQ(HandleListAt(list, 1), line);
    // Also disposes the line, which the list still holds.
    DisposeObjectList(fArea, &list);
    EXPECT_EQ(list, nullptr);
}

TEST_F(ChartObjectsTest, MovingAGroupMovesTheEndPointsOfItsLine)
{
    Handle line = Line(0, 0, 1024, 1024);
    Handle group = Group({ line });
    // The x distance comes first: the end { 1024, 1024 } becomes { 974, 1124 }.
    OffsetObject(fArea, 100, -50, group);
    const auto& moved = *reinterpret_cast<ChartLineObject*>(*line);
    EXPECT_TRUE(EqualDocPoints(moved.start, { -50, 100 }));
    EXPECT_TRUE(EqualDocPoints(moved.end, { 974, 1124 }));
    EXPECT_TRUE(EqualDocRects(ObjectOf(line)->bounds, { 974, 100, -50, 1124 }));
    // The group's own bounds must follow its members without a separate recompute.
    EXPECT_TRUE(EqualDocRects(ObjectOf(group)->bounds, { 974, 100, -50, 1124 }));
    DisposeObject(fArea, &group);
}

TEST_F(ChartObjectsTest, TouchingEdgesIntersectAndRotatedRectanglesGrow)
{
    // The two share only the corner at x 10, y 10, which counts; a left edge of 11 leaves a gap.
    EXPECT_TRUE(BoundsIntersect({ 10, 0, 0, 10 }, { 20, 10, 10, 20 }));
    EXPECT_FALSE(BoundsIntersect({ 10, 0, 0, 10 }, { 20, 11, 10, 20 }));
    Handle rect = nullptr;
    ASSERT_EQ(NewObject(fArea, kObjectRectangle, &rect), 0);
    ObjectOf(rect)->bounds = { 1024, 0, 0, 4096 };
    ObjectOf(rect)->angle = 90;
    DocRect bounds{};
    ASSERT_TRUE(GetObjectBounds(fArea, rect, &bounds));
    EXPECT_EQ(bounds.right - bounds.left, 1024);   // a quarter turn swaps the sides
    EXPECT_EQ(bounds.top - bounds.bottom, 4096);
    // Measuring a rotated object may use the area's transform, but must leave it as it was.
    EXPECT_EQ(fArea.viewport.transform.identity, 1);   // the area's transform is back
    DocRect scaled{ 100, 0, 0, 100 };
    // Factors of -1 across and 2 up send the right edge from 100 to -100. The edges are then put
    // back in order, so left is -100 and right is 0.
    ScaleRect(0, 0, -0x10000, 0x20000, &scaled);   // mirrored and stretched
    EXPECT_TRUE(EqualDocRects(scaled, { 200, -100, 0, 0 }));
    DisposeObject(fArea, &rect);
    Handle unknown = nullptr;
    // 12 is no known kind; the call fails and leaves the output null.
    EXPECT_NE(NewObject(fArea, 12, &unknown), 0);
    EXPECT_EQ(unknown, nullptr);
}

} // namespace
