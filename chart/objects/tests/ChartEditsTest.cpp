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
    } cases[] = { { 1, 18 }, { 3, 18 }, { 2, 8 }, { 4, 8 }, { 7, 8 }, { 5, 6 }, { 8, 6 }, { 10, 6 }, { 6, int16_t(4 + sizeof(Handle) + 2) },
        { 9, 12 }, { 11, 20 }, { 12, 4 }, { 0, 4 } };
    // Kind 6 keeps a handle of the platform's width beside the id.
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

// Every edit of the table changes the document; the undo gives back the
// document as it was, byte for byte as the 'CTDC' writer writes it, and
// the undo run again (the redo) gives back the edited one.
#include "chart/charts/ChartRecord.h"
#include "chart/commands/ChartDrawingCommands.h"
#include "chart/objects/ChartPartMessages.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartEdits.h"
#include "chart/module/ChartGrid.h"
#include "chart/objects/ChartTextObjects.h"
#include "chart/objects/tests/SampleChartPage.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace plotwell {

namespace {

constexpr uint16_t kTransientFlags = kObjectSelected | kObjectChanged | (1 << 13);

void CollectFlags(Handle list, std::vector<std::pair<Handle, uint16_t>>* flags)
{
    for (int16_t i = 1; list != nullptr && i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        flags->emplace_back(object, ObjectOf(object)->flags);
        if (ObjectOf(object)->kind == kObjectGroup)
            CollectFlags(reinterpret_cast<ChartGroupObject*>(*object)->members, flags);
    }
}

// The first offset where two documents differ, -1 when they are equal.
long Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return long(i);
    return a.size() == b.size() ? -1 : long(n);
}

struct EditCase {
    const char* name;
    std::vector<int32_t> selected;   // ids
    std::function<bool(ChartArea&)> edit;
    bool redoes;
};

class ChartUndoTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeSamplePage(fArea));
        Handle text = nullptr;
        ASSERT_EQ(NewObject(fArea, kObjectText, &text), 0);
        auto& t = *reinterpret_cast<ChartTextObject*>(*text);
        t.header.id = 47;
        t.header.bounds = { 61440, 0, 51200, 40960 };
        t.fixedHeight = 1;
        t.font = 3;
        t.size = 12;
        t.text = ChartNewHandle(0);
        ASSERT_TRUE(ReplaceTextRange(fArea, text, 0, 0, "Orders", nullptr));
        ASSERT_EQ(AppendObject(fArea, text, fArea.objects), 0);
    }
    void TearDown() override
    {
        ForgetUndo(fArea);
        CloseAreaObjects(fArea);
        ChartDisposeHandle(fArea.printRecord);
    }
    // The document's bytes, the objects' selection and redraw marks left
    // out (they are no part of what a document keeps).
    std::vector<uint8_t> Document()
    {
        std::vector<std::pair<Handle, uint16_t>> flags;
        CollectFlags(fArea.objects, &flags);
        for (auto& [object, f] : flags)
            ObjectOf(object)->flags = uint16_t(f & ~kTransientFlags);
        Handle block = ChartNewHandle(0);
        EXPECT_EQ(WriteChartDocument(fArea, block, 0), 0);
        std::vector<uint8_t> bytes(size_t(TbGetHandleSize(block)));
        std::memcpy(bytes.data(), *block, bytes.size());
        ChartDisposeHandle(block);
        for (auto& [object, f] : flags)
            ObjectOf(object)->flags = f;
        return bytes;
    }
    bool MakeSamplePageAgain()
    {
        ChartDisposeHandle(fArea.printRecord);
        fArea.printRecord = nullptr;
        return MakeSamplePage(fArea);
    }
    void Select(const std::vector<int32_t>& ids)
    {
        for (int16_t i = 1; i <= HandleListCount(fArea.objects); ++i) {
            ChartObjectHeader& header = *ObjectOf(HandleListAt(fArea.objects, i));
            const bool on = std::find(ids.begin(), ids.end(), header.id) != ids.end();
            header.flags = uint16_t(on ? header.flags | kObjectSelected : header.flags & ~kObjectSelected);
        }
    }
    ChartArea fArea{};
};

int16_t LanguageFill(ChartArea& area, int16_t choice, int32_t color)
{
    int32_t reference = 0;
    int32_t target = 0;
    double width = -1;
    void* args[] = { &reference, &target, &choice, &color, &width };
    return CmdSetFill(&area, nullptr, args);
}

int16_t LanguageText(ChartArea& area, int16_t face)
{
    int32_t reference = 0;
    int32_t target = 0;
    int16_t font = -1;
    int16_t size = 18;
    int32_t color = -1;
    int16_t justification = 1;
    void* args[] = { &reference, &target, &font, &size, &face, &color, &justification };
    return CmdSetTextAttributes(&area, nullptr, args);
}

// The language's resize of the selection to the size in points.
int16_t LanguageResize(ChartArea& chartArea, double width, double height)
{
    int32_t area = 0;
    int32_t selection = 0;
    void* args[] = { &area, &selection, &width, &height };
    return CmdResizeObject(&chartArea, nullptr, args);
}

// The object of the id takes its bounds moved by the amounts on each side.
bool ResizeObject(ChartArea& area, Handle object, int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    if (object == nullptr)
        return false;
    DocRect rect = ObjectOf(object)->bounds;
    rect = { rect.top + top, rect.left + left, rect.bottom + bottom, rect.right + right };
    return CommitResize(area, object, rect);
}

bool Resize(ChartArea& area, int32_t id, int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    return ResizeObject(area, FindObjectById(area, id), top, left, bottom, right);
}

Handle FirstChart(ChartArea& area)
{
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i)
        if (ObjectOf(HandleListAt(area.objects, i))->kind == kObjectChart)
            return HandleListAt(area.objects, i);
    return nullptr;
}

// The sample's line's end moved by the offsets.
bool MoveEnd(ChartArea& area, int16_t end, int32_t dx, int32_t dy)
{
    Handle line = FindObjectById(area, 42);
    if (line == nullptr)
        return false;
    const auto& l = *reinterpret_cast<ChartLineObject*>(*line);
    const DocPoint from = end == 1 ? l.start : l.end;
    return MoveLineEnd(area, line, end, { from.y + dy, from.x + dx });
}

} // namespace

TEST_F(ChartUndoTableTest, EveryEditIsUndoneByteForByteAndRedone)
{
    const EditCase cases[] = {
        { "fill colour", { 41, 43 }, [](ChartArea& a) { return SetFillColor(a, 0x00FF00FFu) != 0; }, true },
        { "pen colour", { 41, 42 }, [](ChartArea& a) { return SetPenColor(a, 0x12345600u) != 0; }, true },
        { "pen width", { 41, 42, 46 }, [](ChartArea& a) { return SetSelectionPenWidth(a, 4096) != 0; }, true },
        { "arrows", { 42 }, [](ChartArea& a) { return SetArrows(a, 3) != 0; }, true },
        { "corner", { 41 }, [](ChartArea& a) { return SetCornerRadius(a, 8192) != 0; }, true },
        { "bold", { 47 }, [](ChartArea& a) {
             TextChange c;
             c.face = 1;
             c.toggle = true;
             return SetTextAttributes(a, c) != 0;
         }, true },
        { "justify and font", { 47, 41 }, [](ChartArea& a) {
             TextChange c;
             c.font = 4;
             c.justification = -1;
             return SetTextAttributes(a, c) != 0;
         }, true },
        { "language fill", { 41, 43 }, [](ChartArea& a) { return LanguageFill(a, 3, 255) == 0; }, true },
        { "language text", { 47 }, [](ChartArea& a) { return LanguageText(a, 2) == 0; }, true },
        { "to front", { 41, 42 }, [](ChartArea& a) { return MoveSelectionToEnd(a, true); }, true },
        { "to back", { 43, 47 }, [](ChartArea& a) { return MoveSelectionToEnd(a, false); }, true },
        { "forward", { 42 }, [](ChartArea& a) { return MoveSelectionOneStep(a, true); }, true },
        { "backward", { 43 }, [](ChartArea& a) { return MoveSelectionOneStep(a, false); }, true },
        { "group", { 41, 43, 47 }, [](ChartArea& a) { return GroupSelection(a); }, true },
        { "ungroup", { 46, 41 }, [](ChartArea& a) { return UngroupSelection(a); }, true },
        { "delete", { 42, 46 }, [](ChartArea& a) { return DeleteSelection(a); }, true },
        { "cut", { 41 }, [](ChartArea& a) { return DeleteSelection(a, true); }, true },
        { "duplicate", { 41, 46 }, [](ChartArea& a) { return DuplicateSelection(a) == 0; }, true },
        { "move", { 41, 47 }, [](ChartArea& a) { return MoveSelection(a, 10240, -4096); }, true },
        { "rotate by", { 41, 42 }, [](ChartArea& a) { return RotateSelection(a, false, -30); }, true },
        { "rotate to", { 41, 43 }, [](ChartArea& a) { return RotateSelection(a, true, 90); }, true },
        { "resize rectangle", { 41 }, [](ChartArea& a) { return Resize(a, 41, 10240, -5120, 0, 20480); }, true },
        { "resize polygon", { 43 }, [](ChartArea& a) { return Resize(a, 43, 0, 0, -30720, 4096); }, true },
        { "resize group", { 46 }, [](ChartArea& a) { return Resize(a, 46, -2048, 2048, -8192, 0); }, true },
        { "resize text", { 47 }, [](ChartArea& a) { return Resize(a, 47, 0, 0, 0, 30720); }, true },
        { "resize chart", { 40 }, [](ChartArea& a) { return ResizeObject(a, FirstChart(a), 0, 0, -20480, 40960); }, true },
        // Several objects at once, the text taking its height again and the
        // polygon its points: the sizes come back as well as the places.
        { "language resize", { 41, 43, 46, 47 }, [](ChartArea& a) { return LanguageResize(a, 120, 45) == 0; }, true },
        { "language resize width", { 42, 47 }, [](ChartArea& a) { return LanguageResize(a, 33, -1) == 0; }, true },
        { "line end", { 42 }, [](ChartArea& a) { return MoveEnd(a, 2, 15360, -7168); }, true },
        { "line start", { 42 }, [](ChartArea& a) { return MoveEnd(a, 1, -3072, 1024); }, true },
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selected);
        const std::vector<uint8_t> before = Document();
        ASSERT_TRUE(c.edit(fArea));
        const std::vector<uint8_t> after = Document();
        EXPECT_NE(Difference(after, before), -1) << "the edit changed nothing";
        ASSERT_TRUE(UndoLastAction(fArea));
        EXPECT_EQ(Difference(Document(), before), -1) << "the undo";
        EXPECT_EQ(fArea.undoState, 0);
        if (c.redoes) {
            ASSERT_TRUE(UndoLastAction(fArea));
            EXPECT_EQ(Difference(Document(), after), -1) << "the redo";
            EXPECT_EQ(fArea.undoState, 1);
            ASSERT_TRUE(UndoLastAction(fArea));
            EXPECT_EQ(Difference(Document(), before), -1) << "the second undo";
        }
        // Each case starts from the sample page as it was.
        ForgetUndo(fArea);
        ASSERT_EQ(Difference(Document(), before), -1);
    }
}

TEST_F(ChartUndoTableTest, EditsThatChangeNothingRecordNoStep)
{
    Select({ 41 });
    ASSERT_TRUE(SetFillColor(fArea, 0x00FF00FFu) != 0);
    const uint8_t kind = fArea.undoKind;
    EXPECT_EQ(SetFillColor(fArea, 0x00FF00FFu), 0u);   // already that colour
    EXPECT_EQ(fArea.undoKind, kind);
    Select({ 41, 42, 43, 46, 47 });
    const uint8_t order = fArea.undoKind;
    // The chart (first on the page) is the only one left out; the others
    // are already the frontmost.
    EXPECT_FALSE(MoveSelectionToEnd(fArea, true));
    EXPECT_EQ(fArea.undoKind, order);
    EXPECT_TRUE(MoveSelectionToEnd(fArea, false));
    EXPECT_FALSE(MoveSelectionToEnd(fArea, false));   // now the backmost: no new step
    EXPECT_NE(fArea.undoKind, order);
    Select({ 41 });
    EXPECT_FALSE(GroupSelection(fArea));              // one object makes no group
    EXPECT_EQ(fArea.undoKind, kUndoToEnd);
}

TEST_F(ChartUndoTableTest, RotationsAreNormalisedAndAGroupTurnsItsMembers)
{
    Select({ 42 });
    Handle line = FindObjectById(fArea, 42);
    ObjectOf(line)->angle = 10;
    ASSERT_TRUE(RotateSelection(fArea, false, -30));
    EXPECT_EQ(ObjectOf(line)->angle, 340);
    ASSERT_TRUE(RotateSelection(fArea, true, 400));
    EXPECT_EQ(ObjectOf(line)->angle, 40);
    Select({ 46 });
    DocRect arc = {};
    ASSERT_TRUE(GetObjectBounds(fArea, FindObjectById(fArea, 44), &arc));
    ASSERT_TRUE(RotateSelection(fArea, false, 90));
    EXPECT_EQ(ObjectOf(FindObjectById(fArea, 44))->angle, 90);
    EXPECT_EQ(ObjectOf(FindObjectById(fArea, 45))->angle, 90);
    // The members' centres turn back about the group's centre as it was,
    // with the toolbox's fixed-point sine and cosine: within a unit or two.
    ASSERT_TRUE(UndoLastAction(fArea));
    DocRect back = {};
    ASSERT_TRUE(GetObjectBounds(fArea, FindObjectById(fArea, 44), &back));
    EXPECT_EQ(ObjectOf(FindObjectById(fArea, 44))->angle, 0);
    EXPECT_NEAR(back.left, arc.left, 2);
    EXPECT_NEAR(back.top, arc.top, 2);
}

// The language's resize keeps the top-left corner of each object's own
// frame (a turned one's too) and gives it the size asked (a width of 0 one
// point); a group with a member turned
// otherwise than the group keeps its proportions, its height following
// its width; an object already of that size changes nothing and keeps no
// step.
TEST_F(ChartUndoTableTest, TheLanguagesResizeKeepsTheCornerAndAGroupOfTurnedMembersItsProportions)
{
    // The objects' own frames (the rectangle is turned by 30 degrees).
    const auto size = [&](int32_t id) { return ObjectOf(FindObjectById(fArea, id))->bounds; };
    Select({ 41 });
    const DocRect box = size(41);
    ASSERT_EQ(LanguageResize(fArea, 0, 30), 0);
    EXPECT_EQ(size(41).left, box.left);
    EXPECT_EQ(size(41).top, box.top);
    EXPECT_EQ(size(41).right - size(41).left, 1024);
    EXPECT_EQ(size(41).top - size(41).bottom, 30 * 1024);
    EXPECT_EQ(fArea.undoKind, kUndoBounds);
    ForgetUndo(fArea);
    ASSERT_EQ(LanguageResize(fArea, 1.0, 30), 0);
    EXPECT_EQ(fArea.undoKind, kUndoNone) << "no change, no step";
    Select({ 46 });
    ObjectOf(FindObjectById(fArea, 44))->angle = 30;
    const DocRect group = size(46);
    const double width = 2.0 * (group.right - group.left) / 1024;
    ASSERT_EQ(LanguageResize(fArea, width, 5), 0);
    const DocRect now = size(46);
    EXPECT_NEAR(now.right - now.left, 2 * (group.right - group.left), 2048);
    EXPECT_NEAR(now.top - now.bottom, 2 * (group.top - group.bottom), 2048) << "the height follows the width";
    EXPECT_EQ(now.left, group.left);
    EXPECT_EQ(now.top, group.top);
}

TEST_F(ChartUndoTableTest, ReshapesKeepTheirLeastSizesAndRecordNothingWhenNothingChanges)
{
    Handle box = FindObjectById(fArea, 41);
    DocRect bounds = ObjectOf(box)->bounds;
    // A width of 0 becomes one point; the step and the last action are a
    // resize's.
    ASSERT_TRUE(CommitResize(fArea, box, { bounds.top, bounds.left, bounds.bottom, bounds.left }));
    EXPECT_EQ(ObjectOf(box)->bounds.right - ObjectOf(box)->bounds.left, 1024);
    EXPECT_EQ(fArea.undoKind, kUndoBounds);
    EXPECT_EQ(fArea.lastAction, 9);
    bounds = ObjectOf(box)->bounds;
    EXPECT_FALSE(CommitResize(fArea, box, bounds));
    // Edges dragged past each other give the rectangle in order.
    ASSERT_TRUE(CommitResize(fArea, box, { bounds.bottom - 4096, bounds.right + 8192, bounds.top, bounds.left }));
    EXPECT_EQ(ObjectOf(box)->bounds.left, bounds.left);
    EXPECT_EQ(ObjectOf(box)->bounds.right, bounds.right + 8192);
    EXPECT_EQ(ObjectOf(box)->bounds.bottom, bounds.bottom - 4096);
    ForgetUndo(fArea);

    // A line end moved onto the other end leaves a line of a point.
    Handle line = FindObjectById(fArea, 42);
    const auto& l = *reinterpret_cast<ChartLineObject*>(*line);
    const DocPoint start = l.start;
    const DocPoint end = l.end;
    ASSERT_TRUE(MoveLineEnd(fArea, line, 2, start));
    const auto& moved = *reinterpret_cast<ChartLineObject*>(*line);
    EXPECT_EQ(std::abs(moved.end.x - start.x), end.x != start.x ? 1024 : 0);
    EXPECT_EQ(std::abs(moved.end.y - start.y), end.y != start.y ? 1024 : 0);
    EXPECT_EQ(fArea.undoKind, kUndoLinePoint);
    EXPECT_EQ(fArea.lastAction, 13);
    const uint8_t kind = fArea.undoKind;
    EXPECT_FALSE(MoveLineEnd(fArea, line, 2, moved.end));
    EXPECT_FALSE(MoveLineEnd(fArea, line, 3, start));
    EXPECT_EQ(fArea.undoKind, kind);
    ASSERT_TRUE(UndoLastAction(fArea));
    EXPECT_TRUE(EqualDocPoints(reinterpret_cast<ChartLineObject*>(*line)->end, end));
}

TEST_F(ChartUndoTableTest, AnObjectGoneSinceTheResizeIsNotPutBack)
{
    Select({ 41 });
    Handle box = FindObjectById(fArea, 41);
    const DocRect bounds = ObjectOf(box)->bounds;
    ASSERT_TRUE(CommitResize(fArea, box, { bounds.top, bounds.left, bounds.bottom, bounds.right + 4096 }));
    // Taken off the page without a step of its own (as a language command
    // may): the undo finds nothing to put back, and frees what it keeps.
    const int16_t count = HandleListCount(fArea.objects);
    for (int16_t i = 1; i <= count; ++i)
        if (HandleListAt(fArea.objects, i) == box) {
            for (int16_t k = i; k < count; ++k)
                SetHandleListAt(fArea.objects, k, HandleListAt(fArea.objects, int16_t(k + 1)));
            ASSERT_EQ(SetObjectListCount(fArea, count - 1, fArea.objects), 0);
            break;
        }
    EXPECT_TRUE(UndoLastAction(fArea));
    EXPECT_EQ(FindObjectById(fArea, 41), nullptr);
    DisposeObject(fArea, &box);
    ForgetUndo(fArea);
}

TEST_F(ChartUndoTableTest, ForgettingADeletionFreesTheObjectsOnlyTheStepHeld)
{
    // The sanitizer's leak check sees the objects freed; an undone paste
    // likewise gives its objects back.
    Select({ 42, 46 });
    ASSERT_TRUE(DeleteSelection(fArea));
    EXPECT_EQ(FindObjectById(fArea, 42), nullptr);
    ForgetUndo(fArea);
    Select({ 41 });
    ASSERT_EQ(DuplicateSelection(fArea), 0);
    const int16_t count = HandleListCount(fArea.objects);
    ASSERT_TRUE(UndoLastAction(fArea));
    EXPECT_EQ(HandleListCount(fArea.objects), count - 1);
    ForgetUndo(fArea);
}

TEST_F(ChartUndoTableTest, ClosingThePageFreesEachObjectOnce)
{
    // A deletion's step holds the deleted objects beside the page's; an
    // ungroup's the group shells. Closing frees each once (the sanitizer
    // sees a second free or a leak).
    Select({ 42, 43 });
    ASSERT_TRUE(DeleteSelection(fArea));
    CloseAreaObjects(fArea);
    EXPECT_EQ(fArea.undoKind, kUndoNone);
    ASSERT_TRUE(MakeSamplePageAgain());
    Select({ 46 });
    ASSERT_TRUE(UngroupSelection(fArea));
    CloseAreaObjects(fArea);
    ASSERT_TRUE(MakeSamplePageAgain());
    Select({ 41, 42 });
    ASSERT_TRUE(GroupSelection(fArea));
    ASSERT_TRUE(UndoLastAction(fArea));   // the group's shell is released
    CloseAreaObjects(fArea);
}

TEST_F(ChartUndoTableTest, ATextStepOwnsItsSavedAttributes)
{
    Select({ 47 });
    TextChange change;
    change.size = 24;
    ASSERT_NE(SetTextAttributes(fArea, change), 0u);
    ASSERT_EQ(fArea.undoKind, kUndoAttributes);
    ASSERT_EQ(AttributeListKind(fArea.undoObjects), kAttributeText);
    EXPECT_EQ(AttributeListCount(fArea.undoObjects), 1);
    // Disposing the list frees the saved block (the leak check sees it).
    ForgetUndo(fArea);
    EXPECT_EQ(TextObjectAttributes(FindObjectById(fArea, 47)).size, 24);
}

} // namespace plotwell

namespace plotwell {

TEST_F(ChartUndoTableTest, AChartPartsFillIsTheChartsOwnStep)
{
    Handle chart = HandleListAt(fArea.objects, 1);
    ASSERT_EQ(ObjectOf(chart)->kind, kObjectChart);
    Select({ ObjectOf(chart)->id });
    ChartRecord& record = *ChartOf(reinterpret_cast<ChartChartObject*>(*chart)->chart);
    record.selectedKind = 8;   // the first series
    record.selectedIndex = 1;
    const std::vector<uint8_t> before = Document();
    ChartFill none;
    none.kind = 0;
    ASSERT_TRUE(SetSelectedPartFill(fArea, false, none, kChangePattern | kChangeShade));
    EXPECT_EQ(fArea.undoKind, kUndoChartPart);
    const std::vector<uint8_t> after = Document();
    EXPECT_NE(Difference(after, before), -1);
    ASSERT_TRUE(UndoLastAction(fArea));
    EXPECT_EQ(Difference(Document(), before), -1);
    ASSERT_TRUE(UndoLastAction(fArea));
    EXPECT_EQ(Difference(Document(), after), -1);
    // Nothing selected in the chart: no part takes a fill.
    record.selectedKind = 0;
    EXPECT_FALSE(SetSelectedPartFill(fArea, false, none, kChangePattern));
}

} // namespace plotwell

#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartMenus.h"

namespace plotwell {

TEST_F(ChartUndoTableTest, TheCurrentAttributesComeFromTheSelectionOrTheDefaults)
{
    Select({ 47 });
    EXPECT_EQ(CurrentFont(fArea), 3);
    EXPECT_EQ(CurrentSize(fArea), 12);
    EXPECT_EQ(CurrentJustification(fArea), 0);
    Select({ 42 });
    EXPECT_EQ(CurrentArrows(fArea), 2);
    Select({ 41 });
    EXPECT_EQ(CurrentCorner(fArea), 3072);
    // A second text of another font and size: both read as differing.
    Handle text = nullptr;
    ASSERT_EQ(NewObject(fArea, kObjectText, &text), 0);
    auto& t = *reinterpret_cast<ChartTextObject*>(*text);
    t.header.id = 48;
    t.fixedHeight = 1;
    t.font = 4;
    t.size = 9;
    t.face = 1;
    t.text = ChartNewHandle(0);
    ASSERT_EQ(AppendObject(fArea, text, fArea.objects), 0);
    Select({ 47, 48 });
    EXPECT_EQ(CurrentFont(fArea), -1);
    EXPECT_EQ(CurrentSize(fArea), -1);
    EXPECT_EQ(CurrentFace(fArea), 0);   // no bit common to both
    // Nothing selected: the area's defaults.
    Select({});
    SetAreaCornerRounding(fArea, 2048);
    EXPECT_EQ(CurrentCorner(fArea), 2048);
    ASSERT_NE(SetArrows(fArea, 3), 0u);
    EXPECT_EQ(CurrentArrows(fArea), 3);
    EXPECT_EQ(CurrentSize(fArea), AreaTextDefaults(fArea).size);
}

TEST(ChartGridTest, PointsRoundToTheNearestGridLineFromTheRulersZero)
{
    ChartArea area{};
    EXPECT_EQ(AreaGridStep(area), 1024) << "a document that keeps no step";
    const struct {
        int32_t step, zeroX, zeroY, x, y, snappedX, snappedY;
    } cases[] = {
        { 1024, 0, 0, 512, 512, 0, 0 },          // an exact half rounds toward the zero point
        { 1024, 0, 0, 513, 513, 1024, 1024 },
        { 1024, 0, 0, -512, -513, 0, -1024 },
        { 1024, 0, 0, 1536, -1536, 1024, -1024 },
        { 10240, 300, 700, 5000, 6000, 300, 10940 }, // counted from the zero point, y downward
        { 10240, 300, 700, 5441, -4421, 10540, -9540 },
        { 1024, 0, 0, INT32_MAX, INT32_MIN, INT32_MAX, -INT32_MAX },   // clamped, no overflow
    };
    for (const auto& c : cases) {
        SetAreaGridStep(area, c.step);
        // The document bounds are 0 here: the origin right of their left
        // edge and below their top is the zero point itself.
        SetRulerOrigin(area, c.zeroX, -c.zeroY);
        ASSERT_EQ(AreaRulerZero(area).x, c.zeroX);
        ASSERT_EQ(AreaRulerZero(area).y, c.zeroY);
        int32_t x = 0;
        int32_t y = 0;
        SnapToRulerGrid(area, c.x, c.y, &x, &y);
        EXPECT_EQ(x, c.snappedX) << c.x << " by " << c.step;
        EXPECT_EQ(y, c.snappedY) << c.y << " by " << c.step;
    }
    // Without the switch on, points, offsets and arrows keep their own steps.
    SetAreaGridStep(area, 4096);
    int32_t dx = 3000;
    int32_t dy = -1000;
    SnapOffsetToGrid(area, &dx, &dy);
    EXPECT_EQ(dx, 3000);
    EXPECT_EQ(AreaNudgeStep(area), 1024);
    EXPECT_EQ(SnapPointToGrid(area, { 1000, 1000 }).x, 1000);
    SetAreaSnapToGrid(area, true);
    SnapOffsetToGrid(area, &dx, &dy);
    EXPECT_EQ(dx, 4096);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(AreaNudgeStep(area), 4096);
}

} // namespace plotwell

#include "chart/module/ChartAreaMouse.h"

namespace plotwell {

int16_t Runs(Handle text)
{
    return HandleListCount(reinterpret_cast<const ChartTextObject*>(*text)->references);
}

// Align to Grid puts each selected object's top left corner on the grid
// (a point) as one step; the edits of the text in edit through the
// clipboard are steps of their own: each is undone byte for byte and
// redone, and a second undo takes the redo back. Objects on the grid
// already make no step.
TEST_F(ChartUndoTableTest, GridAndClipboardEditsAreUndoneAndRedone)
{
    Handle text = FindObjectById(fArea, 47);
    ASSERT_NE(text, nullptr);
    const struct {
        const char* name;
        std::function<void(ChartArea&)> prepare;
        std::function<bool(ChartArea&)> edit;
    } cases[] = {
        { "align to grid",
            [&](ChartArea& a) {
                Select({ 41, 43, 47 });
                ASSERT_TRUE(MoveSelection(a, 300, -700));
                ForgetUndo(a);
            },
            [](ChartArea& a) { return SnapSelectionToGrid(a); } },
        { "text cut",
            [&](ChartArea& a) {
                Select({ 47 });
                a.objectInEdit = text;
                SetTextObjectSelection(text, 1, 4);
            },
            [&](ChartArea& a) {
                CutCommand(a);
                std::string clipboard;
                return a.undoKind == kUndoTextEdit && ClipboardText(&clipboard) && clipboard == "rde"
                    && TextObjectText(text) == "Ors";
            } },
        { "text paste",
            [&](ChartArea& a) {
                Select({ 47 });
                a.objectInEdit = text;
                PutClipboardText("Big\rnew ");
                SetTextObjectSelection(text, 0, 2);
            },
            [&](ChartArea& a) {
                PasteCommand(a);
                return a.undoKind == kUndoTextEdit && TextObjectText(text) == "Big\rnew ders";
            } },
        // A reference goes with its characters and comes back with them.
        { "text cut over a reference",
            [&](ChartArea& a) {
                Select({ 47 });
                a.objectInEdit = text;
                Handle run = nullptr;
                ASSERT_EQ(NewFieldReference(1, 2, &run), 0);
                ASSERT_TRUE(ReplaceTextRange(a, text, 6, 6, "<[T]F>", run));
                SetTextObjectSelection(text, 4, 8);
            },
            [&](ChartArea& a) {
                CutCommand(a);
                return TextObjectText(text) == "Orde" && Runs(text) == 0;
            } },
        { "backspace over a reference",
            [&](ChartArea& a) {
                a.objectInEdit = text;
                SetTextObjectSelection(text, 12, 12);
            },
            [&](ChartArea& a) {
                (void)AreaKeyDown(a, 8, 0, 0);   // what it did shows in the text
                return TextObjectText(text) == "Orders" && Runs(text) == 0;
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(fArea);
        const std::vector<uint8_t> before = Document();
        ASSERT_TRUE(c.edit(fArea));
        const std::vector<uint8_t> after = Document();
        EXPECT_NE(Difference(after, before), -1) << "the edit changed nothing";
        ASSERT_TRUE(UndoLastAction(fArea));
        EXPECT_EQ(Difference(Document(), before), -1) << "the undo";
        ASSERT_TRUE(UndoLastAction(fArea));
        EXPECT_EQ(Difference(Document(), after), -1) << "the redo";
        ASSERT_TRUE(UndoLastAction(fArea));
        EXPECT_EQ(Difference(Document(), before), -1) << "the second undo";
        ForgetUndo(fArea);
        fArea.objectInEdit = nullptr;
    }
    // The reference is back where it was, whole.
    ASSERT_EQ(Runs(text), 1);
    EXPECT_EQ(TextObjectText(text), "Orders<[T]F>");
    // On the grid: nothing moves, no step.
    Select({ 41 });
    (void)SnapSelectionToGrid(fArea);   // on the grid now, whether it moved or not
    ForgetUndo(fArea);
    EXPECT_FALSE(SnapSelectionToGrid(fArea));
    EXPECT_EQ(fArea.undoKind, kUndoNone);
    // A copy changes the clipboard alone: its undo gives the clipboard its
    // text before, its redo the copied one.
    fArea.objectInEdit = text;
    PutClipboardText("kept");
    SetTextObjectSelection(text, 0, 3);
    const std::vector<uint8_t> page = Document();
    CopyCommand(fArea);
    std::string clipboard;
    ASSERT_TRUE(ClipboardText(&clipboard));
    EXPECT_EQ(clipboard, "Ord");
    ASSERT_TRUE(UndoLastAction(fArea));
    ASSERT_TRUE(ClipboardText(&clipboard));
    EXPECT_EQ(clipboard, "kept");
    ASSERT_TRUE(UndoLastAction(fArea));
    ASSERT_TRUE(ClipboardText(&clipboard));
    EXPECT_EQ(clipboard, "Ord");
    EXPECT_EQ(Difference(Document(), page), -1);
    ForgetUndo(fArea);
    fArea.objectInEdit = nullptr;
}

} // namespace plotwell

#include "platform/toolbox/TbScrap.h"

namespace plotwell {

namespace {

// A style scrap of one run: font, face, size and the colour's components.
std::vector<uint8_t> StyleScrap(int16_t runs, int16_t font, uint8_t face, int16_t size, uint16_t red, uint16_t green,
    uint16_t blue)
{
    std::vector<uint8_t> b = { uint8_t(runs >> 8), uint8_t(runs) };
    const auto put16 = [&b](uint16_t v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    };
    put16(0);   // the run's start
    put16(0);
    put16(14);   // line height
    put16(11);   // ascent
    put16(uint16_t(font));
    b.push_back(face);
    b.push_back(0);
    put16(uint16_t(size));
    put16(red);
    put16(green);
    put16(blue);
    return b;
}

} // namespace

// The clipboard's styled text pasted with nothing in edit: a new text
// object of the text in the style of its first run (a style the bytes do
// not hold whole leaves the area's default), selected, a step the undo
// takes away and the redo brings back.
TEST_F(ChartUndoTableTest, AStyledTextPastedBecomesATextObjectInItsStyle)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> styles;
        bool styled;
    };
    const Case cases[] = {
        { "styled", StyleScrap(1, 4, 0x03, 18, 0xFFFF, 0x8000, 0x0000), true },
        { "no style", {}, false },
        { "a run cut short", [] {
             std::vector<uint8_t> b = StyleScrap(1, 4, 0x03, 18, 0xFFFF, 0x8000, 0);
             b.resize(b.size() - 1);
             return b;
         }(), false },
        { "no runs", StyleScrap(0, 4, 0x03, 18, 0, 0, 0), false },
        { "size out of range", StyleScrap(1, 4, 0x03, 0, 0, 0, 0), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MakeSamplePageAgain());
        const int16_t before = HandleListCount(fArea.objects);
        const ChartTextAttributes defaults = AreaTextDefaults(fArea);
        ASSERT_EQ(TbZeroScrap(), 0);
        const std::string text = "Pasted\rstyled text";
        ASSERT_EQ(TbPutScrap(int32_t(text.size()), 0x54455854, text.data()), 0);
        if (!c.styles.empty())
            ASSERT_EQ(TbPutScrap(int32_t(c.styles.size()), 0x7374796C, c.styles.data()), 0);
        PasteCommand(fArea);
        ASSERT_EQ(HandleListCount(fArea.objects), before + 1);
        Handle pasted = HandleListAt(fArea.objects, HandleListCount(fArea.objects));
        ASSERT_EQ(ObjectOf(pasted)->kind, kObjectText);
        EXPECT_EQ(TextObjectText(pasted), text);
        EXPECT_NE(ObjectOf(pasted)->flags & kObjectSelected, 0);
        const ChartTextAttributes style = TextObjectAttributes(pasted);
        if (c.styled) {
            EXPECT_EQ(style.font, 4);
            EXPECT_EQ(style.size, 18);
            EXPECT_EQ(style.face, 0x03);
            // Stored as the language's colour 0xFF8000 with its bytes reversed.
            EXPECT_EQ(style.color, 0x0080FF00u);
        } else {
            EXPECT_EQ(style.font, defaults.font);
            EXPECT_EQ(style.size, defaults.size);
            EXPECT_EQ(style.face, defaults.face);
        }
        EXPECT_EQ(fArea.undoKind, kUndoAdded);
        ASSERT_TRUE(UndoLastAction(fArea));
        EXPECT_EQ(HandleListCount(fArea.objects), before);
        ASSERT_TRUE(UndoLastAction(fArea));
        EXPECT_EQ(HandleListCount(fArea.objects), before + 1);
        ForgetUndo(fArea);
        CloseAreaObjects(fArea);
    }
    (void)TbZeroScrap();   // the next test finds the clipboard empty
}

} // namespace plotwell
