// The form context over a form record built in memory: pages and the
// object chain, lookup by name and by point, entry order, the list area
// lines, the form's extent, scrolling and the conversion to window
// coordinates. No window: what needs one is in FormDrawingTest.
#include "forms/runtime/VFormContext.h"

#include "forms/runtime/VFormObject.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace formtest;

namespace {

unsigned char* P(const std::string& text, unsigned char* out)
{
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
    return out;
}

std::string Names(FormObject* chain)
{
    std::string out;
    for (FormObject* o = chain; o != nullptr; o = o->next)
        out += (out.empty() ? "" : " ") + NameOf(o);
    return out;
}

// Page 0: a background box; page 1: a field over the box, a hidden object,
// two more that take entry out of reading order and one that does not;
// page 2: one object; page 3: empty.
class VFormContextTest : public testing::Test {
protected:
    void SetUp() override
    {
        FormBuilder form(3);
        form.Add(0, FormObjectKind::kRectangle, Rect{0, 0, 100, 200}, "Back");
        form.AddActive(1, Rect{10, 110, 30, 190}, "Right", 0, /*entry=*/true);
        form.AddActive(1, Rect{10, 10, 30, 100}, "Left", 0, /*entry=*/true);
        FormObject* hidden = form.AddActive(1, Rect{40, 10, 60, 100}, "Hidden", 0, true);
        hidden->flags = uint8_t(hidden->flags | kFormObjectHiddenFlag);
        form.AddActive(1, Rect{70, 10, 90, 100}, "Below", 0, /*entry=*/true);
        form.AddActive(1, Rect{70, 110, 90, 190}, "Shown", 1, /*entry=*/false);
        form.Add(2, FormObjectKind::kOval, Rect{10, 10, 30, 100}, "Page2");
        fContext = std::make_unique<VFormContext>(int16_t(1));
        ASSERT_TRUE(fContext->TakeFormRecord(form.Release(), 101));
        fContext->SetAreaOrigin(0, 0);
        fContext->SetAreaWidth(150);
        fContext->SetAreaHeight(80);
    }

    std::string At(int16_t h, int16_t v, bool activeOnly)
    {
        VFormObject* object = fContext->FindObjectAt(Point{v, h}, activeOnly);
        return object != nullptr ? NameOf(object->Description()) : "-";
    }

    std::unique_ptr<VFormContext> fContext;
};

TEST_F(VFormContextTest, APageChainIsPageZeroFollowedByThePage)
{
    struct Case {
        int32_t page;
        std::string chain;
    };
    const Case cases[] = {
        {1, "Back Right Left Hidden Below Shown"},
        {2, "Back Page2"},
        {3, "Back"},
        {0, "Back"},
        {1, "Back Right Left Hidden Below Shown"},
    };
    for (const Case& c : cases) {
        fContext->SetPage(c.page);
        EXPECT_EQ(Names(fContext->CurrentChain()), c.chain) << "page " << c.page;
    }
}

TEST_F(VFormContextTest, TheIteratorVisitsEveryPageOnceWhateverPageIsCurrent)
{
    for (int32_t page : {1, 2, 3}) {
        fContext->SetPage(page);
        std::string visited;
        for (VFormObjectIterator it(fContext->FormRecord()); it.Current() != nullptr; it.Next())
            visited += (visited.empty() ? "" : " ") + NameOf(it.Current()) + "@" + std::to_string(it.Page());
        EXPECT_EQ(visited, "Back@0 Right@1 Left@1 Hidden@1 Below@1 Shown@1 Page2@2") << "page " << page;
    }
}

TEST_F(VFormContextTest, ObjectsAreFoundByNameOnEveryPage)
{
    struct Case {
        const char* pattern;
        const char* found;
    };
    const Case cases[] = {
        {"Left", "Left"},
        {"left", "Left"},        // names compare without regard to case
        {"Page2", "Page2"},      // another page than the current one
        {"Bel@", "Below"},       // a wildcard
        {"@2", "Page2"},
        {"Nothing", "-"},
        {"", "-"},
    };
    for (const Case& c : cases) {
        unsigned char name[256];
        VFormObject* object = fContext->FindObjectByName(P(c.pattern, name));
        EXPECT_EQ(object != nullptr ? NameOf(object->Description()) : "-", c.found) << c.pattern;
    }
}

TEST_F(VFormContextTest, ThePointFindsTheTopmostShownObject)
{
    struct Case {
        int16_t h;
        int16_t v;
        bool activeOnly;
        const char* found;
    };
    const Case cases[] = {
        {20, 15, false, "Left"},    // over the background box: the later one
        {20, 15, true, "Left"},
        {20, 50, false, "Back"},    // the hidden object lets the point through
        {20, 50, true, "-"},
        {150, 20, false, "Right"},
        {199, 99, false, "Back"},   // the last pixel inside
        {200, 100, false, "-"},     // right and bottom edges are outside
        {300, 300, false, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(c.h, c.v, c.activeOnly), c.found) << c.h << "," << c.v << " active " << c.activeOnly;
    fContext->SetPage(2);
    EXPECT_EQ(At(20, 15, false), "Page2");
    EXPECT_EQ(At(20, 15, true), "-") << "an oval is no active object";
}

TEST_F(VFormContextTest, EntryOrderFollowsTheSortedChainAndWraps)
{
    std::string order;
    FormObject* entry = nullptr;
    for (int i = 0; i < 5; ++i) {
        entry = fContext->NextEnterableEntry(entry, /*wrap=*/true);
        order += (order.empty() ? "" : " ") + NameOf(entry);
    }
    EXPECT_EQ(order, "Right Left Below Right Left") << "chain order; hidden and display-only objects skipped";
    EXPECT_EQ(NameOf(fContext->NextEnterableEntry(fContext->CurrentChain()->next->next->next->next, false)), "-")
        << "without wrap the walk ends at the chain's end";
    EXPECT_EQ(NameOf(fContext->PrevEnterableEntry(nullptr, true)), "Below");

    // The default entry order: top to bottom, then left to right. Page 0
    // holds the objects every page shows, so it is page 0 that sorts.
    FormBuilder form(1);
    form.AddActive(0, Rect{10, 110, 30, 190}, "B", 0, true);
    form.AddActive(0, Rect{70, 10, 90, 100}, "C", 0, true);
    form.AddActive(0, Rect{11, 10, 30, 100}, "A", 0, true);   // one pixel lower counts as the same row
    form.AddActive(0, Rect{40, 50, 60, 60}, "D", 0, true);
    VFormContext sorted(int16_t(1));
    ASSERT_TRUE(sorted.TakeFormRecord(form.Release(), 102));
    sorted.SortObjectChains();
    EXPECT_EQ(Names(sorted.CurrentChain()), "A B D C");
    EXPECT_EQ(NameOf(sorted.FormRecord()->form->pages[0].last), "C") << "the page table follows the sort";
}

TEST_F(VFormContextTest, NavigationStepsThroughTheChainBothWays)
{
    FormObject* first = fContext->CurrentChain();
    EXPECT_EQ(NameOf(fContext->NextObjectEntry(nullptr, false)), "Back");
    EXPECT_EQ(NameOf(fContext->NextObjectEntry(first, false)), "Right");
    EXPECT_EQ(NameOf(fContext->PrevObjectEntry(nullptr, false)), "Shown");
    EXPECT_EQ(NameOf(fContext->PrevObjectEntry(first, false)), "-");
    EXPECT_EQ(NameOf(fContext->PrevObjectEntry(first, true)), "Shown");
    FormObject* last = fContext->PrevObjectEntry(nullptr, false);
    EXPECT_EQ(NameOf(fContext->NextObjectEntry(last, true)), "Back");
    EXPECT_EQ(fContext->NextObject(fContext->ObjectOf(first), false), fContext->ObjectOf(first->next));
}

TEST(FormContextRanges, AreaLinesAreOrdered)
{
    struct Case {
        int16_t in[4];    // footer, header, detail, break
        int16_t out[4];
    };
    const Case cases[] = {
        {{5, -3, -7, 2}, {5, 0, 1, 2}},
        {{100, 10, 20, 30}, {100, 10, 20, 30}},
        {{0, 50, 40, 10}, {51, 50, 51, 51}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        int16_t f = c.in[0], h = c.in[1], d = c.in[2], b = c.in[3];
        VFormContext::ClampRange(&f, &h, &d, &b);
        EXPECT_EQ(f, c.out[0]) << c.in[0] << " " << c.in[1] << " " << c.in[2] << " " << c.in[3];
        EXPECT_EQ(h, c.out[1]);
        EXPECT_EQ(d, c.out[2]);
        EXPECT_EQ(b, c.out[3]);
    }
}

TEST(FormContextExtent, SettingsAndEdgesGiveTheFormsSize)
{
    struct Case {
        int16_t widthSetting;
        int16_t heightSetting;
        int32_t width;
        int32_t height;
    };
    // Objects end at 300 (right) and 120 (bottom); a line counts its larger end.
    const Case cases[] = {
        {-20, -10, 320, 130},   // negative settings are margins
        {0, 0, 300, 120},
        {400, 250, 400, 250},   // positive settings are the size
        {1, -1, 1, 121},
    };
    for (const Case& c : cases) {
        FormBuilder form(1);
        form.Add(1, FormObjectKind::kRectangle, Rect{10, 10, 50, 300}, "Box");
        form.Add(1, FormObjectKind::kLine, Rect{120, 20, 60, 200}, "Line");
        form.Form()->form->size.widthSetting = c.widthSetting;
        form.Form()->form->size.heightSetting = c.heightSetting;
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 103));
        context.UpdateContentSize(true);
        EXPECT_EQ(context.ContentWidth(), c.width) << c.widthSetting;
        EXPECT_EQ(context.ContentHeight(), c.height) << c.heightSetting;
    }
}

// A form naming the object that gives its size takes that object's edges
// plus the settings as a margin, the objects' edges plus 5 when the object
// is not on the page; a resizable form with limits keeps the size within
// them, a fixed one or one without limits does not.
TEST(FormContextExtent, ANamedObjectAndTheLimitsGiveTheFormsSize)
{
    struct Case {
        const char* what;
        const char* object;
        bool resizable;
        bool noLimits;
        int32_t width;
        int32_t height;
    };
    // Objects end at 300 and 120; "Box" at 200 and 50; settings -20 and -15;
    // limits 330 x 60 to 400 x 100.
    const Case cases[] = {
        {"named object", "Box", false, false, 220, 65},
        {"named object missing", "Gone", false, false, 305, 125},
        {"margins within the limits", "", true, false, 330, 100},
        {"margins without limits", "", true, true, 320, 135},
        {"margins, fixed", "", false, false, 320, 135},
        {"named object within the limits", "Box", true, false, 330, 65},
    };
    for (const Case& c : cases) {
        FormBuilder form(1);
        form.Add(1, FormObjectKind::kRectangle, Rect{10, 10, 50, 200}, "Box");
        form.Add(1, FormObjectKind::kRectangle, Rect{60, 20, 120, 300}, "Wide");
        FormSizeSettings& size = form.Form()->form->size;
        size.widthSetting = -20;
        size.heightSetting = -15;
        size.sizeObject[0] = uint8_t(std::strlen(c.object));
        std::memcpy(size.sizeObject + 1, c.object, size.sizeObject[0]);
        size.resizable = c.resizable;
        size.noWidthLimits = c.noLimits;
        size.noHeightLimits = c.noLimits;
        size.minWidth = 330;
        size.minHeight = 60;
        size.maxWidth = 400;
        size.maxHeight = 100;
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 104));
        context.UpdateContentSize(true);
        EXPECT_EQ(context.ContentWidth(), c.width) << c.what;
        EXPECT_EQ(context.ContentHeight(), c.height) << c.what;
    }
}

TEST_F(VFormContextTest, ScrollPositionsStayWithinTheContent)
{
    // Content 200 x 100 (the background box), area 150 x 80: at most 50 and 20.
    struct Case {
        int32_t wanted;
        int32_t h;
        int32_t v;
    };
    const Case cases[] = {{30, 30, 20}, {-5, 0, 0}, {1000, 50, 20}, {50, 50, 20}};
    for (const Case& c : cases) {
        fContext->SetHScroll(c.wanted, false);
        fContext->SetVScroll(c.wanted, false);
        EXPECT_EQ(fContext->HScroll(), c.h) << c.wanted;
        EXPECT_EQ(fContext->VScroll(), c.v) << c.wanted;
    }
    fContext->SetHScroll(10, false);
    fContext->SetVScroll(5, false);
    const Rect local = fContext->ObjectOf(fContext->CurrentChain()->next)->GetLocalRect();
    EXPECT_EQ(local.left, 110 - 10);
    EXPECT_EQ(local.top, 10 - 5);
}

TEST(FormContextScrolling, SpansAreScrolledIntoView)
{
    struct Case {
        const char* what;
        bool horizontal;
        int32_t start;         // the scroll position before
        int32_t wanted[2];     // window coordinates
        int32_t visible[2];
        bool scrolls;
        int32_t after;
    };
    const Case cases[] = {
        {"inside", true, 100, {20, 40}, {0, 150}, false, 100},
        {"wider, left edge visible", true, 100, {20, 400}, {0, 150}, false, 100},
        {"left of the view", true, 100, {-30, 0}, {0, 150}, true, 100 - 30 - 10},
        {"right of the view", true, 100, {140, 170}, {0, 150}, true, 100 + 20 + 10},
        {"three pixels above", false, 100, {-3, 20}, {0, 80}, true, 100 - 3 - 10},
        {"below", false, 100, {70, 90}, {0, 80}, true, 100 + 10 + 10},
        {"taller and covering", false, 100, {-10, 100}, {0, 80}, false, 100},
    };
    for (const Case& c : cases) {
        FormBuilder form(1);
        form.Add(1, FormObjectKind::kRectangle, Rect{0, 0, 1000, 1000}, "Big");
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 104));
        context.SetAreaWidth(150);
        context.SetAreaHeight(80);
        if (c.horizontal)
            context.SetHScroll(c.start, false);
        else
            context.SetVScroll(c.start, false);
        const bool scrolled = c.horizontal
            ? context.ScrollHToShow(c.wanted[0], c.wanted[1], c.visible[0], c.visible[1])
            : context.ScrollVToShow(c.wanted[0], c.wanted[1], c.visible[0], c.visible[1]);
        EXPECT_EQ(scrolled, c.scrolls) << c.what;
        EXPECT_EQ(c.horizontal ? context.HScroll() : context.VScroll(), c.after) << c.what;
    }
}

TEST(FormContextCoordinates, WindowCoordinatesAreClampedTo16Bits)
{
    FormBuilder form(1);
    form.Add(1, FormObjectKind::kRectangle, Rect{0, 0, 30000, 100}, "Tall");
    VFormContext context(int16_t(1));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 105));
    context.SetAreaOrigin(5, 7);
    context.SetAreaWidth(100);
    context.SetAreaHeight(100);
    context.SetVScroll(29000, false);
    EXPECT_EQ(context.VScroll(), 29000);
    const Rect local = context.FormToLocal(Rect{-32000, 10, 100, 20});
    EXPECT_EQ(local.top, -32768) << "clamped";
    EXPECT_EQ(local.left, 15);
    EXPECT_EQ(local.bottom, 100 + 7 - 29000);
}

} // namespace

namespace {

// --- the object base ---

TEST_F(VFormContextTest, HidingWithoutRedrawOnlyFlipsTheBit)
{
    VFormObject* left = fContext->ObjectOf(fContext->CurrentChain()->next->next);
    ASSERT_EQ(NameOf(left->Description()), "Left");
    left->SetHidden(true, /*noRedraw=*/true);
    EXPECT_TRUE(left->IsHidden());
    EXPECT_FALSE(left->NeedsRedraw()) << "not marked";
    left->SetHidden(false, /*noRedraw=*/false);
    EXPECT_FALSE(left->IsHidden());
    EXPECT_TRUE(left->NeedsRedraw()) << "marked";
    left->UpdateIfNeeded();
    EXPECT_FALSE(left->NeedsRedraw()) << "the refresh takes the mark";
}

TEST_F(VFormContextTest, ObjectsOfAnotherPageAreNotShownAndPageZeroIsOnEvery)
{
    VFormObject* back = fContext->FindObjectByName(reinterpret_cast<const unsigned char*>("\x04" "Back"));
    VFormObject* page2 = fContext->FindObjectByName(reinterpret_cast<const unsigned char*>("\x05" "Page2"));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(page2, nullptr);
    struct Case {
        int32_t page;
        bool backShown;
        bool page2Shown;
    };
    for (const Case& c : {Case{1, true, false}, Case{2, true, true}, Case{3, true, false}}) {
        fContext->SetPage(c.page);
        EXPECT_EQ(back->IsShown(), c.backShown) << "page " << c.page;
        EXPECT_EQ(page2->IsShown(), c.page2Shown) << "page " << c.page;
    }
}

TEST_F(VFormContextTest, TheExitKeysAreTabReturnAndEnter)
{
    uint8_t set[32];
    fContext->ObjectOf(fContext->CurrentChain())->GetExitKeys(set);
    for (int k = 0; k < 256; ++k) {
        const bool in = (set[31 - k / 8] & (1 << (k & 7))) != 0;
        EXPECT_EQ(in, k == 3 || k == 9 || k == 13) << "character " << k;
    }
}

TEST_F(VFormContextTest, MovingAnObjectChangesTheFormsExtent)
{
    fContext->UpdateContentSize(true);
    EXPECT_EQ(fContext->ContentWidth(), 200);
    VFormObject* right = fContext->ObjectOf(fContext->CurrentChain()->next);
    EXPECT_TRUE(right->MoveTo(Rect{10, 200, 30, 260}, /*redraw=*/true));
    EXPECT_FALSE(right->MoveTo(Rect{10, 200, 30, 260}, true)) << "already there";
    fContext->UpdateForm();
    EXPECT_EQ(fContext->ContentWidth(), 260) << "the layout serial moved, so the size follows";
}

} // namespace

// A form that is no table's, by its id: the loader's answer comes back;
// a loaded form has page 1 current, the method given and no table method
// and form id; a context with a form loads no other.
TEST(VFormContextById, TheLoadersAnswerComesBackAndAFormIsLoadedOnce)
{
    struct Case {
        const char* what;
        int16_t loaderAnswer;   // 0: the loader hands a form
        bool loaded;
    } const cases[] = {
        {"a form read", 0, true},
        {"a damaged resource", -10502, false},
    };
    for (const Case& c : cases) {
        VFormContext context(int16_t(0));
        int16_t asked = 0;
        const auto load = [&](int16_t formId, FormObject** form) {
            asked = formId;
            if (c.loaderAnswer != 0)
                return c.loaderAnswer;
            FormBuilder built(1);
            built.AddActive(1, Rect{10, 10, 30, 100}, "vWord", 0, /*entry=*/true);
            *form = built.Release();
            return int16_t(0);
        };
        int16_t result = 1;
        EXPECT_EQ(context.LoadFormById(15003, 7, &result, load), c.loaded) << c.what;
        EXPECT_EQ(asked, 15003) << c.what;
        EXPECT_EQ(result, c.loaderAnswer) << c.what;
        EXPECT_EQ(context.HasForm(), c.loaded) << c.what;
        if (!c.loaded)
            continue;
        EXPECT_EQ(context.CurrentPage(), 1) << c.what;
        EXPECT_EQ(context.FormMethodId(), 7) << c.what;
        EXPECT_EQ(context.TableMethodId(), 0) << c.what;
        EXPECT_EQ(context.FormId(), 0) << c.what;
        asked = 0;
        EXPECT_FALSE(context.LoadFormById(15004, 0, &result, load)) << c.what;
        EXPECT_EQ(asked, 0) << "a loaded form is kept: " << c.what;
    }
}

namespace {

// A form only looked at (a command's context, and one shown inside it) has
// no entry context: only an input context is one.
TEST(FormContextEntry, AFormOutsideAnyInputHasNoEntryContext)
{
    VFormContext plain(int16_t(1));
    VFormContext inside(int16_t(1), &plain);
    EXPECT_EQ(plain.GetEntryContext(), nullptr);
    EXPECT_EQ(inside.GetEntryContext(), nullptr);
}

} // namespace
