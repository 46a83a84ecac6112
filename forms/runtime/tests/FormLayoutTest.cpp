// The layout of a form's objects when its window grows or shrinks: each
// object moves or grows with the form's right and bottom edges as its
// resize flags say, hidden objects stay, and a vertical splitter that spans
// an object keeps the window's right edge from pulling it.
#include "forms/runtime/FormLayout.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "forms/appearance/VIObj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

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

} // namespace
