// Subforms without a database: the settings read from a subform's stored
// block, the cases in which a subform shows nothing (no subtable field, a
// related table with no relation to the form's table, a subform inside a
// subform's form, a subtable form that does not load), the list context's
// geometry (the header band once, the row band repeated from the rows'
// top, the rows area and its hits, its objects following a resize) and
// the scroll bars' parts and values. The lists of subrecords and related
// records themselves run in the real program (app/kqclient's
// SubformsTest and RelatedSubformsTest).
#include "forms/runtime/Subform.h"

#include "forms/runtime/FormScroller.h"

#include "forms/runtime/tests/FormTestSupport.h"

#include "structure/OpenStructure.h"
#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/VStructure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace subform_test {

using formtest::FormBuilder;

// A subform description with its stored block.
void SetSubformBlock(FormObject* o, int16_t tableRef, uint16_t options, const std::string& formName)
{
    o->block.assign(size_t(kSubformBlockSize), 0);
    FormBuilder::Set16(o, kBlockBounds, o->bounds.top);
    FormBuilder::Set16(o, kBlockBounds + 2, o->bounds.left);
    FormBuilder::Set16(o, kBlockBounds + 4, o->bounds.bottom);
    FormBuilder::Set16(o, kBlockBounds + 6, o->bounds.right);
    FormBuilder::Set16(o, kSubformTableRef, tableRef);
    FormBuilder::Set16(o, kSubformOptions, int16_t(options));
    FormBuilder::Set16(o, kSubformHighlight, 2);
    FormBuilder::Set16(o, kSubformBorder, 1);
    o->block[kSubformDoubleClick] = 12;
    o->block[kSubformEmptyDoubleClick] = 14;
    o->block[kSubformName] = uint8_t(formName.size());
    std::memcpy(o->block.data() + kSubformName + 1, formName.data(), formName.size());
}

TEST(SubformSettings, TheBlockGivesWhatTheSubformShowsAndItsOptions)
{
    FormBuilder form(1);
    FormObject* o = form.Add(1, FormObjectKind::kSubform, Rect{10, 10, 100, 200}, "Lines");
    SetSubformBlock(o, 2, kSubformEnterable | kSubformRowsDeletable, "Rows");
    SubformSettings settings;
    ASSERT_TRUE(ReadSubformSettings(*o, &settings));
    EXPECT_EQ(settings.tableRef, 2);
    EXPECT_EQ(settings.options, kSubformEnterable | kSubformRowsDeletable);
    EXPECT_EQ(settings.highlightMode, 2);
    EXPECT_EQ(settings.border, 1);
    EXPECT_EQ(settings.doubleClickAction, 12);
    EXPECT_EQ(settings.emptyDoubleClickAction, 14);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(settings.formName + 1), settings.formName[0]), "Rows");

    // A name's length byte that claims more than the block holds is cut.
    o->block[kSubformName] = 200;
    ASSERT_TRUE(ReadSubformSettings(*o, &settings));
    EXPECT_EQ(settings.formName[0], kSubformBlockSize - kSubformName - 1);

    // A block too short, or another kind: nothing is read.
    o->block.resize(size_t(kSubformBlockSize - 1));
    EXPECT_FALSE(ReadSubformSettings(*o, &settings));
    EXPECT_EQ(settings.tableRef, 0);
    FormObject* oval = form.Add(1, FormObjectKind::kOval, Rect{0, 0, 5, 5}, "Oval");
    EXPECT_FALSE(ReadSubformSettings(*oval, &settings));
}

// The open structure: Orders, whose second field is the subtable Lines
// with its list form (which no resource holds here), and Cities.
class SubformContextTest : public testing::Test {
protected:
    void SetUp() override
    {
        StructureDescription description;
        TableDescription orders;
        orders.name = "Orders";
        FieldDescription total;
        total.name = "Total";
        total.type = kFieldReal;
        FieldDescription lines;
        lines.name = "Lines";
        lines.type = kFieldSubtable;
        FieldDescription item;
        item.name = "Item";
        item.type = kFieldAlpha;
        lines.subtableFields.push_back(item);
        lines.subtableForms = {"Rows"};
        lines.subtableFormListLines = {{16, 32}};
        orders.fields = {total, lines};
        orders.forms = {"Input"};
        TableDescription cities;
        cities.name = "Cities";
        cities.fields = {item};
        description.tables = {orders, cities};
        std::vector<StructureResource> resources;
        std::string error;
        ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
        BuiltStructureSource source(std::move(resources));
        ASSERT_EQ(VStructure::Load(source, &fStructure), 0);
        SetOpenStructure(fStructure.get());
    }
    void TearDown() override { SetOpenStructure(nullptr); }

    // The order form with one subform of the reference, in a context of
    // the table (showing the subtable when asked).
    std::unique_ptr<VFormContext> FormWithSubform(int16_t tableRef, int16_t showing = 0)
    {
        FormBuilder form(1);
        FormObject* o = form.Add(1, FormObjectKind::kSubform, Rect{20, 10, 120, 210}, "Lines");
        SetSubformBlock(o, tableRef, kSubformEnterable, "Rows");
        auto context = std::make_unique<VFormContext>(int16_t(1));
        context->ShowSubtable(showing);
        EXPECT_TRUE(context->TakeFormRecord(form.Release(), 101));
        return context;
    }
    static VFormObject_Subform* SubformOf(VFormContext& context)
    {
        return dynamic_cast<VFormObject_Subform*>(context.ObjectOf(context.CurrentChain()));
    }

    std::unique_ptr<VStructure> fStructure;
};

TEST_F(SubformContextTest, ASubformShowsNothingWithoutASubtableFieldOrAFormThatLoads)
{
    struct Case {
        const char* name;
        int16_t tableRef;
        int16_t showing;
    } const cases[] = {
        {"no reference", 0, 0},
        {"a related table that relates to nothing here", -2, 0},
        {"a field that is no subtable", 1, 0},
        {"a field past the table's", 9, 0},
        {"inside a subtable's form", 2, 2},
        {"a subtable form that no resource holds", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VFormContext> context = FormWithSubform(c.tableRef, c.showing);
        VFormObject_Subform* subform = SubformOf(*context);
        ASSERT_NE(subform, nullptr) << "a subform description has its own runtime object";
        EXPECT_EQ(subform->List(), nullptr);
        EXPECT_EQ(subform->SubformContext(), nullptr);
        EXPECT_FALSE(subform->CanEnter());
        EXPECT_FALSE(subform->HandleClick(Point{50, 50}, true));
        EXPECT_FALSE(subform->AddSubrecord());
        EXPECT_FALSE(subform->DeleteHighlighted());
    }
}

TEST_F(SubformContextTest, TheListPlacesItsHeaderOnceAndItsRowBandOnEachRow)
{
    std::unique_ptr<VFormContext> enclosing = FormWithSubform(2);
    VFormObject_Subform* subform = SubformOf(*enclosing);
    ASSERT_NE(subform, nullptr);
    SubformSettings settings;
    ASSERT_TRUE(ReadSubformSettings(*subform->Description(), &settings));
    sousrec list(enclosing.get(), subform, 1, 2, settings);
    EXPECT_EQ(list.SubtableField(), 2);
    EXPECT_EQ(list.Enclosing(), enclosing.get());
    FormBuilder rows(1);
    rows.Add(1, FormObjectKind::kStaticText, Rect{0, 0, 14, 60}, "Title");
    rows.Add(1, FormObjectKind::kField, Rect{16, 0, 32, 100}, "Item");
    ASSERT_TRUE(list.TakeFormRecord(rows.Release(), 26001));
    EXPECT_FALSE(list.ApplyListLines(0, 16, 16, 16)) << "no row band";
    ASSERT_TRUE(list.ApplyListLines(40, 16, 32, 48));
    EXPECT_EQ(list.HeaderLine(), 16);
    EXPECT_EQ(list.DetailLine(), 32);
    EXPECT_EQ(list.RowHeight(), 16);

    list.PlaceOn(Rect{100, 50, 200, 250});
    // The rows end above the break band (detail 32 to break 48), which
    // takes the subform's bottom 16 pixels: four whole rows show.
    const Rect rowsArea = list.GetRowsArea();
    EXPECT_EQ(rowsArea.top, 116);
    EXPECT_EQ(rowsArea.bottom, 184);
    EXPECT_EQ(list.PageRows(), 4);
    // The header sits at the list's top; a row object on the first row.
    const Rect title = list.FormToLocal(Rect{0, 0, 14, 60});
    EXPECT_EQ(title.top, 100);
    EXPECT_EQ(title.left, 50);
    const Rect item = list.FormToLocal(Rect{16, 0, 32, 100});
    EXPECT_EQ(item.top, 116);
    EXPECT_EQ(item.bottom, 132);
    // Without a record there are no rows to hit or highlight.
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.FindRowAt(Point{120, 60}), -1);
    EXPECT_EQ(list.FindRowAt(Point{90, 60}), -1);
    list.SelectRow(3);
    EXPECT_EQ(list.HighlightedRow(), -1);
    EXPECT_EQ(list.SubrecordAt(0), nullptr);
}

// The break band (detail 32 to break 48; a subform's footer ends there)
// lies at the subform's bottom, the rows end above it and an object of the
// band sits in it; the frame reaches down to it horizontally, otherwise it
// is the rows area. Stored forms keep no break band.
TEST_F(SubformContextTest, TheFrameReachesTheBreakAreaOrIsTheRowsArea)
{
    struct Case {
        const char* what;
        int16_t footer;
        int16_t breakLine;
        Rect placed;
        int16_t breakTop;
        int16_t breakBottom;
        int16_t rowsTop;
        int16_t rowsBottom;
    } const cases[] = {
        {"a break band", 40, 48, Rect{100, 50, 200, 250}, 184, 200, 116, 184},
        {"the break band only", 10, 48, Rect{100, 50, 200, 250}, 184, 200, 116, 184},
        {"a short subform", 40, 48, Rect{100, 50, 110, 250}, 100, 116, 110, 110},
        {"stored lines", 32, 32, Rect{100, 50, 200, 250}, 200, 200, 116, 200},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VFormContext> enclosing = FormWithSubform(2);
        VFormObject_Subform* subform = SubformOf(*enclosing);
        ASSERT_NE(subform, nullptr);
        SubformSettings settings;
        ASSERT_TRUE(ReadSubformSettings(*subform->Description(), &settings));
        sousrec list(enclosing.get(), subform, 1, 2, settings);
        FormBuilder rows(1);
        rows.Add(1, FormObjectKind::kField, Rect{16, 0, 32, 100}, "Item");
        rows.Add(1, FormObjectKind::kStaticText, Rect{34, 0, 46, 100}, "Total");
        ASSERT_TRUE(list.TakeFormRecord(rows.Release(), 26001));
        ASSERT_TRUE(list.ApplyListLines(c.footer, 16, 32, c.breakLine)) << c.what;
        EXPECT_EQ(list.BreakLine(), c.breakLine) << c.what;
        list.PlaceOn(c.placed);
        const Rect area = list.GetBreakArea();
        EXPECT_EQ(area.top, c.breakTop) << c.what;
        EXPECT_EQ(area.bottom, c.breakBottom) << c.what;
        EXPECT_EQ(area.left, c.placed.left) << c.what;
        EXPECT_EQ(area.right, c.placed.right) << c.what;
        const Rect whole = list.GetFrameRect(/*horizontal=*/true, /*vertical=*/false);
        EXPECT_EQ(whole.top, c.placed.top) << c.what;
        EXPECT_EQ(whole.bottom, c.breakBottom) << c.what;
        EXPECT_EQ(whole.left, c.placed.left) << c.what;
        EXPECT_EQ(whole.right, c.placed.right) << c.what;
        const Rect frame = list.GetFrameRect(/*horizontal=*/false, /*vertical=*/true);
        const Rect rowsArea = list.GetRowsArea();
        EXPECT_EQ(frame.top, c.rowsTop) << c.what;
        EXPECT_EQ(frame.bottom, c.rowsBottom) << c.what;
        if (c.breakLine > 32) {
            const Rect total = list.FormToLocal(Rect{34, 0, 46, 100});
            EXPECT_EQ(total.top, c.breakBottom - 14) << c.what;
            EXPECT_EQ(total.bottom, c.breakBottom - 2) << c.what;
        }
        EXPECT_TRUE(frame.top == rowsArea.top && frame.left == rowsArea.left && frame.bottom == rowsArea.bottom
            && frame.right == rowsArea.right)
            << c.what;
    }
}

TEST_F(SubformContextTest, ASubformsListIsAListContextButNoListForm)
{
    std::unique_ptr<VFormContext> enclosing = FormWithSubform(2);
    VFormObject_Subform* subform = SubformOf(*enclosing);
    ASSERT_NE(subform, nullptr);
    SubformSettings settings;
    ASSERT_TRUE(ReadSubformSettings(*subform->Description(), &settings));
    sousrec list(enclosing.get(), subform, 1, 2, settings);
    VFormContext* context = &list;
    EXPECT_TRUE(context->IsListContext());
    EXPECT_NE(dynamic_cast<VFormListContext*>(context), nullptr);
    // Its subform object draws and drives its rows: the list form's rows,
    // highlight and typing in rows are not asked of it.
    EXPECT_EQ(AsListContext(context), nullptr);
    EXPECT_EQ(AsListContext(static_cast<const VFormContext*>(context)), nullptr);
    EXPECT_EQ(context->CachedRow(), -1);
    EXPECT_FALSE(context->ReadsCachedRows());
    // A subtable's new subrecord is made by its subrecord entry, not here.
    EXPECT_FALSE(list.NewRecordForInput());
    EXPECT_FALSE(list.LoadRowForInput(0, true));
}

// The subform grows 40 wider and 20 higher: a row object that grows
// horizontally grows, a header object that moves horizontally moves, a
// fixed one stays; the list lies on the new rectangle.
TEST_F(SubformContextTest, AResizedSubformMovesAndGrowsItsObjectsByTheirFlags)
{
    std::unique_ptr<VFormContext> enclosing = FormWithSubform(2);
    VFormObject_Subform* subform = SubformOf(*enclosing);
    ASSERT_NE(subform, nullptr);
    SubformSettings settings;
    ASSERT_TRUE(ReadSubformSettings(*subform->Description(), &settings));
    sousrec list(enclosing.get(), subform, 1, 2, settings);
    FormBuilder rows(1);
    FormObject* title = rows.Add(1, FormObjectKind::kStaticText, Rect{0, 150, 14, 190}, "Title");
    title->resizeFlags = kResizeMoveH;
    FormObject* fixed = rows.Add(1, FormObjectKind::kStaticText, Rect{0, 0, 14, 60}, "Fixed");
    FormObject* item = rows.Add(1, FormObjectKind::kField, Rect{16, 0, 32, 100}, "Item");
    item->resizeFlags = kResizeGrowH;
    ASSERT_TRUE(list.TakeFormRecord(rows.Release(), 26001));
    ASSERT_TRUE(list.ApplyListLines(40, 16, 32, 48));
    const Rect before{100, 50, 200, 250};
    list.PlaceOn(before);
    list.Resize(before, Rect{100, 50, 220, 290});
    EXPECT_EQ(title->bounds.left, 190);
    EXPECT_EQ(title->bounds.right, 230);
    EXPECT_EQ(fixed->bounds.right, 60);
    EXPECT_EQ(item->bounds.left, 0);
    EXPECT_EQ(item->bounds.right, 140);
    const Rect content = list.GetContentRect(false);
    EXPECT_EQ(content.right, 290);
    EXPECT_EQ(content.bottom, 220);
    // The rows, 16 high, run from 116 down to the 16-pixel break band.
    EXPECT_EQ(list.PageRows(), 5);
}

// A vertical bar to the right of a subform 100 high: its arrows, the page
// areas either side of the thumb and the thumb itself, the value a thumb
// dragged to a point stands for; a bar with nothing to scroll has no thumb.
TEST(FormScrollerTest, TheBarsLieOutsideTheContentAndAnswerTheirParts)
{
    VFormScroller scroller(/*vertical=*/true, /*horizontal=*/true, /*visible=*/true);
    scroller.Relayout(Rect{100, 50, 200, 250});
    const Rect bar = scroller.VerticalRect();
    EXPECT_EQ(bar.left, 250);
    EXPECT_EQ(bar.right, 250 + kFormScrollBarWidth);
    EXPECT_EQ(bar.top, 100);
    EXPECT_EQ(bar.bottom, 200);
    EXPECT_EQ(scroller.HorizontalRect().top, 200);
    bool vertical = false;
    EXPECT_TRUE(scroller.HitTest(Point{150, 255}, &vertical));
    EXPECT_TRUE(vertical);
    EXPECT_TRUE(scroller.HitTest(Point{205, 100}, &vertical));
    EXPECT_FALSE(vertical);
    EXPECT_FALSE(scroller.HitTest(Point{150, 150}, &vertical));

    // Nothing to scroll: the arrows only.
    EXPECT_TRUE(scroller.UpdateVertical(0, 0, 5));
    EXPECT_EQ(scroller.PartAt(Point{150, 255}, true), kScrollPartNone);
    EXPECT_EQ(scroller.PartAt(Point{105, 255}, true), kScrollPartBackArrow);

    // Ten rows past the five in view, scrolled to the top: the thumb's
    // third of the 68-pixel track lies at its top.
    EXPECT_TRUE(scroller.UpdateVertical(0, 10, 5));
    EXPECT_FALSE(scroller.UpdateVertical(0, 10, 5)) << "nothing changed";
    struct Case {
        int16_t v;
        int16_t part;
    } const cases[] = {
        {100, kScrollPartBackArrow}, {195, kScrollPartForwardArrow}, {120, kScrollPartThumb},
        {170, kScrollPartForwardPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(scroller.PartAt(Point{c.v, 255}, true), c.part);
    }
    EXPECT_EQ(scroller.ValueAt(Point{126, 255}, true), 0);
    EXPECT_EQ(scroller.ValueAt(Point{300, 255}, true), 10);
    // At the bottom the page above the thumb is back.
    EXPECT_TRUE(scroller.UpdateVertical(99, 10, 5));
    EXPECT_EQ(scroller.VerticalValue(), 10) << "kept within the maximum";
    EXPECT_EQ(scroller.PartAt(Point{120, 255}, true), kScrollPartBackPage);
    scroller.Show(false);
    EXPECT_FALSE(scroller.HitTest(Point{150, 255}, &vertical));
}

} // namespace subform_test
