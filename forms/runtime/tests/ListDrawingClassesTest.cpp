// The drawing classes a list form gives its objects before it draws its
// rows: which rows draw each object, by where it lies, whether it is a
// button, whether it paints an area reaching into the row template, and
// what lies under it.
#include "forms/runtime/ListFormContext.h"

#include "forms/runtime/VFormObject.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "platform/toolbox/TbPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <initializer_list>
#include <string>
#include <vector>

using namespace formtest;

namespace {

constexpr uint32_t kPlain = VFormListContext::kDrawPlainRows;
constexpr uint32_t kOver = VFormListContext::kDrawOverRows;
constexpr uint32_t kHigh = VFormListContext::kDrawHighlightedRows;
constexpr uint32_t kPastEnd = VFormListContext::kDrawPastEndRows;

// Header 0 to 20, rows 20 to 40. In chain order: a filled box from the
// header into the rows, an unfilled one likewise, a title over the filled
// box, a field and a button in the row template (both over the filled box),
// another field with a button-like choice over it, a line in the row
// template, a footer text.
std::unique_ptr<VFormListContext> MakeList(bool enterableInList)
{
    FormBuilder form(1);
    FormBuilder::Pen(form.Add(1, FormObjectKind::kRectangle, Rect{2, 2, 38, 100}, "Filled"), 1, 1, 1, 0, ~0ull);
    FormBuilder::Pen(form.Add(1, FormObjectKind::kRectangle, Rect{2, 300, 38, 400}, "Frame"), 1, 1, 0, 0, ~0ull);
    form.Add(1, FormObjectKind::kStaticText, Rect{4, 10, 18, 90}, "Title");
    form.Add(1, FormObjectKind::kField, Rect{22, 10, 38, 60}, "Field");
    form.AddActive(1, Rect{22, 62, 38, 98}, "Button", 2);
    form.Add(1, FormObjectKind::kField, Rect{22, 110, 38, 200}, "Other");
    form.AddActive(1, Rect{22, 150, 38, 290}, "Choice", 7);
    FormBuilder::Pen(form.Add(1, FormObjectKind::kLine, Rect{39, 0, 39, 400}, "Rule"), 1, 1, 0, 0, ~0ull);
    form.Add(1, FormObjectKind::kStaticText, Rect{44, 10, 60, 90}, "Footer");
    auto list = std::make_unique<VFormListContext>(int16_t(1));
    if (!list->TakeFormRecord(form.Release(), 101))
        return nullptr;
    list->SetListLines(20, 40);
    list->SetEnterableInList(enterableInList);
    list->ClassifyObjects();
    return list;
}

uint32_t ClassesOf(const VFormListContext& list, const std::string& name)
{
    for (FormObject* o = list.CurrentChain(); o != nullptr; o = o->next)
        if (NameOf(o) == name)
            return list.ObjectOf(o)->StateFlags();
    ADD_FAILURE() << "no object " << name;
    return 0;
}

} // namespace

TEST(ListDrawingClasses, EachObjectIsDrawnInTheRowsItsPlaceAndKindAllow)
{
    struct Case {
        const char* object;
        uint32_t plain;        // the list's rows take no typing
        uint32_t enterable;    // they do
    } const cases[] = {
        // Painting an area that reaches into the rows: over the rows area
        // and again in highlighted rows.
        {"Filled", kOver | kHigh, kOver | kHigh},
        // Painting no area: over the rows area only.
        {"Frame", kOver, kOver},
        // Above the filled box: drawn in the rows it is drawn in.
        {"Title", kOver | kHigh, kOver | kHigh},
        {"Field", kPlain | kHigh | kPastEnd, kPlain | kHigh | kPastEnd},
        // A button of the rows shows only where the rows take typing; the
        // filled box under it gives it nothing then.
        {"Button", 0, kPlain | kHigh},
        {"Other", kPlain | kHigh | kPastEnd, kPlain | kHigh | kPastEnd},
        // A button-like choice above the other field: the field's classes
        // reach it only where rows take typing.
        {"Choice", 0, kPlain | kHigh | kPastEnd},
        {"Rule", kPlain | kHigh | kPastEnd, kPlain | kHigh | kPastEnd},
        {"Footer", kOver, kOver},
    };
    for (const bool enterable : {false, true}) {
        const std::unique_ptr<VFormListContext> list = MakeList(enterable);
        ASSERT_NE(list, nullptr);
        for (const Case& c : cases)
            EXPECT_EQ(ClassesOf(*list, c.object), enterable ? c.enterable : c.plain)
                << c.object << (enterable ? " (enterable in the list)" : "");
    }
}

TEST(ListDrawingClasses, OnlyControlsAndFilledShapesPaintTheirArea)
{
    FormBuilder form(1);
    FormBuilder::Pen(form.Add(1, FormObjectKind::kOval, Rect{0, 0, 10, 10}, "FilledOval"), 1, 1, 1, 0, 0);
    FormBuilder::Pen(form.Add(1, FormObjectKind::kOval, Rect{0, 0, 10, 10}, "EmptyOval"), 1, 1, 0, 0, 0);
    form.Add(1, FormObjectKind::kStaticText, Rect{0, 0, 10, 10}, "Text");
    form.Add(1, FormObjectKind::kField, Rect{0, 0, 10, 10}, "Field");
    form.AddActive(1, Rect{0, 0, 10, 10}, "Variable", 0);
    FormBuilder::Pen(form.Add(1, FormObjectKind::kLine, Rect{0, 0, 10, 10}, "Line"), 1, 1, 1, 0, 0);
    VFormContext context(int16_t(1));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    const std::string painting[] = {"FilledOval", "Field", "Variable"};
    for (FormObject* o = context.CurrentChain(); o != nullptr; o = o->next) {
        const bool paints = std::find(std::begin(painting), std::end(painting), NameOf(o)) != std::end(painting);
        EXPECT_EQ(context.ObjectOf(o)->IsDrawnControl(), paints) << NameOf(o);
    }
}

namespace {

// A region of the rectangles (empty: none), the caller's to dispose.
RgnHandle RegionOf(std::initializer_list<Rect> rects)
{
    RgnHandle region = TbNewRegion();
    for (const Rect& r : rects) {
        RgnHandle part = TbNewRegion();
        TbRectRegion(part, r);
        TbUnionRegion(region, part, region);
        TbDisposeRegion(part);
    }
    return region;
}

} // namespace

// Header 0 to 20, row template 20 to 40: what each kind of object adds to
// (or takes from) the region a list gathers before it moves its rows.
TEST(ListDrawingClasses, EachKindEntersTheGatheredRegionAsItPaints)
{
    const Rect whole{0, 0, 60, 500};
    struct Case {
        const char* what;
        FormObjectKind kind;
        Rect bounds;
        int16_t penWidth, penHeight;
        uint8_t fill;               // the direction byte for lines
        uint8_t displayKind;        // active objects
        bool startWhole;            // the region starts as the whole form
        std::vector<Rect> expected; // what the region holds after
    } const cases[] = {
        {"a field in the header is taken out", FormObjectKind::kField, Rect{2, 10, 18, 60}, 0, 0, 0, 0, true,
            {Rect{0, 0, 2, 500}, Rect{18, 0, 60, 500}, Rect{2, 0, 18, 10}, Rect{2, 60, 18, 500}}},
        {"a field of the rows adds nothing", FormObjectKind::kField, Rect{22, 10, 38, 60}, 0, 0, 0, 0, false, {}},
        {"a filled box adds itself", FormObjectKind::kRectangle, Rect{22, 10, 38, 60}, 1, 1, 1, 0, false,
            {Rect{22, 10, 38, 60}}},
        {"an empty box adds its frame, as wide as its pen", FormObjectKind::kRectangle, Rect{22, 100, 38, 200}, 2, 3,
            0, 0, false,
            {Rect{22, 100, 38, 102}, Rect{22, 198, 38, 200}, Rect{22, 100, 25, 200}, Rect{35, 100, 38, 200}}},
        {"an empty round box adds nothing", FormObjectKind::kRoundRectangle, Rect{22, 10, 38, 60}, 1, 1, 0, 0, false,
            {}},
        {"a filled round box adds itself", FormObjectKind::kRoundRectangle, Rect{22, 10, 38, 60}, 1, 1, 1, 0, false,
            {Rect{22, 10, 38, 60}}},
        {"a level line grows down by its pen", FormObjectKind::kLine, Rect{30, 0, 30, 400}, 1, 2, 0, 0, false,
            {Rect{30, 0, 32, 400}}},
        {"a level line drawn backwards grows up", FormObjectKind::kLine, Rect{30, 0, 30, 400}, 1, 2, 1, 0, false,
            {Rect{28, 0, 30, 400}}},
        {"an upright line grows right by its pen", FormObjectKind::kLine, Rect{22, 50, 38, 50}, 3, 1, 0, 0, false,
            {Rect{22, 50, 38, 53}}},
        {"a slanted line adds nothing", FormObjectKind::kLine, Rect{22, 0, 38, 100}, 1, 1, 0, 0, false, {}},
        {"a splitter adds itself, at least 2 pixels thick", FormObjectKind::kActive, Rect{22, 10, 23, 300}, 0, 0, 0,
            29, false, {Rect{22, 10, 24, 300}}},
        {"a variable in the header is taken out", FormObjectKind::kActive, Rect{2, 10, 18, 60}, 0, 0, 0, 0, true,
            {Rect{0, 0, 2, 500}, Rect{18, 0, 60, 500}, Rect{2, 0, 18, 10}, Rect{2, 60, 18, 500}}},
        {"a button adds nothing", FormObjectKind::kActive, Rect{22, 10, 38, 60}, 0, 0, 0, 2, false, {}},
    };
    for (const Case& c : cases) {
        FormBuilder form(1);
        FormObject* o = c.kind == FormObjectKind::kActive ? form.AddActive(1, c.bounds, "vThing", c.displayKind)
                                                           : form.Add(1, c.kind, c.bounds, "Thing");
        if (c.kind == FormObjectKind::kRectangle || c.kind == FormObjectKind::kRoundRectangle
            || c.kind == FormObjectKind::kLine)
            FormBuilder::Pen(o, c.penWidth, c.penHeight, c.fill, ~0ull, ~0ull);
        VFormListContext list(int16_t(1));
        ASSERT_TRUE(list.TakeFormRecord(form.Release(), 101)) << c.what;
        list.SetListLines(20, 40);
        RgnHandle objectRegion = RegionOf({c.bounds});
        RgnHandle gathered = c.startWhole ? RegionOf({whole}) : RegionOf({});
        list.ObjectOf(list.CurrentChain())->AdjustUpdateRegion(objectRegion, gathered);
        RgnHandle expected = TbNewRegion();
        for (const Rect& r : c.expected) {
            RgnHandle part = RegionOf({r});
            TbUnionRegion(expected, part, expected);
            TbDisposeRegion(part);
        }
        EXPECT_TRUE(TbEqualRegion(gathered, expected)) << c.what;
        for (RgnHandle region : {objectRegion, gathered, expected})
            TbDisposeRegion(region);
    }
}

// The rows' pixels move as they scroll only where nothing drawn once over
// the rows area reaches into the row template, and, with highlighted rows
// drawn by their marked objects, where the template's objects paint within
// it.
TEST(ListDrawingClasses, RowsMoveByCopyOnlyWhereTheirPixelsAreTheirsAlone)
{
    struct Case {
        const char* what;
        uint8_t style;
        bool frameAcrossRows;   // a box from the header into the rows
        int16_t rulePen;        // a rule at the template's foot (0: none)
        bool allowed;
        int32_t right;          // of what moves (from 0)
    } const cases[] = {
        {"inverted rows, row objects only", 0, false, 1, true, 32767},
        {"inverted rows, a box over the rows", 0, true, 0, false, 0},
        {"marked rows, within the template", 1, false, 1, true, 400},
        {"marked rows, a rule's pen past the template", 1, false, 4, false, 0},
        {"marked rows, a box over the rows", 1, true, 1, false, 0},
    };
    for (const Case& c : cases) {
        FormBuilder form(1);
        form.Add(1, FormObjectKind::kStaticText, Rect{4, 10, 18, 90}, "Title");
        if (c.frameAcrossRows)
            FormBuilder::Pen(form.Add(1, FormObjectKind::kRectangle, Rect{2, 300, 38, 400}, "Frame"), 1, 1, 0, 0, ~0ull);
        form.Add(1, FormObjectKind::kField, Rect{22, 10, 38, 60}, "Field");
        if (c.rulePen != 0)
            FormBuilder::Pen(form.Add(1, FormObjectKind::kLine, Rect{38, 0, 38, 400}, "Rule"), 1, c.rulePen, 0, 0,
                ~0ull);
        VFormListContext list(int16_t(1));
        ASSERT_TRUE(list.TakeFormRecord(form.Release(), 101)) << c.what;
        list.SetListLines(20, 40);
        list.SetHighlightStyle(c.style);
        int32_t left = -1;
        int32_t right = -1;
        EXPECT_EQ(list.CanScrollRowsByCopy(&left, &right), c.allowed) << c.what;
        if (c.allowed) {
            EXPECT_EQ(left, 0) << c.what;
            EXPECT_EQ(right, c.right) << c.what;
        }
    }
}

// The content at (10, 5), 300 high: the rows area runs from the header line
// (20 below the top) to the bottom less the footer's height (60 - 40).
TEST(ListDrawingClasses, AnObjectDrawsWithinItsBandOfTheList)
{
    const std::unique_ptr<VFormListContext> list = MakeList(/*enterableInList=*/false);
    ASSERT_NE(list, nullptr);
    list->SetAreaOrigin(5, 10);
    list->SetAreaWidth(400);
    list->SetAreaHeight(300);
    struct Case {
        const char* object;
        int16_t top;
        int16_t bottom;
    } const cases[] = {
        {"Title", 10, 30},      // above the rows: above the header line
        {"Field", 30, 290},     // in the row template: within the rows area
        {"Rule", 30, 290},
        {"Filled", 10, 310},    // from the header into the rows: anywhere
        {"Footer", 290, 310},   // the footer: below the rows area
    };
    for (const Case& c : cases) {
        const FormObject* entry = nullptr;
        for (FormObject* o = list->CurrentChain(); o != nullptr && entry == nullptr; o = o->next)
            if (NameOf(o) == c.object)
                entry = o;
        ASSERT_NE(entry, nullptr) << c.object;
        const Rect visible = list->ObjectOf(entry)->GetVisibleRect();
        EXPECT_EQ(visible.top, c.top) << c.object;
        EXPECT_EQ(visible.bottom, c.bottom) << c.object;
        EXPECT_EQ(visible.left, 5) << c.object;
        EXPECT_EQ(visible.right, 405) << c.object;
    }
    // Outside a list, the whole content.
    FormBuilder form(1);
    form.Add(1, FormObjectKind::kField, Rect{22, 10, 38, 60}, "Field");
    VFormContext context(int16_t(1));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    context.SetAreaOrigin(5, 10);
    context.SetAreaWidth(400);
    context.SetAreaHeight(300);
    const Rect visible = context.ObjectOf(context.CurrentChain())->GetVisibleRect();
    EXPECT_EQ(visible.top, 10);
    EXPECT_EQ(visible.bottom, 310);
}

// Objects of the row template that show only on the rows the list marks
// (its highlighted rows) or only on the others: the classes leave them out
// of the other rows, and for a row given the list's mark decides whether
// they show (a row of -1, with none drawn, counts as marked). An object
// outside the row template shows whatever its byte; the classes an object
// under it spreads to it stay within its own rows. Without a table and a
// current row no row is marked.
TEST(ListDrawingClasses, RowVisibilityKeepsObjectsToMarkedOrOtherRows)
{
    FormBuilder form(1);
    form.Add(1, FormObjectKind::kField, Rect{22, 10, 38, 60}, "Chosen")->rowVisibility = kRowVisibilityMarked;
    form.Add(1, FormObjectKind::kField, Rect{22, 70, 38, 120}, "Plain")->rowVisibility = kRowVisibilityUnmarked;
    form.Add(1, FormObjectKind::kStaticText, Rect{4, 10, 18, 90}, "Title")->rowVisibility = kRowVisibilityUnmarked;
    // Over the field of the other rows, in its place: the field's classes
    // do not bring it into the other rows.
    form.Add(1, FormObjectKind::kStaticText, Rect{22, 70, 38, 120}, "Over")->rowVisibility = kRowVisibilityMarked;
    form.AddActive(1, Rect{22, 130, 38, 200}, "vChosen", 0)->rowVisibility = kRowVisibilityMarked;
    form.AddActive(1, Rect{22, 210, 38, 280}, "vPlain", 0)->rowVisibility = kRowVisibilityUnmarked;
    form.AddActive(1, Rect{22, 290, 38, 350}, "vEvery", 0);
    auto list = std::make_unique<VFormListContext>(int16_t(1));
    ASSERT_TRUE(list->TakeFormRecord(form.Release(), 101));
    list->SetListLines(20, 40);
    list->ClassifyObjects();
    EXPECT_EQ(ClassesOf(*list, "Chosen"), kHigh);
    EXPECT_EQ(ClassesOf(*list, "Plain"), kPlain | kPastEnd);
    EXPECT_EQ(ClassesOf(*list, "Title"), kOver);
    EXPECT_EQ(ClassesOf(*list, "Over"), kHigh);
    struct Case {
        const char* object;
        bool shown;          // IsShown, no row drawn
        bool shownAtNone;    // IsShownAt(-1)
        bool shownAtRow;     // IsShownAt(0), an unmarked row
    } const cases[] = {
        {"Title", true, false, false},
        {"vChosen", true, true, false},
        {"vPlain", false, false, true},
        {"vEvery", true, true, true},
    };
    for (const Case& c : cases) {
        const VFormObject* object = nullptr;
        for (FormObject* o = list->CurrentChain(); o != nullptr; o = o->next)
            if (NameOf(o) == c.object)
                object = list->ObjectOf(o);
        ASSERT_NE(object, nullptr) << c.object;
        EXPECT_EQ(object->IsShown(), c.shown) << c.object;
        EXPECT_EQ(object->IsShownAt(-1), c.shownAtNone) << c.object;
        EXPECT_EQ(object->IsShownAt(0), c.shownAtRow) << c.object;
        // Entry follows what is shown.
        if (!c.shownAtRow)
            EXPECT_FALSE(object->IsEnterableAt(1, 0)) << c.object;
    }
}
