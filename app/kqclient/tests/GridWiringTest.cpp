// A list box's grid over the language's process arrays, as the program
// wires it: the rows are the arrays' elements, a header click sorts by its
// column and carries the other columns and the selection along, two
// columns sort together, the drawing (a selected row, a sorted header, row
// colours) is compared with the golden image tests/data/grid-listbox.png,
// scrolling moves the first row shown, and clicks and keys select rows by
// the list box's rules, reporting their form events in order.
#include "app/kqclient/GridWiring.h"

#include "app/dialogs/ListBoxCommandAnswers.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormGrid.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormObjectCommandAnswers.h"
#include "language/commands/FormObjectCommands.h"
#include "forms/runtime/ListBoxInput.h"
#include "forms/runtime/VFormObjectRef.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "forms/grid/GridView.h"

#include "forms/grid/GridBytes.h"
#include "forms/grid/GridEditors.h"
#include "framework/controls/VCellScrolledView.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VClic.h"
#include "framework/core/VSystem.h"
#include "framework/files/PseudoResManager.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/util/LookTable.h"
#include "framework/util/ValueCell.h"
#include "language/runtime/ArrayValues.h"
#include "language/runtime/ChoiceLists.h"
#include "language/runtime/HierList.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/tests/VariableTestSupport.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace vartest;

namespace {

std::u16string Ascii16(const char* text)
{
    return std::u16string(text, text + std::strlen(text));
}

// Drawn the same on every run: no pixel may move a channel by more than 48.
constexpr ImageTolerance kGridTolerance = kDrawingTolerance;

class GridWiringTest : public RuntimeStateTest {
protected:
    void SetUp() override
    {
        // The text order's tables are made on the first comparison and kept
        // for the process: made before the heap is measured.
        (void)CompareTextOrdered("a", "b", 1, 1);
        // The system and the look table live as long as the process: made
        // before the heap is measured too.
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        LookTable::Create();
        // So are the painter's font caches, made by the first text drawn.
        {
            VOffscreenPainter painter(8, 8, 32);
            VGridView empty;
            empty.InsertColumns(1, 1);
            empty.GetColumn(1)->Header().SetTitle(u"A");
            empty.Draw(painter, 0, 0, 8, 8);
        }
        RuntimeStateTest::SetUp();
        RegisterGridWiring();
    }
    void TearDown() override
    {
        UnregisterGridWiring();
        RuntimeStateTest::TearDown();
        if (fSystem != nullptr)
            gSystem = nullptr;
        fSystem.reset();
    }

    // A process array of the kind with the elements' texts (element 0 empty).
    static void SetArray(const std::string& name, uint8_t kind, const std::vector<std::string>& texts)
    {
        ValueCell cell;
        ResetCell(&cell);
        ASSERT_TRUE(DeclareArrayVariable(&cell, kind, int32_t(texts.size()), true, 80, true));
        for (size_t i = 0; i < texts.size(); ++i) {
            if (kind == kCellBooleanArray) {
                Handle block = CellHandle(&cell, kCellArrayBlockOffset);
                const int32_t bit = int32_t(i + 1);
                if (texts[i] == "1")
                    (*block)[bit / 8] = char(uint8_t((*block)[bit / 8]) | (1u << (bit % 8)));
                continue;
            }
            ASSERT_EQ(TextToValue(PName(texts[i]), &cell, int32_t(i + 1), -1), 0) << texts[i];
        }
        // The variable sets store a new value over the old one without
        // releasing it.
        ValueCell old;
        if (GetVariableByName(nullptr, kProcessVariableKind, PName(name), &old))
            ClearValue(&old);
        ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName(name), &cell));
    }

    // The elements 1 to n as texts.
    static std::vector<std::string> Elements(const std::string& name)
    {
        ValueCell cell;
        std::vector<std::string> out;
        if (!GetVariableByName(nullptr, kProcessVariableKind, PName(name), &cell))
            return out;
        const uint8_t type = CellType(&cell);
        for (int32_t i = 1; i <= ArrayLastIndex(&cell); ++i) {
            if (type == kCellBooleanArray) {
                Handle block = CellHandle(&cell, kCellArrayBlockOffset);
                out.push_back(((uint8_t((*block)[i / 8]) >> (i % 8)) & 1) != 0 ? "1" : "0");
                continue;
            }
            unsigned char text[256] = {};
            ValueToText(&cell, i, text, sizeof text, 0);
            out.push_back(PString(text));
        }
        return out;
    }

    // Names and ages, Alice selected.
    void Fill()
    {
        SetArray("aNames", kCellTextArray, {"Carol", "Alice", "Bob", "Dave", "Eve"});
        SetArray("aAges", kCellLongintArray, {"41", "29", "35", "29", "52"});
        SetArray("aSelected", kCellBooleanArray, {"0", "1", "0", "0", "0"});
        SetArray("aBack", kCellLongintArray, {"-255", "-255", "16773360", "-255", "-255"});
        fView.InsertColumns(1, 2);
        fView.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aNames", kGridScopeUnbound));
        fView.GetColumn(1)->Header().SetTitle(u"Name");
        fView.GetColumn(1)->width = 110;
        fView.GetColumn(2)->SetData(std::make_unique<VGridVarData>(u"aAges", kGridScopeUnbound));
        fView.GetColumn(2)->Header().SetTitle(u"Age");
        fView.GetColumn(2)->width = 60;
        fView.SetSelectionVariable(u"aSelected", kGridScopeProcess);
        fView.SetRowArray(kGridRowBackColors, u"aBack");
    }

    // Draws the view into a 200 by 120 painter. The scroll bars' arrow
    // pictures stay in the look's cache once loaded: they are not the
    // test's to free, so a first drawing loads them before the count.
    void DrawView(VOffscreenPainter& painter)
    {
        const size_t before = TbHeapUsed();
        {
            VOffscreenPainter warm(200, 120, 32);
            fView.Draw(warm, 0, 0, 200, 120);
        }
        fHeapAtStart += TbHeapUsed() - before;
        fView.Draw(painter, 0, 0, 200, 120);
    }

    // A form of one list box over names (column "cNames") and ages, its
    // selection "aLbSel"; *box its list box object (null when none).
    std::unique_ptr<VFormContext> NamesAndAgesListBox(VFormGrid** box);

    std::unique_ptr<VSystem> fSystem;
    VGridView fView;
};

TEST_F(GridWiringTest, HeaderClicksSortAndCarryTheSelection)
{
    Fill();
    ASSERT_EQ(fView.GetRowCount(), 5);
    EXPECT_TRUE(fView.IsRowSelected(2));

    fView.SortFromHeader(2, -1);
    EXPECT_EQ(fView.sortColumn, 2);
    EXPECT_EQ(fView.GetHeader(2)->SortDirection(), 1);
    EXPECT_EQ(Elements("aAges"), (std::vector<std::string>{"29", "29", "35", "41", "52"}));
    EXPECT_EQ(Elements("aNames"), (std::vector<std::string>{"Alice", "Dave", "Bob", "Carol", "Eve"}))
        << "equal keys keep their order";
    EXPECT_EQ(Elements("aSelected"), (std::vector<std::string>{"1", "0", "0", "0", "0"}))
        << "the selected row moves with its values";
    EXPECT_EQ(Elements("aBack"), (std::vector<std::string>{"-255", "-255", "16773360", "-255", "-255"}))
        << "the row colours move along";

    fView.SortFromHeader(2, -1);
    EXPECT_EQ(fView.GetHeader(2)->SortDirection(), 2);
    EXPECT_EQ(Elements("aNames"), (std::vector<std::string>{"Eve", "Carol", "Bob", "Alice", "Dave"}));
    EXPECT_EQ(Elements("aSelected"), (std::vector<std::string>{"0", "0", "0", "1", "0"}));
    fView.SortFromHeader(2, -1);
    EXPECT_EQ(fView.GetHeader(2)->SortDirection(), 1);
    EXPECT_EQ(fView.GetHeader(1)->SortDirection(), 0);

    // Two keys: age ascending, then name descending.
    fView.SortByColumns({2, 1}, {1, 2}, true);
    EXPECT_EQ(Elements("aNames"), (std::vector<std::string>{"Dave", "Alice", "Bob", "Carol", "Eve"}));
    EXPECT_EQ(Elements("aSelected"), (std::vector<std::string>{"0", "1", "0", "0", "0"}));

}

// A header's variable that is undefined when the list box starts running
// becomes a long integer 0, and so does one that a method clears later.
TEST_F(GridWiringTest, AHeadersUndefinedVariableStartsAsZero)
{
    Fill();
    fView.GetColumn(1)->Header().SetVariableName(u"vNameHeader", kGridScopeProcess);
    ValueCell cell;
    EXPECT_FALSE(GetVariableByName(nullptr, kProcessVariableKind, PName("vNameHeader"), &cell));
    fView.PrepareRunningColumns();
    ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, PName("vNameHeader"), &cell));
    EXPECT_EQ(CellType(&cell), kCellLongint);
    EXPECT_EQ(CellLong(&cell, kCellValueOffset), 0);
    EXPECT_FALSE(fView.GetColumn(1)->Header().RefreshSortState());

    fView.SortFromHeader(1, -1);
    EXPECT_EQ(fView.GetHeader(1)->SortDirection(), 1);
    ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, PName("vNameHeader"), &cell));
    EXPECT_EQ(CellLong(&cell, kCellValueOffset), 1);
}

// The sort state is stored as the header variable's type holds it: a real
// stays a real, an integer an integer; a date is left alone.
TEST_F(GridWiringTest, TheSortStateKeepsTheHeaderVariablesType)
{
    Fill();
    struct Case {
        const char* name;
        uint8_t type;
    };
    for (const Case& c : {Case{"vRealHeader", kCellReal}, Case{"vIntHeader", kCellInteger}, Case{"vDateHeader", kCellDate}}) {
        ValueCell cell;
        ResetCell(&cell);
        SetCellType(&cell, c.type);
        ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName(c.name), &cell));
        fView.GetColumn(1)->Header().SetVariableName(Ascii16(c.name), kGridScopeProcess);
        fView.GetColumn(1)->Header().SetSortDirection(0);
        fView.GetColumn(1)->Header().SetSortDirection(2);
        ValueCell back;
        ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, PName(c.name), &back));
        EXPECT_EQ(CellType(&back), c.type) << c.name;
        if (c.type == kCellReal)
            EXPECT_EQ(CellReal(&back, kCellValueOffset), 2.0);
        if (c.type == kCellInteger)
            EXPECT_EQ(CellWord(&back, kCellValueOffset), 2);
    }
}

TEST_F(GridWiringTest, AHeaderOverAnEmptyArrayOnlyLosesItsSortMark)
{
    Fill();
    fView.SortFromHeader(2, -1);
    SetArray("aAges", kCellLongintArray, {});
    fView.SortFromHeader(2, -1);
    EXPECT_EQ(fView.GetHeader(2)->SortDirection(), 0);
    EXPECT_EQ(Elements("aNames"), (std::vector<std::string>{"Alice", "Dave", "Bob", "Carol", "Eve"}));
}

TEST_F(GridWiringTest, SelectionFollowsTheModesAndTheHitTest)
{
    Fill();
    EXPECT_TRUE(fView.SelectRows(3, 2, 1));
    EXPECT_EQ(Elements("aSelected"), (std::vector<std::string>{"0", "1", "1", "1", "0"}));
    EXPECT_TRUE(fView.SelectRows(4, 1, 0));
    EXPECT_EQ(fView.CountSelectedRows(), 1);
    EXPECT_FALSE(fView.SelectRows(4, 1, 0)) << "nothing changed";
    fView.selectionMode = 1;
    EXPECT_TRUE(fView.SelectRows(1, 1, 1));
    EXPECT_EQ(Elements("aSelected"), (std::vector<std::string>{"1", "0", "0", "0", "0"}));

    int32_t column = 0;
    int32_t row = 0;
    fView.HitTest(120, 5, &column, &row);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 0) << "the header";
    fView.HitTest(10, fView.headerHeight + 2 * fView.RowHeight() + 3, &column, &row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 3);
    fView.HitTest(10, fView.headerHeight + 9 * fView.RowHeight(), &column, &row);
    EXPECT_EQ(row, -1) << "below the last row";
    fView.ScrollRows(2, fView.headerHeight + 2 * fView.RowHeight());
    EXPECT_EQ(fView.firstVisibleRow, 3);
    // Above the horizontal scroll bar only one row shows whole.
    fView.ScrollRows(10, fView.headerHeight + 2 * fView.RowHeight());
    EXPECT_EQ(fView.firstVisibleRow, 5) << "the last row fills the view";
    fView.HitTest(10, fView.headerHeight + 1, &column, &row);
    EXPECT_EQ(row, 5);
}

TEST_F(GridWiringTest, TheListBoxDrawsItsRowsSelectionAndSortedHeader)
{
    Fill();
    fView.SortFromHeader(1, -1);   // names ascending: Alice (selected) first
    fView.ColumnsChanged(200);
    VOffscreenPainter painter(200, 120, 32);
    ASSERT_TRUE(painter.HasBitmap());
    DrawView(painter);

    const std::string name = "grid-listbox";
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
    PngImage expected;
    if (!LoadPng(golden, &expected)) {
        const std::string written =
            WriteMismatch(painter.GetBitmap(), expected, kGridTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
        FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
    }
    const ImageComparison comparison = CompareWithImage(painter.GetBitmap(), expected, kGridTolerance.channelDelta);
    if (!comparison.Within(kGridTolerance)) {
        const std::string written =
            WriteMismatch(painter.GetBitmap(), expected, kGridTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
        ADD_FAILURE() << comparison.differing << " of " << comparison.total << " pixels differ; see " << written;
    }
}

// A row's own font colour shows in the row when it is selected too: Alice
// (selected) has green text, the other rows none of their own.
TEST_F(GridWiringTest, ARowsFontColourHoldsWhenTheRowIsSelected)
{
    Fill();
    SetArray("aFore", kCellLongintArray, {"-255", "65280", "-255", "-255", "-255"});
    fView.SetRowArray(kGridRowFontColors, u"aFore");
    fView.ColumnsChanged(200);
    VOffscreenPainter painter(200, 120, 32);
    ASSERT_TRUE(painter.HasBitmap());
    DrawView(painter);
    // Green text pixels (green is the same in either byte order), each in
    // Alice's row.
    int32_t green = 0;
    int32_t elsewhere = 0;
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            const uint32_t p = painter.GetPixel(x, y);
            const uint32_t a = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (g > 160 && a < 100 && b < 100) {
                ++green;
                int32_t column = 0, row = 0;
                fView.HitTest(x, y, &column, &row);
                elsewhere += row != 2 ? 1 : 0;
            }
        }
    EXPECT_GT(green, 5) << "the selected row's text is green";
    EXPECT_EQ(elsewhere, 0);
}

} // namespace

namespace {

// The events a list box reports, as "4 31 ...".
class EventRecorder final : public GridEventDelegate {
public:
    int32_t GridEvent(uint8_t code, int32_t) override
    {
        fCodes += (fCodes.empty() ? "" : " ") + std::to_string(code);
        return 0;
    }
    std::string fCodes;
};

} // namespace

TEST_F(GridWiringTest, ClicksAndKeysSelectRowsAndReportTheirEvents)
{
    // One piece of input: a press on a row (0: below the last row) with
    // its modifiers and click count, or a key with Shift or not.
    struct Input {
        int32_t row;
        bool shift;
        bool command;
        int16_t count;
        uint8_t key;
        bool right = false;
    };
    struct Case {
        const char* name;
        std::vector<Input> inputs;
        std::vector<std::string> selected;
        const char* events;
    };
    const Input up = {0, false, false, 0, kGridKeyUp}, shiftUp = {0, true, false, 0, kGridKeyUp};
    const Input shiftDown = {0, true, false, 0, kGridKeyDown};
    const Case cases[] = {
        {"Shift-click without an anchor selects every row", {{5, true, false, 1, 0}}, {"1", "1", "1", "1", "1"},
            "4 31"},
        {"a click then a Shift-click select the run", {{2, false, false, 1, 0}, {5, true, false, 1, 0}},
            {"0", "1", "1", "1", "1"}, "4 4 31"},
        {"Control-click on a selected row deselects it, the click first", {{2, false, true, 1, 0}},
            {"0", "0", "0", "0", "0"}, "4 31"},
        {"Shift-Down from row 3 adds row 4, Shift-Up takes it back", {{3, false, false, 1, 0}, shiftDown, shiftUp},
            {"0", "0", "1", "0", "0"}, "4 31 31 31"},
        {"Up moves the one selected row from the anchor", {{3, false, false, 1, 0}, up, up},
            {"1", "0", "0", "0", "0"}, "4 31 31 31"},
        {"a double click sends its event and no change of selection", {{4, false, false, 1, 0}, {4, false, false, 2, 0}},
            {"0", "0", "0", "1", "0"}, "4 31 13"},
        {"a click below the last row deselects every row", {{0, false, false, 1, 0}}, {"0", "0", "0", "0", "0"},
            "4 31"},
        {"a double click below the last row deselects every row", {{0, false, false, 2, 0}},
            {"0", "0", "0", "0", "0"}, "13 31"},
        {"a right click below the last row changes nothing", {{0, false, false, 1, 0, true}},
            {"0", "1", "0", "0", "0"}, "4"},
        {"a right click on an unselected row selects it alone", {{4, false, false, 1, 0, true}},
            {"0", "0", "0", "1", "0"}, "4 31"},
    };
    Fill();
    fView.Resize(200, 120, kInvalidateNone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetArray("aSelected", kCellBooleanArray, {"0", "1", "0", "0", "0"});
        fView.anchorRow = 0;
        fView.shiftAnchor = 0;
        EventRecorder events;
        for (const Input& input : c.inputs) {
            if (input.key != 0) {
                bool redraw = false;
                EXPECT_TRUE(fView.HandleKey(input.key, input.shift, events, &redraw));
                continue;
            }
            const int32_t y = fView.headerHeight + (input.row == 0 ? 6 : input.row - 1) * fView.RowHeight() + 3;
            const VClic click(10, y, 0, /*released=*/false, input.right, input.command, /*option=*/false,
                input.shift, input.count, /*wheel=*/0);
            fView.ClickInGrid(click, events);
        }
        EXPECT_EQ(Elements("aSelected"), c.selected);
        EXPECT_EQ(events.fCodes, c.events);
    }
}

namespace gridwiringediting {

// A key as the list box hands it to a cell's editor.
VKeySwitch Typed(char16_t character)
{
    return VKeySwitch(character, 0, false, false, false);
}

} // namespace gridwiringediting

TEST_F(GridWiringTest, CellsAreEditedCommittedCancelledAndLeftByTab)
{
    using gridwiringediting::Typed;
    Fill();
    SetArray("aMember", kCellBooleanArray, {"0", "1", "0", "0", "1"});
    fView.InsertColumns(3, 1);
    VGridColumn& member = *fView.GetColumn(3);
    member.SetData(std::make_unique<VGridVarData>(u"aMember", kGridScopeUnbound));
    VGridFormat format;
    format.booleanDisplay = 2;
    member.SetFormat(format, kGridAllParts);
    member.width = 40;
    fView.PrepareRunningColumns();
    fView.Resize(260, 120, kInvalidateNone);
    fView.ColumnsChanged(260);

    // Alice's name: entered, typed over, Tab commits it and enters her age.
    EventRecorder events;
    ASSERT_TRUE(fView.EnterCell(1, 2, events));
    ASSERT_NE(fView.Editor(), nullptr);
    EXPECT_EQ(fView.Editor()->Text(), u"Alice");
    bool redraw = false;
    for (char16_t c : std::u16string(u"Ann"))
        EXPECT_TRUE(fView.HandleEditKey(uint8_t(c), false, Typed(c), events, &redraw));
    EXPECT_TRUE(fView.HandleEditKey(kGridKeyTab, false, Typed(9), events, &redraw));
    EXPECT_EQ(events.fCodes, "15 17 28 45 17 28 45 17 28 45 17 20 14 15");
    EXPECT_EQ(Elements("aNames"), (std::vector<std::string>{"Carol", "Ann", "Bob", "Dave", "Eve"}));
    GridCellValue old;
    ASSERT_TRUE(fView.GetColumn(1)->Data()->GetCellValue(0, &old));
    EXPECT_EQ(old.text, u"Alice") << "element 0 holds the value before the change";
    EXPECT_TRUE(fView.IsEditCell(2, 2));

    // The age typed and cancelled: only the leaving is reported.
    events.fCodes.clear();
    EXPECT_TRUE(fView.HandleEditKey('3', false, Typed(u'3'), events, &redraw));
    EXPECT_TRUE(fView.HandleEditKey(kGridKeyEscape, false, Typed(27), events, &redraw));
    EXPECT_EQ(events.fCodes, "17 28 45 17 14");
    EXPECT_EQ(Elements("aAges"), (std::vector<std::string>{"41", "29", "35", "29", "52"}));
    EXPECT_FALSE(fView.IsEditing());

    // A text without digits reads as 0, as a number field's entry does,
    // and Return leaves the cell.
    events.fCodes.clear();
    ASSERT_TRUE(fView.EnterCell(2, 3, events));
    EXPECT_TRUE(fView.HandleEditKey('x', false, Typed(u'x'), events, &redraw));
    EXPECT_TRUE(fView.HandleEditKey(kGridKeyReturn, false, Typed(13), events, &redraw));
    EXPECT_EQ(events.fCodes, "15 17 28 45 17 20 14 31");
    EXPECT_EQ(Elements("aAges"), (std::vector<std::string>{"41", "29", "0", "29", "52"}));
    SetArray("aAges", kCellLongintArray, {"41", "29", "35", "29", "52"});

    // Tab and Shift-Tab wrap around the grid; a column of pictures or
    // without an array is skipped.
    int32_t column = 0, row = 0;
    ASSERT_TRUE(fView.FindNextEnterableCell(3, 5, &column, &row, false, false));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 1);
    ASSERT_TRUE(fView.FindNextEnterableCell(1, 1, &column, &row, true, true));
    EXPECT_EQ(column, 3);
    EXPECT_EQ(row, 5);
    EXPECT_FALSE(fView.FindNextEnterableCell(4, 1, &column, &row, false, false));

    // Space toggles the check box of an entered Boolean cell (no text
    // editor there); a click on the box toggles it without selecting.
    events.fCodes.clear();
    ASSERT_TRUE(fView.EnterCell(3, 1, events));
    EXPECT_EQ(fView.Editor(), nullptr);
    EXPECT_TRUE(fView.HandleEditKey(kGridKeySpace, false, Typed(u' '), events, &redraw));
    EXPECT_TRUE(fView.HandleEditKey(kGridKeyEscape, false, Typed(27), events, &redraw));
    EXPECT_EQ(Elements("aMember"), (std::vector<std::string>{"1", "1", "0", "0", "1"}));
    SetArray("aSelected", kCellBooleanArray, {"0", "1", "0", "0", "0"});
    events.fCodes.clear();
    const int32_t boxX = fView.ColumnLeft(3) + 4;
    const int32_t boxY = fView.headerHeight + 3 * fView.RowHeight() + 8;   // row 4
    fView.ClickInGrid(VClic(boxX, boxY, 0, false, false, false, false, false, 1, 0), events);
    EXPECT_EQ(events.fCodes, "20");
    EXPECT_EQ(Elements("aMember"), (std::vector<std::string>{"1", "1", "0", "1", "1"}));
    EXPECT_EQ(Elements("aSelected"), (std::vector<std::string>{"0", "1", "0", "0", "0"}));

    // The edit menu's commands: in an open editor Clear empties the text
    // and reports it; Select All without an editor selects every row.
    events.fCodes.clear();
    ASSERT_TRUE(fView.EnterCell(1, 3, events));
    EXPECT_TRUE(fView.EditCommand(kEditMsgSelectAll, events));
    EXPECT_TRUE(fView.EditCommand(kEditMsgClear, events));
    EXPECT_EQ(fView.Editor()->Text(), u"");
    EXPECT_TRUE(fView.HandleEditKey(kGridKeyEscape, false, Typed(27), events, &redraw));
    EXPECT_TRUE(fView.EditCommand(kEditMsgSelectAll, events));
    EXPECT_FALSE(fView.EditCommand(kEditMsgCopy, events)) << "without an editor the list box copies nothing";
    EXPECT_EQ(events.fCodes, "15 45 17 14 31 31");
    EXPECT_EQ(Elements("aSelected"), (std::vector<std::string>{"1", "1", "1", "1", "1"}));
    EXPECT_EQ(Elements("aNames"), (std::vector<std::string>{"Carol", "Ann", "Bob", "Dave", "Eve"}));
    SetArray("aSelected", kCellBooleanArray, {"0", "1", "0", "0", "0"});

    // A row moved: every column and the row colours follow, the selection
    // is the caller's.
    fView.MoveRowData(1, 4);
    EXPECT_EQ(Elements("aNames"), (std::vector<std::string>{"Ann", "Bob", "Dave", "Carol", "Eve"}));
    EXPECT_EQ(Elements("aAges"), (std::vector<std::string>{"29", "35", "29", "41", "52"}));
    EXPECT_EQ(Elements("aMember"), (std::vector<std::string>{"1", "0", "1", "1", "1"}));
    EXPECT_EQ(Elements("aBack"), (std::vector<std::string>{"-255", "16773360", "-255", "-255", "-255"}));
    EXPECT_EQ(Elements("aSelected"), (std::vector<std::string>{"0", "1", "0", "0", "0"}));
}

// Columns deleted around an open editor: one before it moves the edit with
// its column, the edited one itself closes the editor, committing the text.
// Tab into a column outside the list box's width scrolls the columns so
// that the entered cell shows whole; Shift-Tab back scrolls to its left edge.
TEST_F(GridWiringTest, TabIntoAHiddenColumnScrollsItIntoView)
{
    using gridwiringediting::Typed;
    Fill();
    SetArray("aCities", kCellTextArray, {"Oslo", "Rome", "Bern", "Lima", "Kiev"});
    fView.InsertColumns(3, 1);
    fView.GetColumn(3)->SetData(std::make_unique<VGridVarData>(u"aCities", kGridScopeUnbound));
    for (int32_t n = 1; n <= 3; ++n)
        fView.GetColumn(n)->width = 150;
    fView.PrepareRunningColumns();
    fView.Resize(200, 120, kInvalidateNone);
    fView.ColumnsChanged(200);
    fView.SyncCellGeometry();
    const VCellScrolledView& cells = *fView.GetCellArea();
    auto scrolled = [&] {
        int32_t sx = 0, sy = 0;
        cells.GetScrollPosition(&sx, &sy);
        return sx;
    };
    ASSERT_EQ(scrolled(), 0);
    EventRecorder events;
    bool redraw = false;
    ASSERT_TRUE(fView.EnterCell(1, 2, events));
    EXPECT_TRUE(fView.HandleEditKey(kGridKeyTab, false, Typed(9), events, &redraw));
    ASSERT_TRUE(fView.IsEditCell(2, 2));
    EXPECT_EQ(scrolled(), 300 - cells.GetWidth()) << "the right edge at the right border";
    EXPECT_TRUE(fView.HandleEditKey(kGridKeyTab, false, Typed(9), events, &redraw));
    ASSERT_TRUE(fView.IsEditCell(3, 2));
    EXPECT_EQ(scrolled(), 450 - cells.GetWidth());
    EXPECT_TRUE(fView.HandleEditKey(kGridKeyTab, true, Typed(9), events, &redraw));
    ASSERT_TRUE(fView.IsEditCell(2, 2));
    EXPECT_EQ(scrolled(), 150) << "the left edge at the left border";
}

TEST_F(GridWiringTest, AnOpenEditFollowsItsColumnWhenColumnsAreDeleted)
{
    using gridwiringediting::Typed;
    Fill();
    fView.PrepareRunningColumns();
    fView.Resize(260, 120, kInvalidateNone);
    fView.ColumnsChanged(260);
    EventRecorder events;
    bool redraw = false;
    ASSERT_TRUE(fView.EnterCell(2, 3, events));
    fView.DeleteColumns(1, 1);
    EXPECT_TRUE(fView.IsEditCell(1, 3)) << "the ages are now the first column";
    ASSERT_NE(fView.Editor(), nullptr);
    EXPECT_EQ(fView.Editor()->Text(), u"35");
    EXPECT_TRUE(fView.HandleEditKey('6', false, Typed(u'6'), events, &redraw));
    fView.DeleteColumns(1, 1);
    EXPECT_FALSE(fView.IsEditing());
    EXPECT_EQ(Elements("aAges"), (std::vector<std::string>{"41", "29", "6", "29", "52"}));
}

TEST_F(GridWiringTest, ADoubleClickOnASelectedCellOpensNoEditorAndLockedColumnsStay)
{
    Fill();
    fView.PrepareRunningColumns();
    fView.Resize(260, 120, kInvalidateNone);
    fView.ColumnsChanged(260);
    EventRecorder events;
    const int32_t y = fView.headerHeight + fView.RowHeight() + 3;   // row 2, Alice, selected
    // A second click on the selected cell waits for the double-click
    // interval, and a double click within it cancels the editing.
    fView.ClickInGrid(VClic(10, y, 100, false, false, false, false, false, 1, 0), events);
    EXPECT_NE(fView.pendingFlags & kGridPendingEdit, 0u);
    EXPECT_FALSE(fView.RunPendingWork(events, false, 120, 30)) << "the interval has not passed";
    fView.ClickInGrid(VClic(10, y, 125, false, false, false, false, false, 2, 0), events);
    EXPECT_EQ(fView.pendingFlags, 0u);
    EXPECT_FALSE(fView.RunPendingWork(events, false, 500, 30));
    EXPECT_FALSE(fView.IsEditing());
    EXPECT_EQ(events.fCodes, "4 13");
    // Once it passed, the cell is entered (the event before the entry, then
    // the entering); a button still held renews the wait.
    events.fCodes.clear();
    fView.ClickInGrid(VClic(10, y, 600, false, false, false, false, false, 1, 0), events);
    EXPECT_FALSE(fView.RunPendingWork(events, true, 700, 30));
    EXPECT_FALSE(fView.RunPendingWork(events, false, 720, 30));
    EXPECT_TRUE(fView.RunPendingWork(events, false, 731, 30));
    EXPECT_TRUE(fView.IsEditCell(1, 2));
    EXPECT_EQ(events.fCodes, "4 41 15");
    fView.EndEdit(1, false, events);

    // The header under the mouse shows hot; below the header row, or once
    // the mouse left, none does.
    EXPECT_TRUE(fView.TrackHotHeader(150, 5));
    EXPECT_EQ(fView.hotHeader, 2);
    EXPECT_EQ(fView.GetHeader(2)->hotState, 2);
    EXPECT_FALSE(fView.TrackHotHeader(160, 6)) << "the same header";
    EXPECT_TRUE(fView.TrackHotHeader(10, 5));
    EXPECT_EQ(fView.GetHeader(2)->hotState, 0);
    EXPECT_TRUE(fView.TrackHotHeader(10, fView.headerHeight + 2));
    EXPECT_EQ(fView.hotHeader, -1);
    EXPECT_TRUE(fView.TrackHotHeader(10, 5));
    EXPECT_TRUE(fView.ClearHotHeader());
    EXPECT_FALSE(fView.ClearHotHeader());

    // Columns 110 and 60 wide (the second stretched to the edge): with one
    // locked column, column 1 does not move and nothing lands before it.
    fView.lockedColumns = 1;
    EXPECT_EQ(fView.ColumnMoveTarget(1, 200), 0);
    EXPECT_EQ(fView.ColumnMoveTarget(2, 5), 0);
    fView.lockedColumns = 0;
    EXPECT_EQ(fView.ColumnMoveTarget(2, 5), 1);
    EXPECT_EQ(fView.ColumnMoveTarget(1, 200), 2);
    EXPECT_EQ(fView.ColumnMoveTarget(1, 60), 0) << "just right of its own middle";
}

// A date cell is typed into as a date field is (its text made by the form
// runtime's conversion in the column's date format); a text that is no date
// is refused with its alert and stays in the editor to be corrected, and a
// corrected one is written.
TEST_F(GridWiringTest, ADateThatIsNoDateStaysInTheEditor)
{
    using gridwiringediting::Typed;
    SetArray("aDays", kCellDateArray, {"1/5/2026", "2/6/2026"});
    fView.InsertColumns(1, 1);
    fView.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aDays", kGridScopeUnbound));
    fView.GetColumn(1)->width = 110;
    fView.PrepareRunningColumns();
    fView.Resize(200, 100, kInvalidateNone);
    fView.ColumnsChanged(200);
    const std::vector<std::string> before = Elements("aDays");
    ASSERT_EQ(before.size(), 2U);

    EventRecorder events;
    bool redraw = false;
    ASSERT_TRUE(fView.EnterCell(1, 1, events));
    ASSERT_NE(fView.Editor(), nullptr);
    // The editor shows the date as a date field shows it for typing.
    EXPECT_EQ(fView.Editor()->Text(), TextEditUnitsOfMacText(before[0]));

    const std::u16string wrong = u"99/99/99";
    EXPECT_TRUE(fView.EditCommand(kEditMsgSelectAll, events));
    for (char16_t c : wrong)
        EXPECT_TRUE(fView.HandleEditKey(uint8_t(c), false, Typed(c), events, &redraw));
    EXPECT_TRUE(fView.HandleEditKey(kGridKeyReturn, false, Typed(13), events, &redraw));
    EXPECT_TRUE(fView.IsEditCell(1, 1)) << "the refused text is not lost";
    ASSERT_NE(fView.Editor(), nullptr);
    EXPECT_EQ(fView.Editor()->Text(), wrong);
    EXPECT_EQ(Elements("aDays"), before);

    // The second row's date, typed over the wrong one, is taken.
    EXPECT_TRUE(fView.EditCommand(kEditMsgSelectAll, events));
    for (char16_t c : TextEditUnitsOfMacText(before[1]))
        EXPECT_TRUE(fView.HandleEditKey(uint8_t(c), false, Typed(c), events, &redraw));
    EXPECT_TRUE(fView.HandleEditKey(kGridKeyReturn, false, Typed(13), events, &redraw));
    EXPECT_FALSE(fView.IsEditing());
    EXPECT_EQ(Elements("aDays"), (std::vector<std::string>{before[1], before[1]}));
}

// The rows follow the shortest column array; the selection and the row
// arrays are fitted to them, the rows a longer array brings back taking no
// selection and no row setting (-255).
TEST_F(GridWiringTest, TheSelectionAndRowArraysFollowTheShortestColumn)
{
    Fill();
    SetArray("aAges", kCellLongintArray, {"41", "29", "35"});
    (void)fView.SyncRowsWithArrays();   // the arrays below tell
    EXPECT_EQ(fView.GetRowCount(), 3);
    EXPECT_EQ(Elements("aSelected"), (std::vector<std::string>{"0", "1", "0"}));
    EXPECT_EQ(Elements("aBack"), (std::vector<std::string>{"-255", "-255", "16773360"}));
    EXPECT_FALSE(fView.SyncRowsWithArrays()) << "nothing changed since";

    SetArray("aAges", kCellLongintArray, {"41", "29", "35", "30"});
    EXPECT_TRUE(fView.SyncRowsWithArrays());
    EXPECT_EQ(fView.GetRowCount(), 4);
    EXPECT_EQ(Elements("aSelected"), (std::vector<std::string>{"0", "1", "0", "0"}));
    EXPECT_EQ(Elements("aBack"), (std::vector<std::string>{"-255", "-255", "16773360", "-255"}));
}

// A row inserted into a list box of a form (as Insert list box row does)
// takes an element in every array of the list box; in its row colour array
// that element says "no colour of its own" (-255), not 0, which is black.
TEST_F(GridWiringTest, ARowInsertedInAFormsListBoxTakesNoRowColour)
{
    SetArray("aNames", kCellTextArray, {"Carol", "Alice", "Bob"});
    SetArray("aLbSel", kCellBooleanArray, {"0", "1", "0"});
    SetArray("aBack", kCellLongintArray, {"-255", "16773360", "-255"});
    // The list box as a form stores it: its grid's stream, its name the
    // selection's variable.
    VGridView stored;
    stored.InsertColumns(1, 1);
    stored.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aNames", kGridScopeUnbound));
    stored.SetRowArray(kGridRowBackColors, u"aBack");
    GridByteStream stream;
    stream.SetByteOrder(1, kStreamOrderHost);
    ASSERT_EQ(stream.OpenWriting(), 0);
    ASSERT_EQ(stored.WriteToStream(stream, 0), 0);
    ASSERT_EQ(stream.CloseWriting(true), 0);
    formtest::FormBuilder form(1);
    form.Add(1, FormObjectKind::kListGrid, Rect{0, 0, 100, 200}, "aLbSel")->gridStream = stream.Bytes();
    VFormContext context(int16_t(0));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    auto* box = dynamic_cast<VFormGrid*>(context.ObjectOf(context.CurrentChain()));
    ASSERT_NE(box, nullptr);
    SetGridRowArrayDelegate(FormGridRowArrays());
    struct Case {
        int32_t row;
        std::vector<std::string> names;
        std::vector<std::string> back;
    } const cases[] = {
        {2, {"Carol", "", "Alice", "Bob"}, {"-255", "-255", "16773360", "-255"}},
        {99, {"Carol", "", "Alice", "Bob", ""}, {"-255", "-255", "16773360", "-255", "-255"}},   // appended
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        std::vector<GridVariableName> done;
        box->ChangeRows(c.row, /*insert=*/true, &done);
        EXPECT_EQ(Elements("aNames"), c.names);
        EXPECT_EQ(Elements("aBack"), c.back);
    }
    ResetGridRowArrayDelegate();
}

// The row-control arrays a form's list box names hold one long integer per
// row from the moment the list box runs: one no method made yet is created,
// one of another kind replaced, and each then holds "no setting" (-255) for
// every row, which a method can read and change.
TEST_F(GridWiringTest, TheRowArraysAListBoxNamesBecomeLongArraysOfNoSetting)
{
    SetArray("aNames", kCellTextArray, {"Carol", "Alice", "Bob"});
    SetArray("aLbSel", kCellBooleanArray, {"0", "1", "0"});
    SetArray("aFore", kCellTextArray, {"red", "green"});
    VGridView stored;
    stored.InsertColumns(1, 1);
    stored.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aNames", kGridScopeUnbound));
    stored.SetRowArray(kGridRowStyles, u"aStyles");
    stored.SetRowArray(kGridRowFontColors, u"aFore");
    GridByteStream stream;
    stream.SetByteOrder(1, kStreamOrderHost);
    ASSERT_EQ(stream.OpenWriting(), 0);
    ASSERT_EQ(stored.WriteToStream(stream, 0), 0);
    ASSERT_EQ(stream.CloseWriting(true), 0);
    formtest::FormBuilder form(1);
    form.Add(1, FormObjectKind::kListGrid, Rect{0, 0, 100, 200}, "aLbSel")->gridStream = stream.Bytes();
    VFormContext context(int16_t(0));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    auto* box = dynamic_cast<VFormGrid*>(context.ObjectOf(context.CurrentChain()));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->View(), nullptr);
    for (const char* name : {"aStyles", "aFore"}) {
        ValueCell cell;
        ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, PName(name), &cell)) << name;
        EXPECT_EQ(CellType(&cell), kCellLongintArray) << name;
    }
    (void)box->UpdateDisplay(false);   // the arrays below tell
    EXPECT_EQ(Elements("aStyles"), (std::vector<std::string>{"-255", "-255", "-255"}));
    EXPECT_EQ(Elements("aFore"), (std::vector<std::string>{"-255", "-255", "-255"}));
}

// A column inserted at run time (as Insert list box column does) gets the
// list box's default font, in its header too (aligned by its value kind),
// and inserting or deleting columns keeps the other headers' pressed state.
TEST_F(GridWiringTest, AnInsertedColumnsHeaderTakesTheListBoxsDefaultFont)
{
    Fill();
    fView.defaultFont.size = 14;
    fView.defaultFont.style = kGridStyleBold;
    fView.defaultFont.alignment = kGridAlignRight;
    fView.headerFlags[0] = true;
    fView.InsertColumns(3, 1);
    VGridFont font;
    fView.GetColumn(3)->GetEffectiveFont(&font);
    EXPECT_EQ(font.size, 14);
    EXPECT_EQ(font.alignment, kGridAlignRight);
    fView.GetHeader(3)->GetEffectiveFont(&font);
    EXPECT_EQ(font.size, 14);
    EXPECT_EQ(font.style, kGridStyleBold);
    EXPECT_EQ(font.alignment, kGridAlignDefault);
    EXPECT_EQ(fView.headerFlags, (std::vector<bool>{true, false, false}));
    fView.DeleteColumns(2, 1);
    EXPECT_EQ(fView.headerFlags, (std::vector<bool>{true, false}));
}

// A cell shows its value in its column's formats: numbers in the number
// format, dates in the date format number, texts in the text format; a
// column without formats shows the plain value.
TEST_F(GridWiringTest, CellsShowTheirValuesInTheColumnsFormats)
{
    SetArray("aPrices", kCellRealArray, {"3.5", "1234"});
    SetArray("aDays", kCellDateArray, {"1/5/2026", "00/00/00"});
    SetArray("aCodes", kCellTextArray, {"abcd", "wxyz"});
    fView.InsertColumns(1, 3);
    fView.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aPrices", kGridScopeUnbound));
    fView.GetColumn(2)->SetData(std::make_unique<VGridVarData>(u"aDays", kGridScopeUnbound));
    fView.GetColumn(3)->SetData(std::make_unique<VGridVarData>(u"aCodes", kGridScopeUnbound));
    fView.PrepareRunningColumns();
    int32_t kind = 0;
    const std::u16string plainPrice = fView.CellText(1, 1, &kind);
    const std::u16string plainDay = fView.CellText(2, 1, &kind);
    EXPECT_EQ(fView.CellText(3, 1, &kind), u"abcd");

    VGridFormat format;
    format.SetNumberFormat(u"###0.00");
    format.dateFormat = 8;   // ISO
    format.SetTextFormat(u"##-##");
    for (int32_t n = 1; n <= 3; ++n)
        fView.GetColumn(n)->SetFormat(format, kGridAllParts);
    EXPECT_EQ(fView.CellText(1, 1, &kind), u"3.50");
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(fView.CellText(1, 2, &kind), u"1234.00");
    EXPECT_EQ(fView.CellText(2, 1, &kind), u"2026-01-05T00:00:00");
    EXPECT_EQ(fView.CellText(2, 2, &kind), u"") << "a null date shows nothing in any format";
    EXPECT_EQ(fView.CellText(3, 1, &kind), u"ab-cd");
    EXPECT_NE(plainPrice, u"3.50");
    EXPECT_NE(plainDay, u"2026-01-05T00:00:00");
}

// A structure file of the test's own holding a choice list (1: 10 "Red",
// 20 "Green") and a string list (1000: "Yes", "No").
class GridListsTest : public GridWiringTest {
protected:
    // The file and its lists are made before the heap is measured, and
    // closed after it is checked.
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-gridlists-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        CreatePseudoResManager();
        TbFSSpec spec;
        ASSERT_EQ(TbNativePathToFSSpec((fFolder + "/Structure").c_str(), &spec), kTbNoErr);
        fRef = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("BAS5"));
        ASSERT_NE(fRef, 0) << PseudoResError;
        hier::HListRecord* list = hier::HListNewLanguageList(255);
        for (const auto& [text, reference] : {std::pair<const char*, int32_t>{"\003Red", 10}, {"\005Green", 20}}) {
            hier::HListItem* item = hier::HListAppendItem(list, reinterpret_cast<const unsigned char*>(text), 0, 0,
                0, 0, 0, 0, &list->firstItem, &list->lastItem);
            ASSERT_NE(item, nullptr);
            item->reference = reference;
        }
        ASSERT_EQ(SaveHListAsChoiceList(1, list), 0);
        hier::HListFreeLanguageList(list);
        // 'STR#': a count, then Pascal strings.
        unsigned char strings[] = {0, 0, 3, 'Y', 'e', 's', 2, 'N', 'o'};
        const int16_t count = 2;
        std::memcpy(strings, &count, 2);
        Handle block = TbNewHandleClear(sizeof strings);
        std::memcpy(*block, strings, sizeof strings);
        PseudoAddResource(OwnedHandle(block), FourCC("STR#"), 1000);
        // Read once, so that the file holds them in memory from here on.
        ASSERT_NE(PseudoGetResource(kChoiceListType, 1, false), nullptr);
        ASSERT_NE(PseudoGetResource(FourCC("STR#"), 1000, false), nullptr);
        GridWiringTest::SetUp();
    }
    void TearDown() override
    {
        GridWiringTest::TearDown();
        PseudoCloseResFile(fRef, /*update=*/false);
        DisposePseudoResManager();
        std::filesystem::remove_all(fFolder);
    }

    std::string fFolder;
    int16_t fRef = 0;
};

// Values shown through a list: the required list's item, else the label
// array's element, else the choice list's item of the value's reference;
// a value without an item shows nothing. True and false texts starting
// with ':' show the string-list item they name.
TEST_F(GridListsTest, ValuesShowTheirListItemsAndTextsTheirStringListItems)
{
    SetArray("aColours", kCellLongintArray, {"10", "20", "30"});
    SetArray("aFlags", kCellBooleanArray, {"1", "0", "1"});
    fView.InsertColumns(1, 2);
    fView.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aColours", kGridScopeUnbound));
    fView.GetColumn(2)->SetData(std::make_unique<VGridVarData>(u"aFlags", kGridScopeUnbound));
    fView.PrepareRunningColumns();
    int32_t kind = 0;
    EXPECT_EQ(fView.CellText(1, 1, &kind), u"10") << "values through no list show as numbers";

    VGridColumn& colours = *fView.GetColumn(1);
    colours.valuesThroughList = 1;
    colours.choiceList = 1;
    EXPECT_EQ(fView.CellText(1, 1, &kind), u"Red");
    EXPECT_EQ(fView.CellText(1, 2, &kind), u"Green");
    EXPECT_EQ(fView.CellText(1, 3, &kind), u"") << "no item of reference 30";
    colours.choiceList = -1;
    colours.requiredList = 1;
    EXPECT_EQ(fView.CellText(1, 2, &kind), u"Green") << "the required list";
    colours.requiredList = 7;
    colours.choiceList = 1;
    EXPECT_EQ(fView.CellText(1, 2, &kind), u"") << "a required list that is not there comes first";

    VGridFormat format;
    format.SetTrueText(u":1000,1");
    format.SetFalseText(u":1000,2");
    fView.GetColumn(2)->SetFormat(format, kGridAllParts);
    EXPECT_EQ(fView.CellText(2, 1, &kind), u"Yes");
    EXPECT_EQ(fView.CellText(2, 2, &kind), u"No");
    // The in-cell drop-down offers the texts as the cells show them.
    fView.GetColumn(2)->inCellControls = 1;
    VGridControlView* control = fView.GetColumn(2)->ControlView();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Command().choices, (std::vector<std::u16string>{u"Yes", u"No"}));
    format.SetTrueText(u"On");
    fView.GetColumn(2)->SetFormat(format, kGridAllParts);
    EXPECT_EQ(fView.CellText(2, 1, &kind), u"On");

    // A header titled by a string-list item is as wide as the item. The
    // painter's font caches, made by the first measure, stay for the
    // process.
    VOffscreenPainter painter(8, 8, 32);
    int32_t plainWidth = 0, itemWidth = 0, h = 0;
    fView.GetColumn(2)->Header().SetTitle(u"Yes");
    const size_t before = TbHeapUsed();
    fView.GetHeaderLabelSize(painter, 2, &plainWidth, &h);
    fHeapAtStart += TbHeapUsed() - before;
    fView.GetColumn(2)->Header().SetTitle(u":1000,1");
    fView.GetHeaderLabelSize(painter, 2, &itemWidth, &h);
    EXPECT_GT(plainWidth, 0);
    EXPECT_EQ(itemWidth, plainWidth);
}

// A choice made in the in-cell drop-down of a column shown through a list
// stores the item's reference, and one of the true and false texts the
// Boolean, also when the texts name string-list items.
TEST_F(GridListsTest, AChoiceFromAListStoresTheItemsReference)
{
    SetArray("aColours", kCellLongintArray, {"10", "20"});
    SetArray("aFlags", kCellBooleanArray, {"1", "0"});
    fView.InsertColumns(1, 2);
    fView.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aColours", kGridScopeUnbound));
    fView.GetColumn(1)->valuesThroughList = 1;
    fView.GetColumn(1)->choiceList = 1;
    fView.GetColumn(2)->SetData(std::make_unique<VGridVarData>(u"aFlags", kGridScopeUnbound));
    VGridFormat format;
    format.SetTrueText(u":1000,1");
    format.SetFalseText(u":1000,2");
    fView.GetColumn(2)->SetFormat(format, kGridAllParts);
    for (int32_t n = 1; n <= 2; ++n)
        fView.GetColumn(n)->width = 90;
    fView.PrepareRunningColumns();
    fView.Resize(200, 100, kInvalidateNone);
    fView.ColumnsChanged(200);

    EventRecorder events;
    struct Choice {
        int32_t column;
        int32_t row;
        std::u16string text;
    };
    for (const Choice& c : {Choice{1, 1, u"Green"}, Choice{2, 1, u"No"}, Choice{2, 2, u"Yes"}}) {
        ASSERT_TRUE(fView.OpenCellDropDown(c.column, c.row)) << c.column << "," << c.row;
        VGridControlView* open = fView.OpenDropDown();
        ASSERT_NE(open, nullptr);
        const int32_t index = open->Command().ChoiceIndex(c.text);
        ASSERT_GT(index, 0) << "the list offers the text as the cell shows it";
        static_cast<VGridDropDownView*>(open)->List().Highlight(index);
        fView.CloseDropDown(/*cancel=*/false, events);
    }
    EXPECT_EQ(Elements("aColours"), (std::vector<std::string>{"20", "20"}));
    EXPECT_EQ(Elements("aFlags"), (std::vector<std::string>{"0", "1"}));
}

namespace gridwiringsizing {

// Each wait of a drag's loop takes the next mouse place (v, h); after the
// last one the button goes up.
struct MouseScript {
    std::vector<Point> places;
    size_t next = 0;
    static void Step(uint32_t, void* context)
    {
        auto* s = static_cast<MouseScript*>(context);
        if (s->next >= s->places.size()) {
            TbSetButtonDown(kTbLeftButton, false);
            return;
        }
        TbSetMouseLocation(s->places[s->next++]);
    }
};

// Notes the sized column's width at every drawing the drag asks for.
class WidthRecorder final : public GridEventDelegate {
public:
    explicit WidthRecorder(const VGridView& view) : fView(view) {}
    int32_t GridEvent(uint8_t code, int32_t column) override
    {
        fCodes += (fCodes.empty() ? "" : " ") + std::to_string(code) + ":" + std::to_string(column);
        return 0;
    }
    void RedrawNow() override { fWidths.push_back(fView.GetColumn(1)->width); }
    const VGridView& fView;
    std::string fCodes;
    std::vector<int32_t> fWidths;
};

} // namespace gridwiringsizing

// A drag of a header's right border sizes the column while the mouse
// moves, the list box drawn again at each new width: past the maximum the
// width is the maximum, past the minimum the minimum, and a move that
// gives the same width draws nothing. One sizing event follows the drag.
TEST_F(GridWiringTest, ABorderDragSizesTheColumnAsTheMouseMovesWithinItsLimits)
{
    using gridwiringsizing::MouseScript;
    Fill();
    fView.GetColumn(1)->minWidth = 20;
    fView.GetColumn(1)->maxWidth = 150;
    fView.Resize(200, 120, kInvalidateNone);
    fView.SyncCellGeometry();
    const int16_t v = int16_t(fView.headerHeight / 2);
    MouseScript script;
    script.places = {
        Point{v, 130},   // 20 to the right: 130
        Point{v, 180},   // past the largest border place: the maximum
        Point{v, 190},   // further: the same width, no drawing
        Point{v, 0},     // left of the smallest place: the minimum
        Point{v, -50},   // further: the same width
    };
    TbSetInputWaitHooks(TbInputWaitHooks{&MouseScript::Step, &script});
    TbSetMouseLocation(Point{v, 110});
    TbSetButtonDown(kTbLeftButton, true);
    gridwiringsizing::WidthRecorder events(fView);
    const VClic press(110, v, 0, /*released=*/false, /*right=*/false, /*command=*/false, /*option=*/false,
        /*shift=*/false, /*count=*/1, /*wheel=*/0);
    EXPECT_TRUE(fView.ClickInGrid(press, events));
    TbSetInputWaitHooks(TbInputWaitHooks{});
    TbResetInputState();
    EXPECT_EQ(events.fWidths, (std::vector<int32_t>{130, 150, 20}));
    EXPECT_EQ(fView.GetColumn(1)->width, 20);
    EXPECT_EQ(events.fCodes, "33:1");
}

// An edited cell's text stands where the cell drew it: by the column's
// alignment, or by the kind of its values (a number right, a text left).
TEST_F(GridWiringTest, AnEditedCellsTextKeepsTheColumnsAlignment)
{
    struct Case {
        const char* name;
        int32_t column;
        int32_t alignment;
        NativeRichAlign expected;
    };
    const Case cases[] = {
        {"a number by its kind", 2, kGridAlignDefault, NativeRichAlign::kRight},
        {"a text by its kind", 1, kGridAlignDefault, NativeRichAlign::kLeft},
        {"a centred text", 1, kGridAlignCenter, NativeRichAlign::kCentre},
        {"a number set left", 2, kGridAlignLeft, NativeRichAlign::kLeft},
    };
    Fill();
    fView.PrepareRunningColumns();
    fView.Resize(200, 120, kInvalidateNone);
    fView.ColumnsChanged(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VGridFont font;
        font.alignment = c.alignment;
        fView.GetColumn(c.column)->SetFont(font, kGridFontAlignment);
        ASSERT_TRUE(fView.BeginEdit(c.column, 1));
        ASSERT_NE(fView.Editor(), nullptr);
        EXPECT_EQ(fView.Editor()->Editor().GetAlignment(), c.expected);
        if (c.column == 2 && c.alignment == kGridAlignDefault) {
            // Drawn: Carol's age, 41, lies in the right half of its cell.
            VOffscreenPainter painter(200, 120, 32);
            ASSERT_TRUE(painter.HasBitmap());
            DrawView(painter);
            int32_t left = 0, right = 0;
            const int32_t top = fView.headerHeight, middle = 110 + (185 - 110) / 2;
            for (int32_t y = top + 2; y < top + fView.RowHeight() - 2; ++y)
                for (int32_t x = 112; x < 183; ++x)
                    if ((painter.GetPixel(x, y) & 0xFF) < 100)
                        ++(x < middle ? left : right);
            EXPECT_EQ(left, 0);
            EXPECT_GT(right, 5);
        }
        (void)fView.CloseEdit(c.column, /*commit=*/false);
    }
}

// While a cell's editor is open no row is drawn selected: Alice's row,
// selected, shows the selection's colour until Carol's name is edited.
TEST_F(GridWiringTest, NoRowShowsSelectedWhileACellIsEdited)
{
    Fill();
    fView.PrepareRunningColumns();
    fView.Resize(200, 120, kInvalidateNone);
    fView.ColumnsChanged(200);
    const int32_t y = fView.headerHeight + fView.RowHeight() + fView.RowHeight() / 2;
    auto aliceRowIsWhite = [&] {
        VOffscreenPainter painter(200, 120, 32);
        EXPECT_TRUE(painter.HasBitmap());
        DrawView(painter);
        return (painter.GetPixel(100, y) & 0xFFFFFF) == 0xFFFFFF;
    };
    EXPECT_FALSE(aliceRowIsWhite()) << "selected, not edited";
    ASSERT_TRUE(fView.BeginEdit(1, 1));
    ASSERT_NE(fView.Editor(), nullptr);
    EXPECT_TRUE(aliceRowIsWhite()) << "while Carol's name is edited";
    (void)fView.CloseEdit(1, /*commit=*/false);
    EXPECT_FALSE(aliceRowIsWhite()) << "the editor closed";
}

// A column's best size measures the rows the list box shows (not a longer
// array's further elements), and a number shown as a check box measures
// as the box's glyph with its margins.
TEST_F(GridWiringTest, TheBestColumnSizeMeasuresTheShownRowsAndCheckBoxes)
{
    SetArray("aNames", kCellTextArray, {"Carol", "Alice", "Bob", "Dave", "Bartholomew Longname-Smythe"});
    SetArray("aAges", kCellLongintArray, {"41000000", "29000000", "35000000"});
    fView.InsertColumns(1, 2);
    fView.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aNames", kGridScopeUnbound));
    fView.GetColumn(2)->SetData(std::make_unique<VGridVarData>(u"aAges", kGridScopeUnbound));
    fView.PrepareRunningColumns();
    VOffscreenPainter painter(8, 8, 32);
    // The painter's measuring font stays cached once made: made before
    // the heap is counted.
    {
        const size_t before = TbHeapUsed();
        int32_t w = 0, h = 0;
        fView.GetBestColumnSize(painter, 1, &w, &h);
        fHeapAtStart += TbHeapUsed() - before;
    }
    int32_t shown = 0, all = 0, height = 0;
    fView.GetBestColumnSize(painter, 1, &shown, &height);
    SetArray("aAges", kCellLongintArray, {"41000000", "29000000", "35000000", "1", "2"});
    (void)fView.SyncRowsWithArrays();   // the sizes below tell
    fView.GetBestColumnSize(painter, 1, &all, &height);
    EXPECT_GT(shown, 4);
    EXPECT_LT(shown, all) << "three rows shown: the long name is not measured";

    fView.GetColumn(2)->displayMode = 2;
    int32_t width = 0;
    fView.GetBestColumnSize(painter, 2, &width, &height);
    const int32_t os = VSystem::GetOSVersionCode();
    const int32_t box = os == 7 || os == 8 ? 13 : 12;
    EXPECT_EQ(width, box + 4);
    EXPECT_EQ(height, box + 4);
}

// True and false texts naming string-list items are measured as the items.
TEST_F(GridListsTest, TheBestSizeOfTrueAndFalseTextsMeasuresTheirItems)
{
    SetArray("aFlags", kCellBooleanArray, {"1", "0", "1"});
    fView.InsertColumns(1, 1);
    fView.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aFlags", kGridScopeUnbound));
    fView.PrepareRunningColumns();
    VOffscreenPainter painter(8, 8, 32);
    auto best = [&](const char16_t* yes, const char16_t* no) {
        VGridFormat format;
        format.SetTrueText(yes);
        format.SetFalseText(no);
        fView.GetColumn(1)->SetFormat(format, kGridAllParts);
        int32_t width = 0, height = 0;
        fView.GetBestColumnSize(painter, 1, &width, &height);
        return width;
    };
    // The painter's measuring font stays cached once made: made before
    // the heap is counted.
    const size_t before = TbHeapUsed();
    const int32_t literal = best(u"Yes", u"No");
    fHeapAtStart += TbHeapUsed() - before;
    EXPECT_GT(literal, 13);
    EXPECT_EQ(best(u":1000,1", u":1000,2"), literal);
}

// Up and Down make the row they reach the current element of every array
// of the list box, as a click does.
TEST_F(GridWiringTest, ArrowKeysMakeTheRowTheArraysCurrentElement)
{
    Fill();
    fView.Resize(200, 120, kInvalidateNone);
    EventRecorder events;
    const int32_t y = fView.headerHeight + fView.RowHeight() + 3;   // Alice's row
    fView.ClickInGrid(VClic(10, y, 0, false, false, false, false, false, 1, 0), events);
    EXPECT_EQ(fView.GetColumn(1)->Data()->GetCurrentRow(), 2);
    bool redraw = false;
    ASSERT_TRUE(fView.HandleKey(kGridKeyDown, false, events, &redraw));
    EXPECT_EQ(fView.GetColumn(1)->Data()->GetCurrentRow(), 3);
    EXPECT_EQ(fView.GetColumn(2)->Data()->GetCurrentRow(), 3);
    ASSERT_TRUE(fView.HandleKey(kGridKeyUp, false, events, &redraw));
    ASSERT_TRUE(fView.HandleKey(kGridKeyUp, false, events, &redraw));
    EXPECT_EQ(fView.GetColumn(1)->Data()->GetCurrentRow(), 1);
}

// The wheel scrolls the rows only while the vertical bar is shown, the
// columns (with Shift) only while the horizontal bar is.
TEST_F(GridWiringTest, TheWheelScrollsOnlyAlongAShownBar)
{
    std::vector<std::string> names, ages;
    for (int i = 1; i <= 20; ++i) {
        names.push_back("Name " + std::to_string(i));
        ages.push_back(std::to_string(20 + i));
    }
    SetArray("aNames", kCellTextArray, names);
    SetArray("aAges", kCellLongintArray, ages);
    fView.InsertColumns(1, 2);
    fView.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aNames", kGridScopeUnbound));
    fView.GetColumn(1)->width = 300;
    fView.GetColumn(2)->SetData(std::make_unique<VGridVarData>(u"aAges", kGridScopeUnbound));
    fView.GetColumn(2)->width = 300;
    fView.Resize(200, 120, kInvalidateNone);
    struct Case {
        const char* name;
        bool vertical;
        bool horizontal;
        bool shift;
        bool scrolls;
    };
    const Case cases[] = {
        {"rows with the vertical bar", true, true, false, true},
        {"rows without it", false, true, false, false},
        {"columns with the horizontal bar", true, true, true, true},
        {"columns without it", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fView.verticalScrollBar = c.vertical;
        fView.horizontalScrollBar = c.horizontal;
        fView.firstVisibleRow = 1;
        fView.SyncCellGeometry();
        fView.ScrollCellsTo(0, 0, /*redraw=*/false);
        const VClic wheel(50, 60, 0, /*released=*/false, /*right=*/false, /*command=*/false, /*option=*/false,
            c.shift, /*count=*/0, /*wheel=*/-3);
        EXPECT_TRUE(fView.WheelInGrid(wheel));
        int32_t sx = 0, sy = 0;
        fView.GetCellArea()->GetScrollPosition(&sx, &sy);
        EXPECT_EQ((c.shift ? sx : sy) != 0, c.scrolls);
    }
}

namespace gridwiringform {

// A form of one list box over the arrays (the stored grid's stream), its
// name the selection's variable.
std::unique_ptr<VFormContext> ListBoxForm(VGridView& stored)
{
    GridByteStream stream;
    stream.SetByteOrder(1, kStreamOrderHost);
    EXPECT_EQ(stream.OpenWriting(), 0);
    EXPECT_EQ(stored.WriteToStream(stream, 0), 0);
    EXPECT_EQ(stream.CloseWriting(true), 0);
    formtest::FormBuilder form(1);
    form.Add(1, FormObjectKind::kListGrid, Rect{0, 0, 100, 200}, "aLbSel")->gridStream = stream.Bytes();
    auto context = std::make_unique<VFormContext>(int16_t(0));
    EXPECT_TRUE(context->TakeFormRecord(form.Release(), 101));
    return context;
}

// The form-object command answer for the objects of that name (its reply
// text), the target asserted matched.
std::string ApplyByName(VFormContext& context, const char* name, FormObjectRequest request)
{
    FormObjectTarget target;
    target.kind = FormObjectTarget::Kind::kName;
    target.name[0] = uint8_t(std::strlen(name));
    std::memcpy(target.name + 1, name, target.name[0]);
    FormObjectReply reply;
    EXPECT_TRUE(FormRuntimeFormObjects().Apply(&context, &target, request, &reply));
    EXPECT_GT(reply.matched, 0) << name;
    return reply.text;
}

} // namespace gridwiringform

std::unique_ptr<VFormContext> GridWiringTest::NamesAndAgesListBox(VFormGrid** box)
{
    SetArray("aNames", kCellTextArray, {"Carol", "Alice", "Bob"});
    SetArray("aAges", kCellLongintArray, {"41", "29", "35"});
    SetArray("aLbSel", kCellBooleanArray, {"0", "1", "0"});
    VGridView stored;
    stored.InsertColumns(1, 2);
    stored.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aNames", kGridScopeUnbound));
    stored.GetColumn(1)->name = u"cNames";
    stored.GetColumn(2)->SetData(std::make_unique<VGridVarData>(u"aAges", kGridScopeUnbound));
    std::unique_ptr<VFormContext> context = gridwiringform::ListBoxForm(stored);
    *box = dynamic_cast<VFormGrid*>(context->ObjectOf(context->CurrentChain()));
    return context;
}

// The width of a hidden column reads as 0; a column found by its variable
// is the one whose variable has the reference's scope: an interprocess
// array's reference does not name the process array of the same name.
TEST_F(GridWiringTest, AHiddenColumnsWidthIsZeroAndAVariablesScopeChoosesItsColumn)
{
    SetArray("aNames", kCellTextArray, {"Carol", "Alice", "Bob"});
    SetArray("aLbSel", kCellBooleanArray, {"0", "1", "0"});
    VGridView stored;
    stored.InsertColumns(1, 2);
    stored.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aNames", kGridScopeProcess));
    stored.GetColumn(1)->width = 70;
    stored.GetColumn(1)->name = u"cProcess";
    stored.GetColumn(2)->SetData(std::make_unique<VGridVarData>(u"aNames", kGridScopeInterprocess));
    stored.GetColumn(2)->width = 90;
    stored.GetColumn(2)->name = u"cShared";
    std::unique_ptr<VFormContext> context = gridwiringform::ListBoxForm(stored);
    auto* box = dynamic_cast<VFormGrid*>(context->ObjectOf(context->CurrentChain()));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->View(), nullptr);
    const unsigned char name[] = "\x06" "aNames";
    struct Case {
        const char* what;
        VFormObjectRef* reference;
        int32_t width;
    };
    unsigned char sharedName[] = "\x07" "cShared";
    const Case cases[] = {
        {"the process array", VFormObjectRef::ByPointer(VKQPointer::Variable(name, 1)), 70},
        {"the interprocess array", VFormObjectRef::ByPointer(VKQPointer::Variable(name, 2)), 90},
        {"the column by its name", VFormObjectRef::ByName(sharedName), 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t width = -1;
        EXPECT_TRUE(box->GetColumnWidth(*c.reference, &width));
        EXPECT_EQ(width, c.width);
    }
    box->View()->GetColumn(2)->shown = false;
    int32_t width = -1;
    EXPECT_TRUE(box->GetColumnWidth(*cases[2].reference, &width));
    EXPECT_EQ(width, 0) << "a hidden column";
    for (const Case& c : cases)
        c.reference->Release();
}

// A wheel turn over a list box whose cell is edited ends the edit, the
// typing stored, before the rows scroll.
TEST_F(GridWiringTest, AWheelTurnEndsACellsEditKeepingItsTyping)
{
    using gridwiringediting::Typed;
    SetArray("aNames", kCellTextArray, {"Carol", "Alice", "Bob"});
    SetArray("aLbSel", kCellBooleanArray, {"0", "1", "0"});
    VGridView stored;
    stored.InsertColumns(1, 1);
    stored.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aNames", kGridScopeUnbound));
    std::unique_ptr<VFormContext> context = gridwiringform::ListBoxForm(stored);
    auto* box = dynamic_cast<VFormGrid*>(context->ObjectOf(context->CurrentChain()));
    ASSERT_NE(box, nullptr);
    VGridView* grid = box->View();
    ASSERT_NE(grid, nullptr);
    FormEventExecutor executor(*context);
    ListBoxInput input(*context, executor);
    EventRecorder events;
    ASSERT_TRUE(grid->EnterCell(1, 2, events));
    bool redraw = false;
    for (char16_t c : std::u16string(u"Ann"))
        EXPECT_TRUE(grid->HandleEditKey(uint8_t(c), false, Typed(c), events, &redraw));
    TbEventRecord wheel{};
    wheel.message = uint32_t(uint16_t(int16_t(-120)));
    EXPECT_TRUE(input.HandleWheel(Point{40, 40}, wheel));
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(Elements("aNames"), (std::vector<std::string>{"Carol", "Ann", "Bob"}));
}

// A font size, style or colour given to the list box itself (by its object
// name) goes to every column and every header; one given to a column's
// name to that column alone.
TEST_F(GridWiringTest, AFontGivenToTheListBoxGoesToEveryColumnAndHeader)
{
    VFormGrid* box = nullptr;
    std::unique_ptr<VFormContext> context = NamesAndAgesListBox(&box);
    ASSERT_NE(box, nullptr);
    VGridView* grid = box->View();
    ASSERT_NE(grid, nullptr);
    unsigned char boxName[] = "\x06" "aLbSel";
    unsigned char columnName[] = "\x06" "cNames";
    VFormObjectRefHolder whole(VFormObjectRef::ByName(boxName));
    VFormObjectRefHolder column(VFormObjectRef::ByName(columnName));
    VGridFont font;
    font.size = 15;
    EXPECT_GT(box->SetItemsFont(*whole.Get(), font, kGridFontSize), 0);
    font.size = 9;
    EXPECT_GT(box->SetItemsFont(*column.Get(), font, kGridFontSize), 0);
    struct Case {
        int32_t column;
        bool header;
        int16_t size;
    } const cases[] = {{1, false, 9}, {1, true, 15}, {2, false, 15}, {2, true, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + (c.header ? " header" : " column"));
        VGridFont effective;
        if (c.header)
            grid->GetHeader(c.column)->GetEffectiveFont(&effective);
        else
            grid->GetColumn(c.column)->GetEffectiveFont(&effective);
        EXPECT_EQ(effective.size, c.size);
    }
    EXPECT_GT(box->SetItemsColors(*whole.Get(), 0xCC0000, 0xEEEEEE), 0);
    VGridFont effective;
    grid->GetHeader(2)->GetEffectiveFont(&effective);
    EXPECT_EQ(effective.color, 0xCC0000);
    EXPECT_EQ(grid->GetColumn(2)->colors.first, 0xEEEEEE);
}

// The form-object commands a method gives a list box: made not enterable
// by its own name, every column is; a column's name makes that column
// enterable again, or gives it a choice list; its scroll bars are shown or
// hidden one by one.
TEST_F(GridWiringTest, AMethodSetsAListBoxsColumnsEnterableAndItsScrollBars)
{
    VFormGrid* box = nullptr;
    std::unique_ptr<VFormContext> context = NamesAndAgesListBox(&box);
    ASSERT_NE(box, nullptr);
    VGridView* grid = box->View();
    ASSERT_NE(grid, nullptr);
    const auto apply = [&](const char* name, FormObjectOperation operation, bool flag, int32_t a, int32_t b) {
        FormObjectRequest request;
        request.operation = operation;
        request.flag = flag;
        request.values[0] = a;
        request.values[1] = b;
        (void)gridwiringform::ApplyByName(*context, name, request);   // a setter answers no text
    };
    apply("aLbSel", FormObjectOperation::kSetEnterable, false, 0, 0);
    EXPECT_EQ(grid->GetColumn(1)->enterable, 0);
    EXPECT_EQ(grid->GetColumn(2)->enterable, 0);
    apply("cNames", FormObjectOperation::kSetEnterable, true, 0, 0);
    EXPECT_EQ(grid->GetColumn(1)->enterable, 1);
    EXPECT_EQ(grid->GetColumn(2)->enterable, 0);
    apply("cNames", FormObjectOperation::kSetChoiceList, false, 7, 0);
    EXPECT_EQ(grid->GetColumn(1)->choiceList, 7);
    EXPECT_EQ(grid->GetColumn(2)->choiceList, -1);
    apply("aLbSel", FormObjectOperation::kSetScrollBars, false, 0, 1);
    EXPECT_FALSE(grid->horizontalScrollBar);
    EXPECT_TRUE(grid->verticalScrollBar);
    apply("aLbSel", FormObjectOperation::kSetScrollBars, false, 1, 0);
    EXPECT_TRUE(grid->horizontalScrollBar);
    EXPECT_FALSE(grid->verticalScrollBar);
}

// A method's display format for a list box column is read by the column's
// kind of values; reading it back gives what was set.
TEST_F(GridWiringTest, AColumnsDisplayFormatFollowsItsKindOfValues)
{
    SetArray("aMember", kCellBooleanArray, {"1", "0", "1"});
    SetArray("aAges", kCellLongintArray, {"41", "29", "35"});
    SetArray("aBorn", kCellDateArray, {"01/02/1990", "03/04/1985", "05/06/1970"});
    SetArray("aLbSel", kCellBooleanArray, {"0", "1", "0"});
    VGridView stored;
    stored.InsertColumns(1, 3);
    const char16_t* names[] = {u"cMember", u"cAges", u"cBorn"};
    const char16_t* arrays[] = {u"aMember", u"aAges", u"aBorn"};
    for (int32_t n = 1; n <= 3; ++n) {
        stored.GetColumn(n)->SetData(std::make_unique<VGridVarData>(arrays[n - 1], kGridScopeUnbound));
        stored.GetColumn(n)->name = names[n - 1];
    }
    std::unique_ptr<VFormContext> context = gridwiringform::ListBoxForm(stored);
    auto* box = dynamic_cast<VFormGrid*>(context->ObjectOf(context->CurrentChain()));
    ASSERT_NE(box, nullptr);
    VGridView* grid = box->View();
    ASSERT_NE(grid, nullptr);
    (void)box->UpdateDisplay(false);   // the columns read their arrays' kinds
    const auto apply = [&](const char* name, FormObjectOperation operation, const std::string& text) {
        FormObjectRequest request;
        request.operation = operation;
        request.text = text;
        return gridwiringform::ApplyByName(*context, name, request);
    };
    VGridFormat format;
    apply("cMember", FormObjectOperation::kSetFormat, "Yes;No");
    grid->GetColumn(1)->GetEffectiveFormat(&format);
    EXPECT_EQ(format.booleanDisplay, 1);
    EXPECT_EQ(format.trueText, u"Yes");
    EXPECT_EQ(format.falseText, u"No");
    EXPECT_EQ(apply("cMember", FormObjectOperation::kGetFormat, ""), "Yes;No");
    apply("cMember", FormObjectOperation::kSetFormat, "Member");
    grid->GetColumn(1)->GetEffectiveFormat(&format);
    EXPECT_EQ(format.booleanDisplay, 2);
    EXPECT_EQ(format.checkBoxTitle, u"Member");
    apply("cAges", FormObjectOperation::kSetFormat, "###0.00");
    grid->GetColumn(2)->GetEffectiveFormat(&format);
    EXPECT_EQ(format.numberFormat, u"###0.00");
    EXPECT_EQ(apply("cAges", FormObjectOperation::kGetFormat, ""), "###0.00");
    apply("cBorn", FormObjectOperation::kSetFormat, std::string(1, char(4)));
    grid->GetColumn(3)->GetEffectiveFormat(&format);
    EXPECT_EQ(format.dateFormat, 4);
    EXPECT_EQ(apply("cBorn", FormObjectOperation::kGetFormat, ""), std::string(1, char(4)));
}

// A column's method works on the column's array, except for the header's
// events (the sort and the click), where it works on the header's
// variable.
TEST_F(GridWiringTest, AColumnsMethodWorksOnItsHeadersVariableForHeaderEvents)
{
    const GridVariableName column{kGridScopeProcess, u"aNames"};
    const GridVariableName header{kGridScopeProcess, u"hNames"};
    VGridColumnScriptRef reference(u"cNames", 1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, column, header);
    struct Case {
        uint8_t event;
        const char16_t* variable;
    } const cases[] = {
        {kGridEventHeaderSorted, u"hNames"},
        {kGridEventHeaderClick, u"hNames"},
        {kGridEventDataChange, u"aNames"},
        {kGridEventSelectionChange, u"aNames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.event));
        reference.SetEvent(c.event);
        EXPECT_EQ(reference.GetVariableRef().name, c.variable);
    }
}

// While a cell of a list box is edited, the object a method asks for is
// the edited column's array; otherwise the list box's own variable.
TEST_F(GridWiringTest, WhileACellIsEditedTheListBoxsObjectIsTheEditedColumnsArray)
{
    VFormGrid* box = nullptr;
    std::unique_ptr<VFormContext> context = NamesAndAgesListBox(&box);
    ASSERT_NE(box, nullptr);
    VGridView* grid = box->View();
    ASSERT_NE(grid, nullptr);
    const auto nameOf = [](const VKQPointer& pointer) {
        const unsigned char* name = pointer.VariableName();
        return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    };
    EXPECT_EQ(nameOf(box->GetFieldRef()), "aLbSel");
    EventRecorder events;
    ASSERT_TRUE(grid->EnterCell(2, 1, events));
    EXPECT_EQ(nameOf(box->GetFieldRef()), "aAges");
    grid->EndEdit(2, /*commit=*/false, events);
    EXPECT_EQ(nameOf(box->GetFieldRef()), "aLbSel");
}
