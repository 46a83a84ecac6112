// Where a list form's objects lie against its four lines (header, detail,
// break, footer), and where its break band is drawn in the window.
#include "forms/runtime/ListFormContext.h"

#include "forms/runtime/VFormObject.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace formtest;

namespace {

// Header 0 to 20, rows 20 to 40, break 40 to 60, footer 60 to 80.
constexpr int16_t kHeader = 20;
constexpr int16_t kDetail = 40;
constexpr int16_t kBreak = 60;
constexpr int16_t kFooter = 80;

VFormObject* ObjectNamed(const VFormContext& context, const std::string& name)
{
    for (FormObject* o = context.CurrentChain(); o != nullptr; o = o->next)
        if (NameOf(o) == name)
            return context.ObjectOf(o);
    ADD_FAILURE() << "no object " << name;
    return nullptr;
}

} // namespace

TEST(ListAreas, EachObjectIsInTheBandsItsTopAndBottomReach)
{
    struct Case {
        const char* name;
        Rect bounds;
        // Header by its top / by its bottom; rows wholly / partly; break
        // wholly / partly; footer by its top / by its bottom (both ending
        // at the footer line), by its top with an open end.
        bool headerTop, headerBottom, rowWhole, rowPartly, breakWhole, breakPartly, footerTop, footerBottom,
            footerOpen;
    } const cases[] = {
        {"Title", Rect{2, 10, 18, 90}, true, true, false, false, false, false, false, false, false},
        {"Straddle", Rect{10, 10, 30, 90}, true, false, false, true, false, false, false, false, false},
        {"Cell", Rect{22, 10, 38, 90}, false, false, true, true, false, false, false, false, false},
        {"Total", Rect{42, 10, 58, 90}, false, false, false, false, true, true, false, false, false},
        {"Edge", Rect{40, 10, 60, 90}, false, false, false, false, true, true, false, false, false},
        // Its bottom reaches into the break band.
        {"Reaching", Rect{30, 10, 50, 90}, false, false, false, true, false, true, false, false, false},
        // Over the whole break band from the rows into the footer: not in
        // the break band, even partly.
        {"Over", Rect{30, 10, 70, 90}, false, false, false, true, false, false, false, true, false},
        // Its top lies in the break band.
        {"Tail", Rect{50, 10, 70, 90}, false, false, false, false, false, true, false, true, false},
        {"Sum", Rect{62, 10, 78, 90}, false, false, false, false, false, false, true, true, true},
        {"Past", Rect{70, 10, 90, 90}, false, false, false, false, false, false, false, false, true},
    };
    FormBuilder form(1);
    for (const Case& c : cases)
        form.Add(1, FormObjectKind::kStaticText, c.bounds, c.name);
    VFormListContext list(int16_t(1));
    ASSERT_TRUE(list.TakeFormRecord(form.Release(), 101));
    list.SetListLines(kHeader, kDetail, kBreak, kFooter);
    EXPECT_EQ(list.BreakLine(), kBreak);
    EXPECT_EQ(list.FooterLine(), kFooter);
    for (const Case& c : cases) {
        const VFormObject* object = ObjectNamed(list, c.name);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->IsInHeaderArea(/*useTop=*/true), c.headerTop) << c.name;
        EXPECT_EQ(object->IsInHeaderArea(/*useTop=*/false), c.headerBottom) << c.name;
        EXPECT_EQ(object->IsInRowArea(/*partly=*/false), c.rowWhole) << c.name;
        EXPECT_EQ(object->IsInRowArea(/*partly=*/true), c.rowPartly) << c.name;
        EXPECT_EQ(object->IsInBreakArea(/*partly=*/false), c.breakWhole) << c.name;
        EXPECT_EQ(object->IsInBreakArea(/*partly=*/true), c.breakPartly) << c.name;
        EXPECT_EQ(object->IsInFooterArea(/*useBottom=*/false, /*openEnd=*/false), c.footerTop) << c.name;
        EXPECT_EQ(object->IsInFooterArea(/*useBottom=*/true, /*openEnd=*/false), c.footerBottom) << c.name;
        EXPECT_EQ(object->IsInFooterArea(/*useBottom=*/false, /*openEnd=*/true), c.footerOpen) << c.name;
    }

    // The lines as a stored form keeps them (break and footer on the
    // detail line): no object is in the empty break band.
    list.SetListLines(kHeader, kDetail);
    EXPECT_EQ(list.BreakLine(), kDetail);
    EXPECT_EQ(list.FooterLine(), kDetail);
    for (const Case& c : cases) {
        EXPECT_FALSE(ObjectNamed(list, c.name)->IsInBreakArea(/*partly=*/false)) << c.name;
        EXPECT_FALSE(ObjectNamed(list, c.name)->IsInBreakArea(/*partly=*/true)) << c.name;
    }
}

TEST(ListAreas, OutsideAListNoObjectIsInAnyBand)
{
    FormBuilder form(1);
    form.Add(1, FormObjectKind::kStaticText, Rect{42, 10, 58, 90}, "Total");
    VFormContext context(int16_t(1));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    const VFormObject* object = ObjectNamed(context, "Total");
    ASSERT_NE(object, nullptr);
    for (bool flag : {false, true}) {
        EXPECT_FALSE(object->IsInHeaderArea(flag));
        EXPECT_FALSE(object->IsInRowArea(flag));
        EXPECT_FALSE(object->IsInBreakArea(flag));
        EXPECT_FALSE(object->IsInFooterArea(flag, flag));
    }
}

// The break band sits above the footer band at the content's bottom, under
// the rows; on a list too short for it, it stays whole below the content
// top and the rows shrink to nothing.
TEST(ListAreas, TheBreakAreaLiesBetweenTheRowsAndTheFooter)
{
    struct Case {
        const char* what;
        int16_t breakLine;
        int16_t footer;
        int16_t height;
        Rect breakArea;
        int16_t rowsBottom;
    } const cases[] = {
        {"break 20, footer 20", kBreak, kFooter, 200, Rect{260, 50, 280, 350}, 260},
        {"no footer", kBreak, kBreak, 200, Rect{280, 50, 300, 350}, 280},
        {"no break band", kDetail, kFooter, 200, Rect{260, 50, 260, 350}, 260},
        {"stored lines", kDetail, kDetail, 200, Rect{300, 50, 300, 350}, 300},
        {"too short", kBreak, kFooter, 30, Rect{100, 50, 120, 350}, 120},
    };
    for (const Case& c : cases) {
        FormBuilder form(1);
        form.Add(1, FormObjectKind::kField, Rect{22, 10, 38, 90}, "Cell");
        VFormListContext list(int16_t(1));
        ASSERT_TRUE(list.TakeFormRecord(form.Release(), 101)) << c.what;
        list.SetListLines(kHeader, kDetail, c.breakLine, c.footer);
        list.SetAreaOrigin(50, 100);
        list.SetAreaWidth(300);
        list.SetAreaHeight(c.height);
        const Rect area = list.GetBreakArea();
        EXPECT_EQ(area.top, c.breakArea.top) << c.what;
        EXPECT_EQ(area.left, c.breakArea.left) << c.what;
        EXPECT_EQ(area.bottom, c.breakArea.bottom) << c.what;
        EXPECT_EQ(area.right, c.breakArea.right) << c.what;
        EXPECT_EQ(list.RowsRect().top, 120) << c.what;
        EXPECT_EQ(list.RowsRect().bottom, c.rowsBottom) << c.what;
    }
}

// Where the objects below the rows sit in the window (content 50, 100 to
// 350, 300): an object of the break band with the break line on the break
// area's bottom, one of the footer with the footer's bottom on the
// content's. A form without a footer line gives its footer the height its
// objects below the break line need; one without a break band (as stored
// forms were) keeps its footer objects right under the rows, as before.
// The frame a horizontal scroll redraws reaches down to the break area's
// bottom (the footer does not scroll sideways); a vertical one's is the
// rows area.
TEST(ListAreas, TheBandsBelowTheRowsSitAboveTheContentsBottom)
{
    struct Case {
        const char* what;
        int16_t breakLine;
        int16_t footer;
        int16_t rowsBottom;
        int16_t breakBottom;
        int16_t totalTop;
        int16_t sumTop;
    } const cases[] = {
        {"break and footer lines", kBreak, kFooter, 260, 280, 262, 282},
        {"no footer line", kBreak, kBreak, 262, 282, 264, 284},
        {"stored lines", kDetail, kDetail, 262, 262, 0, 284},
    };
    for (const Case& c : cases) {
        FormBuilder form(1);
        form.Add(1, FormObjectKind::kStaticText, Rect{2, 10, 18, 90}, "Title");
        form.Add(1, FormObjectKind::kField, Rect{22, 10, 38, 90}, "Cell");
        form.Add(1, FormObjectKind::kStaticText, Rect{42, 10, 58, 90}, "Total");
        form.Add(1, FormObjectKind::kStaticText, Rect{62, 10, 78, 90}, "Sum");
        VFormListContext list(int16_t(1));
        ASSERT_TRUE(list.TakeFormRecord(form.Release(), 101)) << c.what;
        list.SetListLines(kHeader, kDetail, c.breakLine, c.footer);
        list.SetAreaOrigin(50, 100);
        list.SetAreaWidth(300);
        list.SetAreaHeight(200);
        const Rect rows = list.RowsRect();
        EXPECT_EQ(rows.top, 120) << c.what;
        EXPECT_EQ(rows.bottom, c.rowsBottom) << c.what;
        EXPECT_EQ(list.GetBreakArea().bottom, c.breakBottom) << c.what;
        const Rect title = list.FormToLocal(Rect{2, 10, 18, 90});
        EXPECT_EQ(title.top, 102) << c.what;
        EXPECT_EQ(title.left, 60) << c.what;
        if (c.breakLine > kDetail) {
            const Rect total = list.FormToLocal(Rect{42, 10, 58, 90});
            EXPECT_EQ(total.top, c.totalTop) << c.what;
            EXPECT_EQ(total.bottom, c.totalTop + 16) << c.what;
            EXPECT_EQ(total.left, 60) << c.what;
        }
        const Rect sum = list.FormToLocal(Rect{62, 10, 78, 90});
        EXPECT_EQ(sum.top, c.sumTop) << c.what;
        EXPECT_EQ(sum.bottom, c.sumTop + 16) << c.what;
        EXPECT_EQ(sum.left, 60) << c.what;

        const Rect sideways = list.GetFrameRect(/*horizontal=*/true, /*vertical=*/false);
        EXPECT_EQ(sideways.top, 100) << c.what;
        EXPECT_EQ(sideways.left, 50) << c.what;
        EXPECT_EQ(sideways.bottom, c.breakBottom) << c.what;
        EXPECT_EQ(sideways.right, 350) << c.what;
        const Rect down = list.GetFrameRect(/*horizontal=*/false, /*vertical=*/true);
        EXPECT_TRUE(down.top == rows.top && down.left == rows.left && down.bottom == rows.bottom
            && down.right == rows.right)
            << c.what;
    }
}
