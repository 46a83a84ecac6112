/*
 * Lets the user pick a chart type and its data, then builds the chart from table fields or from
 * clipboard text. CreationDialog turns presses and double clicks into changes of a
 * ChartCreationChoice, and Check enables OK by what the choice holds. A change of table, source or
 * field scheme empties the targets first, because field numbers have a meaning only within their
 * source. CreateChartFromDialog then hands the finished choice to one of two builders. The table
 * last picked is kept in a static state for the next run.
 */
#include "chart/dialogs/ChartCreationDialog.h"

#include "chart/charts/ChartData.h"
#include "chart/charts/ChartRecord.h"
#include "chart/commands/ChartCreationCommands.h"
#include "chart/commands/ChartFieldCommands.h"
#include "chart/dialogs/ChartDialogCalls.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartTextTable.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbSystem.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <string>
#include <vector>

namespace plotwell {

namespace {

// Also the answer when the dialog cannot be opened, so callers handle both cases alike.
constexpr int16_t kCancelled = 20;
constexpr int16_t kTitleCreation = 24;
constexpr int16_t kListTitleItem = 17;
constexpr int16_t kIncompleteItem = 19;
constexpr int16_t kPlacementInArea = 2;

// The type buttons typeA to typeL: the type, its styles and the scheme of
// the fields it takes (2: X and Y; 3: X and a list of series; 4: X, Y and
// Z; 5: lists of X and Y fields).
struct TypeButton {
    int16_t type;
    // How many style buttons are enabled, counted from stylA.
    int16_t styles;
    int16_t scheme;
    int16_t picture;   // the 'PICT' shown above the button
};
// The rows stand in the order of the letters: TypeChosen indexes them by letter - 'A', and row i
// also supplies the picture of vPict(i + 1). The letter C gives row 2: type 6, one style, scheme
// 2, with picture 14568 in vPict3.
constexpr TypeButton kTypeButtons[] = { { 2, 8, 3, 14556 }, { 4, 3, 3, 14565 }, { 6, 1, 2, 14568 }, { 1, 1, 3, 14550 },
    { 8, 2, 5, 14580 }, { 3, 1, 3, 14564 }, { 100, 2, 4, 14570 }, { 101, 1, 4, 14572 }, { 102, 1, 4, 14573 },
    { 103, 2, 4, 14574 }, { 104, 2, 4, 14576 }, { 105, 2, 4, 14578 } };
constexpr const char* kTypeLetters = "ABCDEFGHIJKL";
constexpr const char* kStyleLetters = "ABCDEFGH";
// The schemes whose data this dialog takes.
bool SchemeOffered(int16_t scheme)
{
    // Buttons of the other schemes are disabled when the dialog is set up, and Check never counts
    // such a scheme as complete.
    return scheme == 2 || scheme == 3;
}

// Field types the field list leaves out: pictures, booleans, BLOBs and
// subtables; the series and Y take numbers only.
constexpr int16_t kLeftOutTypes[] = { 3, 6, 30, 7 };
constexpr int16_t kSeriesTypes[] = { 1, 4, 8, 9 };
// Type 4 is missing here, so such a field can be a series but not the Y of a pie.
constexpr int16_t kPieValueTypes[] = { 1, 8, 9 };

template <size_t N> bool Among(const int16_t (&types)[N], int16_t type)
{
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// The first byte is the length: 3, 'a', 'b', 'c' gives "abc".
std::string PascalText(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The clipboard's text when it is a table of 1 to 32766 columns and 2 to
// 32766 lines (row ends at its end left out); else none.
std::vector<uint8_t> ClipboardChartText()
{
    Handle scrap = TbNewHandle(0);
    if (scrap == nullptr)
        return {};
    std::vector<uint8_t> text;
    const int32_t size = TbGetScrap(scrap, FourCC("TEXT"));
    // The bytes are copied out before the handle is disposed of, and a handle shorter than the
    // reported size is not read.
    if (size > 0 && TbGetHandleSize(scrap) >= size) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(*scrap);
        text.assign(bytes, bytes + size);
    }
    TbDisposeHandle(scrap);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    int32_t columns = 0;
    int32_t rows = 0;
    // The upper limit keeps the column numbers, which start at 1, within int16_t.
    if (!CountTextTable(text.data(), int32_t(text.size()), &columns, &rows) || columns < 1 || columns > 32766
        || rows < 2 || rows > 32766)
        return {};
    return text;
}

// The cells of the text's first line.
std::vector<std::string> FirstLineCells(const std::vector<uint8_t>& text)
{
    // Starting with one cell makes n tabs give n + 1 cells, empty ones included, so a cell's index
    // plus 1 is its column number.
    std::vector<std::string> cells(1);
    for (uint8_t c : text) {
        if (c == '\r' || c == '\n')
            break;
        if (c == '\t')
            cells.emplace_back();
        else if (cells.back().size() < 255)
            cells.back() += char(c);
    }
    return cells;
}

// What is kept between runs.
struct CreationState {
    // Used only when the caller names no default table. A table that has since gone or been hidden
    // does no harm, as FillTables falls back to the first visible one.
    int16_t table = 0;
    int16_t xField = 0;
    int16_t yField = 0;
    int16_t lastType = 2;
};
CreationState sState;

// Keeps the dialog's lists and the choice in step. It holds references to both, so they must
// outlive it. The choice is written while the user works, so after a cancel it may be partly
// filled and only the returned code tells whether it counts.
class CreationDialog {
public:
    CreationDialog(ChartDialog& dialog, ChartCreationChoice& choice) : fDialog(dialog), fChoice(choice) {}

    void FillTables(int16_t wanted)
    {
        int16_t count = 0;
        (void)HostTableCount(&count);   // none: an empty list
        std::vector<std::string> names;
        for (int16_t t = 1; t <= count; ++t) {
            bool visible = false;
            unsigned char name[256] = {};
            if (HostTableName(t, &visible, name) != 0 || !visible)
                continue;
            fTables.push_back(t);
            names.push_back(PascalText(name));
        }
        fDialog.SetLines("vListT", names);
        const auto at = std::find(fTables.begin(), fTables.end(), wanted);
        // List rows count from 1, and hidden tables have no row. With tables 1, 3 and 4 visible
        // and 3 wanted, the index is 1 and row 2 is selected.
        fDialog.DlgSetNumber("vListT", fTables.empty() ? 0 : at != fTables.end() ? int32_t(at - fTables.begin()) + 1 : 1);
        fChoice.table = fTables.empty() ? 0 : at != fTables.end() ? wanted : fTables.front();
        FillFields();
    }

    // Clipboard mode: the fields are the text's columns, named by its first
    // line; the table list is off.
    void ClipboardChosen()
    {
        // Set before FillFields runs, since that flag decides whether columns or table fields are
        // listed.
        fChoice.fromClipboard = fDialog.DlgGetNumber("vClip") != 0 && !fChoice.clipboardText.empty();
        fDialog.DlgEnable("vListT", !fChoice.fromClipboard);
        ClearTargets();
        FillFields();
    }

    // Rebuilds three vectors that run in parallel, one entry for each row of vListF. Every path
    // that adds a row must add to all three, since AssignSelected reads them with the same index.
    void FillFields()
    {
        fFields.clear();
        fTypes.clear();
        fFieldTexts.clear();
        if (fChoice.fromClipboard) {
            const std::vector<std::string> names = FirstLineCells(fChoice.clipboardText);
            for (size_t c = 0; c < names.size(); ++c) {
                fFields.push_back(int16_t(c + 1));
                // A column has no field type; the -1 lets it pass the type checks in
                // AssignSelected.
                fTypes.push_back(-1);
                fFieldTexts.push_back(names[c]);
            }
            fDialog.SetLines("vListF", names);
            fDialog.DlgSetNumber("vListF", 0);
            return;
        }
        int16_t count = 0;
        if (fChoice.table > 0)
            (void)HostFieldCount(fChoice.table, &count);   // none: an empty list
        unsigned char tableName[256] = {};
        bool visible = false;
        if (fChoice.table > 0)
            (void)HostTableName(fChoice.table, &visible, tableName);   // a nameless table shows "[]"
        std::vector<std::string> names;
        for (int16_t f = 1; f <= count; ++f) {
            int16_t type = 0;
            int32_t attribute = 0;
            unsigned char name[256] = {};
            // Skipped fields make rows and field numbers differ: if field 2 of three is left out,
            // row 2 stands for field 3, which fFields records.
            if (HostFieldInfo(fChoice.table, f, &type, &attribute, name, false) != 0 || Among(kLeftOutTypes, type))
                continue;
            fFields.push_back(f);
            fTypes.push_back(type);
            names.push_back(PascalText(name));
            // The list shows the bare field name, while the targets show it with its table in
            // brackets.
            fFieldTexts.push_back("[" + PascalText(tableName) + "]" + PascalText(name));
        }
        fDialog.SetLines("vListF", names);
        fDialog.DlgSetNumber("vListF", 0);
    }

    // Empties the choice and the controls that show it together. Callers change the scheme or
    // source beforehand, so that the Check at the end judges by the new state.
    void ClearTargets()
    {
        fChoice.xField = 0;
        fChoice.yField = 0;
        fChoice.seriesFields.clear();
        fSeriesTexts.clear();
        fDialog.DlgSetText("vXAxis", "");
        fDialog.DlgSetText("vYAxis", "");
        fDialog.SetLines("vListYAxis", {});
        Check();
    }

    // The OK button while the fields the type takes are filled; else the
    // message says what is missing.
    void Check()
    {
        // Removing needs a selected row, so this is worked out again after each reaction, even one
        // that only moves the selection.
        const int32_t selected = fDialog.DlgGetNumber("vListYAxis");
        fDialog.DlgEnable("vDelList", selected > 0 && !fChoice.seriesFields.empty());
        const bool complete = fChoice.xField > 0
            && (fScheme == 2 ? fChoice.yField > 0 : fScheme == 3 && !fChoice.seriesFields.empty());
        fDialog.DlgEnable("vOK", complete);
        if (!complete)
            fDialog.DlgSetText("vMessage", ModuleText(kDialogMessages, kIncompleteItem));
    }

    // The field of the list's row to the next target: X first, then the
    // series (Y for a pie). A field of a type the target does not take
    // sounds the beep and changes nothing.
    void AssignSelected()
    {
        // Row 0 means that nothing is selected, and the double click is then ignored.
        const int32_t row = fDialog.DlgGetNumber("vListF");
        if (row < 1 || row > int32_t(fFields.size()))
            return;
        const int16_t field = fFields[size_t(row - 1)];
        const int16_t type = fTypes[size_t(row - 1)];
        const std::string& text = fFieldTexts[size_t(row - 1)];
        // X takes any listed type and, once set, stays until ClearTargets. Later double clicks
        // replace Y in scheme 2, but add another series in scheme 3.
        if (fChoice.xField == 0) {
            fChoice.xField = field;
            fDialog.DlgSetText("vXAxis", text);
            sState.xField = field;
        } else if (fScheme == 2) {
            if (type >= 0 && !Among(kPieValueTypes, type)) {
                TbSysBeep(1);
                return;
            }
            fChoice.yField = field;
            fDialog.DlgSetText("vYAxis", text);
            sState.yField = field;
        } else {
            if (type >= 0 && !Among(kSeriesTypes, type)) {
                TbSysBeep(1);
                return;
            }
            fChoice.seriesFields.push_back(field);
            fSeriesTexts.push_back(text);
            fDialog.SetLines("vListYAxis", fSeriesTexts);
        }
        Check();
    }

    void DeleteSeries()
    {
        const int32_t row = fDialog.DlgGetNumber("vListYAxis");
        if (row < 1 || row > int32_t(fChoice.seriesFields.size()))
            return;
        // The field numbers and their texts are erased at the same index; otherwise the list would
        // show a name that belongs to another field.
        fChoice.seriesFields.erase(fChoice.seriesFields.begin() + (row - 1));
        fSeriesTexts.erase(fSeriesTexts.begin() + (row - 1));
        fDialog.SetLines("vListYAxis", fSeriesTexts);
        // With no row selected, the Check below turns the delete button off again.
        fDialog.DlgSetNumber("vListYAxis", 0);
        Check();
    }

    void TypeChosen(char letter)
    {
        const TypeButton& button = kTypeButtons[letter - 'A'];
        SetRadios(fDialog, "type", kTypeLetters, letter);
        // Pressing the current type again must not disturb the style or the targets.
        if (button.type == fChoice.type)
            return;
        fChoice.type = button.type;
        sState.lastType = button.type;
        fStyles = button.styles;
        // Style 5 of typeA does not exist for typeB, which has 3, so the style goes back to 1;
        // style 3 would be kept.
        if (fChoice.style > fStyles) {
            fChoice.style = 1;
            SetRadios(fDialog, "styl", kStyleLetters, 'A');
        }
        for (int16_t s = 0; s < 8; ++s) {
            const std::string name = std::string("styl") + kStyleLetters[s];
            fDialog.DlgEnable(name.c_str(), s < fStyles);
        }
        // Going from typeA to typeB keeps the assigned fields, as both use scheme 3. Going on to
        // typeC changes to scheme 2 and empties them.
        if (button.scheme != fScheme) {
            fScheme = button.scheme;
            ClearTargets();
            FillFields();
        }
    }

    void StyleChosen(char letter)
    {
        fChoice.style = int16_t(letter - 'A' + 1);
        SetRadios(fDialog, "styl", kStyleLetters, letter);
    }

    void TableChosen()
    {
        const int32_t row = fDialog.DlgGetNumber("vListT");
        // Choosing the current table again returns here, so the fields already assigned are kept.
        if (row < 1 || row > int32_t(fTables.size()) || fTables[size_t(row - 1)] == fChoice.table)
            return;
        fChoice.table = fTables[size_t(row - 1)];
        sState.table = fChoice.table;
        ClearTargets();
        FillFields();
    }

    int16_t Scheme() const { return fScheme; }

private:
    ChartDialog& fDialog;
    ChartCreationChoice& fChoice;
    // The table number behind each row of vListT.
    std::vector<int16_t> fTables;
    std::vector<int16_t> fFields;
    std::vector<int16_t> fTypes;
    std::vector<std::string> fFieldTexts;
    std::vector<std::string> fSeriesTexts;
    // This and the style count match typeA, the type a new choice starts with. TypeChosen returns
    // early while the type is unchanged, so it would not set them for that first type.
    int16_t fScheme = 3;
    int16_t fStyles = 8;
};

} // namespace

int16_t RunChartCreationDialog(ChartArea&, int16_t defaultTable, ChartCreationChoice* choice)
{
    *choice = ChartCreationChoice();
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_GraphCreation", ModuleText(kDialogTitles, kTitleCreation)))
        return kCancelled;
    CreationDialog creation(dialog, *choice);
    // The clipboard's text is offered when it is a table.
    choice->clipboardText = ClipboardChartText();
    dialog.DlgSetNumber("vClip", 0);
    dialog.DlgEnable("vClip", !choice->clipboardText.empty());
    // The caller's table wins over the one remembered from an earlier run.
    creation.FillTables(defaultTable > 0 ? defaultTable : sState.table);
    dialog.DlgSetText("vListTitle", ModuleText(kDialogMessages, kListTitleItem));
    creation.ClearTargets();
    SetRadios(dialog, "type", kTypeLetters, 'A');
    SetRadios(dialog, "styl", kStyleLetters, 'A');
    for (size_t i = 0; i < std::size(kTypeButtons); ++i) {
        const std::string name = std::string("type") + kTypeLetters[i];
        // RunUntilDone ignores presses on disabled radio buttons, which keeps TypeChosen to the
        // offered schemes.
        dialog.DlgEnable(name.c_str(), SchemeOffered(kTypeButtons[i].scheme));
        dialog.DlgSetPicture(("vPict" + std::to_string(i + 1)).c_str(), kTypeButtons[i].picture);
    }
    dialog.DlgSetNumber("vGCat", 1);
    dialog.DlgSetNumber("vGSer", 1);
    // Assigning a field takes a double click, which arrives through a route of its own and not as
    // a hit in the loop below.
    dialog.SetDoubleClickReaction([&](const std::string& name) {
        if (name == "vListF")
            creation.AssignSelected();
    });
    // vClip is listed as a check box, so its value has already been flipped when ClipboardChosen
    // reads it.
    const bool accepted = RunUntilDone(dialog, { "vGCat", "vGSer", "vClip" }, { "type", "styl" }, [&](const std::string& hit) {
        if (const char letter = RadioHit(hit, "type", kTypeLetters); letter != 0)
            creation.TypeChosen(letter);
        else if (const char style = RadioHit(hit, "styl", kStyleLetters); style != 0)
            creation.StyleChosen(style);
        else if (hit == "vListT")
            creation.TableChosen();
        else if (hit == "vClip")
            creation.ClipboardChosen();
        else if (hit == "vDelList")
            creation.DeleteSeries();
        creation.Check();
    });
    // The two grouping boxes have no reaction of their own and are read once here, while the
    // dialog object still exists.
    choice->groupCategories = dialog.DlgGetNumber("vGCat") != 0;
    choice->groupSeries = dialog.DlgGetNumber("vGSer") != 0;
    return accepted ? int16_t(0) : kCancelled;
}

// Reads the whole text into temporary tables, picks the wanted columns out of them into new ones,
// frees the temporary tables and inserts the chart. The first error stops the further building
// steps but still passes through the clean-up.
int16_t ChartFromTextColumns(ChartArea& area, uint8_t type, bool combine, const std::vector<uint8_t>& text,
    int16_t categoryColumn, const std::vector<int16_t>& valueColumns, int32_t* result)
{
    if (result != nullptr)
        *result = kChartNoObject;
    Handle all = nullptr;
    Handle firstColumn = nullptr;
    Handle allNames = nullptr;
    int16_t err = ReadTextTableAsSeries(text.data(), int32_t(text.size()), &all, &firstColumn, &allNames);
    if (err != 0)
        return err;
    // Column 1 holds the labels; every other column is series n - 1.
    const int16_t count = SeriesCount(all);
    // With 3 series, columns 2 to 4 give series 1 to 3, while columns 1 and 5 give null.
    const auto column = [&](int16_t c) { return c >= 2 && c <= count + 1 ? SeriesAt(all, int16_t(c - 1)) : nullptr; };
    Handle categories = nullptr;
    Handle names = nullptr;
    Handle series = nullptr;
    if (categoryColumn == 1) {
        categories = firstColumn;
        // Cleared because the array now belongs to the chart; the clean-up below would otherwise
        // free it.
        firstColumn = nullptr;
    } else if (column(categoryColumn) != nullptr) {
        // A copy is needed, since the series table that owns these values is disposed of before
        // the chart is inserted.
        err = CopyValueArray(column(categoryColumn)->values, &categories);
    } else {
        err = kChartErrTextTable;
    }
    for (int16_t c : valueColumns)
        if (err == 0 && column(c) == nullptr)
            err = kChartErrTextSeries;   // the labels' column, or none
    if (err == 0 && valueColumns.empty())
        err = kChartErrTextTable;
    const auto* header = err == 0 ? reinterpret_cast<const ValueArrayHeader*>(*allNames) : nullptr;
    if (err == 0)
        err = NewValueArray(int16_t(header->type == kValueString ? header->size - 1 : 0), header->type,
            int32_t(valueColumns.size()), &names);
    if (err == 0)
        err = NewSeriesTable(int16_t(valueColumns.size()), &series);
    // The new series follow the order of the request. For value columns 4 and 2, series 1 takes
    // name 3 and the values of column 4, and series 2 takes name 1 and the values of column 2.
    for (size_t i = 0; i < valueColumns.size() && err == 0; ++i) {
        const int16_t c = valueColumns[i];
        SetValueCell(names, int32_t(i + 1), ValueElement(allNames, c - 1));
        SetSeriesSource(series, int16_t(i + 1), c);
        err = CopyValueArray(column(c)->values, &SeriesAt(series, int16_t(i + 1))->values);
    }
    DisposeSeriesTable(&all);
    DisposeValueArray(&firstColumn);
    DisposeValueArray(&allNames);
    if (err != 0) {
        DisposeSeriesTable(&series);
        DisposeValueArray(&categories);
        DisposeValueArray(&names);
        return err;
    }
    // On this path nothing here frees the three handles any more, whatever the insertion returns.
    return InsertChart(area, type, kPlacementInArea, combine, false, ChartSource(), categories, names, series, result);
}

int16_t CreateChartFromDialog(ChartArea& area)
{
    ChartCreationChoice choice;
    const int16_t err = RunChartCreationDialog(area, area.tableNumber, &choice);
    if (err != 0)
        return err;
    // A pie has one value field, held apart from the series list, so it is wrapped to give both
    // builders the same kind of argument.
    const std::vector<int16_t> values = choice.type == kChartPie ? std::vector<int16_t>{ choice.yField } : choice.seriesFields;
    int32_t object = 0;
    if (choice.fromClipboard)
        return ChartFromTextColumns(area, uint8_t(choice.type), choice.groupCategories, choice.clipboardText,
            choice.xField, values, &object);
    return ChartFromTableFields(
        area, uint8_t(choice.type), kPlacementInArea, choice.groupCategories, choice.table, choice.xField, values, &object);
}

int16_t CmdCreateChartByDialog(ChartArea* area, int32_t* result, void**)
{
    constexpr int32_t kStackNeeded = 18000;
    constexpr int16_t kLowStack = -9996;
    const int16_t stack = HostStackCheck(kStackNeeded);
    // A host that does not serve the stack check counts as having enough room; any other answer
    // than 0 refuses before the dialog opens.
    const int16_t err = stack != 0 && stack != kHostNotServed ? kLowStack : CreateChartFromDialog(*area);
    if (result != nullptr)
        *result = err;
    return 0;
}

} // namespace plotwell
