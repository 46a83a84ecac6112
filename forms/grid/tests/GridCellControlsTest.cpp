// The in-cell controls and editors of a grid column, without a window: a
// check box cycles its states and draws in the look's state for them; a
// drop-down's list is as high as its choices allow, moves its highlight by
// keys and gives its choice once; a header dropped among the columns gives
// the column's new place; an edited text reads back as a value of the
// column's kind or as none; a column's settings decide its control (a
// stored list's texts in a drop-down), and the open list lies below its
// cell, or above it when only there the view has room. A box editing a
// column with a choice list steps through the list's texts by Up and Down
// and takes its list's choice.
#include "forms/grid/GridEditors.h"
#include "forms/grid/GridView.h"

#include "framework/ui/VLookHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gridcellcontrols {

TEST(GridCellControlsTest, AThreeStateCheckBoxCyclesAndAFiveBecomesZero)
{
    VGridCheckBoxView box(/*threeState=*/true);
    const int32_t cycle[] = {1, 2, 0, 1};
    for (int32_t expected : cycle) {
        ASSERT_TRUE(box.Click());
        EXPECT_EQ(box.DrawnValue(), expected);
    }
    GridCellValue five;
    five.kind = 3;
    five.number = 5;
    box.SetValue(five);
    ASSERT_TRUE(box.Click());
    EXPECT_EQ(box.DrawnValue(), 0);

    VGridCheckBoxView two(/*threeState=*/false);
    EXPECT_EQ(two.DrawnValue(), 0);
    ASSERT_TRUE(two.Click());
    EXPECT_TRUE(two.GetValue().boolean);
    ASSERT_TRUE(two.Click());
    EXPECT_FALSE(two.GetValue().boolean);
}

TEST(GridCellControlsTest, ADisabledCheckBoxDrawsDisabledAndTakesNoClick)
{
    VGridCheckBoxView box(/*threeState=*/false);
    GridCellValue on;
    on.kind = 1;
    on.boolean = true;
    box.SetValue(on);
    box.SetEnabled(false);
    EXPECT_EQ(box.LookState(), kLookStateDisabledOn);   // -95
    box.Place({0, 0, 60, 17});
    const GridRect glyph = box.GetControlRect();
    EXPECT_FALSE(box.TrackClick(glyph.x + 1, glyph.y + 1));
    EXPECT_TRUE(box.GetValue().boolean);
    box.SetEnabled(true);
    EXPECT_EQ(box.LookState(), kLookStateOn);
    // The glyph lies at the left and the bottom of the cell inset by 2.
    EXPECT_EQ(glyph.x, 2);
    EXPECT_EQ(glyph.y + glyph.height, 15);
    EXPECT_FALSE(box.TrackClick(40, 8));   // beside the glyph: no click
    EXPECT_TRUE(box.TrackClick(glyph.x + 1, glyph.y + 1));
    EXPECT_FALSE(box.GetValue().boolean);
}

TEST(GridCellControlsTest, TheListIsSevenItemsHighAtMost)
{
    struct Case {
        int32_t choices;
        int32_t height;
    };
    const Case cases[] = {{3, 51}, {7, 119}, {8, 119}, {20, 119}, {0, 0}};
    for (const Case& c : cases) {
        std::vector<std::u16string> choices;
        for (int32_t i = 0; i < c.choices; ++i)
            choices.push_back(u"choice");
        VGridDropDownView view(choices);
        EXPECT_EQ(view.List().GetPopupHeight(17), c.height) << c.choices << " choices";
        EXPECT_EQ(view.List().HasChoices(), c.choices > 0);
    }
    EXPECT_EQ(VGridDropDownList::ItemHeight(96), 17);
}

TEST(GridCellControlsTest, KeysMoveTheHighlightAndEscapeKeepsTheValue)
{
    VGridDropDownView view({u"Yes", u"No", u"Maybe"});
    GridCellValue no;
    no.kind = 8;
    no.text = u"No";
    view.SetValue(no);
    VGridDropDownList& list = view.List();

    // Escape: cancelled, the value stays.
    ASSERT_TRUE(view.Click());
    EXPECT_EQ(list.Highlighted(), 2);
    EXPECT_EQ(list.DoKey(kGridKeyDown), 0);
    EXPECT_EQ(list.Highlighted(), 3);
    EXPECT_EQ(list.DoKey(kGridKeyDown), 0);
    EXPECT_EQ(list.Highlighted(), 3) << "the last choice stays highlighted";
    EXPECT_EQ(list.DoKey(kGridKeyEscape), 0);
    EXPECT_FALSE(list.IsOpen());
    EXPECT_FALSE(list.ChoiceMade(list.Highlighted()));
    EXPECT_EQ(view.GetValue().text, u"No");

    // Up and Return: the choice is taken, once.
    ASSERT_TRUE(view.Click());
    EXPECT_EQ(list.DoKey(kGridKeyUp), 0);
    EXPECT_EQ(list.DoKey(kGridKeyUp), 0);
    EXPECT_EQ(list.Highlighted(), 1) << "the first choice stays highlighted";
    EXPECT_EQ(list.DoKey(kGridKeyReturn), 0);
    EXPECT_TRUE(list.ChoiceMade(list.Highlighted()));
    EXPECT_EQ(view.GetValue().text, u"Yes");
    EXPECT_FALSE(list.ChoiceMade(list.Highlighted()));

    // Tab closes with the choice and goes on to the list box.
    ASSERT_TRUE(view.Click());
    EXPECT_EQ(list.DoKey(kGridKeyDown), 0);
    EXPECT_EQ(list.DoKey(kGridKeyTab), 1);
    EXPECT_TRUE(list.ChoiceMade(list.Highlighted()));
    EXPECT_EQ(view.GetValue().text, u"No");
    // A closed list takes no keys.
    EXPECT_EQ(list.DoKey(kGridKeyDown), 1);
}

TEST(GridCellControlsTest, ADroppedHeaderGivesTheColumnsNewPlace)
{
    struct Case {
        int32_t insertion;
        int32_t source;
        int32_t target;
    };
    const Case cases[] = {
        {6, 2, 5},   // column 2 after the last of five columns
        {1, 4, 1},   // column 4 before column 1
        {3, 3, 0},   // on its own place
        {4, 3, 0},   // just before the next column: its own place too
        {0, 2, 0},   // outside the header strip
        {2, 4, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridColumnTarget(c.insertion, c.source), c.target) << c.insertion << " " << c.source;
}

TEST(GridCellControlsTest, EditedTextsReadAsValuesOfTheKind)
{
    struct Case {
        int32_t kind;
        std::u16string text;
        bool accepted;
        double number;
    };
    const Case cases[] = {
        {2, u"32767", true, 32767},
        {2, u"32768", false, 0},     // no word
        {3, u" -12 ", true, -12},
        {3, u"12a", false, 0},
        {3, u"", true, 0},           // an empty number is 0
        {5, u"2.5", true, 2.5},
        {5, u"1e400", false, 0},
        {6, u"01:02:03", true, 3723},
        {6, u"1:60:00", false, 0},
        {6, u"596523:14:07", true, 2147483647},   // the most seconds 32 bits hold
        {6, u"596523:14:08", false, 0},
        {7, u"02/29/2024", true, 0},
        {7, u"02/29/2023", false, 0},   // no such day
        {7, u"13/01/2024", false, 0},
        {8, u"anything", true, 0},
        {1, u"True", false, 0},         // Booleans take no text
        {3, u"\u0661", false, 0},       // no ASCII digit
    };
    for (const Case& c : cases) {
        GridCellValue value;
        EXPECT_EQ(ParseEditedText(c.text, c.kind, &value), c.accepted)
            << c.kind << " " << std::string(c.text.begin(), c.text.end());
        if (c.accepted && c.kind >= 2 && c.kind <= 6)
            EXPECT_EQ(value.number, c.number);
    }
    GridCellValue date;
    ASSERT_TRUE(ParseEditedText(u"7/4/76", 7, &date));
    EXPECT_EQ(date.year, 1976);
    EXPECT_EQ(date.month, 7);
    EXPECT_EQ(date.day, 4);
    EXPECT_EQ(GridValueText(date), u"07/04/1976");
    // A time from elsewhere past 32 bits of seconds shows as the last one.
    GridCellValue time;
    time.kind = 6;
    time.number = 1e12;
    EXPECT_EQ(GridValueText(time), u"596523:14:07");
}

TEST(GridCellControlsTest, TheBoxKeepsOrSelectsTheWholeText)
{
    VGridInputTextBox box(/*valueKind=*/8, u"");
    GridCellValue value;
    value.kind = 8;
    value.text = u"Oslo";
    box.SetValue(value, /*selectAll=*/false);
    int32_t start = 0, end = 0;
    box.Editor().GetSelection(&start, &end);
    EXPECT_EQ(start, end) << "a box that was empty shows no selection";

    // The whole old text selected: the whole new text is.
    box.SelectAll();
    value.text = u"Kyiv City";
    box.SetValue(value, false);
    box.Editor().GetSelection(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 9);

    // A caret inside: the same offsets again.
    box.Editor().SetSelection(2, 2);
    value.text = u"Lima Peru";
    box.SetValue(value, false);
    box.Editor().GetSelection(&start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
    const std::optional<GridCellValue> read = box.GetValue();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->text, u"Lima Peru");

    VGridInputTextBox numbers(/*valueKind=*/3, u"");
    value.kind = 3;
    value.number = 41;
    numbers.SetValue(value, true);
    EXPECT_EQ(numbers.Text(), u"41");
    numbers.Editor().SetCharacters(u"4x", kTextEditReplaceAll);
    EXPECT_FALSE(numbers.GetValue().has_value()) << "no number: no value, the text stays";
    EXPECT_EQ(numbers.Text(), u"4x");
}

// Arrays of every kind by their names' first letter (b Boolean, i long,
// t text, p picture), eight elements each, and two stored lists.
class ListsAndArrays : public GridVariableDelegate {
public:
    bool GetArrayInfo(const GridVariableName& variable, GridArrayInfo* info) override
    {
        const char16_t first = variable.name.empty() ? u'?' : variable.name[0];
        info->kind = first == u'b' ? kGridArrayBoolean
            : first == u'i'        ? kGridArrayLong
            : first == u't'        ? kGridArrayText
            : first == u'p'        ? kGridArrayPicture
                                   : kGridUndefined;
        info->count = 8;
        return info->kind != kGridUndefined;
    }
    bool GetElement(const GridVariableName& variable, int32_t index, GridCellValue* value) override
    {
        value->kind = 8;
        value->text = variable.name + char16_t(u'0' + index);
        return true;
    }
    bool LoadListTexts(int16_t list, std::vector<std::u16string>* texts) override
    {
        texts->clear();
        ++loads;
        if (list == 7)
            *texts = {u"Kyiv", u"Lima", u"Oslo", u"Paris", u"Rome"};
        else if (list == 9)
            *texts = {u"Yes", u"No"};
        return list == 7 || list == 9;
    }
    int32_t loads = 0;
};

TEST(GridCellControlsTest, TheChoiceBoxStepsThroughItsChoicesAndTakesItsListsChoice)
{
    struct Case {
        const char* start;        // the edited value
        std::vector<uint8_t> keys;
        const char* shown;        // the edited text afterwards
        int32_t current;
    } const cases[] = {
        {"Oslo", {31}, "Lima", 3},
        {"Oslo", {30, 30, 30}, "Kyiv", 1},        // stays on the first
        {"Rome", {31, 31}, "Oslo", 2},            // none current: Down takes the first, then on
        {"Rome", {30}, "Lima", 3},                // none current: Up takes the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        VGridInputTextBoxWithDropDown box(8, u"", {u"Kyiv", u"Oslo", u"Lima"});
        GridCellValue value;
        value.kind = 8;
        for (const char* p = c.start; *p != 0; ++p)
            value.text.push_back(char16_t(*p));
        box.SetValue(value, /*selectAll=*/true);
        box.SetModified(false);
        for (uint8_t key : c.keys)
            EXPECT_TRUE(box.StepChoice(key));
        std::u16string shown;
        for (const char* p = c.shown; *p != 0; ++p)
            shown.push_back(char16_t(*p));
        EXPECT_EQ(box.Text(), shown);
        EXPECT_EQ(box.CurrentChoice(), c.current);
        EXPECT_TRUE(box.IsModified());
    }
    VGridInputTextBoxWithDropDown box(8, u"", {u"Kyiv", u"Oslo"});
    EXPECT_FALSE(box.StepChoice('a')) << "other keys are the editor's";
    // A press on the arrow (the cell's lower right corner) opens the list on
    // the edited text's choice; Down and Return take the next one.
    GridCellValue kyiv;
    kyiv.kind = 8;
    kyiv.text = u"Kyiv";
    box.SetValue(kyiv, true);
    const GridRect cell = {10, 20, 100, 17};
    EXPECT_FALSE(box.PressDropDown(cell, 20, 25)) << "the text, not the arrow";
    ASSERT_TRUE(box.PressDropDown(cell, 10 + 100 - 5, 20 + 17 - 5));
    VGridDropDownList& list = box.DropDown()->List();
    ASSERT_TRUE(list.IsOpen());
    EXPECT_EQ(list.Highlighted(), 1);
    EXPECT_EQ(list.DoKey(31), 0);
    EXPECT_EQ(list.DoKey(13), 0);
    ASSERT_TRUE(list.ChoiceMade(list.Highlighted()));
    box.TakeDropDownChoice();
    EXPECT_EQ(box.Text(), u"Oslo");
    EXPECT_TRUE(box.IsModified());
    EXPECT_TRUE(box.StepChoice(31));
    EXPECT_EQ(box.Text(), u"Oslo") << "the last stays";
}

TEST(GridCellControlsTest, AStoredListGivesTheCellsADropDownOfItsTexts)
{
    ListsAndArrays arrays;
    SetGridVariableDelegate(&arrays);
    struct Case {
        const char16_t* array;
        int16_t choiceList;
        int16_t requiredList;
        std::vector<std::u16string> expected;   // empty: no drop-down
    };
    const Case cases[] = {
        {u"tCities", 7, -1, {u"Kyiv", u"Lima", u"Oslo", u"Paris", u"Rome"}},
        {u"iAges", 7, -1, {u"Kyiv", u"Lima", u"Oslo", u"Paris", u"Rome"}},
        {u"tCities", 7, 9, {u"Yes", u"No"}},   // the required list before the choice list
        {u"tCities", -1, -1, {}},
        {u"pPhotos", 7, -1, {}},               // no control over pictures
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.array, c.array + std::char_traits<char16_t>::length(c.array)) + " "
            + std::to_string(c.choiceList) + " " + std::to_string(c.requiredList));
        VGridColumn column;
        column.SetData(std::make_unique<VGridVarData>(std::u16string(c.array), kGridScopeProcess));
        column.inCellControls = 1;
        column.choiceList = c.choiceList;
        column.SetRequiredList(c.requiredList);
        VGridControlView* control = column.ControlView();
        if (c.expected.empty()) {
            EXPECT_EQ(control, nullptr);
            continue;
        }
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->DrawsInCell());
        EXPECT_EQ(control->Command().choices, c.expected);
        const int32_t loads = arrays.loads;
        EXPECT_EQ(column.ControlView(), control) << "the same settings keep the control";
        EXPECT_EQ(arrays.loads, loads) << "and do not load the list again";
    }
    SetGridVariableDelegate(nullptr);
}

TEST(GridCellControlsTest, TheOpenListLiesWhereTheViewHasRoomForIt)
{
    ListsAndArrays arrays;
    SetGridVariableDelegate(&arrays);
    VGridView view;
    view.InsertColumns(1, 1);
    VGridColumn& column = *view.GetColumn(1);
    column.SetData(std::make_unique<VGridVarData>(u"tCities", kGridScopeProcess));
    column.width = 100;
    column.choiceList = 7;
    view.PrepareRunningColumns();
    const int32_t item = VGridDropDownList::ItemHeight();
    const int32_t full = 5 * item;
    // Views of three heights: room below the first row, room only above the
    // seventh, and room on neither side in full (the larger side, cut to
    // whole items).
    struct Case {
        const char* name;
        int32_t height;
        int32_t row;
        bool below;
        int32_t listHeight;
    };
    view.ColumnsChanged(120);
    int32_t x = 0, y = 0, w = 0, h = 0;
    int32_t rowHeight = 0;
    NullGridEventDelegate events;
    {
        // The first row's cell, where its control lies.
        view.Resize(120, 400, kInvalidateNone);
        view.SyncCellGeometry();
        ASSERT_TRUE(view.OpenCellDropDown(1, 1));
        y = view.OpenDropDown()->Bounds().y;
        rowHeight = view.OpenDropDown()->Bounds().height;
        view.CloseDropDown(/*cancel=*/true, events);
    }
    const int32_t top = y;
    const Case cases[] = {
        {"room below", top + 2 * rowHeight + full, 1, true, full},
        {"room above only", top + 7 * rowHeight + 2, 7, false, full},
        {"room on neither side", top + rowHeight * 2 + 3 * item, 2, true, 3 * item},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.Resize(120, c.height, kInvalidateNone);
        view.SyncCellGeometry();
        ASSERT_TRUE(view.OpenCellDropDown(1, c.row));
        const GridRect cell = view.OpenDropDown()->Bounds();
        const int32_t cx = cell.x, cy = cell.y, ch = cell.height;
        ASSERT_TRUE(view.DropDownListRect(&x, &y, &w, &h));
        EXPECT_EQ(x, cx);
        if (c.below)
            EXPECT_EQ(y, cy + ch);
        else
            EXPECT_EQ(y + h, cy);
        EXPECT_EQ(h, c.listHeight);
        EXPECT_LE(y + h, view.GetHeight());
        EXPECT_GE(y, 0);
        view.CloseDropDown(/*cancel=*/true, events);
    }
    SetGridVariableDelegate(nullptr);
}

} // namespace gridcellcontrols
