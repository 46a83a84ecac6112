// The list box commands.
#include "language/commands/ListBoxCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>

namespace {

NullListBoxDelegate sNullDelegate;
ListBoxDelegate* sDelegate = &sNullDelegate;

const bool kListBoxSlotListed = (RegisterDelegateSlot("ListBoxDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

// The commands' numbers.
constexpr int16_t kCmdEditedListCell = 607;
constexpr int16_t kCmdEditedListRow = 608;
constexpr int16_t kCmdInsertColumn = 829;
constexpr int16_t kCmdDeleteColumns = 830;
constexpr int16_t kCmdColumnCount = 831;
constexpr int16_t kCmdGetArrays = 832;
constexpr int16_t kCmdSetColumnWidth = 833;
constexpr int16_t kCmdColumnWidth = 834;
constexpr int16_t kCmdSetRowHeight = 835;
constexpr int16_t kCmdRowHeight = 836;
constexpr int16_t kCmdCellPosition = 837;
constexpr int16_t kCmdSetGridLines = 841;
constexpr int16_t kCmdSetGridColor = 842;
constexpr int16_t kCmdFirstCell = 844;
constexpr int16_t kCmdSelectRow = 912;
constexpr int16_t kCmdInsertRow = 913;
constexpr int16_t kCmdDeleteRow = 914;
constexpr int16_t kCmdRowCount = 915;
constexpr int16_t kCmdSortListBox = 916;
constexpr int16_t kCmdProperty = 917;
constexpr int16_t kCmdCurrentCell = 971;

// The sort markers: "<" descending, ">" ascending.
constexpr int32_t kOperatorLess = 4;
constexpr int32_t kOperatorGreater = 5;
// The names of columns and headers that Get list box arrays hands out.
constexpr int32_t kArrayNameLength = 32;

bool Apply(const CommandFrame* frame, const FormObjectTarget& target, const ListBoxRequest& request,
    ListBoxReply* reply)
{
    void* form = frame->callFrame != nullptr ? frame->callFrame->formContext : nullptr;
    return sDelegate->Apply(form, target, request, reply);
}

bool BooleanArgument(const CommandFrame* frame, int16_t n)
{
    const ValueCell* cell = ArgValue(frame, n);
    if (cell == nullptr)
        return false;
    if (CellType(cell) == kCellBoolean)
        return cell->bytes[kCellValueOffset] != 0;
    return GetArgLong(frame, n) != 0;
}

// The variable argument n names (error 30 when it is no variable).
bool VariableArgument(const CommandFrame* frame, int16_t n, ListBoxVariable* out)
{
    *out = ListBoxVariable{};
    const uint8_t* record = ArgRecord(frame, n);
    if (record == nullptr || !IsReferenceArg(record) || record[kArgTokenKindOffset] != kTargetVariable) {
        RaiseCommandError(kErrArgNotAVariable);
        return false;
    }
    const uint8_t length = std::min<uint8_t>(record[kArgVariableNameOffset], 31);
    out->name[0] = length;
    std::memcpy(out->name + 1, record + kArgVariableNameOffset + 1, length);
    out->scope = record[kArgVariableKindOffset];
    return true;
}

// A Pointer value to the variable (a local one of the running call); the
// nil pointer for an empty name.
void PointerToVariable(const ListBoxVariable& variable, ValueCell* cell)
{
    PointerRecord record;
    if (variable.name[0] != 0) {
        VarRef reference;
        MakeVarRef(variable.name, variable.scope, kNoIndex,
            variable.scope == kLocalVariableKind ? CurrentLocalsKey() : 0, &reference);
        VariableTargetFromRef(reference, &record);
    }
    MakePointerCell(record, cell);
}

// Stores the value into element i of the array (element numbers from 1).
bool StoreElement(ValueCell* array, int32_t i, const ValueCell* value)
{
    ProcessVariables* state = CurrentProcessVariables();
    const int32_t savedIndex = state->currentIndex;
    const int32_t savedElement = state->currentElement;
    state->currentIndex = i;
    state->currentElement = -1;
    const bool stored = ArrayElementAssign(array, value);
    state->currentIndex = savedIndex;
    state->currentElement = savedElement;
    return stored;
}

// The object argument at 1; *next is the argument after it.
bool TargetFirst(const CommandFrame* frame, FormObjectTarget* target, int16_t* next)
{
    *next = 1;
    return ParseObjectArgument(frame, next, target);
}

ListBoxRequest Request(ListBoxOperation operation)
{
    ListBoxRequest request;
    request.operation = operation;
    return request;
}

// --- the handlers ---

// Insert list box column (object; position; column name; column variable;
// header name; header variable).
void CmdInsertColumn(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    ListBoxRequest request = Request(ListBoxOperation::kInsertColumn);
    request.values[0] = GetArgLong(frame, next);
    request.texts[0] = ArgPStringText(frame, int16_t(next + 1));
    if (!VariableArgument(frame, int16_t(next + 2), &request.variables[0]))
        return;
    request.texts[1] = ArgPStringText(frame, int16_t(next + 3));
    if (!VariableArgument(frame, int16_t(next + 4), &request.variables[1]) || LastLanguageError != 0)
        return;
    ListBoxReply reply;
    (void)Apply(frame, target, request, &reply);   // without a form nothing changes
}

// Delete list box columns (object; position {; count}): one without a count.
void CmdDeleteColumns(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    ListBoxRequest request = Request(ListBoxOperation::kDeleteColumns);
    request.values[0] = GetArgLong(frame, next);
    request.values[1] = 1;
    (void)GetOptionalArgLong(frame, int16_t(next + 1), &request.values[1]);   // absent: the default stays
    if (LastLanguageError != 0)
        return;
    ListBoxReply reply;
    (void)Apply(frame, target, request, &reply);   // without a form nothing changes
}

// The commands that take one number after the object.
void CmdSetNumber(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    ListBoxRequest request;
    switch (frame->commandNumber) {
    case kCmdSetColumnWidth:
        request.operation = ListBoxOperation::kSetColumnWidth;
        break;
    case kCmdSetRowHeight:
        request.operation = ListBoxOperation::kSetRowHeight;
        break;
    case kCmdInsertRow:
        request.operation = ListBoxOperation::kInsertRow;
        break;
    default:
        request.operation = ListBoxOperation::kDeleteRow;
        break;
    }
    request.values[0] = GetArgLong(frame, next);
    if (LastLanguageError != 0)
        return;
    if (request.operation == ListBoxOperation::kInsertRow) {
        // A negative row inserts nothing; row 0 inserts before the first.
        if (request.values[0] < 0)
            return;
        request.values[0] = std::max(request.values[0], 1);
    }
    ListBoxReply reply;
    (void)Apply(frame, target, request, &reply);   // without a form nothing changes
}

// The commands whose result is a number of the first list box (0 when none).
void CmdNumber(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    ListBoxRequest request;
    switch (frame->commandNumber) {
    case kCmdColumnCount:
        request.operation = ListBoxOperation::kColumnCount;
        break;
    case kCmdColumnWidth:
        request.operation = ListBoxOperation::kColumnWidth;
        break;
    case kCmdRowHeight:
        request.operation = ListBoxOperation::kRowHeight;
        break;
    case kCmdRowCount:
        request.operation = ListBoxOperation::kRowCount;
        break;
    default:
        request.operation = ListBoxOperation::kProperty;
        request.values[0] = GetArgLong(frame, next);
        if (LastLanguageError != 0)
            return;
        break;
    }
    ListBoxReply reply;
    const bool done = Apply(frame, target, request, &reply) && reply.matched > 0;
    SetResultLong(frame, done ? reply.values[0] : 0);
}

// Get list box arrays (object; column names; header names; column
// variables; header variables; visibility; a sixth array): each variable
// becomes an array of its kind with one element per column.
void CmdGetArrays(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    // Every argument must be a variable before anything is written.
    for (int16_t i = 0; i < 6; ++i) {
        ListBoxVariable variable;
        if (!VariableArgument(frame, int16_t(next + i), &variable)) {
            SetOKStatus(0);
            return;
        }
    }
    ListBoxReply reply;
    (void)Apply(frame, target, Request(ListBoxOperation::kGetArrays), &reply);   // without a form nothing changes
    const int32_t count = int32_t(reply.columns.size());
    const uint8_t kinds[6] = {kCellStringArray, kCellStringArray, kCellPointerArray, kCellPointerArray,
        kCellBooleanArray, kCellPointerArray};
    for (int16_t i = 0; i < 6; ++i) {
        ValueCell array;
        ResetCell(&array);
        if (!DeclareArrayVariable(&array, kinds[i], count, /*silent=*/false,
                kinds[i] == kCellStringArray ? kArrayNameLength : 0, /*force=*/true)) {
            SetOKStatus(0);
            return;
        }
        for (int32_t c = 1; c <= count; ++c) {
            const ListBoxColumnInfo& column = reply.columns[size_t(c - 1)];
            ValueCell value;
            ResetCell(&value);
            switch (i) {
            case 0:
            case 1: {
                const std::string& text = i == 0 ? column.columnName : column.headerName;
                unsigned char name[256];
                name[0] = uint8_t(std::min<size_t>(text.size(), kArrayNameLength - 1));
                std::memcpy(name + 1, text.data(), name[0]);
                PStringToTextValue(name, &value);
                break;
            }
            case 2:
                PointerToVariable(column.column, &value);
                break;
            case 3:
                PointerToVariable(column.header, &value);
                break;
            case 4:
                SetCellType(&value, kCellBoolean);
                value.bytes[kCellValueOffset] = column.visible ? 1 : 0;
                break;
            default:
                // The columns here hold no third variable: a pointer to
                // nothing.
                PointerToVariable(ListBoxVariable{}, &value);
                break;
            }
            const bool stored = StoreElement(&array, c, &value);
            ClearValue(&value);
            if (!stored) {
                ClearValue(&array);
                SetOKStatus(0);
                return;
            }
        }
        WriteVarArgCell(frame, int16_t(next + i), &array);
        if (LastLanguageError != 0) {
            SetOKStatus(0);
            return;
        }
    }
    SetOKStatus(1);
}

// Set list box grid (object; horizontal lines; vertical lines).
void CmdSetGridLines(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    ListBoxRequest request = Request(ListBoxOperation::kSetGridLines);
    request.values[0] = BooleanArgument(frame, next) ? 1 : 0;
    request.values[1] = BooleanArgument(frame, int16_t(next + 1)) ? 1 : 0;
    if (LastLanguageError != 0)
        return;
    ListBoxReply reply;
    (void)Apply(frame, target, request, &reply);   // without a form nothing changes
}

// Set list box grid color (object; colour; horizontal; vertical): the
// colour (0x00RRGGBB) of the lines whose flag is set.
void CmdSetGridColor(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    ListBoxRequest request = Request(ListBoxOperation::kSetGridColor);
    request.values[0] = GetArgLong(frame, next) & 0xFFFFFF;
    request.values[1] = BooleanArgument(frame, int16_t(next + 1)) ? 1 : 0;
    request.values[2] = BooleanArgument(frame, int16_t(next + 2)) ? 1 : 0;
    if (LastLanguageError != 0)
        return;
    ListBoxReply reply;
    (void)Apply(frame, target, request, &reply);   // without a form nothing changes
}

// Get list box first cell and Get list box cell position (object; column
// variable; row variable): the first and the last cell the list box shows
// (its top left and bottom right); 0 and 0 without a list box.
void CmdCellPosition(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    ListBoxReply reply;
    const ListBoxOperation operation =
        frame->commandNumber == kCmdFirstCell ? ListBoxOperation::kFirstCell : ListBoxOperation::kLastCell;
    if (!Apply(frame, target, Request(operation), &reply) || reply.matched == 0)
        reply.values[0] = reply.values[1] = 0;
    SetVarArgLong(frame, next, reply.values[0]);
    if (LastLanguageError == 0)
        SetVarArgLong(frame, int16_t(next + 1), reply.values[1]);
}

// Select list box row (object; row {; action}): 0 replaces the selection,
// 1 adds the row, 2 removes it; row 0 stands for every row.
void CmdSelectRow(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    ListBoxRequest request = Request(ListBoxOperation::kSelectRow);
    request.values[0] = GetArgLong(frame, next);
    (void)GetOptionalArgLong(frame, int16_t(next + 1), &request.values[1]);   // absent: the default stays
    if (LastLanguageError != 0 || request.values[0] < 0)
        return;
    ListBoxReply reply;
    (void)Apply(frame, target, request, &reply);   // without a form nothing changes
}

// Sort list box (object; column {; > or <} {; column {; > or <}}...).
void CmdSortListBox(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    ListBoxRequest request = Request(ListBoxOperation::kSort);
    for (int16_t n = next; n <= frame->argumentCount; ++n) {
        int32_t code = 0;
        if (OperatorArgument(frame, n, &code))
            continue;   // a marker without a column before it
        request.columns.push_back(GetArgLong(frame, n));
        // Without a marker the column sorts ascending.
        int32_t direction = 1;
        if (n < frame->argumentCount && OperatorArgument(frame, int16_t(n + 1), &code)
            && (code == kOperatorLess || code == kOperatorGreater)) {
            direction = code == kOperatorLess ? 2 : 1;
            ++n;
        }
        request.directions.push_back(direction);
        if (LastLanguageError != 0)
            return;
    }
    if (request.columns.empty())
        return;
    ListBoxReply reply;
    (void)Apply(frame, target, request, &reply);   // without a form nothing changes
}

// Get list box current cell (object; column variable; row variable {;
// pointer variable}).
void CmdCurrentCell(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    ListBoxReply reply;
    if (!Apply(frame, target, Request(ListBoxOperation::kCurrentCell), &reply) || reply.matched == 0) {
        reply.values[0] = reply.values[1] = 0;
        reply.variable = ListBoxVariable{};
    }
    if (next + 2 <= frame->argumentCount) {
        ValueCell pointer;
        PointerToVariable(reply.variable, &pointer);
        WriteVarArgCell(frame, int16_t(next + 2), &pointer);
        if (LastLanguageError != 0)
            return;
    }
    SetVarArgLong(frame, next, reply.values[0]);
    if (LastLanguageError == 0)
        SetVarArgLong(frame, int16_t(next + 1), reply.values[1]);
}

// Get edited list cell (pointer variable; row variable; column variable).
void CmdEditedListCell(CommandFrame* frame)
{
    void* form = frame->callFrame != nullptr ? frame->callFrame->formContext : nullptr;
    EditedListCell cell;
    if (!sDelegate->GetEditedListCell(form, &cell))
        cell = EditedListCell{};
    ValueCell pointer;
    if (cell.kind == EditedListCell::Kind::kVariable)
        PointerToVariable(cell.variable, &pointer);
    else
        MakePointerCell(FieldTarget(cell.table, cell.field), &pointer);
    WriteVarArgCell(frame, 1, &pointer);
    if (LastLanguageError == 0)
        SetVarArgLong(frame, 2, cell.row);
    if (LastLanguageError == 0)
        SetVarArgLong(frame, 3, cell.column);
}

// Edited list row ({column variable}): the row being edited, -1 when none;
// the variable receives the edited column, or -1.
void CmdEditedListRow(CommandFrame* frame)
{
    void* form = frame->callFrame != nullptr ? frame->callFrame->formContext : nullptr;
    EditedListCell cell;
    const bool editing = sDelegate->GetEditedListCell(form, &cell);
    if (frame->argumentCount >= 1) {
        SetVarArgLong(frame, 1, editing ? cell.column : -1);
        if (LastLanguageError != 0)
            return;
    }
    SetResultLong(frame, editing ? cell.row : -1);
}

} // namespace

void SetListBoxDelegate(ListBoxDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetListBoxDelegate()
{
    sDelegate = &sNullDelegate;
}

void RegisterListBoxCommands()
{
    (void)kListBoxSlotListed;
    const struct {
        int16_t number;
        CommandHandler handler;
    } table[] = {
        {kCmdEditedListCell, CmdEditedListCell},
        {kCmdEditedListRow, CmdEditedListRow},
        {kCmdInsertColumn, CmdInsertColumn},
        {kCmdDeleteColumns, CmdDeleteColumns},
        {kCmdColumnCount, CmdNumber},
        {kCmdGetArrays, CmdGetArrays},
        {kCmdSetColumnWidth, CmdSetNumber},
        {kCmdColumnWidth, CmdNumber},
        {kCmdSetRowHeight, CmdSetNumber},
        {kCmdRowHeight, CmdNumber},
        {kCmdCellPosition, CmdCellPosition},
        {kCmdSetGridLines, CmdSetGridLines},
        {kCmdSetGridColor, CmdSetGridColor},
        {kCmdFirstCell, CmdCellPosition},
        {kCmdSelectRow, CmdSelectRow},
        {kCmdInsertRow, CmdSetNumber},
        {kCmdDeleteRow, CmdSetNumber},
        {kCmdRowCount, CmdNumber},
        {kCmdSortListBox, CmdSortListBox},
        {kCmdProperty, CmdNumber},
        {kCmdCurrentCell, CmdCurrentCell},
    };
    for (const auto& entry : table)
        RegisterCommand(entry.number, entry.handler);
}
