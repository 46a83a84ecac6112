// The layout of a form's objects when its window grows or shrinks: each
// object moves or grows with the form's right and bottom edges as its
// resize flags say, hidden objects stay, and a vertical splitter that spans
// an object keeps the window's right edge from pulling it. A splitter moved
// carries the objects on either side as their flags say, within limits
// that the next splitter and the objects' minimum sizes set, and one of
// page 0 reaches every page.
#include "forms/runtime/FormLayout.h"

#include "forms/runtime/ArrayListObject.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "forms/appearance/VIObj.h"
#include "framework/ui/DrawingHelpers.h"

#include "platform/toolbox/TbCursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A drag nobody hears of.
NullSplitterMoveObserver sNoObserver;

using formtest::FormBuilder;

std::string LayoutRectText(const Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + ","
        + std::to_string(r.bottom);
}

TEST(FormLayoutTest, ObjectsFollowTheWindowEdgesAsTheirFlagsSay)
{
    struct Case {
        uint8_t flags;
        bool hidden;
        const char* grown;    // after +50 wide, +30 high
        const char* shrunk;   // after -20 wide, -10 high
    };
    const Case cases[] = {
        {0, false, "10,10,60,30", "10,10,60,30"},
        {kResizeMoveH, false, "60,10,110,30", "-10,10,40,30"},
        {kResizeGrowH, false, "10,10,110,30", "10,10,40,30"},
        {kResizeMoveV, false, "10,40,60,60", "10,0,60,20"},
        {kResizeGrowV, false, "10,10,60,60", "10,10,60,20"},
        {kResizeMoveH | kResizeMoveV, false, "60,40,110,60", "-10,0,40,20"},
        {kResizeGrowH | kResizeGrowV, false, "10,10,110,60", "10,10,40,20"},
        {kResizeMoveH | kResizeGrowV, true, "10,10,60,30", "10,10,60,30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + (c.hidden ? " hidden" : ""));
        for (const bool grow : {true, false}) {
            FormBuilder form(1);
            FormObject* o = form.AddActive(1, Rect{10, 10, 30, 60}, "vObject", kDisplayEnterable);
            o->resizeFlags = c.flags;
            if (c.hidden)
                o->flags = uint8_t(o->flags | kFormObjectHiddenFlag);
            VFormContext context(int16_t(1));
            ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
            ResizeFormObjects(context, 200, 100, grow ? 50 : -20, grow ? 30 : -10);
            EXPECT_EQ(LayoutRectText(o->bounds), grow ? c.grown : c.shrunk);
        }
    }
}

TEST(FormLayoutTest, AVerticalSplitterKeepsTheObjectsBeforeItInPlace)
{
    FormBuilder form(1);
    FormObject* before = form.AddActive(1, Rect{10, 10, 30, 60}, "vBefore", kDisplayEnterable);
    before->resizeFlags = kResizeMoveH;
    FormObject* splitter = form.AddActive(1, Rect{0, 80, 100, 84}, "vSplit", kKindSplitter);
    splitter->resizeFlags = kResizeMoveH;
    FormObject* after = form.AddActive(1, Rect{10, 100, 30, 150}, "vAfter", kDisplayEnterable);
    after->resizeFlags = kResizeMoveH;
    FormObject* grower = form.AddActive(1, Rect{40, 100, 60, 150}, "vGrower", kDisplayEnterable);
    grower->resizeFlags = kResizeGrowH;
    bool vertical = false;
    ASSERT_TRUE(IsSplitterObject(splitter, &vertical));
    EXPECT_TRUE(vertical);
    EXPECT_FALSE(IsSplitterObject(before, &vertical));
    VFormContext context(int16_t(1));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    ResizeFormObjects(context, 200, 100, 40, 0);
    EXPECT_EQ(LayoutRectText(before->bounds), "10,10,60,30") << "the splitter spans it: it stays";
    EXPECT_EQ(LayoutRectText(splitter->bounds), "80,0,84,100") << "a splitter's own flags count as clear";
    EXPECT_EQ(LayoutRectText(after->bounds), "140,10,190,30");
    EXPECT_EQ(LayoutRectText(grower->bounds), "100,40,190,60");
}

TEST(FormLayoutTest, ASplitterBlocksOnlyProbesItReachesBeyond)
{
    FormBuilder form(1);
    form.AddActive(1, Rect{20, 80, 60, 84}, "vSplit", kKindSplitter);
    VFormContext context(int16_t(1));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    struct Case {
        Rect probe;
        bool strict;
        bool blocked;
    };
    const Case cases[] = {
        {Rect{0, 60, 100, 100}, true, false},    // the splitter lies strictly within the probe's height
        {Rect{20, 60, 60, 100}, true, true},     // it spans the probe exactly: strictly, that blocks
        {Rect{20, 60, 60, 100}, false, false},   // not strictly: within
        {Rect{30, 60, 50, 100}, false, true},    // it reaches beyond the probe
        {Rect{30, 90, 50, 120}, false, false},   // not across the probe
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LayoutRectText(c.probe) + (c.strict ? " strict" : ""));
        EXPECT_EQ(IsBlockedBySplitter(context, c.probe, /*vertical=*/true, c.strict, nullptr), c.blocked);
    }
}

// Moved 30 pixels right, a vertical splitter widens the growing object on
// its left, carries along the fixed object on its right, leaves the one
// that moves with the window's edge and narrows the growing one from its
// left edge.
TEST(FormLayoutTest, AMovedSplitterCarriesTheObjectsAsTheirFlagsSay)
{
    for (const int32_t distance : {30, -30}) {
        SCOPED_TRACE(distance);
        FormBuilder form(1);
        FormObject* splitter = form.AddActive(1, Rect{0, 100, 100, 104}, "vSplit", kKindSplitter);
        FormObject* grower = form.AddActive(1, Rect{10, 10, 30, 90}, "vGrower", kDisplayEnterable);
        grower->resizeFlags = kResizeGrowH;
        FormObject* fixed = form.AddActive(1, Rect{10, 120, 30, 160}, "vFixed", kDisplayEnterable);
        FormObject* mover = form.AddActive(1, Rect{40, 120, 60, 160}, "vMover", kDisplayEnterable);
        mover->resizeFlags = kResizeMoveH;
        FormObject* narrowed = form.AddActive(1, Rect{70, 120, 90, 260}, "vNarrowed", kDisplayEnterable);
        narrowed->resizeFlags = kResizeGrowH;
        FormObject* below = form.AddActive(1, Rect{120, 120, 140, 160}, "vBelow", kDisplayEnterable);
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
        MoveSplitter(context, distance, *context.ObjectOf(splitter), /*horizontal=*/true, /*pusher=*/false);
        const bool right = distance > 0;
        EXPECT_EQ(LayoutRectText(splitter->bounds), right ? "130,0,134,100" : "70,0,74,100");
        EXPECT_EQ(LayoutRectText(grower->bounds), right ? "10,10,120,30" : "10,10,60,30");
        EXPECT_EQ(LayoutRectText(fixed->bounds), right ? "150,10,190,30" : "90,10,130,30");
        EXPECT_EQ(LayoutRectText(mover->bounds), "120,40,160,60") << "it follows the window, not the splitter";
        EXPECT_EQ(LayoutRectText(narrowed->bounds), right ? "150,70,260,90" : "90,70,260,90");
        EXPECT_EQ(LayoutRectText(below->bounds), "120,120,160,140") << "beyond the splitter's span";
    }
}

// A horizontal splitter moved 20 pixels down: the growing object above it
// grows taller, the fixed one below moves down, the one that grows from
// its top edge loses height.
TEST(FormLayoutTest, AHorizontalSplitterCarriesTheObjectsVertically)
{
    FormBuilder form(1);
    FormObject* splitter = form.AddActive(1, Rect{100, 0, 104, 300}, "hSplit", kKindSplitter);
    FormObject* above = form.AddActive(1, Rect{10, 10, 90, 100}, "vAbove", kDisplayEnterable);
    above->resizeFlags = kResizeGrowV;
    FormObject* fixed = form.AddActive(1, Rect{120, 10, 140, 100}, "vFixed", kDisplayEnterable);
    FormObject* grower = form.AddActive(1, Rect{120, 110, 200, 200}, "vGrower", kDisplayEnterable);
    grower->resizeFlags = kResizeGrowV;
    bool vertical = true;
    ASSERT_TRUE(IsSplitterObject(splitter, &vertical));
    EXPECT_FALSE(vertical);
    VFormContext context(int16_t(1));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    MoveSplitter(context, 20, *context.ObjectOf(splitter), /*horizontal=*/false, /*pusher=*/false);
    EXPECT_EQ(LayoutRectText(splitter->bounds), "0,120,300,124");
    EXPECT_EQ(LayoutRectText(above->bounds), "10,10,100,110");
    EXPECT_EQ(LayoutRectText(fixed->bounds), "10,140,100,160");
    EXPECT_EQ(LayoutRectText(grower->bounds), "110,140,200,200");
}

// Two vertical splitters cut the form into three panes: the first may go
// from the form's left edge to the second splitter; the objects narrow
// that: a growing object keeps its minimum width of 10, a fixed one its
// place. The splitter is kept one pixel inside the limits.
TEST(FormLayoutTest, TheNextSplitterAndTheObjectsLimitASplitter)
{
    struct Case {
        const char* name;
        Rect object;        // an object between the two splitters, when not empty
        uint8_t flags;
        int32_t minimum;    // of the first splitter's left edge
        int32_t maximum;    // of its right edge
        uint8_t kind = kDisplayEnterable;
    };
    // A growing object keeps its minimum width: an enterable variable 10
    // pixels, an array list its scroll bar's width.
    const int32_t bar = GetScrollBarWidth();
    const Case cases[] = {
        {"no object", Rect{}, 0, 0, 200},
        {"a growing object after it", Rect{10, 110, 30, 170}, kResizeGrowH, 0, 154},
        {"a fixed object before it", Rect{10, 20, 30, 60}, 0, 60, 200},
        {"a growing object before it", Rect{10, 20, 30, 90}, kResizeGrowH, 40, 200},
        {"a growing array list before it", Rect{10, 20, 30, 90}, kResizeGrowH, 30 + bar, 200, kDisplayArrayList},
        {"a growing array list after it", Rect{10, 110, 30, 170}, kResizeGrowH, 0, 164 - bar, kDisplayArrayList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormBuilder form(1);
        FormObject* first = form.AddActive(1, Rect{0, 100, 100, 104}, "vFirst", kKindSplitter);
        form.AddActive(1, Rect{0, 200, 100, 204}, "vSecond", kKindSplitter);
        if (c.object.right > c.object.left) {
            FormObject* o = form.AddActive(1, c.object, "vObject", c.kind);
            o->resizeFlags = c.flags;
        }
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
        VPanesArray panes;
        int16_t key = 0;
        BuildPanes(context, 1, panes, first, &key, true);
        EXPECT_EQ(key, 1);
        EXPECT_EQ(panes.CountPanes(), 3);
        int32_t minimum = 0;
        int32_t maximum = 0;
        ASSERT_TRUE(GetSplitterLimits(context, *context.ObjectOf(first), false, &minimum, &maximum));
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
    }
}

// In a list form a splitter across the rows (a horizontal one) has no
// limits and so does not move; a drag first ends the row typed into, and a
// row that does not end keeps the splitter where it is.
namespace {

class RefusingList : public VFormContext {
public:
    RefusingList() : VFormContext(int16_t(1), /*list=*/true) {}
    bool PrepareForAction(int32_t code) override
    {
        asked += code == 1 ? 1 : 0;
        return false;
    }
    int32_t asked = 0;
};

} // namespace

TEST(FormLayoutTest, InAListOnlyASplitterAlongTheRowsMovesAndTheRowIsEndedFirst)
{
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "list" : "input form");
        FormBuilder form(1);
        FormObject* across = form.AddActive(1, Rect{100, 0, 104, 300}, "hSplit", kKindSplitter);
        FormObject* along = form.AddActive(1, Rect{0, 150, 90, 154}, "vSplit", kKindSplitter);
        VFormContext context(int16_t(1), list);
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
        int32_t minimum = 0;
        int32_t maximum = 0;
        EXPECT_EQ(GetSplitterLimits(context, *context.ObjectOf(across), false, &minimum, &maximum), !list);
        EXPECT_TRUE(GetSplitterLimits(context, *context.ObjectOf(along), false, &minimum, &maximum));
        // The drag shows the splitter's cursor.
        const uint32_t shown = TbCursorChangeCount();
        (void)TrackSplitter(context, *context.ObjectOf(along), false, Point{0, 0}, sNoObserver);
        EXPECT_GT(TbCursorChangeCount(), shown);
    }
    FormBuilder form(1);
    FormObject* along = form.AddActive(1, Rect{0, 150, 90, 154}, "vSplit", kKindSplitter);
    RefusingList context;
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    EXPECT_EQ(TrackSplitter(context, *context.ObjectOf(along), false, Point{0, 0}, sNoObserver), 0);
    EXPECT_EQ(context.asked, 1) << "the row is ended before the drag";
    EXPECT_EQ(along->bounds.left, 150);
}

// A splitter of page 0 carries the objects of every page; one of page 2
// only those of page 2.
TEST(FormLayoutTest, ASplitterOfPageZeroReachesEveryPage)
{
    for (const int16_t splitterPage : {int16_t(0), int16_t(2)}) {
        SCOPED_TRACE(splitterPage);
        FormBuilder form(2);
        FormObject* splitter = form.AddActive(splitterPage, Rect{0, 100, 100, 104}, "vSplit", kKindSplitter);
        FormObject* onFirst = form.AddActive(1, Rect{10, 120, 30, 160}, "vFirst", kDisplayEnterable);
        FormObject* onSecond = form.AddActive(2, Rect{10, 120, 30, 160}, "vSecond", kDisplayEnterable);
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
        context.SetPage(2);
        MoveSplitter(context, 20, *context.ObjectOf(splitter), /*horizontal=*/true, /*pusher=*/false);
        EXPECT_EQ(LayoutRectText(onSecond->bounds), "140,10,180,30");
        EXPECT_EQ(LayoutRectText(onFirst->bounds), splitterPage == 0 ? "140,10,180,30" : "120,10,160,30");
        EXPECT_EQ(context.CurrentPage(), 2);
    }
}

} // namespace

namespace formlayout_min {

// The smallest window a form allows: a vertical splitter between a
// growing left pane and a growing right pane, the right edge may come in
// until the right pane is at its minimum width (10) or a button that
// neither moves nor grows on its right would be cut; the bottom edge until
// the lowest object that does not grow would be. A button that moves with
// the right edge may go no further left than the splitter.
TEST(FormLayoutTest, TheSmallestFormKeepsTheObjectsWholeAndAtTheirMinimumSizes)
{
    struct Case {
        const char* name;
        uint8_t buttonFlags;   // the button at 170 to 240, 70 to 100
        bool button;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {"the right pane at its minimum", 0, false, 166, 110},
        {"a fixed button on the right", 0, true, 240, 110},
        // It moves as far as the edge comes in, and stops at the splitter.
        {"a button that moves with the edge", kResizeMoveH, true, 286, 110},
        {"a button that moves down", kResizeMoveV, true, 240, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormBuilder form(1);
        form.AddActive(1, Rect{10, 10, 110, 150}, "vLeft", kDisplayEnterable)->resizeFlags = kResizeGrowH;
        form.AddActive(1, Rect{10, 150, 110, 156}, "vSplit", kKindSplitter);
        form.AddActive(1, Rect{10, 156, 60, 300}, "vRight", kDisplayEnterable)->resizeFlags = kResizeGrowH;
        if (c.button)
            form.AddActive(1, Rect{70, 170, 100, 240}, "vButton", kDisplayEnterable)->resizeFlags = c.buttonFlags;
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
        context.SetAreaWidth(300);
        context.SetAreaHeight(120);
        EXPECT_EQ(MinFormWidth(context), c.width);
        EXPECT_EQ(MinFormHeight(context), c.height);
    }
    VFormContext empty(int16_t(1));
    EXPECT_EQ(MinFormWidth(empty), 0);
}

} // namespace formlayout_min

namespace formlayout_size {

// A size-giving object in a pane whose right edge is the form's: a growing
// one keeps its left edge and has its right edge moved, a moving one moves
// whole, a fixed one stays (false); one that only starts in the pane has
// its right edge barred; a distance of 0 changes nothing.
TEST(FormLayoutTest, ASizeGivingObjectFollowsThePaneEdgesAsItsFlagsSay)
{
    VPanesArray panes;
    panes.Add(FormPane{0, 0, 200, 300, kPaneKeyTop, kPaneKeyLeft, kPaneKeyBottom, kPaneKeyRight});
    struct Case {
        const char* name;
        Rect bounds;
        uint8_t flags;
        int32_t distance;
        bool changed;
        Rect expected;
    };
    const Case cases[] = {
        {"grows", Rect{10, 20, 30, 60}, kResizeGrowH, 40, true, Rect{10, 20, 30, 100}},
        {"moves", Rect{10, 20, 30, 60}, kResizeMoveH, -15, true, Rect{10, 5, 30, 45}},
        {"neither", Rect{10, 20, 30, 60}, 0, 40, false, Rect{10, 20, 30, 60}},
        {"moves down only", Rect{10, 20, 30, 60}, kResizeMoveV, 40, false, Rect{10, 20, 30, 60}},
        {"reaches past the pane", Rect{10, 280, 30, 340}, kResizeMoveH, 40, true, Rect{10, 320, 30, 340}},
        {"a distance of 0", Rect{10, 20, 30, 60}, kResizeMoveH, 0, false, Rect{10, 20, 30, 60}},
        {"shrinks past its left edge", Rect{10, 20, 30, 60}, kResizeGrowH, -50, false, Rect{10, 20, 30, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormObject object;
        object.bounds = c.bounds;
        object.resizeFlags = c.flags;
        Rect out{};
        EXPECT_EQ(AdjustByPaneEdges(&object, panes, &out, kPaneKeyRight, c.distance), c.changed);
        EXPECT_EQ(out.top, c.expected.top);
        EXPECT_EQ(out.left, c.expected.left);
        EXPECT_EQ(out.bottom, c.expected.bottom);
        EXPECT_EQ(out.right, c.expected.right);
    }
}

// The form's size settings decide its smallest width: a fixed object at
// 10 to 150 and a button at 170 to 240 that moves with the right edge, in
// an area 300 wide.
TEST(FormLayoutTest, TheSizeSettingsDecideTheSmallestFormWidth)
{
    struct Case {
        const char* name;
        FormSizeSettings size;
        int32_t width;
    };
    const auto settings = [](int16_t width, const char* object, bool computed, int16_t margin, int16_t minimum,
                              bool noLimits) {
        FormSizeSettings s;
        s.widthSetting = width;
        s.computedMinimum = computed;
        s.computedMargin = margin;
        s.minWidth = minimum;
        s.noWidthLimits = noLimits;
        s.sizeObject[0] = uint8_t(std::strlen(object));
        std::memcpy(s.sizeObject + 1, object, s.sizeObject[0]);
        return s;
    };
    const Case cases[] = {
        // The button may come in as far as the fixed object's right edge.
        {"no settings", FormSizeSettings{}, 150},
        {"a width of 400", settings(400, "", false, 0, 0, false), 400},
        // A width of 400 makes the content 400 wide: the button, moving with
        // the edge, may come in until its left edge is at 0 (400 - 170).
        {"a width computed with a margin of 15", settings(400, "", true, -15, 0, false), 245},
        {"a computed width below the minimum", settings(400, "", true, 0, 300, false), 300},
        {"a margin of 20", settings(-20, "", false, 0, 0, false), 170},
        {"a margin within a minimum of 250", settings(-20, "", false, 0, 250, false), 250},
        {"a minimum of 250 but no limits", settings(-20, "", false, 0, 250, true), 170},
        // The content is the button's right edge and the margin (260); the
        // edge's move (20 + 150 - 260) carries the button in to end at 150:
        // the margin beyond it makes 170.
        {"the button gives the size", settings(-20, "bEnd", false, 0, 0, false), 170},
        // The fixed object stays: its right edge and the margin.
        {"the fixed object gives the size", settings(-20, "vFixed", false, 0, 0, false), 170},
        {"an object that is not there", settings(-20, "nothing", false, 0, 0, false), 155},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormBuilder form(1);
        form.AddActive(1, Rect{10, 10, 60, 150}, "vFixed", kDisplayEnterable);
        form.AddActive(1, Rect{70, 170, 100, 240}, "bEnd", kDisplayEnterable)->resizeFlags = kResizeMoveH;
        FormObject* record = form.Release();
        record->form->size = c.size;
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(record, 101));
        context.SetAreaWidth(300);
        context.SetAreaHeight(120);
        context.UpdateContentSize(/*force=*/true);
        EXPECT_EQ(MinFormWidth(context), c.width);
    }
}

// A form's context starts with the stored limits and resizability: a
// fixed form does not follow its window, one without limits that way keeps
// 0 to 32000.
TEST(FormLayoutTest, AFormsContextTakesItsStoredLimits)
{
    struct Case {
        const char* name;
        bool resizable;
        bool noWidthLimits;
        int16_t minimum;
        int16_t maximum;
    };
    const Case cases[] = {
        {"resizable within 120 to 640", true, false, 120, 640},
        {"fixed", false, false, 120, 640},
        {"no width limits", true, true, 0, 32000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormBuilder form(1);
        form.AddActive(1, Rect{10, 10, 60, 150}, "vFixed", kDisplayEnterable);
        FormObject* record = form.Release();
        record->form->size.resizable = c.resizable;
        record->form->size.noWidthLimits = c.noWidthLimits;
        record->form->size.minWidth = 120;
        record->form->size.maxWidth = 640;
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(record, 101));
        int16_t low = 0;
        int16_t high = 0;
        EXPECT_EQ(context.GetFormWidthLimits(&low, &high), c.resizable);
        EXPECT_EQ(low, c.minimum);
        EXPECT_EQ(high, c.maximum);
        EXPECT_EQ(context.FollowsWindowWidth(), c.resizable);
    }
}

} // namespace formlayout_size
