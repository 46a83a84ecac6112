// Query by example.
#include "user/QueryByExample.h"

#include "user/EditorDialogSupport.h"
#include "user/QueryEditor.h"

#include "app/shell/Diagnostics.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogAlerts.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogVariables.h"

#include "forms/runtime/InputFormRunner.h"

#include "db/DatabaseClientHooks.h"
#include "db/TableState.h"

#include "structure/OpenStructure.h"

#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int16_t kRowsPerPage = 7;
constexpr int16_t kWindowWidth = 490;
constexpr int16_t kWindowHeight = 290;
constexpr uint8_t kReturnCharacter = 13;
constexpr uint8_t kTabCharacter = 9;

// The window's texts: item 4 the alert for a table with no field to show.
constexpr int16_t kExampleTexts = 27;
constexpr int16_t kNoFieldItem = 4;

// Builds the names of the form's repeated objects: "qbeValue" and 3 give "qbeValue3". Rows count
// from 1.
std::string Numbered(const char* name, int16_t row)
{
    return name + std::to_string(row);
}

struct ExampleRow {
    int16_t field = 0;
    // The field's type, used unchanged as the query kind when the example is read.
    uint8_t kind = 0;
    std::string name;
    // The example as typed. It lives here, not in the form, so it survives a change of page.
    std::string typed;
};

// The fields a query by example shows, in field order.
std::vector<ExampleRow> ExampleRows(int16_t table)
{
    std::vector<ExampleRow> rows;
    const VStructure* structure = OpenStructure();
    // No open structure or a bad table gives an empty list, which QueryByExampleWindow answers
    // with its alert.
    if (structure == nullptr || !structure->IsValidTable(table))
        return rows;
    const VTableDef* definition = structure->TableDef(table);
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        const uint8_t type = definition->FieldType(field);
        if (type != kQueryKindAlpha && type != kQueryKindReal && type != kQueryKindDate && type != kQueryKindInteger
            && type != kQueryKindLongint && type != kQueryKindTime)
            continue;
        const uint8_t flags = definition->FieldFlags(field);
        if ((flags & (kFieldInvisible | kFieldNotSearched)) != 0
            || (flags & kFieldMarked) == 0)
            continue;
        unsigned char name[32] = {};
        definition->FieldName(field, name);
        rows.push_back(ExampleRow{field, type, PascalText(name), {}});
    }
    return rows;
}

// One set of seven name and value boxes serves every page: ShowPage fills the boxes from fRows and
// TakeTexts copies them back. TakeTexts therefore has to run before fPage changes, or the texts
// would land in another page's rows. fRows must not be empty, since page 0 is shown and its first
// row focused without a check.
class AExampleWindow final : public ADialKQ, private DialogEventHandler {
public:
    AExampleWindow(int16_t table, std::vector<ExampleRow> rows)
        : ADialKQ(kQueryByExampleFormName), fTable(table), fRows(std::move(rows))
    {
    }
    const QueryLines& Query() const { return fQuery; }

protected:
    void BeforeOpen() override
    {
        // The structure is used without a null check: the window is built only after ExampleRows
        // has found rows, which takes an open structure and a valid table.
        const VStructure* structure = OpenStructure();
        unsigned char name[32] = {};
        structure->TableName(fTable, name);
        SetDialogText(Record(), "qbeTable", PascalText(name));
    }
    // Centred across the screen, a little below its middle.
    void GetWindowRect(Rect* out) override
    {
        int16_t width = 0;
        int16_t height = 0;
        TbGetScreenSize(&width, &height);
        // On a screen 640 wide and 480 high this gives left 75 and top 105. A screen smaller than
        // the window gives 0, not a negative edge.
        const auto left = int16_t(std::max(0, (width - kWindowWidth) / 2));
        const auto top = int16_t(std::max(0, (height - 310) / 2 + 20));
        *out = Rect{top, left, int16_t(top + kWindowHeight), int16_t(left + kWindowWidth)};
    }
    void AfterOpen() override
    {
        // Has the record send its keys to DialogKey below.
        Record()->handler = this;
        ShowPage(0, 1);
    }
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override
    {
        // Comes first, while fPage still names the page whose boxes are on screen; the page change
        // and the check of all rows below both read fRows.
        TakeTexts();
        if (cancelled)
            return 0;
        if (DialogItemIs(name, "bNextPage") || DialogItemIs(name, "bPrevPage")) {
            *finished = false;
            const int16_t page = int16_t(fPage + (DialogItemIs(name, "bNextPage") ? 1 : -1));
            // A page outside the range is ignored, whatever state the buttons are in.
            if (page >= 0 && page < Pages())
                ShowPage(page, 1);
            return 0;
        }
        if (!DialogItemIs(name, "bOK"))
            return 0;
        // Every example must read in its field's kind; a refused one is
        // named and the window stays.
        fQuery = QueryLines{};
        // Rows of all pages are read, not only those on screen. An empty example that gives no
        // line is skipped, so leaving every box empty makes an empty query and still returns 1.
        for (const ExampleRow& row : fRows) {
            QueryLine line;
            if (ExampleQueryLine(row.field, row.kind, row.typed, /*prefixes=*/false, &line)) {
                fQuery.lines.push_back(line);
                fQuery.companions.emplace_back();
            } else if (!row.typed.empty()) {
                ReportLine("the example for " + row.name + " is refused: \"" + row.typed + "\"");
                *finished = false;
                return 0;
            }
        }
        return 1;
    }

private:
    bool DialogKey(DialogRecord* record, uint8_t character, uint8_t, uint16_t) override
    {
        // Return and Tab go to the next row, from the page's last row to
        // its first.
        if (character != kReturnCharacter && character != kTabCharacter)
            return false;
        TakeTexts();
        const std::string entry = DialogEntryVariable(record);
        int16_t row = 0;
        for (int16_t r = 1; r <= kRowsPerPage; ++r)
            if (entry == Numbered("qbeValue", r))
                row = r;
        // With three rows shown, row 1 leads to 2 and row 3 back to 1. An entry in none of the
        // value boxes leaves row at 0, which also leads to row 1.
        const int16_t shown = RowsShown();
        (void)FocusDialogObject(record, Numbered("qbeValue", row >= 1 && row < shown ? int16_t(row + 1) : int16_t(1)));   // a page always shows its first row
        RedrawDialog(record);
        return true;
    }

    // Rounds up: 7 rows make one page, 8 make two, 15 make three.
    int16_t Pages() const { return int16_t((fRows.size() + kRowsPerPage - 1) / kRowsPerPage); }
    int16_t RowsShown() const
    {
        // With 15 rows, page 2 has 15 - 14 = 1 row left. The subtraction is unsigned, so fPage
        // must stay below Pages().
        const size_t left = fRows.size() - size_t(fPage) * kRowsPerPage;
        return int16_t(left < size_t(kRowsPerPage) ? left : size_t(kRowsPerPage));
    }
    // The page's typed examples go back to their rows.
    void TakeTexts()
    {
        // Box r of page p belongs to fRows[p * 7 + r - 1]: box 3 on page 1 is index 9. Only the
        // boxes in use are read, which keeps the index inside fRows.
        for (int16_t r = 1; r <= RowsShown(); ++r)
            fRows[size_t(fPage) * kRowsPerPage + size_t(r - 1)].typed = GetDialogText(Record(), Numbered("qbeValue", r));
    }
    void ShowPage(int16_t page, int16_t active)
    {
        DialogRecord* record = Record();
        // Has to be set before RowsShown, which counts from fPage.
        fPage = page;
        const int16_t shown = RowsShown();
        // Goes through all seven boxes, so that those past the last row are emptied and hidden and
        // keep nothing of the page before.
        for (int16_t r = 1; r <= kRowsPerPage; ++r) {
            const bool used = r <= shown;
            const ExampleRow* row = used ? &fRows[size_t(page) * kRowsPerPage + size_t(r - 1)] : nullptr;
            SetDialogText(record, Numbered("qbeName", r), row != nullptr ? row->name : "");
            SetDialogText(record, Numbered("qbeValue", r), row != nullptr ? row->typed : "");
            (void)ShowDialogObjects(record, Numbered("qbeName", r), false, used);   // the count changed is not needed
            (void)ShowDialogObjects(record, Numbered("qbeValue", r), false, used);   // the count changed is not needed
        }
        (void)EnableDialogObject(record, "bNextPage", page + 1 < Pages());   // false only when the state stays
        (void)EnableDialogObject(record, "bPrevPage", page > 0);             // false only when the state stays
        (void)FocusDialogObject(record, Numbered("qbeValue", active));       // a page always shows its first row
        RedrawDialog(record);
    }

    int16_t fTable = 0;
    std::vector<ExampleRow> fRows;
    int16_t fPage = 0;
    QueryLines fQuery;
};

// Writes the result both to the process's state and to the OK variable, so that the two agree.
void SetOK(int16_t ok)
{
    CurrentDatabaseProcess().okStatus = ok;
    DbUpdateOKVariable(ok);
}

} // namespace

bool QueryByExampleWindow(int16_t table)
{
    // The rows are collected before any window exists, as an empty list must end in the alert and
    // OK 0.
    std::vector<ExampleRow> rows = ExampleRows(table);
    if (rows.empty()) {
        ShowAttentionAlert(StringListText(kExampleTexts, kNoFieldItem, "The table has no field to query by example."));
        SetOK(0);
        return false;
    }
    AExampleWindow window(table, std::move(rows));
    if (window.Run() == 0) {
        SetOK(0);
        return false;
    }
    // The query is the table's last: the editor shows its lines next.
    QueryMemory& memory = SessionQueryMemory(table);
    memory.query = window.Query();
    // A count below zero marks lines that have already run: three lines are kept as -3, and
    // RunQueryEditor then opens its editor on them. A positive count would make it run them at
    // once. An empty query gives 0, and the editor starts blank.
    memory.count = int16_t(-int16_t(memory.query.lines.size()));
    (void)RunQueryLines(table, window.Query(), /*withinSelection=*/false);   // the outcome is in OK
    return true;
}

// Walks the table's fields in order and looks each up in the entries, so the order of typing does
// not matter. When an example is refused, the lines made before it remain in *query; the next call
// clears them.
bool ExampleQueryLinesOf(int16_t table, const ExampleEntries& entries, QueryLines* query, std::string* refused)
{
    *query = QueryLines{};
    refused->clear();
    const VStructure* structure = OpenStructure();
    // Without a valid table there is nothing to refuse: the result is true with no lines.
    if (structure == nullptr || !structure->IsValidTable(table))
        return true;
    const VTableDef* definition = structure->TableDef(table);
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        const uint8_t type = definition->FieldType(field);
        QueryLine line;
        if (type == kQueryKindBoolean) {
            // Being in the map is what counts as set. A boolean field that is absent adds no line,
            // which differs from asking for false.
            const auto set = entries.booleans.find(field);
            if (set == entries.booleans.end())
                continue;
            line.field = field;
            line.kind = kQueryKindBoolean;
            line.comparator = kQueryEqual;
            line.value.given = true;
            // Only 1 stands for true; any other stored number is taken as false.
            line.value.word = set->second == 1 ? int16_t(1) : int16_t(0);
            line.conjunction = query->lines.empty() ? kQueryNoConjunction : kQueryConjunctionAnd;
        } else {
            const auto typed = entries.texts.find(field);
            if (typed == entries.texts.end() || typed->second.empty())
                continue;
            // Text fields are accepted here, though ExampleRows leaves them out of the window. An
            // example typed for a kind not listed is refused, not skipped.
            const bool readable = type == kQueryKindAlpha || type == kQueryKindText || type == kQueryKindReal
                || type == kQueryKindDate || type == kQueryKindInteger || type == kQueryKindLongint
                || type == kQueryKindTime;
            if (!readable || !ExampleQueryLine(field, type, typed->second, /*prefixes=*/true, &line)) {
                unsigned char name[32] = {};
                definition->FieldName(field, name);
                *refused = "the example for " + PascalText(name) + " is refused: \"" + typed->second + "\"";
                return false;
            }
        }
        query->lines.push_back(line);
        // One companion for each line: the editor inserts and erases in both vectors at the same
        // index.
        query->companions.emplace_back();
    }
    return true;
}

bool ExampleFormQuery(int16_t table, uint8_t option, QueryLines* query)
{
    *query = QueryLines{};
    // Declared outside the loop so that a refused round hands its entries to the next showing of
    // the form.
    ExampleEntries entries;
    for (;;) {
        // Starts false in each round, so an acceptance from the round before cannot count again.
        bool accepted = false;
        if (RunExampleForm(table, option, &entries, &accepted) != 0 || !accepted)
            return false;
        std::string refused;
        if (ExampleQueryLinesOf(table, entries, query, &refused))
            return true;
        // The field is named and the form shown again with what was typed.
        ReportLine(refused);
        ShowAttentionAlert(refused);
    }
}
