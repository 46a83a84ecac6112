// The list box commands: they change and read the list boxes of the form
// the calling method runs in: their columns (insert, delete, count, the
// arrays and variables behind them, widths), their rows (insert, delete,
// count, select, sort, height), their grid lines, cell positions and a few
// display properties; and the cell being edited in a list. Each command
// takes an object argument as the form-object commands do ("*" and a name
// pattern, or the variable a list box shows); commands that change a list
// box change every list box that matches, commands that read one read the
// first. The form runtime sits beside the command library: the commands
// reach it through ListBoxDelegate, which the composition root fills.
// Without a form nothing is done and numbers read as 0. One thread.
#pragma once

#include "language/commands/FormObjectCommands.h"

#include <cstdint>
#include <string>
#include <vector>

// A variable a list box column or header shows.
struct ListBoxVariable {
    // Pascal name, at most 31 characters; empty: none.
    unsigned char name[32] = {};
    // 0 local, 1 process, 2 interprocess.
    uint8_t scope = 1;
};

// What one column of a list box is: the answer of kGetArrays.
struct ListBoxColumnInfo {
    std::string columnName;
    std::string headerName;
    ListBoxVariable column;
    ListBoxVariable header;
    bool visible = true;
};

enum class ListBoxOperation : uint8_t {
    kInsertColumn,     // values[0] position; texts: column name, header name;
                       // variables: column, header
    kDeleteColumns,    // values[0] position, values[1] count
    kColumnCount,      // reply values[0]
    kGetArrays,        // reply columns
    kSetColumnWidth,   // values[0]
    kColumnWidth,      // reply values[0]: the first column's
    kSetRowHeight,     // values[0]
    kRowHeight,        // reply values[0]
    kSetGridLines,     // values[0] horizontal, values[1] vertical (0 or 1)
    kSetGridColor,     // values[0] 0x00RRGGBB; values[1], values[2]: which lines
    kFirstCell,        // reply values[0] column, values[1] row: the first cell in view
    kLastCell,         // reply values[0] column, values[1] row: the last cell in view
    kSelectRow,        // values[0] row (0: every row), values[1] 0 replace, 1 add, 2 remove
    kInsertRow,        // values[0] row
    kDeleteRow,        // values[0] row
    kRowCount,         // reply values[0]
    kSort,             // columns, directions (1 ascending, 2 descending)
    kProperty,         // values[0] selector; reply values[0]
    kCurrentCell,      // reply values[0] column, values[1] row; variable: the column's
};

struct ListBoxRequest {
    ListBoxOperation operation = ListBoxOperation::kColumnCount;
    int32_t values[3] = {};
    std::string texts[2];
    ListBoxVariable variables[2];
    std::vector<int32_t> columns;
    std::vector<int32_t> directions;
};

struct ListBoxReply {
    // The number of list boxes the target matched.
    int32_t matched = 0;
    int32_t values[2] = {};
    std::vector<ListBoxColumnInfo> columns;
    ListBoxVariable variable;
};

// The cell being edited in a list (the answer of EditedListCell).
struct EditedListCell {
    // The source of the edited cell: a variable (its name), a list box
    // (its name, as a variable), or a field.
    enum class Kind : uint8_t { kNone, kVariable, kField };
    Kind kind = Kind::kNone;
    ListBoxVariable variable;
    int16_t table = 0;
    int16_t field = 0;
    int32_t row = 0;
    int32_t column = 0;
};

// What the list box commands ask of the form runtime.
class ListBoxDelegate {
public:
    virtual ~ListBoxDelegate() = default;
    // Carries the operation out on the list boxes of the form (formContext:
    // the calling method's form, null when it runs outside one) that the
    // target matches. False when there is no form.
    virtual bool Apply(void* formContext, const FormObjectTarget& target, const ListBoxRequest& request,
        ListBoxReply* reply) = 0;
    // The cell being edited in a list of the form; false when none is.
    virtual bool GetEditedListCell(void* formContext, EditedListCell* cell) = 0;
};
// A program without forms: there is never a form.
class NullListBoxDelegate final : public ListBoxDelegate {
public:
    bool Apply(void*, const FormObjectTarget&, const ListBoxRequest&, ListBoxReply*) override { return false; }
    bool GetEditedListCell(void*, EditedListCell*) override { return false; }
};
void SetListBoxDelegate(ListBoxDelegate& delegate);
void ResetListBoxDelegate();

void RegisterListBoxCommands();
